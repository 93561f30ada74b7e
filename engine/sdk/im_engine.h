// The chat-messaging SDK's desktop stand-in: one instance that logs in to the chat server
// of the settings ("im_server": "host:port"), joins rooms, sends room texts and gifts, and
// hands its events to listeners when polled on the main thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

class IMEngine {
 public:
  // The SDK's error codes; each has its name in one table (ErrorName).
  enum ErrorCode : int32_t {
    kSuccess = 0,
    kNotLogin = 1,
    kStatusError = 2,
    kParamInvalid = 3,
    kNetError = 4,
    kNotInRoom = 6,
  };
  // The code's name, such as "NotLogin"; null for a code without one.
  static const char* ErrorName(int32_t code);

  struct LoginListener {
    virtual ~LoginListener() = default;
    virtual void OnLogin(int32_t code, const std::string& user_id) = 0;
    virtual void OnLogout() {}
    virtual void OnKickOff() {}
  };
  struct ChatRoomListener {
    virtual ~ChatRoomListener() = default;
    virtual void OnJoinChatRoom(int32_t code, const std::string& room_id) = 0;
    virtual void OnLeaveChatRoom(int32_t code, const std::string& room_id) = 0;
    virtual void OnLeaveAllChatRooms(int32_t /*code*/) {}
    virtual void OnUserJoinChatRoom(const std::string& /*room*/, const std::string& /*user*/) {}
    virtual void OnUserLeaveChatRoom(const std::string& /*room*/, const std::string& /*user*/) {}
    virtual void OnRoomMemberCount(const std::string& /*room*/, int32_t /*count*/) {}
  };
  // A room message another member sent: a text, or a gift.
  struct Message {
    bool gift = false;
    std::string room, from, text, addition;
    std::string anchor, extra;
    int32_t gift_id = 0, gift_count = 0;
  };

  static IMEngine& Instance();
  void SetLoginListener(LoginListener* l) { login_listener_ = l; }
  void SetChatRoomListener(ChatRoomListener* l) { room_listener_ = l; }
  std::function<void(const Message&)> on_message;

  // Connects and logs in; the result arrives as OnLogin. kNetError when the server is
  // unreachable.
  int32_t Login(const std::string& user_id, const std::string& token);
  int32_t Logout();
  int32_t JoinChatRoom(const std::string& room_id);
  int32_t LeaveChatRoom(const std::string& room_id);
  int32_t SendTextMessage(const std::string& room_id, const std::string& text,
                          const std::string& addition, uint64_t* request_id);
  int32_t SendGift(const std::string& anchor_id, const std::string& room_id, int32_t gift_id,
                   int32_t gift_count, const std::string& extra, uint64_t* request_id);
  // Hands the events that arrived to the listeners, in order; main thread.
  int Poll();
  bool connected() const;
  // Events handed on by Poll so far (to listeners or to no one).
  int delivered() const { return delivered_; }

 private:
  IMEngine() = default;
  int32_t Send(const std::string& line);
  void Disconnect();
  void Dispatch(const std::string& line);

  LoginListener* login_listener_ = nullptr;
  ChatRoomListener* room_listener_ = nullptr;
  mutable std::mutex mu_;
  int fd_ = -1;
  std::thread reader_;
  std::deque<std::string> events_;
  uint64_t next_request_ = 0;
  bool logged_in_ = false;
  int delivered_ = 0;
};

}  // namespace engine
