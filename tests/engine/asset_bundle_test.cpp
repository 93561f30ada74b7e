/*
 * Builds asset archives on disk and checks what AssetBundle and SceneLoading make of them, from
 * opening and listing to loading, unloading and failing. The usual path writes source files under
 * src, turns them into an archive with Build, opens it and looks up assets by their built names;
 * malformed archives are written directly with WriteZip instead. Asynchronous requests move on as
 * Frames steps the engine, so those tests count frames against AsyncFrameCosts. Failures surface
 * as null results plus lines in engine_log, which loops over bad input clear before each case so
 * that its single line can be checked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_store.h"
#include "engine/assets/loaded_assets.h"
#include "engine/assets/prefab.h"
#include "engine/assets/scene_loading.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "tests/engine/asset_fixture.h"

namespace {

using engine::AssetBundle;

class AssetBundleTest : public gctest::AssetFixture {
 protected:
  // A folder with one asset of every kind and a scene.
  std::string BuildAllKinds() {
    // Gives six assets and one scene. The prefab has a component and a nested child, and the
    // .pack.json file turns into an asset whose built name drops that suffix.
    src.Write("all/ui/Panel.prefab",
              R"({"name": "Panel", "components": [{"type": "Camera", "fields": {"depth": 3}}],
                  "children": [{"name": "Child", "position": [1, 2, 3]}]})");
    src.Write("all/ui/big.png", gctest::PngBytes(64, 32));
    src.Write("all/ui/Panel.prefab@dep.bytes.pack.json", R"(["-a.ab", "b.ab"])");
    src.Write("all/layout.asset", R"({"rows": 4})");
    // 4000 samples at 8000 per second make a clip of 0.5 seconds, the length the listing test
    // expects.
    src.Write("all/click.wav", gctest::WavBytes(8000, 4000));
    src.Write("all/note.txt", "hello");
    src.Write("all/Battle.scene", R"({"roots": [{"name": "Ground"}]})");
    return Build("all", "all.ab", "Assets/Resources/");
  }
};

TEST_F(AssetBundleTest, ListsAndLoadsEveryKindByItsBuiltName) {
  std::string path = BuildAllKinds();
  AssetBundle* ab = AssetBundle::LoadFromFile(path);
  ASSERT_NE(ab, nullptr);
  // The order is by byte value, so capitals come before small letters: ui/Panel.prefab precedes
  // ui/big.png. The scene is left out here and appears only among the scene paths.
  EXPECT_EQ(ab->GetAllAssetNames(),
            (std::vector<std::string>{
                "Assets/Resources/click.wav", "Assets/Resources/layout.asset",
                "Assets/Resources/note.txt", "Assets/Resources/ui/Panel.prefab",
                "Assets/Resources/ui/Panel.prefab@dep.bytes", "Assets/Resources/ui/big.png"}));
  EXPECT_EQ(ab->GetAllScenePaths(), std::vector<std::string>{"Assets/Resources/Battle.scene"});

  // Lookups ignore case; loading twice gives the same object.
  auto* tex = dynamic_cast<engine::Texture*>(ab->LoadAsset("assets/resources/ui/BIG.png"));
  ASSERT_NE(tex, nullptr);
  // Packs both sizes into one comparison: 64 * 1000 + 32 = 64032, so swapped or wrong dimensions
  // fail.
  EXPECT_EQ(tex->width() * 1000 + tex->height(), 64032);
  EXPECT_EQ(ab->LoadAsset("Assets/Resources/ui/big.png"), tex);
  // A name the archive does not hold gives null without an error line; the empty log checked at
  // the end of this test depends on that.
  EXPECT_EQ(ab->LoadAsset("Assets/Resources/missing.png"), nullptr);

  auto* deps = dynamic_cast<engine::BytesAsset*>(
      ab->LoadAsset("assets/resources/ui/panel.prefab@dep.bytes"));
  ASSERT_NE(deps, nullptr);
  // The source was a JSON list, but the asset holds the packed bytes, so the expectation is built
  // with the same packing helper rather than compared with the JSON text.
  EXPECT_EQ(deps->text(), gctest::PackStrings({"-a.ab", "b.ab"}));
  auto* clip = dynamic_cast<engine::AudioClip*>(ab->LoadAsset("Assets/Resources/click.wav"));
  ASSERT_NE(clip, nullptr);
  EXPECT_FLOAT_EQ(clip->length(), 0.5f);
  auto* data = dynamic_cast<engine::DataAsset*>(ab->LoadAsset("Assets/Resources/layout.asset"));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->fields()["rows"], 4);

  std::vector<engine::Asset*> all = ab->LoadAllAssets();
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[5], tex);  // manifest order, cached objects
  EXPECT_TRUE(engine_log.empty());
}

TEST_F(AssetBundleTest, AnOpenFileCannotBeOpenedAgainUntilUnloaded) {
  std::string path = BuildAllKinds();
  AssetBundle* ab = AssetBundle::LoadFromFile(path);
  ASSERT_NE(ab, nullptr);
  EXPECT_EQ(AssetBundle::LoadFromFile(path), nullptr);
  // Spells the same file with an extra "/./", so the check for an open file cannot be a plain
  // comparison of the path strings.
  EXPECT_EQ(AssetBundle::LoadFromFile(data.path() + "/./all.ab"), nullptr);
  EXPECT_TRUE(LogHas("already open"));
  ab->Unload(false);
  // No frame runs between Unload and this count: the archive stops counting as open, and its path
  // becomes free, at once.
  EXPECT_EQ(AssetBundle::LoadedCount(), 0);
  EXPECT_NE(AssetBundle::LoadFromFile(path), nullptr);
}

// Counts this process's descriptors through Linux's /proc. The directory iterator holds one itself
// while it runs, but that adds the same one to each count, so differences between two counts stay
// right.
size_t OpenFileCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A device allows about a thousand open files: however many archives are in use, only a
// bounded number of files stays open for them, and every archive still reads.
TEST_F(AssetBundleTest, ManyOpenArchivesKeepABoundedNumberOfFilesOpen) {
  // Must stay well above kBound: with one descriptor kept per archive, 200 would be open and the
  // limit of 64 extra would be exceeded.
  constexpr int kArchives = 200;
  const std::string manifest =
      R"({"format": 1, "assets": [{"name": "a.txt", "kind": "text", "entry": "assets/0",)"
      R"( "size": 1}], "scenes": []})";
  for (int i = 0; i < kArchives; ++i)
    gctest::WriteZip(data.File("many_a" + std::to_string(i) + ".ab"),
                     {{"manifest.json", manifest}, {"assets/0", "x"}});
  // Taken after the zips are written and before the first one is opened, so the later difference
  // comes from the open archives.
  const size_t before = OpenFileCount();
  std::vector<AssetBundle*> open;
  for (int i = 0; i < kArchives; ++i) {
    open.push_back(AssetBundle::LoadFromFile(data.File("many_a" + std::to_string(i) + ".ab")));
    ASSERT_NE(open.back(), nullptr) << i;
  }
  constexpr size_t kBound = 64;
  EXPECT_LE(OpenFileCount(), before + kBound);
  // With at most 64 extra descriptors for 200 archives, at least 136 archives have no file of
  // their own open at this point, and their loads must still succeed. The oldest ones are read
  // first.
  for (AssetBundle* ab : open) {
    auto* text = dynamic_cast<engine::BytesAsset*>(ab->LoadAsset("a.txt"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "x");
  }
  EXPECT_TRUE(engine_log.empty());
}

TEST_F(AssetBundleTest, UnloadFlagDecidesWhetherLoadedAndInstantiatedObjectsGo) {
  std::string path = BuildAllKinds();
  // Unload(false) drops only the archive, leaving the prefab and its instance alive; Unload(true)
  // takes all three.
  for (bool flag : {false, true}) {
    AssetBundle* ab = AssetBundle::LoadFromFile(path);
    ASSERT_NE(ab, nullptr);
    // Weak references are taken before unloading because the raw pointers may dangle afterwards,
    // while these can still be asked whether their object lives.
    engine::WeakRef<AssetBundle> ab_ref(ab);
    auto* prefab = dynamic_cast<engine::Prefab*>(ab->LoadAsset("Assets/Resources/ui/Panel.prefab"));
    ASSERT_NE(prefab, nullptr);
    engine::WeakRef<engine::Asset> prefab_ref(prefab);
    engine::WeakRef<engine::GameObject> instance(prefab->Instantiate());
    ab->Unload(flag);
    // One frame passes before the checks, so objects whose destruction is put off to the frame's
    // end are gone too.
    Frames(1);
    EXPECT_FALSE(ab_ref) << flag;
    EXPECT_EQ(static_cast<bool>(prefab_ref), !flag);
    EXPECT_EQ(static_cast<bool>(instance), !flag);
    // Comes after the checks, since the false round still expects a living prefab, and before the
    // next round opens the same path.
    engine::AssetStore::Instance().Reset();
  }
}

TEST_F(AssetBundleTest, AsyncOpenAndLoadsFinishOverLaterFramesWithProgress) {
  std::string path = BuildAllKinds();
  auto open = AssetBundle::LoadFromFileAsync(path);
  std::vector<float> progress;
  int frames = 0;
  // Progress is sampled before each frame, so an open costing three frames would give three
  // samples, all from before it finished. The finished value of exactly 1 is therefore read
  // separately.
  while (!open->isDone()) {
    progress.push_back(open->progress());
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(frames, engine::AsyncFrameCosts::Get().open_archive);
  EXPECT_EQ(progress.front(), 0.f);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_LT(progress.back(), 1.f);
  EXPECT_EQ(open->progress(), 1.f);
  AssetBundle* ab = open->assetBundle();
  ASSERT_NE(ab, nullptr);

  auto all = ab->LoadAllAssetsAsync();
  EXPECT_FALSE(all->isDone());
  EXPECT_EQ(all->asset(), nullptr);
  // The frame cost is per request, not per asset: all six assets are ready after the same number
  // of frames as the single load below.
  Frames(engine::AsyncFrameCosts::Get().load_asset);
  ASSERT_TRUE(all->isDone());
  EXPECT_EQ(all->allAssets().size(), 6u);
  // For a request covering many assets, asset() gives the first in manifest order; before the
  // request finished it was null.
  EXPECT_EQ(all->asset()->name(), "Assets/Resources/click.wav");

  auto one = ab->LoadAssetAsync("Assets/Resources/note.txt");
  Frames(engine::AsyncFrameCosts::Get().load_asset);
  // Asynchronous and direct loads share one cached object, so the pointers must match.
  EXPECT_EQ(one->asset(), ab->LoadAsset("Assets/Resources/note.txt"));

  // An open of a file that is already open finishes with no archive.
  auto again = AssetBundle::LoadFromFileAsync(path);
  // The refused open has to be finished within two frames rather than stay pending.
  Frames(2);
  EXPECT_TRUE(again->isDone());
  EXPECT_EQ(again->assetBundle(), nullptr);
}

TEST_F(AssetBundleTest, TemplatesBuildComponentsAndWarnAboutWhatTheyCannotUse) {
  // Mixes usable and unusable parts: a wrongly typed field, an unknown component and a scale that
  // is not a list. Each must be skipped with a warning while the rest of the tree is still built.
  src.Write("t/Hero.prefab", R"({"name": "Hero", "layer": 5, "position": [1, 0, 2],
    "components": [
      {"type": "Camera", "fields": {"depth": 2, "fieldOfView": "wide"}},
      {"type": "NoSuchThing"}],
    "children": [{"name": "Arm", "active": false, "scale": "big"}]})");
  // Built without a prefix, so the asset's name is just its path inside the folder t.
  AssetBundle* ab = AssetBundle::LoadFromFile(Build("t", "t.ab"));
  ASSERT_NE(ab, nullptr);
  auto* prefab = dynamic_cast<engine::Prefab*>(ab->LoadAsset("Hero.prefab"));
  ASSERT_NE(prefab, nullptr);
  engine::GameObject* go = prefab->Instantiate();
  EXPECT_EQ(go->name(), "Hero(Clone)");
  EXPECT_EQ(go->layer(), 5);
  EXPECT_EQ(go->transform().localPosition(), engine::Vector3(1, 0, 2));
  auto* cam = go->GetComponent<engine::Camera>();
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->depth, 2);
  EXPECT_EQ(cam->fieldOfView, 60);  // the bad value keeps the default
  ASSERT_EQ(go->transform().childCount(), 1);
  engine::GameObject& arm = go->transform().GetChild(0)->gameObject();
  EXPECT_FALSE(arm.activeSelf());
  // The unusable scale leaves the default of 1 on each axis.
  EXPECT_EQ(arm.transform().localScale(), engine::Vector3(1));
  EXPECT_TRUE(LogHas("'Hero.prefab'") && LogHas("unknown component type 'NoSuchThing'"));
  EXPECT_TRUE(LogHas("field 'fieldOfView' is not a number"));
  EXPECT_TRUE(LogHas("field 'scale' is not a list of 3 numbers"));
  // Counts instantiated trees, not objects: Hero and its child Arm together are one instance.
  EXPECT_EQ(prefab->LiveInstanceCount(), 1);
}

// Archives that must not open: each gives null and an error line naming the file, and
// leaves nothing open.
TEST_F(AssetBundleTest, BadArchivesGiveNullAndAnErrorNamingTheFile) {
  // The good archive supplies the bytes for the truncated case, and opening it at the end shows
  // that the failures before it did not block later opens.
  std::string good = BuildAllKinds();
  std::string good_bytes = data.Read("all.ab");
  // Wraps an asset list in an otherwise valid manifest, so the list, or its match with the zip's
  // entries, is the only thing a case gets wrong.
  auto manifest = [](const std::string& assets) {
    return R"({"format": 1, "assets": )" + assets + R"(, "scenes": []})";
  };
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> entries;  // empty: raw bytes below
    std::string raw;
    const char* reason;
  };
  // Each case breaks one rule. The oversized one declares 4 * 268435456 + 1 = 1073741825 bytes
  // although its entry holds a single byte, so the limit applies to the sum of declared sizes. "A"
  // and "a" count as the same name because lookups ignore case.
  const Case cases[] = {
      {"garbage", {}, "this is not a zip file at all", "Not a zip archive"},
      {"truncated", {}, good_bytes.substr(0, good_bytes.size() / 2), ""},
      {"no manifest", {{"assets/0", "x"}}, "", "manifest.json is missing"},
      {"manifest not json", {{"manifest.json", "{nope"}}, "", "not valid JSON"},
      {"manifest not object", {{"manifest.json", "[1]"}}, "", "not an object"},
      {"wrong format", {{"manifest.json", R"({"format": 7, "assets": []})"}}, "", "format"},
      {"no asset list", {{"manifest.json", R"({"format": 1})"}}, "", "lists no assets"},
      {"unknown kind",
       {{"manifest.json", manifest(R"([{"name": "a", "kind": "x", "entry": "e", "size": 1}])")},
        {"e", "1"}},
       "",
       "unknown asset kind"},
      {"missing entry",
       {{"manifest.json", manifest(R"([{"name": "a", "kind": "text", "entry": "e", "size": 1}])")}},
       "",
       "is missing"},
      {"entry larger than declared",
       {{"manifest.json", manifest(R"([{"name": "a", "kind": "text", "entry": "e", "size": 2}])")},
        {"e", "much longer than two bytes"}},
       "",
       "declared size"},
      {"negative size",
       {{"manifest.json", manifest(R"([{"name": "a", "kind": "text", "entry": "e", "size": -1}])")},
        {"e", ""}},
       "",
       "bad size"},
      {"more bytes than allowed",
       {{"manifest.json",
         manifest(R"([{"name": "a", "kind": "text", "entry": "e", "size": 268435456},
                      {"name": "b", "kind": "text", "entry": "e", "size": 268435456},
                      {"name": "c", "kind": "text", "entry": "e", "size": 268435456},
                      {"name": "d", "kind": "text", "entry": "e", "size": 268435456},
                      {"name": "f", "kind": "text", "entry": "e", "size": 1}])")},
        {"e", "1"}},
       "",
       "too many bytes"},
      {"same name twice",
       {{"manifest.json", manifest(R"([{"name": "A", "kind": "text", "entry": "e", "size": 1},
                                       {"name": "a", "kind": "text", "entry": "e", "size": 1}])")},
        {"e", "1"}},
       "",
       "listed twice"},
  };
  for (const Case& c : cases) {
    engine_log.clear();
    // The case's index in the array gives each archive its own path, so an error line naming the
    // path can only belong to this case.
    std::string path = data.File(std::string("bad-") + std::to_string(&c - cases) + ".ab");
    // data.Write takes a name relative to the data folder, so the folder and its slash are cut
    // off; WriteZip takes the full path.
    if (c.entries.empty())
      data.Write(path.substr(data.path().size() + 1), c.raw);
    else
      gctest::WriteZip(path, c.entries);
    EXPECT_EQ(AssetBundle::LoadFromFile(path), nullptr) << c.label;
    // Stops the test unless there is exactly one line, because the checks below index
    // engine_log[0].
    ASSERT_EQ(engine_log.size(), 1u) << c.label;
    EXPECT_NE(engine_log[0].find(path), std::string::npos) << c.label;
    EXPECT_NE(engine_log[0].find(c.reason), std::string::npos) << c.label << ": " << engine_log[0];
    EXPECT_EQ(AssetBundle::LoadedCount(), 0) << c.label;
  }
  // The same bytes from memory fail the same way.
  EXPECT_EQ(AssetBundle::LoadFromMemory(std::vector<uint8_t>(10, 7), "mem"), nullptr);
  EXPECT_NE(AssetBundle::LoadFromFile(good), nullptr);
}

// Content is parsed when an asset is loaded, not when the archive opens: the open succeeds with
// six broken assets inside, and each load then fails by itself.
TEST_F(AssetBundleTest, BadAssetContentGivesNullAndAnErrorNamingTheArchive) {
  struct Case {
    const char* name;
    const char* kind;
    std::string content;
  } const cases[] = {
      {"a.prefab", "prefab", "{not json"},
      {"b.prefab", "prefab", R"({"children": 3})"},
      {"c.prefab", "prefab", std::string(100, '[') + std::string(100, ']')},
      {"d.png", "texture", "PNG? no"},
      {"e.asset", "data", "[1, 2]"},
      {"f.audio", "audio", R"({"length": "long"})"},
  };
  nlohmann::json items = nlohmann::json::array();
  std::vector<std::pair<std::string, std::string>> entries;
  for (const Case& c : cases) {
    // The size comes from the real content, so the declared-size check passes and only the content
    // can be at fault.
    items.push_back(
        {{"name", c.name}, {"kind", c.kind}, {"entry", c.name}, {"size", c.content.size()}});
    entries.emplace_back(c.name, c.content);
  }
  // The manifest is the last entry in the zip and has no scene list; the archive must open all the
  // same.
  entries.emplace_back("manifest.json", nlohmann::json{{"format", 1}, {"assets", items}}.dump());
  std::string path = data.File("content.ab");
  gctest::WriteZip(path, entries);
  AssetBundle* ab = AssetBundle::LoadFromFile(path);
  ASSERT_NE(ab, nullptr);
  for (const Case& c : cases) {
    engine_log.clear();
    EXPECT_EQ(ab->LoadAsset(c.name), nullptr) << c.name;
    ASSERT_EQ(engine_log.size(), 1u) << c.name;
    EXPECT_NE(engine_log[0].find(path), std::string::npos) << engine_log[0];
    EXPECT_NE(engine_log[0].find(c.name), std::string::npos) << engine_log[0];
  }
  // Assets that fail to load are left out of the result, which is empty rather than a list of six
  // nulls.
  EXPECT_TRUE(ab->LoadAllAssets().empty());
}

}  // namespace

namespace {

class SceneLoadingTest : public gctest::AssetFixture {};

TEST_F(SceneLoadingTest, ScenesLoadFromOpenArchivesAndBadOnesFail) {
  src.Write("s/Town.scene", R"({"roots": [{"name": "Hall", "components": [{"type": "Camera"}]}]})");
  src.Write("s/Broken.scene", R"({"roots": [{"name": "A", "children": {"x": 1}}]})");
  // Broken.scene does not stop the archive from opening; its fault shows only when that scene is
  // loaded.
  ASSERT_NE(AssetBundle::LoadFromFile(Build("s", "s.ab", "Assets/Scenes/")), nullptr);
  auto& sm = engine::SceneManager::Instance();
  // Keep and Old differ only in the DontDestroyOnLoad mark, so what happens to them in the
  // single-mode load below comes down to that mark.
  engine::GameObject* keep = sm.CreateGameObject("Keep");
  sm.DontDestroyOnLoad(keep);
  sm.CreateGameObject("Old");

  auto load = engine::SceneLoading::LoadSceneAsync("Assets/Scenes/Town.scene",
                                                   engine::LoadSceneMode::kSingle);
  int frames = 0;
  // The cap of 20 frames makes a load that never finishes fail the count below instead of hanging
  // the test.
  while (!load->isDone() && frames < 20) {
    EXPECT_LT(load->progress(), 1.f);
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(frames, engine::AsyncFrameCosts::Get().load_scene);
  EXPECT_TRUE(load->succeeded());
  Frames(1);
  EXPECT_NE(sm.Find("Hall"), nullptr);
  EXPECT_NE(sm.Find("Keep"), nullptr);
  EXPECT_EQ(sm.Find("Old"), nullptr);
  // The scene was loaded by its full path but is found by its short name, which is also what the
  // unload below uses.
  ASSERT_NE(sm.GetScene("Town"), nullptr);

  // A broken scene and one that no open archive holds fail, leaving the loaded one.
  for (const char* name : {"Broken", "Nowhere"}) {
    // Cleared for each name, so the one line expected afterwards comes from this load. Broken is
    // found in the archive but has an object where its children list belongs; Nowhere is not found
    // at all.
    engine_log.clear();
    auto bad = engine::SceneLoading::LoadSceneAsync(name, engine::LoadSceneMode::kAdditive);
    Frames(engine::AsyncFrameCosts::Get().load_scene);
    ASSERT_TRUE(bad->isDone());
    EXPECT_FALSE(bad->succeeded()) << name;
    ASSERT_EQ(engine_log.size(), 1u);
    EXPECT_NE(engine_log[0].find(name), std::string::npos) << engine_log[0];
  }
  EXPECT_NE(sm.Find("Hall"), nullptr);
  auto unload = engine::SceneLoading::UnloadSceneAsync("Town");
  Frames(engine::AsyncFrameCosts::Get().unload_scene);
  EXPECT_TRUE(unload->isDone() && unload->succeeded());
  // As after the load, one more frame passes before checking that the scene's objects are gone.
  // Keep outlives the unload because it no longer belongs to a scene being replaced or removed.
  Frames(1);
  EXPECT_EQ(sm.Find("Hall"), nullptr);
  EXPECT_NE(sm.Find("Keep"), nullptr);
}

}  // namespace
