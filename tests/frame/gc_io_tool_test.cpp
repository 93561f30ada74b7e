/*
 * Drives the log's link to the io tool: choosing the port, connecting, greeting, cutting text into
 * frames, passing commands to the script and dropping the link when a ping goes unanswered. A fake
 * link records connection attempts and the bytes sent, and holds incoming frames until the log
 * takes them. Time advances through Frame, so a test can land exactly on a limit or 1 ms past it.
 * The usual order is SetHost, a frame more than 1000 ms later that connects, and one more frame in
 * which the greeting leaves.
 */
#include "tests/frame/gc_io_fixture.h"

namespace gctest {
namespace {

// Names the tool "devbox.42", the text the greeting carries, and records each script call as
// "module.function(argument)".
class GCIOToolTest : public LogFixture {
 protected:
  void SetUp() override {
    // Has to come first: it provides the release fake that is looked up and cast right after.
    LogFixture::SetUp();
    auto* release =
        static_cast<FakeClientRelease*>(host::HostModules::Instance().Find<host::ClientRelease>());
    release->io_tool_name = "devbox.42";
    OfferFake<FakeScriptRuntime>().call =
        [this](const std::string& module, const std::string& function, const std::string& s) {
          commands.push_back(module + "." + function + "(" + s + ")");
        };
  }
  // Sets the host and runs frames until the link is connected and greeted.
  void Connect() {
    io().SetHost("10.0.0.5");
    Frame(1001);  // more than 1000 ms after the (never made) last attempt
    ASSERT_TRUE(link.connected);
    Frame(16);  // the link's step fires the greeting
  }
  std::vector<std::string> commands;
};

// A second SetHost reuses the existing link and raises the version, which is why the log lines end
// in 1 and 2 and connect_version becomes 2.
TEST_F(GCIOToolTest, SetHostCreatesOneLinkAndConnectsToGamePort) {
  io().WriteLine("before any host");  // goes nowhere: no link yet
  io().SetHost("10.0.0.5");
  io().SetHost(std::nullopt);  // keeps the host, forces a reconnect
  EXPECT_EQ(link.links_made, 1);
  EXPECT_EQ(link.buff_size, 65536);
  EXPECT_EQ(link.head_size, 4);
  EXPECT_EQ(link.max_chunks, 10);
  std::vector<std::string> lines = LogLines();
  EXPECT_EQ(lines[lines.size() - 2], "io tool host: 10.0.0.5 1");
  EXPECT_EQ(lines.back(), "io tool host: 10.0.0.5 2");

  Frame(500);
  EXPECT_TRUE(link.connects.empty()) << "within 1000 ms of the last attempt (0)";
  // 500 + 501 = 1001 ms, the first moment more than 1000 ms after the last attempt.
  Frame(501);
  ASSERT_EQ(link.connects.size(), 1u);
  EXPECT_EQ(link.connects[0].host, "10.0.0.5");
  EXPECT_EQ(link.connects[0].port, 11001);
  EXPECT_EQ(io().connect_version, 2);
}

TEST_F(GCIOToolTest, GameIdGivesThePort) {
  // An id of 12 leads to port 12001, against 11001 in the test above, which sets no id.
  OfferFake<FakeDeveloperRules>().game_id = 12;
  io().SetHost("h");
  Frame(1001);
  ASSERT_EQ(link.connects.size(), 1u);
  EXPECT_EQ(link.connects[0].port, 12001);
}

// The log line is queued before there is a connection, yet the greeting has to overtake it.
TEST_F(GCIOToolTest, GreetingLeavesFirstThenQueuedLog) {
  io().SetHost("10.0.0.5");
  io().WriteLine("queued while connecting");
  Frame(1001);
  Frame(16);
  std::vector<std::string> frames = FramesOf(link.wire);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], "devbox.42");
  EXPECT_EQ(frames[1], "queued while connecting\n");
  // The head's type half is 0: the length is a 32-bit value.
  EXPECT_EQ(link.wire[2], 0);
  EXPECT_EQ(link.wire[3], 0);
}

