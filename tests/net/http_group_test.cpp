/*
 * Runs the HTTP request group against a local file server, with package files and network outages
 * staged by the test. A test makes a request, sets options and a handler on the object it gets
 * back, and then drives frames: sending, retrying and finishing happen there, so options set
 * before the first frame still count. Results are read from the handler's record, the written
 * file, the log and the server's own request count. The group and its counters are shared within a
 * test, which is why many expectations are cumulative or relative to an earlier value.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>

#include "engine/core/resources.h"
#include "host/frame/base_help.h"
#include "host/frame/gc_help.h"
#include "host/frame/host_modules.h"
#include "host/net/download_file.h"
#include "host/net/gc_http_group.h"
#include "host/net/gc_http_request.h"
#include "host/net/net_settings.h"
#include "tests/net/http_fixture.h"
#include "tests/support/fake_services.h"
#include "tests/support/modules_fixture.h"

namespace gctest {
namespace {

using host::ByteArray;
using host::ByteArrayParamDelegate;
using host::GCHttpGroup;
using host::GCHttpRequest;

class HttpGroupTest : public HttpFixture {
 protected:
  GCHttpGroup& group = GCHttpGroup::Instance();

  // Records each handler call; nullopt for a null answer.
  struct Answers {
    std::vector<std::optional<std::string>> got;
  };
  // The delegate keeps a reference to the record, so the record must outlive the request. The
  // bytes are copied, and a null answer stays distinct from an empty one.
  ByteArrayParamDelegate Handler(Answers& a) {
    return ByteArrayParamDelegate::Of(&a, "h", [&a](const ByteArray& b) {
      a.got.push_back(b ? std::optional<std::string>(Text(*b)) : std::nullopt);
    });
  }
  // Returns false if requests are still waiting when FramesUntil runs out of frames, so callers
  // assert on it.
  bool Drain() {
    return FramesUntil([&] { return group.GetWaitRequestCnt() == 0; });
  }
  // payload [gzipped] + md5 of it + 10 metadata bytes + int32 10.
  static std::string WithTrailer(const std::string& payload, bool gzip) {
    std::vector<uint8_t> body = gzip ? GzipBytes(Bytes(payload)) : Bytes(payload);
    // The digest covers the body as it is sent, thus after compression: it has to be checked
    // before anything is inflated.
    std::string out =
        Text(body) + host::BaseHelp::GetBytesMD5(body.data(), body.size()) + "0123456789";
    // The last four bytes give the length of the metadata before them, so a reader can find the
    // trailer from the end without knowing the payload's size.
    int32_t m = 10;
    out.append(reinterpret_cast<const char*>(&m), 4);
    return out;
  }
};

TEST_F(HttpGroupTest, UrlsAndSizes) {
  // Port 443 turns a plain HttpAccess into https, and HttpsAccess uses https even on port 80. A
  // missing or empty query is replaced by a _v number in parentheses; a given one is used as it
  // stands.
  struct Case {
    const char* host_port;
    const char* uri;
    std::optional<std::string> getp;
    bool https;
    const char* pattern;
  } cases[] = {
      {"h:80", "/a", "x=1", false, R"(http://h:80/a\?x=1)"},
      {"h:443", "/a", std::nullopt, false, R"(https://h:443/a\?_v=\(\d+\))"},
      {"h:8080", "/b", "", false, R"(http://h:8080/b\?_v=\(\d+\))"},
      {"h:80", "/c", "y=2", true, R"(https://h:80/c\?y=2)"},
  };
  group.StopOnAll = true;  // built, never sent
  for (const Case& c : cases) {
    auto r = c.https ? group.HttpsAccess(c.host_port, c.uri, c.getp)
                     : group.HttpAccess(c.host_port, c.uri, c.getp);
    EXPECT_TRUE(std::regex_match(r->url, std::regex(c.pattern))) << r->url;
  }
  EXPECT_EQ(group.GetMaxRequestCnt(), 4);
  // Asking for an id uses it up: four requests took 1 to 4, this call takes 5, and the next
  // request gets 6.
  EXPECT_EQ(group.AllotRequestID(), 5);
  auto d1 = group.HttpDownload("h:80", "/1", "x", std::nullopt, false, false, false, false);
  auto d2 = group.HttpDownload("h:80", "/2", "y", std::nullopt, false, false, false, false);
  EXPECT_EQ(d1->request_id, 6);
  d1->need_download_size = 1000;
  d2->need_download_size = 2000;
  group.WWWCompleteDownloadSize = 500;
  // Finished bytes count as needed too: 500 + 1000 + 2000 = 3500. The two downloads have received
  // nothing, so what is there stays at the finished 500.
  EXPECT_EQ(group.GetNeedDownloadSize(), 3500);
  EXPECT_EQ(group.GetHaveDownloadSize(), 500);
  EXPECT_THROW(group.HttpUpload("http://h/u", "f.txt"), std::exception);
}

TEST_F(HttpGroupTest, TwelveRequestsShareNineSlotsAndAllDoneFiresOnce) {
  www.Write("slow.txt", "slow");
  // The delay keeps the first nine requests open while the waiting ones are counted; quick answers
  // could free slots before that.
  Fault(R"({"cmd":"fault","path":"/slow.txt","delay_ms":300})");
  Answers a;
  for (int i = 0; i < 12; ++i)
    group.HttpAccess(server->host_port(), "/slow.txt", std::nullopt)->after_response = Handler(a);
  std::vector<int32_t> done;
  group.all_done_callback =
      host::IntParamDelegate::Of(this, "d", [&](int32_t n) { done.push_back(n); });
  // One frame hands out all nine slots, and the other three requests stay in WAIT_INIT.
  Frame();
  int waiting = 0;
  for (auto& [id, r] : group.http_requests) waiting += r->wait_state == GCHttpRequest::WAIT_INIT;
  EXPECT_EQ(waiting, 3);
  EXPECT_EQ(GCHttpRequest::request_cnt, 9);
  ASSERT_TRUE(Drain());
  // An extra frame after the last answer, in which a repeated all-done call would show up.
  Frame();
  EXPECT_EQ(a.got.size(), 12u);
  for (auto& g : a.got) EXPECT_EQ(g, "slow");
  // The callback's argument is the number of failed requests so far, here 0, not the number of
  // requests done.
  EXPECT_EQ(done, std::vector<int32_t>{0});
  EXPECT_FALSE(group.is_update);
  EXPECT_EQ(GCHttpRequest::request_cnt, 0);
}

// A download with digest and trailer, verified, stripped, optionally gunzipped, written on
// the main thread or the worker; a flipped payload byte must leave the old file in place.
TEST_F(HttpGroupTest, DigestAndTrailerDownloads) {
  struct Case {
    bool gzip, async, corrupt;
  } cases[] = {{false, false, false},
               {true, false, false},
               {true, true, false},
               {false, false, true},
               {true, true, true}};
  const std::string payload(5000, 'p');
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "gzip " << c.gzip << " async " << c.async << " corrupt " << c.corrupt);
    // A new name for each case keeps its file and its fault apart from the others. n is already
    // one past the case's index when it is used again below.
    std::string name = "f" + std::to_string(n++) + ".bin";
    std::string answer = WithTrailer(payload, c.gzip);
    www.Write(name, answer);
    if (c.corrupt) Fault(R"({"cmd":"fault","path":"/)" + name + R"(","corrupt":3})");
    // The old content makes both outcomes visible: a good download has to replace it and a corrupt
    // one has to leave it.
    data.Write(name, "old");
    int errors_before = group.http_error_cnt;
    Answers a;
    // The literal true says that the answer carries the trailer which WithTrailer appended.
    auto r = group.HttpDownload(server->host_port(), "/" + name, data.File(name), std::nullopt,
                                true, c.gzip, c.async, false);
    r->need_check_md5 = true;
    r->after_response = Handler(a);
    ASSERT_TRUE(Drain());
    ASSERT_EQ(a.got.size(), 1u);
    if (!c.corrupt) {
      EXPECT_EQ(data.Read(name), payload);
      // The handler sees the answer as it came, still compressed and with its trailer, while the
      // file holds the bare payload.
      EXPECT_EQ(a.got[0], answer);
      EXPECT_EQ(group.http_error_cnt, errors_before);
    } else {
      EXPECT_EQ(data.Read(name), "old");
      // The log runs on through the cases. The first corrupt case is the fourth, so n is 4 and one
      // line is expected; the second finds two.
      EXPECT_EQ(CountInLog("download md5("), n == 4 ? 1 : 2);
      EXPECT_EQ(group.http_error_cnt, errors_before + 1);
      // Where the result is written tells in the handler's answer: after a failed check the
      // worker's path hands over null, the main thread's path still the received bytes.
      if (c.async)
        EXPECT_EQ(a.got[0], std::nullopt);
      else
        EXPECT_TRUE(a.got[0].has_value());
    }
  }
  for (auto& e : std::filesystem::directory_iterator(data.path()))
    EXPECT_EQ(e.path().string().find(".part"), std::string::npos) << e.path();
}

TEST_F(HttpGroupTest, WrongSizeIsNotRetriedAndTheAnswerIsUploaded) {
  www.Write("short.bin", std::string(100, 's'));
  group.UploadFolder = "http://up/err/";
  std::vector<std::pair<std::string, size_t>> uploads;
  group.uploadex_function = host::StringByteArrayParamDelegate::Of(
      this, "u",
      [&](const std::string& url, const ByteArray& b) { uploads.emplace_back(url, b->size()); });
  Answers a;
  auto r = group.HttpDownload(server->host_port(), "/short.bin", data.File("short.bin"),
                              std::nullopt, false, false, false, false);
  // The server sends 100 bytes where 120 are asked for. The transfer itself succeeds, so this is a
  // failure of content, and the single request counted below shows that it isn't tried again.
  r->need_download_size = 120;
  r->after_response = Handler(a);
  std::string url = r->url;
  ASSERT_TRUE(Drain());
  EXPECT_EQ(Requests("/short.bin"), 1);
  EXPECT_EQ(a.got, std::vector<std::optional<std::string>>{std::nullopt});
  EXPECT_EQ(CountInLog("GE_EXC_NET download file(" + url + ")download size(100) != need size(120)"),
            1);
  ASSERT_EQ(uploads.size(), 1u);
  // The upload is named after the last part of the url without its question mark:
  // /short.bin?_v=(123) becomes short.bin_v=(123).
  std::string name = url.substr(url.rfind('/') + 1);
  std::erase(name, '?');
  EXPECT_EQ(uploads[0], std::make_pair("http://up/err/" + name, size_t{100}));
  EXPECT_FALSE(data.Exists("short.bin"));
}

TEST_F(HttpGroupTest, FailuresRetryThreeTimesThenWarnOnce) {
  Fault(R"({"cmd":"fault","path":"/down","status":500})");
  // Each case fails alike and differs in how it is reported: an access and a first download as
  // GE_EXC, a further download of the same path as YELLOW, and with the warning switched off not
  // at all.
  struct Case {
    bool download;
    bool warn;
    const char* prefix;
  } cases[] = {{false, true, "GE_EXC, "},
               {true, true, "GE_EXC, "},
               {true, true, "YELLOW "},
               {true, false, nullptr}};
  int attempts = 0;
  for (const Case& c : cases) {
    Answers a;
    auto r = c.download ? group.HttpDownload(server->host_port(), "/down", data.File("d"),
                                             std::nullopt, false, false, false, false)
                        : group.HttpAccess(server->host_port(), "/down", std::nullopt);
    r->WarnOnWWWFail = c.warn;
    r->after_response = Handler(a);
    std::string url = r->url;
    // -1 is no possible error count, so it shows a callback that was not called.
    int32_t done = -1;
    group.all_done_callback = host::IntParamDelegate::Of(this, "d", [&](int32_t e) { done = e; });
    ASSERT_TRUE(Drain());
    Frame();
    // One first try and three retries. The server counts by path over all cases, so the expected
    // totals are 4, 8, 12 and 16, while the group's errors grow by one per request.
    attempts += 4;
    EXPECT_EQ(Requests("/down"), attempts);
    EXPECT_EQ(a.got, std::vector<std::optional<std::string>>{std::nullopt});
    EXPECT_EQ(done, attempts / 4);  // cumulative over the run
    // The url includes the request's own _v number, which keeps the lines of the cases apart. The
    // last case's count of 0 depends on that, since earlier cases logged the same path and status.
    const std::string line = url + "|HTTP/1.0 500 Internal Server Error";
    if (c.prefix)
      EXPECT_EQ(CountInLog(std::string(c.prefix) + line), 1) << Log();
    else
      EXPECT_EQ(CountInLog(line), 0);
  }
}

TEST_F(HttpGroupTest, ErrorAsResponseHandsTheBodyOver) {
  Fault(R"({"cmd":"fault","path":"/missing","status":404,"body":"no such thing"})");
  std::optional<std::string> body, error;
  auto r = group.HttpAccess(server->host_port(), "/missing", "a=1");
  r->error_as_response = true;
  r->after_response = ByteArrayParamDelegate::Of(this, "h", [&](const ByteArray& b) {
    body = Text(*b);
    // The error text belongs to the group and not to the request, so it is read inside the
    // handler, before another request can change it.
    error = group.LastRequestError;
  });
  ASSERT_TRUE(Drain());
  EXPECT_EQ(body, "no such thing");
  EXPECT_EQ(error, "HTTP/1.0 404 Not Found");
  // With error_as_response set the 404 counts as an answer, so the group's error count doesn't
  // move.
  EXPECT_EQ(group.http_error_cnt, 0);
}

TEST_F(HttpGroupTest, NetworkOutageHoldsRequestsUntilTheCheckFileArrives) {
  www.Write("ping.txt", "ok");
  www.Write("a.txt", "A");
  group.SetPingURL(server->host_port() + "/ping.txt");
  std::vector<std::optional<std::string>> texts;
  OfferFake<FakeDeveloperRules>().set_net_text = [&](const std::optional<std::string>& t) {
    texts.push_back(t);
  };
  // From here on the server refuses file requests but still answers the test's commands, so its
  // counts can be read during the outage.
  Fault(R"({"cmd":"refuse","on":true})");
  Answers a;
  group.HttpAccess(server->host_port(), "/a.txt", std::nullopt)->after_response = Handler(a);
  // 25 seconds of outage in 100 ms frames; each failed check answers well within a second.
  frame_sleep_ms = 10;
  // 250 frames of 100 ms are 25 seconds on the test's clock but about 2.5 seconds of real time.
  for (int i = 0; i < 250; ++i) Frame();
  EXPECT_TRUE(group.IsBlockNetwork());
  EXPECT_TRUE(a.got.empty());
  EXPECT_EQ(Requests("/a.txt"), 1);  // held back, no tries burnt
  int bad = CountInLog("network is bad http://" + server->host_port() + "/ping.txt?_v=");
  // How many checks fit into the outage depends on how fast each one fails, so a range is
  // accepted.
  EXPECT_GE(bad, 2) << Log();
  EXPECT_LE(bad, 3);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "bad_network");
  Fault(R"({"cmd":"refuse","on":false})");
  ASSERT_TRUE(Drain());
  EXPECT_FALSE(group.IsBlockNetwork());
  EXPECT_EQ(CountInLog("network is ok"), 1);
  // An absent text takes the notice away again once the check file has arrived.
  EXPECT_EQ(texts.back(), std::nullopt);
  EXPECT_EQ(a.got, std::vector<std::optional<std::string>>{"A"});
  // The outage is not charged to the held request: it goes out again afterwards, delivers its
  // answer and counts as no error.
  EXPECT_EQ(group.http_error_cnt, 0);
}

TEST_F(HttpGroupTest, StopOnAllPausesEverything) {
  www.Write("a.txt", "A");
  Answers a;
  group.HttpAccess(server->host_port(), "/a.txt", std::nullopt)->after_response = Handler(a);
  int done = 0;
  group.all_done_callback = host::IntParamDelegate::Of(this, "d", [&](int32_t) { ++done; });
  // Set after the request was made but before any frame ran, so the request exists and is still
  // unsent.
  group.StopOnAll = true;
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(Requests("/a.txt"), 0);
  // A paused group must not take its silence for being finished: the all-done call comes after the
  // pause, once.
  EXPECT_EQ(done, 0);
  group.StopOnAll = false;
  ASSERT_TRUE(Drain());
  EXPECT_EQ(a.got.size(), 1u);
  EXPECT_EQ(done, 1);
}

TEST_F(HttpGroupTest, PackageFilesAreServedWithoutNetwork) {
  app.Write("streaming/res1.bytes", "from package");
  engine::StreamingAssets::Init();
  // The rules claim both names are in the package, though a file exists for res1 alone. The claim
  // about gone leads into the fallback at the end.
  OfferFake<FakeDeveloperRules>().has_resource = [](const std::string& n) {
    return n == "res1" || n == "gone";
  };
  Answers a;
  // The trailer and gzip flags are on although the package text has neither. The exact copy shows
  // that these steps apply to network answers and are skipped for package files.
  auto copy = group.HttpDownload(server->host_port(), "/res1", data.File("copy.bin"), "res1", true,
                                 true, false, false);
  copy->after_response = Handler(a);
  auto light = group.HttpDownload(server->host_port(), "/res1", data.File("soft.bin"), "res1",
                                  false, false, false, true);
  light->after_response = Handler(a);
  ASSERT_TRUE(Drain());
  EXPECT_EQ(data.Read("copy.bin"), "from package");
  EXPECT_FALSE(data.Exists("soft.bin"));
  // The light download is left to the package: the host helpers record it.
  EXPECT_EQ(host::GCHelp::Instance().soft_download_dict,
            (std::map<std::string, std::string>{{data.File("soft.bin"), "res1"}}));
  // The light download writes no file and isn't counted, so two requests make one.
  EXPECT_EQ(GCHttpRequest::GetDownloadFromResourcesCnt(), 1);
  // Being served from the package calls no handler, for the copy as for the light download.
  EXPECT_TRUE(a.got.empty());
  EXPECT_EQ(Requests("/res1"), 0);
  // Listed but missing from the package: a warning, then the normal HTTP download.
  www.Write("gone", "over http");
  group.HttpDownload(server->host_port(), "/gone", data.File("gone.bin"), "gone", false, false,
                     false, false);
  ASSERT_TRUE(Drain());
  // The false claim costs one log line, and the request then goes on over the network as if no
  // package name had been given.
  EXPECT_EQ(CountInLog("GE_EXC, can not find resources(gone)"), 1);
  EXPECT_EQ(data.Read("gone.bin"), "over http");
}

TEST_F(HttpGroupTest, GzipAnswersAreInflatedWithinTheBound) {
  // A long run of one letter compresses to far less than 10000 bytes, so in the second half it is
  // the inflated size and not the transfer that passes the bound.
  std::string text(20000, 'z');
  www.Write("plain.gz", Text(GzipBytes(Bytes(text))));
  Answers a;
  auto r = group.HttpAccess(server->host_port(), "/plain.gz", std::nullopt);
  r->need_gzip_decompress = true;
  r->after_response = Handler(a);
  ASSERT_TRUE(Drain());
  EXPECT_EQ(a.got, std::vector<std::optional<std::string>>{text});
  // The same answer past a smaller bound: a failed, absent download.
  host::NetSettings::Instance().max_inflate_bytes = 10000;
  int errors = group.http_error_cnt;
  group.HttpDownload(server->host_port(), "/plain.gz", data.File("big.txt"), std::nullopt, false,
                     true, false, false);
  ASSERT_TRUE(Drain());
  EXPECT_FALSE(data.Exists("big.txt"));
  EXPECT_EQ(group.http_error_cnt, errors + 1);
  EXPECT_EQ(CountInLog("inflates beyond 10000 bytes"), 1);
}

// Quitting right after a report or a join step was made (in the last frame, so never sent)
// or while one is on its way still delivers it. Requests whose answer a handler or a file
// waits for are dropped at once, their handlers never called, their transfer slots given
// back although the scripts still hold them.
TEST_F(HttpGroupTest, QuitGivesReportsAndJoinStepsTimeToArrive) {
  www.Write("join", "ok");
  www.Write("slow", "s");
  Fault(R"({"cmd":"fault","path":"/slow","delay_ms":300})");
  // Without the registered modules the quit step below would have nothing to run.
  RegisterTestModules();
  auto quit = [] { host::HostModules::Instance().RunStep(host::Step::kNetStop); };
  Answers a;
  std::vector<std::shared_ptr<GCHttpRequest>> held;
  // Fills every transfer slot, so the join step made next can go out only if quitting first drops
  // these downloads and gives their slots back.
  for (int i = 0; i < GCHttpRequest::current_cnt; ++i) {
    held.push_back(group.HttpDownload(server->host_port(), "/slow", data.File("f.bin"),
                                      std::nullopt, false, false, false, false));
    held.back()->after_response = Handler(a);
  }
  Frame();
  ASSERT_EQ(GCHttpRequest::request_cnt, GCHttpRequest::current_cnt);
  auto behind_downloads = group.HttpAccess(server->host_port(), "/join", "join_step=40");
  quit();
  EXPECT_EQ(group.GetWaitRequestCnt(), 0);
  // The test runs no frame after making this request, so the answer must have been fetched inside
  // the quit step itself.
  ASSERT_TRUE(behind_downloads->bytes);
  EXPECT_EQ(Text(*behind_downloads->bytes), "ok");

  auto on_its_way = group.HttpAccess(server->host_port(), "/slow", "join_step=40");
  // Sends this request and leaves its delayed answer outstanding. The next two are made after the
  // frame, so quitting meets one request under way and two unsent.
  Frame();
  ASSERT_EQ(on_its_way->wait_state, GCHttpRequest::WAIT_HTTP_RESPONSE);
  auto last = group.HttpAccess(server->host_port(), "/join", "join_step=50");
  // Its handler makes this a request that someone waits for, so quitting drops it, while the join
  // step beside it is sent.
  group.HttpAccess(server->host_port(), "/slow", "wanted=1")->after_response = Handler(a);
  quit();
  EXPECT_EQ(group.GetWaitRequestCnt(), 0);
  ASSERT_TRUE(on_its_way->bytes);
  EXPECT_EQ(Text(*on_its_way->bytes), "s");
  ASSERT_TRUE(last->bytes);
  EXPECT_EQ(Text(*last->bytes), "ok");
  // One join step per quit reached the server, neither lost nor sent twice.
  EXPECT_EQ(Requests("/join"), 2);
  EXPECT_TRUE(a.got.empty());
  EXPECT_FALSE(data.Exists("f.bin"));
  EXPECT_EQ(CountInLog("unsent"), 0);
  // held still owns the downloads, so a count of 0 shows that slots are given back on dropping and
  // not on destruction.
  EXPECT_EQ(GCHttpRequest::request_cnt, 0);
}

// The wait on quit ends at its setting, and at once when every report waits for the network
// check (which no longer runs); what is left is dropped with one file line.
TEST_F(HttpGroupTest, QuitWaitsNoLongerThanItCan) {
  RegisterTestModules();
  // The order matters: the second case leaves the server refusing requests, so no case that needs
  // an answer may follow it.
  struct Case {
    const char* name;
    // In the first case the setting must end the wait, 200 ms against an answer due after a
    // minute. In the second it is ten minutes, so quitting has to notice by itself that waiting is
    // useless.
    int64_t wait_ms;
    bool network_down;
  } cases[] = {{"answer slower than the setting", 200, false},
               {"network check running", 600000, true}};
  www.Write("ping.txt", "ok");
  www.Write("join", "ok");
  int unsent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::NetSettings::Instance().quit_wait_ms = c.wait_ms;
    std::shared_ptr<GCHttpRequest> r;
    if (c.network_down) {
      group.SetPingURL(server->host_port() + "/ping.txt");
      Fault(R"({"cmd":"refuse","on":true})");
      r = group.HttpAccess(server->host_port(), "/join", "join_step=50");
      // Both conditions are needed: the group has seen the outage, and this request has itself
      // been put on hold for the check.
      ASSERT_TRUE(FramesUntil([&] {
        return group.IsBlockNetwork() && r->wait_state == GCHttpRequest::WAIT_NETWORK_REACHABLE;
      }));
    } else {
      Fault(R"({"cmd":"fault","path":"/join","delay_ms":60000})");
      r = group.HttpAccess(server->host_port(), "/join", "join_step=50");
    }
    // Measured in real time, because the frame clock doesn't move while the quit step blocks.
    auto start = std::chrono::steady_clock::now();
    host::HostModules::Instance().RunStep(host::Step::kNetStop);
    // Far below what the wait would take without its bounds (a minute, ten minutes).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_FALSE(r->bytes);
    EXPECT_EQ(group.GetWaitRequestCnt(), 0);
    // The log is shared by both cases, so the expected count rises from 1 to 2.
    EXPECT_EQ(CountInLog("quit with 1 reports unsent"), ++unsent) << Log();
  }
}

}  // namespace
}  // namespace gctest
