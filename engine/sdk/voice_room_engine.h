// The voice-engine SDK's desktop stand-in: live voice channels joined by user, server
// requests answered locally, and every result delivered as a text to three named methods
// of the scene object given as callback target, through the engine's message facility.
#pragma once

#include <set>
#include <string>

namespace engine {

class VoiceRoomEngine {
 public:
  static VoiceRoomEngine& Instance();
  void SetCallbackObject(const std::string& object) { callback_object_ = object; }
  const std::string& callback_object() const { return callback_object_; }

  // OnEvent "join|<channel>|<code>", then OnMemberChange "<channel>|<user>|1".
  int JoinChannel(const std::string& user_id, const std::string& channel_id);
  // OnEvent "leave|<channel>|<code>" (code 3 when not in it), and the member change.
  int LeaveChannel(const std::string& channel_id);
  // OnRequestRestApi "<command>|0|<query>".
  int RequestRestApi(const std::string& command, const std::string& query);
  bool InChannel(const std::string& channel_id) const { return channels_.count(channel_id) > 0; }

 private:
  VoiceRoomEngine() = default;
  void Deliver(const char* method, const std::string& text);

  std::string callback_object_;
  std::string user_;
  std::set<std::string> channels_;
};

}  // namespace engine
