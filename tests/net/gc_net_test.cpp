/*
 * Runs GCNet against a game server simulator in its own process and checks how many messages a
 * frame delivers, what happens to sizes over the limits, and how connecting and disconnecting
 * behave. A message to send is copied into wbuf and sent by its length. A received one is put into
 * rbuf, from where the message callback copies it to got before the next overwrites it. Frame
 * drives all of this, so nothing is delivered between frames. GCNet is one shared instance: a test
 * binds its arrays before it sends, and TearDown undoes the binding and the callback.
 */
#include "host/net/gc_net.h"

#include <gtest/gtest.h>

#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "tests/net/net_test_util.h"
#include "tests/net/server_process.h"
#include "tests/support/player_fixture.h"

namespace gctest {
namespace {

using host::EmptyDelegate;
using host::GCNet;

// GCNet bound to two plain arrays standing in for the script's bytearrays, connected to
// the game server simulator.
class GCNetTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    // CountInLog reads the file that this opens, so the log must run before a test does anything
    // that it expects to be logged.
    host::GCIO::Instance().StartFileLog();
    host::GCTime::Instance().Start();
    net.SetOnMsgCallback(EmptyDelegate::Of(this, "m", [this] { OnMsg(); }));
  }
  void TearDown() override {
    // Disconnecting comes first, so that no traffic is under way when the arrays are taken away.
    net.Disconnect();
    // The arrays die with the fixture; the next test starts unbound.
    net.BindReadWriteBuffer({}, {});
    net.SetOnMsgCallback(EmptyDelegate());
    host::GCIO::Instance().Stop();
    PlayerFixture::TearDown();
  }
  // assign may move the vectors' storage, so the new pointers are handed over at once. No frame
  // may run between the two.
  void Bind(int32_t rsize, int32_t wsize = 1024) {
    rbuf.assign(static_cast<size_t>(rsize), 0);
    wbuf.assign(static_cast<size_t>(wsize), 0);
    net.BindReadWriteBuffer({rbuf.data(), rsize, nullptr}, {wbuf.data(), wsize, nullptr});
  }
  void OnMsg() {
    // The first two bytes hold the message length, low byte first, and the length counts those
    // bytes too: 0x2C 0x01 is 44 + 256 = 300. The copy in got therefore includes the prefix.
    int len = rbuf[0] | (rbuf[1] << 8);
    got.emplace_back(rbuf.begin(), rbuf.begin() + len);
    if (on_msg) on_msg();
  }
  // A host frame: the clock's time sample, then the driver.
  void Frame() {
    player->Step();
    host::GCTime::Instance().Update();
    net.Update();
  }
  void ConnectToServer() {
    int connected = 0;
    net.SetAfterConnectCallback(EmptyDelegate::Of(this, "c", [&] { ++connected; }));
    ASSERT_TRUE(net.Connect("127.0.0.1", server.port()));
    ASSERT_TRUE(PumpUntil([&] { Frame(); }, [&] { return connected == 1; }));
  }
  // The message must fit into wbuf, because the copy doesn't check it; Bind has to come first.
  void Send(const std::vector<uint8_t>& m) {
    std::copy(m.begin(), m.end(), wbuf.begin());
    net.SendByteArray(static_cast<int32_t>(m.size()));
  }
  // Lets the simulator's answer arrive completely without running a frame.
  static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }
  int CountInLog(const std::string& s) const {
    std::string log = data.Read("gc_output.txt");
    int n = 0;
    for (size_t at = log.find(s); at != std::string::npos; at = log.find(s, at + 1)) ++n;
    return n;
  }

  ServerProcess server{"game_server.py"};
  GCNet& net = GCNet::Instance();
  std::vector<uint8_t> rbuf, wbuf;
  std::vector<std::vector<uint8_t>> got;
  std::function<void()> on_msg;
};

TEST_F(GCNetTest, DeliversAtMost99MessagesPerFrame) {
  Bind(4096);
  ConnectToServer();
  Send(Framed(kBurst, {150, 8}));
  // The whole burst has to be here before the frame runs, or the count would depend on the
  // transfer speed and not on the limit per frame.
  Settle();
  Frame();
  EXPECT_EQ(got.size(), 99u);
  Frame();
  // The second frame delivers the remaining 51. Comparing message k with entry k also proves that
  // order is kept across the break.
  ASSERT_EQ(got.size(), 150u);
  for (int k = 0; k < 150; ++k) ASSERT_EQ(got[k], SimMessage(kBurst, 8, k)) << k;
}

