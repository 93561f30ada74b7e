/*
 * Asks the Java activity afresh on each call and keeps no copy here, so these methods hold no
 * state and need no set-up of their own.
 */
#include "host/platform/os_impl.h"

#include "engine/java/java_activity.h"
#include "host/platform/android_specifics.h"

namespace host {

std::string OSImplAndroid::GetCurrentLanguage() {
  return engine::JavaActivity::Instance().GetDefaultLocaleLanguage();
}

std::string OSImplAndroid::GetCurrentCountry() {
  return engine::JavaActivity::Instance().GetDefaultLocaleCountry();
}

// Makes two separate queries and joins them: "zh" and "CN" give "zh-CN".
std::string OSImplAndroid::GetFullLocaleInfo() {
  return GetCurrentLanguage() + "-" + GetCurrentCountry();
}

int32_t OSImplAndroid::CheckPermission(const std::string& permission_name) {
  return AndroidSpecified::CallInt("getPermissionStatus", {permission_name});
}

}  // namespace host
