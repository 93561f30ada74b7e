// Build stamps of the host code, in the ten-digit YYYYMMDDHH form: when it was built
// (generated at build time) and its release number.
#pragma once

#include <cstdint>

#include "gc_build_stamp.h"

namespace host {

struct GCAuto {
  static constexpr int32_t CodeCompileTime = GC_CODE_COMPILE_TIME;
  static constexpr int32_t CodeReleaseNumber = 2020062309;
};

}  // namespace host
