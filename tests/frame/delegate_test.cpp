/*
 * Checks how a host delegate chain calls its targets: in the order they were added, each with its
 * own object, and with script targets grouped under one hold of the script lock. Targets append a
 * short word to a shared log string, so one string comparison covers order, argument and receiver
 * together. RecordingScope adds brackets to the same log when the lock is entered and left, which
 * shows exactly which calls ran inside it.
 */
#include "host/frame/delegate.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

using host::EmptyDelegate;
using host::IntParamDelegate;
using host::ScriptCallScope;

// A script handle that is its own callable, as the bridge's dispatchers are.
class Handle final : public host::ScriptHandle {
 public:
  Handle(std::string* log, const char* name) : log_(log), name_(name) {}
  void Dispose() override { disposed_ = true; }
  bool IsDisposed() const override { return disposed_; }
  // Removal from a chain compares this pointer, so it must equal the handle address that the test
  // passes to Of.
  const void* Identity() const override { return this; }
  void Invoke(int32_t v) { *log_ += std::string(name_) + std::to_string(v) + " "; }

 private:
  std::string* log_;
  const char* name_;
  bool disposed_ = false;
};

// Records when the lock would be taken and released.
class RecordingScope final : public ScriptCallScope {
 public:
  // The scope registers itself as the current one for its lifetime, and the destructor resets the
  // pointer so that later tests do not call into a destroyed object.
  explicit RecordingScope(std::string* log) : log_(log) { ScriptCallScope::Current().store(this); }
  ~RecordingScope() override { ScriptCallScope::Current().store(nullptr); }
  bool Enter() override {
    *log_ += "( ";
    return true;
  }
  void Leave() override { *log_ += ") "; }

 private:
  std::string* log_;
};

struct Native {
  void On(int32_t v) { *log += "n" + std::to_string(v) + " "; }
  std::string* log;
};

TEST(DelegateTest, MembersFunctionsCallablesAndScriptHandlesAreCalledInOrder) {
  std::string log;
  Native n{&log};
  static std::string* flog = &log;
  auto h = std::make_shared<Handle>(&log, "s");
  IntParamDelegate d =
      IntParamDelegate::Member<&Native::On>(&n) +
      IntParamDelegate::Function([](int32_t v) { *flog += "f" + std::to_string(v) + " "; }) +
      IntParamDelegate::Script(h) + IntParamDelegate::Of(nullptr, nullptr, [&log](int32_t v) {
        log += "c" + std::to_string(v) + " ";
      });
  // The copy is called instead of the original to show that copying keeps all four targets and
  // their order.
  IntParamDelegate copy = d;
  copy(3);
  EXPECT_EQ(log, "n3 f3 s3 c3 ");
  // Removal by identity: the script target is its handle.
  log.clear();
  (d - IntParamDelegate::Of(h.get(), nullptr, [](int32_t) {}))(4);
  EXPECT_EQ(log, "n4 f4 c4 ");
}

// Member targets of every shape a subscriber class can have: each must reach its own object
// with the argument, whether the chain calls the member's code directly or through an adapter.
struct Base {
  virtual ~Base() = default;
  virtual void Virt(int32_t v) { *log += "base" + std::to_string(v) + " "; }
  void Note(int32_t v) { *log += "note" + std::to_string(v) + base_tag + " "; }
  std::string* log = nullptr;
  // Held in the base part itself, so Note prints the right letter only when it is called with a
  // correctly adjusted base pointer.
  std::string base_tag;
};
struct Padding {
  virtual ~Padding() = default;
  int64_t pad[3] = {};
};
// Padding comes first and has a vtable and data of its own, which places the Base part away from
// the start of the object. A call that passed the address of the whole object to a Base member
// would read the wrong memory.
struct Shapes : Padding, Base {
  void Plain(int32_t v) { *log += "plain" + std::to_string(v) + tag + " "; }
  void Const(int32_t v) const { *log += "const" + std::to_string(v) + tag + " "; }
  void Virt(int32_t v) override { *log += "override" + std::to_string(v) + tag + " "; }
  // The delegate passes an int32_t, so this target needs a widening conversion and cannot be
  // called as if the signatures matched.
  void Wide(int64_t v) { *log += "wide" + std::to_string(v) + tag + " "; }
  int Returns(int32_t v) {
    *log += "returns" + std::to_string(v) + tag + " ";
    return v;
  }
  std::string tag;
};

