// The log's IO tool link and warning reports running on the networking layer.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "host/frame/gc_io.h"
#include "host/frame/gc_log.h"
#include "host/frame/host_services.h"
#include "host/net/gc_http_group.h"
#include "tests/net/http_fixture.h"
#include "tests/support/fake_services.h"
#include "tests/support/modules_fixture.h"

namespace gctest {
namespace {

// The developer's log tool: listens on game_id * 1000 + 1 for some free game id.
class FakeIOTool {
 public:
  FakeIOTool() {
    for (game_id_ = 20; game_id_ < 60; ++game_id_) {
      fd_ = socket(AF_INET, SOCK_STREAM, 0);
      int on = 1;
      setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(game_id_ * 1000 + 1));
      if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 4) == 0) return;
      close(fd_);
    }
    throw std::runtime_error("no free IO tool port");
  }
  ~FakeIOTool() {
    if (conn_ >= 0) close(conn_);
    close(fd_);
  }
  int game_id() const { return game_id_; }
  bool TryAccept() {
    if (conn_ >= 0) return true;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) conn_ = accept(fd_, nullptr, nullptr);
    return conn_ >= 0;
  }
  // Texts of the complete frames received so far (int32 length head, then text).
  std::vector<std::string> Frames() {
    char buf[65536];
    pollfd p{conn_, POLLIN, 0};
    while (poll(&p, 1, 0) > 0) {
      ssize_t n = read(conn_, buf, sizeof buf);
      if (n <= 0) break;
      in_.append(buf, static_cast<size_t>(n));
    }
    std::vector<std::string> out;
    size_t at = 0;
    while (in_.size() - at >= 4) {
      uint32_t len;
      std::memcpy(&len, in_.data() + at, 4);
      if (in_.size() - at < len) break;
      out.push_back(in_.substr(at + 4, len - 4));
      at += len;
    }
    return out;
  }
  void SendCommand(const std::string& text) {
    std::string f(4, '\0');
    uint16_t len = static_cast<uint16_t>(text.size() + 4);
    std::memcpy(f.data(), &len, 2);
    f += text;
    ASSERT_EQ(write(conn_, f.data(), f.size()), static_cast<ssize_t>(f.size()));
  }

 private:
  int fd_ = -1;
  int conn_ = -1;
  int game_id_ = 0;
  std::string in_;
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
  host::GCLog::Instance().LogError("bad thing (0x9999)");  // same warning
  host::GCLog::Instance().LogError("other thing");
  ASSERT_TRUE(FramesUntil([&] { return host::GCHttpGroup::Instance().GetWaitRequestCnt() == 0; }));
  EXPECT_EQ(Requests("/warn"), 2);
  // A failing endpoint is retried but writes no failure warning about the report itself.
  Fault(R"({"cmd":"fault","path":"/warn","status":500})");
  host::GCLog::Instance().LogError("third thing");
  ASSERT_TRUE(FramesUntil([&] { return host::GCHttpGroup::Instance().GetWaitRequestCnt() == 0; }));
  EXPECT_EQ(Requests("/warn"), 6);
  EXPECT_EQ(CountInLog("GE_EXC, http://"), 0) << Log();
}

}  // namespace
}  // namespace gctest
