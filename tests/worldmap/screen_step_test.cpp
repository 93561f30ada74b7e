// The screen step's decorations against a model of the plain pools: leaving tiles give their
// editors and objects back in iteration order, entering tiles take them last in first out,
// and only the objects no entering tile took stay parked in their pools.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <vector>

#include "engine/core/scene.h"
#include "host/worldmap/grid_editor_mgr.h"
#include "host/worldmap/grid_object.h"
#include "host/worldmap/rect_diff.h"
#include "host/worldmap/screen_mgr.h"
#include "tests/worldmap/worldmap_fixture.h"

namespace {

using host::GridEditor;
using host::GridEditorMgr;
using host::GridObject;
using host::GridObjectMgr;
using host::ScreenMgr;
using host::WorldMapMgr;

using Tile = std::pair<int32_t, int32_t>;

// What the map shows and keeps idle, by identity.
struct State {
  std::map<Tile, GridEditor*> editors;
  std::map<Tile, std::vector<GridObject*>> placed;  // per tile, its five slots
  std::vector<GridEditor*> idle_editors;
  std::map<int32_t, std::vector<GridObject*>> idle;  // per template, bottom to top
};

class ScreenStepTest : public gctest::WorldMapFixture {
 protected:
  void SetUp() override {
    WorldMapFixture::SetUp();
    WorldMapMgr::Instance().Init(100, 10);
    WorldMapMgr::Instance().InitScreen(*DownCamera());  // 13 x 17 tiles with the ring
    g.InitSurface(10, "ground");
    g.RegResourceType(2, 30, 30, 36, 34, false);  // the reference area: borders around it
    g.RegResourceType(3, 0, 0, 100, 100, false);
    // Quarters 0 and 1 of the plain value share a template, so that a plain tile's two
    // objects of one pool come back crosswise; every other link key has its own.
    const int32_t shared = Template("plain_01");
    for (int q = 0; q < 4; ++q)
      for (int v = 2; v <= 7; ++v)
        g.RegGridDecorateLinkToStringID(
            v | (q << 8), v == 7 && q < 2
                              ? shared
                              : Template("deco_" + std::to_string(q) + "_" + std::to_string(v)));
  }

  State Now() const {
    State s;
    for (auto& [key, e] : ScreenMgr::Instance().grid_editor_dict.Ordered()) {
      const Tile t{e->grid_x, e->grid_y};
      s.editors[t] = e;
      for (auto& d : e->grid_decorate_info) s.placed[t].push_back(d.grid_object);
    }
    s.idle_editors = g.grid_editor_pool;
    for (auto& [id, pool] : o.grid_prefab_pool)
      for (const host::PooledObject& p : pool.grid_object_pool) s.idle[id].push_back(p.object);
    // (a pool with no idle object has no entry)
    return s;
  }

  // The step from `before` to the centre (gx, gy), done with the plain operations.
  State Expected(const State& before, const host::RectIter& from, const host::RectIter& to) {
    State s = before;
    std::vector<GridObject*> leaving;
    host::wm::ForEachNotIn(from, to, [&](int32_t x, int32_t y) {
      const Tile t{x, y};
      for (GridObject* obj : s.placed[t])
        if (obj) {
          s.idle[obj->ab_path_string_id].push_back(obj);
          leaving.push_back(obj);
        }
      s.idle_editors.push_back(s.editors.at(t));
      s.editors.erase(t);
      s.placed.erase(t);
    });
    host::wm::ForEachNotIn(to, from, [&](int32_t x, int32_t y) {
      const Tile t{x, y};
      EXPECT_FALSE(s.idle_editors.empty()) << "the rectangles only swap tiles here";
      s.editors[t] = s.idle_editors.back();
      s.idle_editors.pop_back();
      std::array<host::GridDecorateInfo, GridEditor::MAX_DECORATE> list{};
      const int n = g.GetGridDecorateOfStringID(x, y, list);
      s.placed[t].assign(GridEditor::MAX_DECORATE, nullptr);
      for (int k = 0; k < n; ++k) {
        auto pool = s.idle.find(list[k].grid_decorate_string_id);
        if (pool == s.idle.end()) continue;  // a new object: checked apart
        s.placed[t][k] = pool->second.back();
        pool->second.pop_back();
        if (pool->second.empty()) s.idle.erase(pool);
      }
    });
    return s;
  }

