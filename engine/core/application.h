// What the platform tells about the application and the device: folders, screen, sleep
// setting, device facts and internet reachability. Set once by the player at start.
#pragma once

#include <string>

namespace engine {

enum class Reachability { kNotReachable, kViaCarrierDataNetwork, kViaLocalAreaNetwork };

struct DeviceInfo {
  std::string unique_identifier = "00000000-desktop-0000";
  std::string name = "gchost";
  std::string model = "Desktop";
};

class Application {
 public:
  static Application& Instance();

  // The application package: resources/, streaming/ and the device settings file.
  const std::string& appPath() const { return app_path_; }
  const std::string& persistentDataPath() const { return persistent_path_; }
  const std::string& internalPath() const { return internal_path_; }
  // Files packed inside the application package.
  std::string streamingAssetsPath() const { return app_path_ + "/streaming"; }
  // The engine project's data folder; on a desktop, the package folder itself.
  const std::string& dataPath() const { return app_path_; }

  // Reads the device settings file "<app>/device.json" when present: keys
  // "unique_identifier", "name", "model", "screen_width", "screen_height", "reachability"
  // ("wifi", "mobile" or "none"); the screen sides are whole numbers from 1 to 65536. A
  // malformed file gives an error text and changes none of the settings.
  void Configure(const std::string& app, const std::string& persistent, const std::string& internal,
                 std::string* error = nullptr);

  const DeviceInfo& device() const { return device_; }
  DeviceInfo& mutable_device() { return device_; }

  int screenWidth() const { return screen_width_; }
  int screenHeight() const { return screen_height_; }
  void SetScreenSize(int w, int h) {
    screen_width_ = w;
    screen_height_ = h;
  }
  static constexpr int kNeverSleep = -1;
  int sleepTimeout() const { return sleep_timeout_; }
  void SetSleepTimeout(int t) { sleep_timeout_ = t; }

  Reachability internetReachability() const { return reachability_; }
  void SetInternetReachability(Reachability r) { reachability_ = r; }

  bool isFocused() const { return focused_; }
  bool isPaused() const { return paused_; }
  void SetFocusState(bool f) { focused_ = f; }
  void SetPauseState(bool p) { paused_ = p; }

 private:
  std::string app_path_ = ".";
  std::string persistent_path_ = ".";
  std::string internal_path_ = ".";
  DeviceInfo device_;
  int screen_width_ = 1280;
  int screen_height_ = 720;
  int sleep_timeout_ = 0;
  Reachability reachability_ = Reachability::kViaLocalAreaNetwork;
  bool focused_ = true;
  bool paused_ = false;
};

}  // namespace engine
