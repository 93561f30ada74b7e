/*
 * Runs the real gchost program as a child process and judges it by exit status, console output and
 * the files left in its data folder. The fixture tests use a minimal package and cover the log,
 * start-up failures and bad arguments. The script tests use the full sample package, since they
 * need its Python library. A status of 0 means a normal end, 1 a failed script, 2 bad arguments
 * and 4 a stopped start-up. Several tests start gchost twice on one data folder, so the order of
 * their runs matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/net/server_process.h"
#include "tests/net/test_certs.h"
#include "tests/support/read_only.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace {

using gctest::RunProcess;
using gctest::TempDir;

// The lines of out that start with prefix.
std::vector<std::string> LinesStartingWith(const std::string& out, const std::string& prefix) {
  // A hit counts only at the start of the text or right after a line break, so a prefix in the
  // middle of a line is passed over. If the last line has no line break, find gives npos and
  // substr simply takes the rest.
  std::vector<std::string> lines;
  for (size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1)) {
    if (at == 0 || out[at - 1] == '\n') lines.push_back(out.substr(at, out.find('\n', at) - at));
  }
  return lines;
}

// A package with nothing but the interpreter's library, which the start-up needs.
class GchostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(app.File("resources"));
    std::filesystem::copy_file(gctest::BinaryDir() + "/sample_app/resources/py4a.bytes",
                               app.File("resources/py4a.bytes"));
  }
  // Extra options go after the standard ones. The bad-argument cases rely on this: a second --app
  // or --data must take effect over the valid one before it.
  std::vector<std::string> Args(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {
        gctest::GchostPath(), "--app", app.path(),   "--data", data.path(),
        "--frames",           "30",    "--frame-ms", "16"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  }
  gctest::ProcessResult Run(std::vector<std::string> extra = {}) {
    return RunProcess(Args(std::move(extra)));
  }
  // Both folders last for the whole test, so a second Run finds the log and marker files of the
  // first.
  TempDir app, data;
};

TEST_F(GchostTest, FirstRunCreatesTheIntroMarkerAndTheLog) {
  auto r = Run();
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(data.Exists("play_cg.json"));
  std::string log = data.Read("gc_output.txt");
  // The log must begin with the pointer size, for example "void* :8" in a 64-bit build. Taking
  // sizeof here presumes that the tests and gchost are built for the same width.
  EXPECT_EQ(log.rfind("void* :" + std::to_string(sizeof(void*)) + "\n", 0), 0u) << log;
  // No intro video in this package: the failure is logged and start-up goes on.
  EXPECT_NE(log.find("GE_EXC the intro video 'start.mp4' did not play (cannot open"),
            std::string::npos);
  auto again = Run();
  ASSERT_EQ(again.exit_code, 0) << again.out;
  std::string log2 = data.Read("gc_output.txt");
  // The second run appends to the log, so the search starts at the old length and sees only the
  // new lines. The marker file from the first run keeps the intro from being tried again.
  EXPECT_EQ(log2.find("the intro video", log.size()), std::string::npos);
}

TEST_F(GchostTest, ALogOverTheLimitIsRotatedAtStart) {
  // One byte more than 100 * 1024. The old content must move whole to the second file, and the new
  // log must start from its usual first line.
  std::string big(102401, 'x');
  data.Write("gc_output.txt", big);
  auto r = Run();
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(data.Read("gc_output_old.txt"), big);
  EXPECT_EQ(data.Read("gc_output.txt").rfind("void* :", 0), 0u);
}

TEST_F(GchostTest, LogStdoutEchoesTheHostLog) {
  auto r = Run({"--log-stdout"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("void* :"), std::string::npos) << r.out;
}

TEST_F(GchostTest, AStartUpStoppedByAnErrorEndsTheRunWithOneLineAndStatusFour) {
  // Takes away the one resource that SetUp provided, which start-up cannot do without.
  std::filesystem::remove(app.File("resources/py4a.bytes"));
  auto r = Run();
  EXPECT_EQ(r.exit_code, 4) << r.out;
  // Comparing whole vectors also demands that there is exactly one such line, so the error is not
  // reported twice.
  EXPECT_EQ(LinesStartingWith(r.out, "gchost: "),
            std::vector<std::string>{"gchost: the start-up stopped: built-in resource py4a is "
                                     "missing"})
      << r.out;
  // The stop order still ran: the log was closed with the reason and its stack in it.
  std::string log = data.Read("gc_output.txt");
  EXPECT_NE(log.find("built-in resource py4a is missing\n  at "), std::string::npos) << log;
}

TEST_F(GchostTest, AReadOnlyDataFolderIsSaidAndFailsTheRun) {
  // The first run, still allowed to write, creates the log. The second then meets an existing file
  // that it may not open, and its content can be compared afterwards.
  auto first = Run();
  ASSERT_EQ(first.exit_code, 0) << first.out;
  const std::string log = data.Read("gc_output.txt");
  gctest::ReadOnlyFolder read_only(data.path());
  // Gives no command where the system offers no way to enforce the restriction, and then the test
  // is skipped. The log echo is switched on because the log file itself cannot show anything in
  // this run.
  auto command = read_only.Command(Args({"--log-stdout"}));
  if (!command) GTEST_SKIP() << "no way here to keep a child from writing into a folder";
  auto r = RunProcess(*command);
  EXPECT_EQ(r.exit_code, 4) << r.out;
  const std::string open_failed =
      "Failed to open the log '" + data.File("gc_output.txt") + "': Permission denied";
  EXPECT_EQ(LinesStartingWith(r.out, "Failed to open the log"),
            std::vector<std::string>{open_failed})
      << r.out;
  // The log still echoes, and one line says why nothing ran.
  EXPECT_NE(r.out.find("void* :" + std::to_string(sizeof(void*)) + "\n"), std::string::npos)
      << r.out;
  std::vector<std::string> reason = LinesStartingWith(r.out, "gchost: the start-up stopped: ");
  // Stops here unless there is exactly one reason, since reason[0] is read next.
  ASSERT_EQ(reason.size(), 1u) << r.out;
  EXPECT_NE(reason[0].find("Permission denied"), std::string::npos) << reason[0];
  // The failed run must leave the earlier log as it was, neither emptied nor extended.
  EXPECT_EQ(data.Read("gc_output.txt"), log);
}

TEST_F(GchostTest, BadArgumentsGiveOneLineAndStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Each entry pairs the added arguments with a part of the message that must name the problem.
  // They cover malformed numbers, values below the minimum, missing values and paths that do not
  // exist.
  const Case cases[] = {
      {{"--frames", "x"}, "--frames needs a whole number"},
      {{"--frame-ms", "0"}, "--frame-ms needs a whole number"},
      {{"--bogus"}, "unknown argument '--bogus'"},
      {{"--app", "/nonexistent/app"}, "is not a folder"},
      {{"--data", "/nonexistent/a/b"}, "is missing and so is its parent folder"},
      {{"--frames"}, "missing value after --frames"},
      {{"--ca-file", "/nonexistent/ca.pem"}, "CA file '/nonexistent/ca.pem' is not a file"},
      {{"--seed", "-1"}, "--seed needs a whole number of at least 0, not '-1'"},
      {{"--audio-out", "/nonexistent/a/heard.wav"}, "failed to create the audio output"},
      {{"--snapshot", "a.png"}, "--snapshot needs FRAME:FILE.png"},
      {{"--snapshot", "0:a.png"}, "--snapshot needs FRAME:FILE.png with FRAME at least 1"},
      {{"--snapshot", "3:"}, "--snapshot needs FRAME:FILE.png"},
      {{"--snapshot-size", "640"}, "--snapshot-size needs WxH"},
      {{"--snapshot-size", "0x480"}, "--snapshot-size needs WxH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    auto r = Run(c.args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    // Exactly one line break means that the message stands alone, with no usage text or further
    // errors after it.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  }
}

TEST(GchostCli, HelpAndVersion) {
  // Neither option needs the package or data folder, so gchost is run directly without the
  // fixture's arguments.
  auto help = RunProcess({gctest::GchostPath(), "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("usage: gchost --app DIR --data DIR"), std::string::npos);
  EXPECT_NE(help.out.find("--ca-file FILE"), std::string::npos);
  auto version = RunProcess({gctest::GchostPath(), "--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_NE(version.out.find("2020062309"), std::string::npos);
}

}  // namespace

namespace {

// A script run on the sample package: the interpreter comes from the installed library.
TEST(GchostScript, ProbeScriptRunsOnTheInstalledInterpreterAndQuits) {
  TempDir data;
  auto r = RunProcess({gctest::GchostPath(), "--app", gctest::BinaryDir() + "/sample_app", "--data",
                       data.path(), "--frame-ms", "16", "--frames", "200", "--script",
                       gctest::SourceDir() + "/tests/e2e/scripts/probe.py"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("probe: round trip True"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("probe: frames 2 to 6"), std::string::npos) << r.out;
  // The interpreter's library is unpacked into the data folder, and sys.path must hold just its
  // two folders and the script folder pycode, in that order. A path from the machine's own Python
  // would break the match.
  std::string python = data.path() + "/internal/python/lib/python3.11";
  EXPECT_NE(r.out.find("probe: sys.path ['" + python + "', '" + python + "/lib-dynload', '" +
                       data.path() + "/pycode']"),
            std::string::npos)
      << r.out;
  std::string log = data.Read("gc_output.txt");
  size_t home = log.find("PYTHON_HOME_TEST " + data.path() + "/internal/python");
  size_t install = log.find("Install Python: " + data.path() + "/internal/python");
  size_t pythonhome = log.find("PYTHONHOME :" + data.path() + "/internal/python");
  // A line that is not found has position npos, the largest value. A missing first or second line
  // therefore fails one of the two comparisons, but a missing third would pass both, which is why
  // it is checked by itself.
  EXPECT_LT(home, install) << log;
  EXPECT_LT(install, pythonhome) << log;
  EXPECT_NE(pythonhome, std::string::npos) << log;
}

// What a script author expects of Python: UTF-8 text on the console and in file names, and a
// child interpreter that starts on its own library.
TEST(GchostScript, ScriptsGetUtf8TextAndAWorkingChildInterpreter) {
  TempDir data, scripts;
  // The script opens its file without naming an encoding, so the text comes out right only if
  // UTF-8 is the interpreter's default. The file is placed beside the script, where scripts.Read
  // can find it. The child is the system's Python importing a library module, which would go wrong
  // if it were pointed at gchost's library.
  scripts.Write("text.py",
                "import os, subprocess, sys\n"
                "print('probe: \u7f51\u7edc')\n"
                "with open(os.path.join(os.path.dirname(__file__), '\u7f51.txt'), 'w') as f:\n"
                "    f.write('\u6587')\n"
                "child = subprocess.run(['/usr/bin/python3', '-c', 'import json'])\n"
                "print('probe: child', child.returncode, 'PYTHONHOME' in os.environ)\n"
                "print('probe: executable', sys.executable)\n");
  auto r = RunProcess({gctest::GchostPath(), "--app", gctest::BinaryDir() + "/sample_app", "--data",
                       data.path(), "--frame-ms", "16", "--frames", "5", "--script",
                       scripts.File("text.py")});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // The expected text is given as raw UTF-8 bytes, so a console or file name in another encoding
  // cannot match.
  EXPECT_NE(r.out.find("probe: \xe7\xbd\x91\xe7\xbb\x9c\n"), std::string::npos) << r.out;
  EXPECT_EQ(scripts.Read("\xe7\xbd\x91.txt"), "\xe6\x96\x87");
  // The test's own environment may already set PYTHONHOME. The script must see the same state as
  // before, so the expected word is worked out here in Python's spelling of a truth value.
  std::string home_before = std::getenv("PYTHONHOME") ? "True" : "False";
  EXPECT_NE(r.out.find("probe: child 0 " + home_before + "\n"), std::string::npos) << r.out;
  // canonical resolves symbolic links, because the build folder may be reached through one while
  // the reported path is the real one.
  EXPECT_NE(r.out.find("probe: executable " +
                       std::filesystem::canonical(gctest::GchostPath()).string() + "\n"),
            std::string::npos)
      << r.out;
}

TEST(GchostScript, AScriptThatFailsEndsTheRunWithItsTraceback) {
  TempDir data, scripts;
  scripts.Write("bad.py", "import Host\nraise ValueError('probe failed on purpose')\n");
  auto r = RunProcess({gctest::GchostPath(), "--app", gctest::BinaryDir() + "/sample_app", "--data",
                       data.path(), "--frame-ms", "16", "--frames", "50", "--script",
                       scripts.File("bad.py")});
  // A failing script has its own status, 1, and the traceback must reach the console and not only
  // the log.
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_NE(r.out.find("ValueError: probe failed on purpose"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// A script's HTTPS access from gchost: the server's CA is trusted when --ca-file names it
// or when the package holds it as "cacert.pem"; the option wins over the package.
TEST(GchostHttps, TheCaFileOptionThenThePackageBundleVerifyServers) {
  gctest::TestCerts certs;
  // A fatal failure inside a helper returns only from that helper, so the macro is needed to stop
  // the test as well. Only "ca" signs the server's certificate; "stranger" is a valid authority
  // that vouches for nothing here.
  ASSERT_NO_FATAL_FAILURE(certs.MakeCa("ca"));
  ASSERT_NO_FATAL_FAILURE(certs.MakeCa("stranger"));
  // The certificate names the IP address because the script connects by address, and a host name
  // would not match it.
  ASSERT_NO_FATAL_FAILURE(certs.MakeServer("server", "ca", "IP:127.0.0.1", "1"));
  TempDir www, scripts;
  www.Write("file", "content over TLS");
  std::vector<std::string> args = {"--root", www.path()};
  for (const std::string& a : certs.ServerArgs("server")) args.push_back(a);
  gctest::ServerProcess server("http_server.py", args);
  ASSERT_GT(server.port(), 0);
  // With ErrorAsResponse set, a refused certificate arrives through the same callback as a good
  // answer. The script therefore prints one "fetch: " line and quits with 0 either way, and only
  // the text tells the outcomes apart.
  scripts.Write("fetch.py", R"(import Engine
import Host

def answer(b):
    print("fetch: " + bytes(b.GetBytes()).decode())
    Engine.Quit(0)

r = Host.GCHttpGroup.Instance.HttpsAccess(")" +
                                server.host_port() +
                                R"(", "/file", None)
r.ErrorAsResponse = True
r.AfterResponse = answer
)");
  struct Case {
    const char* what;
    const char* ca_file;     // for --ca-file; nullptr: not given
    const char* package_ca;  // the package's cacert.pem; nullptr: none
    const char* says;
  } const cases[] = {
      {"neither: the system's store", nullptr, nullptr, "certificate"},
      {"--ca-file", "ca", nullptr, "content over TLS"},
      {"package bundle", nullptr, "ca", "content over TLS"},
      {"--ca-file wins", "stranger", "ca", "certificate"},
  };
  // Each case gets its own copy of the package and an empty data folder, so a bundle added for one
  // case cannot help a later one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir app, data;
    std::filesystem::copy(gctest::BinaryDir() + "/sample_app", app.path(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    if (c.package_ca)
      app.Write("resources/cacert.pem", certs.dir.Read(std::string(c.package_ca) + ".pem"));
    // The frame limit only bounds a request that never answers, as the script quits as soon as it
    // has a reply.
    std::vector<std::string> argv = {gctest::GchostPath(),
                                     "--app",
                                     app.path(),
                                     "--data",
                                     data.path(),
                                     "--frames",
                                     "3000",
                                     "--script",
                                     scripts.File("fetch.py")};
    if (c.ca_file) {
      argv.push_back("--ca-file");
      argv.push_back(certs.Pem(c.ca_file));
    }
    auto r = RunProcess(argv);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    size_t line = r.out.find("fetch: ");
    ASSERT_NE(line, std::string::npos) << r.out;
    // Looks only within the "fetch: " line, because a word such as "certificate" could also turn
    // up elsewhere in the output.
    EXPECT_NE(r.out.substr(line, r.out.find('\n', line) - line).find(c.says), std::string::npos)
        << r.out;
  }
}

}  // namespace
