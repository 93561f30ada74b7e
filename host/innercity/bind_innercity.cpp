// Script bindings of the inner city under "Host": its camera's settings, limits, focus,
// delegates and the operations it shares with the other gesture camera.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "host/innercity/inner_city_camera.h"
#include "host/input/bind_touch_handler.h"

namespace host {

namespace py = pybind11;

namespace {

// A null object becomes None, so scripts can test for it instead of receiving a Ref that wraps
// nothing.
py::object GameObjectToScript(engine::GameObject* go) {
  if (!go) return py::none();
  return py::cast(script::Ref<engine::GameObject>{go});
}

// None maps to null, which callers use to clear a target. An argument that is not a GameObject Ref
// makes the cast throw, since the lambdas accept a plain py::object and pybind11 does not check
// its type beforehand.
engine::GameObject* GameObjectFromScript(py::handle h) {
  if (h.is_none()) return nullptr;
  return &h.cast<const script::Ref<engine::GameObject>&>().Live();
}

}  // namespace

// Scripts hold a Ref to the camera, not the camera itself, and the lambdas resolve it with Live()
// on each call.
void bind_innercity(py::module_& m) {
  using script::def_ref_callback_field;
  using script::def_ref_field;
  using script::Ref;
  using C = InnerCityCamera;
  py::class_<Ref<C>> c(m, "InnerCityCamera");
  def_ref_field(c, "drag_start_distance_ratio", &C::drag_start_distance_ratio,
                "Kept for scripts; not read.");
  def_ref_field(c, "CamZoomMin", &C::cam_zoom_min, "Smallest orthographic size.");
  def_ref_field(c, "CamZoomMax", &C::cam_zoom_max, "Largest orthographic size.");
  // The corners are inputs to ComputeAllowed, which stores the limits that Clamp uses. A new
  // corner therefore counts from the next ComputeAllowed, for example when CameraOrthographicSize
  // is set.
  def_ref_field(c, "cam_pos_min", &C::cam_pos_min, "Lower corner of the area the view stays in.");
  def_ref_field(c, "cam_pos_max", &C::cam_pos_max, "Upper corner of the area the view stays in.");
  def_ref_field(c, "MaxLockTime", &C::max_lock_time, "Focus time used for a negative time.");
  def_ref_field(c, "screen_ratio", &C::screen_ratio, "Screen width over height, from start.");
  c.def_property(
      "CamPosMin", [](const Ref<C>& r) { return r.Live().CamPosMin(); },
      [](const Ref<C>& r, engine::Vector2 v) { r.Live().SetCamPosMin(v); },
      "Smallest allowed camera position (x, y).");
  c.def_property(
      "CamPosMax", [](const Ref<C>& r) { return r.Live().CamPosMax(); },
      [](const Ref<C>& r, engine::Vector2 v) { r.Live().SetCamPosMax(v); },
      "Largest allowed camera position (x, y).");
  // Goes through the setter, not the camera's own field, because the allowed positions depend on
  // the size.
  c.def_property(
      "CameraOrthographicSize", [](const Ref<C>& r) { return r.Live().CameraOrthographicSize(); },
      [](const Ref<C>& r, float v) { r.Live().SetCameraOrthographicSize(v); },
      "The camera's size (0 without one); setting recomputes the allowed positions.");
  // The getter asks GetLive first, so scripts see None when there is no live object. Assigning
  // None lets drags move the camera again.
  c.def_property(
      "DragGameObject",
      [](const Ref<C>& r) { return GameObjectToScript(r.Live().drag_game_object.GetLive()); },
      [](const Ref<C>& r, py::object go) { r.Live().drag_game_object = GameObjectFromScript(go); },
      "While set, drags do not move the camera.");
  c.def(
       "FocusGameObject",
       [](const Ref<C>& r, py::object go, float t) {
         // None is ignored, and so is a call made while another object is being followed: stop the
         // first focus before starting the next.
         r.Live().FocusGameObject(GameObjectFromScript(go), t);
       },
       "Follows a scene object for that many seconds (negative: MaxLockTime).")
      .def(
          "StopFocusGameObject", [](const Ref<C>& r) { r.Live().StopFocusGameObject(); },
          "Ends the focus at once.")
      .def(
          "IsFocusGameObject", [](const Ref<C>& r) { return r.Live().IsFocusGameObject(); },
          "Whether an object is being followed.")
      .def(
          "UpdatePosition", [](const Ref<C>& r, engine::Vector3 p) { r.Live().UpdatePosition(p); },
          "Moves the camera there and keeps the view inside the area.")
      .def(
          "Zoom",
          [](const Ref<C>& r, engine::Vector2 center, float delta) {
            // The result is false on every path of Zoom, so compare CameraOrthographicSize before
            // and after to learn whether the size changed.
            return r.Live().Zoom(center, delta);
          },
          "One size step about a screen point (positive zooms in).");
  script::def_touch_camera<C>(c);
}

}  // namespace host
