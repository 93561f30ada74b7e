// Grid objects: scene objects made from object templates and placed on a tile's corner,
// centre or quarter; pooled per template (by the string id of its archive path), never
// destroyed while the map lives.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "engine/core/object.h"

namespace engine {
class GameObject;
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
  int32_t parm_int_ = 0;
  GridPrefab* pool_ = nullptr;  // the pool that made it
};

// One template's pool; it owns every object made from the template.
class GridPrefab {
 public:
  GridPrefab() = default;
  GridPrefab(const GridPrefab&) = delete;
  GridPrefab& operator=(const GridPrefab&) = delete;
  engine::WeakRef<engine::Prefab> prefab;
  std::vector<GridObject*> grid_object_pool;

  // An instance of the template, or an empty scene object without one.
  engine::GameObject* NewGameObject();
  GridObject* GetGridObjectFromPool(int32_t ab_path_string_id, int32_t grid_x, int32_t grid_y,
                                    int32_t pos_enum);
  void BackGridObjectToPool(GridObject* grid_object);

 private:
  std::deque<GridObject> made_;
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

 private:
  GridObjectMgr();
  GridPrefab* PoolOf(int32_t ab_path_string_id);
  engine::WeakRef<engine::GameObject> grid_object_root_;
  // String id -> its entry of grid_prefab_pool, filled on first use (ids are small and dense).
  std::vector<GridPrefab*> pool_by_id_;
};

}  // namespace host
