// The host's callback values: multicast chains of native handlers and script callables,
// invoked in subscription order over a snapshot, combined with + and removed by identity.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>  // for the callers that hand std::function targets
#include <memory>
#include <string>
#include <type_traits>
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

// Lets the script bridge take its interpreter lock once for a run of consecutive script
// targets in a chain, instead of once per target. Installed by the bridge while it runs.
class ScriptCallScope {
 public:
  virtual ~ScriptCallScope() = default;
  // True when the lock is now held for the run and Leave() must follow.
  virtual bool Enter() = 0;
  virtual void Leave() = 0;
  static std::atomic<ScriptCallScope*>& Current() {
    static std::atomic<ScriptCallScope*> current{nullptr};
    return current;
  }
};

// One target's call: a function pointer and its context, with no allocation or type-erased
// invoker for members and free functions; other callables live on the heap, shared by copies.
template <class... Args>
class DelegateCall {
 public:
  DelegateCall() = default;
  template <auto Method, class T>
  static DelegateCall Member(T* obj) {
    DelegateCall c;
    c.ctx_ = obj;
    c.fn_ = Direct<Method>(obj);
    if (!c.fn_)
      c.fn_ = [](const void* o, Args... a) {
        (static_cast<T*>(const_cast<void*>(o))->*Method)(a...);
      };
    return c;
  }
  static DelegateCall Function(void (*f)(Args...)) {
    DelegateCall c;
    c.ctx_ = reinterpret_cast<const void*>(f);
    c.fn_ = [](const void* p, Args... a) { reinterpret_cast<void (*)(Args...)>(p)(a...); };
    return c;
  }
  template <class F>
  static DelegateCall Callable(F f) {
    DelegateCall c;
    auto held = std::make_shared<F>(std::move(f));
    c.ctx_ = held.get();
    c.keep_ = std::move(held);
    c.fn_ = [](const void* p, Args... a) { (*static_cast<F*>(const_cast<void*>(p)))(a...); };
    return c;
  }
  void operator()(Args... a) const { fn_(ctx_, a...); }
  explicit operator bool() const { return fn_ != nullptr; }

  using Fn = void (*)(const void*, Args...);
  // The call without what keeps its callable alive, for chains that hold that elsewhere.
  struct Bare {
    Fn fn;
    const void* ctx;
    void operator()(Args... a) const { fn(ctx, a...); }
  };
  Bare bare() const { return {fn_, ctx_}; }

 private:
  // The member's own code as the call, when it takes exactly (Args...), returns nothing and
  // is not virtual: the call then goes there without a hop through an adapter.
  template <auto Method, class T>
  static Fn Direct(T* obj) {
#if defined(__GNUC__) && !defined(__clang__) && (defined(__x86_64__) || defined(__aarch64__))
    using M = decltype(Method);
    if constexpr (std::is_same_v<M, void (T::*)(Args...)> ||
                  std::is_same_v<M, void (T::*)(Args...) const>) {
      struct Rep {
        uintptr_t ptr;
        ptrdiff_t adj;
      };
      static_assert(sizeof(M) == sizeof(Rep));
      Rep rep;
      M m = Method;
      std::memcpy(&rep, &m, sizeof rep);
      if (rep.adj != 0 || (rep.ptr & 1) != 0) return nullptr;  // virtual or adjusted
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
      auto f = reinterpret_cast<void (*)(T*, Args...)>(obj->*Method);
#pragma GCC diagnostic pop
      return reinterpret_cast<Fn>(f);
    }
#endif
    (void)obj;
    return nullptr;
  }
  void (*fn_)(const void*, Args...) = nullptr;
  const void* ctx_ = nullptr;
  std::shared_ptr<const void> keep_;
};

