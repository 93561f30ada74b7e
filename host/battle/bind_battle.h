// The script side of battle playback: the wrapper, the manager, the operations scripts
// see, the wait operation they make, and the tween completion row of the dispatcher table.
#pragma once

namespace pybind11 {
class module_;
}

namespace host {

namespace script {
class DispatcherTable;
}

// The callback kind of a tween completion, as the dispatcher table names it.
inline constexpr const char* kTweenCallback = "TweenCallback";

void bind_battle(pybind11::module_& m);
// The tweening library's script side, bound with the battle.
void bind_tween(pybind11::module_& m);
void AddBattleRows(script::DispatcherTable& table);

}  // namespace host
