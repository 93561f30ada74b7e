/*
 * Keeps the tree of scene objects and derives world transforms from local ones on demand. Setters
 * store local values and mark the subtree stale; readers call Refresh, which recomputes the stale
 * ancestors first. A parent, or the scene for a root, owns each object through a unique_ptr, so
 * re-parenting moves that pointer between lists. Components are owned by their object and receive
 * messages through it.
 */
#include "engine/core/game_object.h"

#include <algorithm>
#include <iterator>

#include "engine/core/scene.h"
#include "engine/core/slot_arena.h"

namespace engine {

namespace {
SlotArena& Arena() {
  static SlotArena* arena = new SlotArena(sizeof(GameObject));
  return *arena;
}
}  // namespace

void* GameObject::operator new(size_t size) {
  // Under a memory checker every object stays its own allocation, so that a use after
  // deletion is caught rather than landing in a reused slot.
  if (SlotArena::kPlainHeap || size > Arena().slot_size()) return ::operator new(size);
  return Arena().Take();
}

void GameObject::operator delete(void* p, size_t size) noexcept {
  // The same test as in operator new, so that memory goes back to where it came from: the arena
  // takes only its own slots. The size matches because Object's destructor is virtual.
  if (SlotArena::kPlainHeap || size > Arena().slot_size())
    ::operator delete(p);
  else
    Arena().Give(p);
}

Transform& Component::transform() const {
  return owner_->transform();
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && owner_ && owner_->activeInHierarchy();
}

bool GameObject::activeInHierarchy() const {
  // One inactive ancestor is enough to make the whole branch below it inactive, whatever the flags
  // of the objects in it.
  for (const GameObject* g = this; g; g = g->parent_)
    if (!g->active_) return false;
  return true;
}

Scene* GameObject::scene() const {
  const GameObject* g = this;
  while (g->parent_) g = g->parent_;
  return g->scene_;
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // Owner and list entry are set before OnCreate runs, so that the hook can already use
  // gameObject(), transform() and GetComponent.
  raw->owner_ = this;
  components_.push_back(std::move(c));
  raw->created_ = true;
  raw->OnCreate();
}

bool GameObject::SendMessage(const std::string& method, const std::string& arg) {
  bool handled = false;
  // By index with the size read again each time, because a handler may add a component and so
  // reallocate the list, which would invalidate iterators. Handling does not stop the loop: the
  // remaining components still get the message.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->IsDestroyed() && c->OnMessage(method, arg)) handled = true;
  }
  return handled;
}

void Transform::MarkSubtreeStale() {
  // A stale object's subtree is stale too (a cache is refreshed only after its parent's),
  // so the walk stops where it meets one.
  stale_ = true;
  inverse_stale_ = true;
  for (auto& ch : owner_.children_) ch->transform_.MarkStale();
}

void Transform::Refresh() const {
  if (!stale_) return;
  // Applied to a point from right to left: scale, then rotation, then translation.
  Matrix4 m = glm::translate(Matrix4(1), local_position_) * glm::mat4_cast(local_rotation_) *
              glm::scale(Matrix4(1), local_scale_);
  if (Transform* p = parent()) {
    // The parent must be current before its world_ is used; the recursion climbs until it meets an
    // object that is not stale. This also keeps the rule MarkSubtreeStale relies on: no fresh
    // object below a stale one.
    p->Refresh();
    world_ = p->world_ * m;
    world_rotation_ = p->world_rotation_ * local_rotation_;
  } else {
    world_ = m;
    world_rotation_ = local_rotation_;
  }
  stale_ = false;
  // The inverse is only marked here and computed by WorldToLocalMatrix when asked for, so that
  // plain position reads never pay for a matrix inversion.
  inverse_stale_ = true;
}

const Matrix4& Transform::LocalToWorldMatrix() const {
  Refresh();
  return world_;
}

const Matrix4& Transform::WorldToLocalMatrix() const {
  Refresh();
  if (inverse_stale_) {
    world_inverse_ = glm::inverse(world_);
    inverse_stale_ = false;
  }
  return world_inverse_;
}

Vector3 Transform::position() const {
  // The fourth column of the matrix holds its translation.
  return Vector3(LocalToWorldMatrix()[3]);
}

