// Inner city labels: entity keys, pooled and unpooled labels and their removal, placement
// from the script properties, and countdowns in the build and progress texts.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/ui/ui_kinds.h"
#include "engine/ui/ui_package.h"
#include "engine/ui/ui_panel.h"
#include "host/frame/gc_help.h"
#include "host/frame/gc_time.h"
#include "host/innercity/inner_city_ui_mgr.h"
#include "tests/assets/host_assets_fixture.h"

namespace {

using host::InnerCityUI;
using host::InnerCityUIMgr;

// The package has one component with a cd text under both build_time and progress, and one with
// neither, so labels are tested with and without countdown texts. Server time starts at kNow, and
// end times are mostly given relative to it.
class InnerCityUITest : public gctest::HostAssetsFixture {
 protected:
  void SetUp() override {
    HostAssetsFixture::SetUp();
    app.Write("resources/UI/city.json", R"({"name": "city", "components": {
      "building": {"children": [
          {"type": "component", "name": "build_time", "children": [{"type": "text", "name": "cd"}]},
          {"type": "component", "name": "progress", "children": [{"type": "text", "name": "cd"}]}]},
      "name_tag": {"children": [{"type": "text", "name": "name"}]}}})");
    engine::ui::UIPackage::AddPackage("UI/city");
    m.InnerCityUIPackageName = "city";
    m.CountDownFormatTemp = "{0}:{1:D2}:{2:D2}";
    host::GCTime::Instance().SetServerUnixTime(kNow);
  }
  // Packages are registered through static calls, so they are removed here to keep them out of the
  // next test. The base fixture goes last, the reverse of SetUp.
  void TearDown() override {
    engine::ui::UIPackage::RemoveAllPackages();
    HostAssetsFixture::TearDown();
  }
  static int32_t Id(const std::string& s) { return host::GCHelp::Instance().RegisterStringId(s); }
  // Runs frames until the server second has changed n times, so it stops on the first frame of a
  // new second. The inner loop ends only because frames move the clock.
  void Seconds(int n) {
    for (int i = 0; i < n; ++i) {
      const int32_t s = host::GCTime::Instance().ServerUnixTime();
      while (host::GCTime::Instance().ServerUnixTime() == s) Frames(1);
    }
  }
  static constexpr int32_t kNow = 2000000;
  InnerCityUIMgr& m = InnerCityUIMgr::Instance();
  // These ids are registered while the fixture is constructed, before SetUp, and have to stay
  // valid through it.
  const int32_t building = Id("building");
  const int32_t name_tag = Id("name_tag");
};

// The key is a sum, not two halves packed side by side: a component of -1 borrows from the upper
// half, which then holds 4 instead of 5. A second label for a key already in use is refused with
// null, whether it is added or created.
TEST_F(InnerCityUITest, KeysFileOneLabelPerEntityAndComponent) {
  EXPECT_EQ(InnerCityUIMgr::GridObjectToKey(5, 9), 5 * (int64_t{1} << 32) + 9);
  EXPECT_EQ(InnerCityUIMgr::GridObjectToKey(5, -1), 5 * (int64_t{1} << 32) - 1);
  InnerCityUI* a = m.AddInnerCityUI(5, building);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(m.AddInnerCityUI(5, building), nullptr);
  EXPECT_EQ(m.CreateInnerCityUI(5, building), nullptr);
  EXPECT_EQ(m.inner_city_ui_dict.size(), 1u);
  InnerCityUI* b = m.AddInnerCityUI(6, building);
  EXPECT_NE(b, a);
  EXPECT_TRUE(a->UI()->visible()) << "reset once on the way out of the pool";
  EXPECT_EQ(a->UIGO()->transform().localScale(), engine::Vector3(0));
}

