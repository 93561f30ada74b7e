/*
 * Scene loads, scene unloads and screen fades are run one frame at a time on the fixture's clock.
 * A scene test sends a request whose handlers write into a SceneCalls, advances frames until the
 * completion handler has run, then checks objects, open archives and log lines. The fade tests put
 * the transition component on a camera and check its callback and the recorded blits. Engine state
 * such as open archives and recorded blits is shared, so tests clear it where a later step depends
 * on it.
 */
#include <gtest/gtest.h>

#include "engine/assets/asset_bundle.h"
#include "engine/render/graphics.h"
#include "host/assets/gc_scene_mgr.h"
#include "host/assets/gc_screen_transition.h"
#include "tests/assets/host_assets_fixture.h"

namespace {

using host::AsyncLoadSceneCompleteHandleType;
using host::AsyncLoadSceneRequest;
using host::AsyncUnloadSceneRequest;
using host::GCSceneMgr;

// Collects what the handlers report. Requests keep a pointer to it, so it must outlive the frames
// in which they run. Completions are counted instead of flagged, so a second call would show.
struct SceneCalls {
  std::vector<float> progress;
  int completes = 0;
  bool success = false;
  engine::WeakRef<engine::Asset> loaded;  // an asset loaded out of the scene archive
  void Progress(AsyncLoadSceneRequest* r) { progress.push_back(r->progress); }
  void Complete(AsyncLoadSceneRequest* r) {
    ++completes;
    success = r->success;
    // The asset is loaded inside the completion handler, while the archive is still open. Its
    // later state shows how the archive was closed: alive after unload_false, gone after
    // unload_true.
    if (engine::AssetBundle* ab = GCSceneMgr::Instance().scene_ab.GetLive())
      loaded = ab->LoadAsset(ab->GetAllAssetNames().front());
  }
  void UnloadProgress(AsyncUnloadSceneRequest* r) { progress.push_back(r->progress); }
  void UnloadComplete(AsyncUnloadSceneRequest* r) {
    ++completes;
    success = r->success;
  }
};

class GCSceneMgrTest : public gctest::HostAssetsFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because it sets the folders in which MakeArchive places the
    // file.
    HostAssetsFixture::SetUp();
    MakeArchive("scene/battle.ab",
                {{"Battle.scene", R"({"roots": [{"name": "Ground", "children": [{"name": "Tree"}]},
                                                {"name": "Sky"}]})"},
                 {"sky.png", gctest::PngBytes(2, 2)}});
    // Marks the scene that was there before: a single-mode load must remove it, while an additive
    // or failed load must keep it.
    engine::SceneManager::Instance().CreateGameObject("OldObject");
  }
  std::shared_ptr<AsyncLoadSceneRequest> Load(const std::string& path, SceneCalls& calls,
                                              AsyncLoadSceneCompleteHandleType type,
                                              engine::LoadSceneMode mode) {
    auto r = std::make_shared<AsyncLoadSceneRequest>();
    r->ab_path = path;
    r->complete_handle_type = type;
    r->load_scene_mode = mode;
    r->complete_eh = host::AsyncLoadSceneEventHandler::Member<&SceneCalls::Complete>(&calls);
    r->progress_eh = host::AsyncLoadSceneEventHandler::Member<&SceneCalls::Progress>(&calls);
    GCSceneMgr::Instance().AsyncLoadScene(r);
    return r;
  }
  std::shared_ptr<AsyncUnloadSceneRequest> Unload(const std::string& name, SceneCalls& calls) {
    auto r = std::make_shared<AsyncUnloadSceneRequest>();
    r->name = name;
    r->complete_eh =
        host::AsyncUnloadSceneEventHandler::Member<&SceneCalls::UnloadComplete>(&calls);
    r->progress_eh =
        host::AsyncUnloadSceneEventHandler::Member<&SceneCalls::UnloadProgress>(&calls);
    GCSceneMgr::Instance().AsyncUnloadScene(r);
    return r;
  }
  // Returns the number of the frame, counted from 1, after which completion was seen, or -1 if n
  // frames were not enough. Callers therefore test for a result above 0.
  int RunUntil(const SceneCalls& calls, int n = 30) {
    for (int i = 1; i <= n; ++i) {
      Frames(1);
      if (calls.completes) return i;
    }
    return -1;
  }
  static engine::GameObject* Find(const char* name) {
    return engine::SceneManager::Instance().Find(name);
  }
};

