// Map label tests: the world map fixture with a UI package of label designs, the clock set
// to a server time, and steps of whole seconds on the manual clock.
#pragma once

#include <string>

#include "engine/ui/ui_package.h"
#include "host/frame/gc_time.h"
#include "host/worldmap/grid_ui_mgr.h"
#include "tests/worldmap/worldmap_fixture.h"

namespace gctest {

class LabelsFixture : public WorldMapFixture {
 protected:
  void SetUp() override {
    WorldMapFixture::SetUp();
    app.Write("resources/UI/world.json", R"({"name": "world", "components": {
      "city": {"children": [{"type": "image", "name": "bg"}, {"type": "graph", "name": "ring"},
                            {"type": "component", "name": "box",
                             "children": [{"type": "text", "name": "time"}]}]},
      "troop_label": {"controllers": [{"name": "panel_type", "pages": ["a", "b", "c"]}],
                      "children": [{"type": "text", "name": "title"},
                                   {"type": "progress", "name": "time_progress"}]}}})");
    engine::ui::UIPackage::AddPackage("UI/world");
    host::GridUIMgr& g = host::GridUIMgr::Instance();
    g.GridUIPackageName = "world";
    g.RemainingTimeName = "time";
    g.CountDownFormatTemp = "{0}|{1}|{2}";
    host::GCTime::Instance().SetServerUnixTime(kNow);
  }
  void TearDown() override {
    engine::ui::UIPackage::RemoveAllPackages();
    WorldMapFixture::TearDown();
  }
  // Runs frames until the clock's second has moved on n times.
  void Seconds(int n) {
    host::GCTime& t = host::GCTime::Instance();
    for (int i = 0; i < n; ++i) {
      const int32_t s = t.ServerUnixTime();
      while (t.ServerUnixTime() == s) Frames(1);
    }
  }
  static constexpr int32_t kNow = 1000000;
};

}  // namespace gctest
