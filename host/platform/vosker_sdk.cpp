/*
 * Turns each SDK operation into a call of a named method on the Java side, with its arguments
 * passed as an ordered list. Answers take the other way: registration tells Java the scene object
 * and method name to address, OnMessage recognises that name, and VoskerSDKCallback hands the text
 * to the stored delegate. Registration therefore has to precede any answer a script wants to see.
 * The two scene-object helpers at the top serve the other bridges as well.
 */
#include "host/platform/vosker_sdk.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "host/platform/android_specifics.h"

namespace host {

namespace {
// Shortens the calls that return nothing; the default empty list serves the operations without
// arguments.
void Void(const char* method, std::vector<engine::JavaValue> args = {}) {
  AndroidSpecified::CallVoid(method, args);
}
}  // namespace

// Does nothing for a component that has no scene object.
void KeepAcrossScenes(engine::Component& component) {
  if (engine::GameObject* go = component.gameObject())
    engine::SceneManager::Instance().DontDestroyOnLoad(go);
}

// Gives an empty string when the component has no scene object, so callers need no null check but
// may pass on an empty name.
std::string SceneObjectName(const engine::Component& component) {
  engine::GameObject* go = component.gameObject();
  return go ? go->name() : std::string();
}

int32_t VoskerSDKAndroid::GetSDKInitState() {
  return AndroidSpecified::CallInt("voskerGetInitState", {});
}
void VoskerSDKAndroid::SDKDoInit() {
  Void("voskerDoInit");
}

// The Android form takes the four ids only to satisfy the interface and ignores them; just the
// delegate matters here.
void VoskerSDKAndroid::RegSDKCallbackHandler(StringParamDelegate handler,
                                             const std::string& /*app_key*/,
                                             const std::string& /*app_id*/,
                                             const std::string& /*cch_id*/,
                                             const std::string& /*md_id*/) {
  // Stored before Java is told where to send answers, so one that arrives during the registration
  // call already finds its handler. A second registration replaces the earlier handler.
  owner_->sdk_callback = std::move(handler);
  // The last text must equal the name that VoskerSDK::OnMessage compares with; if the two differ,
  // answers are refused there and never reach the script.
  Void("setNuvixWrapper",
       {std::string("vosker"), SceneObjectName(*owner_), std::string("VoskerSDKCallback")});
}

void VoskerSDKAndroid::GetSDKAppConfig() {
  Void("voskerGetAppConfig");
}
void VoskerSDKAndroid::GetSDKDeviceConfig() {
  Void("voskerGetSDKDeviceConfig");
}
int32_t VoskerSDKAndroid::HasNotchInScreen() {
  return AndroidSpecified::CallInt("voskerHasNotchInScreen", {});
}
void VoskerSDKAndroid::UserLogin() {
  Void("voskerUserLogin");
}
void VoskerSDKAndroid::UserSwitch() {
  Void("voskerUserSwitch");
}
void VoskerSDKAndroid::CustomerService() {
  Void("voskerCustomerService");
}
void VoskerSDKAndroid::ExitGame() {
  Void("voskerExitGame");
}

// The arguments travel by position, so this list has to keep the order the Java method expects.
void VoskerSDKAndroid::Pay(const std::string& money, const std::string& order_no,
                           const std::string& order_name, const std::string& order_extra,
                           const std::string& role_id, const std::string& role_name,
                           const std::string& role_level, const std::string& server_id,
                           const std::string& server_name) {
  Void("voskerPay", {money, order_no, order_name, order_extra, role_id, role_name, role_level,
                     server_id, server_name});
}

void VoskerSDKAndroid::GeneralUploadCreateUserInfo(
    const std::string& role_id, const std::string& role_name, const std::string& role_level,
    const std::string& server_id, const std::string& server_name, const std::string& balance,
    const std::string& vip, const std::string& party_name, const std::string& role_create_time) {
  Void("voskerGeneralUploadCreateUserInfo", {role_id, role_name, role_level, server_id, server_name,
                                             balance, vip, party_name, role_create_time});
}

void VoskerSDKAndroid::GeneralUploadEnterGameInfo(
    const std::string& role_id, const std::string& role_name, const std::string& role_level,
    const std::string& server_id, const std::string& server_name, const std::string& balance,
    const std::string& vip, const std::string& party_name, const std::string& role_create_time,
    const std::string& extra) {
  Void("voskerGeneralUploadEnterGameInfo", {role_id, role_name, role_level, server_id, server_name,
                                            balance, vip, party_name, role_create_time, extra});
}

// Here extra comes before role_create_time, while the enter-game upload has them the other way
// round. All are strings, so the compiler would not notice a swap.
void VoskerSDKAndroid::GeneralUploadLevelUpInfo(
    const std::string& role_id, const std::string& role_name, const std::string& role_level,
    const std::string& server_id, const std::string& server_name, const std::string& balance,
    const std::string& vip, const std::string& party_name, const std::string& extra,
    const std::string& role_create_time, const std::string& role_level_up_time) {
  Void("voskerGeneralUploadLevelUpInfo",
       {role_id, role_name, role_level, server_id, server_name, balance, vip, party_name, extra,
        role_create_time, role_level_up_time});
}

// Carries the former name and extra after the common role fields, and unlike the other three
// uploads no creation time.
void VoskerSDKAndroid::GeneralUploadRenameInfo(
    const std::string& role_id, const std::string& role_name, const std::string& role_level,
    const std::string& server_id, const std::string& server_name, const std::string& balance,
    const std::string& vip, const std::string& party_name, const std::string& last_role_name,
    const std::string& extra) {
  Void("voskerGeneralUploadRenameInfo", {role_id, role_name, role_level, server_id, server_name,
                                         balance, vip, party_name, last_role_name, extra});
}

void VoskerSDKAndroid::TranslateText(const std::string& input_id, const std::string& input,
                                     const std::string& target_language) {
  Void("voskerTranslateText", {input_id, input, target_language});
}

void VoskerSDKAndroid::DetectText(const std::string& input_id, const std::string& input) {
  Void("voskerDetectText", {input_id, input});
}

// The SDK has no method of its own for this: the detect call with two empty texts answers it.
void VoskerSDKAndroid::GetSupportLanguage() {
  Void("voskerDetectText", {std::string(), std::string()});
}

void VoskerSDKAndroid::OpenWebPage(const std::string& url) {
  Void("voskerOpenWebPage", {url});
}

// The implementation receives a plain pointer back to this component. Java is not told about the
// component here; that waits for RegSDKCallbackHandler.
void VoskerSDK::OnCreate() {
  KeepAcrossScenes(*this);
  vosker_sdk_impl = std::make_unique<VoskerSDKAndroid>(this);
}

// Returns true only for the one name this bridge registers, even if no delegate is set and the
// text is dropped; false tells the caller the message was not handled.
bool VoskerSDK::OnMessage(const std::string& method, const std::string& arg) {
  if (method != "VoskerSDKCallback") return false;
  VoskerSDKCallback(arg);
  return true;
}

void VoskerSDK::VoskerSDKCallback(const std::string& param) {
  if (!sdk_callback.empty()) sdk_callback(param);
}

}  // namespace host
