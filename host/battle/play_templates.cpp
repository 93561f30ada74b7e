// Play templates and formations read from data assets: a "kind" field names the operation
// class ("create_team", "phase", "create_buff"); the other fields are its settings.
#include <nlohmann/json.hpp>

#include "engine/assets/loaded_assets.h"
#include "host/battle/fight_team.h"
#include "host/battle/fight_wrapper.h"

namespace host {

namespace {

// Copies a setting when the key exists with a fitting type. Otherwise out keeps its value, so the
// defaults are those of the operation's own class.
template <class T>
void Read(const nlohmann::json& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if constexpr (std::is_same_v<T, bool>) {
    if (it->is_boolean()) out = it->get<bool>();
  } else if constexpr (std::is_enum_v<T>) {
    // Enums are accepted as whole numbers; 2.0 counts as floating point and is ignored.
    if (it->is_number_integer()) out = static_cast<T>(it->get<int>());
  } else {
    // A float field accepts an integer, and an int field cuts a fraction: 2.7 becomes 2. A boolean
    // is not a number here and is ignored.
    if (it->is_number()) out = it->get<T>();
  }
}

FightOperationPtr CreateTeamOf(const nlohmann::json& j) {
  auto op = std::make_shared<FightOperationCreateTeam>();
  Read(j, "formation_id", op->formation_id);
  Read(j, "max_hp", op->max_hp);
  // Entries that are not integers are skipped and later ones move up: [11, "x", 13] gives 11, 13.
  if (auto it = j.find("soldier_prefab_id"); it != j.end() && it->is_array())
    for (auto& v : *it)
      if (v.is_number_integer()) op->soldier_prefab_id.push_back(v.get<int>());
  if (auto it = j.find("specified_prefab_id"); it != j.end() && it->is_array())
    for (auto& v : *it) {
      // An entry that is not an object is dropped, while an object lacking a field is kept with
      // that field's default.
      if (!v.is_object()) continue;
      FightTeamInitSoldierPos s;
      Read(v, "pos_index", s.pos_index);
      Read(v, "prefab_id", s.prefab_id);
      op->specified_prefab_id.push_back(s);
    }
  return op;
}

// Fills the settings alone; BeginPhaseFun sets phase_index, unit_key and skill_phase_id on the
// clone it receives.
FightOperationPtr PhaseOf(const nlohmann::json& j) {
  auto op = std::make_shared<FightOperationBeginPhase>();
  Read(j, "move_flag", op->move_flag);
  Read(j, "action_from", op->action_from);
  Read(j, "effect_from", op->effect_from);
  Read(j, "effect_from_dir", op->effect_from_dir);
  Read(j, "action_sound_id", op->action_sound_id);
  Read(j, "action_to", op->action_to);
  Read(j, "effect_to", op->effect_to);
  Read(j, "target_sound_id", op->target_sound_id);
  Read(j, "die_action", op->die_action);
  Read(j, "forward", op->forward);
  Read(j, "forward_delay_time", op->forward_delay_time);
  Read(j, "backward", op->backward);
  Read(j, "backward_delay_time", op->backward_delay_time);
  Read(j, "show_skill_name", op->show_skill_name);
  Read(j, "turn_back", op->turn_back);
  Read(j, "show_grid", op->show_grid);
  Read(j, "end_delay", op->end_delay);
  return op;
}

FightOperationPtr CreateBuffOf(const nlohmann::json& j) {
  auto op = std::make_shared<FightOperationCreateBuff>();
  Read(j, "effect_id", op->effect_id);
  Read(j, "sound_id", op->sound_id);
  return op;
}

}  // namespace

FightOperationPtr OperationFromTemplate(const engine::Asset* asset) {
  auto* data = dynamic_cast<const engine::DataAsset*>(asset);
  if (!data) return nullptr;
  const nlohmann::json& j = data->fields();
  std::string kind = j.value("kind", "");
  FightOperationPtr op;
  if (kind == "create_team")
    op = CreateTeamOf(j);
  else if (kind == "phase")
    op = PhaseOf(j);
  else if (kind == "create_buff")
    op = CreateBuffOf(j);
  // end_time applies to each of the three kinds, so it is read here once instead of in their
  // builders.
  if (op) Read(j, "end_time", op->end_time);
  return op;
}

std::shared_ptr<FightFormation> FormationFromAsset(const engine::Asset* asset) {
  auto* data = dynamic_cast<const engine::DataAsset*>(asset);
  if (!data || data->fields().value("kind", "") != "formation") return nullptr;
  auto f = std::make_shared<FightFormation>();
  // A point needs exactly three numbers. A malformed one is dropped, not zeroed, so later points
  // take lower soldier indexes: if the second of three is bad, the third gets index 1.
  if (auto it = data->fields().find("soldier_pos"); it != data->fields().end() && it->is_array())
    for (auto& p : *it)
      if (p.is_array() && p.size() == 3 && p[0].is_number() && p[1].is_number() && p[2].is_number())
        f->soldier_pos.emplace_back(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
  // A formation asset without usable points gives an empty formation, not null: GetCount returns 0
  // and GetSoldierPos the zero vector.
  return f;
}

}  // namespace host
