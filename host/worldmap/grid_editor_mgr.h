// The ground: surfaces (pooled nine-slice pieces, one per block of square_grid tiles) and
// the ground editors that hold each on-screen tile's four quarter decorations.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "host/worldmap/grid_object.h"
#include "host/worldmap/resource_rect_info.h"

namespace engine {
class GameObject;
}

namespace host {

class RectIter;

struct GridDecorateInfo {
  int32_t grid_decorate_string_id = 0;  // 0: empty
  int32_t grid_decorate_pos_enum = 0;
  GridObject* grid_object = nullptr;
};

// Whether the four quarters' pools are four different ones (so that each quarter's pop
// returns its own record).
inline bool DistinctPools(const std::array<const GridPrefab*, 4>& p) {
  return p[0] != p[1] && p[0] != p[2] && p[0] != p[3] && p[1] != p[2] && p[1] != p[3] &&
         p[2] != p[3];
}

class GridEditor {
 public:
  static constexpr int MAX_DECORATE = 5;
  using DecorateList = std::array<GridDecorateInfo, MAX_DECORATE>;
  int32_t grid_x = 0;
  int32_t grid_y = 0;
  DecorateList grid_decorate_info;

  // Takes the tile and places its decorations.
  void Reset(int32_t p_grid_x, int32_t p_grid_y);
  // Gives every placed decoration back and empties those slots.
  void Clear();
  // Places (true) or gives back (false) the decorations; the slots keep what they show.
  void SetShowGridType(bool b);

 private:
  friend class GridEditorMgr;
  void Place(int32_t p_grid_x, int32_t p_grid_y, const PlaceContext& at);
  // Start loading the editor itself, and the objects its quarters hold.
  void Prefetch() const {
    for (size_t at = 0; at < sizeof(GridEditor); at += 64)
      __builtin_prefetch(reinterpret_cast<const char*>(this) + at);
  }
  void PrefetchObjects() const {
    for (int k = 0; k < 4; ++k)
      if (engine::GameObject* go = placed_[k].go) {
        // The object may have been deleted: only its address is used (what re-placing
        // reads of a scene object is in its first cache line).
        __builtin_prefetch(placed_[k].object);
        __builtin_prefetch(go);
      }
  }
  // Takes and places the objects of the first n slots (quarters 0..n-1).
  void TakeQuarters(int32_t n, const PlaceContext& at);
  // Whether giving this editor's objects back and taking list's n decorations would hand
  // it its own objects at the same quarters (it being the last editor given back).
  bool Keeps(const DecorateList& list, int32_t n, const GridObjectMgr& objects) const;
  // Whether the editor holds objects of exactly these pools in quarters 0..3 and no other.
  bool HoldsQuarters(const std::array<const GridPrefab*, 4>& pools,
                     const GridObjectMgr& objects) const {
    if (grid_decorate_info[4].grid_object) return false;
    for (int k = 0; k < 4; ++k)
      if (!grid_decorate_info[k].grid_object || objects.PoolAt(placed_[k].pool) != pools[k])
        return false;
    return true;
  }
  // Places the objects the first n slots hold on tile (x, y), slot k at quarter k.
  void PlaceHeld(int32_t p_grid_x, int32_t p_grid_y, int32_t n, const PlaceContext& at);
  // Shows list on the tile with the objects it holds.
  void Replace(int32_t p_grid_x, int32_t p_grid_y, const DecorateList& list, int32_t n,
               const PlaceContext& at);
  // The same for four quarter decorations of these templates (slot 4 as it is).
  void ReplaceQuarters(int32_t p_grid_x, int32_t p_grid_y, const std::array<int32_t, 4>& ids,
                       const PlaceContext& at);
  // In a step (GridObjectMgr::BeginStep .. EndStep) the objects go back unparked.
  template <bool kInStep>
  void Park(GridObjectMgr& objects);
  // Slot k's object as its pool keeps it (set while grid_decorate_info[k] holds one).
  std::array<PooledObject, MAX_DECORATE> placed_{};
};

struct SurfaceShow {
  int32_t index = 0;  // block key while shown, 0 in the pool
  int32_t type_index = 0;
  int32_t block_x = 0, block_y = 0;  // the block shown (while shown)
  engine::WeakRef<engine::GameObject> go;
};

class GridEditorMgr {
 public:
  static GridEditorMgr& Instance();
  GridEditorMgr(const GridEditorMgr&) = delete;
  GridEditorMgr& operator=(const GridEditorMgr&) = delete;

  // Link key (part value | quarter << 8) -> decoration template path string id; written
  // through RegGridDecorateLinkToStringID, which keeps a flat copy for the screen step.
  std::map<int32_t, int32_t> grid_decorate_link_to_string_id_dict;
  std::map<int32_t, std::vector<SurfaceShow*>> grid_surface_pool;
  std::vector<SurfaceShow*> grid_surface_show;
  std::vector<int32_t> cur_surface_list;
  std::vector<GridEditor*> grid_editor_pool;
  int32_t square_grid = 0;
  std::string surface_prefab_ab_prefix;
  std::vector<ResourceRectInfo> resource_rect_list;

