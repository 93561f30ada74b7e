/*
 * Checks the start-up panel that GCHiddenRule builds from the package UI/language_com: its size,
 * its background page and its two text lines. SetUp writes the package before the rules are used,
 * Init then puts the panel under UIRoot, and DestroyLauguageComponent takes away both panel and
 * package so that Init can build them again. Tests that need a broken or missing package replace
 * or delete the file before Init.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "host/platform/os_wrapper.h"
#include "tests/support/modules_fixture.h"
#include "tests/update/update_fixture.h"

namespace gctest {
namespace {

using engine::ui::UIRoot;

class StartPanelTest : public UpdateFixture {
 protected:
  void SetUp() override {
    UpdateFixture::SetUp();
    Resource("UI/language_com.json", kLanguagePackage);
  }
  std::string Text(const char* child) {
    return Rule().LanguageComponent()->GetChild(child)->asTextField()->text();
  }
};

TEST_F(StartPanelTest, PanelFillsTheScreenAndPicksTheBackgroundOfThePackage) {
  Resource("client_update_info", "zidirav2.google\nvosker\nl\nh:1\n");
  RegisterTestModules();
  // Runs Init through its module step, which also proves that the step reaches the rules. The
  // modules must be registered first.
  host::HostModules::Instance().RunStep(host::Step::kHiddenRuleInit);
  host::GCHiddenRule& r = Rule();
  engine::ui::GComponent* panel = r.LanguageComponent();
  ASSERT_NE(panel, nullptr);
  UIRoot& root = UIRoot::Instance();
  EXPECT_EQ(panel->parent(), &root);
  EXPECT_EQ(root.designWidth(), 1334);
  EXPECT_EQ(root.designHeight(), 750);
  EXPECT_FLOAT_EQ(panel->width(), root.width());
  EXPECT_FLOAT_EQ(panel->height(), root.height());
  EXPECT_EQ(panel->GetController("ctrl_bg")->selectedIndex(), 2);

  // The package name selects the page: a name starting with "dirovod" gives 1, "zidirav2" gives 2
  // and a name with neither gives 0.
  struct Case {
    const char* package;
    int page;
  } cases[] = {{"dirovod1.vosker", 1}, {"other.package", 0}, {"zidirav2", 2}};
  for (const Case& c : cases) {
    r.DestroyLauguageComponent();
    EXPECT_EQ(root.numChildren(), 0);
    EXPECT_EQ(engine::ui::UIPackage::GetByName("UI/language_com"), nullptr);
    r.game_package_define_in_resource = c.package;
    r.Init();
    ASSERT_NE(r.LanguageComponent(), nullptr);
    EXPECT_EQ(r.LanguageComponent()->GetController("ctrl_bg")->selectedIndex(), c.page)
        << c.package;
  }
  // Building the panel does not turn the stage on; that waits for its own step.
  EXPECT_FALSE(UIRoot::Instance().stageOn());
  host::HostModules::Instance().RunStep(host::Step::kUIStageOn);
  EXPECT_TRUE(UIRoot::Instance().stageOn());
}

TEST_F(StartPanelTest, NetTextIsLocalizedFromTheDefines) {
  // A key also matches the lines of longer keys it begins: the shorter keys come first.
  Resource(
      "client_update_info",
      "p\no\nl\nh:1\nbad_network Bad network\nbad_networkzh 網絡不好\nbad_networkzhCN 网络不好\n"
      "bare_key\n");
  host::GCHiddenRule& r = Rule();
  r.Init();
  // The text is looked up with language and country added, then with the language, then alone. For
  // zh and TW there is no "bad_networkzhTW", so "bad_networkzh" answers. A text without a define
  // is shown as it is, but a define with an empty value shows nothing.
  struct Case {
    const char* language;
    const char* country;
    std::optional<std::string> text;
    const char* shown;
  } cases[] = {
      {"zh", "CN", "bad_network", "网络不好"},
      {"zh", "TW", "bad_network", "網絡不好"},
      {"en", "US", "bad_network", "Bad network"},
      {"en", "US", "no_define", "no_define"},
      {"en", "US", "bare_key", ""},
      {"zh", "CN", "", ""},
      {"zh", "CN", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    Activity(std::string(R"({"locale": {"language": ")") + c.language + R"(", "country": ")" +
             c.country + R"("}})");
    // Init runs again for each case so that the locale just written is picked up.
    host::OSWrapper::Instance().Init();
    // Puts a known text in the field first, so an empty result proves that the field was cleared.
    r.SetNetText("stale");
    r.SetNetText(c.text);
    EXPECT_EQ(Text("net_text"), c.shown) << c.text.value_or("(null)") << " " << c.language;
  }
  r.SetDebugText("连接服务器");
  EXPECT_EQ(Text("debug_text"), "连接服务器");
  EXPECT_FALSE(Logged("GE_EXC"));
}

TEST_F(StartPanelTest, MissingTextChildrenWarnAndMissingPanelIsSilent) {
  // Here debug_text is missing and net_text is an image. Both count as having no text field, and
  // each setter logs its own warning.
  Resource("UI/language_com.json", R"({"components": {"select_language": {
      "controllers": [{"name": "ctrl_bg", "pages": ["a", "b", "c"]}],
      "children": [{"type": "image", "name": "net_text"}]}}})");
  host::GCHiddenRule& r = Rule();
  r.Init();
  ASSERT_NE(r.LanguageComponent(), nullptr);
  r.SetDebugText("x");
  r.SetNetText("y");
  EXPECT_TRUE(Logged("GE_EXC SetDebugTextError\n"));
  EXPECT_TRUE(Logged("GE_EXC SetNetTextError\n"));

  r.DestroyLauguageComponent();
  // The whole log is compared, so any line from the setters or from the second destroy would fail
  // the test.
  std::string before = Log();
  r.SetDebugText("x");
  r.SetNetText("y");
  r.DestroyLauguageComponent();
  EXPECT_EQ(Log(), before);
}

TEST_F(StartPanelTest, AMissingPackageIsLoggedAndLeavesNoPanel) {
  // Removes the package that SetUp has written, so Init finds nothing to load.
  std::filesystem::remove(app.File("resources/UI/language_com.json"));
  host::GCHiddenRule& r = Rule();
  r.Init();
  EXPECT_EQ(r.LanguageComponent(), nullptr);
  EXPECT_TRUE(Logged("UI/language_com")) << Log();
  // Without a panel the setter returns quietly, so a failed load does not bring a further warning
  // with every text.
  r.SetNetText("bad_network");
  EXPECT_FALSE(Logged("GE_EXC"));
}

}  // namespace
}  // namespace gctest
