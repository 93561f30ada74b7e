#include "host/worldmap/grid_object.h"

#include <string>

#include "engine/assets/prefab.h"
#include "engine/core/scene.h"
#include "host/assets/gc_prefab.h"
#include "host/frame/gc_help.h"
#include "host/frame/gc_io.h"
#include "host/worldmap/int32_math.h"
#include "host/worldmap/pooled.h"
#include "host/worldmap/world_map_mgr.h"

namespace host {

void GridObject::Reset(int32_t p_grid_x, int32_t p_grid_y, int32_t pos_enum) {
  grid_x = p_grid_x;
  grid_y = p_grid_y;
  const int32_t g = WorldMapMgr::Instance().GridSize();
  float a = static_cast<float>(wm::Mul32(grid_x, g));
  float b = static_cast<float>(wm::Mul32(grid_y, g));
  if (pos_enum == static_cast<int32_t>(GridObjectPos::half)) {
    a += static_cast<float>(g / 2);
    b += static_cast<float>(g / 2);
  } else if (pos_enum >= static_cast<int32_t>(GridObjectPos::quad_0) &&
             pos_enum <= static_cast<int32_t>(GridObjectPos::quad_3)) {
    const int k = pos_enum - 2;
    a += ((k / 2) * 0.5f + 0.25f) * g;
    b += ((k % 2) * 0.5f + 0.25f) * g;
  }
  engine::GameObject* obj = go.GetLive();
  if (!obj) return;
  obj->transform().SetParent(&GridObjectMgr::Instance().GridObjectRoot()->transform());
  obj->transform().SetLocalPosition(engine::Vector3(b, init_pos_y, a));
}

void GridObject::Clear() {
  if (engine::GameObject* obj = go.GetLive())
    obj->transform().SetLocalPosition(engine::Vector3(0, init_pos_y, 0));
}

engine::GameObject* GridPrefab::NewGameObject() {
  if (engine::Prefab* p = prefab.GetLive()) return p->Instantiate();
  return engine::SceneManager::Instance().CreateGameObject("GridObject");
}

GridObject* GridPrefab::GetGridObjectFromPool(int32_t ab_path_string_id, int32_t grid_x,
                                              int32_t grid_y, int32_t pos_enum) {
  const bool fresh = grid_object_pool.empty();
  GridObject* obj = wm::TakeOrMake(grid_object_pool, made_);
  if (fresh) {
    obj->ab_path_string_id = ab_path_string_id;
    obj->pool_ = this;
    engine::GameObject* go = NewGameObject();
    obj->go = go;
    obj->init_pos_y = go->transform().position().y;
  }
  obj->Reset(grid_x, grid_y, pos_enum);
  return obj;
}

void GridPrefab::BackGridObjectToPool(GridObject* grid_object) {
  grid_object->Clear();
  grid_object_pool.push_back(grid_object);
}

GridObjectMgr& GridObjectMgr::Instance() {
  static GridObjectMgr* m = new GridObjectMgr;
  return *m;
}

GridObjectMgr::GridObjectMgr() {
  GridObjectRoot();
}

engine::GameObject* GridObjectMgr::GridObjectRoot() {
  return wm::PersistentRoot(grid_object_root_, "GridObjectRoot");
}

GridPrefab* GridObjectMgr::PoolOf(int32_t ab_path_string_id) {
  const auto slot = static_cast<size_t>(static_cast<uint32_t>(ab_path_string_id));
  if (slot < pool_by_id_.size() && pool_by_id_[slot]) return pool_by_id_[slot];
  auto it = grid_prefab_pool.find(ab_path_string_id);
  if (it == grid_prefab_pool.end()) {
    const std::string path = GCHelp::Instance().GetString(ab_path_string_id);
    auto* prefab = dynamic_cast<engine::Prefab*>(GCPrefab::Instance().LoadPrefab(path));
    if (!prefab)
      GCIO::Instance().WriteLine("GE_EXC, GridPrefab load perfab id(" +
                                 std::to_string(ab_path_string_id) + ") path(" + path +
                                 ") is null");
    it = grid_prefab_pool.try_emplace(ab_path_string_id).first;
    it->second.prefab = prefab;
  }
  // Only ids of a string table's size get a slot; others are looked up each time.
  if (slot < (size_t{1} << 20)) {
    if (slot >= pool_by_id_.size()) pool_by_id_.resize(slot + 1, nullptr);
    pool_by_id_[slot] = &it->second;
  }
  return &it->second;
}

GridObject* GridObjectMgr::GetGridObjectFromPool(int32_t ab_path_string_id, int32_t grid_x,
                                                 int32_t grid_y, int32_t pos_enum) {
  return PoolOf(ab_path_string_id)
      ->GetGridObjectFromPool(ab_path_string_id, grid_x, grid_y, pos_enum);
}

void GridObjectMgr::BackGridObjectToPool(GridObject* grid_object) {
  if (grid_object->pool_) {
    grid_object->pool_->BackGridObjectToPool(grid_object);
    return;
  }
  auto it = grid_prefab_pool.find(grid_object->ab_path_string_id);
  if (it == grid_prefab_pool.end()) {
    GCIO::Instance().WriteLine(
        "GE_EXC GridPrefabMgr::BackGameObjeToPool can not find ab_path_string_id(" +
        std::to_string(grid_object->ab_path_string_id) + ")");
    return;
  }
  it->second.BackGridObjectToPool(grid_object);
}

}  // namespace host
