// Holds the platform's implementation of the locale and permission questions; made at
// start-up before the script host starts, and asked by the developer rules and scripts.
#pragma once

#include <memory>

#include "host/platform/os_impl.h"

namespace host {

class OSWrapper {
 public:
  static OSWrapper& Instance();

  // Makes the Android implementation; a failure is logged and leaves os_impl null.
  void Init();

  std::unique_ptr<OSImpl> os_impl;

 private:
  OSWrapper() = default;
};

}  // namespace host
