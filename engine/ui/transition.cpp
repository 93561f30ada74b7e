/*
 * Keeps a process-wide list of running transitions and advances them from a component on a scene
 * object that survives scene loads. Play puts a transition in the list and makes sure that
 * component exists; Stop and the destructor take it out. A step that reaches the duration ends the
 * play first and then runs the callback.
 */
#include "engine/ui/transition.h"

#include <algorithm>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace engine::ui {

namespace {
std::vector<Transition*>& Playing() {
  static auto* p = new std::vector<Transition*>;
  return *p;
}

class TransitionPump final : public Component {
 public:
  void OnUpdate() override { Transition::StepAll(Time::DeltaTime()); }
};

void EnsurePump() {
  static WeakRef<GameObject> pump;
  if (pump.GetLive()) return;
  auto& sm = SceneManager::Instance();
  GameObject* go = sm.CreateGameObject("UITransitionPump");
  sm.DontDestroyOnLoad(go);
  go->AddComponent<TransitionPump>();
  pump = go;
}
}  // namespace

Transition::Transition(std::string name, float duration)
    : name_(std::move(name)), duration_(std::max(0.f, duration)) {}

Transition::~Transition() {
  Stop();
}

void Transition::Play(std::function<void()> on_complete) {
  Stop();
  elapsed_ = 0;
  playing_ = true;
  on_complete_ = std::move(on_complete);
  Playing().push_back(this);
  EnsurePump();
}

void Transition::Stop() {
  if (!playing_) return;
  playing_ = false;
  on_complete_ = nullptr;
  auto& all = Playing();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void Transition::Step(float dt) {
  elapsed_ += dt;
  if (elapsed_ + 1e-6f < duration_) return;
  // Taken out before Stop, which clears on_complete_, and held in a local because the callback may
  // replay or destroy this transition.
  std::function<void()> done = std::move(on_complete_);
  Stop();
  if (done) done();
}

void Transition::StepAll(float dt) {
  // Over a copy: a callback may play, stop or destroy transitions.
  std::vector<Transition*> now = Playing();
  for (Transition* t : now) {
    auto& all = Playing();
    // The copy may hold a pointer to a destroyed transition, so it is looked up by address before
    // it is used.
    if (std::find(all.begin(), all.end(), t) != all.end()) t->Step(dt);
  }
}

}  // namespace engine::ui
