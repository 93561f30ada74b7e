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
  IntParamDelegate copy = d;
  copy(3);
  EXPECT_EQ(log, "n3 f3 s3 c3 ");
  // Removal by identity: the script target is its handle.
  log.clear();
  (d - IntParamDelegate::Of(h.get(), nullptr, [](int32_t) {}))(4);
  EXPECT_EQ(log, "n4 f4 c4 ");
}

TEST(DelegateTest, ARunOfScriptTargetsSharesOneHoldOfTheLock) {
  std::string log;
  RecordingScope scope(&log);
  Native n{&log};
  auto a = std::make_shared<Handle>(&log, "a"), b = std::make_shared<Handle>(&log, "b"),
       c = std::make_shared<Handle>(&log, "c");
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
  EmptyDelegate d = EmptyDelegate::Script(a, [] { throw std::runtime_error("boom"); }) +
                    EmptyDelegate::Of(nullptr, nullptr, [&log] { log += "never "; });
  EXPECT_THROW(d(), std::runtime_error);
  EXPECT_EQ(log, "( ) ");
}

}  // namespace
