/*
 * Turns a script's calls about a battle into an ordered operation list, then starts playback and
 * passes its progress on to callbacks. BeginFightFun resets the build state and must come first;
 * phases enclose targets, and HP and buff changes made inside a target go to that target instead
 * of the main list. EndFightFun closes the list and parses it in order. cur_phase_op,
 * cur_target_op and ignore_phase carry the open context from one call to the next. Templates are
 * cached and cloned for use, while a failure leaves its list position in data_error_index.
 */
#include "host/battle/fight_wrapper.h"

#include "engine/assets/asset_bundle.h"
#include "engine/assets/prefab.h"
#include "host/assets/gc_prefab.h"
#include "host/battle/fight_mgr.h"
#include "host/battle/fight_team.h"
#include "host/frame/gc_io.h"

namespace host {

FightWrapper& FightWrapper::Instance() {
  static FightWrapper* w = new FightWrapper;
  return *w;
}

FightWrapper::FightWrapper() {
  // True means the archive opened, even when it held nothing and use received null. LoadOperation
  // can thus warn about a missing archive but cache an empty one as null.
  first_asset_loader = [](const std::string& path, const AssetUse& use) {
    engine::AssetBundle* ab = GCPrefab::Instance().LoadGfxAB(path);
    if (!ab) return false;
    std::vector<engine::Asset*> all = ab->LoadAllAssets();
    use(all.empty() ? nullptr : all.front());
    ab->Unload(false);
    return true;
  };
  // The cast gives null for an asset that is not a prefab, so LoadPrefab reports a wrong type the
  // same way as a failed load.
  prefab_loader = [](const std::string& path) {
    return dynamic_cast<engine::Prefab*>(GCPrefab::Instance().LoadPrefab(path));
  };
}

void FightWrapper::Warn(const std::string& text) {
  GCIO::Instance().WriteLine(text.rfind("GE_EXC", 0) == 0 ? text : "GE_EXC " + text);
}

// Stores the position and ends any skipping. A later error overwrites an earlier one, so the index
// names the latest failure.
void FightWrapper::SetErrorIndex(int index) {
  ignore_phase = false;
  data_error_index = index;
  Warn("[FightWrapper::FightCheck] ErrorIndex[" + std::to_string(index) + "]");
}

void FightWrapper::BeginFightFun() {
  round_index = 0;
  phase_index = 0;
  cur_phase_op.reset();
  cur_target_op.reset();
  ignore_phase = false;
  // The vector is emptied in place, so another holder of the shared pointer sees it emptied too.
  operations->clear();
  buff_2_unit.clear();
  data_error_index = -1;
  my_grid_prefab = LoadPrefab(my_grid_effect);
  enemy_grid_prefab = LoadPrefab(enemy_grid_effect);
  my_grid_select_prefab = LoadPrefab(my_grid_effect_select);
  enemy_grid_select_prefab = LoadPrefab(enemy_grid_effect_select);
  // All four grid prefabs must be registered and load; an id left at 0 fails unless 0 is
  // registered. The error position is 0 because the list is still empty.
  if (!my_grid_prefab || !enemy_grid_prefab || !my_grid_select_prefab || !enemy_grid_select_prefab)
    SetErrorIndex(0);
}

void FightWrapper::CreateUnitFun(int unit_key, int pos, int max_hp, int play_str_id) {
  // A registered play of another kind also becomes null in this cast, so it is reported like an
  // unknown id.
  auto op = std::dynamic_pointer_cast<FightOperationCreateTeam>(LoadOperation(play_str_id));
  if (!op) {
    // The list size is the position the failed operation would have taken: with 5 operations
    // recorded, the error index is 5.
    SetErrorIndex(static_cast<int>(operations->size()));
    Warn("[FightWrapper::CreateUnitFun] UnknownId[" + std::to_string(play_str_id) + "]");
    return;
  }
  op->team_id = unit_key;
  op->pos = pos;
  // Replaces the max_hp read from the template, even when the argument is 0.
  op->max_hp = max_hp;
  Append(op);
}

void FightWrapper::RemoveUnitFun(int unit_key) {
  auto op = std::make_shared<FightOperationRemoveTeam>();
  op->team_id = unit_key;
  Append(op);
}

void FightWrapper::ChangeRoundFun(int round) {
  round_index = round;
  auto op = std::make_shared<FightOperationChangeRound>();
  op->round = round;
  Append(op);
}

void FightWrapper::BeginPhaseFun(int unit_key, int play_id, int skill_phase_id) {
  // Play id 0 skips the phase: its targets, HP changes and buffs are dropped until EndPhaseFun
  // clears the flag.
  if (play_id == 0) {
    ignore_phase = true;
    return;
  }
  auto phase = std::dynamic_pointer_cast<FightOperationBeginPhase>(LoadOperation(play_id));
  if (!phase) {
    SetErrorIndex(static_cast<int>(operations->size()));
    Warn("[FightWrapper::BeginPhaseFun] UnknownId[" + std::to_string(play_id) + "]");
    return;
  }
  // Skipped or unloadable phases use up no number: play ids 7, 0, 8, with 7 and 8 valid, get
  // indexes 0, none and 1.
  phase->phase_index = phase_index++;
  phase->unit_key = unit_key;
  phase->skill_phase_id = skill_phase_id;
  // In round 0 a phase adds its skill show and itself; in round 1 it adds a move, the skill show
  // and itself, in that order.
  if (round_index != 0) Append(std::make_shared<FightOperationMove>());
  auto show = std::make_shared<FightOperationSkillShow>();
  show->op_phase = phase;
  phase->skill_show_op = show;
  Append(show);
  Append(phase);
  cur_phase_op = phase;
}

void FightWrapper::BeginTargetFun(int unit_key) {
  if (ignore_phase) return;
  auto t = std::make_shared<FightOperationBeginTarget>();
  t->unit_key = unit_key;
  t->op_phase = cur_phase_op;
  // The target does not enter the main list. The phase holds it, and cur_target_op keeps it open
  // so that later changes land in its own lists.
  if (cur_phase_op) cur_phase_op->AddTarget(t);
  cur_target_op = t;
}

void FightWrapper::EndTargetFun() {
  if (ignore_phase) return;
  Append(std::make_shared<FightOperationEndTarget>());
  cur_target_op.reset();
}

void FightWrapper::ChangeHPFun(int unit_key, int delta, int /*remain*/) {
  if (ignore_phase) return;
  auto op = std::make_shared<FightOperationUpdateHP>();
  op->team_id = unit_key;
  op->delta = delta;
  Place(op, &FightOperationBeginTarget::update_hp_phases);
}

void FightWrapper::CreateBuffFun(int buff_key, int unit_key, int play_id) {
  if (play_id == 0 || ignore_phase) return;
  auto op = std::dynamic_pointer_cast<FightOperationCreateBuff>(LoadOperation(play_id));
  if (!op) {
    SetErrorIndex(static_cast<int>(operations->size()));
    Warn("[FightWrapper::CreateBuffFun] UnknownId[" + std::to_string(play_id) + "]");
    return;
  }
  // Kept because RemoveBuffFun receives just the buff key and looks the unit up here.
  buff_2_unit[buff_key] = unit_key;
  op->buff_key = buff_key;
  op->unit_key = unit_key;
  Place(op, &FightOperationBeginTarget::create_buff_phases);
}

void FightWrapper::RemoveBuffFun(int buff_key) {
  if (ignore_phase) return;
  auto op = std::make_shared<FightOperationRemoveBuff>();
  op->buff_key = buff_key;
  auto it = buff_2_unit.find(buff_key);
  // An unknown buff key gives unit 0, and the removal is still recorded.
  op->unit_key = it == buff_2_unit.end() ? 0 : it->second;
  Place(op, &FightOperationBeginTarget::remove_buff_phases);
}

void FightWrapper::EndPhaseFun() {
  // Cleared here because BeginPhaseFun does not do it: a flag left set would drop the next phase's
  // changes too. A skipped phase still gets its end operation.
  ignore_phase = false;
  auto op = std::make_shared<FightOperationEndPhase>();
  op->op_phase = cur_phase_op;
  Append(op);
  cur_phase_op.reset();
}

void FightWrapper::EndFightFun(int result) {
  Append(std::make_shared<FightOperationPrepareEnd>());
  auto end = std::make_shared<FightOperationEnd>();
  end->result = result;
  Append(end);
  // An error found while building keeps its index, since parsing could replace it. Otherwise the
  // first operation that fails to parse sets the index and stops the loop.
  if (IsFightDataError()) return;
  for (size_t i = 0; i < operations->size(); ++i) {
    if (!(*operations)[i]->Parse()) {
      SetErrorIndex(static_cast<int>(i));
      return;
    }
  }
}

void FightWrapper::AddOperation(FightOperationPtr op) {
  if (op) Append(std::move(op));
}

void FightWrapper::PlayStart() {
  FightMgr* m = fight_mgr.GetLive();
  if (!m) return;
  // The start callback runs before the manager starts playing. Without a live manager neither
  // happens.
  OPFightStart();
  m->PlayStart();
}

void FightWrapper::PlayEnd() {
  if (FightMgr* m = fight_mgr.GetLive()) m->PlayEnd();
}

void FightWrapper::SetPause(bool pause) {
  // Stored even without a live manager, so Pause() still reports it; SetTimeScale keeps no such
  // copy.
  pause_ = pause;
  if (FightMgr* m = fight_mgr.GetLive()) m->Pause(pause);
}

void FightWrapper::SetTimeScale(float speed) {
  if (FightMgr* m = fight_mgr.GetLive()) m->SetTimeScale(speed);
}

void FightWrapper::Clear() {
  play_dict.clear();
  prefab_dict.clear();
  formation_dict.clear();
  // Loaded with the others; the next BeginFightFun loads them again.
  my_grid_prefab = enemy_grid_prefab = my_grid_select_prefab = enemy_grid_select_prefab = nullptr;
  // Playback calls do nothing from here until a manager is set again. Registrations and the
  // operation list stay.
  fight_mgr = nullptr;
}

engine::Prefab* FightWrapper::LoadPrefab(int prefab_id) {
  auto reg = prefab_config_dict.find(prefab_id);
  if (reg == prefab_config_dict.end()) return nullptr;
  auto it = prefab_dict.find(prefab_id);
  if (it != prefab_dict.end()) return it->second;
  engine::Prefab* p = prefab_loader ? prefab_loader(reg->second) : nullptr;
  // A failed load is not cached, so the next request tries again and warns again. An unregistered
  // id returns null earlier, without a warning.
  if (!p) {
    Warn("GE_EXC [FightWrapper] UnknownPrefab[" + reg->second + "]");
    return nullptr;
  }
  prefab_dict[prefab_id] = p;
  return p;
}

FightOperationPtr FightWrapper::LoadOperation(int play_id) {
  auto reg = play_config_dict.find(play_id);
  if (reg == play_config_dict.end()) return nullptr;
  auto it = play_dict.find(play_id);
  if (it == play_dict.end()) {
    // Parsed while the archive is open: the cached template outlives the archive.
    FightOperationPtr parsed;
    auto use = [&](const engine::Asset* a) { parsed = OperationFromTemplate(a); };
    if (!first_asset_loader || !first_asset_loader(reg->second, use)) {
      Warn("GE_EXC [FightWrapper] UnknownOperation[" + reg->second + "]");
      return nullptr;
    }
    // A template of unknown kind is cached as null, so later calls return null without opening the
    // archive again.
    it = play_dict.emplace(play_id, std::move(parsed)).first;
  }
  // Callers write unit keys, positions and links into the result, so a clone keeps the cached
  // template unchanged for the next call.
  return it->second ? it->second->Clone() : nullptr;
}

const FightFormation* FightWrapper::LoadFormation(int formation_id) {
  auto reg = formation_config_dict.find(formation_id);
  if (reg == formation_config_dict.end()) return nullptr;
  auto it = formation_dict.find(formation_id);
  if (it == formation_dict.end()) {
    std::shared_ptr<FightFormation> parsed;
    auto use = [&](const engine::Asset* a) { parsed = FormationFromAsset(a); };
    if (!first_asset_loader || !first_asset_loader(reg->second, use))
      Warn("GE_EXC [FightWrapper] UnknownFormation[" + reg->second + "]");
    // Unlike in LoadOperation, a failure to open is cached as null too: the warning appears once,
    // and a new attempt waits for Clear.
    it = formation_dict.emplace(formation_id, std::move(parsed)).first;
  }
  // The cache keeps the formation alive, so callers must not hold this pointer past Clear.
  return it->second.get();
}

void FightWrapper::OPFightStart() {
  if (start_delegate) start_delegate();
}
void FightWrapper::OPAddTeam(int pos, int max_hp) {
  if (add_team_delegate) add_team_delegate(int64_t{pos}, int64_t{max_hp});
}
void FightWrapper::OPSetTeamHP(int pos, int cur_hp) {
  if (set_team_hp_delegate) set_team_hp_delegate(int64_t{pos}, int64_t{cur_hp});
}
void FightWrapper::OPMoveEnd() {
  if (move_end_delegate) move_end_delegate();
}
void FightWrapper::OPPlaySkillShow(const std::string& param) {
  if (skill_show_delegate) skill_show_delegate(param);
}
void FightWrapper::OPSelectGridEnd() {
  if (select_grid_end_delegate) select_grid_end_delegate();
}
// The delegate takes one string, so the values are joined: position 3, buff 12 and effect 40
// arrive as "3|12|40".
void FightWrapper::OPCreateBuff(int pos, int buff_key, int effect_id) {
  if (create_buff_delegate)
    create_buff_delegate(std::to_string(pos) + "|" + std::to_string(buff_key) + "|" +
                         std::to_string(effect_id));
}
void FightWrapper::OPRemoveBuff(int pos, int buff_key) {
  if (remove_buff_delegate)
    remove_buff_delegate(std::to_string(pos) + "|" + std::to_string(buff_key));
}
void FightWrapper::OPRound(int round) {
  if (round_delegate) round_delegate(round);
}
void FightWrapper::OPPlaySound(int sound_id) {
  if (play_sound_delegate) play_sound_delegate(sound_id);
}
void FightWrapper::OPGetFightDistance(int init_pos) {
  if (get_distance_delegate) get_distance_delegate(init_pos);
}
void FightWrapper::OPPhaseEnd(int index) {
  if (phase_end_delegate) phase_end_delegate(index);
}
void FightWrapper::OPFightPrepareEnd() {
  if (prepare_end_delegate) prepare_end_delegate();
}
void FightWrapper::OPFightEnd(int result) {
  if (end_delegate) end_delegate(result);
}

}  // namespace host
