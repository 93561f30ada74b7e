// The sample client end to end: gchost on the sample package against the sample update
// server and the game server simulator on loopback, with the tree that tools/ builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "tests/net/server_process.h"
#include "tests/support/read_only.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace {

using gctest::ProcessResult;
using gctest::RunProcess;
using gctest::ServerProcess;
using gctest::TempDir;

// Runs the whole update path with real processes: SetUp starts an HTTP server and a game server
// and builds a signed release tree that is given both addresses, then a test runs gchost on it one
// or more times. The data folder outlives a run, so a later run shows what is reused and what is
// fetched again. The HTTP server's request log grows over the runs of a test, so expected request
// counts are totals since SetUp. Tests that need a fresh installation empty the data folder
// themselves and keep the servers.
constexpr const char* kRelease = "Develop/Client/Build/sample_logic/2020070100/";

// GoogleTest builds a new fixture for each test, so the folders, signing key, servers and request
// log are not shared between tests.
class SampleUpdateTest : public ::testing::Test {
 protected:
  // The order matters: the tree builder takes the addresses of both servers and the key file, so
  // the servers must be up and the key written before it runs. A failed ASSERT here also keeps the
  // test body from running.
  void SetUp() override {
    update = std::make_unique<ServerProcess>(
        "http_server.py",
        std::vector<std::string>{"--root", www.path(), "--log", logs.File("requests.log")});
    game = std::make_unique<ServerProcess>("game_server.py");
    std::string tools = gctest::SourceDir() + "/tools/";
    ProcessResult key =
        RunProcess({"/usr/bin/python3", tools + "update_signing.py", "keygen", keys.File("k.pem")});
    ASSERT_EQ(key.exit_code, 0) << key.out;
    ProcessResult tree =
        RunProcess({"/usr/bin/python3", tools + "build_update_tree.py", "--www", www.path(),
                    "--update-host", update->host_port(), "--key", keys.File("k.pem"), "--app",
                    gctest::BinaryDir() + "/sample_app", "--app-out", app.path(), "--game-server",
                    game->host_port()});
    ASSERT_EQ(tree.exit_code, 0) << tree.out;
  }
  // Real time, as a player runs; a run that stops early ends after max_frames.
  std::vector<std::string> Args(int max_frames = 1200, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {
        gctest::GchostPath(),      "--app", app.path(), "--data", data.path(), "--frames",
        std::to_string(max_frames)};
    // The extra arguments go last, after the shared ones and the frame limit.
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  }
  ProcessResult Run(int max_frames = 1200) { return RunProcess(Args(max_frames)); }
  // Counts occurrences of a piece of text in the log of all runs so far. Callers end the text with
  // a delimiter where a longer name could match too: "client_update_info_table.bin?" does not
  // count requests for the ".bin.sig" file beside it.
  int Requested(const std::string& path) const {
    // A log that does not exist counts as zero requests.
    std::string log = logs.Exists("requests.log") ? logs.Read("requests.log") : "";
    int n = 0;
    for (size_t at = log.find(path); at != std::string::npos; at = log.find(path, at + 1)) ++n;
    return n;
  }
  bool Has(const ProcessResult& r, const std::string& s) const {
    return r.out.find(s) != std::string::npos;
  }

  // Members are destroyed in reverse order, so the servers declared below go before the folders
  // they serve from and log to.
  TempDir www, logs, keys, app, data;
  std::unique_ptr<ServerProcess> update, game;
};

