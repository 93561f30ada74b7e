// Script bindings of touch input under "Host": the gesture enumerations, the touch input's
// static operations and click counter, script objects as touch receivers, queued fingers.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/input/input.h"
#include "host/input/bind_touch_handler.h"
#include "host/input/touch_input.h"
#include "host/input/ui_stage_handler.h"
#include "host/script/bind_support.h"

namespace host {

namespace py = pybind11;

namespace script {

namespace {

std::vector<TouchHandlerKind>& Kinds() {
  static auto* k = new std::vector<TouchHandlerKind>;
  return *k;
}

// A script object as a receiver, held weakly: once the object is gone it is skipped. A
// method it lacks answers false; an error it raises reaches the touch input as a failure.
class ScriptTouchHandler final : public TouchHandler {
 public:
  // Only the weak reference leads back to the object. The raw address serves as an identity and is
  // not dereferenced, since the object can be freed while this wrapper lives on. An object whose
  // type does not support weak references makes the constructor throw.
  explicit ScriptTouchHandler(py::handle obj) : identity_(obj.ptr()), ref_(py::weakref(obj)) {}
  ~ScriptTouchHandler() override {
    if (!Py_IsInitialized()) {
      ref_.release();  // the interpreter is gone; nothing left to release
      return;
    }
    py::gil_scoped_acquire gil;
    // Dropping a Python reference needs the interpreter lock. The member is emptied here because
    // its own destructor runs after this body, when gil has already given the lock back.
    ref_ = py::weakref();
  }
  void ClearState() override { Call("ClearState"); }
  bool OnMouseWheel(engine::Vector2 p, float d) override { return Call("OnMouseWheel", p, d); }
  bool OnOneFingerStart(engine::Vector2 p) override { return Call("OnOneFingerStart", p); }
  bool OnOneFingerUpdate(engine::Vector2 p, float d) override {
    return Call("OnOneFingerUpdate", p, d);
  }
  bool OnOneFingerEnd(engine::Vector2 p) override { return Call("OnOneFingerEnd", p); }
  bool OnDragStart(engine::Vector2 a, engine::Vector2 b) override {
    return Call("OnDragStart", a, b);
  }
  bool OnDragUpdate(engine::Vector2 a, engine::Vector2 b) override {
    return Call("OnDragUpdate", a, b);
  }
  bool OnDragStop(engine::Vector2 p) override { return Call("OnDragStop", p); }
  bool OnPinchStart(engine::Vector2 c, float d) override { return Call("OnPinchStart", c, d); }
  bool OnPinchUpdate(float d) override { return Call("OnPinchUpdate", d); }
  bool OnPinchStop() override { return Call("OnPinchStop"); }
  const void* Identity() const override { return identity_; }
  // Asks afresh each time, as the object can go between two gestures. Without an interpreter the
  // answer is false before any lock is taken, because the lock cannot be acquired then.
  bool Alive() const override {
    if (!Py_IsInitialized()) return false;
    py::gil_scoped_acquire gil;
    return !ref_().is_none();
  }
  // Gives None once the object is gone. The caller must already hold the interpreter lock, as a
  // call coming from a script does.
  py::object Target() const { return ref_(); }

