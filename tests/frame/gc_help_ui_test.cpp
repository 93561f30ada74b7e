/*
 * Clicks objects in a small UI tree and checks what GCHelp passes to its callbacks. Each test sets
 * a delegate on the helper, sends a touch through the root's Click, and compares the recorded
 * values. Since the tree is one chain from the window down to a label, a touch on a deep object
 * also tests how the click travels upwards and how its window is found. The root, the helper and
 * the event hooks are singletons, so state left in them can reach the next test.
 */
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/ui/ui_root.h"
#include "host/frame/gc_help.h"
#include "host/frame/gc_io.h"
#include "tests/support/temp_dir.h"

namespace gctest {
namespace {

using engine::ui::GComponent;
using engine::ui::GObject;
using engine::ui::UIRoot;

// Ownership moves into the parent, and the returned pointer only borrows the object. The cast down
// is valid because the object was created as T just above.
template <class T = GComponent>
T* Child(GComponent* parent, const std::string& name) {
  auto obj = std::make_unique<T>();
  obj->set_name(name);
  return static_cast<T*>(parent->AddChild(std::move(obj)));
}

// root → window "shop_window" (sibling name SHOP) → LIST → ITEM → BUTTON → label
class GCHelpUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Instance().Configure(dir.path(), dir.path(), dir.path());
    host::GCIO::Instance().StartFileLog();
    // The root outlives each test, so it is reset before a new tree is built under it.
    root.Reset();
    root.SetStageOn(true);
    window = Child(&root, "shop_window");
    // The sibling name differs from the object's name so that the tests can tell which of the two
    // is reported.
    window->brother_name = "SHOP";
    list = Child(window, "LIST");
    item = Child(list, "ITEM");
    button = Child(item, "BUTTON");
    label = Child<engine::ui::GTextField>(button, "label");
    help.click_groot_child_call = host::StringParamDelegate::Of(
        this, nullptr, [this](const std::string& s) { groot.push_back(s); });
  }
  // The log has to be closed here, while its folder still exists; the TempDir member is destroyed
  // only after TearDown.
  void TearDown() override { host::GCIO::Instance().Stop(); }

  TempDir dir;
  UIRoot& root = UIRoot::Instance();
  host::GCHelp& help = host::GCHelp::Instance();
  GComponent *window, *list, *item, *button;
  GObject* label;
  std::vector<std::string> groot;
};

TEST_F(GCHelpUITest, RootClicksReportTheWindowOnlyWhileCounted) {
  int other = 0;
  // This handler is set first so that a count of 0 at the end proves that InitClickRoot replaces
  // it and does not add to it.
  root.onClick.Set([&](engine::ui::EventContext&) { ++other; });
  help.InitClickRoot();
  root.Click(button);  // counter 0
  EXPECT_TRUE(groot.empty());
  help.AddClickGrootCnt();
  root.Click(button);
  root.Click(label);
  root.Click(window);
  root.Click(&root);  // no window under the touch
  EXPECT_EQ(groot, (std::vector<std::string>{"SHOP", "SHOP", "SHOP"}));
  EXPECT_EQ(other, 0);  // InitClickRoot replaced it
  help.ReleaseClickGrootCnt();
  // One release more than was added: the counter goes 1, 0 and stays at 0, so reporting is off
  // again.
  help.ReleaseClickGrootCnt();
  EXPECT_EQ(help.click_groot_child_cnt, 0);
  groot.clear();
  root.Click(button);
  EXPECT_TRUE(groot.empty());
}

// The walk from the touched object to its window takes at most 99 steps.
TEST_F(GCHelpUITest, TheWalkToTheWindowStopsAfter99Steps) {
  help.InitClickRoot();
  help.AddClickGrootCnt();
  std::vector<GComponent*> chain{window};
  // chain[0] is the window and chain[d] lies d levels below it. From depth 98 the walk looks at
  // chain[98] down to chain[0], which is 99 objects; from depth 99 the window would be the
  // hundredth, so that click is not reported.
  for (int i = 0; i < 100; ++i) chain.push_back(Child(chain.back(), "n" + std::to_string(i)));
  struct Case {
    int depth;  // levels below the window
    bool reported;
  } cases[] = {{1, true}, {98, true}, {99, false}, {100, false}};
  for (const Case& c : cases) {
    groot.clear();
    root.Click(chain[c.depth]);
    EXPECT_EQ(groot.size(), c.reported ? 1u : 0u) << c.depth;
  }
}

TEST_F(GCHelpUITest, CodedItemsReportTheirThreeValues) {
  std::vector<std::array<int64_t, 3>> got;
  help.click_coding_item_call =
      host::LongLongLongParamDelegate::Of(this, nullptr, [&](int64_t a, int64_t b, int64_t c) {
        got.push_back({a, b, c});
      });
  int before = 0;
  item->onClick.Set([&](engine::ui::EventContext&) { ++before; });
  // The second value needs more than 32 bits and the third is negative, so narrowing or a lost
  // sign on the way to the callback would show. The call also replaces the item's earlier click
  // handler, hence the 0 below.
  help.SetCodingItemCallback(item, 7, int64_t{1} << 40, -3);
  root.Click(label);  // the touch lands on a child of the coded item
  EXPECT_EQ(before, 0);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (std::array<int64_t, 3>{7, int64_t{1} << 40, -3}));
  help.click_coding_item_call = {};
  root.Click(label);
  EXPECT_EQ(got.size(), 1u);
}

TEST_F(GCHelpUITest, UIEventsReportThePathBelowTheWindow) {
  std::vector<std::pair<std::string, std::string>> got;
  auto record = host::StringStringParamDelegate::Of(
      this, nullptr,
      [&](const std::string& path, const std::string& type) { got.emplace_back(path, type); });
  help.AddUIEvent("onClick");
  EXPECT_THROW(help.AddUIEvent("onClick"), std::exception);
  help.OnUIEvent(item, "onClick");  // no callback yet
  help.operate_ui_call = record;
  help.OnUIEvent(item, "onClick");
  help.OnUIEvent(item, "onRollOver");  // not registered
  help.OnUIEvent(window, "onClick");   // the window itself: no names
  help.OnUIEvent(label, "onClick");
  // Of the five direct calls only two are reported. The path starts below the window and joins the
  // names with '|', so the item gives LIST|ITEM, while the window itself would give an empty path
  // and is skipped.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"LIST|ITEM", "onClick"}, {"LIST|ITEM|BUTTON|label", "onClick"}}));

  // The toolkit reports clicks through the installed hooks.
  got.clear();
  help.InstallUIHooks();
  // One click gives one report, for the touched item and not for the list or window above it.
  root.Click(item);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"LIST|ITEM", "onClick"}}));
  // The hooks are global, so they are emptied again; otherwise clicks in later tests would keep
  // reaching the helper.
  engine::ui::UIEventHooks::Instance() = {};
}

}  // namespace
}  // namespace gctest
