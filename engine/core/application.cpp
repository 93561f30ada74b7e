#include "engine/core/application.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace engine {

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
  if (!in) return;
  try {
    nlohmann::json j = nlohmann::json::parse(in);
    if (!j.is_object()) throw std::runtime_error("not an object");
    device_.unique_identifier = j.value("unique_identifier", device_.unique_identifier);
    device_.name = j.value("name", device_.name);
    device_.model = j.value("model", device_.model);
    screen_width_ = j.value("screen_width", screen_width_);
    screen_height_ = j.value("screen_height", screen_height_);
    std::string r = j.value("reachability", std::string("wifi"));
    reachability_ = r == "none"     ? Reachability::kNotReachable
                    : r == "mobile" ? Reachability::kViaCarrierDataNetwork
                                    : Reachability::kViaLocalAreaNetwork;
  } catch (const std::exception& e) {
    if (error) *error = "Failed to read device settings '" + path + "': " + e.what() + ".";
  }
}

}  // namespace engine
