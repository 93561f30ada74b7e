/*
 * Forwards push and crash-test operations to Java, each as one call without a result. Creating the
 * push component also registers its scene object for answers, which return through OnMessage and
 * SDKCallback to the script's delegate. The crash-test component registers nothing.
 */
#include "host/platform/xinge_push.h"

#include "host/platform/android_specifics.h"
#include "host/platform/vosker_sdk.h"

namespace host {

void XinGePushImplAndroid::RegPush() {
  AndroidSpecified::CallVoid("xingeRegPush", {});
}
void XinGePushImplAndroid::BindAccount(const std::string& account) {
  AndroidSpecified::CallVoid("xingeBindAccount", {account});
}
void XinGePushImplAndroid::DeleteAccount(const std::string& account) {
  AndroidSpecified::CallVoid("xingeDeleteAccount", {account});
}
void XinGePushImplAndroid::AddTags(const std::string& tags) {
  AndroidSpecified::CallVoid("xingeAddTags", {tags});
}
void XinGePushImplAndroid::DeleteTags(const std::string& tags) {
  AndroidSpecified::CallVoid("xingeDeleteTags", {tags});
}
// Not part of XinGePushImpl, so it cannot be called through xinge_push_impl without a cast to the
// Android class.
void XinGePushImplAndroid::UpdateTags(const std::string& tags) {
  AndroidSpecified::CallVoid("xingeUpdateTags", {tags});
}

void XinGePush::OnCreate() {
  KeepAcrossScenes(*this);
  xinge_push_impl = std::make_unique<XinGePushImplAndroid>();
  // The method name given here must match the one OnMessage tests, or push answers go unhandled.
  AndroidSpecified::CallVoid("setNuvixWrapper", {std::string("xinge_push"), SceneObjectName(*this),
                                                 std::string("SDKCallback")});
}

bool XinGePush::OnMessage(const std::string& method, const std::string& arg) {
  if (method != "SDKCallback") return false;
  SDKCallback(arg);
  return true;
}

// Answers that come before a script has set the delegate are dropped, not queued.
void XinGePush::SDKCallback(const std::string& data) {
  if (!sdk_callback.empty()) sdk_callback(data);
}

void BuglyTestCrashAndroid::TestCrash() {
  AndroidSpecified::CallVoid("buglyTestCrash", {});
}
void BuglyTestCrashAndroid::TestNativeCrash() {
  AndroidSpecified::CallVoid("buglyTestNativeCrash", {});
}

void BuglyTestCrash::OnCreate() {
  KeepAcrossScenes(*this);
  bugly_test_crash_impl = std::make_unique<BuglyTestCrashAndroid>();
}

}  // namespace host
