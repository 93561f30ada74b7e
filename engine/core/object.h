// Base of everything that lives in a scene, and the weak reference that scripts and
// host code hold to it: a reference to a deleted object reads as null, never dangles.
#pragma once

#include <memory>

namespace engine {

class Object {
 public:
  Object() : life_(std::make_shared<char>(0)) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  // True from the Destroy call on; the object itself is deleted at the end of the frame.
  bool IsDestroyed() const { return destroyed_; }
  std::weak_ptr<const void> LifeToken() const { return life_; }

 protected:
  friend class SceneManager;
  bool destroyed_ = false;

 private:
  std::shared_ptr<char> life_;
};

template <class T>
class WeakRef {
 public:
  WeakRef() = default;
  WeakRef(T* p) : ptr_(p) {  // NOLINT: implicit on purpose, like a pointer
    if (p) life_ = p->LifeToken();
  }
  // Null once the object was deleted.
  T* Get() const { return ptr_ && !life_.expired() ? ptr_ : nullptr; }
  // Null as soon as Destroy was called on it.
  T* GetLive() const {
    T* p = Get();
    return p && !p->IsDestroyed() ? p : nullptr;
  }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const WeakRef& o) const { return ptr_ == o.ptr_; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<const void> life_;
};

}  // namespace engine
