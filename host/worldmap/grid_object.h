// Grid objects: scene objects made from object templates and placed on a tile's corner,
// centre or quarter; pooled per template (by the string id of its archive path), never
// destroyed while the map lives.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "host/worldmap/int32_math.h"

namespace engine {
class Prefab;
}  // namespace engine

namespace host {

enum class GridObjectPos : int32_t {
  zero = 0,
  half = 1,
  quad_0 = 2,
  quad_1 = 3,
  quad_2 = 4,
  quad_3 = 5
};

class GridPrefab;
class GridObject;

// A pooled object as placing and parking it need it, kept by value in the idle stacks and the
// ground editors' slots: a step then reads neither the object's record nor its pool's. Every
// field but object is fixed when the object is made.
struct PooledObject {
  static constexpr uint64_t kNotSeen = ~uint64_t{0};
  GridObject* object = nullptr;
  engine::GameObject* go = nullptr;
  engine::LifeTable::Ticket ticket;
  float init_pos_y = 0;
  uint32_t pool = 0;  // its template pool (GridObjectMgr::PoolAt)
  // The release count at which the ticket was last found alive: while no object was deleted
  // since, it still is, and a step skips the liveness table (a cache miss per object).
  uint64_t alive_at = kNotSeen;

  // The scene object while it is alive and not destroyed, given the release count now.
  engine::GameObject* LiveAt(uint64_t releases) {
    if (!go) return nullptr;
    if (alive_at != releases) {
      if (!engine::LifeTable::Alive(ticket)) return nullptr;
      alive_at = releases;
    }
    return go->IsDestroyed() ? nullptr : go;
  }
};

// What placing reads from the managers, taken once per step rather than once per object.
struct PlaceContext {
  engine::Transform* root = nullptr;  // the grid object root
  int32_t grid_size = 0;
  uint64_t releases = 0;  // engine::LifeTable::Releases() when it was taken
  // QuarterOffset(k, grid_size) for the four quarters.
  float quarter_a[4] = {}, quarter_b[4] = {};
};

// Places p's object on the tile under the root, at its own height.
inline void PlacePooled(PooledObject& p, int32_t x, int32_t y, int32_t pos_enum,
                        const PlaceContext& at);
// Parks p's object at the root's origin.
inline void ParkPooled(PooledObject& p, uint64_t releases) {
  if (engine::GameObject* go = p.LiveAt(releases))
    go->transform().SetLocalPosition(engine::Vector3(0, p.init_pos_y, 0));
}
inline void ParkPooled(PooledObject& p) {
  ParkPooled(p, engine::LifeTable::Releases());
}

class GridObject {
 public:
  int32_t grid_x = 0;
  int32_t grid_y = 0;
  int32_t ab_path_string_id = 0;
  float init_pos_y = 0;
  engine::WeakRef<engine::GameObject> go;

  int32_t ParmInt() const { return parm_int_; }
  void SetParmInt(int32_t v) { parm_int_ = v; }
  // Places the object on the tile, under the grid object root, at its own height.
  void Reset(int32_t p_grid_x, int32_t p_grid_y, int32_t pos_enum);
  // Parks the object at the root's origin (it stays active).
  void Clear();

 private:
  friend class GridPrefab;
  friend class GridObjectMgr;
  // Its record as the pools keep it.
  PooledObject Self();
  int32_t parm_int_ = 0;
  GridPrefab* pool_ = nullptr;  // the pool that made it
};

// Quarter k's offset inside a tile of size g: a along grid x, b along grid y.
inline void QuarterOffset(int k, int32_t g, float& a, float& b) {
  a = ((k / 2) * 0.5f + 0.25f) * g;
  b = ((k % 2) * 0.5f + 0.25f) * g;
}

// Where pos_enum puts an object on tile (x, y): a along grid x, b along grid y, scene units.
inline void TileSpot(int32_t x, int32_t y, int32_t pos_enum, int32_t g, float& a, float& b) {
  a = static_cast<float>(wm::Mul32(x, g));
  b = static_cast<float>(wm::Mul32(y, g));
  if (pos_enum == static_cast<int32_t>(GridObjectPos::half)) {
    a += static_cast<float>(g / 2);
    b += static_cast<float>(g / 2);
  } else if (pos_enum >= static_cast<int32_t>(GridObjectPos::quad_0) &&
             pos_enum <= static_cast<int32_t>(GridObjectPos::quad_3)) {
    float da, db;
    QuarterOffset(pos_enum - 2, g, da, db);
    a += da;
    b += db;
  }
}

// Places p's object at scene (b, its height, a) under the root.
inline void PlacePooledAt(PooledObject& p, int32_t x, int32_t y, float a, float b,
                          const PlaceContext& at) {
  p.object->grid_x = x;
  p.object->grid_y = y;
  engine::GameObject* go = p.LiveAt(at.releases);
  if (!go) return;
  go->transform().SetParent(at.root);
  go->transform().SetLocalPosition(engine::Vector3(b, p.init_pos_y, a));
}

inline void PlacePooled(PooledObject& p, int32_t x, int32_t y, int32_t pos_enum,
                        const PlaceContext& at) {
  float a, b;
  TileSpot(x, y, pos_enum, at.grid_size, a, b);
  PlacePooledAt(p, x, y, a, b, at);
}

// One template's pool; it owns every object made from the template.
class GridPrefab {
 public:
  GridPrefab() = default;
  GridPrefab(const GridPrefab&) = delete;
  GridPrefab& operator=(const GridPrefab&) = delete;
  engine::WeakRef<engine::Prefab> prefab;
  // The idle objects, last given back on top.
  std::vector<PooledObject> grid_object_pool;

