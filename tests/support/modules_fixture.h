// Registers the host folders that a test program links, in layer order: its own folder
// (GCTEST_LAST_FOLDER, set per program by the build) and those below it.
#pragma once

#include "host/modules.h"

#ifndef GCTEST_LAST_FOLDER
#define GCTEST_LAST_FOLDER kScript
#endif

namespace gctest {

// Strict: a start-up step or service that the chain needs and no folder provides is an error.
inline void RegisterTestModules() {
  host::HostModules::Instance().SetStrict(true);
  host::RegisterHostModules<host::Folder::GCTEST_LAST_FOLDER>();
}

}  // namespace gctest
