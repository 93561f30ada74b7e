// The phase: one skill use of one unit, acted out as approach, action, reaction, hit and
// return, each step started by the notification the previous one waits for.
#include <cmath>

#include "host/battle/fight_mgr.h"
#include "host/battle/fight_operations.h"
#include "host/battle/fight_team.h"
#include "host/battle/fight_wrapper.h"

namespace host {

namespace {
FightWrapper& PhaseWrapper() {
  return FightWrapper::Instance();
}

// A team handler that reaches the phase only while it is alive.
template <void (FightOperationBeginPhase::*Step)()>
FightTeam::TeamHandler StepOf(FightOperationBeginPhase* phase) {
  // Team handlers can outlive the phase, so they hold it weakly and do nothing once it is gone.
  std::weak_ptr<FightOperation> weak = phase->weak_from_this();
  return [weak](FightTeam*) {
    if (auto op = weak.lock()) (static_cast<FightOperationBeginPhase*>(op.get())->*Step)();
  };
}
}  // namespace

bool FightOperationBeginPhase::Parse() {
  struct Effect {
    int id;
    engine::Prefab** out;
    const char* error;
  };
  // One row for each effect: the id, where its prefab goes and the text of the warning.
  const Effect effects[] = {{effect_from, &effect_from_obj, "FromEffectError ["},
                            {effect_from_dir, &effect_from_dir_obj, "FromDirEffectError ["},
                            {effect_to, &effect_to_obj, "ToEffectError ["}};
  for (const Effect& e : effects) {
    // An id of 0 means no effect wanted, which is no error; the pointer keeps its value.
    if (e.id == 0) continue;
    *e.out = PhaseWrapper().LoadPrefab(e.id);
    if (!*e.out) {
      FightWrapper::Warn(e.error + std::to_string(e.id) + "]");
      return false;
    }
  }
  for (auto& t : targets)
    if (!t->Parse()) {
      FightWrapper::Warn("TargetParseError");
      return false;
    }
  return true;
}

void FightOperationBeginPhase::Execute() {
  action_targets.clear();
  // The steps end the phase, not the clock.
  end_time = -1;
  turned_ = false;
  FightMgr* m = Mgr();
  FightTeam* actor = m ? m->GetTeam(unit_key) : nullptr;
  if (!actor || !actor->IsAlive()) {
    // The base End is called directly, so neither the turn nor the skill show is touched.
    FightOperation::End();
    return;
  }
  cur_team = actor;
  bool behind = false;
  // A target is behind when it is on the actor's side and farther from the middle. With the actor
  // at 1, a target at 3 is behind; one at -3 is not, as the product of the keys is negative.
  for (auto& t : targets)
    if (FightTeam* team = m->GetTeam(t->unit_key))
      behind = behind || (team->cur_pos * actor->cur_pos > 0 &&
                          std::abs(actor->cur_pos) < std::abs(team->cur_pos));
  turn_back = turn_back && behind;
  if (turn_back) {
    actor->Turn();
    turned_ = true;
  }
  if (move_flag == PhaseMoveFlag::move_first_target) {
    if (!targets.empty()) action_targets.push_back(targets.front());
  } else {
    action_targets = targets;
  }
  if (move_flag == PhaseMoveFlag::stay) {
    ActionStep();
    return;
  }
  if (action_targets.empty()) {
    // Nothing to walk to: the arrival would never come.
    FightWrapper::Warn("GE_EXC [FightOperationBeginPhase] NoTarget unit[" +
                       std::to_string(unit_key) + "]");
    ActionStep();
    return;
  }
  // Set before the walk starts, because the arrival is the only thing that leads on to the action.
  actor->reach_target_eh = StepOf<&FightOperationBeginPhase::ActionStep>(this);
  actor->ToTargets(action_targets);
}

void FightOperationBeginPhase::ActionStep() {
  FightTeam* actor = cur_team.GetLive();
  FightMgr* m = Mgr();
  if (!actor || !m) return;
  // Cleared because the walk home reports through the same handler and would start the action
  // again.
  actor->reach_target_eh = nullptr;
  actor->action_complete_eh = StepOf<&FightOperationBeginPhase::ReactionStep>(this);
  actor->Action(action_from, effect_from_obj, effect_from_dir_obj, turn_back);
  if (action_sound_id != 0) PhaseWrapper().OPPlaySound(action_sound_id);
  if (forward) actor->Forward(forward_delay_time, turn_back);
  // Targets recoil, except a team at the actor's own position, as when a unit acts on itself.
  if (backward)
    for (auto& t : action_targets)
      if (FightTeam* team = m->GetTeam(t->unit_key); team && team->cur_pos != actor->cur_pos)
        team->Backward(actor, backward_delay_time);
}

FightTeam* FightOperationBeginPhase::FirstTargetTeam() const {
  FightMgr* m = Mgr();
  FightTeam* first =
      m && !action_targets.empty() ? m->GetTeam(action_targets.front()->unit_key) : nullptr;
  if (!first)
    FightWrapper::Warn("GE_EXC [FightOperationBeginPhase] NoFirstTarget unit[" +
                       std::to_string(unit_key) + "]");
  return first;
}

void FightOperationBeginPhase::ReactionStep() {
  FightTeam* actor = cur_team.GetLive();
  FightMgr* m = Mgr();
  if (!actor || !m) return;
  // Cleared before the targets act: the actor may be the first target, and its handler is then set
  // to HitStep below.
  actor->action_complete_eh = nullptr;
  if (target_sound_id != 0) PhaseWrapper().OPPlaySound(target_sound_id);
  for (auto& t : action_targets)
    if (FightTeam* team = m->GetTeam(t->unit_key))
      team->Action(action_to, effect_to_obj, effect_to_obj, false);
  // Only the first target is waited for. Without one there would be no report, so the hit follows
  // directly.
  FightTeam* first = FirstTargetTeam();
  if (!first) {
    HitStep();
    return;
  }
  first->action_complete_eh = StepOf<&FightOperationBeginPhase::HitStep>(this);
}

void FightOperationBeginPhase::HitStep() {
  FightTeam* actor = cur_team.GetLive();
  FightMgr* m = Mgr();
  if (!actor || !m) return;
  if (!action_targets.empty())
    if (FightTeam* first = m->GetTeam(action_targets.front()->unit_key))
      first->action_complete_eh = nullptr;
  // HP and buffs change here, after the reaction and before the actor goes home.
  for (auto& t : action_targets) t->Execute();
  // Must be set before MoveBack: an actor that never left its place reports inside that call, and
  // ReturnStep then runs before HitStep returns.
  actor->reach_target_eh = StepOf<&FightOperationBeginPhase::ReturnStep>(this);
  actor->MoveBack();
}

void FightOperationBeginPhase::ReturnStep() {
  FightTeam* actor = cur_team.GetLive();
  FightMgr* m = Mgr();
  if (!actor || !m) return;
  actor->reach_target_eh = nullptr;
  actor->SetAction(SoldierActionFlag::stand);
  // A tolerance instead of an exact comparison with 0; the handler of End may already run within
  // this call.
  if (std::fabs(end_delay) < 1e-5f) {
    End();
    return;
  }
  std::weak_ptr<FightOperation> weak = weak_from_this();
  m->RegisterDelayCall({end_delay, [weak] {
                          if (auto op = weak.lock()) op->End();
                        }});
}

void FightOperationBeginPhase::End() {
  if (turned_) {
    // Cleared first, so a repeated End does not turn the actor again.
    turned_ = false;
    if (FightTeam* actor = cur_team.GetLive()) actor->Turn();
  }
  // Hidden before the notification, since that may start the next operation, whose own display
  // would otherwise be undone.
  if (auto show = skill_show_op.lock()) show->HidePhase();
  FightOperation::End();
}

}  // namespace host
