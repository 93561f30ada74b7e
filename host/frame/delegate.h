// The host's callback values: multicast chains of native handlers and script callables,
// invoked in subscription order over a snapshot, combined with + and removed by identity.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/types.h"

namespace host {

// The script side of a callback target (a dispatcher around a script callable). Defined
// by the script bridge; the frame only needs to release it and to know its identity.
class ScriptHandle {
 public:
  virtual ~ScriptHandle() = default;
  // Drops the reference to the script callable; later invocations do nothing.
  virtual void Dispose() = 0;
  virtual bool IsDisposed() const = 0;
  // The callable's identity (its object address), for removal by identity.
  virtual const void* Identity() const = 0;
};

template <class... Args>
class Delegate {
 public:
  struct Target {
    // Identity: object + operation for native handlers; the callable for script targets.
    const void* object = nullptr;
    const void* operation = nullptr;
    std::function<void(Args...)> call;
    // Shared between copies of a delegate value: releasing it releases it for all.
    std::shared_ptr<ScriptHandle> script;
    bool SameAs(const Target& o) const { return object == o.object && operation == o.operation; }
  };

  Delegate() = default;

  // A member function as target: identity is the object and the operation.
  template <auto Method, class T>
  static Delegate Member(T* obj) {
    Target t;
    t.object = obj;
    t.operation = reinterpret_cast<const void*>(&Trampoline<Method, T>);
    t.call = [obj](Args... a) { (obj->*Method)(a...); };
    return Delegate(std::move(t));
  }
  // A free function as target.
  static Delegate Function(void (*fn)(Args...)) {
    Target t;
    t.operation = reinterpret_cast<const void*>(fn);
    t.call = fn;
    return Delegate(std::move(t));
  }
  // Any callable with an explicit identity (object, operation).
  static Delegate Of(const void* object, const void* operation, std::function<void(Args...)> f) {
    Target t;
    t.object = object;
    t.operation = operation;
    t.call = std::move(f);
    return Delegate(std::move(t));
  }
  // A script target: identity is the script callable.
  static Delegate Script(std::shared_ptr<ScriptHandle> handle, std::function<void(Args...)> f) {
    Target t;
    t.object = handle->Identity();
    t.operation = nullptr;
    t.call = std::move(f);
    t.script = std::move(handle);
    return Delegate(std::move(t));
  }

  bool empty() const { return !list_ || list_->empty(); }
  explicit operator bool() const { return !empty(); }
  size_t size() const { return list_ ? list_->size() : 0; }
  const std::vector<Target>& targets() const {
    static const std::vector<Target> none;
    return list_ ? *list_ : none;
  }
  bool HasScriptTarget() const {
    for (const Target& t : targets())
      if (t.script) return true;
    return false;
  }

  // Calls every target in order. The chain is a snapshot: handlers may change the field
  // the delegate came from while it runs. An error stops the chain and reaches the caller.
  void operator()(Args... args) const {
    if (!list_) return;
    std::shared_ptr<const std::vector<Target>> snap = list_;
    for (const Target& t : *snap) t.call(args...);
  }

  friend Delegate operator+(const Delegate& a, const Delegate& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    auto v = std::make_shared<std::vector<Target>>(*a.list_);
    v->insert(v->end(), b.list_->begin(), b.list_->end());
    return Delegate(std::move(v));
  }
  // Removes the last occurrence of each of b's targets from a, matched by identity.
  friend Delegate operator-(const Delegate& a, const Delegate& b) {
    if (a.empty() || b.empty()) return a;
    auto v = std::make_shared<std::vector<Target>>(*a.list_);
    for (auto bt = b.list_->rbegin(); bt != b.list_->rend(); ++bt) {
      auto it =
          std::find_if(v->rbegin(), v->rend(), [&](const Target& t) { return t.SameAs(*bt); });
      if (it != v->rend()) v->erase(std::next(it).base());
    }
    if (v->empty()) return Delegate();
    return Delegate(std::move(v));
  }
  Delegate& operator+=(const Delegate& b) { return *this = *this + b; }
  Delegate& operator-=(const Delegate& b) { return *this = *this - b; }
  bool Contains(const Delegate& b) const {
    for (const Target& bt : b.targets())
      if (std::none_of(targets().begin(), targets().end(),
                       [&](const Target& t) { return t.SameAs(bt); }))
        return false;
    return !b.empty();
  }

 private:
  explicit Delegate(Target t) : list_(std::make_shared<std::vector<Target>>(1, std::move(t))) {}
  explicit Delegate(std::shared_ptr<std::vector<Target>> v) : list_(std::move(v)) {}
  template <auto Method, class T>
  static void Trampoline() {}

  std::shared_ptr<const std::vector<Target>> list_;
};

// Releases every script callable behind d (the default release when no interpreter runs;
// the script bridge adds its own checks on top).
template <class... Args>
void TryDisposeScriptHandles(const Delegate<Args...>& d) {
  for (const auto& t : d.targets())
    if (t.script) t.script->Dispose();
}

// The callback kinds of the host. Byte arrays travel as shared buffers.
using EmptyDelegate = Delegate<>;
using IntParamDelegate = Delegate<int32_t>;
using LongParamDelegate = Delegate<int64_t>;
using StringParamDelegate = Delegate<const std::string&>;
using LongLongParamDelegate = Delegate<int64_t, int64_t>;
using LongLongLongParamDelegate = Delegate<int64_t, int64_t, int64_t>;
using StringStringParamDelegate = Delegate<const std::string&, const std::string&>;
using IntStringParamDelegate = Delegate<int32_t, const std::string&>;
using ByteArray = std::shared_ptr<std::vector<uint8_t>>;
using ByteArrayParamDelegate = Delegate<const ByteArray&>;
using StringByteArrayParamDelegate = Delegate<const std::string&, const ByteArray&>;
using Vector3Delegate = Delegate<engine::Vector3>;
using IntVector3Delegate = Delegate<int32_t, engine::Vector3>;

}  // namespace host