TEST(DelegateTest, EveryKindOfMemberTargetReachesItsObject) {
  std::string log;
  // Two objects with different tags go into the same chain, so a target bound to the wrong one
  // shows up in the log.
  Shapes a, b;
  a.log = b.log = &log;
  a.tag = a.base_tag = "a";
  b.tag = b.base_tag = "b";
  using Make = IntParamDelegate (*)(Shapes*);
  struct Case {
    const char* name;
    Make make;
    const char* expected;  // for a then b
  };
  const Case cases[] = {
      {"plain", [](Shapes* s) { return IntParamDelegate::Member<&Shapes::Plain>(s); },
       "plain7a plain7b "},
      {"const", [](Shapes* s) { return IntParamDelegate::Member<&Shapes::Const>(s); },
       "const7a const7b "},
      {"override", [](Shapes* s) { return IntParamDelegate::Member<&Shapes::Virt>(s); },
       "override7a override7b "},
      // Through the base's member: still the object's override.
      {"virtual of the base",
       [](Shapes* s) { return IntParamDelegate::Member<&Base::Virt>(static_cast<Base*>(s)); },
       "override7a override7b "},
      // A member of a base that does not start the object, on that base's part of it.
      {"member of a later base",
       [](Shapes* s) { return IntParamDelegate::Member<&Base::Note>(static_cast<Base*>(s)); },
       "note7a note7b "},
      {"converted parameter", [](Shapes* s) { return IntParamDelegate::Member<&Shapes::Wide>(s); },
       "wide7a wide7b "},
      {"ignored result", [](Shapes* s) { return IntParamDelegate::Member<&Shapes::Returns>(s); },
       "returns7a returns7b "},
  };
  for (const Case& c : cases) {
    log.clear();
    (c.make(&a) + c.make(&b))(7);
    EXPECT_EQ(log, c.expected) << c.name;
  }
}

TEST(DelegateTest, ARunOfScriptTargetsSharesOneHoldOfTheLock) {
  std::string log;
  RecordingScope scope(&log);
  Native n{&log};
  auto a = std::make_shared<Handle>(&log, "a"), b = std::make_shared<Handle>(&log, "b"),
       c = std::make_shared<Handle>(&log, "c");
  // Scripts a and b are adjacent and share one hold. The native target after them ends that run,
  // so the lock is released before it is called and taken again for c.
  IntParamDelegate d = IntParamDelegate::Member<&Native::On>(&n) + IntParamDelegate::Script(a) +
                       IntParamDelegate::Script(b) + IntParamDelegate::Member<&Native::On>(&n) +
                       IntParamDelegate::Script(c);
  d(1);
  EXPECT_EQ(log, "n1 ( a1 b1 ) n1 ( c1 ) ");
}

TEST(DelegateTest, AnErrorInAScriptRunReleasesTheLockAndReachesTheCaller) {
  std::string log;
  RecordingScope scope(&log);
  auto a = std::make_shared<Handle>(&log, "a");
  // The second target would write "never " if the chain went on after the error.
  EmptyDelegate d = EmptyDelegate::Script(a, [] { throw std::runtime_error("boom"); }) +
                    EmptyDelegate::Of(nullptr, nullptr, [&log] { log += "never "; });
  EXPECT_THROW(d(), std::runtime_error);
  // The closing bracket shows that Leave ran although the script target threw.
  EXPECT_EQ(log, "( ) ");
}

}  // namespace
