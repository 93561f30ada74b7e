// Script bindings of battle playback under Host: FightWrapper with its building calls and
// callbacks, FightMgr, the operations and the wait operation scripts add.
#include "host/battle/bind_battle.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "engine/anim/tween.h"
#include "host/battle/fight_mgr.h"
#include "host/battle/fight_operations.h"
#include "host/battle/fight_wrapper.h"
#include "host/script/bind_support.h"
#include "host/script/delegate_bridge.h"
#include "host/script/script_ref.h"

namespace host {

namespace py = pybind11;
using script::def_callback_field;
using script::def_instance;
using script::Ref;

namespace {

// Exposes the path a script takes through a battle: register templates by id, build between
// BeginFightFun and EndFightFun, then call PlayStart. FightMgr takes the wrapper's operation list
// and runs it from index 0, so the order of the building calls is the order of playback.
void BindWrapper(py::module_& m) {
  using W = FightWrapper;
  py::class_<W> cls(m, "FightWrapper");
  def_instance<W>(cls);
  // pybind11 reads the argument types from these member pointers, so a changed C++ signature
  // changes what scripts must pass. No argument is named here, which makes them positional, and a
  // C++ default value would not carry over by itself.
  cls.def("RegisterPlay", &W::RegisterPlay, "Names the archive of a play template by id.")
      .def("RegisterPrefab", &W::RegisterPrefab, "Names an object template by id.")
      .def("RegisterFormation", &W::RegisterFormation, "Names the archive of a formation by id.")
      .def("BeginFightFun", &W::BeginFightFun, "Starts building a new battle.")
      .def("CreateUnitFun", &W::CreateUnitFun, "Appends a team creation from a play template.")
      .def("RemoveUnitFun", &W::RemoveUnitFun, "Appends a team removal step.")
      .def("ChangeRoundFun", &W::ChangeRoundFun, "Appends a round change.")
      .def("BeginPhaseFun", &W::BeginPhaseFun, "Opens a phase: one skill use of one unit.")
      .def("BeginTargetFun", &W::BeginTargetFun, "Opens a target inside the open phase.")
      .def("EndTargetFun", &W::EndTargetFun, "Closes the open target.")
      .def("ChangeHPFun", &W::ChangeHPFun, "Appends an HP change.")
      .def("CreateBuffFun", &W::CreateBuffFun, "Appends a buff creation from a play template.")
      .def("RemoveBuffFun", &W::RemoveBuffFun, "Appends a buff removal.")
      .def("EndPhaseFun", &W::EndPhaseFun, "Closes the open phase.")
      .def("EndFightFun", &W::EndFightFun, "Appends the ending operations and checks the battle.")
      .def(
          "AddOperation", [](W& w, const FightOperationPtr& op) { w.AddOperation(op); },
          "Appends an operation made by the script.")
      .def("IsFightDataError", &W::IsFightDataError, "Whether the battle failed its check.")
      .def("PlayStart", &W::PlayStart, "Plays the battle on the loaded battle scene.")
      .def("PlayEnd", &W::PlayEnd, "Tears the battle down without the end callback.")
      .def_property("Pause", &W::Pause, &W::SetPause, "Holds or resumes the battle.")
      .def("SetTimeScale", &W::SetTimeScale, "Sets the sprite speed of all soldiers.")
      .def("Clear", &W::Clear, "Drops the loaded templates and forgets the manager.")
      .def_readwrite("show_log", &W::show_log, "Logs every operation as it starts.")
      .def_readwrite("inc_hp_effect", &W::inc_hp_effect, "Template id of an HP gain number.")
      .def_readwrite("dec_hp_effect", &W::dec_hp_effect, "Template id of an HP loss number.")
      .def_readwrite("my_grid_effect", &W::my_grid_effect, "Template id of a my-side marker.")
      .def_readwrite("enemy_grid_effect", &W::enemy_grid_effect,
                     "Template id of an enemy-side marker.")
      .def_readwrite("my_grid_effect_select", &W::my_grid_effect_select,
                     "Template id of a my-side selection marker.")
      .def_readwrite("enemy_grid_effect_select", &W::enemy_grid_effect_select,
                     "Template id of an enemy-side selection marker.")
      .def_readwrite("cur_fight_distance", &W::cur_fight_distance,
                     "The attack range the script answers in get_distance_delegate.")
      .def_readonly("round_index", &W::round_index, "Last round given to ChangeRoundFun.")
      .def_readonly("data_error_index", &W::data_error_index,
                    "-1 for a valid battle, else the index that failed.")
      .def_property_readonly(
          "fight_mgr",
          [](const W& w) -> py::object {
            // Read through GetLive on each access, so a manager that went away with its scene
            // comes out as None. The cast needs the Ref<FightMgr> class that BindMgr registers.
            if (FightMgr* m = w.fight_mgr.GetLive()) return py::cast(Ref<FightMgr>{m});
            return py::none();
          },
          "The battle manager of the loaded battle scene, or None.");
  def_callback_field(cls, "start_delegate", &W::start_delegate,
                     "Called before the first operation.");
  def_callback_field(cls, "add_team_delegate", &W::add_team_delegate,
                     "Called with config position and max HP of a placed team.");
  // The HP is the team's value after the change, not the amount: FightMgr::UpdateHP applies the
  // delta first and then reports cur_hp.
  def_callback_field(cls, "set_team_hp_delegate", &W::set_team_hp_delegate,
                     "Called with config position and HP of a changed team.");
  def_callback_field(cls, "move_end_delegate", &W::move_end_delegate,
                     "Called when the teams moved up have arrived.");
  def_callback_field(cls, "skill_show_delegate", &W::skill_show_delegate,
                     "Called with the text of an announced skill.");
  def_callback_field(cls, "select_grid_end_delegate", &W::select_grid_end_delegate,
                     "Called when the selection markers ran out of loops.");
  def_callback_field(cls, "create_buff_delegate", &W::create_buff_delegate,
                     "Called with the text of a buff put on a team.");
  def_callback_field(cls, "remove_buff_delegate", &W::remove_buff_delegate,
                     "Called with the text of a buff taken off.");
  def_callback_field(cls, "round_delegate", &W::round_delegate, "Called with a new round.");
  def_callback_field(cls, "play_sound_delegate", &W::play_sound_delegate,
                     "Called with a sound cue id.");
  // The answer comes back through a field: the script writes cur_fight_distance while this
  // callback runs instead of returning a value.
  def_callback_field(cls, "get_distance_delegate", &W::get_distance_delegate,
                     "Called with the actor's config position to ask its range.");
  def_callback_field(cls, "phase_end_delegate", &W::phase_end_delegate,
                     "Called with the index of a finished phase.");
  def_callback_field(cls, "prepare_end_delegate", &W::prepare_end_delegate,
                     "Called when the last phase is over.");
  // FightMgr::PlayEnd(int) clears the battle before it reports the result, so by then op_index is
  // -1 and the manager has no teams left to ask about.
  def_callback_field(cls, "end_delegate", &W::end_delegate, "Called with the battle's result.");
}

// The base class is registered first, because pybind11 refuses a class whose base it does not know
// yet. An operation of a kind that is not registered reaches a script as a plain FightOperation,
// with the members of the base only.
void BindOperations(py::module_& m) {
  // The holders are shared pointers, so an operation lives as long as a script or the battle's
  // list still holds it. Derived classes need the same kind of holder as their base.
  py::class_<FightOperation, FightOperationPtr> base(m, "FightOperation");
  base.def("Param", &FightOperation::Param, "The operation's log text.")
      .def_readwrite("end_time", &FightOperation::end_time,
                     "Seconds the base execution waits before it ends.")
      .def_property_readonly("ClassName", &FightOperation::ClassName, "The full class name.");
  // There is no constructor here: a script gets this operation from a call such as GetCurOP.
  // pybind11 looks up the object's real type when it returns a polymorphic base pointer, so the
  // script can call these two methods without a cast.
  py::class_<FightOperationSkillShow, FightOperation, std::shared_ptr<FightOperationSkillShow>>(
      m, "FightOperationSkillShow")
      .def("ShowSelectTarget", &FightOperationSkillShow::ShowSelectTarget,
           "Cycles the selection markers of the other side.")
      .def("HidePhase", &FightOperationSkillShow::HidePhase, "Hides the range markers and grey.");
  py::class_<FightOperationWait, FightOperation, std::shared_ptr<FightOperationWait>> wait(
      m, "FightOperationWait");
  // Made with make_shared to match the class's holder, so the object can go straight into
  // AddOperation and be shared with the battle's list.
  wait.def(py::init([] { return std::make_shared<FightOperationWait>(); }),
           "A wait operation: its callback, then end_time seconds.");
  def_callback_field(wait, "execute_eh", &FightOperationWait::execute_eh,
                     "Called once when the wait starts.");
}

// The Python class wraps Ref<FightMgr> and not the component itself, because the component belongs
// to its scene object while a script may keep the handle for longer. Each call therefore asks the
// handle for the manager through Live() when it is made.
void BindMgr(py::module_& m) {
  py::class_<Ref<FightMgr>> cls(m, "FightMgr");
  // An empty pointer becomes None in pybind11. GetCurOP gives one when no list is set and when
  // op_index lies outside the list, as it does after PlayEnd or past the last operation.
  cls.def(
         "GetCurOP", [](const Ref<FightMgr>& r) { return r.Live().GetCurOP(); },
         "The operation playing now, or None.")
      .def(
          "SpeedUp", [](const Ref<FightMgr>& r, float s) { r.Live().SpeedUp(s); },
          "Sets the global time scale of the battle.")
      .def_property_readonly(
          "op_index", [](const Ref<FightMgr>& r) { return r.Live().op_index; },
          "Index of the operation playing; -1 between battles.");
  // def_readwrite takes only members of the bound class, which here is the Ref, so fields of the
  // component behind it need this helper.
  script::def_ref_field(cls, "end_phase_time", &FightMgr::end_phase_time,
                        "Seconds of the pause at each end of phase.");
  script::def_ref_field(cls, "move_time", &FightMgr::move_time, "Seconds a team takes to move up.");
  // PlayStart seeds the generator from this field, so a value set during a battle takes effect at
  // the next start, and equal seeds give equal random sequences.
  script::def_ref_field(cls, "random_seed", &FightMgr::random_seed,
                        "Seed of the battle's random choices, applied at each start.");
  script::ComponentTable::Instance().Register<FightMgr>("FightMgr");
}

}  // namespace

// OnComplete in the tween bindings passes the same kTweenCallback constant to ToDelegate. The row
// and that call have to agree on the name, or the lookup of the callback kind finds no match.
void AddBattleRows(script::DispatcherTable& t) {
  t.Register<GCEmptyDispatcher>(kTweenCallback, "GCEmptyDispatcher");
}

// BindWrapper may mention operations and the manager before they are registered, since pybind11
// looks up argument and return types when a call is made. Default argument values do not have this
// freedom: they are converted while the method is being defined.
void bind_battle(py::module_& m) {
  BindWrapper(m);
  BindOperations(m);
  BindMgr(m);
  bind_tween(m);
}

}  // namespace host
