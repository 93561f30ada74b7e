// Space alignment of rich text: widths from the table, left columns and centred lines,
// driven through the toolkit's markup parser.
#include <gtest/gtest.h>

#include "engine/ui/rich_text.h"
#include "host/presentation/patch_space_align.h"

namespace {

using host::PatchSpaceAlign;

class PatchSpaceAlignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    p.monospaced_font_widths.clear();
    p.AddWidthInfo(126, 1);
    p.AddWidthInfo(65535, 2);
    p.Init(16);
    p.InstallHooks();
  }
  void TearDown() override { engine::ui::RichTextHooks::Instance() = {}; }
  static std::string Shown(const std::string& markup) {
    engine::ui::GRichTextField t;
    t.SetMarkup(markup);
    return t.text();
  }
  PatchSpaceAlign& p = PatchSpaceAlign::Instance();
};

TEST_F(PatchSpaceAlignTest, WidthsCountUtf16UnitsThroughTheTable) {
  struct Case {
    const char* text;
    int width;
  } const cases[] = {
      {"ab", 2},
      {"\xE4\xB8\xAD\xE6\x96\x87", 4},  // two CJK characters
      {"\xF0\x9F\x98\x80", 4},          // one code point above U+FFFF: two units of width 2
      {"", 0},
      {"~\x7F", 3},  // 126 is the upper end of the first range, 127 in the second
  };
  for (const Case& c : cases) EXPECT_EQ(p.GetStringWidth(c.text), c.width) << c.text;
  p.monospaced_font_widths.pop_back();
  EXPECT_EQ(p.GetUCharWidth(127), 0) << "above the last entry";
}

TEST_F(PatchSpaceAlignTest, LeftCountPadsToTheCountAndIgnoresTextBeforeTheFirstTag) {
  EXPECT_EQ(Shown("a<left count=6>xyz</left>\n<left count=\"6\">p</left>"), "axyz   \np     ");
}

TEST_F(PatchSpaceAlignTest, MiddleCentresAgainstTheWidestLineOddUnitAfterTheText) {
  // The first tag comes before the 10 units, so they are measured.
  EXPECT_EQ(Shown("<left>0123456789</left>\n<middle/>abcdefg<middle/>"), "0123456789\n abcdefg  ");
  // One placeholder alone on its line takes the half rounded down.
  EXPECT_EQ(Shown("<left>0123456789</left>\n<middle>abcdefg"), "0123456789\n abcdefg");
}

TEST_F(PatchSpaceAlignTest, FlagsMakeColumnsOfTheWidestText) {
  EXPECT_EQ(Shown("<left flag=c>abcd</left>|\n<left flag=c>abcdefghi</left>|"),
            "abcd     |\nabcdefghi|");
  // Left fills count toward the widest line that centring measures.
  EXPECT_EQ(Shown("<left count=8>ab</left>\n<middle/>cd<middle/>"), "ab      \n   cd   ");
}

TEST_F(PatchSpaceAlignTest, FillsBeyondTheCacheGetNoSpacesAndPlaceholdersPool) {
  EXPECT_EQ(Shown("<left count=40>ab</left>|"), "ab|");
  for (int i = 0; i < 30; ++i) Shown("<middle/><middle/><left>x</left>");
  EXPECT_LE(p.element_info_pool.size(), 20u);
  EXPECT_TRUE(p.middle_element_info_list.empty());
  // Without a tag nothing is measured or changed.
  EXPECT_EQ(Shown("plain &lt;b&gt; text"), "plain <b> text");
}

}  // namespace
