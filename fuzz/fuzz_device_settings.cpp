// The application package's device settings file "device.json" as the player reads it at
// start: any content gives either the settings or one error text, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/application.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path app = fuzz::RunFolder("fuzz-device");
  fuzz::WriteFile(app / "device.json", std::string(reinterpret_cast<const char*>(data), size));
  engine::Application& a = engine::Application::Instance();
  std::string error;
  a.Configure(app.string(), app.string(), app.string(), &error);
  if (!error.empty() && error.find("device.json") == std::string::npos) __builtin_trap();
  return 0;
}
