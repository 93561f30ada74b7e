// The publisher SDK bridge: a component whose implementation calls the game's Java activity
// for each SDK operation, and which hands every text answer of the SDK to one script callback.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "host/frame/delegate.h"

namespace host {

// Separates the SDK's operations from the scene component that owns them. Calls go down through
// vosker_sdk_impl to the Android class and on to Java; answers come back by name through OnMessage
// and end in sdk_callback. The two sides share that delegate: the implementation writes it through
// its back pointer, and the component reads it. OnCreate must run before an operation is used, and
// the callback must be registered before answers are wanted. The forward declaration lets the
// implementation hold its pointer before the component is defined.
class VoskerSDK;

// Two operations answer at once with an int32_t; the others return nothing, so the call itself
// does not tell whether the request succeeded. A new operation has to be added here and in each
// implementation, because all of them are pure virtual.
class VoskerSDKImpl {
 public:
  // Virtual because the component deletes its implementation through a pointer to this base.
  virtual ~VoskerSDKImpl() = default;
  // The Android form returns Java's number as it comes, without mapping or checking it.
  virtual int32_t GetSDKInitState() = 0;
  virtual void SDKDoInit() = 0;
  // The delegate is taken by value so that an implementation can move it into place. The ids are
  // part of the interface for implementations that need them; the Android one does not read them.
  virtual void RegSDKCallbackHandler(StringParamDelegate handler, const std::string& app_key,
                                     const std::string& app_id, const std::string& cch_id,
                                     const std::string& md_id) = 0;
  virtual void GetSDKAppConfig() = 0;
  virtual void GetSDKDeviceConfig() = 0;
  // An integer rather than a bool: the Android form hands Java's value on without reducing it to
  // yes or no.
  virtual int32_t HasNotchInScreen() = 0;
  virtual void UserLogin() = 0;
  virtual void UserSwitch() = 0;
  virtual void CustomerService() = 0;
  virtual void ExitGame() = 0;
  // Amount and level are texts like the rest, and the Android form neither parses nor checks them.
  // With nine parameters of one type, a swapped pair compiles without complaint, so compare each
  // call with this order.
  virtual void Pay(const std::string& money, const std::string& order_no,
                   const std::string& order_name, const std::string& order_extra,
                   const std::string& role_id, const std::string& role_name,
                   const std::string& role_level, const std::string& server_id,
                   const std::string& server_name) = 0;
  // The first eight parameters, role_id to party_name, are the same in all four uploads; the
  // differences come after them. Here only the creation time follows.
  virtual void GeneralUploadCreateUserInfo(const std::string& role_id, const std::string& role_name,
                                           const std::string& role_level,
                                           const std::string& server_id,
                                           const std::string& server_name,
                                           const std::string& balance, const std::string& vip,
                                           const std::string& party_name,
                                           const std::string& role_create_time) = 0;
  // After the common eight come the creation time and then extra.
  virtual void GeneralUploadEnterGameInfo(
      const std::string& role_id, const std::string& role_name, const std::string& role_level,
      const std::string& server_id, const std::string& server_name, const std::string& balance,
      const std::string& vip, const std::string& party_name, const std::string& role_create_time,
      const std::string& extra) = 0;
  // After the common eight comes extra first, then the creation time and the level-up time. A call
  // copied from the enter-game upload would put the time where extra belongs.
  virtual void GeneralUploadLevelUpInfo(const std::string& role_id, const std::string& role_name,
                                        const std::string& role_level, const std::string& server_id,
                                        const std::string& server_name, const std::string& balance,
                                        const std::string& vip, const std::string& party_name,
                                        const std::string& extra,
                                        const std::string& role_create_time,
                                        const std::string& role_level_up_time) = 0;
  // After the common eight come the previous name and extra; role_name is a separate argument from
  // last_role_name, so both names are sent.
  virtual void GeneralUploadRenameInfo(const std::string& role_id, const std::string& role_name,
                                       const std::string& role_level, const std::string& server_id,
                                       const std::string& server_name, const std::string& balance,
                                       const std::string& vip, const std::string& party_name,
                                       const std::string& last_role_name,
                                       const std::string& extra) = 0;
  // The id is sent along with the text, and nothing comes back from the call itself.
  virtual void TranslateText(const std::string& input_id, const std::string& input,
                             const std::string& target_language) = 0;
  // On Android, empty texts for both arguments send exactly the request that GetSupportLanguage
  // sends, so a caller with no text to detect should not call this.
  virtual void DetectText(const std::string& input_id, const std::string& input) = 0;
  virtual void GetSupportLanguage() = 0;
  virtual void OpenWebPage(const std::string& url) = 0;
};

// Holds no SDK state of its own beyond the back pointer; each operation is a single call to Java,
// and registration also stores the delegate in the owner.
class VoskerSDKAndroid final : public VoskerSDKImpl {
 public:
  // Only stores the pointer. It must not be null once RegSDKCallbackHandler is called, since that
  // method dereferences it without a check.
  explicit VoskerSDKAndroid(VoskerSDK* owner) : owner_(owner) {}
  int32_t GetSDKInitState() override;
  void SDKDoInit() override;
  void RegSDKCallbackHandler(StringParamDelegate handler, const std::string& app_key,
                             const std::string& app_id, const std::string& cch_id,
                             const std::string& md_id) override;
  void GetSDKAppConfig() override;
  void GetSDKDeviceConfig() override;
  int32_t HasNotchInScreen() override;
  void UserLogin() override;
  void UserSwitch() override;
  void CustomerService() override;
  void ExitGame() override;
  void Pay(const std::string& money, const std::string& order_no, const std::string& order_name,
           const std::string& order_extra, const std::string& role_id, const std::string& role_name,
           const std::string& role_level, const std::string& server_id,
           const std::string& server_name) override;
  void GeneralUploadCreateUserInfo(const std::string& role_id, const std::string& role_name,
                                   const std::string& role_level, const std::string& server_id,
                                   const std::string& server_name, const std::string& balance,
                                   const std::string& vip, const std::string& party_name,
                                   const std::string& role_create_time) override;
  void GeneralUploadEnterGameInfo(const std::string& role_id, const std::string& role_name,
                                  const std::string& role_level, const std::string& server_id,
                                  const std::string& server_name, const std::string& balance,
                                  const std::string& vip, const std::string& party_name,
                                  const std::string& role_create_time,
                                  const std::string& extra) override;
  void GeneralUploadLevelUpInfo(const std::string& role_id, const std::string& role_name,
                                const std::string& role_level, const std::string& server_id,
                                const std::string& server_name, const std::string& balance,
                                const std::string& vip, const std::string& party_name,
                                const std::string& extra, const std::string& role_create_time,
                                const std::string& role_level_up_time) override;
  void GeneralUploadRenameInfo(const std::string& role_id, const std::string& role_name,
                               const std::string& role_level, const std::string& server_id,
                               const std::string& server_name, const std::string& balance,
                               const std::string& vip, const std::string& party_name,
                               const std::string& last_role_name,
                               const std::string& extra) override;
  void TranslateText(const std::string& input_id, const std::string& input,
                     const std::string& target_language) override;
  void DetectText(const std::string& input_id, const std::string& input) override;
  void GetSupportLanguage() override;
  void OpenWebPage(const std::string& url) override;