TEST_F(GCSceneMgrTest, LoadsTheFirstSceneAndClosesTheArchiveAsAsked) {
  struct Case {
    AsyncLoadSceneCompleteHandleType type;
    bool archive_open;
    bool loaded_objects_kept;
  } const cases[] = {
      {AsyncLoadSceneCompleteHandleType::none, true, true},
      {AsyncLoadSceneCompleteHandleType::unload_false, false, true},
      {AsyncLoadSceneCompleteHandleType::unload_true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    SceneCalls calls;
    auto r = Load("scene/battle.ab", calls, c.type, engine::LoadSceneMode::kSingle);
    // The flag is set by the request itself, before any frame has run.
    EXPECT_TRUE(GCSceneMgr::Instance().loading);
    ASSERT_GT(RunUntil(calls), 0);
    EXPECT_EQ(calls.completes, 1);
    EXPECT_TRUE(calls.success && r->success);
    EXPECT_FALSE(GCSceneMgr::Instance().loading);
    // Progress: below 0.9 while the archive opens, then within 0.9 to 1.
    ASSERT_FALSE(calls.progress.empty());
    // Switches on at the first value of 0.9 or more and stays on. Before that, a value such as 0.5
    // passes as below 0.9; afterwards the limit is 1.
    bool scene_stage = false;
    for (float v : calls.progress) {
      if (v >= 0.9f) scene_stage = true;
      EXPECT_TRUE(scene_stage ? v <= 1.f : v < 0.9f) << v;
    }
    EXPECT_TRUE(scene_stage);
    ASSERT_NE(Find("Ground"), nullptr);
    EXPECT_NE(Find("Sky"), nullptr);
    // Created once in SetUp, so the first row removes it and the later rows find it already gone.
    EXPECT_EQ(Find("OldObject"), nullptr);
    EXPECT_NE(Find("GCInit"), nullptr);  // survives scene loads
    EXPECT_EQ(OpenArchives() == 1, c.archive_open);
    EXPECT_EQ(static_cast<bool>(calls.loaded), c.loaded_objects_kept);
    // The first row leaves its archive open on purpose. Without this call the next row would count
    // it and fail its check for zero.
    engine::AssetBundle::UnloadAllAssetBundles(false);
  }
}

TEST_F(GCSceneMgrTest, AnArchiveLeftOpenIsClosedWithItsObjectsByTheNextUnload) {
  SceneCalls calls;
  Load("scene/battle.ab", calls, AsyncLoadSceneCompleteHandleType::none,
       engine::LoadSceneMode::kAdditive);
  ASSERT_GT(RunUntil(calls), 0);
  EXPECT_NE(Find("OldObject"), nullptr);  // added, not replaced
  ASSERT_TRUE(calls.loaded);
  SceneCalls unload;
  // Unloading goes by the scene's name, taken from Battle.scene, and not by the archive path used
  // to load it.
  Unload("Battle", unload);
  ASSERT_GT(RunUntil(unload), 0);
  EXPECT_TRUE(unload.success);
  EXPECT_FALSE(unload.progress.empty());
  EXPECT_EQ(Find("Ground"), nullptr);
  EXPECT_NE(Find("OldObject"), nullptr);
  // The load left the archive open, and the unload closes it together with the asset taken from
  // it, as unload_true would have done at load time.
  EXPECT_EQ(OpenArchives(), 0);
  EXPECT_FALSE(calls.loaded);

  SceneCalls none;
  // An unknown scene name still completes, with success false, so a waiting caller is not left
  // hanging.
  Unload("NoSuchScene", none);
  ASSERT_GT(RunUntil(none), 0);
  EXPECT_FALSE(none.success);
}

TEST_F(GCSceneMgrTest, FailedOpensFinishAtOnceAndBusyLoadsAreDropped) {
  MakeArchive("scene/noscene.ab", {{"x.txt", "x"}});
  for (const char* path : {"scene/absent.ab", "scene/noscene.ab"}) {
    SceneCalls calls;
    auto r = Load(path, calls, AsyncLoadSceneCompleteHandleType::unload_true,
                  engine::LoadSceneMode::kSingle);
    // Completion comes on the very frame the archive open ends, with no scene stage after it. This
    // holds both for a file that does not exist and for an archive without a scene.
    EXPECT_EQ(RunUntil(calls), engine::AsyncFrameCosts::Get().open_archive) << path;
    EXPECT_FALSE(r->success);
    EXPECT_EQ(LogCount(std::string("GE_EXC [GCSceneMgr] LoadSceneFailed [") + path + "]"), 1);
    // The load was in single mode, yet the current scene survives because the failure comes before
    // anything is replaced.
    EXPECT_NE(Find("OldObject"), nullptr);
  }
  engine::AssetBundle::UnloadAllAssetBundles(false);
  SceneCalls first, second;
  Load("scene/battle.ab", first, AsyncLoadSceneCompleteHandleType::unload_true,
       engine::LoadSceneMode::kSingle);
  // Sent before any frame has run, so the first request is still busy.
  Load("scene/battle.ab", second, AsyncLoadSceneCompleteHandleType::unload_true,
       engine::LoadSceneMode::kSingle);
  ASSERT_GT(RunUntil(first), 0);
  // Extra frames give a queued request time to show itself. None does: the second is dropped, its
  // handlers are never called, and a caller must not wait for them.
  Frames(5);
  EXPECT_EQ(second.completes, 0);
  EXPECT_TRUE(second.progress.empty());
}

class TransitionTest : public gctest::HostAssetsFixture {
 protected:
  TransitionTest() : gctest::HostAssetsFixture() {}
  void SetUp() override {
    HostAssetsFixture::SetUp();
    // Blit records are shared by the whole process, so those of an earlier test would upset the
    // counts.
    engine::Graphics::ClearRecorded();
    auto* go = engine::SceneManager::Instance().CreateGameObject("UICamera");
    go->AddComponent<engine::Camera>();
    fx = go->AddComponent<host::GCScreenTransition>();
    // The progress is copied inside the callback because the tests need its value at that moment,
    // not after later frames.
    fx->callback = host::EmptyDelegate::Of(this, nullptr, [this] {
      ++callbacks;
      progress_at_callback = fx->m_Progress;
    });
  }
  host::GCScreenTransition* fx = nullptr;
  int callbacks = 0;
  float progress_at_callback = 0;
};

TEST_F(TransitionTest, AFadeCallsBackOnceOnTheFrameItsTimeRunsOut) {
  Frames(3);  // the never-started blend completes on its first frame with time passing
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(progress_at_callback, 1.f);
  // Forgets the callback of the first, never-started blend, so that the count below belongs to the
  // fade alone.
  callbacks = 0;
  fx->Fade(0.5f);
  int frames = 0;
  // The time left falls below zero on the last frame. The limit of 100 frames stops the loop if it
  // never does.
  while (fx->fade_time >= 0 && frames < 100) {
    EXPECT_EQ(callbacks, 0);
    Frames(1);
    ++frames;
  }
  EXPECT_EQ(frames, 32);  // 16 ms frames: 31 leave 4 ms, the 32nd crosses zero
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(progress_at_callback, 1.f);
  // The component keeps running after the fade, and must not call back again.
  Frames(10);
  EXPECT_EQ(callbacks, 1);
}

TEST_F(TransitionTest, AfterTheCameraImageItBlitsTheNextImageThroughTheMaterial) {
  engine::Texture prev("prev", 4, 4), next("next", 4, 4);
  engine::Material mat("blend", "GC/Transition");
  fx->SetPrevTex(&prev);
  fx->SetNextTex(&next);
  Frames(2);
  // Both images are set by now, so the missing material is the only reason nothing is drawn.
  EXPECT_EQ(engine::Graphics::BlitCount(), 0);  // no material, nothing drawn
  fx->SetMaterial(&mat);
  fx->Fade(1.f);
  Frames(1);
  ASSERT_EQ(engine::Graphics::BlitCount(), 1);
  const engine::BlitRecord& b = engine::Graphics::Recorded().back();
  EXPECT_EQ(b.source_name, "next");
  EXPECT_EQ(b.destination.Get(), nullptr);
  EXPECT_EQ(b.material.Get(), &mat);
  // The next image is the source of the blit, while the previous one reaches the material as a
  // texture property. The material blends the two by _Progress.
  EXPECT_EQ(b.texture_properties.at("_PrevTex"), "prev");
  EXPECT_FLOAT_EQ(b.float_properties.at("_Progress"), fx->m_Progress);
  EXPECT_GT(fx->m_Progress, 0.f);
}

TEST_F(TransitionTest, WithoutImageEffectsTheComponentSwitchesItselfOff) {
  engine::SystemInfo::SetSupportsImageEffects(false);
  engine::Material mat("blend");
  fx->SetMaterial(&mat);
  fx->Fade(0.1f);
  // 20 x 16 ms = 320 ms is well past the 100 ms fade, so the missing callback comes from the
  // component being off and not from too little time.
  Frames(20);
  EXPECT_FALSE(fx->enabled());
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(engine::Graphics::BlitCount(), 0);
  // The setting is global and would switch off the component in tests that run later in the same
  // process.
  engine::SystemInfo::SetSupportsImageEffects(true);
}

}  // namespace