void Transform::SetPosition(Vector3 world) {
  if (Transform* p = parent())
    SetLocalPosition(p->InverseTransformPoint(world));
  else
    SetLocalPosition(world);
}

Quaternion Transform::rotation() const {
  Refresh();
  return world_rotation_;
}

void Transform::SetRotation(Quaternion world) {
  // World rotation is the parent's times the local one, so the local one is the parent's inverse
  // times the world one, in that order.
  if (Transform* p = parent())
    SetLocalRotation(glm::inverse(p->rotation()) * world);
  else
    SetLocalRotation(world);
}

Vector3 Transform::lossyScale() const {
  // A product per axis up the chain that leaves rotations out, so it is not the exact scale when a
  // rotated child sits under an unevenly scaled parent.
  if (Transform* p = parent()) return p->lossyScale() * local_scale_;
  return local_scale_;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  return Vector3(LocalToWorldMatrix() * Vector4(local, 1));
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  return Vector3(WorldToLocalMatrix() * Vector4(world, 1));
}

namespace {
std::unique_ptr<GameObject> TakeFrom(std::vector<std::unique_ptr<GameObject>>& list,
                                     GameObject* go) {
  // From the back: what moves often (pooled pieces parked at the top level and taken back)
  // was put there last, and the erase then shifts only what follows it.
  auto it = std::find_if(list.rbegin(), list.rend(), [&](auto& p) { return p.get() == go; });
  if (it == list.rend()) return nullptr;
  auto owned = std::move(*it);
  // A reverse iterator's base is one past its element: for a match at index 1, it.base() is index
  // 2 and next(it).base() is index 1, the one to erase.
  list.erase(std::next(it).base());
  return owned;
}
}  // namespace

void Transform::Reparent(Transform* parent, bool keep_world) {
  GameObject* self = &owner_;
  if (parent && (&parent->owner_ == self)) return;
  for (Transform* p = parent; p; p = p->parent())
    if (&p->owner_ == self) return;  // would make a cycle
  // World values and the scene are read before the move, while the old parent chain still defines
  // them.
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  Scene* scene = self->scene();
  // Holds the object while it is in neither list; without it the erase would delete the object
  // together with its subtree.
  std::unique_ptr<GameObject> owned =
      self->parent_ ? TakeFrom(self->parent_->children_, self) : TakeFrom(scene->roots_, self);
  if (!owned) return;
  if (parent) {
    self->parent_ = &parent->owner_;
    // Only roots carry a scene pointer; scene() finds it by climbing to the root.
    self->scene_ = nullptr;
    parent->owner_.children_.push_back(std::move(owned));
  } else {
    self->parent_ = nullptr;
    self->scene_ = scene;
    scene->roots_.push_back(std::move(owned));
  }
  // The cache of the subtree was computed under the old parent.
  stale_ = false;
  MarkStale();
  if (keep_world) {
    SetPosition(wp);
    SetRotation(wr);
    // The parent's scale is divided out per axis: a world scale of 6 under a parent scale of 2
    // gives a local 3. Where the parent's is 0 the world value is taken as it is, avoiding a
    // division by zero.
    Vector3 ps = parent ? parent->lossyScale() : Vector3(1);
    SetLocalScale(
        Vector3(ps.x ? ws.x / ps.x : ws.x, ps.y ? ws.y / ps.y : ws.y, ps.z ? ws.z / ps.z : ws.z));
  }
}

int Transform::childCount() const {
  return static_cast<int>(owner_.children_.size());
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return &owner_.children_[index]->transform_;
}

Transform* Transform::Find(const std::string& path) const {
  const Transform* cur = this;
  size_t start = 0;
  while (cur && start <= path.size()) {
    size_t slash = path.find('/', start);
    // For "a/b" the first pass takes "a" and sets start to 2; the second finds no slash and takes
    // the rest, "b". A part without a matching child makes cur null and ends the search.
    std::string part = path.substr(start, slash == std::string::npos ? slash : slash - start);
    const Transform* next = nullptr;
    for (auto& ch : cur->owner_.children_)
      if (ch->name() == part) {
        next = &ch->transform_;
        break;
      }
    cur = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
  // Roots have no parent to list them, so their siblings are the scene's roots.
  const auto& list = owner_.parent_ ? owner_.parent_->children_ : owner_.scene()->roots_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == &owner_) return static_cast<int>(i);
  return -1;
}

}  // namespace engine
