// The count-down formatter: composite items over hours, minutes and seconds, and bad
// formats shown as they are with one warning.
#include <gtest/gtest.h>

#include <array>

#include "host/presentation/count_down_format.h"
#include "tests/assets/host_assets_fixture.h"

namespace {

// Runs tables of format texts through the formatter and compares the output. FormatRemaining
// splits seconds into hours, minutes and seconds as items 0 to 2, while FormatCountDown takes the
// items as given. Refused formats come back unchanged and are looked up in the log.
class CountDownFormatTest : public gctest::HostAssetsFixture {};

TEST_F(CountDownFormatTest, FormatsItemsAlignmentAndBraces) {
  struct Case {
    const char* fmt;
    int32_t remaining;
    const char* out;
  } const cases[] = {
      {"{0:D2}:{1:D2}:{2:D2}", 3725, "01:02:05"},
      {"{0}h{1}m{2}s", 7322, "2h2m2s"},
      {"{2}", 59, "59"},
      {"[{0,3}][{1,-3}]", 3725, "[  1][2  ]"},
      {"{{{0}}}", 3600, "{1}"},
      {"{0:00}:{1:#}", 60, "00:1"},
      {"{0:X2}", 36000, "0A"},
      {"{0 }", 3600, "1"},
  };
  std::string out;
  // 3725 s is 1 h, 2 min and 5 s. The same out serves all cases, so a call has to replace its text
  // and not append.
  for (const Case& c : cases) {
    EXPECT_TRUE(host::FormatRemaining(out, c.fmt, c.remaining)) << c.fmt;
    EXPECT_EQ(out, c.out) << c.fmt;
  }
  EXPECT_EQ(LogCount("GE_EXC bad count down format({0:D2}:{1:D2}:{2:D2})"), 0);
}

TEST_F(CountDownFormatTest, NegativeAndExtremeValuesPadAfterTheSign) {
  struct Case {
    const char* fmt;
    int32_t value;
    const char* out;
  } const cases[] = {
      {"{0:D3}", -5, "-005"},
      {"{0}", -5, "-5"},
      {"{0:00}", -7, "-07"},
      {"{0:D2}", 0, "00"},
      {"{0:D}", 0, "0"},
      {"{0:D1}", -2147483647 - 1, "-2147483648"},
      {"{0:D12}", 2147483647, "002147483647"},
      {"{0,5:D2}", -3, "  -03"},
      {"{0:x4}", -1, "ffffffff"},
  };
  std::string out;
  // Precision counts digits without the sign, so D3 makes -5 into -005; alignment counts the sign
  // too, so -03 gets two spaces to fill five places. Hexadecimal shows the two's complement, where
  // -1 already has eight digits.
  for (const Case& c : cases) {
    const std::array<int32_t, 1> args{c.value};
    EXPECT_TRUE(host::FormatCountDown(out, c.fmt, args)) << c.fmt;
    EXPECT_EQ(out, c.out) << c.fmt << " of " << c.value;
  }
}

TEST_F(CountDownFormatTest, BadFormatsGiveTheirTextAndWarnOnce) {
  const char* bad[] = {"{3}", "{0", "0}", "{a}", "{0:Q}", "{0,x}", "{}", "{0:D99}"};
  std::string out;
  for (const char* f : bad) {
    EXPECT_FALSE(host::FormatRemaining(out, f, 10)) << f;
    EXPECT_EQ(out, f);
    // Another value with the same format fails again but adds no log line: the warning is tied to
    // the format text, not to the call.
    EXPECT_FALSE(host::FormatRemaining(out, f, 9)) << f;
    EXPECT_EQ(LogCount(std::string("GE_EXC bad count down format(") + f + ")"), 1) << f;
  }
}

}  // namespace