  int32_t SurfaceOffset() const { return surface_offset_; }
  void SetSurfaceOffset(int32_t v) { surface_offset_ = v; }
  engine::GameObject* GridSurfaceRoot();

  void InitSurface(int32_t p_square_grid, const std::string& p_surface_prefab_ab_prefix);
  void RegResourceType(int32_t id, int32_t start_x, int32_t start_y, int32_t end_x, int32_t end_y,
                       bool only_middle);
  void RegGridDecorateLinkToStringID(int32_t key, int32_t string_id) {
    grid_decorate_link_to_string_id_dict[key] = string_id;
    link_table_ok_ = false;
    last_code_ = CodeQuarters{};
  }
  // Fills the first slots with the tile's decorations; returns how many (0 or 4).
  int32_t GetGridDecorateOfStringID(int32_t grid_x, int32_t grid_y,
                                    std::array<GridDecorateInfo, GridEditor::MAX_DECORATE>& list);
  GridEditor* GetGridEditorFromPool(int32_t grid_x, int32_t grid_y);
  void BackGridEditorToPool(GridEditor* grid_editor);
  // The same for a step, with what placing needs taken once.
  GridEditor* TakeEditor(int32_t grid_x, int32_t grid_y, const PlaceContext& at);
  void GiveEditor(GridEditor* grid_editor, GridObjectMgr& objects);
  // A step (between GridObjectMgr::BeginStep and EndStep): the leaving editors keep their
  // objects until an entering tile shows the same decorations with them or needs the pools
  // as plain giving back would have left them; EndStepEditors gives back the rest.
  void GiveEditorInStep(GridEditor* grid_editor) {
    grid_editor_pool.push_back(grid_editor);
    ++pending_;
  }
  GridEditor* TakeEditorInStep(int32_t grid_x, int32_t grid_y, const PlaceContext& at,
                               GridObjectMgr& objects);
  void EndStepEditors(GridObjectMgr& objects) { GiveBackPending(objects); }
  // Shows the surfaces of the rectangle's blocks and gives back the others.
  void ShowSurface(const RectIter& rect);
  SurfaceShow* GetSurfaceFromPool(int32_t grid_x, int32_t grid_y);
  void BackSurfaceToPool(SurfaceShow* surface);

 private:
  GridEditorMgr();
  // The link dictionary's entries by quarter << 4 | value (bit set in link_present_ when the
  // entry exists), rebuilt after a change.
  void RefreshLinkTable();
  // The decorations of the last border code a step placed whose four templates all have
  // pools (pools are never removed, so it holds until the links change).
  struct CodeQuarters {
    int32_t code = -1;
    std::array<int32_t, 4> ids{};
    std::array<const GridPrefab*, 4> pools{};
    bool distinct = false;  // four different pools
  };
  CodeQuarters last_code_;
  void RememberCode(int32_t code, const GridEditor::DecorateList& list, int32_t n,
                    const GridObjectMgr& objects);
  // The tile's border code, or -1 when it has no decorations.
  int32_t DecorateCode(int32_t grid_x, int32_t grid_y) const;
  std::array<int32_t, 64> link_table_{};
  uint64_t link_present_ = 0;
  bool link_table_ok_ = false;
  int32_t surface_offset_ = 0;
  engine::WeakRef<engine::GameObject> grid_surface_root_;
  // Blocks left..right x top..bottom (none when left > right).
  struct BlockRange {
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    bool operator==(const BlockRange&) const = default;
    bool Contains(int32_t bx, int32_t by) const {
      return left <= bx && bx <= right && top <= by && by <= bottom;
    }
  };
  // The blocks of the last call, and whether each got its surface.
  BlockRange shown_range_;
  bool shown_complete_ = false;
  // Per block of the range, in cur_surface_list's order: whether a surface already shows it
  // (kept between calls, so that a step allocates nothing).
  std::vector<char> block_shown_;
  // grid_surface_pool's entry of a piece (made when make is set, else null when missing).
  std::vector<SurfaceShow*>* SurfacePool(int32_t type_index, bool make);
  // The first entries looked up, by piece: a short array rather than a tree walk.
  static constexpr size_t kSurfacePoolsSeen = 32;
  std::vector<std::pair<int32_t, std::vector<SurfaceShow*>*>> surface_pools_seen_;
  // The block of each entry of grid_surface_show, side by side (refilled if they differ).
  std::vector<std::pair<int32_t, int32_t>> shown_blocks_;
  // Gives back the objects of the pending editors, in the order they were given back.
  void GiveBackPending(GridObjectMgr& objects);
  // How many editors on top of grid_editor_pool still hold their objects (in a step).
  size_t pending_ = 0;
  std::deque<GridEditor> editors_made_;
  // Side by side (stable addresses): a block change reads every shown surface's block.
  std::deque<SurfaceShow> surfaces_made_;
};

}  // namespace host
