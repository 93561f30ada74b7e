// Two gchost processes log in to the chat server on 127.0.0.1, join one room and each see
// the other's room text and gift through the chat bridge's callbacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "tests/net/server_process.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace {

using gctest::TempDir;

// Sends its text and gift every 10 frames once in the room, until it has the other's, and
// once more after that, so that a member who joined later still gets them.
std::string ClientScript(const std::string& me, const std::string& other) {
  // The names are pasted between single quotes of Python source, so they must hold no quote or
  // backslash. Callbacks are set before Login so that no early answer is lost. Login leads to
  // JoinChatRoom, and only the room's success lets tick send. Each tick that sends does so before
  // it tests the two flags, which gives the one extra send after the other's messages have
  // arrived.
  return R"(
import Engine, Host
ME, OTHER = ')" +
         me + "', '" + other + R"('
im = Engine.GameObject('chat').AddComponent('YouMeIMWrapper')
state = {'joined': False, 'text': False, 'gift': False, 'frames': 0}
def on_login(t):
    print('login: ' + t)
    if t == 'on_login|' + ME + '|Success':
        im.api.JoinChatRoom('world')
def on_room(t):
    print('room: ' + t)
    state['joined'] = state['joined'] or t == 'on_join_room|world|Success'
def on_message(t):
    print('got: ' + t)
    kind, room, sender = t.split('|')[:3]
    if sender == OTHER:
        state['text' if kind == 'on_message' else 'gift'] = True
def tick():
    state['frames'] += 1
    if not state['joined'] or state['frames'] % 10:
        return
    im.SendTextMessage('world', 'hello from ' + ME, 'extra ' + ME)
    im.SendGiftMessage(ME + ' nick', OTHER, 'world', 7, 3, 'box')
    if state['text'] and state['gift']:
        Engine.Quit(0)
im.on_login_callback = on_login
im.on_room_callback = on_room
im.on_message_callback = on_message
Host.GCTime.Instance.UpdateCallback += tick
print('login call: %d' % im.api.Login(ME, 'token'))
)";
}

// Needs both clients alive at once, since each quits only after hearing from the other. They share
// one package but have separate data folders.
TEST(ChatRoom, TwoClientsInOneRoomSeeEachOthersMessagesAndGifts) {
  gctest::ServerProcess server("im_server.py");
  ASSERT_GT(server.port(), 0);
  TempDir app, alice_data, bob_data, scripts;
  std::filesystem::create_directories(app.File("resources"));
  std::filesystem::copy_file(gctest::BinaryDir() + "/sample_app/resources/py4a.bytes",
                             app.File("resources/py4a.bytes"));
  // Written after the server has started, because its port is known only then.
  app.Write("activity.json", R"({"im_server": ")" + server.host_port() + R"("})");
  scripts.Write("alice.py", ClientScript("alice", "bob"));
  scripts.Write("bob.py", ClientScript("bob", "alice"));
  auto run = [&](const std::string& data, const std::string& script) {
    // The 1800 frames are an upper bound for a client that never hears from the other. Such a run
    // may still end with status 0, so the output checks below are what prove the exchange.
    return gctest::RunProcess({gctest::GchostPath(), "--app", app.path(), "--data", data,
                               "--frames", "1800", "--script", scripts.File(script)},
                              60);
  };
  // Each thread writes only its own result, and both are read only after the joins, so no lock is
  // needed.
  gctest::ProcessResult alice, bob;
  std::thread a([&] { alice = run(alice_data.path(), "alice.py"); });
  std::thread b([&] { bob = run(bob_data.path(), "bob.py"); });
  a.join();
  b.join();
  // The asserts must stay below the joins: a failed ASSERT returns from the test, and destroying a
  // thread that is still joinable ends the whole test program.
  ASSERT_EQ(alice.exit_code, 0) << alice.out;
  ASSERT_EQ(bob.exit_code, 0) << bob.out;
  EXPECT_NE(alice.out.find("login: on_login|alice|Success"), std::string::npos) << alice.out;
  EXPECT_NE(alice.out.find("room: on_join_room|world|Success"), std::string::npos) << alice.out;
  EXPECT_NE(alice.out.find("got: on_message|world|bob|hello from bob|extra bob"), std::string::npos)
      << alice.out;
  EXPECT_NE(bob.out.find("got: on_message|world|alice|hello from alice|extra alice"),
            std::string::npos)
      << bob.out;
  // The gift arrives as room, sender, receiver, then the 7 and 3 passed to SendGiftMessage. The
  // nickname and the 'box' text are packed together as JSON in the last field.
  EXPECT_NE(
      bob.out.find(R"(got: on_gift|world|alice|bob|7|3|{"extra":"box","nickname":"alice nick"})"),
      std::string::npos)
      << bob.out;
}

}  // namespace