  // An instance of the template, or an empty scene object without one.
  engine::GameObject* NewGameObject();
  GridObject* GetGridObjectFromPool(int32_t ab_path_string_id, int32_t grid_x, int32_t grid_y,
                                    int32_t pos_enum);
  void BackGridObjectToPool(GridObject* grid_object);

 private:
  friend class GridObjectMgr;
  friend class GridObject;
  static constexpr uint32_t kUnlisted = ~0u;
  // An idle object, or a new one when none is idle; not placed yet.
  PooledObject Take(int32_t ab_path_string_id);
  std::deque<GridObject> made_;
  uint32_t index_ = kUnlisted;  // its place in GridObjectMgr's list of pools
  // The step that last gave an object back, and the stack's height before its first one.
  uint64_t step_ = 0;
  size_t step_base_ = 0;
};

class GridObjectMgr {
 public:
  static GridObjectMgr& Instance();
  GridObjectMgr(const GridObjectMgr&) = delete;
  GridObjectMgr& operator=(const GridObjectMgr&) = delete;

  // Template path string id -> that template's pool; ascending key order. Entries are never
  // erased while the map lives (objects and a lookup table point at them).
  std::map<int32_t, GridPrefab> grid_prefab_pool;

  // The parent of every grid object, kept across scene changes.
  engine::GameObject* GridObjectRoot();
  GridObject* GetGridObjectFromPool(int32_t ab_path_string_id, int32_t grid_x, int32_t grid_y,
                                    int32_t pos_enum);
  void BackGridObjectToPool(GridObject* grid_object);

  // The step's fast path: the context once per step, then objects by value.
  PlaceContext Context();
  PooledObject Take(int32_t ab_path_string_id, int32_t grid_x, int32_t grid_y, int32_t pos_enum,
                    const PlaceContext& at) {
    PooledObject p = PoolOf(ab_path_string_id)->Take(ab_path_string_id);
    PlacePooled(p, grid_x, grid_y, pos_enum, at);
    return p;
  }
  // Quarter k of tile (x, y), whose corner is at (a, b) in scene units.
  PooledObject TakeQuarter(int32_t ab_path_string_id, int32_t x, int32_t y, int k, float a, float b,
                           const PlaceContext& at) {
    PooledObject p = PoolOf(ab_path_string_id)->Take(ab_path_string_id);
    PlacePooledAt(p, x, y, a + at.quarter_a[k], b + at.quarter_b[k], at);
    return p;
  }
  void Give(PooledObject p) {
    ParkPooled(p);
    pools_[p.pool]->grid_object_pool.push_back(p);
  }
  // A step gives its leaving objects back unparked, so that those the entering tiles take
  // again are moved once; EndStep parks the others. Between the two only takes may happen.
  PlaceContext BeginStep() {
    ++step_;
    return Context();
  }
  void GiveInStep(const PooledObject& p) {
    GridPrefab& pool = *pools_[p.pool];
    if (pool.step_ != step_) {
      pool.step_ = step_;
      pool.step_base_ = pool.grid_object_pool.size();
      stepped_.push_back(&pool);
    }
    pool.grid_object_pool.push_back(p);
  }
  void EndStep(const PlaceContext& at);
  GridPrefab* PoolAt(uint32_t index) const { return pools_[index]; }
  // The template's pool if a lookup already made it, else null (making none).
  GridPrefab* ExistingPool(int32_t ab_path_string_id) const {
    const auto slot = static_cast<size_t>(static_cast<uint32_t>(ab_path_string_id));
    return slot < pool_by_id_.size() ? pool_by_id_[slot] : nullptr;
  }

 private:
  friend class GridPrefab;
  GridObjectMgr();
  GridPrefab* PoolOf(int32_t ab_path_string_id) {
    const auto slot = static_cast<size_t>(static_cast<uint32_t>(ab_path_string_id));
    if (slot < pool_by_id_.size() && pool_by_id_[slot]) return pool_by_id_[slot];
    return FindOrMakePool(ab_path_string_id);
  }
  GridPrefab* FindOrMakePool(int32_t ab_path_string_id);
  // Gives the pool its place in pools_ (pools made outside PoolOf have none yet).
  void Listed(GridPrefab& pool);
  // The record an object has in the idle stacks.
  PooledObject Pooled(GridObject& object, GridPrefab& pool);
  std::vector<GridPrefab*> pools_;
  // The pools the current step gave objects back to.
  std::vector<GridPrefab*> stepped_;
  uint64_t step_ = 0;
  engine::WeakRef<engine::GameObject> grid_object_root_;
  // String id -> its entry of grid_prefab_pool, filled on first use (ids are small and dense).
  std::vector<GridPrefab*> pool_by_id_;
};

}  // namespace host
