// Draws a UI object tree into a picture: image rectangles, progress bars, texts and widget
// titles, each child over its parent, in UI units scaled to pixels from an origin.
#pragma once

#include "engine/math/types.h"
#include "engine/render/raster.h"

namespace engine::ui {
class GObject;
}

namespace engine {

struct UiPlacement {
  Vector2 origin{0};  // pixels of the tree's (0, 0), from the picture's top-left
  float scale = 1;    // pixels per UI unit
  float z = 0;        // distance from the camera (0 for the screen stage)
  bool depth_test = false;
};

void PaintUi(Frame& frame, const ui::GObject& root, const UiPlacement& at);

}  // namespace engine
