// The battle operations: the base that the manager runs one after another (execute, end
// notification, check, log text) and the fifteen kinds a battle report is made of.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/types.h"
#include "host/frame/delegate.h"

namespace engine {
class Prefab;
class GameObject;
}  // namespace engine

namespace host {

class FightMgr;
class FightTeam;
class FightFormation;

// FightSoldier turns a value into a sprite clip through FightMgr::GetSpriteAnimationIndex.
enum class SoldierActionFlag : int32_t {
  stand = 0,
  run = 1,
  attack = 2,
  die = 3,
  prepare = 4,
  skill = 5,
  explode = 6
};
enum class SoldierFlag : int32_t {
  None = 0,
  h_sheshou = 1,
  h_chedui = 2,
  h_zhanshi = 3,
  l_sheshou = 4,
  l_chedui = 5,
  l_zhanshi = 6,
  h_sangshi = 7
};
// Decides where the actor goes and whom it acts on. With stay it acts on all targets from its
// place, move_first_target walks to and acts on the first one only, and split_every_target divides
// the soldiers among the targets.
enum class PhaseMoveFlag : int32_t { stay = 0, move_first_target = 1, split_every_target = 2 };

// Must be owned by a shared_ptr: delayed endings, handlers and several Execute methods rely on
// shared_from_this or weak_from_this.
class FightOperation : public std::enable_shared_from_this<FightOperation> {
 public:
  using EndEventHandler = std::function<void(FightOperation*)>;
  virtual ~FightOperation() = default;
  // A fresh copy of a template: settings copied, per-battle links left as they are.
  virtual std::shared_ptr<FightOperation> Clone() const = 0;
  virtual std::string ClassName() const = 0;
  virtual std::string Param() const { return {}; }
  // Resolves ids to loaded objects; false means that something needed could not be had. Kinds
  // without ids keep this default.
  virtual bool Parse() { return true; }
  virtual void Execute();
  // Virtual so that a phase can undo its turn and its display before the notification goes out.
  virtual void End();

  // Used up by End, so it has to be set again before the operation is run another time.
  EndEventHandler end_eh;
  engine::WeakRef<FightMgr> mgr;
  // Seconds until the base Execute ends the operation; 0 is at once and a negative value leaves
  // the end to others.
  float end_time = 0;

 protected:
  // The manager of this operation, or of its phase for operations that belong to a target.
  FightMgr* Mgr() const;
  // Asked only when mgr itself is not live. The HP and buff operations answer with the manager of
  // their phase.
  virtual FightMgr* OwnerMgr() const { return nullptr; }
};
using FightOperationPtr = std::shared_ptr<FightOperation>;

// Gives each kind a Clone through its own copy constructor. Self must be the class that derives
// from this template, or the cast below is invalid; a further subclass would be cut down to Self
// unless it overrides Clone.
template <class Self, class Base = FightOperation>
class FightOperationOf : public Base {
 public:
  std::shared_ptr<FightOperation> Clone() const override {
    // The copy gets its own ownership, as enable_shared_from_this does not copy its link. Members
    // that are shared_ptr are shared with the source, not cloned.
    return std::make_shared<Self>(static_cast<const Self&>(*this));
  }
};

// Fixes the prefab of one place in the formation instead of leaving it to a random pick. If two
// entries name the same index, the later one wins; an index outside the formation has no effect.
struct FightTeamInitSoldierPos {
  int pos_index = 0;
  int prefab_id = 0;
  engine::Prefab* prefab = nullptr;
};

class FightOperationBeginPhase;
class FightOperationBeginTarget;

class FightOperationCreateTeam : public FightOperationOf<FightOperationCreateTeam> {
 public:
  std::string ClassName() const override { return "Host.FightOperationCreateTeam"; }
  std::string Param() const override;
  bool Parse() override;
  void Execute() override;