 private:
  // Forwards one gesture to the script method of that name. The lock is taken outside the try so
  // that it is still held when the caught error is read and destroyed. The strong reference in obj
  // keeps the receiver alive during the call, even if the script drops its own last reference
  // meanwhile.
  template <class... A>
  bool Call(const char* name, A... args) {
    py::gil_scoped_acquire gil;
    try {
      py::object obj = ref_();
      if (obj.is_none() || !py::hasattr(obj, name)) return false;
      // The result is reduced to its truth value: a method that returns nothing gives None and so
      // false, while a returned 1 gives true.
      return py::bool_(obj.attr(name)(args...));
    } catch (py::error_already_set& e) {
      // Turned into a plain C++ exception with the text copied, so code that catches it needs
      // neither the lock nor Python types.
      throw std::runtime_error(std::string(name) + ": " + e.what());
    }
  }
  const void* identity_;
  py::weakref ref_;
};

}  // namespace

void AddTouchHandlerKind(TouchHandlerKind kind) {
  Kinds().push_back(std::move(kind));
}

// Bound host receivers are tried first, in the order they were added, and only what no kind claims
// is wrapped. Each such call makes a new wrapper, so two for the same object differ as pointers
// and agree in Identity.
TouchHandlerRef TouchHandlerFromScript(py::handle h) {
  if (h.is_none()) return nullptr;
  TouchHandlerRef r;
  // A kind that answers true ends the search even when its component is gone, so a dead camera is
  // not wrapped as an ordinary script object.
  for (const TouchHandlerKind& k : Kinds())
    if (k.to_ref(h, r)) return r;
  return TouchHandlerRef::Owned(std::make_shared<ScriptTouchHandler>(h));
}

py::object TouchHandlerToScript(const TouchHandlerRef& ref) {
  TouchHandler* h = ref.Get();
  if (!h) return py::none();
  if (auto* s = dynamic_cast<ScriptTouchHandler*>(h)) return s->Target();
  for (const TouchHandlerKind& k : Kinds()) {
    py::object o = k.to_script(ref);
    // A null object means that the kind does not apply, which is not the same as a Python None. A
    // host receiver that no kind recognises ends up as None below.
    if (o) return o;
  }
  return py::none();
}

}  // namespace script

void bind_input(py::module_& m) {
  using script::Ref;
  using script::TouchHandlerFromScript;
  py::enum_<TouchState>(m, "TouchState")
      .value("none", TouchState::kNone)
      .value("down", TouchState::kDown)
      .value("dragging", TouchState::kDragging)
      .value("pinching", TouchState::kPinching);
  py::enum_<TouchHandlerFunction>(m, "TouchHandlerFunction")
      .value("OnMouseWheel", TouchHandlerFunction::kOnMouseWheel)
      .value("OnOneFingerStart", TouchHandlerFunction::kOnOneFingerStart)
      .value("OnOneFingerUpdate", TouchHandlerFunction::kOnOneFingerUpdate)
      .value("OnOneFingerEnd", TouchHandlerFunction::kOnOneFingerEnd)
      .value("OnDragStart", TouchHandlerFunction::kOnDragStart)
      .value("OnDragUpdate", TouchHandlerFunction::kOnDragUpdate)
      .value("OnDragStop", TouchHandlerFunction::kOnDragStop)
      .value("OnPinchStart", TouchHandlerFunction::kOnPinchStart)
      .value("OnPinchUpdate", TouchHandlerFunction::kOnPinchUpdate)
      .value("OnPinchStop", TouchHandlerFunction::kOnPinchStop);

  // The registration warnings carry the scripts' call stack.
  TouchInput::shared().call_stack_text = [] {
    // Without a running interpreter there is no stack to read, so the text is empty. A Python
    // error while formatting also gives empty text instead of leaving this function.
    if (!Py_IsInitialized()) return std::string();
    py::gil_scoped_acquire gil;
    try {
      py::list lines = py::module_::import("traceback").attr("format_stack")();
      std::string text;
      for (py::handle l : lines) text += l.cast<std::string>();
      return text;
    } catch (py::error_already_set&) {
      return std::string();
    }
  };

  py::class_<Ref<TouchInput>> t(m, "TouchInput");
  // pybind11 passes the class itself to the accessors of a static property, hence the unused
  // object argument. The writable ones work on the shared instance, so a script needs no
  // TouchInput object for them.
  t.def_property_readonly_static(
      "MAX_FINGER", [](py::object) { return TouchInput::kMaxFinger; }, "Touch records kept.");
  t.def_property_readonly_static(
      "MAX_HANDLER", [](py::object) { return TouchInput::kMaxHandler; }, "Handler slots.");
  t.def_property_static(
      "drag_start_distance_ratio",
      [](py::object) { return TouchInput::shared().drag_start_distance_ratio; },
      [](py::object, float v) { TouchInput::shared().drag_start_distance_ratio = v; },
      "Screen fraction a press moves before it becomes a drag.");
  t.def_property_static(
      "new_finger_delegate",
      [](py::object) {
        return script::DelegateValue<int32_t, engine::Vector3>{
            TouchInput::shared().new_finger_delegate, "IntVector3Delegate"};
      },
      [](py::object, py::object v) {
        // Converted first, so a value that makes the conversion throw leaves the old delegate in
        // place. The old one is held in a local until the new one is installed, and then both go
        // to ReleaseReplaced.
        auto now = script::ToDelegate<int32_t, engine::Vector3>(v, "IntVector3Delegate");
        auto old = std::move(TouchInput::shared().new_finger_delegate);
        TouchInput::shared().new_finger_delegate = now;
        script::ReleaseReplaced(old, now);
      },
      "Called with (index, screen position) for each newly pressed finger.");
  t.def_property_readonly(
       "TouchClickCnt", [](const Ref<TouchInput>& r) { return r.Live().TouchClickCnt(); },
       "Grows in every frame that does not hold one and the same single finger.")
      .def_property_readonly(
          "touch_state", [](const Ref<TouchInput>& r) { return r.Live().touchState(); },
          "The gesture state.")
      .def_static(
          "GetTouchLock", [] { return &TouchInput::GetTouchLock(); },
          py::return_value_policy::reference, "The lock that stops all touch processing.")
      .def_static("LockTouchIndex", &TouchInput::LockTouchIndex,
                  "Locks one reason to stop touch processing.")
      .def_static("UnlockTouchIndex", &TouchInput::UnlockTouchIndex,
                  "Unlocks one reason to stop touch processing.")
      .def_static(
          "SetMonopolyHandler",
          [](py::object h) { TouchInput::SetMonopolyHandler(TouchHandlerFromScript(h)); },
          "Clears the current gesture owner and makes the receiver the owner (or none).")
      .def_static(
          "GetMonopolyHandler",
          [] { return script::TouchHandlerToScript(TouchInput::GetMonopolyHandler()); },
          "The receiver that owns the current gesture, or None.")
      .def_static("SetInvalideState", &TouchInput::SetInvalideState,
                  "Ignores touches until all fingers are lifted.")
      .def_static(
          "SetHandler",
          [](py::object h, int index) { TouchInput::SetHandler(TouchHandlerFromScript(h), index); },
          "Puts a receiver in a handler slot without the occupant check (warns).")
      .def_static(
          "SetHandlerEx",
          [](py::object h, int index, py::object pwd) {
            TouchInput::SetHandlerEx(TouchHandlerFromScript(h), index, TouchHandlerFromScript(pwd));
          },
          "Puts a receiver in a handler slot, naming the occupant the caller expects.")
      .def_static(
          "GetHandler",
          [](int index) {
            // Checked here because the index goes straight into the array, and -1 would turn into
            // a huge size_t. The none is wrapped as py::object since both returns of the lambda
            // must have one type.
            if (index < 0 || index >= TouchInput::kMaxHandler) return py::object(py::none());
            return script::TouchHandlerToScript(
                TouchInput::shared().touch_handlers[static_cast<size_t>(index)]);
          },
          "The receiver in a handler slot, or None.")
      .def_static(
          "QueueFinger",
          [](int frames_ahead, int finger_id, float x, float y, engine::TouchPhase phase) {
            engine::Input::Instance().QueueTouch(frames_ahead, finger_id, {x, y}, phase);
          },
          "Queues a finger event for the frame that many frames ahead (0: the next).");
  script::ComponentTable::Instance().Register<TouchInput>("TouchInput");
}

}  // namespace host
