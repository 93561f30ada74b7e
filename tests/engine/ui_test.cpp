/*
 * Tests the UI layer from JSON package to click handling. A package is written into a temporary
 * resources folder, added by path, and turned into object trees by package and component name; a
 * tree handed to UIRoot can then be hit and clicked. Clicks start at the object touched and bubble
 * through its parents to the root, with event hooks letting a host listen in. UIRoot, UIPackage
 * and the hooks are shared by the process, so the fixture resets the first two before each test
 * and the test that sets the hooks clears them.
 */
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/ui/ui_package.h"
#include "engine/ui/ui_root.h"
#include "tests/support/temp_dir.h"

namespace gctest {
namespace {

using engine::ui::GComponent;
using engine::ui::GObject;
using engine::ui::UIPackage;
using engine::ui::UIRoot;

// ITEM takes its size and its label from the "item" component through src, while LIST holds its
// children inline. The selected page 1 is "night", counting from 0. The "loop" component contains
// itself, so it can be loaded but not built.
const char* kShop = R"({
  "name": "shop",
  "components": {
    "item": {"size": [100, 40],
             "children": [{"type": "text", "name": "label", "size": [100, 40], "text": "?"}]},
    "SHOP": {
      "size": [1334, 750],
      "controllers": [{"name": "ctrl_bg", "pages": ["day", "night", "dusk"], "selected": 1}],
      "children": [
        {"type": "image", "name": "bg", "size": [1334, 750], "touchable": false},
        {"type": "component", "name": "LIST", "xy": [100, 100], "size": [400, 400],
         "children": [{"type": "component", "name": "ITEM", "src": "item", "xy": [10, 20]}]}
      ]},
    "loop": {"children": [{"type": "component", "src": "loop"}]}
  }})";

class UITest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.Write("resources/UI/shop.json", kShop);
    engine::Application::Instance().Configure(app.path(), app.path(), app.path());
    // The screen is exactly twice the 1334 by 750 design on both axes, which keeps the scale
    // factor a whole 2.
    engine::Application::Instance().SetScreenSize(2668, 1500);
    UIRoot::Instance().Reset();
    UIPackage::RemoveAllPackages();
  }
  TempDir app;
};

TEST_F(UITest, PackageBuildsComponentsWithChildrenControllersAndTexts) {
  UIPackage* pkg = UIPackage::AddPackage("UI/shop");
  // Adding the same path again gives back the loaded package instead of a second one. Packages are
  // added and removed by path but looked up by name.
  EXPECT_EQ(pkg, UIPackage::AddPackage("UI/shop"));
  EXPECT_EQ(pkg, UIPackage::GetByName("shop"));
  std::unique_ptr<GObject> obj = UIPackage::CreateObject("shop", "SHOP");
  ASSERT_TRUE(obj && obj->asCom());
  GComponent* shop = obj->asCom();
  EXPECT_EQ(shop->GetController("ctrl_bg")->selectedPage(), "night");
  // The path walks down child names split at dots; the last step reaches a child that came from
  // the "item" component.
  GObject* label = shop->GetChildByPath("LIST.ITEM.label");
  ASSERT_TRUE(label && label->asTextField());
  EXPECT_EQ(label->asTextField()->text(), "?");
  EXPECT_EQ(label->parent()->name(), "ITEM");
  // ITEM sets no size of its own where it is placed, so it has the 100 of the component it is made
  // from.
  EXPECT_EQ(shop->GetChild("LIST")->asCom()->GetChild("ITEM")->width(), 100);
  // Three pages give the indices 0 to 2, so 3 is the first one out of range.
  EXPECT_THROW(shop->GetController("ctrl_bg")->SetSelectedIndex(3), std::out_of_range);
  // An unknown component or package is an ordinary null result, whereas a component that nests
  // itself throws.
  EXPECT_EQ(UIPackage::CreateObject("shop", "absent"), nullptr);
  EXPECT_EQ(UIPackage::CreateObject("nopkg", "SHOP"), nullptr);
  EXPECT_THROW(UIPackage::CreateObject("shop", "loop"), std::runtime_error);
  UIPackage::RemovePackage("UI/shop");
  EXPECT_EQ(UIPackage::GetByName("shop"), nullptr);
  EXPECT_THROW(UIPackage::RemovePackage("UI/shop"), std::runtime_error);
}

