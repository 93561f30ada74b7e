// Script bindings of the world-map camera under "Host": its settings, limits, delegates and
// the operations it shares with the other gesture camera.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "host/input/bind_touch_handler.h"
#include "host/worldmap/world_map_camera.h"

namespace host {

namespace py = pybind11;

// Attaches the camera's fields, callbacks and methods to one Python class whose instances are Ref
// handles rather than cameras. The accessors written here as lambdas call Live() on each use, so
// none of them caches a camera pointer between calls. Gesture operations come last, from a
// template instantiated for this camera type and applied to the same class object.
void bind_world_map_camera(py::module_& m) {
  using script::def_ref_field;
  using script::Ref;
  using W = WorldMapCamera;
  py::class_<Ref<W>> c(m, "WorldMapCamera");
  def_ref_field(c, "DragRatio", &W::drag_ratio, "0: pan by ground points; else units per pixel.");
  def_ref_field(c, "pinch_scale", &W::pinch_scale, "Kept for scripts; not read.");
  def_ref_field(c, "CamPosMin", &W::cam_pos_min, "Smallest scene (x, z) of the camera.");
  def_ref_field(c, "CamPosMax", &W::cam_pos_max, "Largest scene (x, z) of the camera.");
  // The two height limits go through setter methods because a plain field write would change the
  // number and leave the limit plane where it was. The handle is const in each lambda, yet the
  // camera it refers to can still be changed.
  c.def_property(
      "CamZoomMin", [](const Ref<W>& r) { return r.Live().CamZoomMin(); },
      [](const Ref<W>& r, float v) { r.Live().SetCamZoomMin(v); },
      "Lowest camera height; setting moves the lower limit plane.");
  c.def_property(
      "CamZoomMax", [](const Ref<W>& r) { return r.Live().CamZoomMax(); },
      [](const Ref<W>& r, float v) { r.Live().SetCamZoomMax(v); },
      "Highest camera height; setting moves the upper limit plane.");
  c.def(
      "Zoom",
      [](const Ref<W>& r, engine::Vector2 center, float delta) {
        return r.Live().Zoom(center, delta);
      },
      "One zoom step toward (< 0) or away from (> 0) the ground under a screen point.");
  using script::def_ref_callback_field;
  def_ref_callback_field(c, "SceneClearStateCall", &W::SceneClearStateCall,
                         "Told when the touch system drops the camera's gesture.");
  def_ref_callback_field(c, "SceneZoomStartCall", &W::SceneZoomStartCall, "A pinch started.");
  script::def_touch_camera<W>(c);
}

}  // namespace host
