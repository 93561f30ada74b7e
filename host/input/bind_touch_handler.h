// Binding-side helpers shared by the touch receivers' bindings: script objects as touch
// receivers, the conversions of receivers between scripts and the host, and callback
// properties on referenced components.
#pragma once

#include <pybind11/pybind11.h>

#include <functional>

#include "engine/render/camera.h"
#include "host/input/touch_camera.h"
#include "host/input/touch_handler.h"
#include "host/script/delegate_bridge.h"
#include "host/script/script_ref.h"

namespace host::script {

// A bound receiver kind (a camera): from a script value to a reference when it is one, and
// back from a reference when it is one of this kind.
struct GC_SCRIPT_HIDDEN TouchHandlerKind {
  std::function<bool(pybind11::handle, TouchHandlerRef&)> to_ref;
  std::function<pybind11::object(const TouchHandlerRef&)> to_script;
};
void AddTouchHandlerKind(TouchHandlerKind kind);

// None, a bound receiver, or any script object with the gesture methods it wants to hear.
TouchHandlerRef TouchHandlerFromScript(pybind11::handle h);
pybind11::object TouchHandlerToScript(const TouchHandlerRef& ref);

// The receiver kind of a component bound as Ref<T>.
template <class T>
void AddComponentTouchHandlerKind() {
  AddTouchHandlerKind({[](pybind11::handle h, TouchHandlerRef& out) {
                         if (!pybind11::isinstance<Ref<T>>(h)) return false;
                         out = TouchHandlerRef::Of(h.cast<const Ref<T>&>().ref.GetLive());
                         return true;
                       },
                       [](const TouchHandlerRef& r) -> pybind11::object {
                         auto* c = dynamic_cast<T*>(r.Get());
                         if (!c) return pybind11::object();
                         return pybind11::cast(Ref<T>{c});
                       }});
}

// A callback field of a component bound as Ref<T>, read and set like def_callback_field.
template <class T, class... Args, class Cls>
void def_ref_callback_field(Cls& cls, const char* name, Delegate<Args...> T::*field,
                            const char* doc) {
  const char* kind = DelegateKind<Delegate<Args...>>::name;
  cls.def_property(
      name,
      [field, kind](const Ref<T>& self) {
        return DelegateValue<Args...>{self.Live().*field, kind};
      },
      [field, kind](const Ref<T>& self, pybind11::object v) {
        Delegate<Args...> now = ToDelegate<Args...>(v, kind);
        Delegate<Args...> old = std::move(self.Live().*field);
        self.Live().*field = now;
        ReleaseReplaced(old, now);
      },
      doc);
}

}  // namespace host::script

namespace host::script {

// A member of a base class as a member of T, so that the bound class is Ref<T>.
template <class T, class V, class B>
V T::*MemberOf(V B::*member) {
  return member;
}

// The operations every gesture camera (a TouchCamera bound as Ref<T>) shares.
template <class T, class Cls>
void def_touch_camera(Cls& cls) {
  namespace py = pybind11;
  cls.def_property_readonly_static(
         "TOUCH_HANDLER_INDEX", [](py::object) { return T::kTouchHandlerIndex; },
         "The touch handler slot the camera takes.")
      .def(
          "SetUse", [](const Ref<T>& r, bool b) { r.Live().SetUse(b); },
          "Enables the camera and takes the touch slot, or disables it and leaves the slot.")
      .def(
          "SetShowAll", [](const Ref<T>& r, bool b, int i) { r.Live().SetShowAll(b, i); },
          "Unlocks (true) or locks (false) one reason to draw nothing.")
      .def(
          "AddCullingMask", [](const Ref<T>& r, int l) { r.Live().AddCullingMask(l); },
          "Draws the layer (index mod 32).")
      .def(
          "RemoveCullingMask", [](const Ref<T>& r, int l) { r.Live().RemoveCullingMask(l); },
          "Stops drawing the layer (index mod 32).")
      .def(
          "LockSceneEventIndex", [](const Ref<T>& r, int i) { r.Live().LockSceneEventIndex(i); },
          "Locks one reason to silence the reports to scripts.")
      .def(
          "UnlockSceneEventIndex",
          [](const Ref<T>& r, int i) { r.Live().UnlockSceneEventIndex(i); },
          "Unlocks one reason to silence the reports to scripts.")
      .def(
          "GetCamera",
          [](const Ref<T>& r) -> py::object {
            engine::Camera* c = r.Live().GetCamera();
            if (!c) return py::none();
            return py::cast(Ref<engine::Camera>{c});
          },
          "The engine camera on the same scene object.")
      .def_property_readonly(
          "SceneEventLock", [](const Ref<T>& r) { return &r.Live().scene_event_lock; },
          py::return_value_policy::reference, "The lock that silences the reports to scripts.")
      .def_property_readonly(
          "ShowAllLock", [](const Ref<T>& r) { return &r.Live().show_all_lock; },
          py::return_value_policy::reference, "The lock that blanks the view.")
      .def_property_readonly(
          "camera_culling_mask", [](const Ref<T>& r) { return r.Live().camera_culling_mask; },
          "The layers drawn while the view is not blanked.");
  def_ref_field(cls, "mouse_wheel_scale", MemberOf<T>(&T::mouse_wheel_scale),
                "Zoom per unit of wheel.");
  def_ref_field(cls, "PinchCoe", MemberOf<T>(&T::pinch_coe),
                "Zoom per unit of normalised pinch distance.");
  def_ref_callback_field(cls, "SceneDownCall", MemberOf<T>(&T::SceneDownCall),
                         "A finger was pressed.");
  def_ref_callback_field(cls, "SceneHoldCall", MemberOf<T>(&T::SceneHoldCall),
                         "A finger is held: milliseconds since the press and position.");
  def_ref_callback_field(cls, "SceneUpCall", MemberOf<T>(&T::SceneUpCall),
                         "Kept for scripts; not called.");
  def_ref_callback_field(cls, "SceneDragStartCall", MemberOf<T>(&T::SceneDragStartCall),
                         "A drag started.");
  def_ref_callback_field(cls, "SceneDragUpdateCall", MemberOf<T>(&T::SceneDragUpdateCall),
                         "A drag moved.");
  def_ref_callback_field(cls, "SceneDragStopCall", MemberOf<T>(&T::SceneDragStopCall),
                         "A drag ended.");
  def_ref_callback_field(cls, "SceneClickCall", MemberOf<T>(&T::SceneClickCall),
                         "A press was released without a drag.");
  def_ref_callback_field(cls, "SceneZoomCall", MemberOf<T>(&T::SceneZoomCall),
                         "A zoom step was applied.");
  def_ref_callback_field(cls, "SceneZoomStopCall", MemberOf<T>(&T::SceneZoomStopCall),
                         "A pinch ended.");
  AddComponentTouchHandlerKind<T>();
  ComponentTable::Instance().Register<T>(
      py::str(cls.attr("__name__")).template cast<std::string>());
}

}  // namespace host::script
