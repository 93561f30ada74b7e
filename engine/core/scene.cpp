/*
 * Owns the scenes, their object trees and the running routines, and splits destruction into two
 * steps. Destroy and UnloadScene just set flags and raise pending_, so raw pointers held during a
 * pass keep pointing at live memory; FlushDestroyed later runs the hooks and frees the memory. The
 * active and persistent scenes are created on first use and are plain pointers into scenes_, so
 * whatever removes a scene must also clear them.
 */
#include "engine/core/scene.h"

#include <algorithm>

namespace engine {

SceneManager& SceneManager::Instance() {
  static SceneManager* m = new SceneManager;
  return *m;
}

// The two raw pointers are cleared with the scenes they point into; the next ActiveScene() or
// PersistentScene() call then builds a new one.
void SceneManager::Reset() {
  routines_.clear();
  scenes_.clear();
  active_ = nullptr;
  persistent_ = nullptr;
  pending_ = false;
}

Scene& SceneManager::ActiveScene() {
  if (!active_) active_ = &CreateScene("Main");
  return *active_;
}

// Names need not be unique: the earliest loaded match wins. The persistent scene is never
// returned, even when asked for by its name.
Scene* SceneManager::GetScene(const std::string& name) const {
  for (auto& s : scenes_)
    if (s->name_ == name && s->loaded_ && s.get() != persistent_) return s.get();
  return nullptr;
}

Scene& SceneManager::CreateScene(const std::string& name) {
  scenes_.push_back(std::make_unique<Scene>(name));
  return *scenes_.back();
}

Scene& SceneManager::PersistentScene() {
  if (!persistent_) persistent_ = &CreateScene("DontDestroyOnLoad");
  return *persistent_;
}

GameObject* SceneManager::CreateGameObjectIn(Scene& scene, const std::string& name) {
  std::unique_ptr<GameObject> go(new GameObject(name));
  GameObject* raw = go.get();
  raw->scene_ = &scene;
  scene.roots_.push_back(std::move(go));
  return raw;
}

GameObject* SceneManager::CreateGameObject(const std::string& name, GameObject* parent) {
  GameObject* go = CreateGameObjectIn(ActiveScene(), name);
  if (parent) go->transform().SetParent(&parent->transform(), false);
  return go;
}

namespace {
// Depth-first search in which a destroyed or inactive object hides its whole subtree, so an active
// child of an inactive parent is not found.
GameObject* FindIn(const std::vector<std::unique_ptr<GameObject>>& list, const std::string& name) {
  for (auto& g : list) {
    if (g->IsDestroyed() || !g->activeSelf()) continue;
    if (g->name() == name) return g.get();
    if (GameObject* f = FindIn(g->children(), name)) return f;
  }
  return nullptr;
}
}  // namespace

GameObject* SceneManager::Find(const std::string& name) const {
  for (auto& s : scenes_)
    if (s->loaded_)
      if (GameObject* g = FindIn(s->roots_, name)) return g;
  return nullptr;
}

// Flags the whole subtree but frees nothing, so a caller may still be inside a method of one of
// these objects.
void SceneManager::MarkDestroyed(GameObject& go) {
  go.destroyed_ = true;
  for (auto& c : go.components_) c->destroyed_ = true;
  for (auto& ch : go.children_) MarkDestroyed(*ch);
}

void SceneManager::Destroy(GameObject* go) {
  if (!go || go->destroyed_) return;
  MarkDestroyed(*go);
  pending_ = true;
}

void SceneManager::Destroy(Component* c) {
  if (!c || c->destroyed_) return;
  c->destroyed_ = true;
  pending_ = true;
}

// Scene lists own root objects only, so the request is applied to the topmost parent and the whole
// tree moves with it. Asking again for a tree already in the persistent scene changes nothing.
void SceneManager::DontDestroyOnLoad(GameObject* go) {
  if (!go) return;
  GameObject* root = go;
  while (root->parent()) root = root->parent();
  root->dont_destroy_on_load_ = true;
  Scene* from = root->scene_;
  Scene& to = PersistentScene();
  if (from == &to) return;
  auto it = std::find_if(from->roots_.begin(), from->roots_.end(),
                         [&](auto& p) { return p.get() == root; });
  if (it == from->roots_.end()) return;
  // Ownership is taken out before the erase, which would otherwise delete the object along with
  // its list entry.
  std::unique_ptr<GameObject> owned = std::move(*it);
  from->roots_.erase(it);
  root->scene_ = &to;
  to.roots_.push_back(std::move(owned));
}

void SceneManager::UnloadScene(Scene& scene) {
  if (&scene == persistent_) return;
  scene.loaded_ = false;
  for (auto& g : scene.roots_) MarkDestroyed(*g);
  // Dropping the pointer here keeps it from dangling once the scene is erased; until another scene
  // is made active, ActiveScene() creates a new "Main".
  if (active_ == &scene) active_ = nullptr;
  pending_ = true;
}

Scene& SceneManager::LoadEmptyScene(const std::string& name) {
  // UnloadScene marks scenes without erasing them, so scenes_ can be walked here. The new scene is
  // created after the loop, or it would be unloaded too.
  for (auto& s : scenes_)
    if (s.get() != persistent_ && s->loaded_) UnloadScene(*s);
  Scene& s = CreateScene(name);
  active_ = &s;
  return s;
}

void SceneManager::CollectComponents(GameObject& go, std::vector<Component*>& out) {
  for (auto& c : go.components_) out.push_back(c.get());
  for (auto& ch : go.children_) CollectComponents(*ch, out);
}

void SceneManager::ForEachComponent(const std::function<void(Component&)>& fn) {
  std::vector<Component*> all;
  for (auto& s : scenes_)
    if (s->loaded_)
      for (auto& g : s->roots_) CollectComponents(*g, all);
  // Nothing is deleted before FlushDestroyed, so the pointers stay valid for the pass.
  for (Component* c : all)
    if (!c->destroyed_) fn(*c);
}

void SceneManager::StartRoutine(Component* owner, std::unique_ptr<Routine> routine) {
  routines_.push_back(RoutineSlot{owner, std::move(routine)});
}

namespace {
class FunctionRoutine final : public Routine {
 public:
  explicit FunctionRoutine(std::function<bool()> f) : f_(std::move(f)) {}
  bool Resume() override { return f_(); }

