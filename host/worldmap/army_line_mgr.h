// The march lines of armies: registered part templates, lines by id from a pool, shared
// destination markers, selection by id, troop or role and army, and the clock drive.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/types.h"
#include "host/worldmap/army_line.h"

namespace engine {
class GameObject;
class Prefab;
class Transform;
}  // namespace engine

namespace host {

class ArmyLineDestination {
 public:
  int32_t tx = 0, ty = 0;
  int32_t count = 0;
  engine::WeakRef<engine::GameObject> go_destination;
  // False when the count fell to 0 or below and the marker was destroyed.
  bool Alter(int32_t delta);
};

class ArmyLineMgr {
 public:
  static ArmyLineMgr& Instance();
  ArmyLineMgr(const ArmyLineMgr&) = delete;
  ArmyLineMgr& operator=(const ArmyLineMgr&) = delete;

  bool isShowFastBtn = false;
  bool isShowBackBtn = false;
  std::map<int32_t, engine::WeakRef<engine::Prefab>> line_prefab, select_troop_prefab, troop_prefab,
      battle_prefab;
  std::map<int32_t, int32_t> troop_layer_mask;
  engine::WeakRef<engine::Prefab> destination_prefab;
  std::vector<ArmyLine*> army_line_pool;
  std::map<int64_t, ArmyLine*> army_line_dict;
  std::map<int32_t, ArmyLineDestination> army_destination;
  int32_t select_role_id = 0;
  int32_t select_army_index = -1;
  int64_t select_army_line_id = 0;
  std::string UIPackage, UIComponent;
  engine::Vector3 UIOffset{0};
  int32_t ArmyLineUISortingOrder = 0;
  int32_t ArmyLineUISelectSortingOrder = 0;
  int32_t ArmyLineBattleEffectSeconds = 0;
  bool ShowDestination = true;

  engine::GameObject* ArmyLineRoot();

  void Init(int32_t destination_ab_path_string_id);
  void RegTroopPrefabId(int32_t index, int32_t troop_ab_path_string_id, int32_t layer_mask);
  void RegColorIndexPrefabId(int32_t index, int32_t prefab_string_id);
  void RegSelectTroopIndexPrefabId(int32_t color_index, int32_t prefab_string_id);
  void RegBattleIndexPrefabId(int32_t index, int32_t prefab_string_id);

  ArmyLine* Add(int64_t army_line_id);
  void Remove(int64_t army_line_id);
  ArmyLine* GetArmyLine(int64_t index) const;
  ArmyLine* GetArmyLineByTroopGameObject(const engine::GameObject* go) const;
  ArmyLine* SelectArmyLineByTroopGameObject(const engine::GameObject* go);
  void SelectArmyLine(int64_t army_line_id);
  void SelectArmyLineByRoleIdArmyIndex(int32_t role_id, int32_t army_index);
  void CancelSelectArmyLine();
  bool IsSelectArmyLine(const ArmyLine& line) const;
  void AlterDestination(int32_t tx, int32_t ty);

  engine::GameObject* GetLineGameObject(int32_t index);
  engine::GameObject* GetSelectTroopGameObject(int32_t color_index, int32_t troop_index);
  engine::GameObject* GetTroopGameObject(int32_t index);
  engine::GameObject* GetBattleGameObject(int32_t index);
  engine::GameObject* GetDestinationGameObject();
  engine::GameObject* GetUIGameObject(int32_t troop_index);
  int32_t GetTroopLayerMask(int32_t index) const;
  static void SetLayer(engine::Transform& t, int32_t layer);

  // The clock drive: lines join and leave in O(1); one subscription for all of them.
  void Drive(ArmyLine* line);
  void Undrive(ArmyLine* line);
  size_t DrivenCount() const { return driven_.size(); }
  void UpdateAll();
  void SyncAll();
  // The line changed outside the per-frame pass: its next frame runs its update in full.
  void Touch(const ArmyLine& line);

 private:
  ArmyLineMgr();
  engine::GameObject* Instantiate(const std::map<int32_t, engine::WeakRef<engine::Prefab>>& from,
                                  int32_t index);
  engine::WeakRef<engine::GameObject> root_;
  // Lines side by side in blocks (stable addresses).
  std::deque<ArmyLine> made_;
  // What the per-frame pass reads of each driven line, one cache line each in one array: a
  // line's full update runs once a server second (or after it changed) and the frames in
  // between only repeat its troop's glide.
  struct Driven {
    ArmyLine* line = nullptr;
    engine::GameObject* troop = nullptr;
    engine::LifeTable::Ticket troop_ticket;
    TroopGlide glide;
    int32_t second = 0;   // the server second of the last full update
    bool fresh = false;   // the full update ran and nothing changed the line since
    bool glides = false;  // that update ended in the troop's glide
  };
  std::vector<Driven> driven_;
  uint64_t released_seen_ = 0;  // the engine's count of deleted objects when the last pass began
};

}  // namespace host
