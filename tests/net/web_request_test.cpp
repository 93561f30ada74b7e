/*
 * Drives single web requests against the fixture's local server and checks progress, body, status
 * and error text. A request does nothing until Send; after that the tests poll isDone until it
 * turns true and then read the results. Fault entries, set before the request is sent, make the
 * server cut or delay an answer. The last test checks that the request object owns its transfer.
 */
#include "engine/web/web_request.h"

#include <gtest/gtest.h>

#include "tests/net/http_fixture.h"

namespace gctest {
namespace {

using engine::WebRequest;

class WebRequestTest : public HttpFixture {
 protected:
  // The step is empty: polling isDone is all that a test does while it waits. False means that the
  // limit passed first.
  bool Wait(WebRequest& r) {
    return PumpUntil([] {}, [&] { return r.isDone(); }, 10000);
  }
};

TEST_F(WebRequestTest, GetReportsProgressAndTheBody) {
  // 3 << 20 is 3145728 bytes, large enough to give the progress a chance to be seen between 0 and
  // 1.
  std::string big(3 << 20, 'b');
  www.Write("big.bin", big);
  auto r = WebRequest::Get("http://" + server->host_port() + "/big.bin");
  EXPECT_EQ(r->downloadProgress(), 0.f);
  r->Send();
  std::vector<float> seen;
  ASSERT_TRUE(
      PumpUntil([&] { seen.push_back(r->downloadProgress()); }, [&] { return r->isDone(); }));
  EXPECT_FALSE(r->isError()) << r->error();
  EXPECT_EQ(r->responseCode(), 200);
  EXPECT_EQ(r->data().size(), big.size());
  EXPECT_EQ(r->downloadProgress(), 1.f);
  // Equal neighbours count as sorted, so progress may stand still between two polls but must not
  // go back.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(WebRequestTest, PutStoresTheBody) {
  auto r = WebRequest::Put("http://" + server->host_port() + "/logs/a.txt", Bytes("uploaded"));
  r->Send();
  ASSERT_TRUE(Wait(*r));
  EXPECT_FALSE(r->isError()) << r->error();
  EXPECT_EQ(up.Read("logs/a.txt"), "uploaded");
  // An upload path that leaves the upload folder is refused.
  auto bad = WebRequest::Put("http://" + server->host_port() + "/..%2F..%2Fescape.txt", Bytes("x"));
  // "%2F" is an encoded slash, so the path decodes to "../../escape.txt", two levels above its
  // start.
  bad->Send();
  ASSERT_TRUE(Wait(*bad));
  EXPECT_EQ(bad->responseCode(), 403);
}

TEST_F(WebRequestTest, FailuresCarryTheirErrorText) {
  // The body has ten bytes and is cut at 4, so the connection ends in the middle of the transfer.
  Fault(R"({"cmd":"fault","path":"/cut","status":200,"body":"0123456789","truncate":4})");
  struct Case {
    std::string url;
    // A fragment to look for in the error text. "onnect" and "rotocol" lack their first letter so
    // that they match with a capital or a small one.
    const char* error_part;
  } cases[] = {
      {"http://" + server->host_port() + "/none", "HTTP/1.0 404 Not Found"},
      {"http://" + server->host_port() + "/cut", "transfer closed"},
      {"http://127.0.0.1:1/x", "onnect"},
      // Certificates are checked: a plain server behind an https URL is no TLS peer.
      {"https://" + server->host_port() + "/none", "SSL"},
      {"ftp://" + server->host_port() + "/none", "rotocol"},
  };
  for (const Case& c : cases) {
    auto r = WebRequest::Get(c.url);
    r->Send();
    ASSERT_TRUE(Wait(*r)) << c.url;
    EXPECT_NE(r->error().find(c.error_part), std::string::npos) << c.url << ": " << r->error();
  }
}

TEST_F(WebRequestTest, DroppingARequestAbandonsItsTransfer) {
  // The delay of 2000 ms keeps the transfer unfinished while it is counted below.
  Fault(R"({"cmd":"fault","path":"/slow","status":200,"delay_ms":2000})");
  auto r = WebRequest::Get("http://" + server->host_port() + "/slow");
  r->Send();
  // The result is ignored; the call polls the request once before the count is read.
  r->isDone();
  EXPECT_EQ(engine::WebTransfers::Instance().RunningCount(), 1);
  // Destroying the request must take its transfer out of the running ones at once, with no further
  // poll.
  r.reset();
  EXPECT_EQ(engine::WebTransfers::Instance().RunningCount(), 0);
}

}  // namespace
}  // namespace gctest
