/*
 * Follows a warning from the log text to its report. A text with a start flag such as "GE_EXC" or
 * "Traceback" opens a block, and following pieces are collected until an end flag or the fiftieth
 * newline closes it with a time line. The collected text is then sent once for each digest, and on
 * the main thread even if another thread logged it. Without a report host the pieces stay in a
 * capped list until SetWarnReport clears it. The last two tests check the digest and the URI
 * escaping on their own.
 */
#include <cctype>
#include <thread>

#include "host/frame/gc_auto.h"
#include "host/frame/gc_log.h"
#include "tests/frame/gc_io_fixture.h"

namespace gctest {
namespace {

using host::GCIO;
using host::GCLog;

// "yyyy-MM-dd HH:mm:ss"
bool IsTimeLine(const std::string& line) {
  // A 'd' in the shape stands for any digit; the other characters must match exactly.
  const std::string shape = "dddd-dd-dd dd:dd:dd";
  if (line.size() != shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    // isdigit is undefined for negative values, which a plain char can hold for bytes above 127.
    const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
    if (shape[i] == 'd' ? !digit : line[i] != shape[i]) return false;
  }
  return true;
}

class GCIOWarnTest : public LogFixture {
 protected:
  void SetUp() override {
    LogFixture::SetUp();
    // Role 7 and season 3 come back as role_id and season_id in the queries checked below.
    io().SetWarnReport(7, 3, "report.host:80", "/warn");
  }
  // Each closed warning writes one time line, so this counts closed blocks whether or not a report
  // went out.
  int TimeLines() const {
    int n = 0;
    for (const std::string& line : LogLines()) n += IsTimeLine(line);
    return n;
  }
  // The warn field of a report, unescaped only as far as the tests' texts need.
  static std::string WarnOf(const RecordedReport& r) {
    // The field is the last one in the query, so everything after the six characters of "&warn="
    // belongs to it. The result is still percent-escaped.
    return r.query.substr(r.query.find("&warn=") + 6);
  }
};

TEST_F(GCIOWarnTest, LogErrorSendsOneEscapedReport) {
  GCLog::Instance().LogError("bad <thing> 100% done");
  std::vector<std::string> lines = LogLines();
  // The start-up line, the warning and its time line.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "GE_EXC bad <thing> 100% done");
  EXPECT_TRUE(IsTimeLine(lines[2])) << lines[2];
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].host, "report.host:80");
  EXPECT_EQ(reports[0].url, "/warn");
  EXPECT_EQ(reports[0].query, "compile_time=" + std::to_string(host::GCAuto::CodeCompileTime) +
                                  "&release_number=2020062309&role_id=7&season_id=3"
                                  "&warn=GE_EXC%20bad%20%3Cthing%3E%20100%25%20done%0A");
  // A report that fails must not raise a warning of its own, which could lead to yet another
  // report.
  EXPECT_FALSE(requests[0]->warn_on_fail);
}

TEST_F(GCIOWarnTest, FileOnlyLinesAreNotWatched) {
  io().WriteFileLine("GE_EXC file only");
  io().WriteTimeFileLine("GE_EXC throttled", 0);
  EXPECT_TRUE(reports.empty());
  // Zero means that no block is open and waiting for more lines.
  EXPECT_EQ(io().warn_surplus_line_cnt, 0);
}