TEST_F(SampleUpdateTest, AFirstRunInstallsTheReleaseAndASecondRunDownloadsNothing) {
  ProcessResult first = Run();
  ASSERT_EQ(first.exit_code, 0) << first.out << data.Read("gc_output.txt");
  EXPECT_TRUE(Has(first, "4 of 4 files to download")) << first.out;
  EXPECT_TRUE(Has(first, "files installed: 4")) << first.out;
  EXPECT_TRUE(Has(first, "logged in as sample_player")) << first.out;
  EXPECT_TRUE(Has(first, "messages sent 2, received 2")) << first.out;
  EXPECT_EQ(data.Read("last_release_number"), "2020070100");
  EXPECT_TRUE(data.Exists("pycode/Download.pyc"));
  EXPECT_TRUE(data.Exists("pycode/SampleGame.py"));
  EXPECT_EQ(data.Read("sample_data/notice.txt"),
            "The sample release brings a world, its terrain and this notice.\n");
  // The size is 786432 bytes; a truncated download would fail here even if the file exists.
  EXPECT_EQ(std::filesystem::file_size(data.File("sample_data/terrain.bin")), 768u * 1024u);
  EXPECT_FALSE(data.Read("client_update_info_table.bin").empty());
  for (int step : {10, 20, 30, 40, 50})
    EXPECT_EQ(Requested("join_step=" + std::to_string(step) + "&"), 1) << step;
  EXPECT_EQ(Requested("client_update_info_table.bin?"), 1);

  ProcessResult second = Run();
  ASSERT_EQ(second.exit_code, 0) << second.out;
  EXPECT_TRUE(Has(second, "0 of 4 files to download")) << second.out;
  EXPECT_TRUE(Has(second, "messages sent 2, received 2")) << second.out;
  // The total stays at 1 while the head's rises to 2: the second run asks for the small head again
  // but does not fetch the table a second time.
  EXPECT_EQ(Requested("client_update_info_table.bin?"), 1);
  EXPECT_EQ(Requested("client_update_info_head.bin?"), 2);
  EXPECT_EQ(Requested("files/terrain.bin"), 1);
  // Join steps are reported once per installation.
  EXPECT_EQ(Requested("join_step=20&"), 1);
}

// The installed files are checked on disk, not only in the downloader's records: a file
// that went missing or whose content changed is downloaded again, and only those.
TEST_F(SampleUpdateTest, AMissingOrCorruptedInstalledFileIsDownloadedAgain) {
  ProcessResult first = Run();
  ASSERT_EQ(first.exit_code, 0) << first.out;
  // Both contents are kept before the damage, so that the repaired files can be compared byte for
  // byte.
  const std::string terrain = data.Read("sample_data/terrain.bin");
  const std::string notice = data.Read("sample_data/notice.txt");
  std::filesystem::remove(data.File("sample_data/notice.txt"));
  {
    // One byte flipped in place: same size, same time stamp order, other content.
    std::fstream f(data.File("sample_data/terrain.bin"),
                   std::ios::in | std::ios::out | std::ios::binary);
    // Opening for both reading and writing keeps the existing content, where writing alone would
    // truncate the file. The exclusive or with 0x40 changes one bit, so the new byte differs from
    // the old one whatever its value.
    f.seekp(1000);
    f.put(static_cast<char>(terrain[1000] ^ 0x40));
  }
  ProcessResult second = Run();
  ASSERT_EQ(second.exit_code, 0) << second.out;
  EXPECT_TRUE(Has(second, "2 of 4 files to download")) << second.out;
  EXPECT_TRUE(Has(second, "files installed: 2")) << second.out;
  EXPECT_EQ(data.Read("sample_data/terrain.bin"), terrain);
  EXPECT_EQ(data.Read("sample_data/notice.txt"), notice);
  // One request from the first run and one from the repair; the untouched world.json stays at one.
  EXPECT_EQ(Requested("files/terrain.bin"), 2);
  EXPECT_EQ(Requested("files/world.json"), 1);
}

