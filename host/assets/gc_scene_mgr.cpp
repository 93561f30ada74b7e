/*
 * Runs scene changes as a small state machine that Update advances once per frame. A load passes
 * through LoadAB and Scene and ends in LoadFinish, while an unload has the single state
 * UnloadScene and ends in UnloadFinish. The frame callback is attached when an operation starts
 * and removed when it finishes. The request, the archive and the engine operation live in fields
 * of the one manager, so a new operation replaces what the previous one left there.
 */
#include "host/assets/gc_scene_mgr.h"

#include "host/assets/asset_bundle_loading.h"
#include "host/assets/gc_prefab.h"
#include "host/frame/error.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "host/script/gc_python.h"

namespace host {

namespace {
void WarnLoadSceneFailed(const std::string& ab_path) {
  GCIO::Instance().WriteLine("GE_EXC [GCSceneMgr] LoadSceneFailed [" + ab_path + "]");
}
template <class Handler>
void Drop(Handler& h) {
  // The script handle is disposed of while the delegate still holds it, because clearing first
  // would leave nothing to release.
  GCPython::Instance().TryDisposePythonHandle(h);
  h = {};
}
}  // namespace

AsyncLoadSceneRequest::~AsyncLoadSceneRequest() {
  Drop(complete_eh);
  Drop(progress_eh);
}

AsyncUnloadSceneRequest::~AsyncUnloadSceneRequest() {
  Drop(complete_eh);
  Drop(progress_eh);
}

GCSceneMgr& GCSceneMgr::Instance() {
  static GCSceneMgr* m = new GCSceneMgr;
  return *m;
}

void GCSceneMgr::Subscribe() {
  GCTime& t = GCTime::Instance();
  // At most once, also when an unload takes over from a load.
  EmptyDelegate step = EmptyDelegate::Member<&GCSceneMgr::Update>(this);
  // Removing and adding again leaves exactly one entry and keeps the other subscribers of the
  // frame callback.
  t.SetUpdateCallback((t.UpdateCallback() - step) + step);
}

void GCSceneMgr::Unsubscribe() {
  GCTime& t = GCTime::Instance();
  t.SetUpdateCallback(t.UpdateCallback() - EmptyDelegate::Member<&GCSceneMgr::Update>(this));
}

void GCSceneMgr::AsyncLoadScene(std::shared_ptr<AsyncLoadSceneRequest> request) {
  // Returns before any field changes, so the operation under way keeps its request and state.
  if (loading || !request) return;
  load_scene_request = std::move(request);
  loading = true;
  Subscribe();
  std::string real =
      GetAssetBundleRealPath(GCPrefab::Instance().GetGfxABFilePath(load_scene_request->ab_path));
  async_load_state = AsyncLoadSceneState::LoadAB;
  ab_create_request = engine::AssetBundle::LoadFromFileAsync(real);
}

// Does not look at the loading flag. When a load is under way, the state set here stops Update
// from polling it, so its completion handler is not called.
void GCSceneMgr::AsyncUnloadScene(std::shared_ptr<AsyncUnloadSceneRequest> request) {
  if (!request) return;
  loading = true;
  Subscribe();
  unload_scene_request = std::move(request);
  async_load_state = AsyncLoadSceneState::UnloadScene;
  async_operation = engine::SceneLoading::UnloadSceneAsync(unload_scene_request->name);
}

void GCSceneMgr::Update() {
  switch (async_load_state) {
    case AsyncLoadSceneState::LoadAB: {
      AsyncLoadSceneRequest& r = *load_scene_request;
      if (!ab_create_request->isDone()) {
        if (r.progress_eh) {
          // Opening the archive fills the first nine tenths of the progress and loading the scene
          // the last: half open reports 0.45, and half loaded reports 0.95.
          r.progress = ab_create_request->progress() * 0.9f;
          // The copy keeps the callable alive while it runs, even if the handler clears or
          // replaces progress_eh on the request.
          AsyncLoadSceneEventHandler h = r.progress_eh;
          Guard([&] { h(&r); });
        }
        return;
      }
      // Only a weak reference is kept, because LoadFinish or UnloadFinish needs the archive later,
      // after the create request is gone.
      scene_ab = ab_create_request->assetBundle();
      ab_create_request.reset();
      engine::AssetBundle* ab = scene_ab.GetLive();
      std::vector<std::string> scenes;
      if (ab) scenes = ab->GetAllScenePaths();
      // An archive without a scene cannot be loaded from either.
      if (scenes.empty()) {
        WarnLoadSceneFailed(r.ab_path);
        // An archive that failed to open also ends here, with an empty scene list. LoadFinish
        // still calls the completion handler, so the caller learns of the failure through success.
        r.success = false;
        LoadFinish();
        return;
      }
      async_load_state = AsyncLoadSceneState::Scene;
      // Only the first scene of the archive is loaded, and the next Update starts to follow it.
      async_operation = engine::SceneLoading::LoadSceneAsync(scenes.front(), r.load_scene_mode);
      return;
    }
    case AsyncLoadSceneState::Scene: {
      AsyncLoadSceneRequest& r = *load_scene_request;
      if (!async_operation->isDone()) {
        if (r.progress_eh) {
          r.progress = 0.9f + async_operation->progress() * 0.1f;
          AsyncLoadSceneEventHandler h = r.progress_eh;
          Guard([&] { h(&r); });
        }
        return;
      }
      r.success = async_operation->succeeded();
      if (!r.success) WarnLoadSceneFailed(r.ab_path);
      LoadFinish();
      return;
    }
    case AsyncLoadSceneState::UnloadScene: {
      AsyncUnloadSceneRequest& r = *unload_scene_request;
      if (async_operation->isDone()) {
        r.success = async_operation->succeeded();
        UnloadFinish();
        return;
      }
      if (r.progress_eh) {
        r.progress = async_operation->progress();
        AsyncUnloadSceneEventHandler h = r.progress_eh;
        Guard([&] { h(&r); });
      }
      return;
    }
    case AsyncLoadSceneState::None:
      return;
  }
}

void GCSceneMgr::LoadFinish() {
  // Holds the request through the handler, which may start another load and so overwrite
  // load_scene_request.
  std::shared_ptr<AsyncLoadSceneRequest> r = load_scene_request;
  async_load_state = AsyncLoadSceneState::None;
  // The manager is made idle before the handler runs. Otherwise a load started from inside it
  // would be ignored, and unsubscribing afterwards would stop that new load.
  loading = false;
  Unsubscribe();
  async_operation.reset();
  if (r && r->complete_eh) {
    AsyncLoadSceneEventHandler h = r->complete_eh;
    Guard([&] { h(r.get()); });
  }
  // The archive is closed after the handler, which can therefore still use it. With the handle
  // type none it stays open.
  engine::AssetBundle* ab = scene_ab.GetLive();
  if (ab && r) {
    if (r->complete_handle_type == AsyncLoadSceneCompleteHandleType::unload_false)
      ab->Unload(false);
    else if (r->complete_handle_type == AsyncLoadSceneCompleteHandleType::unload_true)
      ab->Unload(true);
  }
}

void GCSceneMgr::UnloadFinish() {
  // As in LoadFinish, the request is held and the manager is idle before the handler runs, so the
  // handler can start the next operation.
  std::shared_ptr<AsyncUnloadSceneRequest> r = unload_scene_request;
  async_load_state = AsyncLoadSceneState::None;
  loading = false;
  Unsubscribe();
  async_operation.reset();
  if (r && r->complete_eh) {
    AsyncUnloadSceneEventHandler h = r->complete_eh;
    Guard([&] { h(r.get()); });
  }
  // Closes an archive that an earlier load left open, together with the objects loaded from it.
  if (engine::AssetBundle* ab = scene_ab.GetLive()) ab->Unload(true);
}

}  // namespace host
