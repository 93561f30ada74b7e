// Map labels: placement, pools per component, countdowns from the server time, the table of
// timed labels and its warnings, and the sorting layers labels are built in.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/render/sorting_layer.h"
#include "engine/ui/display_settings.h"
#include "engine/ui/ui_kinds.h"
#include "engine/ui/ui_panel.h"
#include "host/presentation/billboard.h"
#include "tests/worldmap/labels_fixture.h"

namespace {

using host::GridUI;
using host::GridUIMgr;
using host::WorldMapMgr;

class GridUITest : public gctest::LabelsFixture {
 protected:
  GridUIMgr& g = GridUIMgr::Instance();
  const int32_t city = Id("city");
  static std::string Time(GridUI* ui) {
    return engine::ui::FindChildInDepth(*ui->UI(), "time")->asTextField()->text();
  }
};

TEST_F(GridUITest, PlacesOnTheTileWithOffsetsAlongSceneAxes) {
  GridUI* ui = g.GetGridUIFromPool(city, 3, 5, 0.5f, -0.25f, 0, 4);
  engine::GameObject* go = ui->go.GetLive();
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->parent(), g.GridUIRoot());
  EXPECT_EQ(go->transform().localPosition(), engine::Vector3(10.5f, 0, 5.75f));
  EXPECT_EQ(ui->ui_panel->appliedSortingOrder(), 4) << "applied at once";
  EXPECT_TRUE(ui->UI()->visible());
  EXPECT_TRUE(g.time_grid_ui_dict.empty()) << "no countdown without an end time";
  g.BackGridUIToPool(ui);
  EXPECT_EQ(go->transform().localPosition(), engine::Vector3(0));
  EXPECT_EQ(g.GetGridUIFromPool(city, 1, 1, 0, 0, 0, 0), ui) << "pooled per component";
  EXPECT_NE(g.GetGridUIFromPool(city, 1, 1, 0, 0, 0, 0), ui);
}

TEST_F(GridUITest, CountsDownEachSecondAndHidesAtZero) {
  struct Case {
    int32_t remaining;
    const char* text;
  } const cases[] = {{3725, "1|2|5"}, {59, "0|0|59"}, {7322, "2|2|2"}};
  for (const Case& c : cases) {
    GridUI* ui = g.GetGridUIFromPool(city, 2, 2, 0, 0, kNow + c.remaining, 0);
    EXPECT_EQ(Time(ui), c.text) << "right from the start";
    g.BackGridUIToPool(ui);
  }
  GridUI* ui = g.GetGridUIFromPool(city, 2, 2, 0, 0, kNow + 2, 0);
  EXPECT_EQ(Time(ui), "0|0|2");
  Seconds(1);
  EXPECT_EQ(Time(ui), "0|0|1");
  Seconds(1);
  EXPECT_FALSE(ui->UI()->visible());
  EXPECT_EQ(g.time_grid_ui_dict.size(), 1u) << "a hidden label stays in the table";
  g.BackGridUIToPool(ui);
  EXPECT_TRUE(g.time_grid_ui_dict.empty());
  EXPECT_FALSE(LogContains("GE_EXC")) << "giving it back is silent";
  // The next use shows it again.
  EXPECT_TRUE(g.GetGridUIFromPool(city, 2, 2, 0, 0, 0, 0)->UI()->visible());
}

TEST_F(GridUITest, PastEndTimeHidesAndNeverEntersTheTable) {
  for (int32_t end : {kNow, kNow - 100}) {
    GridUI* ui = g.GetGridUIFromPool(city, 4, 4, 0, 0, end, 0);
    EXPECT_FALSE(ui->UI()->visible()) << end;
    EXPECT_EQ(ui->end_time, 0);
    EXPECT_TRUE(g.time_grid_ui_dict.empty());
    g.BackGridUIToPool(ui);
  }
  EXPECT_FALSE(LogContains("GE_EXC"));
}

