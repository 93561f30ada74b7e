#include "host/net/gc_socket.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "engine/core/application.h"
#include "host/frame/gc_io.h"
#include "tests/net/net_test_util.h"
#include "tests/net/server_process.h"
#include "tests/support/temp_dir.h"

namespace gctest {
namespace {

using host::EmptyDelegate;
using host::GCSocket;

// A listening socket that never accepts: with its backlog full, further connects to it stay
// in flight, which makes "connect in progress" deterministic.
class StuckListener {
 public:
  StuckListener() {
    fd_ = ListenLoopback(0, &port_);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port_));
    // Fill the accept queue so that the next handshakes are not answered.
    for (int i = 0; i < 3; ++i) {
      int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
      fillers_.push_back(c);
    }
    usleep(50000);
  }
  ~StuckListener() {
    for (int c : fillers_) close(c);
    close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_;
  int port_;
  std::vector<int> fillers_;
};

class SocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Instance().Configure(data.path(), data.path(), data.path());
    host::GCIO::Instance().StartFileLog();
  }
  void TearDown() override { host::GCIO::Instance().Stop(); }

  void ConnectTo(int port) {
    ASSERT_TRUE(sock->Connect("127.0.0.1", port, OnConnect(), OnDisconnect()));
    ASSERT_TRUE(PumpUntil([&] { Step(); }, [&] { return connects > 0 || disconnects > 0; }));
    ASSERT_EQ(connects, 1);
  }
  EmptyDelegate OnConnect() {
    return EmptyDelegate::Of(this, "c", [this] { ++connects; });
  }
  EmptyDelegate OnDisconnect() {
    return EmptyDelegate::Of(this, "d", [this] { ++disconnects; });
  }
  // One frame: every complete message that is available.
  void Step() {
    const uint8_t* b;
    int32_t n;
    while (sock->RecvNextMsg(b, n)) msgs.emplace_back(b, b + n);
  }
  void Send(const std::vector<uint8_t>& m) {
    sock->AsyncSend(m.data(), static_cast<int32_t>(m.size()));
  }
  bool WaitMessages(size_t n) {
    return PumpUntil([&] { Step(); }, [&] { return msgs.size() >= n; });
  }
  bool WaitDisconnected() {
    return PumpUntil([&] { Step(); }, [&] { return disconnects > 0; });
  }
  std::string Log() const { return data.Read("gc_output.txt"); }

  TempDir data;
  std::unique_ptr<GCSocket> sock = std::make_unique<GCSocket>(65536, 4, 10);
  int connects = 0;
  int disconnects = 0;
  std::vector<std::vector<uint8_t>> msgs;
};

TEST_F(SocketTest, EchoDeliversWholeMessagesOfEverySize) {
  ServerProcess server("game_server.py");
  ConnectTo(server.port());
  const uint16_t sizes[] = {4, 5, 300, 65535};
  for (uint16_t size : sizes) {
    std::vector<uint8_t> m = SimMessage(kEcho, size, size);
    Send(m);
    ASSERT_TRUE(WaitMessages(msgs.size() + 1)) << size;
    EXPECT_EQ(msgs.back(), m) << size;
    EXPECT_EQ(sock->LastMsgSize(), size);
    EXPECT_EQ(sock->LastMsgType(), kEcho);
  }
  EXPECT_EQ(disconnects, 0);
}

TEST_F(SocketTest, LargeMessageInSmallSegmentsIsAssembledOverManyFrames) {
  ServerProcess server("game_server.py");
  ConnectTo(server.port());
  Send(Framed(kSegmented, {65535, 997, 1}));
  int partial_frames = 0;
  ASSERT_TRUE(PumpUntil(
      [&] {
        Step();
        if (msgs.empty() && sock->RecvMsgSize() > 0) ++partial_frames;
      },
      [&] { return !msgs.empty(); }, 10000));
  EXPECT_GT(partial_frames, 2);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0], SimMessage(kSegmented, 65535));
}

TEST_F(SocketTest, TwoMessagesInOneReadComeOutOfTwoCalls) {
  ServerProcess server("game_server.py");
  ConnectTo(server.port());
  Send(Framed(kBurst, {2, 10}));
  const uint8_t* b = nullptr;
  int32_t n = 0;
  ASSERT_TRUE(PumpUntil([] {}, [&] { return sock->RecvNextMsg(b, n); }));
  EXPECT_EQ(std::vector<uint8_t>(b, b + n), SimMessage(kBurst, 10, 0));
  // The second message already sits in the socket: one call yields it, none yields a third.
  usleep(50000);
  ASSERT_TRUE(sock->RecvNextMsg(b, n));
  EXPECT_EQ(std::vector<uint8_t>(b, b + n), SimMessage(kBurst, 10, 1));
  EXPECT_FALSE(sock->RecvNextMsg(b, n));
}

TEST_F(SocketTest, PeerCloseFiresAfterDisconnectOnce) {
  ServerProcess server("game_server.py");
  ConnectTo(server.port());
  Send(Framed(kClose, {}));
  ASSERT_TRUE(WaitDisconnected());
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(connects, 1);
  EXPECT_FALSE(sock->IsConnect());
}

