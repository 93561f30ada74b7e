// One army's march line: the travelled and remaining line parts, the troop gliding between
// server-time resyncs, its countdown label, selection marker and the battle effect at the end.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/core/object.h"
#include "engine/math/types.h"

namespace engine {
class GameObject;
class LineRenderer;
namespace ui {
class UIPanel;
class GTextField;
class GProgressBar;
class Controller;
}  // namespace ui
}  // namespace engine

namespace host {

// A troop's glide between two full updates of its line: from the last section point along
// the march at a speed, never past the target. The frames of one server second repeat it
// with the real time alone.
struct TroopGlide {
  engine::Vector3 from{0};
  float cos_value = 0, sin_value = 0;
  float speed = 0, anchor = 0, left = 0;
  engine::Vector3 At(float real) const {
    const float s = std::min(speed * (real - anchor), left);
    return engine::Vector3(from.x + s * cos_value, from.y, from.z + s * sin_value);
  }
};

class ArmyLine {
 public:
  // What the per-frame glide reads comes first, side by side: thousands of lines are walked
  // every frame, and each line's other fields are only read once a second or less.
  bool is_update = false;
  bool need_update_line = false;
  bool moving = false;
  int32_t start_time = 0, end_time = 0;
  int32_t time_update_time = 0;
  int32_t section_update_time = 0;
  float section_update_interval = 0;
  float to_z = 0, to_x = 0;
  float sin_value = 0, cos_value = 0;
  float unscaled_time = 0;
  float move_speed = 0;
  engine::Vector3 pos_section_complete{0};
  engine::WeakRef<engine::GameObject> go_troop;
  int64_t army_line_id = 0;
  int32_t fx = 0, fy = 0, tx = 0, ty = 0;
  int32_t role_id = 0;
  int32_t color_index = 0;
  int32_t troop_index = 0;
  int32_t show_battle_id = 0;
  bool hidden_line = false, hidden_target = false, hidden_troop = false, hidden_all = false;
  bool can_select = true;
  engine::WeakRef<engine::GameObject> go_line_pass, go_line_remain, go_select, go_battle, go_ui;
  engine::LineRenderer* pass_renderer = nullptr;
  engine::LineRenderer* remain_renderer = nullptr;
  engine::ui::UIPanel* ui_panel = nullptr;
  // The label's parts, looked up once when it is made.
  engine::ui::GTextField* title_text = nullptr;
  engine::ui::GProgressBar* time_progress = nullptr;
  engine::ui::Controller* panel_type = nullptr;
  float distance = 0;
  int32_t section = 1;

  int64_t ArmyLineId() const { return army_line_id; }
  engine::GameObject* TroopGameObject() const { return go_troop.GetLive(); }
  int32_t GetArmyIndex() const { return static_cast<int32_t>((army_line_id >> 24) & 0xff); }

  void Reset();
  void Clear();
  void ClearArmyLine();
  void Update();
  // The frame's update at a server second and real time read once for all lines; true when
  // it ended in the troop's glide, which Glide() then describes.
  bool Update(int32_t now, float real);
  TroopGlide Glide() const;
  void OnSyncServerUnixTime();
  void UpdateSelect(bool is_select);
  void ShowArmyBattle();
  void SetHiddenArmyline();

  // Place in the manager's list of lines driven by the clock, -1 when not in it.
  int32_t driven_index = -1;

 private:
  void Sync(int32_t now, float real);
  void UpdateLine(bool force, int32_t now, float real);
  bool UpdateTroop(int32_t now, float real);
  void InitTroop();
  void UpdateTime(bool force, int32_t now);
  // The line changed outside the manager's per-frame pass: its next frame runs in full.
  void Touched();
  engine::Vector3 Target() const { return engine::Vector3(to_x, 0, to_z); }
};

}  // namespace host