// Offsets and scale are in ten-thousandths: x is 10 + 0.5, y is 20 - 0.25 and the scale is 1.5.
// The z value is the plain grid y, without the offset. 7322 seconds are 2 hours, 2 minutes and 2
// seconds.
TEST_F(InnerCityUITest, ResetPlacesScalesAndCountsDown) {
  InnerCityUI* ui = m.AddInnerCityUI(1, building);
  ui->_grid_x = 10;
  ui->_grid_y = 20;
  ui->_dx10000 = 5000;
  ui->_dy10000 = -2500;
  ui->_scale_value10000 = 15000;
  ui->_sorting_order = 7;
  ui->_end_time = kNow + 7322;
  ui->Reset();
  EXPECT_EQ(ui->UIGO()->transform().localPosition(), engine::Vector3(10.5f, 19.75f, 20));
  EXPECT_EQ(ui->UIGO()->transform().localScale(), engine::Vector3(1.5f));
  EXPECT_EQ(ui->ui_panel->appliedSortingOrder(), 7);
  ASSERT_NE(ui->cd_text, nullptr);
  ASSERT_NE(ui->progress_cd_text, nullptr);
  EXPECT_EQ(ui->cd_text->text(), "2:02:02");
  EXPECT_EQ(ui->progress_cd_text->text(), "2:02:02");
  Seconds(1);
  EXPECT_EQ(ui->cd_text->text(), "2:02:01");
  // Running out keeps the last text.
  ui->_end_time = host::GCTime::Instance().ServerUnixTime() + 1;
  ui->Reset();
  Seconds(3);
  EXPECT_EQ(ui->cd_text->text(), "0:00:01");
  // An end in the past is dropped.
  ui->_end_time = kNow - 5;
  ui->Reset();
  EXPECT_EQ(ui->_end_time, 0);
}

// The end time lies ahead, so the countdown runs for two seconds with both text pointers null and
// must log no error.
TEST_F(InnerCityUITest, ComponentsWithoutCountdownChildrenStillTick) {
  InnerCityUI* ui = m.AddInnerCityUI(1, name_tag);
  EXPECT_EQ(ui->cd_text, nullptr);
  EXPECT_EQ(ui->progress_cd_text, nullptr);
  ui->_end_time = kNow + 100;
  ui->Reset();
  Seconds(2);
  EXPECT_FALSE(LogContains("Error"));
}

// Removing a pooled label only hides it, and the next add, even for another entity, returns the
// same object.
TEST_F(InnerCityUITest, RemovedLabelsArePooledOrDestroyedNeverOrphaned) {
  InnerCityUI* pooled = m.AddInnerCityUI(1, building);
  m.RemoveInnerCityUI(1, building);
  EXPECT_FALSE(pooled->UI()->visible());
  EXPECT_EQ(m.AddInnerCityUI(2, building), pooled) << "the pooled label comes back";
  // A label made unpooled for a component without a stack is destroyed on removal.
  InnerCityUI* made = m.CreateInnerCityUI(1, name_tag);
  // The game object is fetched before the removal and checked with no frame in between, so the
  // destruction has to show at once.
  engine::GameObject* go = made->UIGO();
  const size_t live = m.LiveCount();
  m.RemoveInnerCityUI(1, name_tag);
  EXPECT_TRUE(go->IsDestroyed());
  EXPECT_EQ(m.LiveCount(), live - 1);
  // DestroyInnerCityUI destroys even a pooled kind.
  engine::GameObject* again = m.CreateInnerCityUI(3, building)->UIGO();
  m.DestroyInnerCityUI(3, building);
  EXPECT_TRUE(again->IsDestroyed());
}

// Pooling has to clear the end time, or a reused label would go on with its former countdown. The
// order in which labels leave the pool is left open, so both pairings pass.
TEST_F(InnerCityUITest, RemoveAllPoolsEveryLabelForReuse) {
  InnerCityUI* a = m.AddInnerCityUI(1, building);
  InnerCityUI* b = m.AddInnerCityUI(2, building);
  a->_end_time = kNow + 50;
  a->Reset();
  m.RemoveAllUI();
  EXPECT_TRUE(m.inner_city_ui_dict.empty());
  EXPECT_EQ(a->_end_time, 0);
  InnerCityUI* c = m.AddInnerCityUI(9, building);
  InnerCityUI* d = m.AddInnerCityUI(10, building);
  EXPECT_TRUE((c == a && d == b) || (c == b && d == a));
}

}  // namespace
