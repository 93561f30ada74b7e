// Faulty downloads and files uploaded with HTTP PUT through the entry component's upload
// hooks, as the start-up chain installs them.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "host/frame/gc_init.h"
#include "host/net/gc_http_group.h"
#include "tests/net/http_fixture.h"
#include "tests/support/modules_fixture.h"

namespace gctest {
namespace {

// Adds the entry component and its upload hooks to the HTTP fixture, without running the rest of
// the start-up chain.
class UploadTest : public HttpFixture {
 protected:
  void SetUp() override {
    HttpFixture::SetUp();
    // The modules are registered first, because RunStep below runs the hook step by its name in
    // the registry.
    RegisterTestModules();
    init =
        engine::SceneManager::Instance().CreateGameObject("GCInit")->AddComponent<host::GCInit>();
    init->set_enabled(false);  // its start hook (the whole start-up chain) is not under test
    host::HostModules::Instance().RunStep(host::Step::kInstallUploadHooks);
  }
  host::GCInit* init = nullptr;
};

TEST_F(UploadTest, UploadHooksPutFilesAndBytes) {
  host::GCHttpGroup& group = host::GCHttpGroup::Instance();
  data.Write("logs/out.txt", "log text");
  const std::string base = "http://" + server->host_port();
  group.HttpUpload(base + "/u/out.txt", "logs/out.txt");
  group.HttpUpload(base + "/u/none.txt", "logs/none.txt");
  // This hook takes the bytes themselves, held by a shared pointer, so no file is needed under
  // data.
  group.uploadex_function(base + "/u/bytes.bin",
                          std::make_shared<std::vector<uint8_t>>(Bytes("raw bytes")));
  // Three uploads were asked for but two successes are expected: the missing file is logged and
  // sends nothing.
  ASSERT_TRUE(FramesUntil([&] { return CountInLog("Http Upload Success") == 2; }, 2000)) << Log();
  EXPECT_EQ(up.Read("u/out.txt"), "log text");
  EXPECT_EQ(up.Read("u/bytes.bin"), "raw bytes");
  EXPECT_EQ(CountInLog("Http Unload not exists file(logs/none.txt)"), 1);
  EXPECT_FALSE(up.Exists("u/none.txt"));
}

TEST_F(UploadTest, CorruptDownloadIsUploadedForInspection) {
  host::GCHttpGroup& group = host::GCHttpGroup::Instance();
  www.Write("t.bin", std::string(20, 'x'));  // too short for a digest
  // The corrupt file's name is appended to this prefix, which is why it ends in a slash and the
  // result appears under bad/.
  group.UploadFolder = "http://" + server->host_port() + "/bad/";
  auto r = group.HttpDownload(server->host_port(), "/t.bin", data.File("t.bin"), std::nullopt,
                              false, false, true, false);
  // Set on the returned request before any frame is pumped, so the check applies when the download
  // finishes.
  r->need_check_md5 = true;
  // The upload is named after the last part of the request's URL without its question marks: a URL
  // ending in "/t.bin?5" would give "t.bin5".
  std::string name = r->url.substr(r->url.rfind('/') + 1);
  std::erase(name, '?');
  ASSERT_TRUE(FramesUntil([&] { return CountInLog("Http Upload Success") == 1; }, 2000)) << Log();
  EXPECT_EQ(up.Read("bad/" + name), std::string(20, 'x'));
  // The first number is the file's 20 bytes, the second is 32 less. The rejected file must also be
  // gone from the data folder afterwards.
  EXPECT_EQ(CountInLog("GE_EXC_NET, file(" + data.File("t.bin") + ")size2(20|-12) error"), 1);
  EXPECT_FALSE(data.Exists("t.bin"));
}

}  // namespace
}  // namespace gctest
