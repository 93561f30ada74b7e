# Writes the build stamp header when its content changes (the hour moved on).
string(TIMESTAMP stamp "%Y%m%d%H")
set(content "// Generated at build time.\n#pragma once\n#define GC_CODE_COMPILE_TIME ${stamp}\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL content)
  file(WRITE ${OUT} "${content}")
endif()
