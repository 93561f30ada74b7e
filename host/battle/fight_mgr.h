// The component that stages a battle: fits camera and floor, owns the position markers and
// the teams, plays the operation list as a chain, runs delay calls and answers geometry.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/types.h"
#include "host/battle/fight_operations.h"

namespace engine {
class Camera;
}

namespace host {

class FightTeam;

struct DelayCallConfig {
  float delay_seconds = 0;
  std::function<void()> delay_call_eh;
};

class FightMgr : public engine::Component {
 public:
  static constexpr int GRID_MAX = 4;

  int design_width = 1334, design_height = 750;
  float grid_gap = 20;
  float move_time = 1.5f;
  float soldier_gray = 0.5f;
  float corpse_stay_time = 3;
  float end_phase_time = 2;
  float soldier_scale = 2, specified_soldier_scale = 4;
  float format_distance_factor = 2;
  float action_move_time = 1;
  float back_time = 0.5f;
  float action_speed = 1.5f;
  float scale_factor = 1;
  float action_forward_distance = 0.8f, action_forward_time = 0.2f;
  float action_backward_distance = 0.8f, action_backward_time = 0.2f;
  float change_hp_delay_time = 0.5f;

  std::map<int, engine::WeakRef<FightTeam>> teams;
  std::map<int, engine::GameObject*> blue_grids, red_grids, blue_select_grids, red_select_grids;
  std::vector<engine::GameObject*> select_grids;
  float select_grid_tick = 0, select_grid_interval = 0;
  int select_grid_loop = 0;
  int select_grid_cur_index = 0;
  std::shared_ptr<std::vector<FightOperationPtr>> operations;
  FightOperationPtr cur_operation;
  int op_index = -1;
  engine::Camera* main_camera = nullptr;
  std::vector<DelayCallConfig> delay_calls;
  // The one random source of a battle (soldier templates, groups), seeded again from
  // random_seed at each start so that a replay of the same report places the same soldiers.
  uint32_t random_seed = 1;
  std::mt19937 random{1};

  static int KeyOfConfigPos(int config_pos) {
    return config_pos >= 0 ? 5 - config_pos : -config_pos - 5;
  }

  void PlayStart();
  void PlayEnd();
  void PlayEnd(int result);
  void Pause(bool pause);
  void AddTeam(std::shared_ptr<FightOperationCreateTeam> config);
  void RegisterDelayCall(DelayCallConfig config);
  FightTeam* GetTeam(int id) const;
  FightTeam* GetTeamByPos(int pos) const;
  engine::Vector3 GetGridPos(int pos) const;
  engine::Vector3 GetActionPos(const FightTeam* action_team, int unit_id) const;
  // GetActionPos by keys.
  engine::Vector3 ActionPosOfKeys(int a, int t) const;
  void UpdateHP(FightTeam* team, int delta, FightOperationBeginPhase* op_phase);
  void SpeedUp(float speed);
  void SetTimeScale(float time_scale);
  engine::GameObject* GetGrid(int action_team_pos, int pos) const;
  engine::GameObject* GetGridSelect(int action_team_pos, int pos) const;
  void ShowGrid(int action_team_pos, int pos, bool visible);
  // The keys ShowPhase walks from key p over distance.
  static std::vector<int> PhaseKeys(int p, int distance);
  void ShowPhase(int distance, const std::vector<engine::WeakRef<FightTeam>>& op_teams, bool gray,
                 bool show_grid);
  void ShowSelectTarget(int action_team_pos, const std::vector<int>& target_keys, float interval,
                        int loop);
  void ClearSelectTarget();
  FightOperationPtr GetCurOP() const;
  static int GetSpriteAnimationIndex(SoldierActionFlag action);
  // True while an operation runs, i.e. the chain did not stop on the pause or at its end.
  bool running() const { return running_; }

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void ExecuteCurrent();
  void OperationEnded(FightOperation* op);
  void CreateMarkers();
  bool running_ = false;
  bool stopped_on_pause_ = false;
  bool executing_ = false;
  bool again_ = false;
  std::vector<engine::WeakRef<engine::GameObject>> team_objects_;
};

}  // namespace host
