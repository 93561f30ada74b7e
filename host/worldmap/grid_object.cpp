/*
 * Hands out pooled scene objects for map tiles, one pool per template id, and takes them back for
 * reuse. A request goes through the manager's id lookup to a pool, which pops its last idle record
 * or makes a new object; placing then sets tile, parent and position from a shared context. Giving
 * back parks the object at the root's origin and stacks its record again. Inside a step parking
 * waits for EndStep, which moves just the objects that no take picked up.
 */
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
  PooledObject self = Self();
  PlacePooled(self, p_grid_x, p_grid_y, pos_enum, GridObjectMgr::Instance().Context());
}

void GridObject::Clear() {
  PooledObject self = Self();
  ParkPooled(self);
}

// An object without a pool_ gets index 0, which can also be a real pool's index, so Pooled
// overwrites it before the record is stacked. alive_at stays at kNotSeen, so the first use asks
// the liveness table.
PooledObject GridObject::Self() {
  engine::GameObject* obj = go.Get();
  return PooledObject{this, obj, obj ? obj->Ticket() : engine::LifeTable::Ticket{}, init_pos_y,
                      pool_ ? pool_->index_ : 0};
}

engine::GameObject* GridPrefab::NewGameObject() {
  if (engine::Prefab* p = prefab.GetLive()) return p->Instantiate();
  return engine::SceneManager::Instance().CreateGameObject("GridObject");
}

PooledObject GridPrefab::Take(int32_t ab_path_string_id) {
  if (!grid_object_pool.empty()) {
    const PooledObject p = grid_object_pool.back();
    grid_object_pool.pop_back();
    return p;
  }
  // Must come before the record is built below: the record copies index_, which later serves to
  // index pools_.
  GridObjectMgr::Instance().Listed(*this);
  // A deque does not move its elements when it grows at the end, so the pointers kept in records
  // stay valid.
  GridObject& obj = made_.emplace_back();
  obj.ab_path_string_id = ab_path_string_id;
  obj.pool_ = this;
  engine::GameObject* go = NewGameObject();
  obj.go = go;
  obj.init_pos_y = go->transform().position().y;
  return PooledObject{&obj, go, go->Ticket(), obj.init_pos_y, index_};
}

GridObject* GridPrefab::GetGridObjectFromPool(int32_t ab_path_string_id, int32_t grid_x,
                                              int32_t grid_y, int32_t pos_enum) {
  PooledObject p = Take(ab_path_string_id);
  PlacePooled(p, grid_x, grid_y, pos_enum, GridObjectMgr::Instance().Context());
  return p.object;
}

void GridPrefab::BackGridObjectToPool(GridObject* grid_object) {
  grid_object->Clear();
  grid_object_pool.push_back(GridObjectMgr::Instance().Pooled(*grid_object, *this));
}

GridObjectMgr& GridObjectMgr::Instance() {
  static GridObjectMgr* m = new GridObjectMgr;
  return *m;
}

GridObjectMgr::GridObjectMgr() {
  stepped_.reserve(64);
  GridObjectRoot();
}

engine::GameObject* GridObjectMgr::GridObjectRoot() {
  return wm::PersistentRoot(grid_object_root_, "GridObjectRoot");
}

GridPrefab* GridObjectMgr::FindOrMakePool(int32_t ab_path_string_id) {
  const auto slot = static_cast<size_t>(static_cast<uint32_t>(ab_path_string_id));
  auto it = grid_prefab_pool.find(ab_path_string_id);
  if (it == grid_prefab_pool.end()) {
    const std::string path = GCHelp::Instance().GetString(ab_path_string_id);
    auto* prefab = dynamic_cast<engine::Prefab*>(GCPrefab::Instance().LoadPrefab(path));
    // After a failed load the entry is still made, with a null prefab, so later requests find it
    // without loading again and NewGameObject supplies empty objects.
    if (!prefab)
      GCIO::Instance().WriteLine("GE_EXC, GridPrefab load perfab id(" +
                                 std::to_string(ab_path_string_id) + ") path(" + path +
                                 ") is null");
    it = grid_prefab_pool.try_emplace(ab_path_string_id).first;
    it->second.prefab = prefab;
  }
  Listed(it->second);
  // Only ids of a string table's size get a slot; others are looked up each time.
  if (slot < (size_t{1} << 20)) {
    // With an empty table, id 700 grows it to 701 entries; null ones mean not looked up yet. A
    // negative id such as -1 casts to 4294967295 and stays with the map search.
    if (slot >= pool_by_id_.size()) pool_by_id_.resize(slot + 1, nullptr);
    pool_by_id_[slot] = &it->second;
  }
  return &it->second;
}

void GridObjectMgr::Listed(GridPrefab& pool) {
  if (pool.index_ != GridPrefab::kUnlisted) return;
  pool.index_ = static_cast<uint32_t>(pools_.size());
  pools_.push_back(&pool);
}

PooledObject GridObjectMgr::Pooled(GridObject& object, GridPrefab& pool) {
  Listed(pool);
  PooledObject p = object.Self();
  p.pool = pool.index_;
  return p;
}

PlaceContext GridObjectMgr::Context() {
  PlaceContext at{&GridObjectRoot()->transform(), WorldMapMgr::Instance().GridSize(),
                  engine::LifeTable::Releases()};
  for (int k = 0; k < 4; ++k) QuarterOffset(k, at.grid_size, at.quarter_a[k], at.quarter_b[k]);
  return at;
}

// If a pool held 3 idle records before the step, got 5 back and gave out 4, its stack is 4 high
// and just index 3 is parked. Had it given out 6, the height of 2 would be below the base and
// nothing would be parked.
void GridObjectMgr::EndStep(const PlaceContext& at) {
  // What a step gave back and took again is above each pool's base only if it stayed.
  for (GridPrefab* pool : stepped_)
    for (size_t i = pool->step_base_; i < pool->grid_object_pool.size(); ++i)
      ParkPooled(pool->grid_object_pool[i], at.releases);
  stepped_.clear();
}

GridObject* GridObjectMgr::GetGridObjectFromPool(int32_t ab_path_string_id, int32_t grid_x,
                                                 int32_t grid_y, int32_t pos_enum) {
  return Take(ab_path_string_id, grid_x, grid_y, pos_enum, Context()).object;
}

void GridObjectMgr::BackGridObjectToPool(GridObject* grid_object) {
  if (grid_object->pool_) {
    grid_object->pool_->BackGridObjectToPool(grid_object);
    return;
  }
  auto it = grid_prefab_pool.find(grid_object->ab_path_string_id);
  // An object with neither a recorded pool nor a known id is only logged; it is not parked or
  // stacked.
  if (it == grid_prefab_pool.end()) {
    GCIO::Instance().WriteLine(
        "GE_EXC GridPrefabMgr::BackGameObjeToPool can not find ab_path_string_id(" +
        std::to_string(grid_object->ab_path_string_id) + ")");
    return;
  }
  it->second.BackGridObjectToPool(grid_object);
}

}  // namespace host
