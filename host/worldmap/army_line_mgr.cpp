#include "host/worldmap/army_line_mgr.h"

#include <string>

#include "engine/assets/prefab.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/ui/display_settings.h"
#include "engine/ui/ui_panel.h"
#include "host/assets/gc_prefab.h"
#include "host/frame/error.h"
#include "host/frame/gc_help.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "host/presentation/billboard.h"
#include "host/worldmap/grid_ui_mgr.h"
#include "host/worldmap/pooled.h"
#include "host/worldmap/world_map_mgr.h"

namespace engine {
void register_line_renderer();
}

namespace host {

namespace {

// The template under the path's string id, or null after the warning "GE_EXC, ArmyLineMgr
// <what> perfab id(<id>) path(<path>) is null".
engine::Prefab* LoadPart(int32_t id, const char* what) {
  const std::string path = GCHelp::Instance().GetString(id);
  auto* prefab = dynamic_cast<engine::Prefab*>(GCPrefab::Instance().LoadPrefab(path));
  if (!prefab)
    GCIO::Instance().WriteLine(std::string("GE_EXC, ArmyLineMgr ") + what + " perfab id(" +
                               std::to_string(id) + ") path(" + path + ") is null");
  return prefab;
}

}  // namespace

bool ArmyLineDestination::Alter(int32_t delta) {
  count += delta;
  if (count > 0) {
    if (!go_destination.GetLive()) {
      if (engine::GameObject* go = ArmyLineMgr::Instance().GetDestinationGameObject()) {
        go_destination = go;
        const float g = static_cast<float>(WorldMapMgr::Instance().GridSize());
        const float y = go->transform().localPosition().y;
        go->transform().SetLocalPosition(engine::Vector3(g * (static_cast<float>(ty) + 0.5f), y,
                                                         g * (static_cast<float>(tx) + 0.5f)));
      }
    }
    return true;
  }
  if (engine::GameObject* go = go_destination.GetLive()) {
    engine::SceneManager::Instance().Destroy(go);
    go_destination = nullptr;
    return false;
  }
  return true;
}

ArmyLineMgr& ArmyLineMgr::Instance() {
  static ArmyLineMgr* m = new ArmyLineMgr;
  return *m;
}

ArmyLineMgr::ArmyLineMgr() {
  engine::register_line_renderer();
  ArmyLineRoot();
  GCTime& t = GCTime::Instance();
  // One subscription each for every line: lines join and leave the drive in O(1).
  t.SetUpdateCallback(t.UpdateCallback() + EmptyDelegate::Member<&ArmyLineMgr::UpdateAll>(this));
  t.SetSyncServerUnixTimeDriven(t.SyncServerUnixTimeDriven() +
                                EmptyDelegate::Member<&ArmyLineMgr::SyncAll>(this));
}

engine::GameObject* ArmyLineMgr::ArmyLineRoot() {
  return wm::PersistentRoot(root_, "ArmyLineRoot");
}

void ArmyLineMgr::Init(int32_t id) {
  destination_prefab = LoadPart(id, "destination");
}

void ArmyLineMgr::RegTroopPrefabId(int32_t index, int32_t id, int32_t layer_mask) {
  if (engine::Prefab* p = LoadPart(id, "troop")) {
    troop_prefab[index] = p;
    troop_layer_mask[index] = layer_mask;
  }
}

void ArmyLineMgr::RegColorIndexPrefabId(int32_t index, int32_t id) {
  if (engine::Prefab* p = LoadPart(id, "line")) line_prefab[index] = p;
}

void ArmyLineMgr::RegSelectTroopIndexPrefabId(int32_t color_index, int32_t id) {
  if (engine::Prefab* p = LoadPart(id, "line select troop")) select_troop_prefab[color_index] = p;
}

void ArmyLineMgr::RegBattleIndexPrefabId(int32_t index, int32_t id) {
  if (engine::Prefab* p = LoadPart(id, "line battle")) battle_prefab[index] = p;
}

ArmyLine* ArmyLineMgr::Add(int64_t army_line_id) {
  // A line still under the id would keep its parts and drive with no way to remove it.
  if (army_line_dict.count(army_line_id)) {
    const int64_t selected = select_army_line_id;
    Remove(army_line_id);
    select_army_line_id = selected;
  }
  ArmyLine* line;
  if (!army_line_pool.empty()) {
    line = army_line_pool.back();
    army_line_pool.pop_back();
  } else {
    line = &made_.emplace_back();
  }
  line->army_line_id = army_line_id;
  army_line_dict[army_line_id] = line;
  return line;
}

void ArmyLineMgr::Remove(int64_t army_line_id) {
  auto it = army_line_dict.find(army_line_id);
  if (it == army_line_dict.end()) {
    if (army_line_id > 0)
      GCIO::Instance().WriteLine("GE_EXC, ArmyLineMgr unknown line " +
                                 std::to_string(army_line_id));
    return;
  }
  ArmyLine* line = it->second;
  if (!line->hidden_target) {
    const int32_t key = static_cast<int32_t>(static_cast<uint32_t>(line->tx) |
                                             (static_cast<uint32_t>(line->ty) << 16));
    auto d = army_destination.find(key);
    if (d != army_destination.end() && !d->second.Alter(-1)) army_destination.erase(d);
  }
  line->Clear();
  army_line_dict.erase(it);
  army_line_pool.push_back(line);
  if (select_army_line_id == army_line_id) select_army_line_id = 0;
}

ArmyLine* ArmyLineMgr::GetArmyLine(int64_t index) const {
  auto it = army_line_dict.find(index);
  return it == army_line_dict.end() ? nullptr : it->second;
}

ArmyLine* ArmyLineMgr::GetArmyLineByTroopGameObject(const engine::GameObject* go) const {
  if (!go) return nullptr;
  for (auto& [id, line] : army_line_dict)
    if (line->go_troop.GetLive() == go) return line;
  return nullptr;
}

ArmyLine* ArmyLineMgr::SelectArmyLineByTroopGameObject(const engine::GameObject* go) {
  ArmyLine* line = GetArmyLineByTroopGameObject(go);
  if (!line || !line->can_select) return nullptr;
  line->UpdateSelect(true);
  return line;
}

void ArmyLineMgr::SelectArmyLine(int64_t army_line_id) {
  if (select_army_line_id != 0) CancelSelectArmyLine();
  select_army_line_id = army_line_id;
  select_role_id = 0;
  select_army_index = -1;
  if (ArmyLine* line = GetArmyLine(army_line_id)) line->UpdateSelect(true);
}

void ArmyLineMgr::SelectArmyLineByRoleIdArmyIndex(int32_t role_id, int32_t army_index) {
  if (select_army_line_id != 0) CancelSelectArmyLine();
  select_role_id = role_id;
  select_army_index = army_index;
  for (auto& [id, line] : army_line_dict)
    if (line->role_id == role_id && line->GetArmyIndex() == army_index) {
      select_army_line_id = id;
      line->UpdateSelect(true);
      return;
    }
}

void ArmyLineMgr::CancelSelectArmyLine() {
  const int64_t id = select_army_line_id;
  select_army_line_id = 0;
  select_role_id = 0;
  select_army_index = -1;
  if (id != 0)
    if (ArmyLine* line = GetArmyLine(id)) line->UpdateSelect(false);
}

bool ArmyLineMgr::IsSelectArmyLine(const ArmyLine& line) const {
  if (select_army_line_id != 0) return line.army_line_id == select_army_line_id;
  if (select_role_id == 0 || select_army_index == -1) return false;
  return line.role_id == select_role_id && line.GetArmyIndex() == select_army_index;
}

void ArmyLineMgr::AlterDestination(int32_t tx, int32_t ty) {
  if (!ShowDestination) return;
  const int32_t key =
      static_cast<int32_t>(static_cast<uint32_t>(tx) | (static_cast<uint32_t>(ty) << 16));
  auto [it, fresh] = army_destination.try_emplace(key);
  if (fresh) {
    it->second.tx = tx;
    it->second.ty = ty;
  }
  it->second.Alter(1);
}

engine::GameObject* ArmyLineMgr::Instantiate(
    const std::map<int32_t, engine::WeakRef<engine::Prefab>>& from, int32_t index) {
  auto it = from.find(index);
  if (it == from.end()) return nullptr;
  engine::Prefab* p = it->second.GetLive();
  if (!p) return nullptr;
  engine::GameObject* go = p->Instantiate();
  go->transform().SetParent(&ArmyLineRoot()->transform());
  return go;
}

engine::GameObject* ArmyLineMgr::GetLineGameObject(int32_t index) {
  return Instantiate(line_prefab, index);
}

engine::GameObject* ArmyLineMgr::GetSelectTroopGameObject(int32_t color_index,
                                                          int32_t troop_index) {
  engine::GameObject* go = Instantiate(select_troop_prefab, color_index);
  if (go) go->set_layer(GetTroopLayerMask(troop_index));
  return go;
}

engine::GameObject* ArmyLineMgr::GetTroopGameObject(int32_t index) {
  engine::GameObject* go = Instantiate(troop_prefab, index);
  if (go) SetLayer(go->transform(), GetTroopLayerMask(index));
  return go;
}

engine::GameObject* ArmyLineMgr::GetBattleGameObject(int32_t index) {
  return Instantiate(battle_prefab, index);
}

engine::GameObject* ArmyLineMgr::GetDestinationGameObject() {
  engine::Prefab* p = destination_prefab.GetLive();
  if (!p) return nullptr;
  engine::GameObject* go = p->Instantiate();
  go->transform().SetParent(&ArmyLineRoot()->transform());
  return go;
}

engine::GameObject* ArmyLineMgr::GetUIGameObject(int32_t troop_index) {
  GridUIMgr& g = GridUIMgr::Instance();
  // A scene root until its troop takes it: moving it out of the root's long child list
  // would cost a search per label.
  engine::GameObject* go = engine::SceneManager::Instance().CreateGameObject("ArmyLineUI");
  g.Set3DUIFrontSortingLayer();
  auto* bb = go->AddComponent<Billboard>();
  bb->forward = true;
  bb->once = true;
  engine::ui::AddUIPanel(*go, UIPackage, UIComponent, g.ImageShaderName);
  g.Revert3DUISortingLayer();
  SetLayer(go->transform(), GetTroopLayerMask(troop_index));
  return go;
}

int32_t ArmyLineMgr::GetTroopLayerMask(int32_t index) const {
  auto it = troop_layer_mask.find(index);
  return it == troop_layer_mask.end() ? 0 : it->second;
}

void ArmyLineMgr::SetLayer(engine::Transform& t, int32_t layer) {
  GridUI::SetLayer(t, layer);
}

void ArmyLineMgr::Drive(ArmyLine* line) {
  if (line->driven_index >= 0) return;
  line->driven_index = static_cast<int32_t>(driven_.size());
  driven_.emplace_back().line = line;
}

void ArmyLineMgr::Undrive(ArmyLine* line) {
  const int32_t i = line->driven_index;
  if (i < 0) return;
  driven_[static_cast<size_t>(i)] = driven_.back();
  driven_[static_cast<size_t>(i)].line->driven_index = i;
  driven_.pop_back();
  line->driven_index = -1;
}

void ArmyLineMgr::Touch(const ArmyLine& line) {
  if (line.driven_index >= 0) driven_[static_cast<size_t>(line.driven_index)].fresh = false;
}

namespace {
// How many lines ahead the per-frame pass asks for a troop: enough to cover a load from
// memory while the lines in between are moved.
constexpr size_t kAhead = 16;
}  // namespace

void ArmyLineMgr::UpdateAll() {
  // The server second and the real time are read once for all lines.
  const int32_t now = GCTime::Instance().ServerUnixTime();
  const float real = static_cast<float>(engine::Time::RealtimeSinceStartup());
  // Nothing in the pass moves the root: its inverse is read once, not per troop.
  engine::Transform& root = ArmyLineRoot()->transform();
  const engine::Matrix4 to_root = root.WorldToLocalMatrix();
  // Every troop the last pass found alive is still there while no object was deleted since
  // it began: its liveness entry, a cache miss per troop, is read only after a deletion.
  const uint64_t released = engine::LifeTable::Releases();
  const bool none_deleted = released == released_seen_;
  released_seen_ = released;
  // One line's error is logged and the others still move. Lines that leave the drive
  // during the pass are swapped out; the index only advances past lines still in place.
  for (size_t i = 0; i < driven_.size(); ++i) {
    // A troop's liveness entry and object are far from the array: they are asked for a few
    // lines ahead.
    if (i + kAhead < driven_.size()) {
      const Driven& next = driven_[i + kAhead];
      if (next.glides) {
        if (!none_deleted) engine::LifeTable::Prefetch(next.troop_ticket);
        // The troop may have been deleted: only its address is used (what the glide touches
        // of a scene object is in its first cache line).
        __builtin_prefetch(next.troop);
      }
    }
    Driven& d = driven_[i];
    if (d.fresh && d.second == now) {
      // Between two full updates in one second only the glide moves on.
      if (!d.glides) continue;
      if (!(none_deleted && engine::LifeTable::Releases() == released) &&
          !engine::LifeTable::Alive(d.troop_ticket)) {
        d.glides = false;  // deleted: the pointer is never read again
        continue;
      }
      if (d.troop->IsDestroyed()) continue;
      engine::Transform& t = d.troop->transform();
      const engine::Vector3 at = d.glide.At(real);
      if (t.parent() == &root)
        t.SetLocalPosition(engine::Vector3(to_root * engine::Vector4(at, 1)));
      else
        t.SetPosition(at);
      continue;
    }
    ArmyLine* line = d.line;
    bool done = false, glides = false;
    Guard([&] {
      glides = line->Update(now, real);
      done = true;
    });
    if (i < driven_.size() && driven_[i].line != line) {
      --i;
      continue;
    }
    if (line->driven_index < 0) continue;
    // A failed update runs again next frame, as every frame before.
    Driven& e = driven_[static_cast<size_t>(line->driven_index)];
    e.fresh = done;
    e.second = now;
    e.glides = glides;
    if (!glides) continue;
    e.glide = line->Glide();
    e.troop = line->go_troop.GetLive();
    e.troop_ticket = e.troop->Ticket();
  }
}

void ArmyLineMgr::SyncAll() {
  for (size_t i = 0; i < driven_.size(); ++i) {
    ArmyLine* line = driven_[i].line;
    Guard([line] { line->OnSyncServerUnixTime(); });
    if (i < driven_.size() && driven_[i].line != line) --i;
  }
}

}  // namespace host
