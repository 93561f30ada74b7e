// Script bindings of curve, UI and sprite animation and the skeletal-figure components.
#include "host/presentation/bind_animation.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "engine/core/scene.h"
#include "host/frame/gc_help.h"
#include "host/presentation/gc_animation.h"
#include "host/presentation/gc_curve.h"
#include "host/presentation/gc_sprite_animation.h"
#include "host/presentation/gc_sprite_animation_controller.h"
#include "host/presentation/gc_sprite_visuals.h"
#include "host/presentation/spine_visuals.h"
#include "host/presentation/sprite_clip_asset.h"
#include "host/script/bind_support.h"
#include "host/script/delegate_bridge.h"
#include "host/script/script_ref.h"

namespace host {

namespace py = pybind11;
using script::def_ref_field;
using script::Ref;

namespace {

// The Python class wraps Ref<T>, not T, so a script holds a reference and the bound members go
// through Live() to reach the component. No constructor is added, so a script cannot create the
// component by calling the class. Call this once per T: pybind11 raises an error when a type is
// registered twice.
template <class T>
py::class_<Ref<T>> Component(py::module_& m, const char* name) {
  script::ComponentTable::Instance().Register<T>(name);
  py::class_<Ref<T>> cls(m, name);
  cls.def_property_readonly("alive", &Ref<T>::alive, "Whether the component still exists.");
  return cls;
}

void BindCurves(py::module_& m) {
  using engine::AnimationCurve;
  py::class_<AnimationCurve, std::shared_ptr<AnimationCurve>>(m, "AnimationCurve")
      .def(py::init<>())
      .def(
          "AddKey",
          [](AnimationCurve& c, float time, float value, float in_tangent, float out_tangent) {
            // Both tangents default to 0, so AddKey(1, 5) from a script builds Keyframe{1, 5, 0,
            // 0}. The index returned is a place in time order, so adding a key with an earlier
            // time shifts the indices of the later ones.
            return c.AddKey(engine::Keyframe{time, value, in_tangent, out_tangent});
          },
          py::arg("time"), py::arg("value"), py::arg("in_tangent") = 0.0f,
          py::arg("out_tangent") = 0.0f, "Adds a key in time order; returns its index.")
      .def("Evaluate", &AnimationCurve::Evaluate, "The curve's value at a time.")
      .def_property_readonly("length", &AnimationCurve::length, "Number of keys.")
      .def("LastKeyTime", &AnimationCurve::LastKeyTime, "Time of the last key, 0 without keys.");

  // The shared_ptr holder is needed because GCCurve's AddEvent takes a std::shared_ptr to this
  // type, which pybind11 hands over from a class registered with that holder. The script and the
  // timeline then share one event object.
  py::class_<GCCurveEvent, std::shared_ptr<GCCurveEvent>> evt(m, "GCCurveEvent");
  evt.def(py::init<>())
      .def_readwrite("time", &GCCurveEvent::time, "Seconds into the cycle when it fires.")
      .def_readwrite("has_trigger", &GCCurveEvent::has_trigger, "Fired in the current cycle.")
      .def("GetLength", &GCCurveEvent::GetLength, "The event's time.");
  script::def_callback_field(evt, "event_callback", &GCCurveEvent::event_callback,
                             "Called when the event fires.");

  // The base has to be registered before the two derived classes, since pybind11 raises an error
  // for a class whose base it does not know yet. It has no constructor, so scripts make one of the
  // derived kinds, and AddProperty accepts either through this base.
  py::class_<GCCurveProperty, std::shared_ptr<GCCurveProperty>>(m, "GCCurveProperty")
      .def("GetLength", &GCCurveProperty::GetLength, "Seconds the property runs.");
  py::enum_<GCCurveCameraType>(m, "GCCurveCameraType")
      .value("orthographic_size", GCCurveCameraType::orthographic_size);
  py::enum_<GCCurveVector3Type>(m, "GCCurveVector3Type")
      .value("position", GCCurveVector3Type::position)
      .value("rotation", GCCurveVector3Type::rotation)
      .value("scale", GCCurveVector3Type::scale);
  py::class_<GCCurvePropertyCamera, GCCurveProperty, std::shared_ptr<GCCurvePropertyCamera>>(
      m, "GCCurvePropertyCamera")
      .def(py::init<>())
      .def_readwrite("prop", &GCCurvePropertyCamera::prop, "The camera value driven.")
      .def_readwrite("curve", &GCCurvePropertyCamera::curve, "The curve of the value.")
      .def_property(
          "camera",
          [](const GCCurvePropertyCamera& p) -> py::object {
            // GetLive gives null once the camera is destroyed, and the script then sees None. Each
            // read makes a new Ref, so two reads of the same camera are different Python objects
            // and cannot be compared with "is".
            if (auto* c = p.camera.GetLive()) return py::cast(Ref<engine::Camera>{c});
            return py::none();
          },
          [](GCCurvePropertyCamera& p, py::object c) {
            // None clears the camera. Another value has to be a camera reference; otherwise the
            // cast raises before the assignment and the property keeps the camera it had.
            p.camera = c.is_none() ? nullptr : &c.cast<const Ref<engine::Camera>&>().Live();
          },
          "The camera driven.");
  py::class_<GCCurvePropertyVector3, GCCurveProperty, std::shared_ptr<GCCurvePropertyVector3>>(
      m, "GCCurvePropertyVector3")
      .def(py::init<>())
      .def_readwrite("prop", &GCCurvePropertyVector3::prop, "Position, rotation or scale.")
      .def_readwrite("x_curve", &GCCurvePropertyVector3::x_curve, "Curve of x (None: 0).")
      .def_readwrite("y_curve", &GCCurvePropertyVector3::y_curve, "Curve of y (None: 0).")
      .def_readwrite("z_curve", &GCCurvePropertyVector3::z_curve, "Curve of z (None: 0).")
      .def_property(
          "transform",
          [](const GCCurvePropertyVector3& p) -> py::object {
            if (auto* g = p.transform.GetLive()) return py::cast(Ref<engine::GameObject>{g});
            return py::none();
          },
          [](GCCurvePropertyVector3& p, py::object g) {
            // The value is a scene object in spite of the property's name, so a script assigns a
            // GameObject here, not its transform.
            p.transform = g.is_none() ? nullptr : &g.cast<const Ref<engine::GameObject>&>().Live();
          },
          "The scene object whose local transform is driven.");

  auto cls = Component<GCCurve>(m, "GCCurve");
  def_ref_field(cls, "invoke_complete_when_destroy", &GCCurve::invoke_complete_when_destroy,
                "Whether destruction raises the completion handler again.");
  def_ref_field(cls, "external_complete_index", &GCCurve::external_complete_index,
                "Argument passed to the completion handler.");
  // AddProperty, AddEvent and UpdateLength only raise this value, so shortening a timeline takes a
  // direct write here. With length 3, UpdateLength(2) leaves 3 and UpdateLength(5) makes it 5.
  def_ref_field(cls, "length", &GCCurve::length, "The timeline's length in seconds.");
  def_ref_field(cls, "cur_time", &GCCurve::cur_time, "The play head in seconds.");
  def_ref_field(cls, "need_loop", &GCCurve::need_loop, "Loop instead of finishing.");
  def_ref_field(cls, "finished", &GCCurve::finished, "Played once to the end.");
  cls.def(
         "AddProperty",
         [](const Ref<GCCurve>& r, std::shared_ptr<GCCurveProperty> p) {
           // The move passes on only this lambda's share; the Python object keeps its own, so a
           // script still reaches the same property after adding it.
           r.Live().AddProperty(std::move(p));
         },
         "Adds a driven property and raises the length to its length.")
      .def(
          "AddEvent",
          [](const Ref<GCCurve>& r, std::shared_ptr<GCCurveEvent> e) {
            r.Live().AddEvent(std::move(e));
          },
          "Adds a timed event and raises the length to its time.")
      .def(
          "SetLoop", [](const Ref<GCCurve>& r, bool loop) { r.Live().SetLoop(loop); },
          "Sets whether the timeline loops.")
      .def(
          "UpdateLength", [](const Ref<GCCurve>& r, float len) { r.Live().UpdateLength(len); },
          "Raises the length to the given one if greater.");
}

void BindUIAnimation(py::module_& m) {
  auto tw = Component<engine::UITween>(m, "UITween");
  tw.def_static(
        "MoveLocal",
        [](const Ref<engine::GameObject>& go, engine::Vector3 to, float duration) {
          return Ref<engine::UITween>{engine::UITween::MoveLocal(go.Live(), to, duration)};
        },
        "Starts a tween that moves the object's local position to a point over seconds.")
      .def(
          "OnComplete",
          [](const Ref<engine::UITween>& r, py::object cb) {
            // The lambda holds its own copy of the delegate, because the tween calls it after this
            // binding has returned. The kind name is the one AddTweenRows registers for callbacks
            // without arguments.
            EmptyDelegate d = script::ToDelegate<>(cb, kUITweenCallback);
            r.Live().SetOnComplete([d] { d(); });
          },
          "Sets the callback raised when the tween reaches its end.")
      .def(
          "OnKill",
          [](const Ref<engine::UITween>& r, py::object cb, int32_t index) {
            // The index is handed over together with the callback and comes back as its argument:
            // OnKill(f, 7) ends in f(7). One script function can thus serve several tweens and
            // tell them apart.
            IntParamDelegate d = script::ToDelegate<int32_t>(cb, kUITweenCallback1);
            r.Live().SetOnKill([d](int i) { d(i); }, index);
          },
          "Sets the callback raised with the index when the tween ends or is killed.")
      .def(
          "Kill", [](const Ref<engine::UITween>& r, bool complete) { r.Live().Kill(complete); },
          py::arg("complete") = false, "Ends the tween; with complete, at its end state.");

  auto cls = Component<GCAnimation>(m, "GCAnimation");
  def_ref_field(cls, "max_lock_time", &GCAnimation::max_lock_time,
                "Longest duration accepted for one registration.");
  def_ref_field(cls, "fix_time", &GCAnimation::fix_time, "Margin added to each duration.");
  def_ref_field(cls, "cur_remain_time", &GCAnimation::cur_remain_time,
                "Seconds until the forced end; -1 after one.");
  def_ref_field(cls, "has_lock", &GCAnimation::has_lock, "Whether touch index 0 is held.");
  def_ref_field(cls, "index", &GCAnimation::index, "Last registration number given out.");
  cls.def(
         "AddUITweener",
         [](const Ref<GCAnimation>& r, float time, const Ref<engine::UITween>& t) {
           return r.Live().AddUITweener(time, &t.Live());
         },
         "Registers a UI tween expected to last seconds; returns its number.")
      .def(
          "AddCurve",
          [](const Ref<GCAnimation>& r, float time, const Ref<GCCurve>& c) {
            return r.Live().AddCurve(time, &c.Live());
          },
          "Registers a timeline expected to last seconds; returns its number.");

  auto ev = Component<GCAnimationEvent>(m, "GCAnimationEvent");
  script::def_ref_callback(ev, "event_callback", &GCAnimationEvent::event_callback,
                           "Called with the animation event's int.");
  ev.def(
      "InvokeInt", [](const Ref<GCAnimationEvent>& r, int32_t v) { r.Live().InvokeInt(v); },
      "Calls the callback with the value.");

  // The three setters take no arguments: a script first writes param and the matching value field,
  // then calls the setter. param is shared by them, so it has to change between calls meant for
  // different animator parameters.
  auto ac = Component<GCAnimatorController>(m, "GCAnimatorController");
  def_ref_field(ac, "param", &GCAnimatorController::param, "The animator parameter's name.");
  def_ref_field(ac, "int_value", &GCAnimatorController::int_value, "Value of SetIntParam.");
  def_ref_field(ac, "float_value", &GCAnimatorController::float_value, "Value of SetStringParam.");
  def_ref_field(ac, "bool_value", &GCAnimatorController::bool_value, "Value of SetBoolParam.");
  ac.def(
        "SetIntParam", [](const Ref<GCAnimatorController>& r) { r.Live().SetIntParam(); },
        "Sets the animator's int parameter to int_value.")
      .def(
          "SetStringParam", [](const Ref<GCAnimatorController>& r) { r.Live().SetStringParam(); },
          "Sets the animator's float parameter to float_value.")
      .def(
          "SetBoolParam", [](const Ref<GCAnimatorController>& r) { r.Live().SetBoolParam(); },
          "Sets the animator's bool parameter to bool_value.");
}

void BindSprites(py::module_& m) {
  py::class_<GCSpriteAnimationEvent, std::shared_ptr<GCSpriteAnimationEvent>> ev(
      m, "GCSpriteAnimationEvent");
  ev.def(py::init<>())
      .def_readwrite("animation_index", &GCSpriteAnimationEvent::animation_index,
                     "The clip of the event.")
      .def_readwrite("frame_index", &GCSpriteAnimationEvent::frame_index,
                     "The frame of the event; -1 the last frame.")
      .def_readwrite("context_id", &GCSpriteAnimationEvent::context_id, "Free for scripts.")
      .def("Invoke", &GCSpriteAnimationEvent::Invoke, "Raises the event's callbacks.")
      .def("Destroy", &GCSpriteAnimationEvent::Destroy, "Drops and releases the callbacks.");
  // The argument packs three numbers. Frame 3 of clip 2 with context_id 5 gives (3 << 16) | (2 <<
  // 24) | 5 = 33751045, and a script gets them back with v & 0xFFFF, (v >> 16) & 0xFF and v >> 24.
  // This holds while context_id is from 0 to 65535, the frame at most 255 and the clip at most
  // 127; frame 256 would land on the lowest bit of the clip.
  script::def_callback_field(ev, "event_callback", &GCSpriteAnimationEvent::event_callback,
                             "Called with (frame << 16) | (clip << 24) | context_id.");

  auto sa = Component<GCSpriteAnimation>(m, "GCSpriteAnimation");
  def_ref_field(sa, "speed", &GCSpriteAnimation::speed, "Playback speed factor.");
  def_ref_field(sa, "loop", &GCSpriteAnimation::loop, "Restart after the last frame.");
  def_ref_field(sa, "random_frame", &GCSpriteAnimation::random_frame,
                "A new clip starts at a random frame.");
  def_ref_field(sa, "custom_animation_index", &GCSpriteAnimation::custom_animation_index,
                "The clip requested.");
  def_ref_field(sa, "frame_index", &GCSpriteAnimation::frame_index, "The frame shown.");
  sa.def_property_readonly(
        "CurAnimationIndex",
        [](const Ref<GCSpriteAnimation>& r) { return r.Live().CurAnimationIndex(); },
        "The clip being played.")
      .def(
          "RegEvent",
          [](const Ref<GCSpriteAnimation>& r, std::shared_ptr<GCSpriteAnimationEvent> e) {
            // The event is filed under its animation_index and frame_index, so a script sets both
            // before this call.
            r.Live().RegEvent(std::move(e));
          },
          "Registers an event under its clip and frame, replacing one there.")
      .def(
          "SetAlpha", [](const Ref<GCSpriteAnimation>& r, float a) { r.Live().SetAlpha(a); },
          "Sets the alpha of every vertex colour.")
      .def(
          "LoadClips",
          [](const Ref<GCSpriteAnimation>& r, const Ref<engine::AssetBundle>& ab,
             const std::string& name) {
            // The result goes to a local first and replaces sa_asset only when it is not null, so
            // a name that cannot be read leaves the component with the clips it had.
            auto clips = LoadSpriteAnimationAsset(ab.Live(), name);
            if (!clips) return false;
            r.Live().sa_asset = std::move(clips);
            return true;
          },
          "Takes the clips of a data asset of the archive; False with a warning if unreadable.");

  auto sc = Component<GCSpriteAnimationController>(m, "GCSpriteAnimationController");
  sc.def(
      "ApplySpriteAnimationProperty",
      [](const Ref<GCSpriteAnimationController>& r, const std::string& s) {
        r.Live().ApplySpriteAnimationProperty(s);
      },
      "Applies the event named \"clip|event\" to the figures under the object.");

  auto uv = Component<GCMeshUVIndex>(m, "GCMeshUVIndex");
  def_ref_field(uv, "size", &GCMeshUVIndex::size, "Edge of the quad.");
  def_ref_field(uv, "index", &GCMeshUVIndex::index, "Atlas cell, row by row from the top left.");
  def_ref_field(uv, "row", &GCMeshUVIndex::row, "Rows of the atlas.");
  def_ref_field(uv, "column", &GCMeshUVIndex::column, "Columns of the atlas.");

  // The three fields only hold the parts of the skin name. After writing one directly a script
  // calls UpdateSkin to show the result, while SetAction and SetDirection change their part and
  // the skin in one call.
  auto sp = Component<GCSprite>(m, "GCSprite");
  def_ref_field(sp, "skin_prefix", &GCSprite::skin_prefix, "First part of the skin name.");
  def_ref_field(sp, "action", &GCSprite::action, "The action of the skin name.");
  def_ref_field(sp, "direction", &GCSprite::direction, "The direction of the skin name.");
  sp.def(
        "SetAction", [](const Ref<GCSprite>& r, const std::string& a) { r.Live().SetAction(a); },
        "Sets the action and the skin.")
      .def(
          "SetDirection", [](const Ref<GCSprite>& r, int32_t d) { r.Live().SetDirection(d); },
          "Sets the direction and the skin.")
      .def(
          "UpdateSkin", [](const Ref<GCSprite>& r) { r.Live().UpdateSkin(); },
          "Sets the skin prefix_action_direction.");
}

void BindSpine(py::module_& m) {
  using engine::SkeletonAnimation;
  // A figure has to be given a name with AddSkin or AddAnimation before SetSkin or SetAnimation
  // can find it. The skeletonColor getter returns a copy, so changing a channel of the value read
  // does not tint the figure; a script assigns the whole colour back.
  auto sk = Component<SkeletonAnimation>(m, "SkeletonAnimation");
  sk.def(
        "AddSkin",
        [](const Ref<SkeletonAnimation>& r, const std::string& s) { r.Live().AddSkin(s); },
        "Gives the figure a skin of that name.")
      .def(
          "SetSkin",
          [](const Ref<SkeletonAnimation>& r, const std::string& s) { return r.Live().SetSkin(s); },
          "Shows the named skin; False when the figure has none of that name.")
      .def_property_readonly(
          "skin", [](const Ref<SkeletonAnimation>& r) { return r.Live().skin(); },
          "The skin shown.")
      .def(
          "AddAnimation",
          [](const Ref<SkeletonAnimation>& r, const std::string& n, float seconds) {
            r.Live().AddAnimation(n, seconds);
          },
          "Gives the figure an animation of that name and length.")
      .def(
          "SetAnimation",
          [](const Ref<SkeletonAnimation>& r, const std::string& n, bool loop) {
            return r.Live().SetAnimation(n, loop);
          },
          "Plays the named animation; False when the figure has none of that name.")
      .def_property(
          "skeletonColor", [](const Ref<SkeletonAnimation>& r) { return r.Live().skeletonColor; },
          [](const Ref<SkeletonAnimation>& r, engine::Color c) { r.Live().skeletonColor = c; },
          "The skeleton's tint.");

  auto col = Component<SpineColor>(m, "SpineColor");
  def_ref_field(col, "color_r", &SpineColor::color_r, "Red of the skeleton.");
  def_ref_field(col, "color_g", &SpineColor::color_g, "Green of the skeleton.");
  def_ref_field(col, "color_b", &SpineColor::color_b, "Blue of the skeleton.");

  auto w = Component<GCSpineWrapper>(m, "GCSpineWrapper");
  w.def(
      "add_complete_callback",
      [](const Ref<GCSpineWrapper>& r, py::object cb, py::object regparam) {
        GCSpineWrapper& s = r.Live();
        // regparam picks the callback's signature: None means a function taking the animation's
        // name, another value one taking an int. The test is for None, not for truth, so
        // regparam=0 still selects the int form and the callback gets 0.
        if (regparam.is_none()) {
          StringParamDelegate d = script::ToDelegate<const std::string&>(
              cb, script::DelegateKind<StringParamDelegate>::name);
          s.add_complete_callback(std::move(d));
        } else {
          IntParamDelegate d =
              script::ToDelegate<int32_t>(cb, script::DelegateKind<IntParamDelegate>::name);
          // The delegate's type selects the overload. A regparam that does not convert to int32_t
          // raises before add_complete_callback is entered.
          s.add_complete_callback(std::move(d), regparam.cast<int32_t>());
        }
      },
      py::arg("complete_callback"), py::arg("regparam") = py::none(),
      "Sets the completion callback: with the animation's name, or with regparam.");
}

}  // namespace

// The keys are the same constants that OnComplete and OnKill pass to ToDelegate, so a kind renamed
// in one place has to follow in the other. Each dispatcher matches its delegate's arguments: none
// for completion, one int for the end notification.
void AddTweenRows(script::DispatcherTable& t) {
  t.Register<GCEmptyDispatcher>(kUITweenCallback, "GCEmptyDispatcher");
  t.Register<GCIntParamDispatcher>(kUITweenCallback1, "GCIntParamDispatcher");
}

void ExtendHelpForPresentation(py::module_& /*m*/, const py::handle& cls) {
  script::ExtendClass<GCHelp>(cls).def(
      "GetFreeAnimation",
      [](GCHelp&) -> py::object {
        // One cache serves every GCHelp. It is a weak reference, so after the guard is destroyed
        // GetLive gives null and the next call searches again instead of handing out a dangling
        // pointer.
        static engine::WeakRef<GCAnimation> cached;
        if (!cached.GetLive()) {
          // While the object is missing, or lacks the component, the cache stays null, so each
          // call repeats the search by name and returns None until the guard exists.
          engine::GameObject* go = engine::SceneManager::Instance().Find(GCAnimation::kObjectName);
          cached = go ? go->GetComponent<GCAnimation>() : nullptr;
        }
        if (GCAnimation* a = cached.GetLive()) return py::cast(Ref<GCAnimation>{a});
        return py::none();
      },
      "The UI animation guard on \"GCAnimationFree\", or None.");
}

// Curves come first because AddCurve in BindUIAnimation takes a GCCurve reference: pybind11 writes
// the Python name into the generated signature only for types it already knows. Calls look the
// type up when they run, so the order affects the help text, not the behaviour.
void bind_animation(py::module_& m) {
  BindCurves(m);
  BindUIAnimation(m);
  BindSprites(m);
  BindSpine(m);
}

}  // namespace host
