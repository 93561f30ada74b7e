/*
 * Connects two SDK instances to script delegates. The chat bridge listens directly, polls each
 * update, and packs events into texts whose fields are separated by "|", the first naming the
 * event. The voice bridge instead gives the SDK its scene object's name and receives ready-made
 * texts by method name. Both need OnCreate before use, since it sets api.
 */
#include "host/platform/youme_wrapper.h"

#include <nlohmann/json.hpp>

#include "host/platform/vosker_sdk.h"

namespace host {

namespace {
void Forward(const StringParamDelegate& callback, const std::string& text) {
  if (!callback.empty()) callback(text);
}
}  // namespace

// A code for which ErrorName returns null becomes its digits, so 7 without a name gives "7".
std::string YouMeIMWrapper::CodeText(int32_t code) {
  const char* name = engine::IMEngine::ErrorName(code);
  return name ? name : std::to_string(code);
}

void YouMeIMWrapper::OnCreate() {
  api = &engine::IMEngine::Instance();
  api->SetLoginListener(this);
  api->SetChatRoomListener(this);
  // The lambda captures this, so OnDestroy has to clear it before the component goes away.
  api->on_message = [this](const engine::IMEngine::Message& m) {
    // A gift with id 3 and count 2 from "a" to "b" in room "r" becomes "on_gift|r|a|b|3|2|"
    // followed by extra; other messages take the shorter form.
    if (m.gift)
      Forward(on_message_callback, "on_gift|" + m.room + "|" + m.from + "|" + m.anchor + "|" +
                                       std::to_string(m.gift_id) + "|" +
                                       std::to_string(m.gift_count) + "|" + m.extra);
    else
      Forward(on_message_callback,
              "on_message|" + m.room + "|" + m.from + "|" + m.text + "|" + m.addition);
  };
}

void YouMeIMWrapper::OnUpdate() {
  if (api) api->Poll();
}

// Detaches from the SDK's shared instance, which would otherwise keep pointers to a destroyed
// component. With api still null nothing was registered, so there is nothing to undo.
void YouMeIMWrapper::OnDestroy() {
  if (!api) return;
  api->SetLoginListener(nullptr);
  api->SetChatRoomListener(nullptr);
  api->on_message = nullptr;
}

bool YouMeIMWrapper::OnMessage(const std::string& method, const std::string& arg) {
  if (method == "LoginCallback")
    LoginCallback(arg);
  else if (method == "RoomCallback")
    RoomCallback(arg);
  else
    return false;
  return true;
}

uint64_t YouMeIMWrapper::SendTextMessage(const std::string& channel_id, const std::string& text,
                                         const std::string& addition) {
  // Starts at 0, so that is what the caller gets if the SDK writes no request id.
  uint64_t request = 0;
  api->SendTextMessage(channel_id, text, addition, &request);
  return request;
}

uint64_t YouMeIMWrapper::SendGiftMessage(const std::string& nick_name, const std::string& anchor_id,
                                         const std::string& channel_id, int32_t gift_id,
                                         int32_t gift_count, const std::string& extra) {
  // The library escapes quotes and sorts keys: "Ann" and "hi" give
  // {"extra":"hi","nickname":"Ann"}. Its dump throws on text that is not valid UTF-8, in which
  // case no gift is sent.
  const std::string data = nlohmann::json{{"nickname", nick_name}, {"extra", extra}}.dump();
  uint64_t request = 0;
  api->SendGift(anchor_id, channel_id, gift_id, gift_count, data, &request);
  return request;
}

// Passes the text on unchanged, unlike OnLogin, which builds its own; both end in the same
// delegate.
void YouMeIMWrapper::LoginCallback(const std::string& param) {
  Forward(on_login_callback, param);
}
void YouMeIMWrapper::RoomCallback(const std::string& param) {
  Forward(on_room_callback, param);
}

// User "42" with an unnamed code 7 gives "on_login|42|7".
void YouMeIMWrapper::OnLogin(int32_t code, const std::string& user_id) {
  Forward(on_login_callback, "on_login|" + user_id + "|" + CodeText(code));
}
void YouMeIMWrapper::OnJoinChatRoom(int32_t code, const std::string& room_id) {
  Forward(on_room_callback, "on_join_room|" + room_id + "|" + CodeText(code));
}
void YouMeIMWrapper::OnLeaveChatRoom(int32_t code, const std::string& room_id) {
  Forward(on_room_callback, "on_leave_room|" + room_id + "|" + CodeText(code));
}

void YouMeWrapper::OnCreate() {
  api = &engine::VoiceRoomEngine::Instance();
  api->SetCallbackObject(SceneObjectName(*this));
}

// These names are the entry points for messages sent to this scene object; an unknown one returns
// false.
bool YouMeWrapper::OnMessage(const std::string& method, const std::string& arg) {
  if (method == "OnEvent")
    OnEvent(arg);
  else if (method == "OnRequestRestApi")
    OnRequestRestApi(arg);
  else if (method == "OnMemberChange")
    OnMemberChange(arg);
  else
    return false;
  return true;
}

void YouMeWrapper::OnEvent(const std::string& result) {
  Forward(on_event_callback, result);
}
void YouMeWrapper::OnRequestRestApi(const std::string& result) {
  Forward(on_rest_api_callback, result);
}
void YouMeWrapper::OnMemberChange(const std::string& result) {
  Forward(on_member_change_callback, result);
}

}  // namespace host
