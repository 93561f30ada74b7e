// The chat bridge against the chat server on 127.0.0.1 and the voice-engine bridge: event
// texts with the SDK's code names, and events without a callback dropped for good.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/platform/youme_wrapper.h"
#include "tests/net/server_process.h"
#include "tests/platform/platform_fixture.h"

namespace gctest {

namespace {

class YouMeTest : public PlatformFixture {
 protected:
  void SetUp() override {
    PlatformFixture::SetUp();
    server = std::make_unique<ServerProcess>("im_server.py");
    Activity(R"({"im_server": ")" + server->host_port() + R"("})");
    im = engine::SceneManager::Instance()
             .CreateGameObject("chat")
             ->AddComponent<host::YouMeIMWrapper>();
  }
  void TearDown() override {
    if (im->api->connected()) im->api->Logout();
    server.reset();
    PlatformFixture::TearDown();
  }
  static host::StringParamDelegate Collect(std::vector<std::string>& into) {
    return host::StringParamDelegate::Of(&into, &into,
                                         [&into](const std::string& s) { into.push_back(s); });
  }
  template <class Done>
  bool FramesUntil(Done done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  std::unique_ptr<ServerProcess> server;
  host::YouMeIMWrapper* im = nullptr;
  std::vector<std::string> logins, rooms;
};

TEST_F(YouMeTest, RoomEventsCarryTheCodeByItsNameOrInDecimal) {
  struct Case {
    int32_t code;
    const char* text;
  } cases[] = {{0, "Success"}, {6, "NotInRoom"}, {4, "NetError"}, {5, "5"}, {-17, "-17"}};
  im->on_room_callback = Collect(rooms);
  for (const Case& c : cases) im->OnJoinChatRoom(c.code, "r1");
  ASSERT_EQ(rooms.size(), std::size(cases));
  for (size_t i = 0; i < rooms.size(); ++i)
    EXPECT_EQ(rooms[i], std::string("on_join_room|r1|") + cases[i].text);
}

TEST_F(YouMeTest, LoginJoinAndLeaveReachTheCallbacksAndUnsetOnesDropEvents) {
  ASSERT_EQ(im->api->Login("ann", "t"), engine::IMEngine::kSuccess);
  // No callbacks yet: the login and join events are dropped, and setting callbacks later
  // does not replay them.
  ASSERT_EQ(im->api->JoinChatRoom("hall"), 0);
  ASSERT_TRUE(FramesUntil([&] { return im->api->delivered() == 2; }));
  im->on_login_callback = Collect(logins);
  im->on_room_callback = Collect(rooms);
  Frames(2);
  EXPECT_TRUE(logins.empty());
  EXPECT_TRUE(rooms.empty());
  im->api->LeaveChatRoom("hall");
  im->api->LeaveChatRoom("hall");
  ASSERT_TRUE(FramesUntil([&] { return rooms.size() == 2; }));
  EXPECT_EQ(rooms, (std::vector<std::string>{"on_leave_room|hall|Success",
                                             "on_leave_room|hall|NotInRoom"}));
  // A text to a room not joined gives a request id all the same; the server refuses it.
  EXPECT_NE(im->SendTextMessage("hall", "hi", ""), 0u);
}

TEST_F(YouMeTest, UnreachableServerFailsTheLoginAndSendsGiveNoRequestId) {
  server.reset();
  Activity(R"({"im_server": "127.0.0.1:1"})");
  EXPECT_EQ(im->api->Login("ann", "t"), engine::IMEngine::kNetError);
  EXPECT_EQ(im->SendTextMessage("hall", "hi", ""), 0u);
  EXPECT_EQ(im->SendGiftMessage("nick", "bob", "hall", 1, 1, ""), 0u);
  server = std::make_unique<ServerProcess>("im_server.py");  // for TearDown
}

TEST_F(YouMeTest, VoiceEngineResultsArriveByNameOnTheCallbackObject) {
  auto* voice = engine::SceneManager::Instance()
                    .CreateGameObject("voice")
                    ->AddComponent<host::YouMeWrapper>();
  std::vector<std::string> events, members, rest;
  voice->api->JoinChannel("ann", "c1");  // before any callback: dropped
  Frames(1);
  voice->on_event_callback = Collect(events);
  voice->on_member_change_callback = Collect(members);
  voice->on_rest_api_callback = Collect(rest);
  voice->api->LeaveChannel("c1");
  voice->api->RequestRestApi("query_users", "c1");
  EXPECT_TRUE(events.empty());  // delivered at the next frame, on the main thread
  Frames(1);
  EXPECT_EQ(events, std::vector<std::string>{"leave|c1|0"});
  EXPECT_EQ(members, std::vector<std::string>{"c1|ann|0"});
  EXPECT_EQ(rest, std::vector<std::string>{"query_users|0|c1"});
}

}  // namespace
}  // namespace gctest
