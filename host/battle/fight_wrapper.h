// The single entry of battle playback for scripts: id registrations, loaded templates, the
// operation list built call by call, its check, and the progress callbacks.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "host/battle/fight_operations.h"
#include "host/frame/delegate.h"

namespace engine {
class Asset;
class Prefab;
}  // namespace engine

namespace host {

class FightMgr;
class FightFormation;

class FightWrapper {
 public:
  static FightWrapper& Instance();

  // Registrations (never cleared).
  std::map<int, std::string> play_config_dict, prefab_config_dict, formation_config_dict;
  // Caches (emptied by Clear).
  std::map<int, FightOperationPtr> play_dict;
  std::map<int, engine::Prefab*> prefab_dict;
  std::map<int, std::shared_ptr<FightFormation>> formation_dict;

  std::shared_ptr<std::vector<FightOperationPtr>> operations =
      std::make_shared<std::vector<FightOperationPtr>>();
  int round_index = 0;
  int phase_index = 0;
  std::shared_ptr<FightOperationBeginPhase> cur_phase_op;
  std::shared_ptr<FightOperationBeginTarget> cur_target_op;
  bool ignore_phase = false;
  std::map<int, int> buff_2_unit;
  int data_error_index = -1;

  bool show_log = false;
  int inc_hp_effect = 0, dec_hp_effect = 0;
  int my_grid_effect = 0, enemy_grid_effect = 0;
  int my_grid_effect_select = 0, enemy_grid_effect_select = 0;
  int cur_fight_distance = 0;
  engine::Prefab* my_grid_prefab = nullptr;
  engine::Prefab* enemy_grid_prefab = nullptr;
  engine::Prefab* my_grid_select_prefab = nullptr;
  engine::Prefab* enemy_grid_select_prefab = nullptr;

  // Held weakly: a battle scene that unloads leaves no dangling manager.
  engine::WeakRef<FightMgr> fight_mgr;

  EmptyDelegate start_delegate;
  LongLongParamDelegate add_team_delegate;
  LongLongParamDelegate set_team_hp_delegate;
  EmptyDelegate move_end_delegate;
  StringParamDelegate skill_show_delegate;
  EmptyDelegate select_grid_end_delegate;
  StringParamDelegate create_buff_delegate;
  StringParamDelegate remove_buff_delegate;
  IntParamDelegate round_delegate;
  IntParamDelegate play_sound_delegate;
  IntParamDelegate get_distance_delegate;
  IntParamDelegate phase_end_delegate;
  EmptyDelegate prepare_end_delegate;
  IntParamDelegate end_delegate;

  // Where archives and templates come from; GCPrefab unless a test replaces them. The asset
  // loader hands the first asset of an archive (null when it has none) to `use` while the
  // archive is open, then closes it; false when the archive cannot be opened.
  using AssetUse = std::function<void(const engine::Asset* first)>;
  std::function<bool(const std::string& path, const AssetUse& use)> first_asset_loader;
  std::function<engine::Prefab*(const std::string& path)> prefab_loader;

  void RegisterPlay(int id, const std::string& path) { play_config_dict[id] = path; }
  void RegisterPrefab(int id, const std::string& path) { prefab_config_dict[id] = path; }
  void RegisterFormation(int id, const std::string& path) { formation_config_dict[id] = path; }

  void BeginFightFun();
  void CreateUnitFun(int unit_key, int pos, int max_hp, int play_str_id);
  void RemoveUnitFun(int unit_key);
  void ChangeRoundFun(int round);
  void BeginPhaseFun(int unit_key, int play_id, int skill_phase_id);
  void BeginTargetFun(int unit_key);
  void EndTargetFun();
  void ChangeHPFun(int unit_key, int delta, int remain);
  void CreateBuffFun(int buff_key, int unit_key, int play_id);
  void RemoveBuffFun(int buff_key);
  void EndPhaseFun();
  void EndFightFun(int result);
  void AddOperation(FightOperationPtr op);
  bool IsFightDataError() const { return data_error_index != -1; }

  void PlayStart();
  void PlayEnd();
  bool Pause() const { return pause_; }
  void SetPause(bool pause);
  void SetTimeScale(float speed);
  void Clear();

  engine::Prefab* LoadPrefab(int prefab_id);
  FightOperationPtr LoadOperation(int play_id);
  const FightFormation* LoadFormation(int formation_id);

  // The relays of the callbacks; each does nothing when its callback is not set.
  void OPFightStart();
  void OPAddTeam(int pos, int max_hp);
  void OPSetTeamHP(int pos, int cur_hp);
  void OPMoveEnd();
  void OPPlaySkillShow(const std::string& param);
  void OPSelectGridEnd();
  void OPCreateBuff(int pos, int buff_key, int effect_id);
  void OPRemoveBuff(int pos, int buff_key);
  void OPRound(int round);
  void OPPlaySound(int sound_id);
  void OPGetFightDistance(int init_pos);
  void OPPhaseEnd(int phase_index);
  void OPFightPrepareEnd();
  void OPFightEnd(int result);

  // The one place battle warnings are written ("GE_EXC " in front when the text has none).
  static void Warn(const std::string& text);

 private:
  FightWrapper();
  void SetErrorIndex(int index);
  void Append(FightOperationPtr op) { operations->push_back(std::move(op)); }
  // Ties op to the phase and target being built: it runs with that target, kept in the
  // target's list, or in the operation list when no target is open.
  template <class Op>
  void Place(const std::shared_ptr<Op>& op,
             std::vector<std::shared_ptr<Op>> FightOperationBeginTarget::*list) {
    op->op_phase = cur_phase_op;
    op->op_target = cur_target_op;
    if (cur_target_op)
      ((*cur_target_op).*list).push_back(op);
    else
      Append(op);
  }
  bool pause_ = false;
};

// Builds an operation from a play template's fields; null when its kind is unknown.
FightOperationPtr OperationFromTemplate(const engine::Asset* asset);
// A formation from its data asset; null when the asset is not one.
std::shared_ptr<FightFormation> FormationFromAsset(const engine::Asset* asset);

}  // namespace host
