// HTTPS certificate checks of the engine's web requests against the test server with
// throwaway certificates: a trusted CA is accepted, unknown issuers and other names are not.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/web/web_request.h"
#include "tests/net/net_test_util.h"
#include "tests/net/server_process.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace gctest {
namespace {

using engine::WebRequest;
using engine::WebSettings;

// Makes a CA and two server certificates it signed (P-256 keys, quick to make): "good" for
// 127.0.0.1 and localhost, "other" for a different name only. Restores WebSettings.
class HttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = WebSettings::Instance();
    www.Write("file", "content over TLS");
    ASSERT_NO_FATAL_FAILURE(
        Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                 "-nodes", "-keyout", certs.File("ca.key"), "-out", certs.File("ca.pem"), "-days",
                 "2", "-subj", "/CN=GC Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign"}));
    ASSERT_NO_FATAL_FAILURE(MakeServerCert("good", "IP:127.0.0.1,DNS:localhost", "1"));
    ASSERT_NO_FATAL_FAILURE(MakeServerCert("other", "DNS:example.invalid", "2"));
  }
  void TearDown() override { WebSettings::Instance() = saved_; }

  void Openssl(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/openssl");
    ProcessResult r = RunProcess(args, 30);
    ASSERT_EQ(r.exit_code, 0) << r.out;
  }
  void MakeServerCert(const std::string& name, const std::string& alt_names,
                      const std::string& serial) {
    certs.Write(name + ".ext", "subjectAltName=" + alt_names + "\n");
    ASSERT_NO_FATAL_FAILURE(Openssl(
        {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         certs.File(name + ".key"), "-out", certs.File(name + ".csr"), "-subj", "/CN=" + name}));
    ASSERT_NO_FATAL_FAILURE(
        Openssl({"x509", "-req", "-in", certs.File(name + ".csr"), "-CA", certs.File("ca.pem"),
                 "-CAkey", certs.File("ca.key"), "-set_serial", serial, "-days", "2", "-extfile",
                 certs.File(name + ".ext"), "-out", certs.File(name + ".pem")}));
  }

  TempDir certs, www;

 private:
  WebSettings saved_;
};

TEST_F(HttpsTest, OnlyAVerifiedServerForTheRightNameAnswers) {
  struct Case {
    const char* what;
    const char* cert;
    bool trust_ca;  // ca_file names the throwaway CA; otherwise the system's store
    const char* host;
    const char* error_part;  // nullptr: the GET succeeds
  } cases[] = {
      {"trusted CA, IP name", "good", true, "127.0.0.1", nullptr},
      {"trusted CA, DNS name", "good", true, "localhost", nullptr},
      {"unknown issuer", "good", false, "127.0.0.1", "certificate"},
      {"certificate for another name", "other", true, "127.0.0.1", "certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WebSettings::Instance().ca_file = c.trust_ca ? certs.File("ca.pem") : "";
    ServerProcess server("http_server.py", {"--root", www.path(), "--tls-cert",
                                            certs.File(std::string(c.cert) + ".pem"), "--tls-key",
                                            certs.File(std::string(c.cert) + ".key")});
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
