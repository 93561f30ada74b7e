// Scene changes: opens a scene archive asynchronously, loads its first scene in replace or
// add mode, reports progress every frame, then closes the archive as the caller asked;
// also unloads a scene by name. One operation at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/scene_loading.h"
#include "host/frame/delegate.h"

namespace host {

class AsyncLoadSceneRequest;
class AsyncUnloadSceneRequest;
using AsyncLoadSceneEventHandler = Delegate<AsyncLoadSceneRequest*>;
using AsyncUnloadSceneEventHandler = Delegate<AsyncUnloadSceneRequest*>;

enum class AsyncLoadSceneState : int32_t { None = 0, LoadAB = 1, Scene = 2, UnloadScene = 3 };
// What happens to the scene archive after a load.
enum class AsyncLoadSceneCompleteHandleType : int32_t {
  none = 0,          // stays open
  unload_false = 1,  // closed, loaded objects kept
  unload_true = 2,   // closed, loaded objects destroyed
};

// Shared with scripts; handlers get the request itself.
class AsyncLoadSceneRequest : public std::enable_shared_from_this<AsyncLoadSceneRequest> {
 public:
  AsyncLoadSceneRequest() = default;
  // Releases the script callables of its handlers (scripts never clear them after a load).
  ~AsyncLoadSceneRequest();
  AsyncLoadSceneRequest(const AsyncLoadSceneRequest&) = delete;
  AsyncLoadSceneRequest& operator=(const AsyncLoadSceneRequest&) = delete;

  AsyncLoadSceneEventHandler complete_eh;
  AsyncLoadSceneEventHandler progress_eh;
  std::string ab_path;
  float progress = 0;
  bool success = false;
  std::shared_ptr<void> context;  // free for the caller
  AsyncLoadSceneCompleteHandleType complete_handle_type = AsyncLoadSceneCompleteHandleType::none;
  engine::LoadSceneMode load_scene_mode = engine::LoadSceneMode::kSingle;
};

class AsyncUnloadSceneRequest : public std::enable_shared_from_this<AsyncUnloadSceneRequest> {
 public:
  AsyncUnloadSceneRequest() = default;
  ~AsyncUnloadSceneRequest();
  AsyncUnloadSceneRequest(const AsyncUnloadSceneRequest&) = delete;
  AsyncUnloadSceneRequest& operator=(const AsyncUnloadSceneRequest&) = delete;

  AsyncUnloadSceneEventHandler complete_eh;
  AsyncUnloadSceneEventHandler progress_eh;
  std::string name;
  float progress = 0;
  bool success = false;
  std::shared_ptr<void> context;
};

class GCSceneMgr {
 public:
  static GCSceneMgr& Instance();

  // Ignored while an operation is under way (the request is never answered).
  void AsyncLoadScene(std::shared_ptr<AsyncLoadSceneRequest> request);
  // Takes the manager over even from a load under way.
  void AsyncUnloadScene(std::shared_ptr<AsyncUnloadSceneRequest> request);
  void Update();

  bool loading = false;
  AsyncLoadSceneState async_load_state = AsyncLoadSceneState::None;
  std::shared_ptr<AsyncLoadSceneRequest> load_scene_request;
  engine::WeakRef<engine::AssetBundle> scene_ab;
  std::unique_ptr<engine::AssetBundleCreateRequest> ab_create_request;
  std::unique_ptr<engine::SceneOperation> async_operation;
  std::shared_ptr<AsyncUnloadSceneRequest> unload_scene_request;

 private:
  GCSceneMgr() = default;
  void Subscribe();
  void Unsubscribe();
  void LoadFinish();
  void UnloadFinish();
};

}  // namespace host
