// The log's IO tool link and warning reports running on the networking layer.
#include <gtest/gtest.h>

#include "host/frame/gc_io.h"
#include "host/frame/gc_log.h"
#include "host/frame/host_services.h"
#include "host/net/gc_http_group.h"
#include "tests/net/http_fixture.h"
#include "tests/support/fake_services.h"
#include "tests/support/log_tool.h"
#include "tests/support/modules_fixture.h"

namespace gctest {
namespace {

// The developer's log tool: listens on game_id * 1000 + 1 for some free game id.
class FakeIOTool : public LogTool {
 public:
  FakeIOTool() {
    // Tries ports 20001, 21001 and so on up to 59001. The first successful Listen returns from the
    // constructor, so game_id_ keeps the id whose port is open; if none can be opened,
    // construction throws.
    for (game_id_ = 20; game_id_ < 60; ++game_id_)
      if (Listen(game_id_ * 1000 + 1)) return;
    throw std::runtime_error("no free IO tool port");
  }
  int game_id() const { return game_id_; }

 private:
  int game_id_ = 0;
};

class IOToolTest : public HttpFixture {
 protected:
  void SetUp() override {
    HttpFixture::SetUp();
    RegisterTestModules();
  }
};

TEST_F(IOToolTest, GreetsStreamsTheLogAndTakesCommands) {
  FakeIOTool tool;
  // The rules must carry the tool's id before SetHost is called, since the host is given an
  // address but no port.
  OfferFake<FakeDeveloperRules>().game_id = tool.game_id();
  OfferFake<FakeClientRelease>().io_tool_name = "tool-x";
  std::vector<std::string> commands;
  OfferFake<FakeScriptRuntime>().call = [&](const std::string& m, const std::string& f,
                                            const std::string& c) {
    commands.push_back(m + "." + f + ":" + c);
  };
  host::GCIO::Instance().WriteLine("before the link");  // not queued: no link yet
  host::GCIO::Instance().SetHost("127.0.0.1");
  host::GCIO::Instance().WriteLine("queued early");
  ASSERT_TRUE(FramesUntil([&] { return tool.TryAccept(); }, 100));
  std::vector<std::string> frames;
  ASSERT_TRUE(FramesUntil([&] { return (frames = tool.Frames()).size() >= 2; }, 200));
  EXPECT_EQ(frames[0], "tool-x");
  EXPECT_EQ(frames[1], "queued early\n");
  tool.SendCommand("gm hello");
  tool.SendCommand("");  // a bare head: ignored
  tool.SendCommand("gm again");
  ASSERT_TRUE(FramesUntil([&] { return commands.size() >= 2; }, 200));
  // Comparing the whole list also shows that the empty command between the two made no script
  // call.
  EXPECT_EQ(commands, (std::vector<std::string>{"Client.GCGM.gm_command_call_by_c:gm hello",
                                                "Client.GCGM.gm_command_call_by_c:gm again"}));
  host::GCIO::Instance().WriteLine("later");
  ASSERT_TRUE(FramesUntil([&] { return tool.Frames().size() >= 3; }, 200));
  EXPECT_EQ(tool.Frames()[2], "later\n");
}

TEST_F(IOToolTest, WarningsAreReportedOnceOverHttp) {
  www.Write("warn", "ok");
  host::GCIO::Instance().SetWarnReport(7, 3, server->host_port(), "/warn");
  host::GCLog::Instance().LogError("bad thing (0x1234)");
  // Only the hexadecimal address differs from the line before, so three logged errors lead to two
  // requests.
  host::GCLog::Instance().LogError("bad thing (0x9999)");  // same warning
  host::GCLog::Instance().LogError("other thing");
  ASSERT_TRUE(FramesUntil([&] { return host::GCHttpGroup::Instance().GetWaitRequestCnt() == 0; }));
  EXPECT_EQ(Requests("/warn"), 2);
  // A failing endpoint is retried but writes no failure warning about the report itself.
  Fault(R"({"cmd":"fault","path":"/warn","status":500})");
  host::GCLog::Instance().LogError("third thing");
  // The count stays above zero while retries are pending, so the total read next is final.
  ASSERT_TRUE(FramesUntil([&] { return host::GCHttpGroup::Instance().GetWaitRequestCnt() == 0; }));
  // The two earlier requests plus four for "third thing": its first attempt and three retries,
  // each answered with status 500.
  EXPECT_EQ(Requests("/warn"), 6);
  EXPECT_EQ(CountInLog("GE_EXC, http://"), 0) << Log();
}

}  // namespace
}  // namespace gctest
