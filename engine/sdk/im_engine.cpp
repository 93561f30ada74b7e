/*
 * Speaks a protocol of one JSON object per line with a chat server over TCP. Send writes requests
 * from the calling thread, while a reader thread cuts the incoming bytes into lines and queues
 * them. Poll takes the queue and Dispatch turns its lines into listener calls on the polling
 * thread. The mutex guards the descriptor field and the queue. Login has to open the connection
 * before other requests can go out, and Disconnect ends the reader before it closes the socket.
 */
#include "engine/sdk/im_engine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/java/java_activity.h"

namespace engine {

namespace {
struct Named {
  int32_t code;
  const char* name;
};
constexpr Named kErrorNames[] = {
    {IMEngine::kSuccess, "Success"},         {IMEngine::kNotLogin, "NotLogin"},
    {IMEngine::kStatusError, "StatusError"}, {IMEngine::kParamInvalid, "ParamInvalid"},
    {IMEngine::kNetError, "NetError"},       {IMEngine::kNotInRoom, "NotInRoom"},
};

// "host:port" of the settings; the chat server listens on loopback.
int Connect(const std::string& where) {
  const size_t colon = where.rfind(':');
  if (colon == std::string::npos) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(std::atoi(where.c_str() + colon + 1)));
  // Only a dotted IPv4 address parses here; a name such as "localhost" is not looked up and gives
  // -1.
  if (inet_pton(AF_INET, where.substr(0, colon).c_str(), &addr.sin_addr) != 1) return -1;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

const char* IMEngine::ErrorName(int32_t code) {
  for (const Named& n : kErrorNames)
    if (n.code == code) return n.name;
  return nullptr;
}

IMEngine& IMEngine::Instance() {
  // Never deleted: destroying a std::thread that is still joinable at exit would terminate the
  // process.
  static auto* p = new IMEngine;
  return *p;
}

bool IMEngine::connected() const {
  std::lock_guard lock(mu_);
  return fd_ >= 0;
}

// Success means only that the login line was written; logged_in_ changes when the server's answer
// is dispatched by Poll.
int32_t IMEngine::Login(const std::string& user_id, const std::string& token) {
  if (user_id.empty()) return kParamInvalid;
  if (connected()) return kStatusError;
  int fd = Connect(JavaActivity::Instance().Setting("im_server").value_or(""));
  if (fd < 0) return kNetError;
  {
    std::lock_guard lock(mu_);
    fd_ = fd;
  }
  // Lines from the server are queued for Poll; the thread ends when the socket closes.
  reader_ = std::thread([this, fd] {
    std::string buf;
    char chunk[4096];
    ssize_t n;
    // Zero means the connection was shut down and a negative value an error; either ends the
    // thread.
    while ((n = ::recv(fd, chunk, sizeof chunk, 0)) > 0) {
      buf.append(chunk, static_cast<size_t>(n));
      // One chunk may hold several lines or part of one. After "abc\nde" the line "abc" is queued
      // and "de" stays in buf until its newline arrives.
      for (size_t nl; (nl = buf.find('\n')) != std::string::npos; buf.erase(0, nl + 1)) {
        std::lock_guard lock(mu_);
        events_.push_back(buf.substr(0, nl));
      }
    }
  });
  return Send(nlohmann::json{{"op", "login"}, {"user", user_id}, {"token", token}}.dump());
}

void IMEngine::Disconnect() {
  int fd;
  {
    std::lock_guard lock(mu_);
    fd = fd_;
    // Cleared first, under the lock, so that a Send from now on returns kNotLogin and does not
    // touch the closing socket.
    fd_ = -1;
  }
  // Shutdown wakes the reader from its blocking recv; without it the join below could wait
  // forever.
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  // The lock must not be held here, because the reader may need it to queue a last line. Closing
  // comes after the join so that the descriptor number cannot be reused while the reader still
  // receives on it.
  if (reader_.joinable()) reader_.join();
  if (fd >= 0) ::close(fd);
  logged_in_ = false;
}

int32_t IMEngine::Logout() {
  if (!connected()) return kNotLogin;
  // The result is ignored: the connection is torn down even if the server can't be told.
  Send(R"({"op": "logout"})");
  Disconnect();
  if (login_listener_) login_listener_->OnLogout();
  return kSuccess;
}

int32_t IMEngine::Send(const std::string& line) {
  // Held for the whole write so that lines sent from two threads never mix.
  std::lock_guard lock(mu_);
  if (fd_ < 0) return kNotLogin;
  std::string data = line + "\n";
  // The socket may accept only part of the data, say 30 of 50 bytes; the loop then offers the
  // remaining 20.
  for (size_t sent = 0; sent < data.size();) {
    // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE, which would by
    // default kill the process.
    ssize_t w = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (w <= 0) return kNetError;
    sent += static_cast<size_t>(w);
  }
  return kSuccess;
}

int32_t IMEngine::JoinChatRoom(const std::string& room_id) {
  if (room_id.empty()) return kParamInvalid;
  return Send(nlohmann::json{{"op", "join"}, {"room", room_id}}.dump());
}

int32_t IMEngine::LeaveChatRoom(const std::string& room_id) {
  if (room_id.empty()) return kParamInvalid;
  return Send(nlohmann::json{{"op", "leave"}, {"room", room_id}}.dump());
}

int32_t IMEngine::SendTextMessage(const std::string& room_id, const std::string& text,
                                  const std::string& addition, uint64_t* request_id) {
  if (room_id.empty()) return kParamInvalid;
  // Numbers start at 1, which leaves 0 free to tell the caller that nothing was sent. A failed
  // send still uses up its number.
  const uint64_t req = ++next_request_;
  const int32_t r = Send(nlohmann::json{
      {"op", "text"}, {"room", room_id}, {"text", text}, {"addition", addition}, {"req", req}}
                             .dump());
  if (request_id) *request_id = r == kSuccess ? req : 0;
  return r;
}

int32_t IMEngine::SendGift(const std::string& anchor_id, const std::string& room_id,
                           int32_t gift_id, int32_t gift_count, const std::string& extra,
                           uint64_t* request_id) {
  if (room_id.empty() || gift_count <= 0) return kParamInvalid;
  const uint64_t req = ++next_request_;
  const int32_t r = Send(nlohmann::json{
      {"op", "gift"},
      {"room", room_id},
      {"anchor", anchor_id},
      {"gift_id", gift_id},
      {"gift_count", gift_count},
      {"extra", extra},
      {"req", req}}.dump());
  if (request_id) *request_id = r == kSuccess ? req : 0;
  return r;
}

int IMEngine::Poll() {
  std::deque<std::string> batch;
  {
    std::lock_guard lock(mu_);
    // Swapping keeps the lock short and lets listeners call back into Send without deadlock. Lines
    // that arrive meanwhile wait for the next Poll.
    batch.swap(events_);
  }
  for (const std::string& line : batch) {
    ++delivered_;
    try {
      Dispatch(line);
    } catch (const nlohmann::json::exception&) {
      // A malformed event from the server is no event.
    }
  }
  return static_cast<int>(batch.size());
}

void IMEngine::Dispatch(const std::string& line) {
  // With exceptions off, bad JSON yields a discarded value, which the object test below rejects.
  nlohmann::json ev = nlohmann::json::parse(line, nullptr, false);
  if (!ev.is_object()) return;
  // A missing key gives the fallback, but a value of the wrong type throws; Poll catches that and
  // goes on with the next line.
  const std::string kind = ev.value("ev", "");
  // An event without a code counts as a success, since 0 is kSuccess.
  const int32_t code = ev.value("code", 0);
  const std::string room = ev.value("room", "");
  if (kind == "login") {
    logged_in_ = code == kSuccess;
    if (login_listener_) login_listener_->OnLogin(code, ev.value("user", ""));
  } else if (kind == "join") {
    if (room_listener_) room_listener_->OnJoinChatRoom(code, room);
  } else if (kind == "leave") {
    if (room_listener_) room_listener_->OnLeaveChatRoom(code, room);
  } else if (kind == "member") {
    if (!room_listener_) return;
    if (ev.value("joined", false))
      room_listener_->OnUserJoinChatRoom(room, ev.value("user", ""));
    else
      room_listener_->OnUserLeaveChatRoom(room, ev.value("user", ""));
  } else if (kind == "message" || kind == "gift") {
    Message m;
    m.gift = kind == "gift";
    m.room = room;
    m.from = ev.value("from", "");
    m.text = ev.value("text", "");
    m.addition = ev.value("addition", "");
    m.anchor = ev.value("anchor", "");
    m.extra = ev.value("extra", "");
    m.gift_id = ev.value("gift_id", 0);
    m.gift_count = ev.value("gift_count", 0);
    if (on_message) on_message(m);
  }
}

}  // namespace engine
