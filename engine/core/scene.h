// Loaded scenes and the objects in them: creation, lookup by name, deferred destruction
// at the end of the frame, objects that survive scene loads, and step routines.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"

namespace engine {

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  bool isLoaded() const { return loaded_; }

 private:
  friend class SceneManager;
  friend class GameObject;
  friend class Transform;
  std::string name_;
  bool loaded_ = true;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

// A step-wise routine resumed once each frame until it says it is done. Its owner's
// deletion abandons it: the routine is then destroyed without finishing.
class Routine {
 public:
  virtual ~Routine() = default;
  // Returns true when the routine has finished.
  virtual bool Resume() = 0;
};

class SceneManager {
 public:
  static SceneManager& Instance();
  // Drops every scene and object without running hooks (tests and shutdown).
  void Reset();

  Scene& ActiveScene();
  Scene* GetScene(const std::string& name) const;
  Scene& CreateScene(const std::string& name);
  void SetActiveScene(Scene& s) { active_ = &s; }
  const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
  // The hidden scene that holds objects marked to survive scene loads.
  Scene& PersistentScene();

  GameObject* CreateGameObject(const std::string& name, GameObject* parent = nullptr);
  GameObject* CreateGameObjectIn(Scene& scene, const std::string& name);
  // First active object with that name, searched in every loaded scene.
  GameObject* Find(const std::string& name) const;
  void Destroy(GameObject* go);
  void Destroy(Component* c);
  void DontDestroyOnLoad(GameObject* go);
  // Marks every object of the scene destroyed; the scene goes at the end of the frame.
  void UnloadScene(Scene& scene);
  // Replace mode: unloads every scene but the persistent one and makes a new active scene.
  Scene& LoadEmptyScene(const std::string& name);

  // Calls fn for every component of every object, in hierarchy order. The list is taken
  // before the first call, so components added meanwhile wait for the next pass.
  void ForEachComponent(const std::function<void(Component&)>& fn);

  void StartRoutine(Component* owner, std::unique_ptr<Routine> routine);
  void StartRoutine(Component* owner, std::function<bool()> step);
  void ResumeRoutines();
  size_t RoutineCount() const { return routines_.size(); }

  // Deletes what was destroyed during the frame, running OnDestroy first.
  void FlushDestroyed();

 private:
  void CollectComponents(GameObject& go, std::vector<Component*>& out);
  void MarkDestroyed(GameObject& go);
  bool FlushIn(std::vector<std::unique_ptr<GameObject>>& list);
  void DestroyComponentNow(Component& c);

  std::vector<std::unique_ptr<Scene>> scenes_;
  Scene* active_ = nullptr;
  Scene* persistent_ = nullptr;
  bool pending_ = false;
  struct RoutineSlot {
    WeakRef<Component> owner;
    std::unique_ptr<Routine> routine;
  };
  std::vector<RoutineSlot> routines_;
};

}  // namespace engine