 private:
  std::function<bool()> f_;
};
}  // namespace

void SceneManager::StartRoutine(Component* owner, std::function<bool()> step) {
  StartRoutine(owner, std::make_unique<FunctionRoutine>(std::move(step)));
}

void SceneManager::ResumeRoutines() {
  // Routines started while resuming wait for the next frame.
  size_t n = routines_.size();
  for (size_t i = 0; i < n && i < routines_.size(); ++i) {
    RoutineSlot& slot = routines_[i];
    if (!slot.routine) continue;
    // The weak reference no longer yields the owner, so the routine is dropped without another
    // step.
    if (!slot.owner.GetLive()) {
      slot.routine.reset();
      continue;
    }
    // Resume may start other routines and make the vector reallocate, which would leave slot
    // dangling. The routine is therefore held locally while it runs and put back by index.
    std::unique_ptr<Routine> r = std::move(slot.routine);
    bool done = r->Resume();
    if (!done) routines_[i].routine = std::move(r);
  }
  // Finished and abandoned routines leave empty slots until here, so that indices do not shift
  // during the loop.
  std::erase_if(routines_, [](const RoutineSlot& s) { return !s.routine; });
}

void SceneManager::DestroyComponentNow(Component& c) {
  if (c.created_) c.OnDestroy();
}

// Runs hooks and frees flagged objects in one list, going down into the children of survivors. A
// flagged object's subtree is not visited separately, because its components are collected here
// and its children are freed with it.
bool SceneManager::FlushIn(std::vector<std::unique_ptr<GameObject>>& list) {
  bool removed = false;
  // Indexing is used because a hook may append to this list; g refers to the heap object, which
  // does not move when the vector grows.
  for (size_t i = 0; i < list.size(); ++i) {
    GameObject& g = *list[i];
    if (g.destroyed_) {
      // Destroy hooks run children first, then the object's own components.
      std::vector<Component*> comps;
      CollectComponents(g, comps);
      for (Component* c : comps) DestroyComponentNow(*c);
      removed = true;
      continue;
    }
    for (size_t k = 0; k < g.components_.size(); ++k)
      if (g.components_[k]->destroyed_) DestroyComponentNow(*g.components_[k]);
    std::erase_if(g.components_, [](auto& c) { return c->destroyed_; });
    FlushIn(g.children_);
  }
  if (removed) {
    // Move them out first: a destructor must not see a half-erased list.
    std::vector<std::unique_ptr<GameObject>> dead;
    for (auto& p : list)
      if (p->destroyed_) dead.push_back(std::move(p));
    std::erase_if(list, [](auto& p) { return !p; });
  }
  return removed;
}

void SceneManager::FlushDestroyed() {
  // OnDestroy hooks may destroy more; repeat until nothing is pending.
  for (int round = 0; pending_ && round < 16; ++round) {
    // Cleared before the walk so that a Destroy call inside a hook raises it again and earns
    // another round. If it is still set after 16 rounds, the next call carries on.
    pending_ = false;
    for (auto& s : scenes_) FlushIn(s->roots_);
    // An unloaded scene stays until its root list is empty.
    std::erase_if(scenes_, [&](auto& s) { return !s->loaded_ && s->roots_.empty(); });
  }
}

}  // namespace engine
