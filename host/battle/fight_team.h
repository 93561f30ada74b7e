// A unit of the battle shown as a crowd of soldier sprites in a formation: it shrinks and
// regrows with HP, splits into groups that walk to targets and back, and acts as one.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/types.h"
#include "host/battle/fight_operations.h"

namespace host {

class FightMgr;
class FightTeam;
class SoldierSprite;

// The points of a formation, one per soldier, in its team's local space.
class FightFormation {
 public:
  std::vector<engine::Vector3> soldier_pos;
  int GetCount() const { return static_cast<int>(soldier_pos.size()); }
  engine::Vector3 GetSoldierPos(int index) const {
    return index >= 0 && index < GetCount() ? soldier_pos[index] : engine::Vector3(0);
  }
};

class FightSoldier : public engine::Component {
 public:
  std::function<void(FightSoldier*)> action_complete_eh;
  engine::WeakRef<FightTeam> team;
  engine::Vector3 init_pos{0};
  SoldierActionFlag action = SoldierActionFlag::stand;
  SoldierSprite* com_sprite = nullptr;
  bool die = false;
  bool end_callback = false;

  void SetAction(SoldierActionFlag action, bool end_callback);
  void Die(SoldierActionFlag die_action);
  void Revival();
  void SetGray(bool gray);
  void Turn();
  // True when the current action will report its end (its clip exists and it is alive).
  bool CanReportEnd() const;

 private:
  void UpdateAnimation();
  bool random_start_ = false;
};

// A floating HP number: the text its "value" field shows.
class FloatingNumber : public engine::Component {
 public:
  std::string text;
};

class FightTeam : public engine::Component {
 public:
  static constexpr int MAX_TARGET = 3;
  struct MoveEndPos {
    engine::GameObject* transform = nullptr;
    engine::Vector3 move_dir{0};
    engine::Vector3 final_pos{0};
  };
  using TeamHandler = std::function<void(FightTeam*)>;

  TeamHandler reach_target_eh;
  TeamHandler action_complete_eh;
  std::shared_ptr<FightOperationCreateTeam> create_team_config;
  int cur_hp = 0;
  int max_hp = 0;
  int cur_pos = 0;
  int target_pos = 0;
  engine::WeakRef<FightMgr> mgr;
  int init_soldier_count = 0;
  std::vector<FightSoldier*> soldiers;
  std::deque<std::shared_ptr<FightOperationUpdateHP>> change_hp_op;
  float change_hp_tick = 0;
  std::array<MoveEndPos, MAX_TARGET> move_end_pos{};
  float move_time = -1;
  int move_end_pos_cnt = 0;
  bool move_back = false;

  void Init(FightMgr* mgr, std::shared_ptr<FightOperationCreateTeam> config, int grid_pos);
  bool UpdateHP(int delta, FightOperationBeginPhase* op_phase);
  bool IsAlive() const { return cur_hp > 0; }
  int ConfigPos() const { return create_team_config ? create_team_config->pos : 0; }
  void ToTargets(const std::vector<std::shared_ptr<FightOperationBeginTarget>>& units);
  void MoveBack();
  void Action(SoldierActionFlag action, engine::Prefab* effect_prefab,
              engine::Prefab* effect_dir_prefab, bool turn_back);
  void Forward(float delay, bool turn_back);
  void Backward(FightTeam* action_team, float delay);
  void Turn();
  void SetAction(SoldierActionFlag action);
  void SetGray(bool gray);
  void SetTimeScale(float time_scale);
  void AddChangeHPOperation(std::shared_ptr<FightOperationUpdateHP> op);
  void AllSoldierExecute(const std::function<void(int, FightSoldier*)>& func);
  // Soldiers alive, from the front of the list up to the first dead one.
  int LivingCount() const;
  // Texts of the floating numbers shown so far, in order.
  std::vector<std::string> shown_numbers;

  void OnUpdate() override;

 private:
  void ShowNumber(const FightOperationUpdateHP& op);
  void PacingDone(FightSoldier* s);
  void Reach();
};

}  // namespace host
