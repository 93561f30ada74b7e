#include "app/wiring.h"

namespace gchost {

void RegisterAll() {}

bool RunScriptFile(const std::string& /*path*/, std::string* error) {
  if (error) *error = "this build has no script interpreter";
  return false;
}

}  // namespace gchost
