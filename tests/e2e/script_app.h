// An application package with nothing but the interpreter's library, for end-to-end tests
// that drive gchost from scripts alone.
#pragma once

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace gctest {

inline void MakeScriptOnlyApp(const TempDir& app) {
  std::filesystem::create_directories(app.File("resources"));
  std::filesystem::copy_file(BinaryDir() + "/sample_app/resources/py4a.bytes",
                             app.File("resources/py4a.bytes"));
}

}  // namespace gctest
