// Grid objects: where on the tile each position places them, and their pools per template.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "host/worldmap/grid_object.h"
#include "tests/worldmap/worldmap_fixture.h"

namespace {

using host::GridObject;
using host::GridObjectMgr;
using host::WorldMapMgr;

class GridObjectTest : public gctest::WorldMapFixture {
 protected:
  GridObjectMgr& g = GridObjectMgr::Instance();
};

TEST_F(GridObjectTest, PositionsOnTheTileWithGridYAlongSceneX) {
  const int32_t id = Template("tree", 0.25f);
  struct Case {
    int32_t grid_size, pos;
    engine::Vector3 local;
  } const cases[] = {
      {2, 0, {10, 0.25f, 6}},       {2, 1, {11, 0.25f, 7}},       {3, 1, {16, 0.25f, 10}},
      {2, 2, {10.5f, 0.25f, 6.5f}}, {2, 3, {11.5f, 0.25f, 6.5f}}, {2, 4, {10.5f, 0.25f, 7.5f}},
      {2, 5, {11.5f, 0.25f, 7.5f}},
  };
  for (const Case& c : cases) {
    WorldMapMgr::Instance().SetGridSize(c.grid_size);
    GridObject* o = g.GetGridObjectFromPool(id, 3, 5, c.pos);
    engine::GameObject* go = o->go.GetLive();
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->parent(), g.GridObjectRoot());
    const engine::Vector3 p = go->transform().localPosition();
    EXPECT_FLOAT_EQ(p.x, c.local.x) << c.pos;
    EXPECT_FLOAT_EQ(p.y, c.local.y) << c.pos;
    EXPECT_FLOAT_EQ(p.z, c.local.z) << c.pos;
    g.BackGridObjectToPool(o);
    EXPECT_EQ(go->transform().localPosition(), engine::Vector3(0, 0.25f, 0));
  }
  // One object served every case.
  EXPECT_EQ(g.grid_prefab_pool.at(id).grid_object_pool.size(), 1u);
}

TEST_F(GridObjectTest, PoolsPerTemplateKeepTemplateAndHeight) {
  const int32_t tree = Template("tree", 0.5f), rock = Template("rock", 2);
  GridObject* a = g.GetGridObjectFromPool(tree, 1, 1, 0);
  GridObject* b = g.GetGridObjectFromPool(rock, 1, 1, 0);
  EXPECT_NE(a, b);
  g.BackGridObjectToPool(a);
  g.BackGridObjectToPool(b);
  GridObject* again = g.GetGridObjectFromPool(rock, 9, 4, 0);
  EXPECT_EQ(again, b);
  EXPECT_EQ(again->ab_path_string_id, rock);
  EXPECT_FLOAT_EQ(again->go.GetLive()->transform().localPosition().y, 2);
  EXPECT_EQ(again->grid_x, 9);
  EXPECT_EQ(g.grid_prefab_pool.at(tree).grid_object_pool.size(), 1u);
}

TEST_F(GridObjectTest, AMissingTemplateWarnsOnceAndGivesEmptyObjects) {
  const int32_t id = Id("missing.prefab.ab");
  GridObject* a = g.GetGridObjectFromPool(id, 0, 0, 1);
  GridObject* b = g.GetGridObjectFromPool(id, 1, 0, 1);
  ASSERT_TRUE(a->go.GetLive() && b->go.GetLive());
  EXPECT_EQ(a->go.GetLive()->transform().childCount(), 0);
  EXPECT_EQ(LogCount("GE_EXC, GridPrefab load perfab id(" + std::to_string(id) +
                     ") path(missing.prefab.ab) is null"),
            1);
  GridObject stray;
  stray.ab_path_string_id = 12345;
  g.BackGridObjectToPool(&stray);
  EXPECT_EQ(
      LogCount("GE_EXC GridPrefabMgr::BackGameObjeToPool can not find ab_path_string_id(12345)"),
      1);
}

}  // namespace