// The cut is counted in UTF-16 units while the frame sizes here are in UTF-8 bytes. 10001
// three-byte characters give 10000 * 3 = 30000 bytes and then 3. In the last case the pair would
// take units 10000 and 10001, so the first frame stops at 9999 and the second holds 4 + 1 bytes.
TEST_F(GCIOToolTest, LongTextLeavesInFramesOfTenThousandUnits) {
  Connect();
  // Drops the greeting that Connect left on the wire.
  link.wire.clear();
  struct Case {
    std::string text;
    std::vector<size_t> frame_bytes;
  } cases[] = {
      {std::string(25000, 'x'), {10000, 10000, 5000}},
      {std::string(10000, 'y'), {10000}},
      // Three-byte characters still count one unit each.
      {[] {
         std::string s;
         for (int i = 0; i < 10001; ++i) s += "中";
         return s;
       }(),
       {30000, 3}},
      // A surrogate pair that would straddle the cut moves whole into the next frame.
      {std::string(9999, 'z') + "\xF0\x9F\x98\x80" + "z", {9999, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    link.wire.clear();
    io().write(c.text);
    Frame(16);
    std::vector<std::string> frames = FramesOf(link.wire);
    std::vector<size_t> sizes;
    std::string joined;
    for (const std::string& f : frames) sizes.push_back(f.size()), joined += f;
    EXPECT_EQ(sizes, c.frame_bytes);
    // Joining the frames has to give back the text byte for byte, so no cut may lose or split a
    // character.
    EXPECT_EQ(joined, c.text);
  }
}

TEST_F(GCIOToolTest, CommandsGoToTheScriptAndShortOnesAreIgnored) {
  Connect();
  link.incoming.push_back(CommandFrame("add_gold 100"));
  link.incoming.push_back(CommandFrame(""));  // 4 bytes: ignored
  // One byte of payload is enough to count as a command.
  link.incoming.push_back(CommandFrame("x"));
  link.incoming.push_back(CommandFrame("中文 命令"));
  Frame(16);
  EXPECT_EQ(commands, (std::vector<std::string>{"Client.GCGM.gm_command_call_by_c(add_gold 100)",
                                                "Client.GCGM.gm_command_call_by_c(x)",
                                                "Client.GCGM.gm_command_call_by_c(中文 命令)"}));
}

TEST_F(GCIOToolTest, AFloodOfCommandsIsHandedOnAtMost99AFrameAndWithinTheFrameTime) {
  Connect();
  for (int i = 0; i < 150; ++i) link.incoming.push_back(CommandFrame("c" + std::to_string(i)));
  Frame(16);
  // The 99 is a limit for each frame: 150 commands leave 51 in the link, and the next frame takes
  // those in order.
  EXPECT_EQ(commands.size(), 99u);
  EXPECT_EQ(link.incoming.size(), 51u) << "the rest waits in the link";
  Frame(16);
  EXPECT_EQ(commands.size(), 150u);
  EXPECT_EQ(commands.back(), "Client.GCGM.gm_command_call_by_c(c149)");

  // Commands that use up the frame's 25 ms: one a frame.
  OfferFake<FakeScriptRuntime>().call = [this](const std::string&, const std::string&,
                                               const std::string& s) {
    commands.push_back(s);
    // One command overruns the 25 ms by itself. It still completes, and the commands behind it
    // wait for the next frame.
    clock.AdvanceMillis(30);
  };
  commands.clear();
  for (const char* c : {"slow1", "slow2", "slow3"}) link.incoming.push_back(CommandFrame(c));
  Frame(16);
  EXPECT_EQ(commands, std::vector<std::string>{"slow1"});
  Frame(16);
  EXPECT_EQ(commands, (std::vector<std::string>{"slow1", "slow2"}));
  Frame(16);
  EXPECT_EQ(commands, (std::vector<std::string>{"slow1", "slow2", "slow3"}));
}

TEST_F(GCIOToolTest, UnansweredPingDropsTheLinkWhichRetriesEverySecond) {
  Connect();
  link.wire.clear();
  host::GCTime::Instance().OnApplicationFocus(true);  // gaining focus pings
  // ping_time holds the time of the unanswered ping and 0 means none is outstanding, so the ping
  // must not fall on time 0.
  const int32_t ping_at = io().ping_time;
  ASSERT_GE(ping_at, 1);
  io().Ping();  // outstanding: not sent again
  Frame(16);
  EXPECT_EQ(FramesOf(link.wire), std::vector<std::string>{"ping\n"});
  EXPECT_NE(LogLines().back().find("Application Focus: 1  "), std::string::npos);

  // Steps to exactly 3000 ms after the ping, the last moment that still counts as in time.
  Frame(ping_at + 3000 - host::GCTime::Instance().ClientUpMillisecond());
  ASSERT_EQ(host::GCTime::Instance().ClientUpMillisecond() - ping_at, 3000);
  EXPECT_TRUE(link.connected) << "3000 ms is still in time";
  EXPECT_EQ(link.disconnects, 0);

  // Refusing the connection keeps the link down, so the retries can be counted.
  link.accept_connect = false;
  const size_t attempts = link.connects.size();
  Frame(1);
  EXPECT_FALSE(link.connected);
  EXPECT_EQ(link.disconnects, 1);
  // The last attempt was long ago, so the link tries again at once, then once a second.
  EXPECT_EQ(link.connects.size(), attempts + 1);
  EXPECT_EQ(io().ping_time, 0);
  // Exactly 1000 ms since the last attempt is not enough; the extra 1 ms below brings the retry.
  Frame(1000);
  EXPECT_EQ(link.connects.size(), attempts + 1);
  link.accept_connect = true;
  Frame(1);
  EXPECT_EQ(link.connects.size(), attempts + 2);
  EXPECT_TRUE(link.connected);
}

TEST_F(GCIOToolTest, AnyFrameAnswersThePing) {
  Connect();
  io().Ping();
  link.incoming.push_back(CommandFrame("pong"));
  Frame(16);
  EXPECT_EQ(io().ping_time, 0);
  // Well past the 3000 ms limit, but the incoming frame cleared the ping, so nothing times out.
  Frame(5000);
  EXPECT_TRUE(link.connected);
}

TEST_F(GCIOToolTest, HostChangeDisconnectsAndReconnectsToNewHost) {
  Connect();
  io().SetHost("10.0.0.6");
  // The old connection is dropped at once, but only 32 ms have passed since the last attempt. The
  // next frame makes it 1032 ms and the new host is tried.
  Frame(16);
  EXPECT_EQ(link.disconnects, 1);
  Frame(1000);
  ASSERT_EQ(link.connects.size(), 2u);
  EXPECT_EQ(link.connects[1].host, "10.0.0.6");
}

TEST_F(GCIOToolTest, EmptyHostNeverConnects) {
  io().SetHost("");
  Frame(1001);
  Frame(1001);
  EXPECT_TRUE(link.connects.empty());
}

TEST_F(GCIOToolTest, StopDropsTheLinkAndLeavesTheClock) {
  Connect();
  const size_t chained = host::GCTime::Instance().UpdateCallback().size();
  io().Stop();
  EXPECT_FALSE(link.connected);
  EXPECT_EQ(io().socket, nullptr);
  // Stop takes out just its own update callback; the others in the chain stay.
  EXPECT_EQ(host::GCTime::Instance().UpdateCallback().size(), chained - 1);
  EXPECT_TRUE(host::GCTime::Instance().ApplicationFocusCallback().empty());
  // Long enough for a retry, so the single attempt left over from Connect shows that the log no
  // longer runs with the clock.
  Frame(2000);
  EXPECT_EQ(link.connects.size(), 1u);
}

// Uses no fixture, so no link factory is present and SetHost falls back to the offline link, whose
// queue must stay bounded although nothing is ever sent.
TEST(GCIOOfflineLinkTest, QueueKeepsTheCurrentChunkAndTenFullOnes) {
  gctest::TempDir data;
  engine::Application::Instance().Configure(data.path(), data.path(), data.path());
  host::GCIO& io = host::GCIO::Instance();
  io.SetHost("nowhere");  // no link factory installed: the offline link
  auto* offline = dynamic_cast<host::OfflineIOToolLink*>(io.socket.get());
  ASSERT_NE(offline, nullptr);
  const std::string line(6000, 'q');  // 10 frames fill a 64 KiB chunk
  // A frame is 6000 + 1 newline + 4 head bytes = 6005, so ten take 60050 and an eleventh would
  // pass 65536. 200 lines would need 20 chunks, of which 11 remain.
  for (int i = 0; i < 200; ++i) io.WriteLine(line);
  EXPECT_EQ(offline->send_buff().GetWriteChunkCount(), 11);
}

}  // namespace
}  // namespace gctest
