/*
 * Holds the process-wide application settings and fills them from the given paths and an optional
 * device.json. Configure stores the paths first, then parses the file into local copies and
 * assigns those once the values have been read. ScreenSide reports a bad value by throwing, which
 * Configure turns into an error text.
 */
#include "engine/core/application.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/json_number.h"

namespace engine {

namespace {
// A screen side in pixels: a whole number from 1 to kMaxScreenSide.
constexpr int64_t kMaxScreenSide = 65536;
// A missing key gives the fallback, but a bad value throws, so 0 is refused and not replaced by
// the default.
int ScreenSide(const nlohmann::json& j, const char* key, int fallback) {
  auto it = j.find(key);
  if (it == j.end()) return fallback;
  std::optional<int64_t> side = WholeNumberIn(*it, 1, kMaxScreenSide);
  if (!side)
    throw std::runtime_error(std::string(key) + " is not a whole number from 1 to " +
                             std::to_string(kMaxScreenSide));
  return static_cast<int>(*side);
}
}  // namespace

Application& Application::Instance() {
  static Application* a = new Application;
  return *a;
}

void Application::Configure(const std::string& app, const std::string& persistent,
                            const std::string& internal, std::string* error) {
  app_path_ = app;
  persistent_path_ = persistent;
  internal_path_ = internal;
  std::string path = app + "/device.json";
  std::ifstream in(path);
  // The file is optional: without it the paths are still set and no error is given.
  if (!in) return;
  try {
    nlohmann::json j = nlohmann::json::parse(in);
    if (!j.is_object()) throw std::runtime_error("not an object");
    // Read into copies: a file with one bad value changes nothing.
    DeviceInfo device = device_;
    device.unique_identifier = j.value("unique_identifier", device.unique_identifier);
    device.name = j.value("name", device.name);
    device.model = j.value("model", device.model);
    int width = ScreenSide(j, "screen_width", screen_width_);
    int height = ScreenSide(j, "screen_height", screen_height_);
    // Without the key this becomes wifi, whatever was set before; unknown words also map to the
    // local network below.
    std::string r = j.value("reachability", std::string("wifi"));
    // The reads that can throw are all above. With width 800 and height 0 this is never reached,
    // and the old width stays too.
    device_ = std::move(device);
    screen_width_ = width;
    screen_height_ = height;
    reachability_ = r == "none"     ? Reachability::kNotReachable
                    : r == "mobile" ? Reachability::kViaCarrierDataNetwork
                                    : Reachability::kViaLocalAreaNetwork;
  } catch (const std::exception& e) {
    if (error) *error = "Failed to read device settings '" + path + "': " + e.what() + ".";
  }
}

}  // namespace engine
