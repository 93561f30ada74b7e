/*
 * Keeps the set of joined channels and answers each request through Deliver, before the call
 * returns 0 for success or 3 for a refusal. SetCallbackObject has to come first: while the target
 * is empty, messages are dropped but the return codes stay the same.
 */
#include "engine/sdk/voice_room_engine.h"

#include "engine/java/java_activity.h"

namespace engine {

VoiceRoomEngine& VoiceRoomEngine::Instance() {
  static auto* p = new VoiceRoomEngine;
  return *p;
}

void VoiceRoomEngine::Deliver(const char* method, const std::string& text) {
  if (!callback_object_.empty())
    JavaActivity::Instance().SendMessageToScene(callback_object_, method, text);
}

int VoiceRoomEngine::JoinChannel(const std::string& user_id, const std::string& channel_id) {
  if (user_id.empty() || channel_id.empty()) return 3;
  user_ = user_id;
  channels_.insert(channel_id);
  Deliver("OnEvent", "join|" + channel_id + "|0");
  Deliver("OnMemberChange", channel_id + "|" + user_id + "|1");
  return 0;
}

int VoiceRoomEngine::LeaveChannel(const std::string& channel_id) {
  // erase gives the number removed, so leaving the same channel twice reports code 3 the second
  // time and sends no member change.
  const bool inside = channels_.erase(channel_id) > 0;
  Deliver("OnEvent", "leave|" + channel_id + "|" + (inside ? "0" : "3"));
  if (inside) Deliver("OnMemberChange", channel_id + "|" + user_ + "|0");
  return inside ? 0 : 3;
}

int VoiceRoomEngine::RequestRestApi(const std::string& command, const std::string& query) {
  if (command.empty()) return 3;
  Deliver("OnRequestRestApi", command + "|0|" + query);
  return 0;
}

}  // namespace engine
