// The engine's asynchronous operations: each finishes a fixed number of frames after it was
// started (frame costs are stand-in settings) and reports progress from 0 to 1 meanwhile.
// The work itself is done when the operation is first seen done.
#pragma once

namespace engine {

// Frames each kind of operation takes.
struct AsyncFrameCosts {
  int open_archive = 2;
  int load_asset = 2;
  int assets_per_frame = 16;  // a load of all assets takes one more frame per this many
  int load_scene = 3;
  int unload_scene = 2;
  static AsyncFrameCosts& Get();
};

class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  AsyncOperation(const AsyncOperation&) = delete;
  AsyncOperation& operator=(const AsyncOperation&) = delete;
  bool isDone();
  float progress();

 protected:
  explicit AsyncOperation(int frames);
  // Runs once, when the operation's last frame has come.
  virtual void Finish() = 0;

 private:
  void Poll();
  int start_frame_;
  int frames_;
  bool done_ = false;
};

}  // namespace engine
