// HTTPS certificate checks of the engine's web requests against the test server with
// throwaway certificates: a trusted CA is accepted, unknown issuers and other names are not,
// and the trusted CAs come from the CA file setting, else from the application package.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/web/web_request.h"
#include "tests/net/net_test_util.h"
#include "tests/net/server_process.h"
#include "tests/net/test_certs.h"
#include "tests/support/temp_dir.h"

namespace gctest {
namespace {

using engine::WebRequest;
using engine::WebSettings;

// Two CAs: "ca" signed both server certificates, "good" for 127.0.0.1 and localhost and
// "other" for a different name only; "stranger" signed nothing. Restores WebSettings.
class HttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = WebSettings::Instance();
    www.Write("file", "content over TLS");
    ASSERT_NO_FATAL_FAILURE(certs.MakeCa("ca"));
    ASSERT_NO_FATAL_FAILURE(certs.MakeCa("stranger"));
    ASSERT_NO_FATAL_FAILURE(certs.MakeServer("good", "ca", "IP:127.0.0.1,DNS:localhost", "1"));
    ASSERT_NO_FATAL_FAILURE(certs.MakeServer("other", "ca", "DNS:example.invalid", "2"));
  }
  void TearDown() override {
    WebSettings::Instance() = saved_;
    engine::Application::Instance().Configure(".", ".", ".");
  }

  TestCerts certs;
  TempDir www;

 private:
  WebSettings saved_;
};

TEST_F(HttpsTest, OnlyAVerifiedServerForTheRightNameAnswers) {
  struct Case {
    const char* what;
    const char* cert;
    const char* ca_file;     // the CA named by the setting; nullptr: none
    const char* package_ca;  // the CA in the package's "cacert.pem"; nullptr: none
    const char* host;
    const char* error_part;  // nullptr: the GET succeeds
  } cases[] = {
      {"CA file, IP name", "good", "ca", nullptr, "127.0.0.1", nullptr},
      {"CA file, DNS name", "good", "ca", nullptr, "localhost", nullptr},
      {"system store only: unknown issuer", "good", nullptr, nullptr, "127.0.0.1", "certificate"},
      {"certificate for another name", "other", "ca", nullptr, "127.0.0.1", "certificate"},
      {"package bundle", "good", nullptr, "ca", "localhost", nullptr},
      {"package bundle of another CA", "good", nullptr, "stranger", "127.0.0.1", "certificate"},
      {"the CA file wins over the package", "good", "ca", "stranger", "127.0.0.1", nullptr},
      {"only the CA file is trusted", "good", "stranger", "ca", "127.0.0.1", "certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WebSettings::Instance().ca_file = c.ca_file ? certs.Pem(c.ca_file) : "";
    TempDir app;
    if (c.package_ca)
      app.Write(std::string("resources/") + WebSettings::kPackageCaResource,
                certs.dir.Read(std::string(c.package_ca) + ".pem"));
    engine::Application::Instance().Configure(app.path(), www.path(), www.path());
    std::vector<std::string> args = {"--root", www.path()};
    for (const std::string& a : certs.ServerArgs(c.cert)) args.push_back(a);
    ServerProcess server("http_server.py", args);
    ASSERT_GT(server.port(), 0);
    auto r = WebRequest::Get("https://" + std::string(c.host) + ":" +
                             std::to_string(server.port()) + "/file");
    r->Send();
    ASSERT_TRUE(PumpUntil([] {}, [&] { return r->isDone(); }, 10000));
    if (!c.error_part) {
      EXPECT_FALSE(r->isError()) << r->error();
      EXPECT_EQ(r->responseCode(), 200);
      EXPECT_EQ(std::string(r->data().begin(), r->data().end()), "content over TLS");
      continue;
    }
    ASSERT_TRUE(r->isError());
    EXPECT_NE(r->error().find(c.error_part), std::string::npos) << r->error();
    // The peer was turned away before any answer: nothing of it is handed out.
    EXPECT_EQ(r->responseCode(), 0);
    EXPECT_TRUE(r->data().empty());
    EXPECT_EQ(r->downloadProgress(), 0.f);
  }
}

}  // namespace
}  // namespace gctest
