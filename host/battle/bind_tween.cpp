// What scripts use of the tweening library, under Host: local-move tweens of a scene object
// with delay, loops, easing and a completion callback (the tween callback row), and Kill.
#include <pybind11/pybind11.h>

#include "engine/anim/tween.h"
#include "engine/core/game_object.h"
#include "host/battle/bind_battle.h"
#include "host/script/delegate_bridge.h"
#include "host/script/script_ref.h"

namespace host {

namespace py = pybind11;
using script::Ref;

namespace {

// Holds a script's completion callback for as long as its tween: released when the tween
// completes, is killed or dies with its target.
struct CompletionHolder {
  EmptyDelegate done;
  // Covers a tween that goes away without completing. After a completion done has already been
  // emptied, so the handle is not given back a second time.
  ~CompletionHolder() { TryDisposeScriptHandles(done); }
};

}  // namespace

// The enums come before the Tween class because SetLoops has a LoopType default. pybind11 converts
// defaults when the method is defined, so an unregistered enum would throw while the module is
// being set up.
void bind_tween(py::module_& m) {
  using T = engine::Tween;
  py::enum_<engine::Ease>(m, "Ease")
      .value("Linear", engine::Ease::kLinear)
      .value("InQuad", engine::Ease::kInQuad)
      .value("OutQuad", engine::Ease::kOutQuad)
      .value("InOutQuad", engine::Ease::kInOutQuad);
  py::enum_<engine::LoopType>(m, "LoopType")
      .value("Restart", engine::LoopType::kRestart)
      .value("Yoyo", engine::LoopType::kYoyo);
  py::class_<Ref<T>> cls(m, "Tween");
  cls.def_static(
         "LocalMove",
         [](const Ref<engine::GameObject>& target, engine::Vector3 to, float duration) {
           // Scripts get a Ref and not the tween itself, so a script can keep it after the tween
           // is gone and ask alive.
           return Ref<T>{T::LocalMove(&target.Live(), to, duration)};
         },
         "Moves a scene object's local position to a point over some seconds.")
      .def(
          "SetDelay",
          [](const Ref<T>& r, float s) {
            r.Live().SetDelay(s);
            // Handing the same Ref back allows chains such as
            // LocalMove(...).SetDelay(1).SetLoops(2).
            return r;
          },
          "Waits some seconds before the tween starts.")
      .def(
          "SetLoops",
          [](const Ref<T>& r, int loops, engine::LoopType type) {
            r.Live().SetLoops(loops, type);
            return r;
          },
          py::arg("loops"), py::arg("type") = engine::LoopType::kRestart,
          "Plays the tween a number of times, restarting or going back and forth.")
      .def(
          "SetEase",
          [](const Ref<T>& r, engine::Ease e) {
            r.Live().SetEase(e);
            return r;
          },
          "Sets the easing of the tween.")
      .def(
          "OnComplete",
          [](const Ref<T>& r, py::object callback) {
            // Copies of the lambda share this one holder, so the script's handle is released once,
            // when the last copy goes.
            auto holder = std::make_shared<CompletionHolder>();
            holder->done = script::ToDelegate<>(callback, kTweenCallback);
            r.Live().OnComplete([holder] {
              // Moved to a local first, because the callback may kill its own tween and so destroy
              // the holder while it runs. A moved-from delegate need not be empty, hence the
              // explicit reset; otherwise the holder's destructor could release the same handle
              // again.
              EmptyDelegate done = std::move(holder->done);
              holder->done = {};
              if (done) done();
              TryDisposeScriptHandles(done);
            });
            return r;
          },
          "Calls back once the tween has completed.")
      .def(
          "Kill", [](const Ref<T>& r, bool complete) { r.Live().Kill(complete); },
          py::arg("complete") = false,
          "Stops the tween; with complete, jumps to its end and calls back first.")
      .def_property_readonly(
          "IsPlaying", [](const Ref<T>& r) { return r.alive() && r.Live().IsPlaying(); },
          "Whether the tween is still running.")
      .def_property_readonly("alive", &Ref<T>::alive, "Whether the tween still exists.");
}

}  // namespace host
