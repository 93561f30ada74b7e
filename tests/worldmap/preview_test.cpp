// The world map preview: layouts from data assets become pieces of template instances at
// their layout positions; and the text that follows a 3D point on screen.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/component_registry.h"
#include "engine/assets/prefab.h"
#include "engine/core/scene.h"
#include "host/presentation/billboard.h"
#include "host/worldmap/world_map_preview.h"
#include "tests/worldmap/worldmap_fixture.h"

namespace {

using host::WorldMapPreviewConfig;
using host::WorldMapPreviewItem;
using host::WorldMapPreviewPosFlag;

// Checks how preview layouts turn into scene objects, and how a text object tracks a point through
// a camera. Layouts are written as archives, a config component names them, and the first frame
// starts the component, which builds the pieces under one root called preview_root. The tests then
// look the pieces up by path and compare local positions. Archives and cameras have to exist
// before that first frame, since the start reads them.
class PreviewTest : public gctest::WorldMapFixture {
 protected:
  void Layout(const std::string& name, const std::string& json) {
    MakeArchive(name + ".asset.ab", {{name + ".asset", json}});
  }
  // Gives null both when the root is absent and when the path under it is, so a test can assert
  // that a piece was not made.
  static engine::GameObject* Find(const std::string& path) {
    engine::GameObject* root = engine::SceneManager::Instance().Find("preview_root");
    if (!root) return nullptr;
    engine::Transform* t = root->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
  }
};

struct PlaceCase {
  WorldMapPreviewPosFlag flag;
  float dx, dz;
  engine::Vector3 expected;
};

TEST(PreviewItemTest, PositionsFollowThePositionFlag) {
  // For tile (3, 4) the grid flags scale by a tile size of 2: the centre is 3 * 2 + 1 + 0.25 =
  // 7.25 and 4 * 2 + 1 - 0.5 = 8.5, while grid_zero gives the corner (6, 8). The normal flag adds
  // the deltas to the plain position: 3.25 and 3.5.
  const PlaceCase cases[] = {
      {WorldMapPreviewPosFlag::grid_center, 0.25f, -0.5f, {7.25f, 0, 8.5f}},
      {WorldMapPreviewPosFlag::normal, 0.25f, -0.5f, {3.25f, 0, 3.5f}},
      {WorldMapPreviewPosFlag::grid_zero, 0, 0, {6, 0, 8}},
  };
  for (const PlaceCase& c : cases) {
    WorldMapPreviewItem item;
    item.pos_flag = c.flag;
    item.pos_x = 3;
    item.pos_z = 4;
    item.delta_x = c.dx;
    item.delta_z = c.dz;
    EXPECT_EQ(WorldMapPreviewConfig::ItemPosition(item), c.expected) << static_cast<int>(c.flag);
  }
}

TEST_F(PreviewTest, LayoutsBecomePiecesAndSkipWhatCannotBeOpened) {
  // The height of 1.5 comes back as the y of each placed instance, so it shows that the template's
  // own height is kept.
  Template("tree", 1.5f);
  Layout("a", R"({"pos_x": 10, "pos_z": 20, "items": [
      {"pos_flag": 1, "pos_x": 3, "pos_z": 4, "delta_x": 0.25, "delta_z": -0.5,
       "prefab_path": "tree"},
      {"pos_flag": 0, "pos_x": 3, "pos_z": 4, "prefab_path": "nope"}]})");
  // This layout has no position of its own.
  Layout("b", R"({"items": [{"pos_flag": 0, "pos_x": 1, "pos_z": 2, "prefab_path": "tree"}]})");
  // As a scene names it: a template whose component lists the layouts.
  engine::ComponentRegistry::Instance().Register<WorldMapPreviewConfig>("WorldMapPreviewConfig");
  MakeArchive("preview.prefab.ab",
              {{"preview.prefab", R"({"name": "preview", "components": [{"type":
                  "WorldMapPreviewConfig", "fields": {"config": ["a", "missing", "b"]}}]})"}});
  auto* prefab =
      dynamic_cast<engine::Prefab*>(host::GCPrefab::Instance().LoadPrefab("preview.prefab.ab"));
  ASSERT_NE(prefab, nullptr);
  auto* config = prefab->Instantiate()->GetComponent<WorldMapPreviewConfig>();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->config, (std::vector<std::string>{"a", "missing", "b"}));
  Frames(1);
  engine::GameObject* piece0 = Find("piece_0");
  ASSERT_NE(piece0, nullptr);
  // Pieces are numbered by their place in the config list, so the missing layout leaves a gap and
  // "b" stays piece_2.
  EXPECT_EQ(Find("piece_1"), nullptr);
  ASSERT_NE(Find("piece_2"), nullptr);
  EXPECT_EQ(piece0->transform().localPosition(), engine::Vector3(10, 0, 20));
  // The item with the unknown template is skipped and logged, while its neighbour in the same
  // layout is still placed.
  ASSERT_EQ(piece0->transform().childCount(), 1);
  EXPECT_EQ(piece0->transform().GetChild(0)->localPosition(), engine::Vector3(7.25f, 1.5f, 8.5f));
  EXPECT_EQ(Find("piece_2")->transform().GetChild(0)->localPosition(), engine::Vector3(1, 1.5f, 2));
  EXPECT_TRUE(LogHas("[PreviewEditor] UnknownPrefab[nope]"));

  // A second start in the same scene adds to the same root.
  config->ShowView();
  int roots = 0;
  // Counts the roots by hand, because a lookup by name returns one object and would hide a
  // duplicate.
  for (auto& r : engine::SceneManager::Instance().ActiveScene().roots())
    if (r->name() == "preview_root") ++roots;
  EXPECT_EQ(roots, 1);
}

