/*
 * Plays a built battle as a chain of operations: PlayStart takes the wrapper's list,
 * ExecuteCurrent runs the entry at op_index, and the end callback of that entry moves the index
 * on. The chain stops at the end of the list, on a pause or when PlayEnd sets the index to -1.
 * OnUpdate serves the delayed calls and the cycling selection markers. Cells have signed keys from
 * -GRID_MAX to GRID_MAX without 0, the sign being the side. News for scripts goes out through the
 * wrapper's OP calls.
 */
#include "host/battle/fight_mgr.h"

#include <cmath>
#include <cstdlib>

#include "engine/assets/prefab.h"
#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "host/battle/fight_team.h"
#include "host/battle/fight_wrapper.h"
#include "host/frame/gc_io.h"

namespace host {

namespace {
engine::SceneManager& Scenes() {
  return engine::SceneManager::Instance();
}
}  // namespace

void FightMgr::OnCreate() {
  FightWrapper::Instance().fight_mgr = this;
  if (engine::GameObject* cam = Scenes().Find("s_05_camera"))
    main_camera = cam->GetComponent<engine::Camera>();
}

void FightMgr::OnStart() {
  const auto& app = engine::Application::Instance();
  float w = static_cast<float>(app.screenWidth()), h = static_cast<float>(app.screenHeight());
  if (w > 0 && h > 0) {
    float design = static_cast<float>(design_height) / static_cast<float>(design_width);
    // A screen of the design's proportions gives a factor of 1 and leaves the view alone. With a
    // design ratio of 1.5 and a screen ratio of 1.6 the view widens by 1.1, while the floor below
    // stretches by 1.6 / 1.5, about 1.07.
    if (main_camera) main_camera->fieldOfView *= h / w - design + 1;
    if (engine::GameObject* floor = Scenes().Find("s_05_floor")) {
      engine::Vector3 s = floor->transform().localScale();
      s.y *= (h / w) / design;
      floor->transform().SetLocalScale(s);
    }
  }
  CreateMarkers();
}

// Makes one hidden marker of each kind for every cell of both sides. It runs from OnStart, so the
// wrapper's marker templates must be loaded by then; a kind without a template is skipped and its
// lookups later give null.
void FightMgr::CreateMarkers() {
  FightWrapper& w = FightWrapper::Instance();
  struct Kind {
    engine::Prefab* prefab;
    std::map<int, engine::GameObject*>* grids;
  };
  const Kind kinds[] = {{w.my_grid_prefab, &blue_grids},
                        {w.enemy_grid_prefab, &red_grids},
                        {w.my_grid_select_prefab, &blue_select_grids},
                        {w.enemy_grid_select_prefab, &red_select_grids}};
  for (int key = -GRID_MAX; key <= GRID_MAX; ++key) {
    if (key == 0) continue;
    for (const Kind& k : kinds) {
      if (!k.prefab) continue;
      engine::GameObject* go = k.prefab->Instantiate(gameObject());
      go->transform().SetLocalPosition(GetGridPos(key));
      go->transform().SetLocalRotation(engine::Quaternion(1, 0, 0, 0));
      go->SetActive(false);
      (*k.grids)[key] = go;
    }
  }
}

void FightMgr::OnUpdate() {
  float dt = engine::Time::DeltaTime();
  for (size_t i = 0; i < delay_calls.size();) {
    delay_calls[i].delay_seconds -= dt;
    if (delay_calls[i].delay_seconds > 0) {
      ++i;
      continue;
    }
    // Moved out and erased before it runs, because the call may register further delays or end the
    // battle, and both change delay_calls. The index stays put, as the next entry has slid into
    // this slot.
    auto call = std::move(delay_calls[i].delay_call_eh);
    delay_calls.erase(delay_calls.begin() + static_cast<std::ptrdiff_t>(i));
    if (call) call();
  }
  if (select_grid_loop > 0) {
    select_grid_tick -= dt;
    // With 3 markers and a loop of 4, ShowSelectTarget lights marker 0 and the steps light 1, 2, 0
    // and 1. The fourth step brings the loop to 0, reports the end and leaves marker 1 lit.
    if (select_grid_tick < 0) {
      select_grid_tick = select_grid_interval;
      --select_grid_loop;
      if (!select_grids.empty()) {
        select_grids[select_grid_cur_index % select_grids.size()]->SetActive(false);
        select_grid_cur_index = (select_grid_cur_index + 1) % static_cast<int>(select_grids.size());
        select_grids[select_grid_cur_index]->SetActive(true);
      }
      if (select_grid_loop == 0) FightWrapper::Instance().OPSelectGridEnd();
    }
  }
}

void FightMgr::OnDestroy() {
  delay_calls.clear();
  running_ = false;
  op_index = -1;
}

void FightMgr::PlayStart() {
  FightWrapper& w = FightWrapper::Instance();
  if (w.IsFightDataError()) {
    FightWrapper::Warn("GE_EXC [FightMgr] FightDataError");
    return;
  }
  operations = w.operations;
  random.seed(random_seed);
  op_index = 0;
  ExecuteCurrent();
}

void FightMgr::ExecuteCurrent() {
  // Operations that end inside their Execute loop here instead of nesting calls.
  if (executing_) {
    again_ = true;
    return;
  }
  // If operations 0 and 1 end at once and 2 takes time, each early end raises op_index and sets
  // again_, so the loop goes on to 2. That Execute returns with again_ still false, and the loop
  // leaves with running_ true until the operation reports its end.
  executing_ = true;
  do {
    again_ = false;
    running_ = false;
    // The pause is read between operations, so one that is already running is not cut off here;
    // the chain halts in front of the next.
    stopped_on_pause_ = FightWrapper::Instance().Pause();
    if (stopped_on_pause_) break;
    if (op_index < 0 || !operations || op_index >= static_cast<int>(operations->size())) break;
    // The local pointer keeps the operation alive through Execute even if PlayEnd empties the list
    // meanwhile.
    FightOperationPtr op = (*operations)[op_index];
    cur_operation = op;
    running_ = true;
    if (FightWrapper::Instance().show_log)
      GCIO::Instance().WriteLine(op->ClassName() + " " + op->Param());
    op->mgr = this;
    op->end_eh = [this](FightOperation* o) { OperationEnded(o); };
    op->Execute();
  } while (again_);
  executing_ = false;
}

void FightMgr::OperationEnded(FightOperation* op) {
  // Drops ends that come too late. PlayEnd leaves cur_operation set, so the index test is what
  // stops the last operation of a battle already torn down from starting the chain again.
  if (op != cur_operation.get() || op_index < 0) return;
  running_ = false;
  ++op_index;
  ExecuteCurrent();
}

// The wrapper's pause flag must be cleared before this is called with false, since ExecuteCurrent
// reads it again and would stop at once.
void FightMgr::Pause(bool pause) {
  // Resumes only a chain that stopped on the pause; a running or finished chain stays as is.
  if (!pause && stopped_on_pause_ && !running_) ExecuteCurrent();
}

void FightMgr::PlayEnd() {
  delay_calls.clear();
  for (auto& t : team_objects_)
    if (engine::GameObject* go = t.GetLive()) Scenes().Destroy(go);
  team_objects_.clear();
  teams.clear();
  for (auto* grids : {&blue_grids, &red_grids})
    for (auto& [key, go] : *grids) go->SetActive(false);
  select_grids.clear();
  select_grid_interval = select_grid_tick = 0;
  select_grid_loop = 0;
  op_index = -1;
  running_ = false;
  stopped_on_pause_ = false;
  if (operations) operations->clear();
}

// Tears down before reporting, so an end callback that starts the next battle does not have its
// new state wiped.
void FightMgr::PlayEnd(int result) {
  PlayEnd();
  FightWrapper::Instance().OPFightEnd(result);
}

void FightMgr::AddTeam(std::shared_ptr<FightOperationCreateTeam> config) {
  int key = KeyOfConfigPos(config->pos);
  engine::GameObject* go =
      Scenes().CreateGameObject("team_" + std::to_string(config->pos), gameObject());
  go->transform().SetLocalPosition(GetGridPos(key));
  go->transform().SetLocalRotation(engine::Quaternion(1, 0, 0, 0));
  auto* team = go->AddComponent<FightTeam>();
  team->Init(this, config, key);
  teams[config->team_id] = team;
  // Kept apart from teams, so PlayEnd still destroys this object if a later team with the same id
  // takes over its entry there.
  team_objects_.emplace_back(go);
  FightWrapper::Instance().OPAddTeam(config->pos, team->max_hp);
}

void FightMgr::RegisterDelayCall(DelayCallConfig config) {
  delay_calls.push_back(std::move(config));
}

FightTeam* FightMgr::GetTeam(int id) const {
  auto it = teams.find(id);
  return it == teams.end() ? nullptr : it->second.GetLive();
}

FightTeam* FightMgr::GetTeamByPos(int pos) const {
  for (auto& [id, ref] : teams)
    if (FightTeam* t = ref.GetLive(); t && t->cur_pos == pos) return t;
  return nullptr;
}

engine::Vector3 FightMgr::GetGridPos(int pos) const {
  // With a grid_gap of 2, keys 1 and 2 lie at x -1 and -3, keys -1 and -2 at 1 and 3. The two
  // front cells are thus one gap apart like other neighbours. Key 0 and keys out of range give the
  // origin.
  if (pos >= 1 && pos <= GRID_MAX) return {-static_cast<float>(2 * pos - 1) * grid_gap / 2, 0, 0};
  if (pos <= -1 && pos >= -GRID_MAX) return {-static_cast<float>(2 * pos + 1) * grid_gap / 2, 0, 0};
  return engine::Vector3(0);
}

// Picks the cell an actor at a acts from against a target at t. On the same side it is the middle
// cell, or the actor's own if they are less than 2 apart: 1 against 4 gives 2. Across sides it is
// the cell in front of the target: -3 gives -2, and -1 gives 1. The result is then shifted by
// scale_factor toward the outer end of the target's side.
engine::Vector3 FightMgr::ActionPosOfKeys(int a, int t) const {
  int key;
  if (a * t > 0)
    key = std::abs(t - a) >= 2 ? (t + a) / 2 : a;
  else
    key = std::abs(t) == 1 ? -t : (t > 0 ? t - 1 : t + 1);
  engine::Vector3 p = GetGridPos(key);
  p.x += t > 0 ? -scale_factor : scale_factor;
  return p;
}

engine::Vector3 FightMgr::GetActionPos(const FightTeam* action_team, int unit_id) const {
  const FightTeam* target = GetTeam(unit_id);
  if (!action_team || !target)
    return action_team ? GetGridPos(action_team->cur_pos) : engine::Vector3(0);
  return ActionPosOfKeys(action_team->cur_pos, target->cur_pos);
}

void FightMgr::UpdateHP(FightTeam* team, int delta, FightOperationBeginPhase* op_phase) {
  if (!team) return;
  team->UpdateHP(delta, op_phase);
  FightWrapper::Instance().OPSetTeamHP(team->ConfigPos(), team->cur_hp);
}

// Changes the engine-wide time scale, whereas SetTimeScale reaches only the living teams of this
// battle.
void FightMgr::SpeedUp(float speed) {
  engine::Time::SetTimeScale(speed);
}

void FightMgr::SetTimeScale(float time_scale) {
  for (auto& [id, ref] : teams)
    if (FightTeam* t = ref.GetLive()) t->SetTimeScale(time_scale);
}

// The actor's side picks the colour, with 0 counted as the enemy side, while pos may be a cell of
// either side because each set covers all keys.
engine::GameObject* FightMgr::GetGrid(int action_team_pos, int pos) const {
  const auto& grids = action_team_pos <= 0 ? red_grids : blue_grids;
  auto it = grids.find(pos);
  return it == grids.end() ? nullptr : it->second;
}

engine::GameObject* FightMgr::GetGridSelect(int action_team_pos, int pos) const {
  const auto& grids = action_team_pos <= 0 ? red_select_grids : blue_select_grids;
  auto it = grids.find(pos);
  return it == grids.end() ? nullptr : it->second;
}

void FightMgr::ShowGrid(int action_team_pos, int pos, bool visible) {
  if (engine::GameObject* g = GetGrid(action_team_pos, pos)) g->SetActive(visible);
}

// Walks from the actor's cell toward the other side and skips 0, so p 2 with distance 3 gives 2,
// 1, -1, -2. The actor's own cell is included, and a negative distance gives no keys.
std::vector<int> FightMgr::PhaseKeys(int p, int distance) {
  std::vector<int> keys;
  int step = p > 0 ? -1 : 1;
  // Past the far rear there are no markers, so a longer walk shows nothing more.
  int count = std::min(distance + 1, 4 * GRID_MAX);
  for (int k = p; static_cast<int>(keys.size()) < count; k += step) {
    if (k == 0) continue;
    keys.push_back(k);
  }
  return keys;
}

// The first entry of op_teams is the actor, and without it nothing happens. The gray flag serves
// both ways: true shows the range markers on occupied cells and greys the teams outside op_teams,
// false undoes both. A negative distance leaves the markers alone.
void FightMgr::ShowPhase(int distance, const std::vector<engine::WeakRef<FightTeam>>& op_teams,
                         bool gray, bool show_grid) {
  FightTeam* actor = op_teams.empty() ? nullptr : op_teams.front().GetLive();
  if (!actor) return;
  int p = actor->cur_pos;
  if (distance >= 0 && show_grid)
    for (int k : PhaseKeys(p, distance))
      if (GetTeamByPos(k)) ShowGrid(p, k, gray);
  for (auto& [id, ref] : teams) {
    FightTeam* t = ref.GetLive();
    if (!t) continue;
    bool in_phase = false;
    for (auto& o : op_teams) in_phase = in_phase || o.Get() == t;
    if (!in_phase) t->SetGray(gray);
  }
}

void FightMgr::ShowSelectTarget(int action_team_pos, const std::vector<int>& target_keys,
                                float interval, int loop) {
  select_grids.clear();
  // Keys without a marker are dropped; if none remains, no cycle is started.
  for (int k : target_keys)
    if (engine::GameObject* g = GetGridSelect(action_team_pos, k)) select_grids.push_back(g);
  select_grid_cur_index = 0;
  if (select_grids.empty()) return;
  select_grids.front()->SetActive(true);
  select_grid_loop = loop;
  select_grid_tick = select_grid_interval = interval;
}

// Leaves the loop count running, so OnUpdate still reports the end of the selection when it
// reaches 0, with no marker to light.
void FightMgr::ClearSelectTarget() {
  select_grids.clear();
  for (auto* grids : {&blue_select_grids, &red_select_grids})
    for (auto& [key, go] : *grids) go->SetActive(false);
}

FightOperationPtr FightMgr::GetCurOP() const {
  if (!operations || op_index < 0 || op_index >= static_cast<int>(operations->size()))
    return nullptr;
  return (*operations)[op_index];
}

// prepare shares the index of skill. The switch has no default, so a compiler that checks enum
// switches can point out a newly added action; a value outside the enum falls through to 0.
int FightMgr::GetSpriteAnimationIndex(SoldierActionFlag action) {
  switch (action) {
    case SoldierActionFlag::attack:
      return 0;
    case SoldierActionFlag::skill:
    case SoldierActionFlag::prepare:
      return 1;
    case SoldierActionFlag::die:
      return 2;
    case SoldierActionFlag::explode:
      return 3;
    case SoldierActionFlag::stand:
      return 4;
    case SoldierActionFlag::run:
      return 5;
  }
  return 0;
}

}  // namespace host
