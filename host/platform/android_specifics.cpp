/*
 * Forwards requests to the JavaActivity singleton under two error policies. The two system reads
 * turn a std::exception into a log line and an empty string, so a caller tells a failed read from
 * an empty value by the log alone. The three named calls add no handling and leave errors to their
 * callers.
 */
#include "host/platform/android_specifics.h"

#include "engine/java/java_activity.h"
#include "host/frame/error.h"
#include "host/frame/gc_io.h"

namespace host {

std::string AndroidSpecified::GetInternalFileDir() {
  try {
    return engine::JavaActivity::Instance().GetFilesDirCanonicalPath();
  } catch (const std::exception& e) {
    GCIO::Instance().WriteLine(FullErrorText(e));
    return {};
  }
}

std::string AndroidSpecified::GetOSBuildInfo(const std::string& field_name) {
  try {
    // The class is named in the slash form that JNI uses, not with dots.
    return engine::JavaActivity::Instance().GetStaticString("android/os/Build", field_name);
  } catch (const std::exception& e) {
    GCIO::Instance().WriteLine(FullErrorText(e));
    return {};
  }
}

void AndroidSpecified::CallVoid(const std::string& function,
                                const std::vector<engine::JavaValue>& param) {
  engine::JavaActivity::Instance().CallVoid(function, param);
}

int32_t AndroidSpecified::CallInt(const std::string& function,
                                  const std::vector<engine::JavaValue>& param) {
  return engine::JavaActivity::Instance().CallInt(function, param);
}

std::string AndroidSpecified::CallString(const std::string& function,
                                         const std::vector<engine::JavaValue>& param) {
  return engine::JavaActivity::Instance().CallString(function, param);
}

}  // namespace host
