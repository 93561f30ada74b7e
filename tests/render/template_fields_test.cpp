// Meshes from templates: built-in meshes, materials and their textures found by asset name
// in the open archives, and the sorting fields; each missing name told in an error line.
#include <gtest/gtest.h>

#include "engine/assets/prefab.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/scene_renderer.h"
#include "engine/render/sorting_layer.h"
#include "tests/engine/asset_fixture.h"

namespace gctest {
namespace {

class TemplateFieldsTest : public AssetFixture {
 protected:
  // Packs the folder t into the archive t.ab and instantiates one prefab from it, so a test must
  // write its files under t/ before calling this. The result is null when the archive does not
  // load, or when the asset is absent or not a prefab, since dynamic_cast passes null through.
  engine::GameObject* Instantiate(const std::string& prefab) {
    engine::AssetBundle* ab = engine::AssetBundle::LoadFromFile(Build("t", "t.ab"));
    if (!ab) return nullptr;
    auto* p = dynamic_cast<engine::Prefab*>(ab->LoadAsset(prefab));
    return p ? p->Instantiate() : nullptr;
  }
};

TEST_F(TemplateFieldsTest, MeshRendererTakesMaterialAndTextureByName) {
  src.Write("t/Ground.prefab", R"({"name": "Ground", "components": [
      {"type": "MeshFilter", "fields": {"mesh": "Quad"}},
      {"type": "MeshRenderer", "fields": {"materials": ["ground.mat"],
       "sortingLayerName": "world_text", "sortingOrder": 7}}]})");
  src.Write("t/ground.mat", R"({"shader": "Unlit/Texture", "colors": {"_Color": [1, 0, 0]},
      "textures": {"_MainTex": "black.png"}})");
  src.Write("t/black.png", PngBytes(2, 2));
  engine::GameObject* go = Instantiate("Ground.prefab");
  ASSERT_NE(go, nullptr);
  auto* filter = go->GetComponent<engine::MeshFilter>();
  auto* renderer = go->GetComponent<engine::MeshRenderer>();
  ASSERT_TRUE(filter && renderer);
  // The pointers are compared, not the shapes: the filter must hold the very mesh that BuiltinMesh
  // returns.
  EXPECT_EQ(filter->mesh(), engine::BuiltinMesh("Quad"));
  // The template gives the layer by name, while the renderer stores its id, so the expected value
  // goes through the same lookup.
  EXPECT_EQ(renderer->sortingLayerID, engine::SortingLayer::NameToID("world_text"));
  EXPECT_EQ(renderer->sortingOrder, 7);
  engine::Material* m = renderer->sharedMaterial();
  ASSERT_NE(m, nullptr);
  engine::Texture* t = m->GetTexture("_MainTex");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->pixels(), nullptr);
  EXPECT_EQ(t->pixels()->width, 2);

  // Red times a black texture is black, where the red material alone would show red.
  engine::Application::Instance().SetScreenSize(40, 30);
  // The prefab sets no position, so the quad stays at the origin. An eye at z = -2 looking along
  // +z has it in the middle of the view, at pixel (20, 15) of the 40 x 30 screen.
  engine::GameObject* eye = engine::SceneManager::Instance().CreateGameObject("eye");
  eye->transform().SetPosition(engine::Vector3(0, 0, -2));
  auto* cam = eye->AddComponent<engine::Camera>();
  const engine::Image img = engine::SceneRenderer::DrawCameraImage(*cam);
  const uint8_t* centre = img.At(20, 15);
  // The channels are unsigned, so their sum is 0 only when each one is 0.
  EXPECT_EQ(centre[0] + centre[1] + centre[2], 0);
  // The streamed front() is evaluated only when the expectation fails, that is when the log has a
  // line, so it never touches an empty log.
  EXPECT_TRUE(engine_log.empty()) << engine_log.front();
}

TEST_F(TemplateFieldsTest, TextureMissingFromTheArchivesComesFromTheResources) {
  src.Write("t/Tile.prefab", R"({"name": "Tile", "components": [
      {"type": "MeshFilter", "fields": {"mesh": "Plane"}},
      {"type": "MeshRenderer", "fields": {"materials": ["tile.mat"]}}]})");
  // The material names no shader or colour, and its texture is not among the files under t/. The
  // name must then resolve below the app's resources folder.
  src.Write("t/tile.mat", R"({"textures": {"_MainTex": "ui/tile.png"}})");
  app.Write("resources/ui/tile.png", PngBytes(3, 5));
  engine::GameObject* go = Instantiate("Tile.prefab");
  ASSERT_NE(go, nullptr);
  engine::Material* m = go->GetComponent<engine::MeshRenderer>()->sharedMaterial();
  ASSERT_NE(m, nullptr);
  engine::Texture* t = m->GetTexture("_MainTex");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->pixels(), nullptr);
  // The picture is 3 x 5, so a height of 5 shows that the pixels came from this file and that
  // width and height were not swapped.
  EXPECT_EQ(t->pixels()->height, 5);
  EXPECT_TRUE(engine_log.empty()) << engine_log.front();
}

TEST_F(TemplateFieldsTest, UnknownNamesAreToldAndLeaveNothingToDraw) {
  src.Write("t/Odd.prefab", R"({"name": "Odd", "components": [
      {"type": "MeshFilter", "fields": {"mesh": "Teapot"}},
      {"type": "MeshRenderer", "fields": {"materials": ["absent.mat", "m.mat"]}}]})");
  // This material does exist, and only its texture is missing. That error line shows the second
  // material is still loaded after the first one failed.
  src.Write("t/m.mat", R"({"textures": {"_MainTex": "absent.png"}})");
  engine::GameObject* go = Instantiate("Odd.prefab");
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->GetComponent<engine::MeshFilter>()->mesh(), nullptr);
  auto* renderer = go->GetComponent<engine::MeshRenderer>();
  // A missing material keeps its slot: the count stays 2, and sharedMaterial returns the empty
  // first slot instead of moving m.mat up into it.
  EXPECT_EQ(renderer->materialCount(), 2);
  EXPECT_EQ(renderer->sharedMaterial(), nullptr);
  EXPECT_TRUE(LogHas("no built-in mesh 'Teapot'"));
  EXPECT_TRUE(LogHas("no material 'absent.mat'"));
  EXPECT_TRUE(LogHas("no texture 'absent.png'"));
}

}  // namespace
}  // namespace gctest