  // Steps to the centre (gx, gy) and compares the map with the model's step.
  void StepAndCompare(int gx, int gy) {
    const State before = Now();
    const host::RectIter from = ScreenMgr::Instance().screen_rect;
    Centre(gx, gy);
    const State want = Expected(before, from, ScreenMgr::Instance().screen_rect);
    const State got = Now();
    EXPECT_EQ(got.editors, want.editors);
    EXPECT_EQ(got.idle_editors, want.idle_editors);
    EXPECT_EQ(got.idle, want.idle);
    std::set<GridObject*> known;
    for (auto& [id, pool] : before.idle) known.insert(pool.begin(), pool.end());
    for (auto& [t, objs] : before.placed) known.insert(objs.begin(), objs.end());
    for (auto& [t, objs] : want.placed)
      for (size_t k = 0; k < objs.size(); ++k) {
        const GridObject* obj = got.placed.at(t)[k];
        if (objs[k]) {
          EXPECT_EQ(obj, objs[k]) << t.first << "," << t.second << " quarter " << k;
        } else if (obj) {
          EXPECT_FALSE(known.count(const_cast<GridObject*>(obj))) << "only a new object";
        }
        if (k < 4 && got.placed.at(t)[k]) {
          EXPECT_EQ(got.editors.at(t)->grid_decorate_info[k].grid_decorate_string_id,
                    got.placed.at(t)[k]->ab_path_string_id);
        }
      }
    ExpectPositions(got);
  }

  void Centre(int gx, int gy) { WorldMapMgr::Instance().UpdateCameraPosition(Over(gx, gy)); }

  // Every placed object on its quarter, every idle one parked at its height.
  void ExpectPositions(const State& s) const {
    const float g2 = static_cast<float>(WorldMapMgr::Instance().GridSize());
    for (auto& [t, objs] : s.placed)
      for (int k = 0; k < 4; ++k) {
        if (!objs[k]) continue;
        EXPECT_EQ(objs[k]->grid_x, t.first);
        EXPECT_EQ(objs[k]->grid_y, t.second);
        engine::GameObject* go = objs[k]->go.GetLive();
        if (!go) continue;  // a dead object, checked where a test killed it
        const engine::Vector3 p = go->transform().localPosition();
        EXPECT_FLOAT_EQ(p.z, t.first * g2 + ((k / 2) * 0.5f + 0.25f) * g2) << t.first << "," << k;
        EXPECT_FLOAT_EQ(p.x, t.second * g2 + ((k % 2) * 0.5f + 0.25f) * g2) << t.second << "," << k;
      }
    for (auto& [id, pool] : s.idle)
      for (GridObject* obj : pool) {
        engine::GameObject* go = obj->go.GetLive();
        if (!go) continue;  // a dead object, checked where a test killed it
        EXPECT_EQ(go->transform().localPosition(), engine::Vector3(0, 0, 0)) << id;
      }
  }

  GridEditorMgr& g = GridEditorMgr::Instance();
  GridObjectMgr& o = GridObjectMgr::Instance();
};

TEST_F(ScreenStepTest, DecorationsMoveAsThePlainPoolsWouldMoveThem) {
  Centre(50, 50);
  // Fill the pools beyond the screen once, so that later steps reuse objects only.
  Centre(50, 70);
  Centre(70, 70);
  Centre(50, 50);
  const struct {
    int gx, gy;
    const char* what;
  } moves[] = {
      {51, 50, "plain column"},
      {51, 51, "plain row"},
      {50, 51, "back a column"},
      {50, 50, "back a row"},
      {40, 33, "teleport next to the area: borders enter"},
      {41, 33, "a column with border codes"},
      {41, 34, "a row with border codes"},
      {40, 34, "back"},
      {33, 33, "over the area: bare tiles enter"},
      {34, 33, "bare and border tiles leave and enter"},
      {34, 45, "teleport overlapping nothing"},
      {3, 45, "clipped at the world's edge: a column leaves only"},
      {2, 45, "clipped further"},
      {3, 45, "a column enters again"},
      {50, 50, "teleport back"},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.what);
    StepAndCompare(m.gx, m.gy);
  }
}

