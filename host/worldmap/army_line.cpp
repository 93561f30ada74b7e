/*
 * Shows one army's march on the world map: a line split into a passed and a remaining part, a
 * troop with a countdown label, a selection mark and a closing battle effect. Reset derives
 * geometry and speed from cells and times, enlists the line with ArmyLineMgr and builds the
 * objects. From then on server seconds move the split point in coarse steps, while real time
 * glides the troop from its last fixed position. Clear ends the driving, and Reset must run before
 * the line updates again.
 */
#include "host/worldmap/army_line.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/render/line_renderer.h"
#include "engine/ui/ui_kinds.h"
#include "engine/ui/ui_panel.h"
#include "host/frame/gc_time.h"
#include "host/worldmap/army_line_mgr.h"
#include "host/worldmap/grid_ui_mgr.h"
#include "host/worldmap/world_map_mgr.h"

namespace host {

namespace {

float RealNow() {
  return static_cast<float>(engine::Time::RealtimeSinceStartup());
}
int32_t ServerNow() {
  return GCTime::Instance().ServerUnixTime();
}
// The slot is emptied even when its object is already gone, so a second call on it does nothing.
void DestroyObject(engine::WeakRef<engine::GameObject>& slot) {
  if (engine::GameObject* go = slot.GetLive()) engine::SceneManager::Instance().Destroy(go);
  slot = nullptr;
}
engine::LineRenderer* RendererOf(engine::GameObject* go) {
  if (auto* r = go->GetComponent<engine::LineRenderer>()) return r;
  return go->AddComponent<engine::LineRenderer>();
}

}  // namespace

void ArmyLine::Reset() {
  ArmyLineMgr& m = ArmyLineMgr::Instance();
  const float g = static_cast<float>(WorldMapMgr::Instance().GridSize());
  // The axes cross over: tx gives world z and ty gives world x. The added half picks the cell's
  // centre, so g = 2 and tx = 3 give to_z = 7.
  to_z = g * (static_cast<float>(tx) + 0.5f);
  to_x = g * (static_cast<float>(ty) + 0.5f);
  const float dz = to_z - g * (static_cast<float>(fx) + 0.5f);
  const float dx = to_x - g * (static_cast<float>(fy) + 0.5f);
  distance = std::sqrt(dz * dz + dx * dx);
  section = static_cast<int32_t>(std::floor(distance));
  // Stretches an empty or reversed time span to one second, because the span is a divisor here, in
  // UpdateLine and in UpdateTime.
  if (start_time >= end_time) end_time = start_time + 1;
  // A distance below one unit floors to zero, which the interval below could not divide by.
  if (section <= 0) section = 1;
  const float duration = static_cast<float>(static_cast<int64_t>(end_time) - start_time);
  section_update_interval = duration / static_cast<float>(section);
  // The z part is the first argument, so cos_value scales x and sin_value scales z. Going 3 cells
  // in tx and 4 in ty gives 0.8 and 0.6.
  const double angle = std::atan2(static_cast<double>(tx) - fx, static_cast<double>(ty) - fy);
  cos_value = static_cast<float>(std::cos(angle));
  sin_value = static_cast<float>(std::sin(angle));
  move_speed = distance / duration;
  moving = false;
  const int32_t now = ServerNow();
  const float real = RealNow();
  unscaled_time = real;
  if (!hidden_line) {
    // The passed part is a child of the remaining part, so when either is gone both are rebuilt as
    // a pair.
    if (!go_line_remain.GetLive() || !go_line_pass.GetLive()) {
      DestroyObject(go_line_remain);
      DestroyObject(go_line_pass);
      if (engine::GameObject* line = m.GetLineGameObject(color_index)) {
        go_line_remain = line;
        remain_renderer = RendererOf(line);
        engine::GameObject* pass = line->transform().childCount() > 0
                                       ? &line->transform().GetChild(0)->gameObject()
                                       : nullptr;
        if (!pass) {
          pass = engine::SceneManager::Instance().CreateGameObject("pass");
          pass->transform().SetParent(&line->transform(), false);
        }
        go_line_pass = pass;
        pass_renderer = RendererOf(pass);
      }
    }
    if (go_line_remain.GetLive() && go_line_pass.GetLive()) {
      pass_renderer->SetPosition(
          0, engine::Vector3(to_x - distance * cos_value, 0, to_z - distance * sin_value));
      remain_renderer->SetPosition(1, Target());
    }
  }
  m.Drive(this);
  is_update = true;
  Touched();
  Sync(now, real);
  // The Sync above ran before a new troop existed. InitTroop sets no position, so the label needs
  // this forced UpdateTime and the troop the forced UpdateLine below.
  if (need_update_line) {
    InitTroop();
    UpdateTime(true, now);
  }
  UpdateLine(true, now, real);
  if (m.IsSelectArmyLine(*this)) {
    m.select_army_line_id = army_line_id;
    UpdateSelect(true);
  } else {
    UpdateSelect(false);
  }
  if (!hidden_target) m.AlterDestination(tx, ty);
}

void ArmyLine::Touched() {
  ArmyLineMgr::Instance().Touch(*this);
}

void ArmyLine::OnSyncServerUnixTime() {
  Touched();
  Sync(ServerNow(), RealNow());
}

void ArmyLine::Sync(int32_t now, float real) {
  UpdateTime(true, now);
  UpdateLine(true, now, real);
  UpdateTroop(now, real);
}

void ArmyLine::Update() {
  Touched();
  Update(ServerNow(), RealNow());
}

// True means the troop was positioned in this call; an idle line, one past its end or one without
// a live troop gives false.
bool ArmyLine::Update(int32_t now, float real) {
  if (!is_update || !need_update_line) return false;
  if (now > end_time) {
    // The arrival second can fall between two interval checks: the troop still ends on
    // its target.
    UpdateLine(true, now, real);
    return false;
  }
  UpdateTime(false, now);
  UpdateLine(false, now, real);
  return UpdateTroop(now, real);
}

// Unforced calls wait for a section's worth of seconds: with an interval of 2.5 and the last
// redraw at 100, seconds 101 and 102 are skipped and 103 draws.
void ArmyLine::UpdateLine(bool force, int32_t now, float real) {
  if (end_time < now) {
    engine::GameObject* troop = go_troop.GetLive();
    // move_speed serves as a latch: it is zeroed once the troop stands on its target, so later
    // calls leave the troop alone.
    if (troop && move_speed != 0) {
      pos_section_complete = Target();
      troop->transform().SetPosition(Target());
      move_speed = 0;
    }
    return;
  }
  // The arrival second is never skipped by the interval check.
  if (!force && now < end_time &&
      static_cast<float>(static_cast<int64_t>(now) - section_update_time) < section_update_interval)
    return;
  section_update_time = now;
  if (hidden_all || hidden_line) return;
  const int32_t t = std::max(now, start_time);
  const int64_t total = static_cast<int64_t>(end_time) - start_time;
  // The sections still ahead, rounded down. With 10 sections between seconds 100 and 120, second
  // 107 gives 10 * 13 / 20 = 6, so p lies 6 units before the target. Before the start, k equals
  // section.
  const int64_t k = (static_cast<int64_t>(section) * (static_cast<int64_t>(end_time) - t)) / total;
  const engine::Vector3 p(to_x - static_cast<float>(k) * cos_value, 0,
                          to_z - static_cast<float>(k) * sin_value);
  if (pass_renderer && go_line_pass.GetLive()) pass_renderer->SetPosition(1, p);
  if (remain_renderer && go_line_remain.GetLive()) remain_renderer->SetPosition(0, p);
  engine::GameObject* troop = go_troop.GetLive();
  // Ordinary redraws move just the line ends. Moving the troop as well would snap it to whole
  // sections in the middle of its glide.
  if (!troop || !(t == end_time || force)) return;
  pos_section_complete = p;
  troop->transform().SetPosition(p);
  unscaled_time = real;
  // The speed is taken anew from the distance and seconds left, so the troop arrives on time
  // despite the rounding of p. At arrival no seconds are left to divide by.
  if (t == end_time)
    move_speed = 0;
  else
    move_speed = glm::length(Target() - p) / static_cast<float>(static_cast<int64_t>(end_time) - t);
}

TroopGlide ArmyLine::Glide() const {
  // Never past the target, however late the next resync comes.
  return TroopGlide{
      pos_section_complete, cos_value,     sin_value,
      move_speed,           unscaled_time, glm::length(Target() - pos_section_complete)};
}

bool ArmyLine::UpdateTroop(int32_t now, float real) {
  engine::GameObject* troop = go_troop.GetLive();
  if (!troop || now < start_time) return false;
  // The glide's clock restarts on the first moving frame; otherwise the wait before start_time
  // would count as travel and the troop would jump ahead.
  if (!moving) {
    unscaled_time = real;
    moving = true;
  }
  troop->transform().SetPosition(Glide().At(real));
  return true;
}

void ArmyLine::InitTroop() {
  if (go_troop.GetLive() || hidden_all || hidden_troop) return;
  ArmyLineMgr& m = ArmyLineMgr::Instance();
  engine::GameObject* troop = m.GetTroopGameObject(troop_index);
  if (!troop) return;
  go_troop = troop;
  const engine::Vector3 v(static_cast<float>(ty - fy), 0, static_cast<float>(tx - fx));
  float a = 0;
  // With equal source and target cells there is no direction to normalize, and the angle stays 0.
  if (glm::length(v) > 0) {
    // Rounding can push the dot product slightly past 1, where acos gives NaN.
    const float c = std::clamp(glm::dot(engine::Vector3(1, 0, 0), glm::normalize(v)), -1.f, 1.f);
    a = glm::degrees(std::acos(c));
  }
  // acos covers just 0 to 180 degrees, so the side comes from the cross product, whose y is -v.z.
  // Heading along +z, a is 90 and the yaw becomes 270; along -z it stays 90.
  const bool below = glm::cross(engine::Vector3(1, 0, 0), v).y < 0;
  troop->transform().SetLocalEulerAngles(engine::Vector3(0, below ? 360 - a : a, 0));
  if (engine::GameObject* label = m.GetUIGameObject(troop_index)) {
    go_ui = label;
    label->transform().SetParent(&troop->transform());
    label->transform().SetPosition(troop->transform().position() + m.UIOffset);
    ui_panel = label->GetComponent<engine::ui::UIPanel>();
    if (ui_panel) ui_panel->SetSortingOrder(m.ArmyLineUISortingOrder, true);
    if (engine::ui::GComponent* ui = ui_panel ? ui_panel->ui() : nullptr) {
      engine::ui::GObject* title = engine::ui::FindChildInDepth(*ui, "title");
      title_text = title ? title->asTextField() : nullptr;
      time_progress = dynamic_cast<engine::ui::GProgressBar*>(
          engine::ui::FindChildInDepth(*ui, "time_progress"));
      panel_type = ui->GetController("panel_type");
    }
  }
}

void ArmyLine::UpdateTime(bool force, int32_t now) {
  // The second is checked first: the label's liveness lives in another allocation, a
  // cache miss per line and frame.
  if (!force && now == time_update_time) return;
  if (!go_ui.GetLive() || hidden_all) return;
  time_update_time = now;
  // A late resync after arrival never shows a negative time.
  const int64_t remaining = std::max<int64_t>(0, static_cast<int64_t>(end_time) - now);
  if (title_text) {
    const std::string& text = GridUIMgr::Instance().RemainingText(static_cast<int32_t>(remaining));
    if (title_text->text() != text) title_text->SetText(text);
  }
  if (panel_type && color_index >= 0 && color_index < panel_type->pageCount() &&
      panel_type->selectedIndex() != color_index)
    panel_type->SetSelectedIndex(color_index);
  if (time_progress) {
    const int64_t total = static_cast<int64_t>(end_time) - start_time;
    // With a total of 20 and 5 seconds remaining the bar shows 75. Before the start remaining
    // exceeds total, and the clamp holds the bar at 0.
    const int64_t v = std::clamp<int64_t>((total - remaining) * 100 / total, 0, 100);
    time_progress->set_value(static_cast<double>(v));
  }
  // Stays last, because ShowArmyBattle destroys the label and nulls the pointers used above.
  if (ArmyLineMgr::Instance().ArmyLineBattleEffectSeconds >= remaining) ShowArmyBattle();
}

// Works once per battle id: the id is zeroed at the end even when no battle object was made. In
// this class Clear is what lifts hidden_all again.
void ArmyLine::ShowArmyBattle() {
  Touched();
  if (show_battle_id == 0 || go_battle.GetLive()) return;
  hidden_all = true;
  ClearArmyLine();
  if (engine::GameObject* b = ArmyLineMgr::Instance().GetBattleGameObject(show_battle_id)) {
    go_battle = b;
    // The effect keeps its own height and takes just x and z from the target.
    const float y = b->transform().localPosition().y;
    b->transform().SetLocalPosition(engine::Vector3(to_x, y, to_z));
  }
  show_battle_id = 0;
}

void ArmyLine::UpdateSelect(bool is_select) {
  Touched();
  if (hidden_all) return;
  ArmyLineMgr& m = ArmyLineMgr::Instance();
  engine::GameObject* troop = go_troop.GetLive();
  int32_t order = m.ArmyLineUISortingOrder;
  if (is_select) {
    // Without a troop there is nothing to hang the mark on, so label order and layer stay as they
    // were.
    if (!troop) return;
    if (engine::GameObject* s = go_select.GetLive()) {
      s->SetActive(true);
    } else if (engine::GameObject* made = m.GetSelectTroopGameObject(color_index, troop_index)) {
      go_select = made;
      made->transform().SetParent(&troop->transform(), false);
      made->transform().SetLocalPosition(engine::Vector3(0));
    }
    order = m.ArmyLineUISelectSortingOrder;
  } else if (engine::GameObject* s = go_select.GetLive()) {
    // The mark is switched off rather than destroyed, so the next selection reuses it.
    s->SetActive(false);
  }
  // ui_panel belongs to the label object, so it is used only while go_ui is live.
  if (ui_panel && go_ui.GetLive() && ui_panel->sortingOrder() != order)
    ui_panel->SetSortingOrder(order, true);
  if (troop)
    ArmyLineMgr::SetLayer(troop->transform(), is_select ? 0 : m.GetTroopLayerMask(troop_index));
}

// Switches objects off without destroying them, so the cached pointers stay usable; the troop is
// not touched.
void ArmyLine::SetHiddenArmyline() {
  Touched();
  for (auto* slot : {&go_line_pass, &go_line_remain, &go_ui})
    if (engine::GameObject* go = slot->GetLive()) go->SetActive(false);
}

// Component pointers are nulled along with the objects that own them. go_battle is left alone, and
// the line stays enlisted with the manager.
void ArmyLine::ClearArmyLine() {
  Touched();
  DestroyObject(go_line_pass);
  DestroyObject(go_line_remain);
  DestroyObject(go_select);
  DestroyObject(go_ui);
  DestroyObject(go_troop);
  pass_renderer = remain_renderer = nullptr;
  ui_panel = nullptr;
  title_text = nullptr;
  time_progress = nullptr;
  panel_type = nullptr;
}

// Unlike ClearArmyLine this also removes the battle effect, resets the flags and pairs Undrive
// with the Drive in Reset.
void ArmyLine::Clear() {
  ClearArmyLine();
  DestroyObject(go_battle);
  army_line_id = 0;
  show_battle_id = 0;
  troop_index = 0;
  hidden_line = hidden_target = hidden_troop = hidden_all = false;
  can_select = true;
  ArmyLineMgr::Instance().Undrive(this);
  is_update = false;
}

}  // namespace host
