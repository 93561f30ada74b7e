// Sprite clip assets read from archives, with their materials from the same archive.
#include <gtest/gtest.h>

#include "engine/render/mesh_renderer.h"
#include "host/frame/gc_io.h"
#include "host/presentation/sprite_clip_asset.h"
#include "tests/engine/asset_fixture.h"

namespace {

// Packs a clip description and one material into a small archive, loads the clips back through
// host::LoadSpriteAnimationAsset and checks what arrives, as far as the mesh and material that a
// GCSpriteAnimation puts on its object. A refused asset is recognised by two signs together: a
// null result and a line in gc_output.txt. SetUp therefore starts the file log before a test loads
// anything, and Count reads that log afresh at each call.
class SpriteClipAssetTest : public gctest::AssetFixture {
 protected:
  void SetUp() override {
    AssetFixture::SetUp();
    host::GCIO::Instance().StartFileLog();
  }
  // Whatever clip text is passed in, red.mat goes into the same folder, so clips can name it by
  // its bare file name and even an archive of "{}" holds one readable material.
  engine::AssetBundle* Archive(const std::string& clips) {
    src.Write("s/clips.asset", clips);
    src.Write("s/red.mat", R"({"colors": {"_Color": [1, 0, 0]}})");
    return engine::AssetBundle::LoadFromFile(Build("s", "s.ab"));
  }
  std::string Log() const { return data.Read("gc_output.txt"); }
  int Count(const std::string& what) const {
    const std::string log = Log();
    int n = 0;
    for (size_t p = log.find(what); p != std::string::npos; p = log.find(what, p + 1)) ++n;
    return n;
  }
};

TEST_F(SpriteClipAssetTest, ClipsAndMaterialsComeFromTheArchive) {
  engine::AssetBundle* ab = Archive(R"({"materials": ["red.mat", "gone.mat"],
      "sprite_animation_config": [
        {"sprite_mesh_config": [
          {"material_index": 0, "vertice": [[1, 2, 3], [4, 5, 6]], "uv": [[0, 1], [1, 0]]},
          {"material_index": 1, "vertice": [], "uv": []}]},
        {"sprite_mesh_config": []}]})");
  ASSERT_NE(ab, nullptr);
  auto clips = host::LoadSpriteAnimationAsset(*ab, "clips.asset");
  ASSERT_NE(clips, nullptr);
  ASSERT_EQ(clips->sprite_animation_config.size(), 2u);
  const auto& f = clips->sprite_animation_config[0].sprite_mesh_config;
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].vertice[1], engine::Vector3(4, 5, 6));
  EXPECT_EQ(f[0].uv[0], engine::Vector2(0, 1));
  EXPECT_EQ(f[1].material_index, 1);
  // The missing gone.mat keeps an empty slot instead of being dropped, so that material_index
  // values still point at the right entry.
  ASSERT_EQ(clips->materials.size(), 2u);
  ASSERT_NE(clips->materials[0].Get(), nullptr);
  EXPECT_EQ(clips->materials[0]->GetColor("_Color").r, 1);
  EXPECT_EQ(clips->materials[1].Get(), nullptr);

  engine::GameObject* go = engine::SceneManager::Instance().CreateGameObject("figure");
  auto* filter = go->AddComponent<engine::MeshFilter>();
  auto* renderer = go->AddComponent<engine::MeshRenderer>();
  auto* sa = go->AddComponent<host::GCSpriteAnimation>();
  sa->sa_asset = clips;
  // From here the component's sa_asset has to keep the clips and their materials alive by itself.
  clips.reset();
  Frames(2);
  EXPECT_EQ(filter->mesh()->vertices()[0], engine::Vector3(1, 2, 3));
  EXPECT_EQ(renderer->sharedMaterial(), sa->sa_asset->materials[0].Get());
}

TEST_F(SpriteClipAssetTest, UnreadableClipAssetsAreRefusedWithAWarning) {
  const char* bad[] = {
      R"({"sprite_animation_config": [{"sprite_mesh_config": [{"vertice": [[1, 2, 3]]}]}]})",
      R"({"sprite_animation_config": [{"sprite_mesh_config": [{"vertice": [[1, 2]], "uv": [[0, 0]]}]}]})",
      R"({"sprite_animation_config": [7]})",
      R"({"materials": [3]})",
  };
  // Running total: the log is not cleared between passes, so each refused text must add exactly
  // one line.
  int n = 0;
  for (const char* json : bad) {
    // Every pass rebuilds the same s.ab, so the bundle of the previous pass is unloaded first.
    engine::AssetBundle::UnloadAllAssetBundles(true);
    engine::AssetBundle* ab = Archive(json);
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(host::LoadSpriteAnimationAsset(*ab, "clips.asset"), nullptr) << json;
    EXPECT_EQ(Count("GE_EXC [GCSpriteAnimation] clip asset clips.asset: "), ++n) << json;
  }
  engine::AssetBundle::UnloadAllAssetBundles(true);
  // red.mat is in the archive but is no clip asset, which is reported differently from a clip
  // asset that cannot be parsed.
  EXPECT_EQ(host::LoadSpriteAnimationAsset(*Archive("{}"), "red.mat"), nullptr);
  EXPECT_NE(Log().find("GE_EXC [GCSpriteAnimation] no clip asset red.mat"), std::string::npos);
}

}  // namespace
