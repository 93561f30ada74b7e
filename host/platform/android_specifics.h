// Static access to the Android system and the game's Java activity: system values read over
// the Java bridge, and named activity methods that every platform bridge of the host calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/java/java_activity.h"

namespace host {

class AndroidSpecified {
 public:
  // The canonical path of the activity's internal files folder; empty, with the error
  // logged, when it cannot be read.
  static std::string GetInternalFileDir();
  // A static text field of "android/os/Build" such as "BRAND"; empty, with the error
  // logged, when it cannot be read.
  static std::string GetOSBuildInfo(const std::string& field_name);

  // Activity methods by name. A Java exception is not caught here: it reaches the caller.
  static void CallVoid(const std::string& function, const std::vector<engine::JavaValue>& param);
  static int32_t CallInt(const std::string& function, const std::vector<engine::JavaValue>& param);
  static std::string CallString(const std::string& function,
                                const std::vector<engine::JavaValue>& param);
};

}  // namespace host