TEST_F(SocketTest, LengthFieldBelowHeadSizeDropsTheLink) {
  ServerProcess server("game_server.py");
  for (uint16_t bad : {0, 1, 2, 3}) {
    connects = disconnects = 0;
    ConnectTo(server.port());
    Send(Framed(kBadLength, {bad}));
    ASSERT_TRUE(WaitDisconnected()) << bad;
    EXPECT_TRUE(msgs.empty()) << bad;
  }
}

TEST_F(SocketTest, FailedConnectIsLoggedAndEndsInAfterDisconnect) {
  int port;
  {
    StuckListener probe;  // a port that is free again once the listener closes
    port = probe.port();
  }
  ASSERT_TRUE(sock->Connect("127.0.0.1", port, OnConnect(), OnDisconnect()));
  ASSERT_TRUE(WaitDisconnected());
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(connects, 0);
  EXPECT_NE(Log().find("refused"), std::string::npos) << Log();
}

TEST_F(SocketTest, ConnectWhileConnectingIsRefusedAndStaleCompletionIgnored) {
  StuckListener stuck;
  ServerProcess server("game_server.py");
  ASSERT_TRUE(sock->Connect("127.0.0.1", stuck.port(), OnConnect(), OnDisconnect()));
  EXPECT_TRUE(sock->IsConnecting());
  EXPECT_FALSE(sock->Connect("127.0.0.1", server.port(), OnConnect(), OnDisconnect()));
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(connects + disconnects, 0);
  // The abandoned attempt completes (aborted) after the next Connect and must not count.
  sock->Disconnect();
  std::string log_before = Log();
  ConnectTo(server.port());
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(disconnects, 0);
  EXPECT_TRUE(sock->IsConnect());
  EXPECT_EQ(Log(), log_before);
}

TEST_F(SocketTest, QueueWrittenWhileDisconnectedKeepsNewestChunksAndSendsThemOnConnect) {
  ServerProcess server("game_server.py");
  // 16 KiB echo messages: four fill a chunk; 48 of them need 12 chunks, 2 more than allowed.
  std::vector<bool> kept;
  for (int k = 0; k < 48; ++k) {
    std::vector<uint8_t> m = SimMessage(kEcho, 16384, k);
    kept.push_back(sock->AsyncWrite(m.data(), static_cast<int32_t>(m.size())));
  }
  EXPECT_EQ(sock->GetWriteChunkCount(), 11);
  // Only the write that starts the twelfth chunk had to drop the oldest one.
  int dropped_writes = 0;
  for (bool k : kept) dropped_writes += k ? 0 : 1;
  EXPECT_EQ(dropped_writes, 1);
  ConnectTo(server.port());
  // The oldest full chunk (messages 0-3) was dropped; 44 messages come back in order.
  ASSERT_TRUE(WaitMessages(44));
  for (int i = 0; i < 44; ++i) ASSERT_EQ(msgs[i], SimMessage(kEcho, 16384, i + 4)) << i;
}

TEST_F(SocketTest, OversizedWriteRaisesAndQueuesNothing) {
  std::vector<uint8_t> big(65537);
  std::vector<uint8_t> one(10);
  sock->AsyncWrite(one.data(), 10);
  EXPECT_THROW(sock->AsyncWrite(big.data(), 65537), std::exception);
  EXPECT_EQ(sock->GetWriteChunkCount(), 1);
}

TEST_F(SocketTest, SyncSendIsRefusedWhileAChunkIsInFlight) {
  // A peer that accepts the handshake but never reads: the kernel buffers fill and a chunk
  // stays in flight.
  int port = 0;
  int fd = ListenLoopback(4, &port);
  ConnectTo(port);
  std::vector<uint8_t> chunk(65536, 7);
  ASSERT_TRUE(PumpUntil(
      [&] {
        if (!sock->IsSending()) sock->AsyncSend(chunk.data(), 65536);
      },
      [&] { return sock->IsSending() && (usleep(20000), sock->IsSending()); }, 20000));
  uint8_t msg[4] = {4, 0, 0, 0};
  EXPECT_FALSE(sock->SyncSend(msg, 4));
  sock.reset();
  close(fd);
}

// The server cuts the connection after every possible byte count of a framed message: the
// client never delivers a partial message, sees one disconnect per connection and
// reconnects.
TEST_F(SocketTest, FaultMatrixCloseAtEveryOffset) {
  ServerProcess server("game_server.py");
  struct Case {
    uint16_t size;
  } cases[] = {{4}, {12}};
  for (const Case& c : cases) {
    for (uint16_t cut = 0; cut <= c.size; ++cut) {
      connects = disconnects = 0;
      msgs.clear();
      ConnectTo(server.port());
      Send(Framed(kCloseAfter, {c.size, cut}));
      ASSERT_TRUE(WaitDisconnected()) << c.size << "/" << cut;
      for (int i = 0; i < 3; ++i) Step();
      EXPECT_EQ(disconnects, 1);
      if (cut < c.size) {
        EXPECT_TRUE(msgs.empty()) << c.size << "/" << cut;
      } else {
        ASSERT_EQ(msgs.size(), 1u);
        EXPECT_EQ(msgs[0], SimMessage(kCloseAfter, c.size));
      }
    }
  }
  // Still talking to the server after all the cuts.
  connects = disconnects = 0;
  msgs.clear();
  ConnectTo(server.port());
  Send(Framed(kStats, {}));
  ASSERT_TRUE(WaitMessages(1));
  EXPECT_EQ(msgs[0].size(), 12u);
}

}  // namespace
}  // namespace gctest