 private:
  // Not owned: the component owns this object, so deleting the pointer here would destroy the
  // owner from within. It is used to set sdk_callback and to find the scene object's name.
  VoskerSDK* owner_;
};

// The scene object's name is read when the callback is registered, so renaming the object later
// leaves Java with the old name until registration is repeated.
class VoskerSDK : public engine::Component {
 public:
  // Marks the scene object to survive scene loads and makes the Android implementation.
  void OnCreate() override;
  // Accepts the name "VoskerSDKCallback" and returns false for any other, leaving the message
  // unhandled.
  bool OnMessage(const std::string& method, const std::string& arg) override;

  // The Java side's entry: passes the answer to sdk_callback when set, else drops it.
  void VoskerSDKCallback(const std::string& param);

  // Null until OnCreate has run; callers reach the SDK operations through it.
  std::unique_ptr<VoskerSDKImpl> vosker_sdk_impl;
  // Empty until RegSDKCallbackHandler or a direct assignment sets it. There is one slot for all
  // kinds of answers, so its receiver has to tell them apart by their text.
  StringParamDelegate sdk_callback;
};

// Marks a component's scene object to survive scene loads (the bridges all do).
void KeepAcrossScenes(engine::Component& component);
// The name of a component's scene object, as the Java side addresses it.
std::string SceneObjectName(const engine::Component& component);

}  // namespace host
