#include "host/worldmap/grid_editor_mgr.h"

#include <algorithm>

#include "engine/assets/prefab.h"
#include "engine/core/scene.h"
#include "host/frame/gc_io.h"
#include "host/worldmap/grid_object.h"
#include "host/worldmap/int32_math.h"
#include "host/worldmap/pooled.h"
#include "host/worldmap/rect_iter.h"
#include "host/worldmap/world_map_mgr.h"

namespace host {

void GridEditor::Reset(int32_t p_grid_x, int32_t p_grid_y) {
  Place(p_grid_x, p_grid_y, GridObjectMgr::Instance().Context());
}

void GridEditor::Place(int32_t p_grid_x, int32_t p_grid_y, const PlaceContext& at) {
  grid_x = p_grid_x;
  grid_y = p_grid_y;
  TakeQuarters(
      GridEditorMgr::Instance().GetGridDecorateOfStringID(grid_x, grid_y, grid_decorate_info), at);
}

void GridEditor::TakeQuarters(int32_t n, const PlaceContext& at) {
  GridObjectMgr& objects = GridObjectMgr::Instance();
  // The n slots are quarters 0..n-1 (position kinds 2..5).
  const float a = static_cast<float>(wm::Mul32(grid_x, at.grid_size));
  const float b = static_cast<float>(wm::Mul32(grid_y, at.grid_size));
  for (int32_t i = 0; i < n; ++i) {
    GridDecorateInfo& slot = grid_decorate_info[i];
    placed_[i] = objects.TakeQuarter(slot.grid_decorate_string_id, grid_x, grid_y, i, a, b, at);
    slot.grid_object = placed_[i].object;
  }
}

void GridEditor::ReplaceQuarters(int32_t p_grid_x, int32_t p_grid_y,
                                 const std::array<int32_t, 4>& ids, const PlaceContext& at) {
  for (int32_t k = 0; k < 4; ++k) {
    grid_decorate_info[k].grid_decorate_string_id = ids[k];
    grid_decorate_info[k].grid_decorate_pos_enum = k + 2;
  }
  PlaceHeld(p_grid_x, p_grid_y, 4, at);
}

void GridEditor::PlaceHeld(int32_t p_grid_x, int32_t p_grid_y, int32_t n, const PlaceContext& at) {
  grid_x = p_grid_x;
  grid_y = p_grid_y;
  const float a = static_cast<float>(wm::Mul32(grid_x, at.grid_size));
  const float b = static_cast<float>(wm::Mul32(grid_y, at.grid_size));
  for (int32_t k = 0; k < n; ++k)
    PlacePooledAt(placed_[k], grid_x, grid_y, a + at.quarter_a[k], b + at.quarter_b[k], at);
}

bool GridEditor::Keeps(const DecorateList& list, int32_t n, const GridObjectMgr& objects) const {
  if (n == 0) {
    for (const GridDecorateInfo& slot : grid_decorate_info)
      if (slot.grid_object) return false;
    return true;
  }
  // Each quarter's record on top of its own template's pool; with four different pools the
  // pops of the entering tile return exactly these records to the same quarters.
  std::array<const GridPrefab*, 4> pools;
  for (int k = 0; k < 4; ++k) pools[k] = objects.ExistingPool(list[k].grid_decorate_string_id);
  return DistinctPools(pools) && HoldsQuarters(pools, objects);
}

void GridEditor::Replace(int32_t p_grid_x, int32_t p_grid_y, const DecorateList& list, int32_t n,
                         const PlaceContext& at) {
  for (size_t k = 0; k < grid_decorate_info.size(); ++k) {
    grid_decorate_info[k].grid_decorate_string_id = list[k].grid_decorate_string_id;
    grid_decorate_info[k].grid_decorate_pos_enum = list[k].grid_decorate_pos_enum;
  }
  PlaceHeld(p_grid_x, p_grid_y, n, at);
}

void GridEditor::Clear() {
  Park<false>(GridObjectMgr::Instance());
}

template <bool kInStep>
void GridEditor::Park(GridObjectMgr& objects) {
  for (size_t i = 0; i < grid_decorate_info.size(); ++i) {
    GridDecorateInfo& slot = grid_decorate_info[i];
    if (!slot.grid_object) continue;
    if constexpr (kInStep)
      objects.GiveInStep(placed_[i]);
    else
      objects.Give(placed_[i]);
    slot = GridDecorateInfo{};
  }
}

void GridEditor::SetShowGridType(bool b) {
  GridObjectMgr& objects = GridObjectMgr::Instance();
  const PlaceContext at = objects.Context();
  for (size_t i = 0; i < grid_decorate_info.size(); ++i) {
    GridDecorateInfo& slot = grid_decorate_info[i];
    if (slot.grid_decorate_string_id == 0) continue;
    if (b && !slot.grid_object) {
      placed_[i] = objects.Take(slot.grid_decorate_string_id, grid_x, grid_y,
                                slot.grid_decorate_pos_enum, at);
      slot.grid_object = placed_[i].object;
    } else if (!b && slot.grid_object) {
      objects.Give(placed_[i]);
      slot.grid_object = nullptr;
    }
  }
}

GridEditorMgr& GridEditorMgr::Instance() {
  static GridEditorMgr* m = new GridEditorMgr;
  return *m;
}

GridEditorMgr::GridEditorMgr() {
  GridSurfaceRoot();
}

engine::GameObject* GridEditorMgr::GridSurfaceRoot() {
  return wm::PersistentRoot(grid_surface_root_, "GridSurfaceRoot");
}

void GridEditorMgr::InitSurface(int32_t p_square_grid,
                                const std::string& p_surface_prefab_ab_prefix) {
  square_grid = p_square_grid;
  surface_prefab_ab_prefix = p_surface_prefab_ab_prefix;
}

void GridEditorMgr::RegResourceType(int32_t id, int32_t start_x, int32_t start_y, int32_t end_x,
                                    int32_t end_y, bool only_middle) {
  ResourceRectInfo area;
  area.id = id;
  area.start_x = start_x;
  area.start_y = start_y;
  area.end_x = end_x;
  area.end_y = end_y;
  area.Reset(only_middle);
  resource_rect_list.push_back(std::move(area));
}

int32_t GridEditorMgr::DecorateCode(int32_t grid_x, int32_t grid_y) const {
  // The border follows the next-to-last area; without two areas there is none to follow.
  if (resource_rect_list.size() < 2) return -1;
  const ResourceRectInfo& reference = resource_rect_list[resource_rect_list.size() - 2];
  if (reference.Contains(grid_x, grid_y)) return -1;
  return reference.GetDecorate(grid_x, grid_y);
}

int32_t GridEditorMgr::GetGridDecorateOfStringID(
    int32_t grid_x, int32_t grid_y, std::array<GridDecorateInfo, GridEditor::MAX_DECORATE>& list) {
  const int32_t code = DecorateCode(grid_x, grid_y);
  if (code < 0) return 0;
  if (!link_table_ok_) RefreshLinkTable();
  for (int q = 0; q < 4; ++q) {
    const unsigned slot = static_cast<unsigned>(((code >> (4 * q)) & 0xF) | (q << 4));
    if (!(link_present_ >> slot & 1)) {
      GCIO::Instance().WriteLine("GE_EXC [GetGridDecorateOfStringID] LinkError");
      // Nothing half-filled stays behind for a later SetShowGridType to show.
      for (int k = 0; k < q; ++k) list[k] = GridDecorateInfo{};
      return 0;
    }
    list[q].grid_decorate_string_id = link_table_[slot];
    list[q].grid_decorate_pos_enum = q + 2;
  }
  return 4;
}

void GridEditorMgr::RefreshLinkTable() {
  link_present_ = 0;
  for (const auto& [key, string_id] : grid_decorate_link_to_string_id_dict) {
    // Only keys a quarter value can form are ever asked for.
    const int32_t value = key & 0xFF, quarter = key >> 8;
    if (value >= 16 || quarter < 0 || quarter >= 4) continue;
    const unsigned slot = static_cast<unsigned>(value | (quarter << 4));
    link_table_[slot] = string_id;
    link_present_ |= uint64_t{1} << slot;
  }
  link_table_ok_ = true;
}

GridEditor* GridEditorMgr::GetGridEditorFromPool(int32_t grid_x, int32_t grid_y) {
  return TakeEditor(grid_x, grid_y, GridObjectMgr::Instance().Context());
}

GridEditor* GridEditorMgr::TakeEditor(int32_t grid_x, int32_t grid_y, const PlaceContext& at) {
  // Called from inside a step (a template's instance running a script): the pools first
  // become what plain giving back would have left.
  if (pending_ > 0) GiveBackPending(GridObjectMgr::Instance());
  GridEditor* editor = wm::TakeOrMake(grid_editor_pool, editors_made_);
  editor->Place(grid_x, grid_y, at);
  return editor;
}

void GridEditorMgr::BackGridEditorToPool(GridEditor* grid_editor) {
  GiveEditor(grid_editor, GridObjectMgr::Instance());
}

void GridEditorMgr::GiveEditor(GridEditor* grid_editor, GridObjectMgr& objects) {
  if (pending_ > 0) GiveBackPending(objects);  // as in TakeEditor
  grid_editor->Park<false>(objects);
  grid_editor_pool.push_back(grid_editor);
}

GridEditor* GridEditorMgr::TakeEditorInStep(int32_t grid_x, int32_t grid_y, const PlaceContext& at,
                                            GridObjectMgr& objects) {
  GridEditor* editor = wm::TakeOrMake(grid_editor_pool, editors_made_);
  // The next entering tiles take the editors below, whose records and objects a step reads
  // from memory rather than cache: load the objects of the one after next and the editor
  // after that while this tile is worked on.
  if (pending_ > 2) {
    const size_t idle = grid_editor_pool.size();
    grid_editor_pool[idle - 2]->PrefetchObjects();
    if (pending_ > 3) grid_editor_pool[idle - 3]->Prefetch();
  }
  // The common case: the tile shows the last code's decorations with the editor's objects.
  int32_t code = -1;
  if (pending_ > 0) {
    code = DecorateCode(grid_x, grid_y);
    if (code >= 0 && code == last_code_.code && last_code_.distinct &&
        editor->HoldsQuarters(last_code_.pools, objects)) {
      --pending_;
      editor->ReplaceQuarters(grid_x, grid_y, last_code_.ids, at);
      return editor;
    }
  }
  // The slots as giving the editor back would have left them, then the tile's decorations.
  GridEditor::DecorateList list = editor->grid_decorate_info;
  for (GridDecorateInfo& slot : list)
    if (slot.grid_object) slot = GridDecorateInfo{};
  const int32_t n = GetGridDecorateOfStringID(grid_x, grid_y, list);
  if (pending_ > 0) {
    --pending_;
    if (editor->Keeps(list, n, objects)) {
      editor->Replace(grid_x, grid_y, list, n, at);
      RememberCode(code, list, n, objects);
      return editor;
    }
    GiveBackPending(objects);
    editor->Park<true>(objects);  // it left after the others
  }
  editor->grid_x = grid_x;
  editor->grid_y = grid_y;
  editor->grid_decorate_info = list;
  editor->TakeQuarters(n, at);
  if (code >= 0) RememberCode(code, list, n, objects);
  return editor;
}

void GridEditorMgr::RememberCode(int32_t code, const GridEditor::DecorateList& list, int32_t n,
                                 const GridObjectMgr& objects) {
  if (n != 4) return;
  CodeQuarters c{code, {}, {}, false};
  for (int k = 0; k < 4; ++k) {
    c.ids[k] = list[k].grid_decorate_string_id;
    c.pools[k] = objects.ExistingPool(c.ids[k]);
    if (!c.pools[k]) return;
  }
  c.distinct = DistinctPools(c.pools);
  last_code_ = c;
}

void GridEditorMgr::GiveBackPending(GridObjectMgr& objects) {
  // In the order they left: the idle stack's top pending_ entries, bottom first.
  for (size_t k = grid_editor_pool.size() - pending_; k < grid_editor_pool.size(); ++k)
    grid_editor_pool[k]->Park<true>(objects);
  pending_ = 0;
}

SurfaceShow* GridEditorMgr::GetSurfaceFromPool(int32_t grid_x, int32_t grid_y) {
  int32_t type_index = 5;
  engine::Prefab* prefab = nullptr;
  const ResourceRectInfo* area = nullptr;
  for (const ResourceRectInfo& a : resource_rect_list)
    if (a.Contains(grid_x, grid_y)) {
      area = &a;
      prefab = a.GetSurfacePrefab(grid_x, grid_y, type_index);
      break;
    }
  // A block outside every area stays bare, rather than showing an idle piece of some area.
  if (!area) return nullptr;
  if (std::vector<SurfaceShow*>* idle = SurfacePool(type_index, false); idle && !idle->empty()) {
    SurfaceShow* s = idle->back();
    idle->pop_back();
    return s;
  }
  if (!prefab) return nullptr;
  SurfaceShow* s = &surfaces_made_.emplace_back();
  s->go = prefab->Instantiate();
  s->type_index = type_index;
  s->index = 0;
  return s;
}

void GridEditorMgr::BackSurfaceToPool(SurfaceShow* surface) {
  if (engine::GameObject* go = surface->go.GetLive()) {
    go->transform().SetParent(nullptr);
    go->transform().SetPosition(engine::Vector3(0));
  }
  surface->index = 0;
  SurfacePool(surface->type_index, true)->push_back(surface);
}

std::vector<SurfaceShow*>* GridEditorMgr::SurfacePool(int32_t type_index, bool make) {
  // A block change gives back and takes surfaces of a few pieces over and over.
  for (const auto& [type, idle] : surface_pools_seen_)
    if (type == type_index) return idle;
  std::vector<SurfaceShow*>* idle = nullptr;
  if (make) {
    idle = &grid_surface_pool[type_index];
  } else if (auto it = grid_surface_pool.find(type_index); it != grid_surface_pool.end()) {
    idle = &it->second;
  }
  // Entries of the map keep their place until erased, and none is while the map lives.
  if (idle && surface_pools_seen_.size() < kSurfacePoolsSeen)
    surface_pools_seen_.emplace_back(type_index, idle);
  return idle;
}

void GridEditorMgr::ShowSurface(const RectIter& rect) {
  if (square_grid == 0) return;
  const int32_t sq = square_grid;
  BlockRange range;
  if (!rect.IsEmpty())
    range = BlockRange{rect.left / sq, rect.top / sq,
                       wm::Div32(wm::Add32(rect.right, surface_offset_), sq),
                       wm::Div32(wm::Add32(rect.bottom, surface_offset_), sq)};
  // Every block of the same range already shows its surface (and only those do): nothing to
  // do, as a one-tile step inside the same blocks usually finds.
  if (range == shown_range_ && grid_surface_show.size() == cur_surface_list.size() &&
      shown_complete_)
    return;
  const int64_t range_w = int64_t{range.right} - range.left + 1;
  const int64_t range_h = int64_t{range.bottom} - range.top + 1;
  const auto range_width = static_cast<size_t>(std::max<int64_t>(range_w, 0));
  const auto blocks = range_h > 0 ? range_width * static_cast<size_t>(range_h) : 0;
  const int32_t g = WorldMapMgr::Instance().GridSize();
  engine::GameObject* root = GridSurfaceRoot();
  // Which blocks of the range a surface shows, by the block each surface records: one pass
  // over the shown surfaces, not a search per block.
  block_shown_.assign(blocks, 0);
  if (shown_blocks_.size() != grid_surface_show.size()) {
    shown_blocks_.clear();
    for (const SurfaceShow* s : grid_surface_show)
      shown_blocks_.emplace_back(s->block_x, s->block_y);
  }
  for (const auto& [bx, by] : shown_blocks_)
    if (range.Contains(bx, by))
      block_shown_[static_cast<size_t>(by - range.top) * range_width +
                   static_cast<size_t>(bx - range.left)] = 1;
  // The range's block keys in row order; new blocks first, so that a leaving surface is not
  // reused in the same call.
  cur_surface_list.clear();
  size_t at = 0;
  for (int32_t by = range.top; by <= range.bottom; ++by)
    for (int32_t bx = range.left; bx <= range.right; ++bx, ++at) {
      const auto key =
          static_cast<int32_t>((static_cast<uint32_t>(by) << 16) | static_cast<uint32_t>(bx));
      cur_surface_list.push_back(key);
      if (block_shown_[at]) continue;
      SurfaceShow* s = GetSurfaceFromPool(wm::Mul32(sq, bx), wm::Mul32(sq, by));
      if (!s) continue;
      s->index = key;
      s->block_x = bx;
      s->block_y = by;
      if (engine::GameObject* go = s->go.GetLive()) {
        go->transform().SetParent(&root->transform(), true);
        const float height = go->transform().localPosition().y;
        go->transform().SetLocalPosition(
            engine::Vector3(static_cast<float>(wm::Mul32(wm::Mul32(by, sq), g)), height,
                            static_cast<float>(wm::Mul32(wm::Mul32(bx, sq), g))));
      }
      grid_surface_show.push_back(s);
      shown_blocks_.emplace_back(bx, by);
    }
  // The surfaces outside the range go back; the others keep their order.
  size_t kept = 0;
  for (size_t i = 0; i < grid_surface_show.size(); ++i) {
    const auto [bx, by] = shown_blocks_[i];
    if (!range.Contains(bx, by)) {
      BackSurfaceToPool(grid_surface_show[i]);
      continue;
    }
    grid_surface_show[kept] = grid_surface_show[i];
    shown_blocks_[kept++] = shown_blocks_[i];
  }
  grid_surface_show.resize(kept);
  shown_blocks_.resize(kept);
  shown_range_ = range;
  shown_complete_ = grid_surface_show.size() == cur_surface_list.size();
}

}  // namespace host
