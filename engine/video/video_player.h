// A headless video player component: opens a file with FFmpeg, reports duration and frame
// rate, decodes frames on the frame clock (counted, not shown) and raises its events.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/video/video_event.h"

namespace engine {

class VideoPlayer : public Component {
 public:
  enum class State { kIdle, kPreparing, kPrepared, kError };

  VideoPlayer();
  ~VideoPlayer() override;

  // Starts opening the file (a relative path that is not a file is looked up in the
  // package's streaming folder); the next frame makes it ready (or raises error).
  void Load(const std::string& path);
  // Before ready, playing starts once ready.
  void Play();
  void Pause();
  // Stops and rewinds; the file stays open.
  void Stop();
  // Closes the file; the player is idle again.
  void Unload();
  // Milliseconds from the start, clamped to the video.
  void Seek(int64_t ms);

  State state() const { return state_; }
  const std::string& path() const { return path_; }
  bool isPrepared() const { return state_ == State::kPrepared; }
  bool isPlaying() const { return playing_; }
  bool isPaused() const { return paused_; }
  // Milliseconds; 0 before ready.
  int64_t duration() const { return duration_ms_; }
  double frameRate() const { return frame_rate_; }
  // Milliseconds of playback position.
  int64_t time() const { return static_cast<int64_t>(clock_ms_); }
  // Frames decoded since the load, and the position of the last one in milliseconds (-1 before
  // the first).
  int64_t framesDecoded() const { return frames_decoded_; }
  int64_t lastFrameTime() const { return last_frame_ms_; }
  int width() const;
  int height() const;

  bool autoPlay = false;
  bool loop = false;
  bool stretch = false;
  float cameraSize = 5;

  VideoEvent<> firstFrameReady;
  VideoEvent<> ready;
  VideoEvent<> end;
  VideoEvent<const std::string&> error;

  void OnUpdate() override;

 private:
  struct Decoder;
  void Prepare();
  void Decode();
  void Fail(const std::string& why);

  std::unique_ptr<Decoder> dec_;
  State state_ = State::kIdle;
  std::string path_;
  bool playing_ = false;
  bool paused_ = false;
  bool play_when_ready_ = false;
  bool first_frame_sent_ = false;
  int64_t duration_ms_ = 0;
  double frame_rate_ = 0;
  double clock_ms_ = 0;
  int64_t frames_decoded_ = 0;
  int64_t last_frame_ms_ = -1;
};

}  // namespace engine
