/*
 * Keeps one process-wide holder, made on first use and never deleted, so it stays usable while
 * other static objects are destroyed.
 */
#include "host/platform/os_wrapper.h"

#include "host/frame/error.h"
#include "host/frame/gc_io.h"

namespace host {

OSWrapper& OSWrapper::Instance() {
  static OSWrapper* p = new OSWrapper;
  return *p;
}

void OSWrapper::Init() {
  try {
    os_impl = std::make_unique<OSImplAndroid>();
  } catch (const std::exception& e) {
    GCIO::Instance().WriteLine(FullErrorText(e));
  }
}

}  // namespace host
