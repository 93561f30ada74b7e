/*
 * Loads a template over several updates: its main archive, the dependencies listed inside it one
 * after another, then the main asset. AsyncLoadPrefabRequest drives these stages and asks GCPrefab
 * for each archive, whose opening an AsyncLoadABRequest carries out. While at work, both hook
 * their Update into GCTime and own themselves through self_, so a caller may let go of them.
 * Finally and Finish undo both and run the completion handlers before clearing the results those
 * handlers read.
 */
#include "host/assets/async_load_requests.h"

#include "engine/assets/loaded_assets.h"
#include "host/assets/asset_bundle_loading.h"
#include "host/assets/gc_prefab.h"
#include "host/frame/error.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "host/script/gc_python.h"

namespace host {

namespace {
// The delegate gets a bare pointer, so Unsubscribe has to run before the object dies; self_
// guarantees that lifetime.
template <class T>
void Subscribe(T* self) {
  GCTime& t = GCTime::Instance();
  t.SetUpdateCallback(t.UpdateCallback() + EmptyDelegate::Member<&T::Update>(self));
}
template <class T>
void Unsubscribe(T* self) {
  GCTime& t = GCTime::Instance();
  t.SetUpdateCallback(t.UpdateCallback() - EmptyDelegate::Member<&T::Update>(self));
}
void DoNothing(AsyncLoadPrefabRequest*) {}
// A dropped handler releases its script callables first (else they are reported as leaks).
void Drop(AsyncLoadPrefabEventHandler& h) {
  GCPython::Instance().TryDisposePythonHandle(h);
  h = {};
}
}  // namespace

// The request must already be held by a shared_ptr, else shared_from_this throws.
void AsyncLoadABRequest::LoadAB() {
  self_ = shared_from_this();
  Subscribe(this);
  std::string real = GetAssetBundleRealPath(GCPrefab::Instance().GetGfxABFilePath(ab_path));
  state = AsyncLoadABState::LoadingAB;
  ab_create_request = engine::AssetBundle::LoadFromFileAsync(real);
}

void AsyncLoadABRequest::Update() {
  // Finally gives up self_, so this copy keeps the object alive until Update returns.
  std::shared_ptr<AsyncLoadABRequest> keep = self_;
  if (state == AsyncLoadABState::LoadingAB) {
    if (!ab_create_request->isDone()) return;
    ab = ab_create_request->assetBundle();
    if (engine::AssetBundle* b = ab.GetLive()) {
      state = AsyncLoadABState::LoadingAssets;
      asset_request = b->LoadAllAssetsAsync();
      return;
    }
    GCIO::Instance().WriteLine("GE_EXC [AsyncLoadABRequest] LoadABError [" + ab_path + "]");
    auto& opens = GCPrefab::Instance().async_load_ab_request;
    // Only this request's own entry goes; another request stored under the same path stays. It is
    // removed before the handlers run, so they no longer find the failed request there.
    if (auto it = opens.find(ab_path); it != opens.end() && it->second.get() == this)
      opens.erase(it);
    Finally();
  } else if (state == AsyncLoadABState::LoadingAssets) {
    if (!asset_request->isDone()) return;
    if (!asset_request->asset())
      GCIO::Instance().WriteLine("GE_EXC [AsyncLoadABRequest] LoadAssetFailed [" + ab_path + "]");
    GCPrefab::Instance().AddAsyncLoadedAB(ab_path, ab.GetLive());
    Finally();
  }
}

void AsyncLoadABRequest::Finally() {
  // The request stays alive until the handlers have run and its fields are cleared.
  std::shared_ptr<AsyncLoadABRequest> keep = std::move(self_);
  Unsubscribe(this);
  // The handlers run from a copy, so one that changes complete_eh does not disturb the call in
  // progress.
  AsyncLoadABCompleteHandler handlers = complete_eh;
  Guard([&] { handlers(this); });
  complete_eh = {};
  state = AsyncLoadABState::None;
  ab_create_request.reset();
  asset_request.reset();
  ab = nullptr;
}

// error_eh starts as a handler that does nothing, so Update can call it without a test.
AsyncLoadPrefabRequest::AsyncLoadPrefabRequest()
    : error_eh(AsyncLoadPrefabEventHandler::Function(&DoNothing)) {}

AsyncLoadPrefabRequest::~AsyncLoadPrefabRequest() {
  Drop(complete_eh);
  Drop(progress_eh);
  Drop(error_eh);
}

// Handlers must be set before this call: a template already loaded completes inside it, without
// self_ or a subscription.
void AsyncLoadPrefabRequest::Begin() {
  GCPrefab& gp = GCPrefab::Instance();
  prefab_name = PathWithoutExtension(ab_path);
  if (auto ref = gp.GetPrefabRef(ab_path)) {
    ref->IncPrefabRefCount();
    prefab_ref = ref;
    AsyncLoadPrefabEventHandler h = complete_eh;
    Guard([&] { h(this); });
    return;
  }
  self_ = shared_from_this();
  Subscribe(this);
  if (ab_path.find('.') == std::string::npos) {
    // A path without extension names no template archive.
    GCIO::Instance().WriteLine("GE_EXC [AsyncLoadPrefabRequest] PathError [" + ab_path + "]");
    Finish();
    return;
  }
  // Set before the call because an archive already open answers inside it, and OnMainAB then moves
  // the state on.
  async_load_state = AsyncLoadPrefabState::LoadingMainAB;
  gp.AsyncLoadAB(ab_path,
                 AsyncLoadABCompleteHandler::Member<&AsyncLoadPrefabRequest::OnMainAB>(this));
}

void AsyncLoadPrefabRequest::OnMainAB(AsyncLoadABRequest* r) {
  std::shared_ptr<AsyncLoadPrefabRequest> keep = self_;
  engine::AssetBundle* ab = r->ab_ptr();
  if (!ab) {
    Finish();
    return;
  }
  GCPrefab& gp = GCPrefab::Instance();
  // Created before any dependency opens, since OnDependAB records each path in it.
  prefab_ref = std::make_shared<PrefabRef>(ab_path);
  main_ab = ab;
  std::string dep_name = engine::ToLowerAscii(gp.GetAssetNameInAB(prefab_name + "@dep.bytes"));
  // A missing list, or an asset of another type, gives null and counts as no dependencies.
  if (auto* deps = dynamic_cast<engine::BytesAsset*>(ab->LoadAsset(dep_name))) {
    try {
      depend_list = GCPrefab::DecodePathList(deps->bytes());
    } catch (const std::exception& e) {
      GCIO::Instance().WriteLine("GE_EXC [AsyncLoadPrefabRequest] BadDependList [" + ab_path +
                                 "] " + e.what());
      // Cleared so that the completion handler does not see a half-built template.
      prefab_ref = nullptr;
      Finish();
      return;
    }
  }
  if (depend_list.empty()) {
    LoadMainAsset();
    return;
  }
  async_load_state = AsyncLoadPrefabState::LoadingDepAB;
  OpenNextDependency();
}

void AsyncLoadPrefabRequest::OpenNextDependency() {
  // Archives that are open already answer at once; a loop instead of recursion keeps a long
  // list of them from growing the stack.
  if (opening_) {
    // Reached when OnDependAB runs inside the loop's own AsyncLoadAB call. With three open
    // archives, the first two answers set reentered_ and the loop goes round again; the third
    // starts the main asset instead and the loop ends. An archive that answers later starts a new
    // loop.
    reentered_ = true;
    return;
  }
  opening_ = true;
  do {
    reentered_ = false;
    GCPrefab::Instance().AsyncLoadAB(
        depend_list[static_cast<size_t>(loaded_depend_count)],
        AsyncLoadABCompleteHandler::Member<&AsyncLoadPrefabRequest::OnDependAB>(this));
  } while (reentered_);
  // A dependency that fails at once runs Finish inside the loop; the calling handler's keep holds
  // the object for this write.
  opening_ = false;
}

void AsyncLoadPrefabRequest::OnDependAB(AsyncLoadABRequest* r) {
  std::shared_ptr<AsyncLoadPrefabRequest> keep = self_;
  if (!r->ab_ptr()) {
    Finish();
    return;
  }
  prefab_ref->AddDependABPath(r->ab_path);
  ++loaded_depend_count;
  if (static_cast<size_t>(loaded_depend_count) < depend_list.size())
    OpenNextDependency();
  else
    LoadMainAsset();
}

void AsyncLoadPrefabRequest::LoadMainAsset() {
  async_load_state = AsyncLoadPrefabState::LoadingMainAsset;
  // The main archive may have been unloaded while the dependencies opened; the null request then
  // counts as a failed load in Update.
  engine::AssetBundle* ab = main_ab.GetLive();
  main_asset_request =
      ab ? ab->LoadAssetAsync(GCPrefab::Instance().GetAssetNameInAB(prefab_name)) : nullptr;
}

void AsyncLoadPrefabRequest::Update() {
  std::shared_ptr<AsyncLoadPrefabRequest> keep = self_;
  float p = 0;
  switch (async_load_state) {
    case AsyncLoadPrefabState::LoadingMainAsset:
      if (!main_asset_request || main_asset_request->isDone()) {
        engine::Asset* asset = main_asset_request ? main_asset_request->asset() : nullptr;
        if (asset) {
          // The asset is set before the template is handed to GCPrefab, and both happen before
          // Finish tells the handlers.
          prefab_ref->SetPrefabObj(asset);
          GCPrefab::Instance().AddAsyncLoadedPrefab(ab_path, prefab_ref);
        } else {
          GCIO::Instance().WriteLine("GE_EXC [AsyncLoadPrefabRequest] LoadMainAssetFailed [" +
                                     ab_path + "]");
          // A failed main asset calls error_eh and then, through Finish, complete_eh as well.
          AsyncLoadPrefabEventHandler h = error_eh;
          Guard([&] { h(this); });
        }
        Finish();
        return;
      }
      p = 0.9f;
      break;
    case AsyncLoadPrefabState::LoadingDepAB:
      p = 0.8f;
      break;
    case AsyncLoadPrefabState::LoadingMainAB:
      p = 0.3f;
      break;
    case AsyncLoadPrefabState::None:
      return;
  }
  // Reports only changes: 0.8 is sent once however many dependencies load, and a stage that ends
  // between two updates is skipped.
  if (progress_eh && p != progress) {
    progress = p;
    AsyncLoadPrefabEventHandler h = progress_eh;
    Guard([&] { h(this); });
  }
}

void AsyncLoadPrefabRequest::Finish() {
  std::shared_ptr<AsyncLoadPrefabRequest> keep = std::move(self_);
  Unsubscribe(this);
  async_load_state = AsyncLoadPrefabState::None;
  AsyncLoadPrefabEventHandler h = complete_eh;
  // Runs before the clearing below, so handlers still see the request's fields. error_eh is kept
  // until the destructor.
  Guard([&] { h(this); });
  Drop(complete_eh);
  Drop(progress_eh);
  main_ab = nullptr;
  loaded_depend_count = 0;
  depend_list.clear();
  main_asset_request.reset();
}

}  // namespace host