  int formation_id = 0;
  // Must be above 0, or Parse refuses the team.
  int max_hp = 100;
  std::vector<int> soldier_prefab_id;
  std::vector<FightTeamInitSoldierPos> specified_prefab_id;
  int team_id = 0;
  int pos = 0;
  // Filled by Parse in the order of soldier_prefab_id. An id listed twice is twice as likely to be
  // picked for a soldier.
  std::vector<engine::Prefab*> soldier_prefab;
  const FightFormation* formation = nullptr;
};

class FightOperationRemoveTeam : public FightOperationOf<FightOperationRemoveTeam> {
 public:
  std::string ClassName() const override { return "Host.FightOperationRemoveTeam"; }
  int team_id = 0;
};

class FightOperationChangeRound : public FightOperationOf<FightOperationChangeRound> {
 public:
  std::string ClassName() const override { return "Host.FightOperationChangeRound"; }
  std::string Param() const override { return "round[" + std::to_string(round) + "]"; }
  void Execute() override;
  int round = 0;
};

class FightOperationMove : public FightOperationOf<FightOperationMove> {
 public:
  std::string ClassName() const override { return "Host.FightOperationMove"; }
  std::string Param() const override { return "move"; }
  void Execute() override;
  // Teams still on their way. The operation ends when the list runs empty.
  std::vector<engine::WeakRef<FightTeam>> move_teams;

 private:
  void Arrived(FightTeam* team);
};

class FightOperationSkillShow : public FightOperationOf<FightOperationSkillShow> {
 public:
  std::string ClassName() const override { return "Host.FightOperationSkillShow"; }
  std::string Param() const override;
  void Execute() override;
  void ShowSelectTarget(float interval, int loop);
  void HidePhase();

  // Weak here and weak in the phase's skill_show_op, so neither keeps the other alive.
  std::weak_ptr<FightOperationBeginPhase> op_phase;
  // The actor first, then the targets that were found; kept so that HidePhase can undo the display
  // for the same teams.
  std::vector<engine::WeakRef<FightTeam>> phase_teams;
  int distance = 0;
  bool show_select_target = false;
};

class FightOperationUpdateHP : public FightOperationOf<FightOperationUpdateHP> {
 public:
  std::string ClassName() const override { return "Host.FightOperationUpdateHP"; }
  std::string Param() const override;
  bool Parse() override;
  void Execute() override;
  int team_id = 0;
  // Signed change: negative is damage, zero and above count as a gain.
  int delta = 0;
  // Weak because the phase owns its targets and they own this operation; a strong link would close
  // a cycle. It also supplies the die_action for soldiers lost to the change.
  std::weak_ptr<FightOperationBeginPhase> op_phase;
  std::weak_ptr<FightOperationBeginTarget> op_target;
  engine::Prefab* prefab_effect = nullptr;

 protected:
  FightMgr* OwnerMgr() const override;
};

class FightOperationCreateBuff : public FightOperationOf<FightOperationCreateBuff> {
 public:
  std::string ClassName() const override { return "Host.FightOperationCreateBuff"; }
  std::string Param() const override;
  bool Parse() override;
  void Execute() override;
  int effect_id = 0;
  // 0 plays no sound.
  int sound_id = 0;
  int buff_key = 0;
  // Looked up as a team id, in the same way as the team_id of an HP change.
  int unit_key = 0;
  std::weak_ptr<FightOperationBeginPhase> op_phase;
  std::weak_ptr<FightOperationBeginTarget> op_target;
  engine::Prefab* prefab_effect = nullptr;

 protected:
  FightMgr* OwnerMgr() const override;
};

class FightOperationRemoveBuff : public FightOperationOf<FightOperationRemoveBuff> {
 public:
  std::string ClassName() const override { return "Host.FightOperationRemoveBuff"; }
  std::string Param() const override;
  void Execute() override;
  int buff_key = 0;
  int unit_key = 0;
  std::weak_ptr<FightOperationBeginPhase> op_phase;
  std::weak_ptr<FightOperationBeginTarget> op_target;

