// Scripts driving the networking layer through Host: bound bytearrays read and written in
// place, and an HTTP answer handed to a script handler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "host/net/gc_http_group.h"
#include "tests/net/net_test_util.h"
#include "tests/net/server_process.h"
#include "tests/script/python_fixture.h"
#include "tests/support/modules_fixture.h"

namespace gctest {
namespace {

class NetScriptTest : public PythonFixture {
 protected:
  void SetUp() override {
    // The build folder holds the packed interpreter library: <build>/tests/test_net.
    if (!std::getenv("GCHOST_BINARY_DIR")) {
      auto build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
      setenv("GCHOST_BINARY_DIR", build.c_str(), 1);
    }
    PythonFixture::SetUp();
    RegisterTestModules();
    host::GCTime::Instance().Start();
    StartPython();
  }
  void Frame() {
    player->Step();
    host::GCTime::Instance().Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  bool FramesUntil(const std::string& expr) {
    return PumpUntil([&] { Frame(); }, [&] { return Eval<bool>(expr); });
  }
};

TEST_F(NetScriptTest, ExchangesFramedMessagesThroughBoundArrays) {
  ServerProcess server("game_server.py");
  Run(R"(
def u16(*vals):
    return b"".join(bytes([v & 255, v >> 8]) for v in vals)
net = Host.GCNet.Instance
got = []
events = []
rb = bytearray(4096)
wb = bytearray(1024)
def on_msg():
    n = rb[0] | (rb[1] << 8)
    got.append(bytes(rb[:n]))
net.OnMsgCallback = on_msg
net.AfterConnectCallback = lambda: events.append("up")
net.AfterDisonnectCallback = lambda: events.append("down")
net.BindReadWriteBuffer(b"not an array", wb)
net.BindReadWriteBuffer(rb, wb)
net.Connect("127.0.0.1", )" +
      std::to_string(server.port()) + R"()
def send(msg_type, body):
    m = u16(4 + len(body), msg_type) + body
    wb[:len(m)] = m
    net.SendByteArray(len(m))
)");
  EXPECT_EQ(Count(Log(), "GE_EXC, rbuffer is not bytearray"), 1u);
  ASSERT_TRUE(FramesUntil("events == ['up']"));
  Run("send(1, b'hello')\nsend(2, u16(3, 6))");
  ASSERT_TRUE(FramesUntil("len(got) == 4"));
  EXPECT_TRUE(Eval<bool>("got[0] == u16(9, 1) + b'hello'"));
  EXPECT_TRUE(Eval<bool>("[len(g) for g in got[1:]] == [6, 6, 6]"));
  EXPECT_EQ(Eval<int>("Host.GCNet.Instance.DebugMsgSize"), 6);
  // A bound array cannot be resized under the driver's raw address.
  Run("try:\n    rb.extend(b'x')\n    resized = True\nexcept BufferError:\n    resized = False");
  EXPECT_FALSE(Eval<bool>("resized"));
  Run("send(7, b'')");
  ASSERT_TRUE(FramesUntil("events == ['up', 'down']"));
}

TEST_F(NetScriptTest, HttpAnswerReachesTheScriptHandler) {
  TempDir www;
  www.Write("a.txt", "answer");
  ServerProcess server("http_server.py", {"--root", www.path()});
  Run(R"(
answers = []
done = []
group = Host.GCHttpGroup.Instance
r = group.HttpAccess(")" +
      server.host_port() + R"(", "/a.txt", None)
r.AfterResponse = lambda b: answers.append(bytes(b.GetBytes()))
group.AllDoneCallback = lambda n: done.append(n)
)");
  ASSERT_TRUE(FramesUntil("done == [0]"));
  EXPECT_TRUE(Eval<bool>("answers == [b'answer']")) << Log();
}

// Scripts tell a failed request by its answer being None; a download whose synchronous file
// write failed still hands over the answer as received, the background write None.
TEST_F(NetScriptTest, FailuresReachScriptHandlersAsNone) {
  TempDir www;
  www.Write("a.txt", "answer");
  ServerProcess server("http_server.py", {"--root", www.path()});
  // A folder where the file should go: the write cannot put the file there.
  std::filesystem::create_directories(data.File("blocked"));
  Run(R"(
answers = {}
done = []
group = Host.GCHttpGroup.Instance
hp = ")" +
      server.host_port() +
      R"("
def keep(name):
    def handler(b):
        answers[name] = None if b is None else bytes(b.GetBytes())
    return handler
group.HttpAccess(hp, "/a.txt", None).AfterResponse = keep("plain")
group.HttpAccess(hp, "/missing", None).AfterResponse = keep("missing")
blocked = ")" +
      data.File("blocked") +
      R"("
group.HttpDownload(hp, "/a.txt", blocked, None, False, False, False, False).AfterResponse = \
    keep("sync write failed")
group.HttpDownload(hp, "/a.txt", blocked, None, False, False, True, False).AfterResponse = \
    keep("async write failed")
group.AllDoneCallback = lambda n: done.append(n)
)");
  ASSERT_TRUE(FramesUntil("len(done) == 1"));
  EXPECT_EQ(Eval<std::string>("repr(sorted(answers.items()))"),
            "[('async write failed', None), ('missing', None), ('plain', b'answer'), "
            "('sync write failed', b'answer')]")
      << Log();
  EXPECT_EQ(Eval<int>("done[0]"), 3);
}

}  // namespace
}  // namespace gctest
