// The operating system's locale and permissions, behind a small interface so that the
// host asks the same questions on every platform; the Android form asks the Java side.
#pragma once

#include <cstdint>
#include <string>

namespace host {

class OSImpl {
 public:
  virtual ~OSImpl() = default;
  // The default locale's language code, such as "zh".
  virtual std::string GetCurrentLanguage() = 0;
  // The default locale's country code, such as "CN".
  virtual std::string GetCurrentCountry() = 0;
  // language + "-" + country.
  virtual std::string GetFullLocaleInfo() = 0;
  // The activity's answer to "getPermissionStatus", unchanged.
  virtual int32_t CheckPermission(const std::string& permission_name) = 0;
};

class OSImplAndroid final : public OSImpl {
 public:
  std::string GetCurrentLanguage() override;
  std::string GetCurrentCountry() override;
  std::string GetFullLocaleInfo() override;
  int32_t CheckPermission(const std::string& permission_name) override;
};

}  // namespace host