 protected:
  FightMgr* OwnerMgr() const override;
};

// Bundles what one skill does to one unit. It owns its changes and runs them when the phase
// reaches its hit step.
class FightOperationBeginTarget : public FightOperationOf<FightOperationBeginTarget> {
 public:
  std::string ClassName() const override { return "Host.FightOperationBeginTarget"; }
  bool Parse() override;
  void Execute() override;
  int unit_key = 0;
  std::weak_ptr<FightOperationBeginPhase> op_phase;
  std::vector<std::shared_ptr<FightOperationUpdateHP>> update_hp_phases;
  std::vector<std::shared_ptr<FightOperationCreateBuff>> create_buff_phases;
  std::vector<std::shared_ptr<FightOperationRemoveBuff>> remove_buff_phases;
};

class FightOperationEndTarget : public FightOperationOf<FightOperationEndTarget> {
 public:
  std::string ClassName() const override { return "Host.FightOperationEndTarget"; }
};

// Waits for the manager's end_phase_time, then reports the phase index and ends.
class FightOperationEndPhase : public FightOperationOf<FightOperationEndPhase> {
 public:
  std::string ClassName() const override { return "Host.FightOperationEndPhase"; }
  void Execute() override;
  std::weak_ptr<FightOperationBeginPhase> op_phase;
};

class FightOperationPrepareEnd : public FightOperationOf<FightOperationPrepareEnd> {
 public:
  std::string ClassName() const override { return "Host.FightOperationPrepareEnd"; }
  std::string Param() const override { return "prepare_end[{0}]"; }
  void Execute() override;
};

class FightOperationEnd : public FightOperationOf<FightOperationEnd> {
 public:
  std::string ClassName() const override { return "Host.FightOperationEnd"; }
  std::string Param() const override { return "result[" + std::to_string(result) + "]"; }
  void Execute() override;
  int result = 0;
};

class FightOperationWait : public FightOperationOf<FightOperationWait> {
 public:
  std::string ClassName() const override { return "Host.FightOperationWait"; }
  void Execute() override;
  // Called at most once, at the start of the wait, and then disposed of.
  EmptyDelegate execute_eh;
};

// Acts out one skill through callbacks: walk, ActionStep, ReactionStep, HitStep, walk back,
// ReturnStep, End. Each step installs the team handler that leads to the next one.
class FightOperationBeginPhase : public FightOperationOf<FightOperationBeginPhase> {
 public:
  std::string ClassName() const override { return "Host.FightOperationBeginPhase"; }
  std::string Param() const override { return "unit[" + std::to_string(unit_key) + "]"; }
  bool Parse() override;
  void Execute() override;
  void End() override;
  // Order matters: the first target sets the pace of the reaction and is the only one used with
  // move_first_target.
  void AddTarget(std::shared_ptr<FightOperationBeginTarget> op) {
    targets.push_back(std::move(op));
  }

  // Template settings.
  PhaseMoveFlag move_flag = PhaseMoveFlag::stay;
  SoldierActionFlag action_from = SoldierActionFlag::attack;
  // 0 means no effect. The form in effect_from_dir is for the opposite facing and is shown only if
  // effect_from is set as well.
  int effect_from = 0;
  int effect_from_dir = 0;
  int action_sound_id = 0;
  SoldierActionFlag action_to = SoldierActionFlag::stand;
  int effect_to = 0;
  int target_sound_id = 0;
  SoldierActionFlag die_action = SoldierActionFlag::die;
  bool forward = true;
  float forward_delay_time = 1;
  bool backward = true;
  float backward_delay_time = 1;
  bool show_skill_name = false;
  // A wish rather than a fact: Execute clears it when no target stands behind the actor.
  bool turn_back = false;
  bool show_grid = true;
  // Seconds between the actor's return and the end of the phase; practically 0 ends it at once.
  float end_delay = 0;

  // Per battle.
  int phase_index = 0;
  int unit_key = 0;
  int skill_phase_id = 0;
  std::vector<std::shared_ptr<FightOperationBeginTarget>> targets;
  // The targets this run acts on, chosen by Execute from move_flag.
  std::vector<std::shared_ptr<FightOperationBeginTarget>> action_targets;
  engine::WeakRef<FightTeam> cur_team;
  std::weak_ptr<FightOperationSkillShow> skill_show_op;
  engine::Prefab* effect_from_obj = nullptr;
  engine::Prefab* effect_from_dir_obj = nullptr;
  engine::Prefab* effect_to_obj = nullptr;

 private:
  void ActionStep();
  void ReactionStep();
  void HitStep();
  void ReturnStep();
  // The first action target's team, or null (with a warning) when it cannot report.
  FightTeam* FirstTargetTeam() const;
  // True while the actor is turned by this phase, so End turns it back exactly once.
  bool turned_ = false;
};

}  // namespace host
