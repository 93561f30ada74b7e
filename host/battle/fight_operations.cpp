/*
 * Carries out the steps of a battle report and tells whoever started a step when it is over. Parse
 * turns ids into prefabs and formations, Execute does the work on the manager, its teams and the
 * wrapper, and End passes the notification on. Some steps end inside their own Execute; others end
 * later, from a delay call of the manager or when the last walking team has arrived. Such late
 * callbacks hold the operation weakly, so one that has been dropped is not revived by a timer or
 * tween. HP and buff changes hang below a phase and find the manager through it.
 */
#include "host/battle/fight_operations.h"

#include <algorithm>

#include "engine/anim/tween.h"
#include "engine/assets/prefab.h"
#include "engine/core/game_object.h"
#include "host/battle/fight_mgr.h"
#include "host/battle/fight_team.h"
#include "host/battle/fight_wrapper.h"

namespace host {

namespace {
FightWrapper& Wrapper() {
  return FightWrapper::Instance();
}
}  // namespace

FightMgr* FightOperation::Mgr() const {
  if (FightMgr* m = mgr.GetLive()) return m;
  return OwnerMgr();
}

// Ends by the clock: an end_time of 0 ends inside this call, a positive one after that many
// seconds through the manager. A negative one schedules nothing, so something else has to call
// End.
void FightOperation::Execute() {
  if (end_time == 0) {
    End();
  } else if (end_time > 0) {
    if (FightMgr* m = Mgr()) {
      std::weak_ptr<FightOperation> self = weak_from_this();
      m->RegisterDelayCall({end_time, [self] {
                              if (auto op = self.lock()) op->End();
                            }});
    }
  }
}

void FightOperation::End() {
  // Kept alive while its handler runs: the handler may drop the list that owns it.
  auto keep = weak_from_this().lock();
  // The handler is taken out before it runs, so a second End stays silent unless a new handler was
  // set in between. The explicit null is needed because a moved-from std::function may still hold
  // a target.
  EndEventHandler handler = std::move(end_eh);
  end_eh = nullptr;
  if (handler) handler(this);
}

// ---- simple operations ----

std::string FightOperationCreateTeam::Param() const {
  return "id[" + std::to_string(team_id) + "] max_hp[" + std::to_string(max_hp) + "]";
}

bool FightOperationCreateTeam::Parse() {
  if (max_hp <= 0) {
    FightWrapper::Warn("GE_EXC [FightOperationCreateTeam] MaxHpNotPositive id[" +
                       std::to_string(team_id) + "] max_hp[" + std::to_string(max_hp) + "]");
    return false;
  }
  // Emptied first so that parsing twice does not double the pool. On a failed load the list stays
  // partly filled and the result is false.
  soldier_prefab.clear();
  for (int id : soldier_prefab_id) {
    engine::Prefab* p = Wrapper().LoadPrefab(id);
    if (!p) return false;
    soldier_prefab.push_back(p);
  }
  for (auto& s : specified_prefab_id) {
    s.prefab = Wrapper().LoadPrefab(s.prefab_id);
    if (!s.prefab) return false;
  }
  formation = Wrapper().LoadFormation(formation_id);
  return formation != nullptr;
}

void FightOperationCreateTeam::Execute() {
  if (FightMgr* m = Mgr())
    m->AddTeam(std::static_pointer_cast<FightOperationCreateTeam>(shared_from_this()));
  End();
}

void FightOperationChangeRound::Execute() {
  Wrapper().OPRound(round);
  End();
}

std::string FightOperationUpdateHP::Param() const {
  return "team[" + std::to_string(team_id) + "] delta[" + std::to_string(delta) + "]";
}

bool FightOperationUpdateHP::Parse() {
  // A delta of 0 counts as a gain and takes the increase effect.
  int id = delta < 0 ? Wrapper().dec_hp_effect : Wrapper().inc_hp_effect;
  prefab_effect = Wrapper().LoadPrefab(id);
  if (prefab_effect) return true;
  FightWrapper::Warn((delta < 0 ? "DecHpEffectError[" : "IncHpEffectError[") + std::to_string(id) +
                     "]");
  return false;
}

namespace {
FightMgr* PhaseMgr(const std::weak_ptr<FightOperationBeginPhase>& phase) {
  auto p = phase.lock();
  return p ? p->mgr.GetLive() : nullptr;
}
}  // namespace

FightMgr* FightOperationUpdateHP::OwnerMgr() const {
  return PhaseMgr(op_phase);
}
FightMgr* FightOperationCreateBuff::OwnerMgr() const {
  return PhaseMgr(op_phase);
}
FightMgr* FightOperationRemoveBuff::OwnerMgr() const {
  return PhaseMgr(op_phase);
}

void FightOperationUpdateHP::Execute() {
  FightMgr* m = Mgr();
  FightTeam* team = m ? m->GetTeam(team_id) : nullptr;
  if (team) {
    // Only the floating number is queued here, and the queue shares ownership of this operation
    // until it is shown. The HP itself changes at once in the next call.
    team->AddChangeHPOperation(
        std::static_pointer_cast<FightOperationUpdateHP>(shared_from_this()));
    // The temporary from lock() lives until the call returns, which keeps the raw phase pointer
    // valid for its length.
    m->UpdateHP(team, delta, op_phase.lock().get());
  }
  End();
}

std::string FightOperationCreateBuff::Param() const {
  return "unit[" + std::to_string(unit_key) + "] buff[" + std::to_string(buff_key) + "]";
}

bool FightOperationCreateBuff::Parse() {
  prefab_effect = Wrapper().LoadPrefab(effect_id);
  if (prefab_effect) return true;
  FightWrapper::Warn("CreateBuffError[" + std::to_string(effect_id) + "]");
  return false;
}

void FightOperationCreateBuff::Execute() {
  FightMgr* m = Mgr();
  FightTeam* team = m ? m->GetTeam(unit_key) : nullptr;
  if (team) {
    // The effect becomes a child of the team object, so it follows the team.
    if (prefab_effect) {
      engine::GameObject* go = prefab_effect->Instantiate(team->gameObject());
      go->transform().SetLocalPosition(engine::Vector3(0));
      go->transform().SetLocalRotation(engine::Quaternion(1, 0, 0, 0));
    }
    Wrapper().OPCreateBuff(team->ConfigPos(), buff_key, effect_id);
    if (sound_id != 0) Wrapper().OPPlaySound(sound_id);
  }
  End();
}

std::string FightOperationRemoveBuff::Param() const {
  return "unit[" + std::to_string(unit_key) + "] buff[" + std::to_string(buff_key) + "]";
}

void FightOperationRemoveBuff::Execute() {
  FightMgr* m = Mgr();
  if (FightTeam* team = m ? m->GetTeam(unit_key) : nullptr)
    Wrapper().OPRemoveBuff(team->ConfigPos(), buff_key);
  End();
}

bool FightOperationBeginTarget::Parse() {
  for (auto& op : update_hp_phases)
    if (!op->Parse()) return false;
  for (auto& op : create_buff_phases)
    if (!op->Parse()) return false;
  for (auto& op : remove_buff_phases)
    if (!op->Parse()) return false;
  return true;
}

// Runs HP changes first, then new buffs, then removed ones. It does not call End on itself: the
// phase calls it directly during its hit step and waits for nothing here.
void FightOperationBeginTarget::Execute() {
  for (auto& op : update_hp_phases) op->Execute();
  for (auto& op : create_buff_phases) op->Execute();
  for (auto& op : remove_buff_phases) op->Execute();
}

void FightOperationEndPhase::Execute() {
  FightMgr* m = Mgr();
  if (!m) return;
  std::weak_ptr<FightOperation> self = weak_from_this();
  m->RegisterDelayCall({m->end_phase_time, [self] {
                          auto op = std::static_pointer_cast<FightOperationEndPhase>(self.lock());
                          if (!op) return;
                          // If the phase is already gone, only the OPPhaseEnd message is dropped;
                          // the operation still ends.
                          if (auto phase = op->op_phase.lock())
                            Wrapper().OPPhaseEnd(phase->phase_index);
                          op->End();
                        }});
}

void FightOperationPrepareEnd::Execute() {
  Wrapper().OPFightPrepareEnd();
  FightOperation::Execute();
}

void FightOperationEnd::Execute() {
  // PlayEnd may release the list that owns this operation, and the base Execute below still needs
  // the object.
  auto keep = shared_from_this();
  if (FightMgr* m = Mgr()) m->PlayEnd(result);
  FightOperation::Execute();
}

void FightOperationWait::Execute() {
  if (execute_eh) {
    // Moved out and emptied first, so a second Execute does not call it again and a delegate
    // installed during the call is kept.
    EmptyDelegate call = std::move(execute_eh);
    execute_eh = {};
    call();
    TryDisposeScriptHandles(call);
  }
  FightOperation::Execute();
}

// ---- move ----

void FightOperationMove::Execute() {
  FightMgr* m = Mgr();
  if (!m) {
    End();
    return;
  }
  // A target_pos of 0 means "not leaving", which works because the keys run from 1 to 4 and -1 to
  // -4 and 0 is not among them.
  auto staying = [m](int key) {
    FightTeam* t = m->GetTeamByPos(key);
    return t && t->IsAlive() && t->target_pos == 0;
  };
  auto take_from = [&](int key, int step) {
    for (int k = key + step; std::abs(k) <= FightMgr::GRID_MAX; k += step) {
      FightTeam* t = m->GetTeamByPos(k);
      if (t && t->target_pos == 0) {
        t->target_pos = key;
        move_teams.emplace_back(t);
        return;
      }
    }
  };
  // Nearest key first: a cell vacated by one step is seen as free by the next one.
  for (int key = 1; key <= FightMgr::GRID_MAX; ++key) {
    if (!staying(key)) take_from(key, 1);
    if (!staying(-key)) take_from(-key, -1);
  }
  if (move_teams.empty()) {
    End();
    return;
  }
  std::weak_ptr<FightOperation> self = weak_from_this();
  // Walks over a copy because Arrived shortens move_teams, which could happen inside this loop if
  // a tween completes at once.
  for (auto& ref : std::vector<engine::WeakRef<FightTeam>>(move_teams)) {
    FightTeam* t = ref.GetLive();
    if (!t) continue;
    t->SetAction(SoldierActionFlag::run);
    engine::WeakRef<FightTeam> team(t);
    engine::Tween::LocalMove(t->gameObject(), m->GetGridPos(t->target_pos), m->move_time)
        ->SetEase(engine::Ease::kLinear)
        ->OnComplete([self, team] {
          auto op = std::static_pointer_cast<FightOperationMove>(self.lock());
          if (op) op->Arrived(team.Get());
        });
  }
}

void FightOperationMove::Arrived(FightTeam* t) {
  if (t) {
    t->cur_pos = t->target_pos;
    t->target_pos = 0;
    t->SetAction(SoldierActionFlag::stand);
  }
  // The list serves as a counter here: the last entry goes, whichever team arrived. A team that no
  // longer exists counts as arrived too.
  if (!move_teams.empty()) move_teams.pop_back();
  if (!move_teams.empty()) return;
  Wrapper().OPMoveEnd();
  End();
}

// ---- skill show ----

std::string FightOperationSkillShow::Param() const {
  auto p = op_phase.lock();
  return "unit[" + std::to_string(p ? p->unit_key : 0) + "]";
}

void FightOperationSkillShow::Execute() {
  auto phase = op_phase.lock();
  FightMgr* m = Mgr();
  FightTeam* actor = phase && m ? m->GetTeam(phase->unit_key) : nullptr;
  if (!actor || !actor->IsAlive()) {
    End();
    return;
  }
  Wrapper().OPGetFightDistance(actor->ConfigPos());
  // Read only after OPGetFightDistance has been called for this unit; keep the two in this order.
  distance = Wrapper().cur_fight_distance;
  phase_teams.clear();
  // The actor has to be the first entry, since ShowSelectTarget takes its position from the front.
  phase_teams.emplace_back(actor);
  // Fields are joined by bars: actor position, skill phase id, name flag, then one position for
  // each target found. An actor at 4 with skill phase 7, its name shown and one target at -4 gives
  // "4|7|1|-4".
  std::string text = std::to_string(actor->ConfigPos()) + "|" +
                     std::to_string(phase->skill_phase_id) + "|" +
                     (phase->show_skill_name ? "1" : "0");
  for (auto& t : phase->targets)
    if (FightTeam* team = m->GetTeam(t->unit_key)) {
      phase_teams.emplace_back(team);
      text += "|" + std::to_string(team->ConfigPos());
    }
  m->ShowPhase(distance, phase_teams, true, phase->show_grid);
  Wrapper().OPPlaySkillShow(text);
  End();
}

void FightOperationSkillShow::ShowSelectTarget(float interval, int loop) {
  // Set before the early return, so HidePhase clears the selection in either case.
  show_select_target = true;
  FightMgr* m = Mgr();
  FightTeam* actor = phase_teams.empty() ? nullptr : phase_teams.front().GetLive();
  if (!m || !actor) return;
  std::vector<int> keys;
  // Collects occupied keys on the other side of the actor: with the actor at 2, only -4 to -1 give
  // a product that is not positive. Needs Execute to have filled phase_teams.
  for (int k = -FightMgr::GRID_MAX; k <= FightMgr::GRID_MAX; ++k)
    if (k != 0 && k * actor->cur_pos <= 0 && m->GetTeamByPos(k)) keys.push_back(k);
  m->ShowSelectTarget(actor->cur_pos, keys, interval, loop);
}

// Repeats the ShowPhase call of Execute with the same distance and teams but gray off. If the
// phase is gone, show_grid counts as true.
void FightOperationSkillShow::HidePhase() {
  FightMgr* m = Mgr();
  if (!m) return;
  auto phase = op_phase.lock();
  if (!phase_teams.empty())
    m->ShowPhase(distance, phase_teams, false, phase ? phase->show_grid : true);
  if (show_select_target) m->ClearSelectTarget();
}

}  // namespace host
