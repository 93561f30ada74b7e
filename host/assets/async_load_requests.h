// Asynchronous loads stepped once per frame from the clock's update callback: the open of
// one asset archive with all its assets (shared by everyone who asks meanwhile), and the
// load of an object template with its dependency archives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "host/assets/prefab_ref.h"
#include "host/frame/delegate.h"

namespace host {

class AsyncLoadABRequest;
class AsyncLoadPrefabRequest;

// Handlers receive the request itself.
using AsyncLoadABCompleteHandler = Delegate<AsyncLoadABRequest*>;
using AsyncLoadPrefabEventHandler = Delegate<AsyncLoadPrefabRequest*>;

enum class AsyncLoadABState : int32_t { None = 0, LoadingAB = 1, LoadingAssets = 2 };
enum class AsyncLoadPrefabState : int32_t {
  None = 0,
  LoadingMainAB = 1,
  LoadingDepAB = 2,
  LoadingMainAsset = 3,
};

class AsyncLoadABRequest : public std::enable_shared_from_this<AsyncLoadABRequest> {
 public:
  explicit AsyncLoadABRequest(std::string path) : ab_path(std::move(path)) {}
  // Starts the open and the per-frame step.
  void LoadAB();
  void Update();
  // Calls the chained handlers at once (an archive that is already open).
  void FinishNow() { Finally(); }
  engine::AssetBundle* ab_ptr() const { return ab.GetLive(); }

  AsyncLoadABCompleteHandler complete_eh;
  AsyncLoadABState state = AsyncLoadABState::None;
  std::string ab_path;
  std::unique_ptr<engine::AssetBundleCreateRequest> ab_create_request;
  engine::WeakRef<engine::AssetBundle> ab;
  std::unique_ptr<engine::AssetBundleRequest> asset_request;

 private:
  void Finally();
  // Holds the request while its step is subscribed.
  std::shared_ptr<AsyncLoadABRequest> self_;
};

class AsyncLoadPrefabRequest : public std::enable_shared_from_this<AsyncLoadPrefabRequest> {
 public:
  AsyncLoadPrefabRequest();
  // Releases the script callables of the handlers still stored.
  ~AsyncLoadPrefabRequest();
  AsyncLoadPrefabRequest(const AsyncLoadPrefabRequest&) = delete;
  AsyncLoadPrefabRequest& operator=(const AsyncLoadPrefabRequest&) = delete;

  // Script-facing fields.
  AsyncLoadPrefabEventHandler complete_eh;
  AsyncLoadPrefabEventHandler progress_eh;
  AsyncLoadPrefabEventHandler error_eh;
  std::string ab_path;
  std::string prefab_name;
  float progress = 0;
  std::shared_ptr<PrefabRef> prefab_ref;
  std::shared_ptr<void> context;  // free for the caller; the host never looks inside

  AsyncLoadPrefabState async_load_state = AsyncLoadPrefabState::None;
  engine::WeakRef<engine::AssetBundle> main_ab;
  int32_t loaded_depend_count = 0;
  std::vector<std::string> depend_list;
  std::unique_ptr<engine::AssetBundleRequest> main_asset_request;

  void Update();

  // Steps of GCPrefab::AsyncLoadPrefab.
  void Begin();
  void OnMainAB(AsyncLoadABRequest* r);
  void OnDependAB(AsyncLoadABRequest* r);

 private:
  void OpenNextDependency();
  void LoadMainAsset();
  void Finish();
  std::shared_ptr<AsyncLoadPrefabRequest> self_;
  bool opening_ = false;
  bool reentered_ = false;
};

}  // namespace host
