// Draws the scene into a picture through a camera: opaque meshes with depth, then meshes,
// line renderers and world-space UI panels blended in sorting-layer, order and distance
// order; a picture of the whole screen adds the screen-space UI stage on top.
#pragma once

#include "engine/render/camera.h"
#include "engine/render/raster.h"

namespace engine {

class SceneRenderer {
 public:
  // The camera's view into frame (of the screen's size): cleared to its background when
  // clear is set, else its depth only.
  static void DrawCamera(const Camera& camera, Frame& frame, bool clear);
  // Every enabled camera of the loaded scenes by depth, then the UI stage; black where no
  // camera draws.
  static Image DrawScreen();
  // One camera alone, screen-sized.
  static Image DrawCameraImage(const Camera& camera);
};

}  // namespace engine
