// Golden pictures of the things the renderer draws: a textured quad, a depth-sorted pair, a
// line renderer, a Chinese label on a world-space panel, and a screen UI panel over a scene.
#include <gtest/gtest.h>

#include "engine/render/snapshot.h"
#include "engine/ui/ui_panel.h"
#include "tests/render/golden.h"
#include "tests/render/scene_fixture.h"

namespace gctest {
namespace {

using engine::Color;
using engine::Vector3;

// 4 x 4 red and white squares with one green corner, so that a flipped or turned texture
// shows.
engine::Image Checker() {
  engine::Image img(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      uint8_t* p = img.At(x, y);
      const bool red = (x + y) % 2 == 0;
      p[0] = 255, p[1] = red ? 0 : 255, p[2] = red ? 0 : 255, p[3] = 255;
    }
  uint8_t* corner = img.At(0, 0);  // the top-left texel
  corner[0] = 0, corner[1] = 200, corner[2] = 0;
  return img;
}

class GoldenTest : public SceneFixture {};

TEST_F(GoldenTest, TexturedQuadWithVertexColours) {
  engine::Material* m = NewMaterial(Color{1, 1, 1, 1});
  m->SetTexture("_MainTex", NewTexture(Checker()));
  AddMesh("Quad", Vector3(-2.5f, 0, 0), Vector3(4, 4, 1), m);
  // A mesh of its own with a colour per corner, untextured.
  auto mesh = std::make_unique<engine::Mesh>("gradient");
  mesh->SetVertices({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}});
  mesh->SetColors({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}});
  mesh->SetTriangles({0, 2, 1, 0, 3, 2});
  engine::MeshRenderer* r = AddMesh("Quad", Vector3(2.5f, 0, 0), Vector3(1), nullptr);
  r->gameObject()->GetComponent<engine::MeshFilter>()->SetMesh(mesh.get());
  EXPECT_TRUE(MatchesGolden(Picture(), "textured_quad"));
}

TEST_F(GoldenTest, DepthSortedPair) {
  // Opaque: the far one is added last and must still be hidden where they overlap.
  AddMesh("Cube", Vector3(-1.5f, 0, -1), Vector3(3), NewMaterial(Color{0.9f, 0.2f, 0.2f, 1}));
  AddMesh("Quad", Vector3(-3.5f, 1.5f, 3), Vector3(4), NewMaterial(Color{0.2f, 0.3f, 0.9f, 1}));
  // Blended: the near one is added first and must still be drawn over the far one.
  AddMesh("Quad", Vector3(2.5f, -0.5f, 0), Vector3(3), NewMaterial(Color{1, 1, 0, 0.6f}));
  AddMesh("Quad", Vector3(3.5f, 0.5f, 2), Vector3(3), NewMaterial(Color{0, 1, 1, 0.6f}));
  camera->transform().SetRotation(engine::EulerDegrees(Vector3(0, -10, 0)));
  EXPECT_TRUE(MatchesGolden(Picture(), "depth_sorted_pair"));
}

TEST_F(GoldenTest, LineRendererWidthAndColour) {
  engine::GameObject* go = engine::SceneManager::Instance().CreateGameObject("line");
  auto* line = go->AddComponent<engine::LineRenderer>();
  line->SetPositionCount(3);
  line->SetPosition(0, Vector3(-6, -2, 0));
  line->SetPosition(1, Vector3(0, 2, 2));
  line->SetPosition(2, Vector3(6, -2, 0));
  line->startWidth = 0.3f;
  line->endWidth = 1.2f;
  line->startColor = Color{1, 0, 0, 1};
  line->endColor = Color{1, 1, 0, 1};
  EXPECT_TRUE(MatchesGolden(Picture(), "line_renderer"));
}

TEST_F(GoldenTest, ChineseLabelOnWorldPanel) {
  AddPackage("labels", R"({"city": {"size": [120, 24], "children": [
      {"type": "image", "name": "bg", "size": [120, 24], "color": [0, 0, 0, 0.5]},
      {"type": "richtext", "name": "name", "xy": [4, 4], "fontSize": 16,
       "text": "主城 <font color=#ffd700>Lv.5</font>"}]}})");
  AddMesh("Plane", Vector3(0, -2, 0), Vector3(16, 1, 8), NewMaterial(Color{0.3f, 0.6f, 0.3f, 1}));
  engine::GameObject* go = engine::SceneManager::Instance().CreateGameObject("label");
  go->transform().SetPosition(Vector3(-3, 1, 0));
  go->transform().SetLocalScale(Vector3(0.05f));
  auto* panel = go->AddComponent<engine::ui::UIPanel>();
  panel->packageName = "labels";
  panel->componentName = "city";
  panel->CreateUI();
  ASSERT_NE(panel->ui(), nullptr);
  EXPECT_TRUE(MatchesGolden(Picture(), "chinese_label"));
}

TEST_F(GoldenTest, ScreenPanelOverScene) {
  AddPackage("hud", R"({"bar": {"size": [150, 30], "children": [
      {"type": "image", "name": "bg", "size": [150, 30], "color": [0.1, 0.1, 0.4, 0.8]},
      {"type": "progress", "name": "hp", "xy": [5, 18], "size": [140, 8], "max": 100, "value": 60},
      {"type": "text", "name": "title", "xy": [5, 2], "fontSize": 12, "color": [1, 1, 1],
       "text": "HP 60/100"}]}})");
  engine::Material* m = NewMaterial(Color{1, 1, 1, 1});
  m->SetTexture("_MainTex", NewTexture(Checker()));
  AddMesh("Plane", Vector3(0, -2, 2), Vector3(14, 1, 10), m);
  auto hud = engine::ui::UIPackage::CreateObject("hud", "bar");
  ASSERT_NE(hud, nullptr);
  hud->SetPosition(5, 5);
  engine::ui::UIRoot::Instance().AddChild(std::move(hud));
  EXPECT_TRUE(MatchesGolden(engine::SceneRenderer::DrawScreen(), "screen_panel"));
}

}  // namespace
}  // namespace gctest
