// Replaceable UI texts: tables read per package while objects are built, the keys each
// widget kind asks for, and tables that cannot be used leaving the packaged texts.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/ui/g_widgets.h"
#include "engine/ui/ui_package.h"
#include "host/frame/gc_io.h"
#include "host/script/gc_pack.h"
#include "host/ui/ui_string.h"
#include "tests/support/modules_fixture.h"
#include "tests/support/player_fixture.h"

namespace gctest {
namespace {

using engine::ui::GButton;
using engine::ui::GComboBox;
using engine::ui::GComponent;
using engine::ui::UIPackage;
using host::PackDict;
using host::PackValue;

// One component holding every kind that reads replaceable texts.
std::string Package(const std::string& name) {
  // The name is pasted in unescaped, so it must not hold quotes or backslashes. Page ids differ
  // from page names, and p_none has no entry under the gear text's pages, which makes page "a" the
  // case for the default text.
  return R"({"name": ")" + name + R"(", "components": {"main": {
    "controllers": [{"name": "tone", "pages": ["a", "b", "c"],
                     "page_ids": ["p_none", "p_warm", "p_cold"]}],
    "children": [
    {"type": "button", "name": "buy", "title": "Buy", "selectedTitle": "Bought"},
    {"type": "combo", "name": "pick", "title": "Pick", "items": ["red", "green", "blue"]},
    {"type": "text", "name": "note", "text": "note"},
    {"type": "label", "name": "who", "title": "Name", "prompt": "type"},
    {"type": "input", "name": "say", "prompt": "say it"},
    {"type": "list", "name": "rows", "items": [{"title": "one"}, {"title": "two"}]},
    {"type": "text", "name": "mood", "gear_text": {"controller": "tone", "default": "calm",
                                                   "pages": {"p_warm": "warm", "p_cold": "cold"}}},
    {"type": "component", "name": "box", "children": [
      {"type": "button", "name": "inner", "title": "in"}]}]}}})";
}

// A fresh GCPack per call, so the bytes hold this one value and nothing from an earlier table.
std::vector<uint8_t> Packed(const PackValue& v) {
  host::GCPack pack;
  pack.PackObj(v);
  return pack.PackedBytes();
}

// main → {element → {key → text}}.
PackValue Table(PackDict elements) {
  // The outer key has to be "main", the component that Build creates; the elements below it are
  // then looked up by child name.
  return PackDict{{"main", PackValue(std::move(elements))}};
}
PackValue Texts(PackDict keys) {
  return PackValue(std::move(keys));
}

// A test writes its table first, then calls Build, then reads the widgets. Failures show in two
// places: the log file, counted by Warnings, and the console text caught by the log sink.
class UIStringTest : public PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    // Warnings reads this file, so the log has to be open before a table is loaded.
    host::GCIO::Instance().StartFileLog();
    engine::SetLogSink([this](const std::string& l) { console += l + "\n"; });
    RegisterTestModules();
    // The same folder WriteTable fills; a test can change or reset it before calling Build.
    engine::ui::UIConfig::uistringFolder() = data.File("strings");
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so it goes before the fixture does. The folder and
    // the packages are global too and would otherwise carry over into the next test.
    engine::SetLogSink(nullptr);
    engine::ui::UIConfig::uistringFolder().reset();
    UIPackage::RemoveAllPackages();
    host::GCIO::Instance().Stop();
    PlayerFixture::TearDown();
  }
  void WriteTable(const std::string& pkg, const std::vector<uint8_t>& bytes) {
    // Built from a range and not from a C string, so zero bytes in the packed table survive.
    data.Write("strings/" + pkg + ".bin", std::string(bytes.begin(), bytes.end()));
  }
  // Adds the package, loads its tables and builds its component.
  std::unique_ptr<engine::ui::GObject> Build(const std::string& pkg) {
    // The order counts: the JSON must be on disk before AddPackage, and the table must be loaded
    // before CreateObject, because texts are replaced while the objects are built.
    app.Write("resources/UI/" + pkg + ".json", Package(pkg));
    UIPackage::AddPackage("UI/" + pkg)->InitUIString();
    return UIPackage::CreateObject(pkg, "main");
  }
  template <class W>
  static W& Child(engine::ui::GObject& root, const std::string& path) {
    // The cast gives null both for a missing path and for a widget of another kind; the throw then
    // fails the test with the path in its message instead of dereferencing null.
    auto* w = dynamic_cast<W*>(root.asCom()->GetChildByPath(path));
    if (!w) throw std::runtime_error("no " + path);
    return *w;
  }
  // Counts over the whole log so far. A caller that wants the warnings of one step takes the count
  // before it and subtracts.
  int Warnings() const {
    std::string log = data.Read("gc_output.txt");
    int n = 0;
    for (size_t at = log.find("GE_EXC"); at != std::string::npos; at = log.find("GE_EXC", at + 1))
      ++n;
    return n;
  }
  std::string console;
};

