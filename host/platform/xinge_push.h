// The push-notification bridge and the crash-test bridge: components that call the game's
// Java activity; push answers come back as texts to one script callback.
#pragma once

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "host/frame/delegate.h"

namespace host {

class XinGePushImpl {
 public:
  virtual ~XinGePushImpl() = default;
  virtual void RegPush() = 0;
  virtual void BindAccount(const std::string& account) = 0;
  virtual void DeleteAccount(const std::string& account) = 0;
  virtual void AddTags(const std::string& tags) = 0;
  virtual void DeleteTags(const std::string& tags) = 0;
};

class XinGePushImplAndroid final : public XinGePushImpl {
 public:
  void RegPush() override;
  void BindAccount(const std::string& account) override;
  void DeleteAccount(const std::string& account) override;
  void AddTags(const std::string& tags) override;
  void DeleteTags(const std::string& tags) override;
  // Offered by the Android implementation only.
  void UpdateTags(const std::string& tags);
};

class XinGePush : public engine::Component {
 public:
  // Survives scene loads, makes the implementation and registers the answer entry with the
  // Java side, so that answers reach sdk_callback once a script sets it.
  void OnCreate() override;
  bool OnMessage(const std::string& method, const std::string& arg) override;
  // The Java side's entry: passes the answer to sdk_callback when set, else drops it.
  void SDKCallback(const std::string& data);

  std::unique_ptr<XinGePushImpl> xinge_push_impl;
  StringParamDelegate sdk_callback;
};

class BuglyTestCrashImpl {
 public:
  virtual ~BuglyTestCrashImpl() = default;
  virtual void TestCrash() = 0;
  virtual void TestNativeCrash() = 0;
};

class BuglyTestCrashAndroid final : public BuglyTestCrashImpl {
 public:
  void TestCrash() override;
  void TestNativeCrash() override;
};

class BuglyTestCrash : public engine::Component {
 public:
  void OnCreate() override;
  std::unique_ptr<BuglyTestCrashImpl> bugly_test_crash_impl;
};

}  // namespace host
