// The registry through which folders plug into the host: what a folder declares is filed
// under it, a step or service has one provider, and what no folder provides is said by name.
#include "host/frame/host_modules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/application.h"
#include "host/frame/error.h"
#include "host/frame/gc_io.h"
#include "host/frame/host_services.h"
#include "tests/support/fake_services.h"
#include "tests/support/temp_dir.h"

namespace gctest {
namespace {

using host::HostModules;
using host::Step;

class HostModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Instance().Configure(app.path(), data.path(), internal.path());
    host::GCIO::Instance().StartFileLog();
  }
  void TearDown() override { host::GCIO::Instance().Stop(); }
  TempDir app, data, internal;
};

// Every step but the network's, and no intro video.
void RegisterAllButNet(HostModules& m) {
  for (size_t i = 0; i < host::kStepCount; ++i) {
    auto step = static_cast<Step>(i);
    if (step != Step::kNetStart && step != Step::kNetStop) m.ProvideStep(step, [] {});
  }
}

TEST_F(HostModulesTest, WhatNoFolderProvidesIsNamedInTheLogAndIsAnErrorWhenStrict) {
  HostModules& m = HostModules::Instance();
  m.Add("most", &RegisterAllButNet);
  EXPECT_EQ(m.MissingProviders(),
            (std::vector<std::string>{"GCNet.Start", "GCNet.Stop", "IntroVideo"}));
  m.CheckProviders();  // not strict: the log says it, nothing stops
  host::GCIO::Instance().Stop();
  std::string log = data.Read("gc_output.txt");
  for (const char* name : {"GCNet.Start", "GCNet.Stop", "IntroVideo"})
    EXPECT_NE(log.find(std::string("GE_EXC, start-up step ") + name + ": no folder provides it\n"),
              std::string::npos)
        << name;
  m.SetStrict(true);
  try {
    m.CheckProviders();
    ADD_FAILURE() << "no error";
  } catch (const host::Error& e) {
    EXPECT_STREQ(e.what(),
                 "start-up steps without a provider: GCNet.Start, GCNet.Stop, IntroVideo");
  }
}

void ProvideNetStart(HostModules& m) {
  m.ProvideStep(Step::kNetStart, [] {});
}

TEST_F(HostModulesTest, AStepHasOneProviderFolderButATestMayStandInForIt) {
  HostModules& m = HostModules::Instance();
  m.Add("net", &ProvideNetStart);
  m.Add("net", &ProvideNetStart);  // a repeat of the same folder is ignored
  try {
    m.Add("other", &ProvideNetStart);
    ADD_FAILURE() << "no error";
  } catch (const host::Error& e) {
    EXPECT_STREQ(e.what(),
                 "start-up step GCNet.Start is provided by net already; other provides it again");
  }
  int ran = 0;
  m.ProvideStep(Step::kNetStart, [&] { ++ran; });
  m.RunStep(Step::kNetStart);
  EXPECT_EQ(ran, 1);
  m.RunStep(Step::kPythonStart);  // nobody provides it: nothing runs
  EXPECT_EQ(m.folders(), (std::vector<std::string>{"net", "other"}));
}

TEST_F(HostModulesTest, ServicesAreFoundByTheirInterface) {
  HostModules& m = HostModules::Instance();
  EXPECT_EQ(m.Find<host::ClientRelease>(), nullptr);
  OfferFake<FakeClientRelease>().release_number = 7;
  ASSERT_NE(m.Find<host::ClientRelease>(), nullptr);
  EXPECT_EQ(m.Find<host::ClientRelease>()->ReleaseNumber(), 7);
  EXPECT_EQ(m.Find<host::DeveloperRules>(), nullptr);
  OfferFake<FakeClientRelease>().release_number = 8;  // a stand-in replaces the earlier one
  EXPECT_EQ(m.Find<host::ClientRelease>()->ReleaseNumber(), 8);
}

}  // namespace
}  // namespace gctest