TEST_F(UIStringTest, EachKindTakesOnlyTheKeysItsTableHolds) {
  // Elements are keyed by the child's own name, even for a nested one: "inner", not "box.inner".
  // Several keys are left out on purpose, such as selectedTitle and gearText_page_p_warm, to check
  // that the packaged text stays.
  WriteTable("shop_com", Packed(Table({{"buy", Texts({{"title", "Kaufen"}})},
                                       {"pick", Texts({{"title_1", "grün"}})},
                                       {"note", Texts({{"text", "Notiz"}})},
                                       {"who", Texts({{"title", "Wer"}, {"prompt", "tippen"}})},
                                       {"say", Texts({{"prompt", "sag"}})},
                                       {"rows", Texts({{"title_0", "eins"}})},
                                       {"inner", Texts({{"title", "drin"}})},
                                       {"mood", Texts({{"gearText_default", "ruhig"},
                                                       {"gearText_page_p_cold", "kalt"}})}})));
  auto root = Build("shop_com");
  auto& buy = Child<GButton>(*root, "buy");
  EXPECT_EQ(buy.title, "Kaufen");
  EXPECT_EQ(buy.selectedTitle, "Bought");  // no key: stays as packaged
  // A selected button shows its selected title, which the table did not touch, so the text is the
  // packaged one and not "Kaufen".
  buy.selected = true;
  EXPECT_EQ(buy.text(), "Bought");
  // The number in title_1 counts from 0, so it replaces the second item, "green", and leaves its
  // neighbours.
  EXPECT_EQ(Child<GComboBox>(*root, "pick").items,
            (std::vector<std::string>{"red", "grün", "blue"}));
  EXPECT_EQ(Child<GComboBox>(*root, "pick").title, "Pick");
  EXPECT_EQ(Child<engine::ui::GTextField>(*root, "note").text(), "Notiz");
  EXPECT_EQ(Child<engine::ui::GLabel>(*root, "who").prompt, "tippen");
  EXPECT_EQ(Child<engine::ui::GTextInput>(*root, "say").promptText, "sag");
  auto& rows = Child<engine::ui::GList>(*root, "rows");
  // Stops here on a wrong count, since the next lines dereference items 0 and 1.
  ASSERT_EQ(rows.numChildren(), 2);
  EXPECT_EQ(rows.GetItemAt(0)->title, "eins");
  EXPECT_EQ(rows.GetItemAt(1)->title, "two");
  // A gear text follows the page ids of its controller, with its texts replaced by key.
  auto& mood = Child<engine::ui::GTextField>(*root, "mood");
  // The controller starts on page "a" with id p_none, which has no text of its own, so the
  // replaced default shows.
  EXPECT_EQ(mood.text(), "ruhig");
  engine::ui::Controller* tone = root->asCom()->GetController("tone");
  // Page id p_warm has a packaged text but no key in the table, so "warm" stays; index 2 is
  // p_cold, whose key turns "cold" into "kalt".
  tone->SetSelectedIndex(1);
  EXPECT_EQ(mood.text(), "warm");
  tone->SetSelectedIndex(2);
  EXPECT_EQ(mood.text(), "kalt");
  // Nested objects take the elements of the item the top-most object was made from.
  EXPECT_EQ(Child<GButton>(*root, "box.inner").title, "drin");
  // Asked from a button inside "box", the lookup still finds "buy", a child of the top-most
  // object. The result is the table's text and not the "x" passed in.
  EXPECT_EQ(engine::ui::GetStringElement(Child<GButton>(*root, "box.inner"), "buy")
                ->ReplaceString("title", "x"),
            "Kaufen");
  // Keys missing from a table are normal and log no warning.
  EXPECT_EQ(Warnings(), 0);
}

// Cases in which no text changes: the table is off, not for this package, or unusable.
TEST_F(UIStringTest, UnusableTablesLeaveThePackagedTexts) {
  // Used properly, this table would turn "Buy" into "Kaufen", so an unchanged title proves that it
  // was not applied.
  const std::vector<uint8_t> good = Packed(Table({{"buy", Texts({{"title", "Kaufen"}})}}));
  struct Case {
    const char* what;
    std::string package;
    // "-" stands for a folder set to an empty string, and nullopt for one not set at all.
    std::optional<std::string> folder;  // "" keeps the fixture's folder
    std::vector<uint8_t> bytes;
    // False leaves the file out, for the missing-file case.
    bool write;
    // How many GE_EXC entries building this package may add to the log file.
    int warnings;
    // Whether the console must name the package as lacking its dictionary. A table that unpacks to
    // something else is told this way, with no warning in the log file.
    bool console_line;
  } cases[] = {
      {"empty folder", "a_com", std::string("-"), good, true, 0, false},
      {"no folder", "b_com", std::nullopt, good, true, 0, false},
      {"name without _com", "shop", std::string(), good, true, 0, false},
      {"missing file", "c_com", std::string(), {}, false, 1, false},
      {"truncated bytes", "d_com", std::string(), {good.begin(), good.end() - 3}, true, 1, false},
      {"not a dictionary", "e_com", std::string(), Packed(PackValue("text")), true, 0, true},
      {"element table of numbers", "f_com", std::string(),
       Packed(Table({{"buy", Texts({{"title", PackValue(int32_t{3})}})}})), true, 1, false},
  };
  // Each case has its own package name, so neither a table file nor a loaded package from an
  // earlier case can affect it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console.clear();
    // The log grows across the cases, so each one is judged by the difference.
    const int before = Warnings();
    if (c.write) WriteTable(c.package, c.bytes);
    if (!c.folder)
      engine::ui::UIConfig::uistringFolder().reset();
    else if (*c.folder == "-")
      engine::ui::UIConfig::uistringFolder() = "";
    else
      engine::ui::UIConfig::uistringFolder() = data.File("strings");
    auto root = Build(c.package);
    ASSERT_TRUE(root);
    EXPECT_EQ(Child<GButton>(*root, "buy").title, "Buy");
    EXPECT_EQ(Warnings() - before, c.warnings);
    // Compares found with expected, so the line is also checked to be absent in the other cases.
    EXPECT_EQ(
        console.find("package " + c.package + " has not _itemStringDict") != std::string::npos,
        c.console_line)
        << console;
  }
}

}  // namespace
}  // namespace gctest
