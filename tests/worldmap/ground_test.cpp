// Ground surfaces and decorations: the border codes, the nine-slice pieces, the block order
// and the ground editors' pools.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "host/worldmap/grid_editor_mgr.h"
#include "host/worldmap/grid_object.h"
#include "host/worldmap/rect_iter.h"
#include "tests/worldmap/worldmap_fixture.h"

namespace {

using host::GridEditorMgr;
using host::ResourceRectInfo;
using host::WorldMapMgr;

class GroundTest : public gctest::WorldMapFixture {
 protected:
  void SetUp() override {
    WorldMapFixture::SetUp();
    WorldMapMgr::Instance().Init(1000, 10);
  }
  GridEditorMgr& g = GridEditorMgr::Instance();
  // Every link key of the quarter values 2..7 points at a template of its own.
  void LinkAll() {
    for (int q = 0; q < 4; ++q)
      for (int v = 2; v <= 7; ++v)
        g.RegGridDecorateLinkToStringID(v | (q << 8), Template(Piece(q, v)));
  }
  static std::string Piece(int q, int v) {
    return "deco_" + std::to_string(q) + "_" + std::to_string(v);
  }
  // Surface pieces of area `id` under the prefix "ground"; piece 5 at height 0.5.
  void SurfacePieces(int id, std::initializer_list<int> pieces) {
    for (int i : pieces)
      Template("ground_" + std::to_string(id) + "_" + std::to_string(i), i == 5 ? 0.5f : 0);
  }
};

TEST_F(GroundTest, DecorationCodesAroundAnArea) {
  ResourceRectInfo area;
  area.start_x = 3;
  area.start_y = 3;
  area.end_x = 7;
  area.end_y = 6;
  const struct {
    int x, y, code;
  } cases[] = {
      {2, 2, 0x6777}, {3, 2, 0x3757}, {4, 2, 0x3737}, {5, 2, 0x3737}, {6, 2, 0x5737},
      {7, 2, 0x7767}, {2, 3, 0x2477}, {2, 4, 0x2277}, {2, 5, 0x4277}, {2, 6, 0x7677},
      {7, 3, 0x7724}, {7, 4, 0x7722}, {7, 5, 0x7742}, {7, 6, 0x7776}, {3, 6, 0x7375},
      {4, 6, 0x7373}, {6, 6, 0x7573}, {1, 4, 0x7777}, {9, 9, 0x7777}, {4, 8, 0x7777},
  };
  for (const auto& c : cases) EXPECT_EQ(area.GetDecorate(c.x, c.y), c.code) << c.x << "," << c.y;
}

TEST_F(GroundTest, EditorsPlaceFourQuarterDecorationsOutsideTheReferenceArea) {
  g.InitSurface(10, "ground");
  g.RegResourceType(3, 3, 3, 7, 6, false);  // the reference: next to last
  g.RegResourceType(4, 100, 100, 110, 110, false);
  LinkAll();
  host::GridEditor* e = g.GetGridEditorFromPool(3, 2);  // code 0x3757
  const int values[4] = {7, 5, 7, 3};
  for (int q = 0; q < 4; ++q) {
    const auto& slot = e->grid_decorate_info[q];
    EXPECT_EQ(slot.grid_decorate_pos_enum, q + 2);
    ASSERT_NE(slot.grid_object, nullptr);
    EXPECT_EQ(host::GCHelp::Instance().GetString(slot.grid_object->ab_path_string_id),
              Piece(q, values[q]) + ".prefab.ab");
  }
  EXPECT_EQ(e->grid_decorate_info[4].grid_object, nullptr);
  // Hidden and shown again; then pooled with every object given back.
  e->SetShowGridType(false);
  EXPECT_EQ(e->grid_decorate_info[0].grid_object, nullptr);
  EXPECT_NE(e->grid_decorate_info[0].grid_decorate_string_id, 0);
  e->SetShowGridType(true);
  EXPECT_NE(e->grid_decorate_info[0].grid_object, nullptr);
  g.BackGridEditorToPool(e);
  EXPECT_EQ(e->grid_decorate_info[0].grid_decorate_string_id, 0);
  EXPECT_EQ(g.GetGridEditorFromPool(4, 4), e);  // inside the reference area: none
  EXPECT_EQ(e->grid_decorate_info[0].grid_object, nullptr);
}

TEST_F(GroundTest, FewerThanTwoAreasOrAMissingLinkGiveNoDecorations) {
  g.InitSurface(10, "ground");
  std::array<host::GridDecorateInfo, 5> slots{};
  EXPECT_EQ(g.GetGridDecorateOfStringID(50, 50, slots), 0);
  g.RegResourceType(3, 3, 3, 7, 6, false);
  EXPECT_EQ(g.GetGridDecorateOfStringID(50, 50, slots), 0);
  g.RegResourceType(4, 100, 100, 110, 110, false);
  g.RegGridDecorateLinkToStringID(0x007, 11);
  g.RegGridDecorateLinkToStringID(0x107, 12);
  EXPECT_EQ(g.GetGridDecorateOfStringID(50, 50, slots), 0);
  EXPECT_EQ(LogCount("GE_EXC [GetGridDecorateOfStringID] LinkError"), 1);
  EXPECT_EQ(slots[0].grid_decorate_string_id, 0);  // no half-filled slots
  EXPECT_EQ(slots[1].grid_decorate_string_id, 0);
  g.RegGridDecorateLinkToStringID(0x207, 13);
  g.RegGridDecorateLinkToStringID(0x307, 14);
  EXPECT_EQ(g.GetGridDecorateOfStringID(50, 50, slots), 4);
  EXPECT_EQ(slots[3].grid_decorate_string_id, 14);
  // A link registered again after lookups points at its new template from then on.
  g.RegGridDecorateLinkToStringID(0x307, 15);
  EXPECT_EQ(g.GetGridDecorateOfStringID(50, 50, slots), 4);
  EXPECT_EQ(slots[3].grid_decorate_string_id, 15);
}

TEST_F(GroundTest, NineSlicePiecesByBandAndOverlapsByRegistrationOrder) {
  g.InitSurface(10, "ground");
  SurfacePieces(2, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  g.RegResourceType(2, 0, 0, 40, 40, false);
  g.RegResourceType(1, 30, 30, 60, 60, false);   // id 1: only the middle piece
  g.RegResourceType(6, 0, 100, 15, 140, false);  // narrower than two blocks along x
  const ResourceRectInfo& a = g.resource_rect_list[0];
  EXPECT_EQ(a.surface_prefab_list.size(), 9u);
  EXPECT_EQ(g.resource_rect_list[1].surface_prefab_list.size(), 1u);
  EXPECT_TRUE(g.resource_rect_list[1].only_middle);
  const struct {
    int x, y, type;
  } cases[] = {
      {0, 0, 6},   {0, 15, 7}, {5, 35, 8},  {15, 0, 3},  {15, 15, 4},
      {15, 39, 5}, {30, 0, 0}, {39, 20, 1}, {35, 35, 2},
  };
  for (const auto& c : cases) {
    int32_t type = -1;
    a.GetSurfacePrefab(c.x, c.y, type);
    EXPECT_EQ(type, c.type | (2 << 8)) << c.x << "," << c.y;
  }
  int32_t type = -1;
  g.resource_rect_list[2].GetSurfacePrefab(7, 120, type);
  EXPECT_EQ(type, 7 | (6 << 8));  // low x band wins over high
  g.resource_rect_list[1].GetSurfacePrefab(45, 45, type);
  EXPECT_EQ(type, 0x100);
  // (35, 35) lies in both areas: the first registered gives the surface.
  host::SurfaceShow* s = g.GetSurfaceFromPool(35, 35);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->type_index, 2 | (2 << 8));
  EXPECT_EQ(g.GetSurfaceFromPool(500, 500), nullptr);  // outside every area: bare
  g.BackSurfaceToPool(s);
  EXPECT_EQ(g.GetSurfaceFromPool(500, 500), nullptr);  // even with an idle surface around
}

TEST_F(GroundTest, ShowSurfaceFillsBlocksInRowOrderAndReleasesTheRest) {
  g.InitSurface(10, "ground");
  SurfacePieces(1, {5});
  WorldMapMgr::Instance().Init(5000, 10);
  g.RegResourceType(1, 0, 0, 5000, 5000, true);
  host::RectIter r;
  r.Reset(106, 6, 11, 6);  // left 95, top 0, right 117, bottom 12
  ASSERT_EQ(r.left, 95);
  ASSERT_EQ(r.bottom, 12);
  g.ShowSurface(r);
  EXPECT_EQ(g.cur_surface_list,
            (std::vector<int32_t>{9, 10, 11, (1 << 16) | 9, (1 << 16) | 10, (1 << 16) | 11}));
  ASSERT_EQ(g.grid_surface_show.size(), 6u);
  WorldMapMgr::Instance().SetGridSize(2);
  engine::GameObject* go = g.grid_surface_show[4]->go.GetLive();  // block (10, 1)
  EXPECT_EQ(go->parent(), g.GridSurfaceRoot());
  EXPECT_EQ(go->transform().localPosition(), engine::Vector3(1 * 10 * 2, 0.5f, 10 * 10 * 2));
  // Blocks above 255 are placed from their own coordinates.
  r.Reset(2605, 605, 0, 0);
  g.ShowSurface(r);
  ASSERT_EQ(g.grid_surface_show.size(), 1u);
  EXPECT_EQ(g.grid_surface_show[0]->go.GetLive()->transform().localPosition(),
            engine::Vector3(600 * 2, 0.5f, 2600 * 2));
  // The new block was filled before the six old ones went back: seven made, six idle.
  EXPECT_EQ(g.grid_surface_pool.at(0x100).size(), 6u);
  r.SetEmpty();
  g.ShowSurface(r);
  EXPECT_TRUE(g.grid_surface_show.empty());
}

TEST_F(GroundTest, ShowSurfaceKeepsTheSurfacesOfBlocksThatStayAndReturnsOnlyTheLeavingOnes) {
  g.InitSurface(10, "ground");
  SurfacePieces(1, {5});
  g.RegResourceType(1, 0, 0, 1000, 1000, true);
  host::RectIter r;
  // Blocks x 10..12, y 10..11; then one block right and one down, then back.
  r.Reset(115, 110, 14, 5);  // tiles 101..129 x 105..115
  g.ShowSurface(r);
  ASSERT_EQ(g.grid_surface_show.size(), 6u);
  const std::vector<host::SurfaceShow*> before = g.grid_surface_show;
  r.Reset(125, 120, 14, 5);  // tiles 111..139 x 115..125: blocks x 11..13, y 11..12
  g.ShowSurface(r);
  const auto key = [](int32_t bx, int32_t by) { return (by << 16) | bx; };
  std::vector<int32_t> keys;
  for (const host::SurfaceShow* s : g.grid_surface_show) keys.push_back(s->index);
  // The staying blocks (11, 11) and (12, 11) first, in their old order, then the new ones.
  EXPECT_EQ(keys, (std::vector<int32_t>{key(11, 11), key(12, 11), key(13, 11), key(11, 12),
                                        key(12, 12), key(13, 12)}));
  EXPECT_EQ(g.grid_surface_show[0], before[4]);
  EXPECT_EQ(g.grid_surface_show[1], before[5]);
  // New blocks were filled before the leaving four went back: the four new ones were made.
  EXPECT_EQ(g.grid_surface_pool.at(0x100).size(), 4u);
  // Back again: the four idle surfaces serve the four blocks that return.
  r.Reset(115, 110, 14, 5);
  g.ShowSurface(r);
  keys.clear();
  for (const host::SurfaceShow* s : g.grid_surface_show) keys.push_back(s->index);
  EXPECT_EQ(keys, (std::vector<int32_t>{key(11, 11), key(12, 11), key(10, 10), key(11, 10),
                                        key(12, 10), key(10, 11)}));
  EXPECT_EQ(g.grid_surface_pool.at(0x100).size(), 4u);
  // Each placed on its own block (the height is what the piece has at that moment).
  const float g10 = static_cast<float>(10 * WorldMapMgr::Instance().GridSize());
  for (const host::SurfaceShow* s : g.grid_surface_show) {
    const engine::Vector3 p = s->go.GetLive()->transform().localPosition();
    EXPECT_EQ(p.x, static_cast<float>(s->index >> 16) * g10);
    EXPECT_EQ(p.z, static_cast<float>(s->index & 0xFFFF) * g10);
  }
}

// A decoration's scene object destroyed by a script (at once, or also deleted at the end of the
// frame), while placed or while idle: its pool still hands the record out and takes it back,
// the dead object is never moved, and the tile's other quarters are placed as usual.
TEST_F(GroundTest, DecorationsWhoseSceneObjectsDiedStayInTheirPoolsUntouched) {
  g.InitSurface(10, "ground");
  g.RegResourceType(3, 3, 3, 7, 6, false);
  g.RegResourceType(4, 100, 100, 110, 110, false);
  LinkAll();
  auto& scenes = engine::SceneManager::Instance();
  // Each case kills the plain decoration of another quarter (another template's pool).
  const struct {
    int quarter;
    bool deleted, while_idle;
  } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
  bool killed[4] = {};
  for (const auto& c : cases) {
    host::GridEditor* e = g.GetGridEditorFromPool(50, 50);  // plain: value 7 in every quarter
    host::GridObject* dead = e->grid_decorate_info[c.quarter].grid_object;
    ASSERT_NE(dead, nullptr);
    engine::GameObject* go = dead->go.GetLive();
    if (c.while_idle) g.BackGridEditorToPool(e);
    scenes.Destroy(go);
    if (c.deleted) scenes.FlushDestroyed();
    killed[c.quarter] = true;
    const engine::Vector3 parked = c.deleted ? engine::Vector3{} : go->transform().localPosition();
    if (!c.while_idle) g.BackGridEditorToPool(e);
    for (int x = 60; x < 62; ++x) {
      host::GridEditor* f = g.GetGridEditorFromPool(x, 50);
      for (int q = 0; q < 4; ++q) {
        host::GridObject* o = f->grid_decorate_info[q].grid_object;
        ASSERT_NE(o, nullptr) << c.quarter << " " << q;
        EXPECT_EQ(o->grid_x, x);
        if (q == c.quarter) {
          EXPECT_EQ(o, dead) << "the idle record on top of its pool";
        }
        if (killed[q]) {
          EXPECT_EQ(o->go.GetLive(), nullptr);
          continue;
        }
        engine::GameObject* live = o->go.GetLive();
        ASSERT_NE(live, nullptr) << c.quarter << " " << q;
        const engine::Vector3 p = live->transform().localPosition();
        EXPECT_FLOAT_EQ(p.z, x * 2 + ((q / 2) * 0.5f + 0.25f) * 2) << c.quarter << " " << q;
        EXPECT_FLOAT_EQ(p.x, 50 * 2 + ((q % 2) * 0.5f + 0.25f) * 2) << c.quarter << " " << q;
      }
      g.BackGridEditorToPool(f);
    }
    if (!c.deleted) {
      EXPECT_EQ(go->transform().localPosition(), parked) << c.quarter;
    }
  }
}

}  // namespace
