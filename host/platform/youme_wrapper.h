// The chat-messaging and voice-engine bridges: components that take the SDKs' instances,
// turn their events into short texts for script callbacks, and send room texts and gifts.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/sdk/im_engine.h"
#include "engine/sdk/voice_room_engine.h"
#include "host/frame/delegate.h"

namespace host {

class YouMeIMWrapper : public engine::Component,
                       public engine::IMEngine::LoginListener,
                       public engine::IMEngine::ChatRoomListener {
 public:
  // Takes the chat SDK's instance and registers as its login and chat-room listener.
  void OnCreate() override;
  // Hands the SDK's waiting events on.
  void OnUpdate() override;
  void OnDestroy() override;
  bool OnMessage(const std::string& method, const std::string& arg) override;

  uint64_t SendTextMessage(const std::string& channel_id, const std::string& text,
                           const std::string& addition);
  uint64_t SendGiftMessage(const std::string& nick_name, const std::string& anchor_id,
                           const std::string& channel_id, int32_t gift_id, int32_t gift_count,
                           const std::string& extra);
  void LoginCallback(const std::string& param);
  void RoomCallback(const std::string& param);

  // The SDK's code as it names it, or in decimal.
  static std::string CodeText(int32_t code);

  void OnLogin(int32_t code, const std::string& user_id) override;
  void OnJoinChatRoom(int32_t code, const std::string& room_id) override;
  void OnLeaveChatRoom(int32_t code, const std::string& room_id) override;

  engine::IMEngine* api = nullptr;
  StringParamDelegate on_login_callback;
  StringParamDelegate on_room_callback;
  // Room messages of other members: "on_message|room|from|text|addition" and
  // "on_gift|room|from|anchor|gift_id|gift_count|extra".
  StringParamDelegate on_message_callback;
};

class YouMeWrapper : public engine::Component {
 public:
  // Takes the voice-engine SDK's instance and names this scene object its callback target.
  void OnCreate() override;
  bool OnMessage(const std::string& method, const std::string& arg) override;
  void OnEvent(const std::string& result);
  void OnRequestRestApi(const std::string& result);
  void OnMemberChange(const std::string& result);

  engine::VoiceRoomEngine* api = nullptr;
  StringParamDelegate on_event_callback;
  StringParamDelegate on_rest_api_callback;
  StringParamDelegate on_member_change_callback;
};

}  // namespace host