// The links changed between two steps: the next step shows the new templates, on tiles whose
// code the step before placed as well.
TEST_F(ScreenStepTest, ALinkChangedBetweenStepsIsWhatTheNextStepShows) {
  Centre(50, 50);
  g.RegGridDecorateLinkToStringID(7 | (1 << 8), Template("plain_1"));  // four pools of their own
  StepAndCompare(51, 50);
  StepAndCompare(52, 50);
  g.RegGridDecorateLinkToStringID(7 | (2 << 8), Template("plain_2_again"));
  StepAndCompare(53, 50);
  StepAndCompare(52, 50);
  g.RegGridDecorateLinkToStringID(7 | (3 << 8), Template("plain_01"));  // a pool shared again
  StepAndCompare(53, 50);
  StepAndCompare(53, 51);
}

// A script hid one editor's decorations and changed another's template before the step:
// the hidden slots give nothing back, the changed slot still goes back to its object's pool.
TEST_F(ScreenStepTest, ScriptChangedEditorsLeaveAsThePlainPoolsWouldTakeThem) {
  Centre(50, 50);
  Centre(50, 70);
  Centre(50, 50);
  const host::RectIter from = ScreenMgr::Instance().screen_rect;
  State before = Now();
  // Column x = 44 leaves on the step to the right; rows 42..58.
  GridEditor* hidden = before.editors.at({44, 45});
  hidden->SetShowGridType(false);
  GridEditor* changed = before.editors.at({44, 46});
  changed->grid_decorate_info[2].grid_decorate_string_id = Template("other");
  before = Now();
  Centre(51, 50);
  const State want = Expected(before, from, ScreenMgr::Instance().screen_rect);
  const State got = Now();
  EXPECT_EQ(got.editors, want.editors);
  EXPECT_EQ(got.idle_editors, want.idle_editors);
  EXPECT_EQ(got.idle, want.idle);
  for (auto& [t, objs] : want.placed)
    for (size_t k = 0; k < objs.size(); ++k)
      if (objs[k]) {
        EXPECT_EQ(got.placed.at(t)[k], objs[k]) << t.first << "," << t.second;
      }
  ExpectPositions(got);
}

}  // namespace

namespace {

// Scene objects of decorations destroyed between two steps (the flag only, or deleted too):
// the step hands their records on like the others, never moves a dead object, and places
// the live ones; a later step still finds every live object alive.
TEST_F(ScreenStepTest, DeadDecorationsTravelWithTheirEditorsWithoutBeingMoved) {
  g.RegGridDecorateLinkToStringID(7 | (1 << 8), Template("plain_1"));  // four pools of their own
  Centre(50, 50);
  Centre(51, 50);
  Centre(50, 50);
  auto& scenes = engine::SceneManager::Instance();
  // Column x = 44 leaves on the step to the right (rows 42..58), and its editors come back
  // with their objects in the entering column x = 57 in reverse row order.
  const State before = Now();
  GridObject* flagged = before.placed.at({44, 45})[2];
  GridObject* deleted = before.placed.at({44, 47})[0];
  engine::GameObject* flagged_go = flagged->go.GetLive();
  ASSERT_TRUE(flagged_go && deleted->go.GetLive());
  scenes.Destroy(deleted->go.GetLive());
  scenes.FlushDestroyed();
  ASSERT_EQ(deleted->go.Get(), nullptr);
  scenes.Destroy(flagged_go);  // not deleted before the end of the frame
  ASSERT_NE(flagged->go.Get(), nullptr);
  const engine::Vector3 flagged_at = flagged_go->transform().localPosition();
  StepAndCompare(51, 50);
  const State got = Now();
  EXPECT_EQ(got.placed.at({57, 55})[2], flagged);
  EXPECT_EQ(got.placed.at({57, 53})[0], deleted);
  EXPECT_EQ(flagged->grid_x, 57);
  EXPECT_EQ(deleted->grid_x, 57);
  EXPECT_EQ(flagged_go->transform().localPosition(), flagged_at);
  StepAndCompare(50, 50);
  StepAndCompare(50, 70);  // a teleport: every object parked or moved
  EXPECT_EQ(flagged_go->transform().localPosition(), flagged_at);
}

}  // namespace