TEST_F(UITest, BadPackagesRaiseClearErrors) {
  app.Write("resources/UI/broken.json", "{\"components\": 3}");
  app.Write("resources/UI/badtype.json",
            R"({"components": {"a": {"children": [{"type": "wheel"}]}}})");
  EXPECT_THROW(UIPackage::AddPackage("UI/missing"), std::runtime_error);
  EXPECT_THROW(UIPackage::AddPackage("UI/broken"), std::runtime_error);
  // This package loads without complaint: child types are looked at when an object is built, so
  // the error comes from CreateObject below.
  UIPackage::AddPackage("UI/badtype");
  try {
    UIPackage::CreateObject("badtype", "a");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("wheel"), std::string::npos);
  }
}

// Designs with values out of their range raise the package's design error naming the
// value, like every other malformed design, rather than another kind of exception.
TEST_F(UITest, OutOfRangeDesignValuesRaiseTheDesignError) {
  // The design is the body of component "a", and names is the key the error message has to
  // mention.
  struct Case {
    const char* design;
    const char* names;
  } const cases[] = {
      {R"({"controllers": [{"name": "c", "pages": ["x"], "selected": 5}]})", "selected"},
      {R"({"controllers": [{"name": "c", "pages": ["x", "y"], "selected": -1}]})", "selected"},
      {R"({"controllers": [{"name": "c", "pages": ["x"], "selected": 1e300}]})", "selected"},
      {R"({"controllers": [{"name": "c", "pages": ["x"], "selected": "0"}]})", "selected"},
      {R"({"size": [1e300, 1]})", "size"},
      {R"({"children": [{"type": "image", "xy": [1, -1e40]}]})", "xy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.design);
    // Each round reuses the path UI/range. Without this, AddPackage would return the package of
    // the round before and the new design would go unread.
    UIPackage::RemoveAllPackages();
    app.Write("resources/UI/range.json", std::string(R"({"components": {"a": )") + c.design + "}}");
    UIPackage::AddPackage("UI/range");
    try {
      UIPackage::CreateObject("range", "a");
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what();
    } catch (const std::exception& e) {
      // Errors such as std::out_of_range derive from std::logic_error, not std::runtime_error, so
      // they end up here and fail the test.
      ADD_FAILURE() << "not the design error: " << e.what();
    }
  }
}

// The design resolution keeps the whole design on screen; full screen objects cover the
// root; a touch reaches the topmost object under it and bubbles up to the root.
TEST_F(UITest, ScalingHitTestingAndClickBubbling) {
  UIRoot& root = UIRoot::Instance();
  root.SetContentScaleFactor(1334, 750);
  // 2668 / 1334 and 1500 / 750 both give 2.
  EXPECT_FLOAT_EQ(root.contentScaleFactor(), 2);
  UIPackage::AddPackage("UI/shop");
  auto obj = UIPackage::CreateObject("shop", "SHOP");
  // A wrong size is set first, so the full screen size checked below must come from
  // MakeFullScreen.
  obj->SetSize(10, 10);
  obj->MakeFullScreen();
  EXPECT_FLOAT_EQ(obj->width(), 1334);
  EXPECT_FLOAT_EQ(obj->height(), 750);
  // The root takes ownership of the tree, so obj is empty from here on and shop is a plain pointer
  // into what the root holds.
  GComponent* shop = root.AddChild(std::move(obj))->asCom();

  std::vector<std::string> seen;
  GObject* item = shop->GetChildByPath("LIST.ITEM");
  item->onClick.Set(
      [&](engine::ui::EventContext& c) { seen.push_back("item:" + c.initiator->name()); });
  root.onClick.Set(
      [&](engine::ui::EventContext& c) { seen.push_back("root:" + c.initiator->name()); });

  // Root (115, 125) is inside ITEM's label; screen y counts from the bottom, 2 pixels a unit.
  EXPECT_FALSE(root.ClickAtScreen({230, 1500 - 250}));  // stage still off
  root.SetStageOn(true);
  // The screen point maps to (230 / 2, 250 / 2) = (115, 125). ITEM starts at (100 + 10, 100 + 20)
  // = (110, 120), so the touch falls 5 units inside the label on both axes.
  EXPECT_EQ(root.ObjectAtScreen({230, 1500 - 250})->name(), "label");
  EXPECT_TRUE(root.ClickAtScreen({230, 1500 - 250}));
  // The initiator stays the label at every step of the bubbling, whichever object's listener is
  // running.
  EXPECT_EQ(seen, (std::vector<std::string>{"item:label", "root:label"}));

  // Outside LIST the untouchable background lets the touch through to SHOP itself.
  EXPECT_EQ(root.ObjectAtScreen({2000, 100}), shop);

  // Add keeps the listener installed with Set, so the item is still recorded; stopping the event
  // then keeps it from the root.
  item->onClick.Add([](engine::ui::EventContext& c) { c.StopPropagation(); });
  seen.clear();
  // Click starts from the given object directly, with no screen position or hit test.
  root.Click(shop->GetChildByPath("LIST.ITEM.label"));
  EXPECT_EQ(seen, (std::vector<std::string>{"item:label"}));
}

TEST_F(UITest, EventsReachTheHostOnlyForTypesItAskedFor) {
  std::vector<std::string> got;
  auto& hooks = engine::ui::UIEventHooks::Instance();
  hooks.has_event_type = [](const std::string& t) { return t == "onClick"; };
  hooks.on_event = [&](GObject* o, const std::string& t) { got.push_back(o->name() + "/" + t); };
  UIPackage::AddPackage("UI/shop");
  UIRoot& root = UIRoot::Instance();
  root.SetStageOn(true);
  GComponent* shop = root.AddChild(UIPackage::CreateObject("shop", "SHOP"))->asCom();
  root.Click(shop->GetChildByPath("LIST.ITEM"));
  shop->GetController("ctrl_bg")->SetSelectedIndex(2);
  // The click is reported once, for ITEM and not again for its parents. The page change leaves no
  // entry because the filter accepts onClick alone.
  EXPECT_EQ(got, (std::vector<std::string>{"ITEM/onClick"}));
  // The hooks outlive the test and on_event refers to the local vector, so they are cleared before
  // returning.
  hooks = {};
}

// A listener may close the window it is on while the click still bubbles.
TEST_F(UITest, ClosingTheWindowDuringAClickStopsTheBubbleSafely) {
  UIPackage::AddPackage("UI/shop");
  UIRoot& root = UIRoot::Instance();
  root.SetStageOn(true);
  GComponent* shop = root.AddChild(UIPackage::CreateObject("shop", "SHOP"))->asCom();
  int root_clicks = 0;
  root.onClick.Set([&](engine::ui::EventContext&) { ++root_clicks; });
  // The listener takes away the window that contains the very object it is attached to, and the
  // test does not use shop after the click.
  shop->GetChildByPath("LIST.ITEM")->onClick.Set([&](engine::ui::EventContext&) {
    root.RemoveChild(shop);
  });
  root.Click(shop->GetChildByPath("LIST.ITEM.label"));
  EXPECT_EQ(root.numChildren(), 0);
  // The root is still there, but its listener is not called: the bubble ends once the window has
  // been removed.
  EXPECT_EQ(root_clicks, 0);
}

}  // namespace
}  // namespace gctest