TEST_F(GridUITest, SecondTimedLabelOnOneKeyReplacesTheFirst) {
  GridUI* first = g.GetGridUIFromPool(city, 3, 5, 0, 0, kNow + 50, 0);
  GridUI* second = g.GetGridUIFromPool(city, 3, 5, 0, 0, kNow + 90, 0);
  EXPECT_EQ(LogCount("GE_EXC repeat add time grid ui(3, 5, city)"), 1);
  g.BackGridUIToPool(first);
  EXPECT_EQ(LogCount("GE_EXC repeat remove time grid ui(3, 5, city)"), 1);
  EXPECT_EQ(LogCount("GE_EXC can not remove time grid ui(3, 5, city)"), 0);
  ASSERT_EQ(g.time_grid_ui_dict.size(), 1u);
  EXPECT_EQ(g.time_grid_ui_dict.begin()->second, second);
  // A label under no key at all logs both warnings.
  g.RemoveTimeGridUI(9, 9, city, first);
  EXPECT_EQ(LogCount("GE_EXC can not remove time grid ui(9, 9, city)"), 1);
  EXPECT_EQ(LogCount("GE_EXC repeat remove time grid ui(9, 9, city)"), 1);
  // A label whose component has no pool is cleared but not pooled.
  GridUI stray(Id("troop_label"));
  g.BackGridUIToPool(&stray);
  EXPECT_EQ(LogCount("GE_EXC GridUIMgr::BackGridUIToPool can not find pool"), 1);
}

TEST_F(GridUITest, BuildsInTheWorldLayersAndRevertsTheSettings) {
  g.ImageShaderName = "world_ui_shader";
  auto& settings = engine::ui::DisplaySettings::Instance();
  settings.SetImageShader("screen_shader");
  g.Layer = 9;
  GridUI* ui = g.GetGridUIFromPool(city, 0, 0, 0, 0, 0, 0);
  const auto layer = [&](const char* name) {
    return engine::ui::FindChildInDepth(*ui->UI(), name)->sortingLayerID;
  };
  EXPECT_EQ(layer("bg"), engine::SortingLayer::NameToID("world_image"));
  EXPECT_EQ(layer("ring"), engine::SortingLayer::NameToID("world_image"));
  EXPECT_EQ(layer("time"), engine::SortingLayer::NameToID("world_text"));
  EXPECT_NE(engine::SortingLayer::NameToID("world_text"), 0);
  EXPECT_EQ(engine::ui::FindChildInDepth(*ui->UI(), "bg")->shader, "world_ui_shader");
  EXPECT_EQ(settings.imageShader(), "screen_shader");
  EXPECT_EQ(settings.SortingLayer(engine::ui::DisplayClass::Image), 0);
  EXPECT_EQ(ui->go.GetLive()->layer(), 9);
  // The billboard turns the label once.
  Frames(1);
  EXPECT_EQ(ui->go.GetLive()->GetComponent<host::Billboard>(), nullptr);
  g.Set3DUIFrontSortingLayer();
  EXPECT_EQ(settings.SortingLayer(engine::ui::DisplayClass::TextField),
            engine::SortingLayer::NameToID("world_text_1"));
  g.Revert3DUISortingLayer();
}

TEST_F(GridUITest, ViewsPlaceTheirLabelsFromTheMapPool) {
  WorldMapMgr::Instance().Init(100, 10);
  host::View* v = host::ViewMgr::Instance().AddView(0, 0);
  host::GridUI* ui = v->AddGridUI(1, 2, city, 5000, 0, kNow + 10, 3);
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->go.GetLive()->transform().localPosition(), engine::Vector3(4.5f, 0, 2));
  EXPECT_EQ(g.time_grid_ui_dict.size(), 1u);
  host::ViewMgr::Instance().RemoveView(0, 0);
  EXPECT_TRUE(g.time_grid_ui_dict.empty());
  EXPECT_EQ(g.grid_ui_pool.at(city).size(), 1u);
}

}  // namespace