template <class... Args>
class Delegate {
 public:
  struct Target {
    // Identity: object + operation for native handlers; the callable for script targets.
    const void* object = nullptr;
    const void* operation = nullptr;
    DelegateCall<Args...> call;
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
    t.call = DelegateCall<Args...>::template Member<Method>(obj);
    return Delegate(std::move(t));
  }
  // A free function as target.
  static Delegate Function(void (*fn)(Args...)) {
    Target t;
    t.operation = reinterpret_cast<const void*>(fn);
    t.call = DelegateCall<Args...>::Function(fn);
    return Delegate(std::move(t));
  }
  // Any callable with an explicit identity (object, operation).
  template <class F>
  static Delegate Of(const void* object, const void* operation, F f) {
    Target t;
    t.object = object;
    t.operation = operation;
    t.call = DelegateCall<Args...>::Callable(std::move(f));
    return Delegate(std::move(t));
  }
  // A script target: identity is the script callable.
  template <class F>
  static Delegate Script(std::shared_ptr<ScriptHandle> handle, F f) {
    Target t;
    t.object = handle->Identity();
    t.operation = nullptr;
    t.call = DelegateCall<Args...>::Callable(std::move(f));
    t.script = std::move(handle);
    return Delegate(std::move(t));
  }
  // A script target whose handle is the callable itself (it has Invoke(Args...)): the call
  // goes straight to it, without a callable of its own on the heap.
  template <class H>
  static Delegate Script(std::shared_ptr<H> handle) {
    Target t;
    t.object = handle->Identity();
    t.operation = nullptr;
    t.call = DelegateCall<Args...>::template Member<&H::Invoke>(handle.get());
    t.script = std::move(handle);
    return Delegate(std::move(t));
  }

  bool empty() const { return !list_ || list_->targets.empty(); }
  explicit operator bool() const { return !empty(); }
  size_t size() const { return list_ ? list_->targets.size() : 0; }
  const std::vector<Target>& targets() const {
    static const std::vector<Target> none;
    return list_ ? list_->targets : none;
  }
  bool HasScriptTarget() const {
    for (const Target& t : targets())
      if (t.script) return true;
    return false;
  }

  // Calls every target in order. The chain is a snapshot: handlers may change the field
  // the delegate came from while it runs. An error stops the chain and reaches the caller.
  // A run of script targets shares one hold of the interpreter lock; native targets run
  // without it, as they would alone.
  void operator()(Args... args) const {
    if (!list_) return;
    std::shared_ptr<const Chain> snap = list_;
    ScriptCallScope* scope = ScriptCallScope::Current().load(std::memory_order_acquire);
    if (!scope) {
      for (const Bare& c : snap->calls) c(args...);
      return;
    }
    struct Held {
      ScriptCallScope* scope;
      bool on = false;
      void Set(bool want) {
        if (want == on) return;
        if (want) {
          on = scope->Enter();
        } else {
          scope->Leave();
          on = false;
        }
      }
      ~Held() {
        if (on) scope->Leave();
      }
    } held{scope};
    const size_t n = snap->calls.size();
    for (size_t i = 0; i < n; ++i) {
      held.Set(snap->targets[i].script != nullptr);
      snap->calls[i](args...);
    }
  }

  friend Delegate operator+(const Delegate& a, const Delegate& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    std::vector<Target> v;
    v.reserve(a.size() + b.size());
    v.insert(v.end(), a.targets().begin(), a.targets().end());
    v.insert(v.end(), b.targets().begin(), b.targets().end());
    return Delegate(std::move(v));
  }
  // Removes the last occurrence of each of b's targets from a, matched by identity.
  friend Delegate operator-(const Delegate& a, const Delegate& b) {
    if (a.empty() || b.empty()) return a;
    std::vector<Target> v = a.targets();
    for (auto bt = b.targets().rbegin(); bt != b.targets().rend(); ++bt) {
      auto it = std::find_if(v.rbegin(), v.rend(), [&](const Target& t) { return t.SameAs(*bt); });
      if (it != v.rend()) v.erase(std::next(it).base());
    }
    if (v.empty()) return Delegate();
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
  using Bare = typename DelegateCall<Args...>::Bare;
  // The targets, and their calls side by side: a run walks only the calls.
  struct Chain {
    std::vector<Target> targets;
    std::vector<Bare> calls;
  };
  explicit Delegate(Target t) : Delegate(std::vector<Target>(1, std::move(t))) {}
  explicit Delegate(std::vector<Target> v) {
    auto chain = std::make_shared<Chain>();
    chain->calls.reserve(v.size());
    for (const Target& t : v) chain->calls.push_back(t.call.bare());
    chain->targets = std::move(v);
    list_ = std::move(chain);
  }
  template <auto Method, class T>
  static void Trampoline() {}

  std::shared_ptr<const Chain> list_;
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