// A download that fails (its file cannot be written, or its answer is corrupt) ends the run
// without recording the file, also when an old copy stays in place; the next run fetches it.
TEST_F(SampleUpdateTest, AFailedDownloadIsNotRecordedAndTheNextRunFetchesIt) {
  const std::string target = data.File("sample_data/terrain.bin");
  // Each case pairs a way to make the terrain download fail with the step that lets the next run
  // succeed. In the first, a folder with an entry in it stands where the file should go, and
  // mending removes it.
  struct Case {
    const char* name;
    std::function<void()> break_it;
    std::function<void()> mend_it;
  } cases[] = {
      {"file cannot be written",
       [&] { std::filesystem::create_directories(target + "/in_the_way"); },
       [&] { std::filesystem::remove_all(target); }},
      {"answer corrupt, an old copy in place",
       [&] {
         data.Write("sample_data/terrain.bin", "an older terrain");
         // The fault is set for one request, so it is used up by the failing run and mend_it has
         // nothing to do. A failed ASSERT in this lambda leaves the lambda, not the test.
         ASSERT_EQ(update->Ask(std::string(R"({"cmd":"fault","path":"/)") + kRelease +
                               R"(files/terrain.bin","corrupt":7,"times":1})"),
                   "ok");
       },
       [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptying the folder drops the manifest and files of the previous case. It must come before
    // break_it, which places its obstacle or old copy in this same folder.
    std::filesystem::remove_all(data.path());
    std::filesystem::create_directories(data.path());
    c.break_it();
    ProcessResult failed = Run();
    EXPECT_EQ(failed.exit_code, 3) << failed.out;
    EXPECT_TRUE(Has(failed, "download failed: terrain.bin")) << failed.out;
    EXPECT_FALSE(Has(failed, "installed terrain.bin")) << failed.out;
    // One failed file does not discard the others: notice.txt is installed and recorded, which is
    // why the next run has just one of four files to download.
    EXPECT_TRUE(Has(failed, "installed notice.txt")) << failed.out;
    std::string manifest = data.Read("download_manifest.txt");
    EXPECT_NE(manifest.find("notice.txt\t"), std::string::npos) << manifest;
    // Searched without the tab, so that the name may not appear in the manifest in any form.
    EXPECT_EQ(manifest.find("terrain.bin"), std::string::npos) << manifest;

    c.mend_it();
    ProcessResult again = Run();
    ASSERT_EQ(again.exit_code, 0) << again.out;
    EXPECT_TRUE(Has(again, "1 of 4 files to download")) << again.out;
    EXPECT_TRUE(Has(again, "installed terrain.bin")) << again.out;
    EXPECT_EQ(std::filesystem::file_size(target), 768u * 1024u);
    EXPECT_NE(data.Read("download_manifest.txt").find("terrain.bin\t"), std::string::npos);
  }
}

TEST_F(SampleUpdateTest, ATableWithABadOrMissingSignatureInstallsNothing) {
  // The name serves twice: as the trace label and as the last word of the expected log message, so
  // changing it changes what is checked.
  struct Case {
    const char* name;
    bool remove;
  } cases[] = {{"bad", false}, {"missing", true}};
  std::string sig = www.File(std::string(kRelease) + "client_update_info_table.bin.sig");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(data.path());
    std::filesystem::create_directories(data.path());
    if (c.remove)
      std::filesystem::remove(sig);
    else
      www.Write(std::string(kRelease) + "client_update_info_table.bin.sig", std::string(64, 'x'));
    // A refused table does not make gchost fail, so the run is expected to end with code 0 and the
    // refusal is looked for in the log. A lower frame limit is enough, as there is no installation
    // to wait for.
    ProcessResult r = Run(240);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    std::string log = data.Read("gc_output.txt");
    EXPECT_NE(log.find(std::string("GE_EXC, update table signature ") + c.name), std::string::npos)
        << log;
    EXPECT_FALSE(data.Exists("pycode/Download.pyc"));
    EXPECT_EQ(data.Read("client_update_info_table.bin"), "");
    EXPECT_FALSE(Has(r, "files to download")) << r.out;
  }
}

// A complete first run comes before the folder is locked, so the second run has an installation to
// start from and the failure comes from the lost write access alone.
TEST_F(SampleUpdateTest, AReadOnlyDataFolderWithAWritableInternalOneIsNoSilentSuccess) {
  TempDir internal;
  ProcessResult first = RunProcess(Args(1200, {"--internal", internal.path()}));
  ASSERT_EQ(first.exit_code, 0) << first.out;
  ASSERT_TRUE(Has(first, "logged in as sample_player")) << first.out;
  gctest::ReadOnlyFolder read_only(data.path());
  // With the log file in the locked folder, the messages are read from standard output instead.
  auto command = read_only.Command(Args(1200, {"--internal", internal.path(), "--log-stdout"}));
  if (!command) GTEST_SKIP() << "no way here to keep a child from writing into a folder";
  ProcessResult r = RunProcess(*command);
  EXPECT_EQ(r.exit_code, 3) << r.out;
  EXPECT_TRUE(Has(r, "Failed to open the log '" + data.File("gc_output.txt") + "'")) << r.out;
  EXPECT_TRUE(Has(r, "sample: cannot keep the release number: [Errno 13] Permission denied"))
      << r.out;
  EXPECT_FALSE(Has(r, "logged in as")) << r.out;
}

}  // namespace
