/*
 * Places a team's soldiers, walks them to targets and back, plays their actions and shows losses
 * and HP numbers. Soldiers die from the end of the list, so the first one lives longest and its
 * clip sets the pace for the team's action report. For a walk, ToTargets hands the living soldiers
 * to temporary group objects; OnUpdate moves the groups, reports the arrival and, after MoveBack,
 * returns the soldiers to the team. The phase listens through two handlers, reach_target_eh and
 * action_complete_eh, and the walking state is shared by all these methods.
 */
#include "host/battle/fight_team.h"

#include <algorithm>

#include "engine/anim/tween.h"
#include "engine/assets/prefab.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "host/battle/fight_mgr.h"
#include "host/battle/fight_wrapper.h"
#include "host/battle/soldier_sprite.h"
#include "host/battle/sprite_animation_soldier.h"
#include "host/presentation/billboard.h"
#include "host/presentation/gc_sprite_animation.h"

namespace host {

namespace {
engine::SceneManager& TeamScenes() {
  return engine::SceneManager::Instance();
}

// Soldiers and floating numbers face the battle camera: turned to its rotation once.
void FaceCamera(engine::GameObject* go, const FightMgr* m) {
  auto* b = go->AddComponent<Billboard>();
  b->forward = true;
  b->once = true;
  if (m && m->main_camera) b->SetCustomRotation(m->main_camera->transform().rotation());
  // Now rather than at its first frame: a turn in the same frame must add to the facing.
  b->Apply();
}

// The soldier's sprite: one the template holds, else an adapter of its frame-by-frame
// animation, else the timed stand-in.
SoldierSprite* SpriteOf(engine::GameObject* go) {
  if (auto* s = go->GetComponentInChildren<SoldierSprite>()) return s;
  if (auto* a = go->GetComponentInChildren<GCSpriteAnimation>()) {
    auto* adapter = a->gameObject()->AddComponent<SpriteAnimationSoldier>();
    adapter->Bind(a);
    return adapter;
  }
  return go->AddComponent<TimedSoldierSprite>();
}
}  // namespace

// ---- soldier ----

void FightSoldier::SetAction(SoldierActionFlag a, bool end) {
  // The dead ignore new actions until Revival clears the flag.
  if (die) return;
  action = a;
  end_callback = end;
  UpdateAnimation();
}

// True only if the current action will produce an end report: a living soldier whose sprite has
// the clip.
bool FightSoldier::CanReportEnd() const {
  return !die && com_sprite && com_sprite->HasClip(FightMgr::GetSpriteAnimationIndex(action));
}

void FightSoldier::UpdateAnimation() {
  if (!com_sprite) return;
  FightTeam* t = team.Get();
  FightMgr* m = t ? t->mgr.Get() : nullptr;
  int clip = FightMgr::GetSpriteAnimationIndex(action);
  // The pacing soldier plays at the battle's action speed and reports the end of its clip; speed
  // goes back to 1 before the report. Others play without a report.
  if (end_callback) {
    com_sprite->SetSpeed(m ? m->action_speed : 1.5f);
    // The sprite keeps this callback, so it reaches the soldier through a weak reference.
    engine::WeakRef<FightSoldier> self(this);
    com_sprite->SetClipEndEvent(clip, [self] {
      FightSoldier* s = self.Get();
      if (!s) return;
      s->com_sprite->SetSpeed(1);
      // A copy: the handler removes itself from the soldier while it runs.
      if (auto h = s->action_complete_eh) h(s);
    });
  } else {
    random_start_ = true;
  }
  // Soldiers that don't report may start at a random point, which keeps them out of step. The
  // reporting one starts regularly, so its report comes after a whole clip.
  com_sprite->SetRandomStart(random_start_ && !end_callback);
  com_sprite->Play(clip, !die);
}

void FightSoldier::Die(SoldierActionFlag /*die_action*/) {
  if (die) return;
  // Set directly rather than through SetAction. A dead soldier no longer reports, and die must be
  // true before UpdateAnimation reads it.
  action = SoldierActionFlag::die;
  end_callback = false;
  die = true;
  UpdateAnimation();
  FightTeam* t = team.Get();
  FightMgr* m = t ? t->mgr.Get() : nullptr;
  if (m && m->corpse_stay_time > 0) {
    engine::WeakRef<engine::GameObject> go(gameObject());
    // The corpse is switched off, not destroyed, because Revival may need the same object again.
    m->RegisterDelayCall({m->corpse_stay_time, [go] {
                            if (engine::GameObject* g = go.GetLive()) g->SetActive(false);
                          }});
  }
}

void FightSoldier::Revival() {
  // Cleared first, or SetAction below would return at once. init_pos is relative to the team, so
  // UpdateHP puts the soldier back under the team before calling this.
  die = false;
  gameObject()->SetActive(true);
  transform().SetLocalPosition(init_pos);
  SetAction(SoldierActionFlag::stand, false);
}

void FightSoldier::SetGray(bool gray) {
  FightTeam* t = team.Get();
  FightMgr* m = t ? t->mgr.Get() : nullptr;
  // Gray is done as transparency: soldier_gray is the alpha, 0.5 by default, and 1 restores the
  // soldier.
  if (com_sprite) com_sprite->SetAlpha(gray ? (m ? m->soldier_gray : 0.5f) : 1.0f);
}

void FightSoldier::Turn() {
  // Turns the sprite if there is one, else the soldier itself. Two half turns cancel out, which is
  // how a phase undoes its turn.
  engine::Transform& tr = com_sprite ? com_sprite->transform() : transform();
  tr.SetLocalRotation(engine::EulerDegrees(engine::Vector3(0, 180, 0)) * tr.localRotation());
}

// ---- team ----

void FightTeam::Init(FightMgr* m, std::shared_ptr<FightOperationCreateTeam> config, int grid_pos) {
  mgr = m;
  create_team_config = std::move(config);
  cur_hp = max_hp = create_team_config->max_hp;
  cur_pos = grid_pos;
  move_end_pos = {};
  move_end_pos_cnt = 0;
  const FightFormation* f = create_team_config->formation;
  // A team without a formation gets no soldiers.
  int count = f ? f->GetCount() : 0;
  for (int i = 0; i < count; ++i) {
    engine::Prefab* prefab = nullptr;
    bool specified = false;
    for (const auto& s : create_team_config->specified_prefab_id)
      if (s.pos_index == i && s.prefab) {
        prefab = s.prefab;
        specified = true;
      }
    const auto& pool = create_team_config->soldier_prefab;
    if (!prefab && !pool.empty()) {
      // Draws from the battle's one random source, and only where no prefab is fixed. Adding,
      // dropping or reordering draws changes which soldiers a replay shows.
      std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
      prefab = pool[pick(m->random)];
    }
    // With no prefab at all a bare object takes the place, so list indices still match the
    // formation.
    engine::GameObject* go = prefab ? prefab->Instantiate(gameObject())
                                    : TeamScenes().CreateGameObject("soldier", gameObject());
    // Both factors widen the formation: a place at x 1 with scale_factor 1 and
    // format_distance_factor 2 ends up at x 2.
    engine::Vector3 p = f->GetSoldierPos(i) * m->scale_factor * m->format_distance_factor;
    go->transform().SetLocalPosition(p);
    float scale = (specified ? m->specified_soldier_scale : m->soldier_scale) * m->scale_factor;
    go->transform().SetLocalScale(engine::Vector3(scale));
    auto* s = go->AddComponent<FightSoldier>();
    s->team = this;
    s->init_pos = p;
    // Needed before SetAction, which plays nothing without a sprite.
    s->com_sprite = SpriteOf(go);
    s->SetAction(SoldierActionFlag::stand, false);
    FaceCamera(go, m);
    soldiers.push_back(s);
  }
  init_soldier_count = static_cast<int>(soldiers.size());
}

bool FightTeam::UpdateHP(int delta, FightOperationBeginPhase* op_phase) {
  // Stops at 0 but has no upper limit; the sum is taken in 64 bits so that a large delta cannot
  // overflow.
  cur_hp = static_cast<int>(std::max<int64_t>(0, int64_t{cur_hp} + delta));
  // In 64 bits: HP times soldier count passes int32 for large teams.
  int64_t n = max_hp > 0 ? int64_t{cur_hp} * init_soldier_count / max_hp : 0;
  // Living soldiers follow the share of HP, rounded down, but at least 3 are meant to stand while
  // any HP is left. With 20 soldiers and 1000 max HP, 450 HP keeps 9; 40 HP gives 0 and is raised
  // to 3; 0 HP keeps none.
  if (n <= 2 && cur_hp >= 1) n = 3;
  SoldierActionFlag die_action = op_phase ? op_phase->die_action : SoldierActionFlag::die;
  for (int i = 0; i < static_cast<int>(soldiers.size()); ++i) {
    FightSoldier* s = soldiers[i];
    if (i >= n) {
      // Taken out of the team so that the corpse does not move along with it. Die returns at once
      // for those already dead.
      s->transform().SetParent(nullptr, true);
      s->Die(die_action);
    } else if (s->die) {
      s->transform().SetParent(&transform(), false);
      s->Revival();
    }
  }
  return cur_hp <= 0;
}

// Counts up to the first dead soldier, which is enough because UpdateHP keeps the living at the
// front of the list.
int FightTeam::LivingCount() const {
  int n = 0;
  while (n < static_cast<int>(soldiers.size()) && !soldiers[n]->die) ++n;
  return n;
}

void FightTeam::ToTargets(const std::vector<std::shared_ptr<FightOperationBeginTarget>>& units) {
  FightMgr* m = mgr.Get();
  if (units.empty() || !m) return;
  SetAction(SoldierActionFlag::run);
  move_time = m->action_move_time;
  move_back = false;
  // At most MAX_TARGET groups: further targets get none.
  int groups = std::min(static_cast<int>(units.size()), MAX_TARGET);
  move_end_pos_cnt = groups;
  std::vector<FightSoldier*> living(soldiers.begin(), soldiers.begin() + LivingCount());
  // Rounded down, with the rest going to the last group: 10 living soldiers in 3 groups make 3, 3
  // and 4, and 2 in 3 groups make 0, 0 and 2.
  int per = static_cast<int>(living.size()) / groups;
  for (int i = 0; i < groups; ++i) {
    MoveEndPos& g = move_end_pos[i];
    g.transform = TeamScenes().CreateGameObject("split_team", gameObject());
    // Groups are children of the team, so the team's own position is subtracted from the goal.
    g.final_pos = m->GetActionPos(this, units[i]->unit_key) - transform().localPosition();
    // Distance over time, in units per second; OnUpdate multiplies it by the frame time.
    g.move_dir = (g.final_pos - g.transform->transform().localPosition()) / m->action_move_time;
    // Fixed before the inner loop, because living shrinks with each pick.
    int take = i == groups - 1 ? static_cast<int>(living.size()) : per;
    for (int k = 0; k < take && !living.empty(); ++k) {
      std::uniform_int_distribution<size_t> pick(0, living.size() - 1);
      size_t at = pick(m->random);
      living[at]->transform().SetParent(&g.transform->transform(), true);
      living.erase(living.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
}

void FightTeam::MoveBack() {
  FightMgr* m = mgr.Get();
  if (move_end_pos_cnt == 0 || !m) {
    // A team that never left reports inside this call, so the handler must be in place beforehand.
    Reach();
    return;
  }
  SetAction(SoldierActionFlag::run);
  move_time = m->back_time;
  move_back = true;
  for (int i = 0; i < move_end_pos_cnt; ++i) {
    MoveEndPos& g = move_end_pos[i];
    // Zero is the team's own origin, which is where the groups started.
    g.final_pos = engine::Vector3(0);
    g.move_dir = (g.final_pos - g.transform->transform().localPosition()) / m->back_time;
  }
}

// Handlers are called through copies: a phase replaces them while they run.
void FightTeam::Reach() {
  if (auto h = reach_target_eh) h(this);
}

void FightTeam::Action(SoldierActionFlag action, engine::Prefab* effect_prefab,
                       engine::Prefab* effect_dir_prefab, bool turn_back) {
  for (int i = 0; i < static_cast<int>(soldiers.size()); ++i) {
    FightSoldier* s = soldiers[i];
    // Only the first soldier reports, so one action gives one report however many soldiers play
    // it.
    if (i == 0) s->action_complete_eh = [this](FightSoldier* p) { PacingDone(p); };
    if (!s->die) s->SetAction(action, i == 0);
  }
  // A pacing soldier that is dead or lacks the clip never reports: report on the next update.
  if (soldiers.empty() || !soldiers[0]->CanReportEnd()) {
    FightWrapper::Warn("GE_EXC [FightTeam] ActionCannotEnd team[" +
                       std::to_string(create_team_config ? create_team_config->team_id : 0) + "]");
    // Taken away so that the soldier cannot report as well as the delay call below.
    if (!soldiers.empty()) soldiers[0]->action_complete_eh = nullptr;
    if (FightMgr* m = mgr.Get()) {
      engine::WeakRef<FightTeam> self(this);
      // The handler is looked up when the call runs, not now, so a caller may still set it after
      // Action returns, as ReactionStep does.
      m->RegisterDelayCall({0, [self] {
                              if (FightTeam* t = self.GetLive())
                                if (auto h = t->action_complete_eh) h(t);
                            }});
    }
  }
  if (effect_prefab) {
    int cfg = ConfigPos();
    // The plain form suits a non-negative position and the other form a negative one; turning back
    // swaps them. Position 4 unturned takes effect_prefab, and so does -4 turned.
    engine::Prefab* form =
        (cfg >= 0 && !turn_back) || (cfg < 0 && turn_back) ? effect_prefab : effect_dir_prefab;
    if (!form) return;
    // A split team shows the effect once in each group, otherwise once on the team.
    if (move_end_pos_cnt > 0) {
      for (int i = 0; i < move_end_pos_cnt; ++i)
        form->Instantiate(move_end_pos[i].transform)
            ->transform()
            .SetLocalPosition(engine::Vector3(0));
    } else {
      form->Instantiate(gameObject())->transform().SetLocalPosition(engine::Vector3(0));
    }
  }
}

void FightTeam::PacingDone(FightSoldier* s) {
  // Cleared before the team's handler runs, since that may start a new action on this soldier.
  s->action_complete_eh = nullptr;
  if (auto h = action_complete_eh) h(this);
}

void FightTeam::Forward(float delay, bool turn_back) {
  FightMgr* m = mgr.Get();
  // Only a team that has walked lunges, as it is the groups that move.
  if (move_end_pos_cnt == 0 || !m) return;
  // Positive positions lunge towards positive x, negative ones the other way. The two yoyo loops
  // bring the group back to where it stood.
  float d = cur_pos > 0 ? 1.0f : -1.0f;
  if (turn_back) d = -d;
  for (int i = 0; i < move_end_pos_cnt; ++i) {
    engine::GameObject* g = move_end_pos[i].transform;
    engine::Vector3 to =
        g->transform().localPosition() + engine::Vector3(d * m->action_forward_distance, 0, 0);
    engine::Tween::LocalMove(g, to, m->action_forward_time)
        ->SetLoops(2, engine::LoopType::kYoyo)
        ->SetDelay(delay);
  }
}

void FightTeam::Backward(FightTeam* action_team, float delay) {
  FightMgr* m = mgr.Get();
  if (!m) return;
  float d = cur_pos < 0 ? 1.0f : -1.0f;
  // The recoil normally goes away from the other side. An attacker on the same side but farther
  // out hits from behind and reverses it: a team at 1 moves to negative x when hit from -2, but to
  // positive x when hit from 3.
  if (action_team && action_team->cur_pos * cur_pos > 0 &&
      std::abs(action_team->cur_pos) > std::abs(cur_pos))
    d = -d;
  engine::Vector3 to =
      transform().localPosition() + engine::Vector3(d * m->action_backward_distance, 0, 0);
  engine::Tween::LocalMove(gameObject(), to, m->action_backward_time)
      ->SetLoops(2, engine::LoopType::kYoyo)
      ->SetDelay(delay);
}

void FightTeam::Turn() {
  for (FightSoldier* s : soldiers) s->Turn();
}

void FightTeam::SetAction(SoldierActionFlag action) {
  for (FightSoldier* s : soldiers)
    if (!s->die) s->SetAction(action, false);
}

void FightTeam::SetGray(bool gray) {
  for (FightSoldier* s : soldiers) s->SetGray(gray);
}

void FightTeam::SetTimeScale(float time_scale) {
  for (FightSoldier* s : soldiers)
    if (s->com_sprite) s->com_sprite->SetSpeed(time_scale);
}

void FightTeam::AddChangeHPOperation(std::shared_ptr<FightOperationUpdateHP> op) {
  change_hp_op.push_back(std::move(op));
}

void FightTeam::AllSoldierExecute(const std::function<void(int, FightSoldier*)>& func) {
  for (int i = 0; i < static_cast<int>(soldiers.size()); ++i) func(i, soldiers[i]);
}

void FightTeam::ShowNumber(const FightOperationUpdateHP& op) {
  // std::to_string writes the minus itself, so only the plus is added: 5 gives "+5", -12 gives
  // "-12" and 0 gives "+0".
  std::string text = (op.delta >= 0 ? "+" : "") + std::to_string(op.delta);
  shown_numbers.push_back(text);
  if (!op.prefab_effect) return;
  // The number hangs on the first soldier, or on the team if it has none.
  engine::GameObject* parent = soldiers.empty() ? gameObject() : soldiers[0]->gameObject();
  engine::GameObject* go = op.prefab_effect->Instantiate(parent);
  go->transform().SetLocalPosition(engine::Vector3(0));
  go->transform().SetLocalRotation(engine::Quaternion(1, 0, 0, 0));
  go->AddComponent<FloatingNumber>()->text = text;
  FaceCamera(go, mgr.Get());
}

void FightTeam::OnUpdate() {
  float dt = engine::Time::DeltaTime();
  FightMgr* m = mgr.Get();
  if (!change_hp_op.empty()) {
    change_hp_tick -= dt;
    // One number at a time: while more are queued the next waits change_hp_delay_time. The strict
    // comparison means that nothing appears in a frame without elapsed time once the tick stands
    // at 0.
    if (change_hp_tick < 0) {
      auto op = change_hp_op.front();
      change_hp_op.pop_front();
      ShowNumber(*op);
      change_hp_tick = !change_hp_op.empty() && m ? m->change_hp_delay_time : 0;
    }
  }
  // Negative means that no walk is under way; the countdown passing below 0 marks the arrival, so
  // each walk reports once.
  if (move_time < 0) return;
  move_time -= dt;
  for (int i = 0; i < move_end_pos_cnt; ++i) {
    engine::Transform& g = move_end_pos[i].transform->transform();
    g.SetLocalPosition(g.localPosition() + move_end_pos[i].move_dir * dt);
  }
  if (move_time >= 0) return;
  // Puts the groups exactly on their goal, since the last frame may have carried them past it.
  for (int i = 0; i < move_end_pos_cnt; ++i)
    move_end_pos[i].transform->transform().SetLocalPosition(move_end_pos[i].final_pos);
  if (move_back) {
    SetAction(SoldierActionFlag::run);
    for (int i = 0; i < move_end_pos_cnt; ++i) {
      engine::Transform& g = move_end_pos[i].transform->transform();
      // Backwards, because each SetParent removes a child from this group. The children must leave
      // before the group is destroyed, or the soldiers would go with it.
      for (int c = g.childCount() - 1; c >= 0; --c) g.GetChild(c)->SetParent(&transform(), true);
      TeamScenes().Destroy(move_end_pos[i].transform);
      move_end_pos[i] = {};
    }
    move_end_pos_cnt = 0;
  }
  // Last, when the walking state is settled, because the handler may start the next walk or
  // action.
  Reach();
}

}  // namespace host
