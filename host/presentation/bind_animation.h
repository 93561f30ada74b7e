// Script side of the animations and small visuals: their bindings under "Host", the rows of
// the UI tween's callback kinds, and GCHelp's way to the UI animation guard.
// Binding-side header (pybind11).
#pragma once

namespace pybind11 {
class module_;
class handle;
}  // namespace pybind11

namespace host {

namespace script {
class DispatcherTable;
}

// Callback kinds of the UI toolkit's tween: completion without arguments, and the end
// notification with an int.
inline constexpr const char* kUITweenCallback = "GTweenCallback";
inline constexpr const char* kUITweenCallback1 = "GTweenCallback1";

void bind_animation(pybind11::module_& m);
void AddTweenRows(script::DispatcherTable& table);
void ExtendHelpForPresentation(pybind11::module_& m, const pybind11::handle& cls);

}  // namespace host