TEST_F(PreviewTest, TheStartTakesTheMainCameraRotation) {
  // The camera is made before the frame that starts the component, so the start can find it.
  engine::Camera* cam = DownCamera();
  auto* config = engine::SceneManager::Instance()
                     .CreateGameObject("preview")
                     ->AddComponent<WorldMapPreviewConfig>();
  Frames(1);
  const engine::Quaternion q = cam->gameObject()->transform().rotation();
  EXPECT_NEAR(config->target_rotation.x, q.x, 1e-6f);
  EXPECT_NEAR(config->target_rotation.w, q.w, 1e-6f);
  // Billboards turn to it.
  EXPECT_NEAR(host::Billboard::TargetQuaternion().x, q.x, 1e-6f);
  EXPECT_NEAR(host::Billboard::TargetQuaternion().w, q.w, 1e-6f);
  // The root is made even though this config lists no layouts.
  EXPECT_NE(engine::SceneManager::Instance().Find("preview_root"), nullptr);
}

TEST_F(PreviewTest, TheTextFollowsItsPointOnScreen) {
  engine::Camera* cam = DownCamera();
  engine::GameObject* label = engine::SceneManager::Instance().CreateGameObject("label");
  engine::GameObject* point = engine::SceneManager::Instance().CreateGameObject("point");
  point->transform().SetPosition(engine::Vector3(0, 0, 0));
  auto* t = point->AddComponent<host::WorldMapText>();
  t->text = label;
  Frames(1);
  EXPECT_EQ(label->transform().position(), engine::Vector3(0));  // no camera: no move
  t->com_camera = cam;
  Frames(1);
  EXPECT_NEAR(t->screen_pos.x, 400, 1e-3f);
  EXPECT_NEAR(t->screen_pos.y, 300, 1e-3f);
  // The depth is dropped: the label is placed in screen units, with z exactly 0.
  EXPECT_EQ(t->screen_pos.z, 0);
  EXPECT_EQ(label->transform().position(), t->screen_pos);
}

}  // namespace
