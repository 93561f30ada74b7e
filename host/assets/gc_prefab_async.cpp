// The asynchronous side of GCPrefab: shared archive opens and the tables they fill.
#include "host/assets/gc_prefab.h"

namespace host {

// Answers from the open archives, joins an open already under way, or starts a new one, in that
// order.
void GCPrefab::AsyncLoadAB(const std::string& ab_path, AsyncLoadABCompleteHandler handler) {
  if (auto it = async_ab_dict.find(ab_path); it != async_ab_dict.end()) {
    auto r = std::make_shared<AsyncLoadABRequest>(ab_path);
    r->ab = it->second;
    r->complete_eh += handler;
    r->FinishNow();
    return;
  }
  if (auto it = async_load_ab_request.find(ab_path); it != async_load_ab_request.end()) {
    // Joining the running request means the file is opened once and every waiting handler hears of
    // it from the same request.
    it->second->complete_eh += handler;
    return;
  }
  auto r = std::make_shared<AsyncLoadABRequest>(ab_path);
  r->complete_eh += handler;
  // Entered before the load starts, so that if the load completed at once, AddAsyncLoadedAB would
  // find the entry to erase.
  async_load_ab_request[ab_path] = r;
  r->LoadAB();
}

void GCPrefab::AsyncLoadPrefab(const std::shared_ptr<AsyncLoadPrefabRequest>& request) {
  if (request) request->Begin();
}

void GCPrefab::AddAsyncLoadedAB(const std::string& ab_path, engine::AssetBundle* ab) {
  async_load_ab_request.erase(ab_path);
  async_ab_dict[ab_path] = ab;
  gc_ab_dict[ab_path] = std::make_shared<GCAssetBundle>(ab_path);
}

void GCPrefab::AddAsyncLoadedPrefab(const std::string& prefab_path,
                                    std::shared_ptr<PrefabRef> prefab_ref) {
  prefab_ref_dict[prefab_path] = std::move(prefab_ref);
}

void GCPrefab::RemoveAllAsyncAB(bool unload_flag) {
  // The table is emptied before any archive is unloaded, so a lookup made meanwhile cannot return
  // one that is being closed.
  auto tables = std::move(async_ab_dict);
  async_ab_dict.clear();
  for (auto& [path, ab] : tables)
    if (engine::AssetBundle* b = ab.GetLive()) b->Unload(unload_flag);
}

}  // namespace host
