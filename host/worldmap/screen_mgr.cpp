#include "host/worldmap/screen_mgr.h"

#include "host/frame/gc_io.h"
#include "host/worldmap/grid_editor_mgr.h"
#include "host/worldmap/grid_object.h"
#include "host/worldmap/int32_math.h"
#include "host/worldmap/rect_diff.h"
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
  GridObjectMgr& objects = GridObjectMgr::Instance();
  // Leaving tiles first, so that their decorations can go straight to entering ones: only
  // those no entering tile takes again are parked, at the end.
  const PlaceContext at = objects.BeginStep();
  // The slots of the tiles two ahead, along a column and along a row (a step's tiles go one
  // way or the other), are loaded while this one is worked on.
  const auto ahead = [this](int32_t x, int32_t y) {
    grid_editor_dict.Prefetch(x, wm::Add32(y, 2));
    grid_editor_dict.Prefetch(wm::Add32(x, 2), y);
  };
  wm::ForEachNotIn(screen_rect, temp_rect, [&](int32_t x, int32_t y) {
    ahead(x, y);
    GridEditor* editor = grid_editor_dict.Take(x, y, world.GridPosToIndex(x, y));
    if (!editor) {
      GCIO::Instance().WriteLine("GE_EXC ScreenMgr::UpdateScreen iter screen_rect has error");
      return;
    }
    editors.GiveEditorInStep(editor);
  });
  wm::ForEachNotIn(temp_rect, screen_rect, [&](int32_t x, int32_t y) {
    ahead(x, y);
    GridEditor* editor = editors.TakeEditorInStep(x, y, at, objects);
    grid_editor_dict.Put(x, y, world.GridPosToIndex(x, y), editor);
  });
  editors.EndStepEditors(objects);
  objects.EndStep(at);
  wm::FinishIter(screen_rect);
  wm::FinishIter(temp_rect);
  screen_rect.Assign(temp_rect);
  editors.ShowSurface(screen_rect);
}

}  // namespace host