// Text in parentheses doesn't count towards the digest, so warnings that differ only in an address
// or a number there are the same warning.
TEST_F(GCIOWarnTest, EachDistinctWarningIsReportedOnce) {
  struct Case {
    const char* first;
    const char* second;
    size_t reports;
  } cases[] = {
      {"GE_EXC same", "GE_EXC same", 1},
      {"GE_EXC obj(0x1f2e) lost", "GE_EXC obj(0x7a00) lost", 1},
      {"GE_EXC count(1)", "GE_EXC count(99999)", 1},
      {"GE_EXC one", "GE_EXC two", 2},
      {"GE_EXC 中文", "GE_EXC 日文", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    reports.clear();
    // Forgets the digests of the earlier cases, which could otherwise suppress a report here.
    io().warn_md_set.clear();
    io().WriteLine(c.first);
    io().WriteLine(c.second);
    EXPECT_EQ(reports.size(), c.reports);
  }
}

// The block stays open over three pieces and closes at the fourth, because "ValueError" contains
// "Error".
TEST_F(GCIOWarnTest, TracebackCollectsPiecesUntilEndFlag) {
  const std::vector<std::string> pieces = {
      "Traceback (most recent call last):\n",
      "  File \"main.py\", line 3, in <module>\n",
      "    run()\n",
      "ValueError: bad value\n",
  };
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(reports.size(), 0u) << "reported before piece " << i;
    io().write(pieces[i]);
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(WarnOf(reports[0]).substr(0, 9), "Traceback");
  EXPECT_EQ(TimeLines(), 1);
  EXPECT_EQ(io().warn_surplus_line_cnt, 0);
  EXPECT_TRUE(io().warn_string_list.empty());
  // A normal line afterwards opens no block.
  io().WriteLine("Everything is fine, no Error here");
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(GCIOWarnTest, EndFlagMustBeInOneTextElseFiftyNewlinesClose) {
  // The first three texts bring three newlines and the loop adds 46, which makes 49. The "E" and
  // "rror" in separate texts don't add up to an end flag, so the block closes only at the fiftieth
  // newline.
  io().write("Traceback\n");
  io().write("E\n");  // the match position starts over with every text
  io().write("rror\n");
  EXPECT_EQ(reports.size(), 0u);
  for (int i = 3; i < 49; ++i) io().write("  line\n");
  EXPECT_EQ(reports.size(), 0u) << "49 newlines";
  io().write("  line 50\n");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(TimeLines(), 1);
}

TEST_F(GCIOWarnTest, FlagLettersNeedOnlyBeInOrder) {
  // Other characters may stand between the letters of the flag. One text can also open and close a
  // block by itself.
  io().write("Traceback: E..r..r..o..r");
  EXPECT_EQ(reports.size(), 1u);
}

// The two early warnings are never sent: SetWarnReport throws the waiting pieces away, so the
// report holds "third" alone.
TEST_F(GCIOWarnTest, WithoutReportHostOnlyTheTimeLineUntilSetWarnReport) {
  io().SetWarnReport(7, 3, std::nullopt, std::nullopt);
  GCLog::Instance().LogError("first");
  GCLog::Instance().LogError("second");
  EXPECT_EQ(reports.size(), 0u);
  EXPECT_EQ(TimeLines(), 2);
  EXPECT_EQ(io().warn_string_list.size(), 2u);

  io().SetWarnReport(8, 4, "report.host:80", "/warn");
  EXPECT_TRUE(io().warn_string_list.empty());
  GCLog::Instance().LogError("third");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(WarnOf(reports[0]), "GE_EXC%20third%0A");
  EXPECT_NE(reports[0].query.find("&role_id=8&season_id=4&"), std::string::npos);
}

// Without a report host nothing empties the list but SetWarnReport: a run full of warnings
// keeps the oldest pieces only and counts the rest.
TEST_F(GCIOWarnTest, WithoutReportHostTheListKeepsTheOldestPiecesAndCountsTheRest) {
  io().SetWarnReport(7, 3, std::nullopt, std::nullopt);
  ASSERT_EQ(io().warn_string_list_max, 256u);
  // Each call adds one piece, so numbers 0 to 255 fill the list and 1000 - 256 = 744 are counted
  // as dropped.
  for (int i = 0; i < 1000; ++i) GCLog::Instance().LogError("oversized " + std::to_string(i));
  ASSERT_EQ(io().warn_string_list.size(), 256u);
  EXPECT_EQ(io().warn_string_list.front(), "GE_EXC oversized 0\n");
  EXPECT_EQ(io().warn_string_list.back(), "GE_EXC oversized 255\n");
  EXPECT_EQ(io().warn_dropped_cnt, 744);
  EXPECT_EQ(TimeLines(), 1000) << "every warning still closes with its time line";
  // Counts the log lines that begin with the prefix.
  auto said = [&](const std::string& prefix) {
    int n = 0;
    for (const std::string& line : LogLines()) n += line.rfind(prefix, 0) == 0;
    return n;
  };
  // The notice appears when the list first overflows, not for each dropped piece.
  EXPECT_EQ(said("warning text full at 256 pieces: later pieces are dropped and counted"), 1);

  // Clearing the list also writes the number of dropped pieces to the log and sets the count back
  // to 0.
  io().SetWarnReport(7, 3, std::nullopt, std::nullopt);
  EXPECT_TRUE(io().warn_string_list.empty());
  EXPECT_EQ(io().warn_dropped_cnt, 0);
  EXPECT_EQ(LogLines().back(),
            "warning text pieces dropped when the warning text was cleared: 744");

  // What is dropped and never cleared is said when the log closes.
  io().warn_string_list_max = 2;
  // With room for two pieces, "c", "d" and "e" are dropped, and Stop reports these 3.
  for (const char* w : {"a", "b", "c", "d", "e"}) GCLog::Instance().LogError(w);
  io().Stop();
  EXPECT_EQ(LogLines().back(), "warning text pieces dropped in this run and never reported: 3");
  // The cap belongs to the shared log object, so it is put back for whoever uses it next.
  io().warn_string_list_max = 256;
}

TEST_F(GCIOWarnTest, AReportOfAnOverlongBlockSaysHowManyPiecesItLost) {
  io().warn_string_list_max = 4;
  for (const char* piece : {"Traceback ", "one ", "two ", "three ", "four ", "five "})
    io().write(piece);
  EXPECT_EQ(reports.size(), 0u);
  // The full list drops this piece as well, after "four " and "five ", which makes 3. Its end flag
  // is still seen and closes the block.
  io().write("Error\n");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(WarnOf(reports[0]), "Traceback%20one%20two%20three%20(3%20pieces%20dropped)");
  EXPECT_EQ(io().warn_dropped_cnt, 0);
  // The count is in parentheses: the same block cut at another count is the same warning.
  EXPECT_EQ(GCIO::WarnDigest("Traceback one two three (3 pieces dropped)"),
            GCIO::WarnDigest("Traceback one two three (9 pieces dropped)"));
  io().warn_string_list_max = 256;
}

TEST_F(GCIOWarnTest, ReportSenderMayLogWithoutDeadlock) {
  auto& net =
      *static_cast<FakeNetServices*>(host::HostModules::Instance().Find<host::NetServices>());
  // Keeps the fake's own sender, which the wrapper below replaces and still calls.
  auto send = net.http_access;
  net.http_access = [&](const std::string& h, const std::string& u, const std::string& q) {
    host::WarnReportRequest* r = send(h, u, q);
    // Logs from inside the sending of a report, which would hang if the log held its lock during
    // that call. The first such line causes a second report; sending that logs the same line
    // again, its digest is already known, and the chain ends.
    GCIO::Instance().WriteLine("GE_EXC, report failed");  // reported once: same digest after
    return r;
  };
  GCLog::Instance().LogError("original");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(WarnOf(reports[1]), "GE_EXC,%20report%20failed%0A");
}

TEST_F(GCIOWarnTest, ReportsFromOtherThreadsGoOutOnTheMainThread) {
  std::vector<std::thread::id> senders;
  auto& net =
      *static_cast<FakeNetServices*>(host::HostModules::Instance().Find<host::NetServices>());
  auto send = net.http_access;
  net.http_access = [&](const std::string& h, const std::string& u, const std::string& q) {
    senders.push_back(std::this_thread::get_id());
    return send(h, u, q);
  };
  constexpr int kThreads = 4, kWarnings = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kWarnings; ++i) {
        // Ordinary lines from several threads run in between, and none of them may end up in the
        // text of a warning.
        io().WriteLine("normal " + std::to_string(t));
        // The run of 'w' grows from 1 to 50 and the thread number differs, so each of the 200
        // warnings is distinct and none is dropped as a repeat.
        GCLog::Instance().LogError("worker " + std::to_string(t) + " warning " +
                                   std::string(static_cast<size_t>(i + 1), 'w'));
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_TRUE(reports.empty());
  // The workers' reports wait until the main thread writes again; an ordinary line is enough to
  // send them all.
  io().WriteLine("main thread line");
  ASSERT_EQ(reports.size(), static_cast<size_t>(kThreads * kWarnings));
  for (std::thread::id id : senders) EXPECT_EQ(id, std::this_thread::get_id());
  for (const RecordedReport& r : reports) {
    EXPECT_EQ(WarnOf(r).rfind("GE_EXC%20worker%20", 0), 0u) << r.query;
    EXPECT_EQ(WarnOf(r).find("normal"), std::string::npos) << r.query;
  }
}

TEST(GCIOWarnDigestTest, IgnoresParenthesesAndCountsUtf16Units) {
  struct Case {
    const char* a;
    const char* b;
  } same[] = {
      {"ab", "a(123)b"},
      {"ab", "a(1)(2)b"},
      {"a", "a(never closed"},
      {"ab)", "a((x)b)"},  // no nesting: the first ")" ends it
  };
  for (const Case& c : same) EXPECT_EQ(GCIO::WarnDigest(c.a), GCIO::WarnDigest(c.b)) << c.b;
  // Without its parentheses the second text is "bac", three units against two.
  EXPECT_NE(GCIO::WarnDigest("ab"), GCIO::WarnDigest("ba(x)c"));

  // The unit count sits in the low bits, the xor of the units starts at bit 24 and their sum at
  // bit 32. For "A" these are 1, 65 and 65.
  EXPECT_EQ(GCIO::WarnDigest("A"), 1 | (int64_t{65} << 24) | (int64_t{65} << 32));
  // U+00E9 is one unit; U+1F600 is the pair D83D DE00.
  EXPECT_EQ(GCIO::WarnDigest("\xC3\xA9"), 1 | (int64_t{0xE9} << 24) | (int64_t{0xE9} << 32));
  // The xor of the pair is 0x063D, wider than 8 bits, so it reaches into the bits of the sum
  // 0x1B63D and the two are merged by the or.
  EXPECT_EQ(GCIO::WarnDigest("\xF0\x9F\x98\x80"),
            2 | (int64_t{0xD83D ^ 0xDE00} << 24) | (int64_t{0xD83D + 0xDE00} << 32));
}

// Reserved characters such as "&" and "=" pass through unchanged. A percent sign is escaped, so
// the input is taken as raw text, and a character outside ASCII gives one escape for each UTF-8
// byte.
TEST(GCIOEscapeTest, EscapesAllButUnreservedAndReserved) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a b", "a%20b"},
      {";/?:@&=+$,", ";/?:@&=+$,"},
      {"-_.!~*'()", "-_.!~*'()"},
      {"AZaz09", "AZaz09"},
      {"100%", "100%25"},
      {"#x", "%23x"},
      {"\"<>\\^`{|}[]", "%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5D"},
      {"line\n\t", "line%0A%09"},
      {"中", "%E4%B8%AD"},
  };
  for (const Case& c : cases) EXPECT_EQ(GCIO::EscapeUriString(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace gctest