TEST_F(GCNetTest, SlowCallbackGetsOneMessagePerFrameUnlessItWaitsForBigMessages) {
  Bind(4096);
  ConnectToServer();
  // A callback that takes 30 ms uses up the frame's time for delivery, so the rest of the burst
  // waits for later frames.
  on_msg = [&] { Stall(30); };
  Send(Framed(kBurst, {3, 8}));
  Settle();
  Frame();
  EXPECT_EQ(got.size(), 1u);
  Frame();
  EXPECT_EQ(got.size(), 2u);
  on_msg = [&] {
    Stall(30);
    net.SetWaitBigMsg();
  };
  Send(Framed(kBurst, {3, 8}));
  Settle();
  Frame();
  // One message of the first burst was still waiting. SetWaitBigMsg lifts the time limit, so it
  // and the three new ones arrive in one frame: 2 + 4 = 6.
  EXPECT_EQ(got.size(), 6u);
}

TEST_F(GCNetTest, OversizedMessageIsLoggedAndSkipped) {
  // The write array is the larger one, so that the 5000-byte message can be sent and only its echo
  // is too big to read.
  Bind(4096, 8192);
  ConnectToServer();
  Send(SimMessage(kEcho, 5000));
  Send(SimMessage(kEcho, 10));
  ASSERT_TRUE(PumpUntil([&] { Frame(); }, [&] { return !got.empty(); }));
  // The oversized echo is dropped whole, so the next message is still read from its proper start.
  EXPECT_EQ(got[0], SimMessage(kEcho, 10));
  EXPECT_EQ(CountInLog("GE_EXC, recv byte array size(5000) > read max size(4096)"), 1);
  EXPECT_TRUE(net.socket.IsConnect());
}

TEST_F(GCNetTest, StopRecvMsgInsideTheCallbackHoldsDeliveryUntilCleared) {
  Bind(4096);
  ConnectToServer();
  on_msg = [&] { net.SetStopRecvMsg(true); };
  Send(Framed(kBurst, {5, 8}));
  Settle();
  Frame();
  Frame();
  EXPECT_EQ(got.size(), 1u);
  // The callback has to go before delivery resumes, or it would stop it again after one message
  // instead of letting all four through.
  on_msg = nullptr;
  net.SetStopRecvMsg(false);
  Frame();
  EXPECT_EQ(got.size(), 5u);
}

TEST_F(GCNetTest, BadSendsAreLoggedAndNotSent) {
  // Nothing is bound yet, and the limit then reads -1, so any size is refused.
  net.SendByteArray(10);
  EXPECT_EQ(CountInLog("GE_EXC, send byte array size(10) > write max size(-1)"), 1);
  Bind(4096, 100);
  net.SendByteArray(101);
  EXPECT_EQ(CountInLog("GE_EXC, send byte array size(101) > write max size(100)"), 1);
  net.SendByteArray(0);
  EXPECT_EQ(net.socket.GetWriteChunkCount(), 1);
  // A send array larger than a socket chunk: the oversized send reaches the script.
  Bind(4096, 70000);
  // 65537 is within the bound array's 70000, so GCNet's own size check lets it pass and the error
  // comes from the socket's chunk limit.
  EXPECT_THROW(net.SendByteArray(65537), std::exception);
}

TEST_F(GCNetTest, ConnectEmptiesTheQueueAndDisconnectFiresOnce) {
  Bind(4096);
  Send(Framed(kEcho, {1}));  // queued while disconnected, dropped by Connect
  int disconnected = 0;
  net.SetAfterDisonnectCallback(EmptyDelegate::Of(this, "d", [&] { ++disconnected; }));
  ConnectToServer();
  Send(Framed(kEcho, {2}));
  ASSERT_TRUE(PumpUntil([&] { Frame(); }, [&] { return !got.empty(); }));
  EXPECT_EQ(got, std::vector<std::vector<uint8_t>>{Framed(kEcho, {2})});
  Send(Framed(kClose, {}));
  ASSERT_TRUE(PumpUntil([&] { Frame(); }, [&] { return disconnected > 0; }));
  // More frames after the first report would show a second one.
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(disconnected, 1);
}

}  // namespace
}  // namespace gctest
