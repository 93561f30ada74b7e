// Scene objects: name, active flag, layer, a parent/children hierarchy with local and
// world transforms, and the components they own. Created and destroyed through the scene.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/types.h"

namespace engine {

class Scene;

// Position, rotation and scale of a scene object, relative to its parent. The world matrix
// and rotation are cached; a change marks the object and its subtree stale (a walk that stops
// at subtrees already stale), so re-placing many leaf objects costs O(1) each.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  GameObject& gameObject() const { return owner_; }

  Vector3 localPosition() const { return local_position_; }
  void SetLocalPosition(Vector3 p) {
    local_position_ = p;
    MarkStale();
  }
  Quaternion localRotation() const { return local_rotation_; }
  void SetLocalRotation(Quaternion q) {
    local_rotation_ = q;
    MarkStale();
  }
  Vector3 localScale() const { return local_scale_; }
  void SetLocalScale(Vector3 s) {
    local_scale_ = s;
    MarkStale();
  }
  Vector3 localEulerAngles() const { return ToEulerDegrees(local_rotation_); }
  void SetLocalEulerAngles(Vector3 d) { SetLocalRotation(EulerDegrees(d)); }

  Vector3 position() const;
  void SetPosition(Vector3 world);
  Quaternion rotation() const;
  void SetRotation(Quaternion world);
  Vector3 eulerAngles() const { return ToEulerDegrees(rotation()); }
  Vector3 lossyScale() const;

  const Matrix4& LocalToWorldMatrix() const;
  const Matrix4& WorldToLocalMatrix() const;
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 forward() const { return rotation() * Vector3(0, 0, 1); }
  Vector3 up() const { return rotation() * Vector3(0, 1, 0); }
  Vector3 right() const { return rotation() * Vector3(1, 0, 0); }
  // Turns the object so that its forward axis points at target and its up axis lies in the
  // plane of forward and world_up; nothing when target is the object's own position.
  void LookAt(Vector3 target, Vector3 world_up = Vector3(0, 1, 0));

  Transform* parent() const;
  // Re-parents the object; keep_world leaves its world position, rotation and scale. The
  // object's current parent does nothing (its place among its siblings stays).
  void SetParent(Transform* parent, bool keep_world = true) {
    if (parent != this->parent()) Reparent(parent, keep_world);
  }
  int childCount() const;
  Transform* GetChild(int index) const;
  // Direct child by name, or a "/"-separated path of names.
  Transform* Find(const std::string& path) const;
  int GetSiblingIndex() const;

 private:
  // Inline for the common case: an object already stale (re-placed since it was last read).
  void MarkStale() {
    if (!stale_) MarkSubtreeStale();
  }
  void MarkSubtreeStale();
  void Reparent(Transform* parent, bool keep_world);
  void Refresh() const;

  // What re-placing an object touches (its position and the stale flags) comes first, in
  // the cache line that also holds the object's destroyed flag.
  GameObject& owner_;
  Vector3 local_position_{0};
  mutable bool stale_ = true;
  mutable bool inverse_stale_ = true;
  Quaternion local_rotation_{1, 0, 0, 0};
  Vector3 local_scale_{1};
  // Caches of the world matrix, its inverse and the world rotation.
  mutable Matrix4 world_{1};
  mutable Matrix4 world_inverse_{1};
  mutable Quaternion world_rotation_{1, 0, 0, 0};
};

class GameObject : public Object {
 public:
  const std::string& name() const { return name_; }
  void set_name(std::string n) { name_ = std::move(n); }
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const;
  void SetActive(bool a) { active_ = a; }
  int layer() const { return layer_; }
  void set_layer(int l) { layer_ = l; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  Scene* scene() const;
  // Marked objects stay when a scene is loaded in replace mode.
  bool survivesSceneLoads() const { return dont_destroy_on_load_; }

  template <class T, class... A>
  T* AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  // First live component of type T (or derived from it).
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  void Attach(std::unique_ptr<Component> c);
  // Delivers a message by name to every component; false when none handled it.
  bool SendMessage(const std::string& method, const std::string& arg = {});

  // Scene objects share one arena of cache-line-aligned slots: what re-placing an object
  // touches is then one line, and a pass over thousands of them touches few pages.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size) noexcept;

 private:
  friend class SceneManager;
  friend class Transform;
  explicit GameObject(std::string name) : transform_(*this), name_(std::move(name)) {}

  // First, next to the base's destroyed flag: a liveness check, the same-parent check and a
  // re-placing read neighbouring bytes.
  GameObject* parent_ = nullptr;
  Transform transform_;
  std::string name_;
  bool active_ = true;
  int layer_ = 0;
  bool dont_destroy_on_load_ = false;
  Scene* scene_ = nullptr;  // set on roots only
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

inline Transform* Transform::parent() const {
  return owner_.parent_ ? &owner_.parent_->transform_ : nullptr;
}

}  // namespace engine
