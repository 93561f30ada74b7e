#include "host/worldmap/screen_mgr.h"

#include "host/frame/gc_io.h"
#include "host/worldmap/grid_editor_mgr.h"
#include "host/worldmap/int32_math.h"
#include "host/worldmap/world_map_mgr.h"

namespace host {

ScreenMgr& ScreenMgr::Instance() {
  static ScreenMgr* m = new ScreenMgr;
  return *m;
}

void ScreenMgr::UpdateScreen() {
  WorldMapMgr& world = WorldMapMgr::Instance();
  if (world.screen_grid_x == screen_center_grid_x && world.screen_grid_y == screen_center_grid_y)
    return;
  screen_center_grid_x = world.screen_grid_x;
  screen_center_grid_y = world.screen_grid_y;
  temp_rect.Reset(screen_center_grid_x, screen_center_grid_y,
                  wm::Add32(world.screen_half_width_grid_cnt, extend_ring_cnt_),
                  wm::Add32(world.screen_half_height_grid_cnt, extend_ring_cnt_));
  GridEditorMgr& editors = GridEditorMgr::Instance();
  int32_t x = 0, y = 0;
  // Leaving tiles first, so that their decorations can go straight to entering ones.
  screen_rect.BeginIter();
  while (screen_rect.IterNext(x, y)) {
    if (temp_rect.IsInRange(x, y)) continue;
    auto node = grid_editor_dict.extract(world.GridPosToIndex(x, y));
    if (node.empty()) {
      GCIO::Instance().WriteLine("GE_EXC ScreenMgr::UpdateScreen iter screen_rect has error");
      continue;
    }
    editors.BackGridEditorToPool(node.mapped());
    spare_nodes_.push_back(std::move(node));
  }
  temp_rect.BeginIter();
  while (temp_rect.IterNext(x, y)) {
    if (screen_rect.IsInRange(x, y)) continue;
    GridEditor* editor = editors.GetGridEditorFromPool(x, y);
    const int32_t key = world.GridPosToIndex(x, y);
    if (auto it = grid_editor_dict.find(key); it != grid_editor_dict.end()) {
      it->second = editor;
    } else if (!spare_nodes_.empty()) {
      auto node = std::move(spare_nodes_.back());
      spare_nodes_.pop_back();
      node.key() = key;
      node.mapped() = editor;
      grid_editor_dict.insert(std::move(node));
    } else {
      grid_editor_dict.emplace(key, editor);
    }
  }
  screen_rect.Assign(temp_rect);
  editors.ShowSurface(screen_rect);
}

}  // namespace host
