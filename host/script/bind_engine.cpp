// The script module "Engine": the stand-in engine's value types, scene objects, components
// and transforms, and the run controls that tools and tests drive a client with.
#include <pybind11/embed.h>
#include <pybind11/operators.h>
#include <pybind11/stl.h>

#include <sstream>

#include "engine/core/application.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/math/types.h"
#include "engine/render/snapshot.h"
#include "host/script/script_modules.h"
#include "host/script/script_ref.h"

namespace host::script {

namespace py = pybind11;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

// Raises Python's ReferenceError with the given text appended. The error must be set before the
// throw, because error_already_set takes over the interpreter's pending error when it is built;
// both steps need the interpreter lock.
void ThrowDestroyed(const char* what) {
  PyErr_SetString(PyExc_ReferenceError,
                  (std::string("the referenced object is destroyed: ") + what).c_str());
  throw py::error_already_set();
}

ComponentTable& ComponentTable::Instance() {
  static ComponentTable* p = new ComponentTable;
  return *p;
}
// Registering a name again replaces both of its functions.
void ComponentTable::Register(const std::string& name, Add add, Get get) {
  kinds_[name] = {std::move(add), std::move(get)};
}
// Returns a pointer into the table, or null for an unknown name; find is used because operator[]
// would insert an empty entry. Callers check for null before they call through it.
const ComponentTable::Add* ComponentTable::FindAdd(const std::string& name) const {
  auto it = kinds_.find(name);
  return it == kinds_.end() ? nullptr : &it->second.first;
}
const ComponentTable::Get* ComponentTable::FindGet(const std::string& name) const {
  auto it = kinds_.find(name);
  return it == kinds_.end() ? nullptr : &it->second.second;
}

namespace {

// Default stream formatting keeps six significant digits: 1.0 prints as 1 and 1234567 as
// 1.23457e+06. The printed forms are for reading and need not give back the exact value.
std::string Num(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// The transform of a referenced scene object (transforms live and die with their object).
struct TransformRef {
  // Held in place of the transform, so that a script never keeps a bare engine::Transform pointer;
  // Live() goes through the object reference on every use.
  Ref<GameObject> go;
  engine::Transform& Live() const { return go.Live().transform(); }
};

py::object ToRef(GameObject* go) {
  if (!go) return py::none();
  return py::cast(Ref<GameObject>{go});
}

// Throws when no player is current, which pybind11 shows to the script as RuntimeError. Quit,
// SetFocus and SetPause go through here; the time and input calls do not.
engine::Player& CurrentPlayer() {
  engine::Player* p = engine::Player::Current();
  if (!p) throw std::runtime_error("no player runs the frames");
  return *p;
}

// Binds the value types. Their fields are writable in place, but a value read from a transform is
// a copy, so changing t.position.x leaves the object where it was; the script has to assign the
// whole vector back.
void BindValues(py::module_& m) {
  py::class_<Vector2>(m, "Vector2")
      .def(py::init<>([]() { return Vector2(0); }))
      .def(py::init<float, float>())
      .def_readwrite("x", &Vector2::x)
      .def_readwrite("y", &Vector2::y)
      .def("__eq__", [](const Vector2& a, const Vector2& b) { return a == b; })
      .def("__repr__",
           [](const Vector2& v) { return "Vector2(" + Num(v.x) + ", " + Num(v.y) + ")"; });
  // The zero is passed explicitly because glm's default constructor may leave the members unset.
  // Iteration walks a tuple of the current values, so x, y, z = v works. The scalar has to stand
  // on the right: v * 2 is bound, 2 * v is not.
  py::class_<Vector3>(m, "Vector3")
      .def(py::init<>([]() { return Vector3(0); }))
      .def(py::init<float, float, float>())
      .def_readwrite("x", &Vector3::x)
      .def_readwrite("y", &Vector3::y)
      .def_readwrite("z", &Vector3::z)
      .def("__eq__", [](const Vector3& a, const Vector3& b) { return a == b; })
      .def("__add__", [](const Vector3& a, const Vector3& b) { return a + b; })
      .def("__sub__", [](const Vector3& a, const Vector3& b) { return a - b; })
      .def("__mul__", [](const Vector3& a, float s) { return a * s; })
      .def_property_readonly("magnitude", [](const Vector3& v) { return glm::length(v); })
      .def("__iter__", [](const Vector3& v) { return py::iter(py::make_tuple(v.x, v.y, v.z)); })
      .def("__repr__", [](const Vector3& v) {
        return "Vector3(" + Num(v.x) + ", " + Num(v.y) + ", " + Num(v.z) + ")";
      });
  // The engine type takes w first, scripts give it last: Quaternion(0, 0, 0, 1) in Python becomes
  // (1, 0, 0, 0) here, the identity that the empty constructor also makes. The two __mul__
  // overloads are told apart by the right operand: a Quaternion combines the rotations, a Vector3
  // is rotated.
  py::class_<Quaternion>(m, "Quaternion")
      .def(py::init<>([]() { return Quaternion(1, 0, 0, 0); }))
      .def(py::init<>([](float x, float y, float z, float w) { return Quaternion(w, x, y, z); }))
      .def_readwrite("x", &Quaternion::x)
      .def_readwrite("y", &Quaternion::y)
      .def_readwrite("z", &Quaternion::z)
      .def_readwrite("w", &Quaternion::w)
      .def_static(
          "Euler",
          [](float x, float y, float z) {
            return engine::EulerDegrees({x, y, z});
          },
          "The rotation of these Euler angles in degrees (z, then x, then y).")
      .def_property_readonly("eulerAngles",
                             [](const Quaternion& q) { return engine::ToEulerDegrees(q); })
      .def("__mul__", [](const Quaternion& a, const Quaternion& b) { return a * b; })
      .def("__mul__", [](const Quaternion& q, const Vector3& v) { return q * v; })
      .def("__repr__", [](const Quaternion& q) {
        return "Quaternion(" + Num(q.x) + ", " + Num(q.y) + ", " + Num(q.z) + ", " + Num(q.w) + ")";
      });
  // Alpha defaults to 1 in the component form, so Color(1, 0, 0) is opaque red.
  py::class_<engine::Color>(m, "Color")
      .def(py::init<>())
      .def(py::init<>([](float r, float g, float b, float a) {
             return engine::Color{r, g, b, a};
           }),
           py::arg("r"), py::arg("g"), py::arg("b"), py::arg("a") = 1.0f)
      .def_readwrite("r", &engine::Color::r)
      .def_readwrite("g", &engine::Color::g)
      .def_readwrite("b", &engine::Color::b)
      .def_readwrite("a", &engine::Color::a)
      .def("__eq__", [](const engine::Color& a, const engine::Color& b) { return a == b; })
      .def("__repr__", [](const engine::Color& c) {
        return "Color(" + Num(c.r) + ", " + Num(c.g) + ", " + Num(c.b) + ", " + Num(c.a) + ")";
      });
}

// Binds Transform and GameObject as references that do not own the scene object: dropping the
// Python variable leaves the object in the scene, and a variable can outlast the object it names.
void BindScene(py::module_& m) {
  py::class_<TransformRef> tr(m, "Transform");
  // Binds a read-write Vector3 property from a getter and setter pair. The member pointers are
  // captured by value because the inner lambdas stay in the module after this function returns; tr
  // is needed during the call alone.
  auto vec_prop = [&](const char* name, Vector3 (engine::Transform::*get)() const,
                      void (engine::Transform::*set)(Vector3)) {
    tr.def_property(
        name, [get](const TransformRef& t) { return (t.Live().*get)(); },
        [set](const TransformRef& t, Vector3 v) { (t.Live().*set)(v); });
  };
  vec_prop("position", &engine::Transform::position, &engine::Transform::SetPosition);
  vec_prop("localPosition", &engine::Transform::localPosition,
           &engine::Transform::SetLocalPosition);
  vec_prop("localScale", &engine::Transform::localScale, &engine::Transform::SetLocalScale);
  vec_prop("localEulerAngles", &engine::Transform::localEulerAngles,
           &engine::Transform::SetLocalEulerAngles);
  tr.def_property(
        "rotation", [](const TransformRef& t) { return t.Live().rotation(); },
        [](const TransformRef& t, Quaternion q) { t.Live().SetRotation(q); })
      .def_property(
          "localRotation", [](const TransformRef& t) { return t.Live().localRotation(); },
          [](const TransformRef& t, Quaternion q) { t.Live().SetLocalRotation(q); })
      .def_property_readonly("eulerAngles",
                             [](const TransformRef& t) { return t.Live().eulerAngles(); })
      .def_property_readonly("gameObject", [](const TransformRef& t) { return t.go; })
      .def_property_readonly("childCount",
                             [](const TransformRef& t) { return t.Live().childCount(); })
      .def(
          "GetChild",
          [](const TransformRef& t, int i) -> py::object {
            // A null child becomes IndexError, whereas Find below answers None, which the script
            // can test for.
            engine::Transform* c = t.Live().GetChild(i);
            if (!c) throw py::index_error("no child " + std::to_string(i));
            return py::cast(TransformRef{Ref<GameObject>{&c->gameObject()}});
          },
          "The child at this index; IndexError when there is none.")
      .def(
          "Find",
          [](const TransformRef& t, const std::string& path) -> py::object {
            engine::Transform* c = t.Live().Find(path);
            if (!c) return py::none();
            return py::cast(TransformRef{Ref<GameObject>{&c->gameObject()}});
          },
          "The descendant at this slash-separated path of names, or None.")
      .def(
          "TransformPoint",
          [](const TransformRef& t, Vector3 p) { return t.Live().TransformPoint(p); },
          "This local point in world space.")
      .def(
          "InverseTransformPoint",
          [](const TransformRef& t, Vector3 p) { return t.Live().InverseTransformPoint(p); },
          "This world point in local space.")
      .def(
          "SetParent",
          [](const TransformRef& t, py::object parent, bool keep_world) {
            // The new parent is resolved before the object is touched, so a failure here leaves
            // the hierarchy unchanged. An argument that is neither None nor a Transform fails in
            // the cast, which reaches the script as RuntimeError.
            engine::Transform* p =
                parent.is_none() ? nullptr : &parent.cast<const TransformRef&>().Live();
            // With keep_world true the local values have to change: an unrotated, unscaled object
            // at world x 5 moved under such a parent at x 2 ends with local x 3.
            t.Live().SetParent(p, keep_world);
          },
          py::arg("parent"), py::arg("worldPositionStays") = true,
          "Moves the object under another transform (None: to the scene root), keeping its "
          "world placement unless worldPositionStays is false.")
      .def_property_readonly("parent", [](const TransformRef& t) -> py::object {
        engine::Transform* p = t.Live().parent();
        if (!p) return py::none();
        return py::cast(TransformRef{Ref<GameObject>{&p->gameObject()}});
      });

  py::class_<Ref<GameObject>>(m, "GameObject")
      .def(py::init([](const std::string& name) {
             return Ref<GameObject>{engine::SceneManager::Instance().CreateGameObject(name)};
           }),
           py::arg("name") = "New Game Object")
      .def_property(
          "name", [](const Ref<GameObject>& r) { return r.Live().name(); },
          [](const Ref<GameObject>& r, std::string n) { r.Live().set_name(std::move(n)); })
      .def_property(
          "active", [](const Ref<GameObject>& r) { return r.Live().activeSelf(); },
          [](const Ref<GameObject>& r, bool a) { r.Live().SetActive(a); })
      .def(
          "SetActive", [](const Ref<GameObject>& r, bool a) { r.Live().SetActive(a); },
          "Shows or hides the object and its children.")
      .def_property_readonly("activeSelf",
                             [](const Ref<GameObject>& r) { return r.Live().activeSelf(); })
      .def_property_readonly("activeInHierarchy",
                             [](const Ref<GameObject>& r) { return r.Live().activeInHierarchy(); })
      .def_property_readonly("alive", &Ref<GameObject>::alive)
      .def_property_readonly("transform",
                             [](const Ref<GameObject>& r) {
                               // Called for its check alone; the result is dropped. The transform
                               // wrapper copies the same object reference, so it follows the
                               // object's life.
                               r.Live();
                               return TransformRef{r};
                             })
      .def_property(
          "parent", [](const Ref<GameObject>& r) { return ToRef(r.Live().parent()); },
          [](const Ref<GameObject>& r, py::object parent) {
            engine::Transform* p = parent.is_none()
                                       ? nullptr
                                       : &parent.cast<const Ref<GameObject>&>().Live().transform();
            // An assignment has no way to pass worldPositionStays, so the world placement is kept,
            // the same as SetParent's default.
            r.Live().transform().SetParent(p, true);
          })
      .def(
          "AddComponent",
          [](const Ref<GameObject>& r, const std::string& type) {
            // The name is looked up before the object is resolved, so a misspelt type gives
            // ValueError even on a destroyed object.
            const auto* add = ComponentTable::Instance().FindAdd(type);
            if (!add) throw py::value_error("unknown component type: " + type);
            return (*add)(r.Live());
          },
          "Adds a component of this type name and returns it; ValueError for an unknown type.")
      .def(
          "GetComponent",
          [](const Ref<GameObject>& r, const std::string& type) {
            // A null here means the type name is unknown; whether this object has the component is
            // for the function found to answer.
            const auto* get = ComponentTable::Instance().FindGet(type);
            if (!get) throw py::value_error("unknown component type: " + type);
            return (*get)(r.Live());
          },
          "The object's component of this type name, or None; ValueError for an unknown type.")
      .def("__eq__",
           [](const Ref<GameObject>& a, const Ref<GameObject>& b) { return a.ref == b.ref; })
      .def("__repr__", [](const Ref<GameObject>& r) {
        // GetLive gives null for a destroyed object, so printing one still yields a text.
        GameObject* g = r.ref.GetLive();
        return g ? "GameObject('" + g->name() + "')" : std::string("GameObject(destroyed)");
      });

  m.def(
      "Find",
      [](const std::string& name) { return ToRef(engine::SceneManager::Instance().Find(name)); },
      "The first active object with this name in any loaded scene, or None.");
  m.def(
      "Destroy",
      [](const Ref<GameObject>& r) { engine::SceneManager::Instance().Destroy(&r.Live()); },
      "Destroys the object and its children.");
  m.def(
      "DontDestroyOnLoad",
      [](const Ref<GameObject>& r) {
        engine::SceneManager::Instance().DontDestroyOnLoad(&r.Live());
      },
      "Keeps the object when the active scene is replaced.");
}

// Binds the controls that drive a run from a script. The injected input feeds the next frame, so a
// script has to let a frame begin before it can see the effect.
void BindRunControls(py::module_& m) {
  // The values are not exported to the module, so scripts write KeyCode.Space. InjectKey needs one
  // of these members; pybind11 does not turn a plain int into an enum argument.
  py::enum_<engine::KeyCode>(m, "KeyCode")
      .value("Escape", engine::KeyCode::kEscape)
      .value("Space", engine::KeyCode::kSpace)
      .value("Return", engine::KeyCode::kReturn)
      .value("Backspace", engine::KeyCode::kBackspace)
      .value("UpArrow", engine::KeyCode::kUp)
      .value("DownArrow", engine::KeyCode::kDown)
      .value("LeftArrow", engine::KeyCode::kLeft)
      .value("RightArrow", engine::KeyCode::kRight)
      .value("F1", engine::KeyCode::kF1);
  // A tap takes two InjectTouch calls with the same finger, Began and then Ended for a later
  // frame.
  py::enum_<engine::TouchPhase>(m, "TouchPhase")
      .value("Began", engine::TouchPhase::kBegan)
      .value("Moved", engine::TouchPhase::kMoved)
      .value("Stationary", engine::TouchPhase::kStationary)
      .value("Ended", engine::TouchPhase::kEnded)
      .value("Canceled", engine::TouchPhase::kCanceled);

  // The run ends after the current frame with this exit code.
  m.def(
      "Quit", [](int code) { CurrentPlayer().Quit(code); }, py::arg("code") = 0,
      "Ends the run after the current frame with this exit code.");
  m.def(
      "FrameCount", [] { return engine::Time::FrameCount(); }, "Frames begun since the start.");
  m.def(
      "DeltaTime", [] { return engine::Time::DeltaTime(); },
      "Scaled seconds that the last frame took.");
  m.def(
      "TimeScale", [] { return engine::Time::TimeScale(); },
      "How fast scaled time runs against real time.");
  m.def(
      "SetTimeScale", [](float s) { engine::Time::SetTimeScale(s); },
      "Sets how fast scaled time runs (0 stops it).");
  // A full key stroke takes two calls, one with down true and a later one with down false.
  m.def(
      "InjectKey",
      [](engine::KeyCode k, bool down) { engine::Input::Instance().InjectKey(k, down); },
      "Presses (down true) or releases a key for the next frame's input.");
  m.def(
      "InjectTouch",
      [](int finger, float x, float y, engine::TouchPhase phase) {
        engine::Input::Instance().InjectTouch(finger, Vector2(x, y), phase);
      },
      "Adds a touch of this finger at screen pixels (x, y) in this phase to the next frame.");
  // InjectMouse(100, 200) just moves the pointer, since the wheel defaults to 0 and the button to
  // none. A click takes a call with a button and down true, then one with down false, both giving
  // the position again.
  m.def(
      "InjectMouse",
      [](float x, float y, float wheel, int button, bool down) {
        engine::Input::Instance().InjectMouse(Vector2(x, y), wheel, button, down);
      },
      py::arg("x"), py::arg("y"), py::arg("wheel") = 0.0f, py::arg("button") = -1,
      py::arg("down") = false,
      "Moves the mouse to screen pixels (x, y), turns the wheel, and presses or releases a "
      "button (-1: none) for the next frame.");
  m.def(
      "SetFocus", [](bool focus) { CurrentPlayer().SetFocus(focus); },
      "Gives or takes the application's focus, as the platform does.");
  m.def(
      "SetPause", [](bool pause) { CurrentPlayer().SetPause(pause); },
      "Pauses or resumes the application, as the platform does.");
  m.def(
      "StreamingAssetsPath", [] { return engine::Application::Instance().streamingAssetsPath(); },
      "The package's folder of files shipped as they are (archives that scripts open by path).");
  // This files a request, so the picture is not there yet on the next line of the script; it has
  // to be read in a later frame.
  m.def(
      "Snapshot", [](const std::string& path) { engine::Snapshots::Instance().Request(path); },
      py::arg("path"), "Writes a PNG picture of the screen to path once this frame is done.");
}

}  // namespace

// The values are bound first, so the signatures that pybind11 writes for the scene functions show
// Vector3 and Quaternion under their Python names. AddComponent and GetComponent look type names
// up in ComponentTable on the call, so component types may be registered after this has run.
void BindEngineModule(py::module_& m) {
  BindValues(m);
  BindScene(m);
  BindRunControls(m);
}

}  // namespace host::script
