/*
 * Runs the client update against a local HTTP server, from settling the operator, logic, world and
 * host up to the script call that starts the downloader. A test publishes files under www, writes
 * the defines, starts the chain with Start or Step1 and runs frames until the downloader is called
 * or no request is waiting. The chain can take a machine info row, an examine table, a default
 * release number and an update table on its way, and the tests stop or divert it at these points.
 * The rules object and the HTTP group are reached through Instance() and shared by the cases of a
 * test, so cases reset the fields and files they depend on.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "host/net/gc_http_group.h"
#include "tests/update/client_update_fixture.h"
#include "tests/update/update_fixture.h"

namespace gctest {
namespace {

using GCUpdateTest = ClientUpdateFixture;
using host::GCUpdate;

TEST_F(GCUpdateTest, AFirstRunWritesBothFilesAndHandsOverToTheDownloader) {
  Defines();
  Default("2020070100");
  Publish(2020070100, "b1", "PYC-1");
  GCUpdate& u = Update();
  u.Start();
  ASSERT_TRUE(RunUntilDownloader()) << Log();
  EXPECT_EQ(data.Read("pycode/Download.pyc"), "PYC-1");
  EXPECT_EQ(data.Read("client_update_info_table.bin"), Text(UpdateTable("b1", "PYC-1")));
  EXPECT_EQ(u.ReleaseNumber(), 2020070100);
  // The chain starts with op1, as the log lines below show, and ends with op_from_table, so the
  // operator is replaced on the way.
  EXPECT_EQ(u.GameOperator(), "op_from_table");
  EXPECT_EQ(u.GameLogic(), "logic1");
  EXPECT_EQ(u.GetClientUpdateHeadString("scripts_key", 1), "v");
  EXPECT_TRUE(
      Logged("game operator: op1\ngame logic: logic1\ngame world: \n"
             "client update host: " +
             server->host_port() + "\n"));
  EXPECT_TRUE(Logged("release number：<2020070100|2020062309|2020070100>\n")) << Log();
  EXPECT_EQ(host::GCHiddenRule::Instance().GetJoinStep(), 40);
  // The held function is driven every 100 ms of client time: once per 100 ms frame.
  held_calls.clear();
  Settle(5);
  EXPECT_EQ(held_calls, std::vector<int32_t>(5, 7));
  // The join steps went out once each, in order, after each other. The last one reaches
  // the server in its own time: wait for it, then a few frames for a repeat to show.
  ASSERT_TRUE(FramesUntil([&] { return Count("join_step=40") > 0; })) << Requests();
  Settle(10);
  std::string r = Requests();
  size_t s20 = r.find("join_step=20"), s30 = r.find("join_step=30"), s40 = r.find("join_step=40");
  // Only step 40 needs its own check for being found. A missing 20 or 30 gives npos, the largest
  // value, and fails the comparisons below, but a missing 40 would pass them.
  ASSERT_NE(s40, std::string::npos) << r;
  EXPECT_LT(s20, s30);
  EXPECT_LT(s30, s40);
  EXPECT_EQ(Count("join_step=40"), 1);
}

TEST_F(GCUpdateTest, AnUnchangedBuildIdSkipsTheTableOnlyWhileDownloadPycExists) {
  Defines();
  Default("2020070100");
  Publish(2020070100, "b1", "PYC-1");
  // The stored table carries the published build id b1 but other contents, so the outcome shows
  // whether the id alone decides on a new download.
  data.Write("client_update_info_table.bin", Text(UpdateTable("b1", "OLD")));
  struct Case {
    bool pyc_present;
    int table_requests;
    const char* pyc_after;
  } cases[] = {{true, 0, "LOCAL"}, {false, 1, "PYC-1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pyc_present);
    // "LOCAL" is neither the published text nor the one in the stored table, so finding it
    // afterwards proves that the script was not written again.
    if (c.pyc_present) data.Write("pycode/Download.pyc", "LOCAL");
    script_calls.clear();
    GCUpdate& u = Update();
    u.Step1_DetermineClientUpdateInfo();
    ASSERT_TRUE(RunUntilDownloader()) << Log();
    // Count looks at the requests of the whole test, not of one case. The case that expects no
    // table request therefore has to come first.
    EXPECT_EQ(Count("client_update_info_table.bin"), c.table_requests);
    EXPECT_EQ(data.Read("pycode/Download.pyc"), c.pyc_after);
    if (c.pyc_present) {
      // The local table is the one in use.
      EXPECT_EQ(u.client_update_table->GetTail()->size(), 3u);
      // Prepares the second case: the build id still matches, but with the script gone the table
      // must be fetched after all.
      std::filesystem::remove(data.File("pycode/Download.pyc"));
    }
  }
}

// An ordinary device takes the higher of the server's default and its installed release, so it
// does not go back from 2020090100 to 2020070100. A developer machine takes the default even when
// that is lower. A missing file, a 0 or text that is no number counts as 2020062309.
TEST_F(GCUpdateTest, TheReleaseFollowsTheInstalledOneOnADeviceAndTheDefaultOnADeveloperMachine) {
  struct Case {
    const char* last;  // nullptr: no file
    bool developer;
    int32_t chosen;
    // The fields are the server's default, the installed release and the chosen one, in this
    // order.
    const char* line;
  } cases[] = {
      {"2020090100", false, 2020090100, "<2020070100|2020090100|2020090100>"},
      {"2020090100", true, 2020070100, "<2020070100|2020090100|2020070100>"},
      {"0", false, 2020070100, "<2020070100|2020062309|2020070100>"},
      {nullptr, false, 2020070100, "<2020070100|2020062309|2020070100>"},
      {"twenty", false, 2020070100, "<2020070100|2020062309|2020070100>"},
      {" +-2020090100\n", false, 2020070100, "<2020070100|2020062309|2020070100>"},
  };
  Defines();
  Default("2020070100\n");
  Publish(2020070100, "b1", "P");
  // The first case chooses this release, so it needs published files of its own to reach the
  // downloader.
  Publish(2020090100, "b9", "P9");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last ? c.last : "none");
    std::filesystem::remove(data.File("last_release_number"));
    if (c.last) data.Write("last_release_number", c.last);
    // A non-empty name makes the device a developer's, so setting the field switches the role
    // without touching developer.txt.
    host::GCHiddenRule::Instance().developer_device_name = c.developer ? "dev1" : "";
    script_calls.clear();
    GCUpdate& u = Update();
    // With these values already set, the developer case goes on without asking a machine info
    // server.
    u.SetClientUpdateInfo("op1", "logic1", "w", server->host_port());
    u.Step1_DetermineClientUpdateInfo();
    ASSERT_TRUE(RunUntilDownloader()) << Log();
    EXPECT_EQ(u.ReleaseNumber(), c.chosen);
    EXPECT_TRUE(Logged(std::string("release number：") + c.line)) << Log();
  }
  EXPECT_TRUE(Logged("last_release_number: 'twenty' is not a release number"));
  EXPECT_TRUE(Logged("last_release_number: ' +-2020090100\n' is not a release number"));
}

// The world is switched only when the release in the examine table equals this build's own number.
// The table's contents are logged in both cases, so the log line alone does not mean that examine
// mode is on.
TEST_F(GCUpdateTest, ExamineModeSwitchesTheWorldOnlyForThisBuildsRelease) {
  struct Case {
    std::string release;
    bool examine;
    const char* world;
  } cases[] = {{std::to_string(kCode), true, "examine_world"}, {"2020010100", false, "w"}};
  Defines();
  Default("2020070100");
  Publish(2020070100, "b1", "P");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.release);
    Examine(c.release, "examine_world");
    script_calls.clear();
    GCUpdate& u = Update();
    // Starts each case from false, so the flag can only come from that case's own examine table.
    u.is_examine = false;
    u.SetClientUpdateInfo("op1", "logic1", "w", server->host_port());
    u.Step1_DetermineClientUpdateInfo();
    ASSERT_TRUE(RunUntilDownloader()) << Log();
    EXPECT_EQ(u.IsExamine(), c.examine);
    EXPECT_EQ(u.GameWorld(), c.world);
    EXPECT_TRUE(Logged("examine info: <com.sample.game|" + c.release + "|examine_world>"));
  }
}

TEST_F(GCUpdateTest, TheExamineTableIsPlainTextOnALanServer) {
  Defines();
  GCUpdate& u = Update();
  struct Case {
    const char* host_port;
    const char* file;
  } cases[] = {{"192.168.7.7:80", "/Develop/Client/Build/examine.txt"},
               {"10.192.168.1:80", "/Develop/Client/Build/examine.bin"}};
  for (const Case& c : cases) {
    host::GCHttpGroup& g = host::GCHttpGroup::Instance();
    g.http_requests.clear();
    u.SetClientUpdateInfo("op1", "logic1", "w", c.host_port);
    u.Step1_DetermineClientUpdateInfo();
    // No frame runs between Step1 and this check, so the request is examined while it waits and
    // neither address has to answer.
    ASSERT_EQ(g.http_requests.size(), 1u);
    // With position 0, rfind tests only whether the URL starts with this text, so anything after
    // the file name is allowed.
    EXPECT_EQ(g.http_requests.begin()->second->Url().rfind(
                  std::string("http://") + c.host_port + c.file, 0),
              0u)
        << g.http_requests.begin()->second->Url();
  }
  // Drops the last waiting request, which would otherwise go to an address outside the test.
  host::GCHttpGroup::Instance().http_requests.clear();
}

TEST_F(GCUpdateTest, MissingUpdateInformationOrDefaultReleaseStopsTheChain) {
  Defines();
  GCUpdate& u = Update();
  u.SetClientUpdateInfo("op1", "", "w", server->host_port());
  // An empty logic is not settled: the resource defines do not replace a set operator.
  u.game_operator = "";
  host::GCHiddenRule::Instance().game_logic_define_in_resource = "";
  u.Step1_DetermineClientUpdateInfo();
  EXPECT_TRUE(Logged("client update host: " + server->host_port() + "\n"));
  // A chain that went on would have a request waiting here. The host line above is logged even
  // though the chain stops.
  EXPECT_EQ(host::GCHttpGroup::Instance().GetWaitRequestCnt(), 0);

  // A null body is logged and ends the chain, while a body that is not a number makes the handler
  // throw. Neither leaves a request behind.
  u.OnDownloadDefaultReleaseNumber(nullptr);
  EXPECT_TRUE(Logged("GE_EXC, 未能获取默认的发布号\n"));
  EXPECT_EQ(host::GCHttpGroup::Instance().GetWaitRequestCnt(), 0);
  EXPECT_THROW(
      u.OnDownloadDefaultReleaseNumber(std::make_shared<std::vector<uint8_t>>(Bytes("x1"))),
      std::exception);
  EXPECT_EQ(host::GCHttpGroup::Instance().GetWaitRequestCnt(), 0);
}

// The define update_sign_public_key makes the signature compulsory: a missing one is refused just
// like one made with another key. On a refusal neither the table nor the script is written and the
// downloader is not called.
TEST_F(GCUpdateTest, ASignedDeploymentInstallsOnlyATableWithAGoodSignature) {
  SigningKey key, other;
  struct Case {
    const char* name;
    const SigningKey* signer;  // nullptr: no signature file
    bool installed;
  } cases[] = {{"good", &key, true}, {"bad", &other, false}, {"missing", nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The published files of the previous case must go as well, or the "missing" case would find
    // the signature left by "bad".
    std::filesystem::remove_all(www.File("Develop/Client/Build/logic1"));
    std::filesystem::remove(data.File("pycode/Download.pyc"));
    std::filesystem::remove(data.File("client_update_info_table.bin"));
    Default("2020070100");
    Publish(2020070100, "b1", "PYC", c.signer);
    // Dropping the parsed lines makes the next added define build them anew, so the key line does
    // not pile up from case to case.
    host::GCHiddenRule::Instance().define_in_resource.reset();
    host::GCHiddenRule::Instance().AddStringDefineInResource("update_sign_public_key " +
                                                             key.PublicHex());
    script_calls.clear();
    GCUpdate& u = Update();
    u.SetClientUpdateInfo("op1", "logic1", "w", server->host_port());
    u.Step1_DetermineClientUpdateInfo();
    // Either result ends the wait: the call to the downloader, or an empty queue together with a
    // signature message in the log.
    FramesUntil([&] {
      return Called("Download.download_call_by_c") ||
             (host::GCHttpGroup::Instance().GetWaitRequestCnt() == 0 &&
              Logged("update table signature"));
    });
    EXPECT_EQ(Called("Download.download_call_by_c"), c.installed);
    EXPECT_EQ(data.Exists("pycode/Download.pyc"), c.installed);
    EXPECT_EQ(data.Read("client_update_info_table.bin").empty(), !c.installed);
    // The case name is part of the expected log message, so "bad" and "missing" cannot be renamed
    // freely.
    EXPECT_EQ(Logged(std::string("GE_EXC, update table signature ") + c.name), !c.installed);
  }
}

TEST_F(GCUpdateTest, ADeveloperMachineTakesItsRowFromTheMachineInfoServer) {
  struct Case {
    const char* device;
    const char* debug_text;  // nullptr: the chain goes on
  } cases[] = {{"dev_phone", nullptr},
               {"dev_absent", "请在本地后台添加客户端机器信息： dev_absent"}};
  // The phone's server refuses connections: the LAN server answers after the fallback.
  Defines("linux_machine_info_host_port 127.0.0.1:1\nwindows_machine_info_host_port " +
          server->host_port() + "\n");
  // The row is found by the device name in its first column. After it come the machine id, machine
  // name, operator, logic, world, language and host with port, as the checks below confirm.
  www.Write("Web/qorv11_machine_info.bin",
            Text(host::TabTableWriter()
                     .AddBodyRow({"dev_phone", "12", "bench-12", "op_m", "logic1", "world_m", "en",
                                  server->host_port()})
                     .Build()));
  Default("2020070100");
  Publish(2020070100, "b1", "P");
  // The debug text is shown on the start-up panel, so the package must be in place and Init must
  // have built the panel before the chain can report there.
  app.Write("resources/UI/language_com.json", kLanguagePackage);
  host::GCHiddenRule::Instance().Init();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    host::GCHiddenRule::Instance().developer_device_name = c.device;
    script_calls.clear();
    GCUpdate& u = Update();
    // Emptied so that the values from the first case do not count as settled, and the machine info
    // is asked for again.
    u.SetClientUpdateInfo("", "", "", "");
    u.Step1_DetermineClientUpdateInfo();
    EXPECT_EQ(u.machine_name, "unvisit");
    FramesUntil([&] { return host::GCHttpGroup::Instance().GetWaitRequestCnt() == 0; });
    if (!c.debug_text) {
      EXPECT_TRUE(Called("Download.download_call_by_c")) << Log();
      EXPECT_EQ(u.MachineID(), 12);
      EXPECT_EQ(u.GetIOToolName(), "bench-12");
      EXPECT_EQ(u.GameWorld(), "world_m");
      EXPECT_EQ(u.Language(), "en");
      EXPECT_TRUE(
          Logged("machine info: <bench-12|op_m|logic1|world_m|en|" + server->host_port() + ">\n"));
      // A developer machine follows the server's default.
      EXPECT_EQ(u.ReleaseNumber(), 2020070100);
    } else {
      EXPECT_FALSE(Called("Download.download_call_by_c"));
      // The one request belongs to the first case. A device without a row stops before the default
      // release number is asked for.
      EXPECT_EQ(Count("default_release_number.bin"), 1);
      EXPECT_EQ(host::GCHiddenRule::Instance()
                    .LanguageComponent()
                    ->GetChild("debug_text")
                    ->asTextField()
                    ->text(),
                c.debug_text);
    }
  }
  EXPECT_EQ(Count("GET /Web/qorv11_machine_info.bin"), 2);
}

// Both addresses refuse connections, so the chain gives up before an operator is settled, and the
// missing "game operator" line shows it.
TEST_F(GCUpdateTest, NoMachineInfoServerStopsTheChainWithAnotherFallback) {
  Defines(
      "linux_machine_info_host_port 127.0.0.1:1\n"
      "windows_machine_info_host_port 127.0.0.1:1\n");
  app.Write("resources/UI/language_com.json", kLanguagePackage);
  host::GCHiddenRule& rule = host::GCHiddenRule::Instance();
  rule.Init();
  rule.developer_device_name = "dev_phone";
  GCUpdate& u = Update();
  u.Step1_DetermineClientUpdateInfo();
  FramesUntil([&] { return host::GCHttpGroup::Instance().GetWaitRequestCnt() == 0; });
  // The name is "unvisit" while the answer is awaited and becomes "unknown" once both servers have
  // failed.
  EXPECT_EQ(u.machine_name, "unknown");
  EXPECT_EQ(rule.LanguageComponent()->GetChild("debug_text")->asTextField()->text(),
            "不能获取客户端设备列表");
  EXPECT_FALSE(Logged("game operator: "));
  // One warning per address: four tries each, then the fallback, then the stop.
  EXPECT_TRUE(Logged("GE_EXC, http://127.0.0.1:1/qorv11_machine_info.bin")) << Log();
  EXPECT_TRUE(Logged("http://127.0.0.1:1/Web/qorv11_machine_info.bin")) << Log();
}

TEST_F(GCUpdateTest, JoinStepsGoOutOnceEachWithEscapedValues) {
  Defines();
  // Unescaped, the "&" would begin a new query parameter and the "#" would cut off the rest of the
  // URL, so both have to be sent as %26 and %23.
  engine::Application::Instance().mutable_device().unique_identifier = "id 1&x=#";
  GCUpdate& u = Update();
  u.SendJoinStepWithMessage(40, "a b&c");
  // Steps only go up, so after 40 neither 30 nor a second 40 is sent, and the stored step stays at
  // 40.
  u.SendJoinStep(30);
  u.SendJoinStep(40);
  FramesUntil([&] { return host::GCHttpGroup::Instance().GetWaitRequestCnt() == 0; });
  Settle(3);
  EXPECT_EQ(Count("GET /join?"), 1) << Requests();
  EXPECT_EQ(Count("device_id=id%201%26x%3D%23&game_package=com.sample.game&join_step=40&"
                  "join_brand="),
            1)
      << Requests();
  EXPECT_EQ(Count("&join_message=a%20b%26c\n"), 1) << Requests();
  EXPECT_EQ(data.Read("join_step"), "40");
}

// These resource lines carry no interface_host_port define. The step is still written to the file,
// but no request is queued.
TEST_F(GCUpdateTest, JoinStepsWithoutAnInterfaceServerAreOnlyStored) {
  app.Write("resources/client_update_info", "pkg\nop\nlogic\nhost:1\n");
  Update().SendJoinStep(10);
  EXPECT_EQ(host::GCHttpGroup::Instance().GetWaitRequestCnt(), 0);
  EXPECT_EQ(data.Read("join_step"), "10");
}

TEST_F(GCUpdateTest, ThePublicIPIsTakenOnlyInDottedFourPartForm) {
  Defines();
  // The order of the cases matters, since the address stays unset until one is accepted and a
  // later bad answer leaves it as it was. Having four parts is not enough: 1234.678.012.4567 is
  // refused.
  struct Case {
    const char* answer;
    const char* ip;  // after the answer; nullptr: still unset
  } cases[] = {{"1.2.3", nullptr},
               {"1234.678.012.4567", nullptr},
               {"10.20.30.40", "10.20.30.40"},
               {"not an ip", "10.20.30.40"}};
  GCUpdate& u = Update();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    www.Write("ip.txt", c.answer);
    u.InitClientPublicIP(server->host_port(), "/ip.txt");
    FramesUntil([&] { return host::GCHttpGroup::Instance().GetWaitRequestCnt() == 0; });
    if (c.ip)
      EXPECT_EQ(u.ClientPublicIP(), c.ip);
    else
      EXPECT_FALSE(u.ClientPublicIP());
  }
}

TEST_F(GCUpdateTest, TheIOToolNameIsTheMachineNameOrTheDeviceAndProcess) {
  Defines();
  GCUpdate& u = Update();
  // Until a machine name is set, the tool name is the device name and the process id joined by a
  // dot, so two processes on one device get different names.
  EXPECT_EQ(u.GetIOToolName(),
            engine::Application::Instance().device().name + "." + std::to_string(getpid()));
  u.SetMachineName("bench-3");
  EXPECT_EQ(u.GetIOToolName(), "bench-3");
  EXPECT_EQ(u.HostVersion(), 98);
  EXPECT_EQ(u.OperatingSystem(), "Android");
}

}  // namespace
}  // namespace gctest
