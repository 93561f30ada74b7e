/*
 * Starts the embedded interpreter inside the test process and checks which folders it runs on,
 * when its library is unpacked again, and what a script sees of text, child processes and failing
 * writes. GCPython is a single instance, so a test that starts it twice calls Stop in between, and
 * what carries over is the folders on disk. The log is the evidence for installs, read by counting
 * its "Install Python: " lines. Run and Eval work on the same __main__ dictionary, so a name
 * assigned in one Run can be read by a later Eval.
 */
#include "host/script/gc_python.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "engine/core/application.h"
#include "tests/script/python_fixture.h"

namespace gctest {
namespace {

namespace fs = std::filesystem;
using host::GCPython;

using PythonStart = PythonFixture;

TEST_F(PythonStart, InstallsLibraryAndRunsIsolatedOnThreeFolders) {
  StartPython();
  GCPython& p = GCPython::Instance();
  std::string home = internal.path() + "/python";
  EXPECT_EQ(p.python_install_path, home);
  EXPECT_EQ(p.python_lib_path, home + "/lib/python3.11");
  EXPECT_EQ(p.python_dll_path, home + "/lib/python3.11/lib-dynload");
  EXPECT_EQ(p.python_code_path, data.path() + "/pycode");
  std::string log = Log();
  EXPECT_NE(log.find("PYTHON_HOME_TEST " + home), std::string::npos);
  EXPECT_NE(log.find("Install Python: " + home), std::string::npos);
  EXPECT_NE(log.find("PYTHONHOME :" + home), std::string::npos);

  Run("import sys, json, struct, collections, re, traceback\n"
      "paths = list(sys.path)\n"
      "json_file = json.__file__\n"
      "re_file = re.__file__\n"
      "def found(name):\n"
      "    try:\n"
      "        __import__(name)\n"
      "        return True\n"
      "    except ImportError:\n"
      "        return False\n"
      "system_lib = found('turtle') or found('msgpack')\n");
  EXPECT_EQ(Eval<std::vector<std::string>>("paths"),
            (std::vector<std::string>{p.python_lib_path, p.python_dll_path, p.python_code_path}));
  // rfind with start 0 can match only at the beginning, so 0 means the file lies under that
  // folder. The closing slash fits because json and re are packages, each with a folder of its
  // own.
  EXPECT_EQ(Eval<std::string>("json_file").rfind(p.python_lib_path + "/json/", 0), 0u);
  EXPECT_EQ(Eval<std::string>("re_file").rfind(p.python_lib_path + "/re/", 0), 0u);
  // Neither a standard module that the resource leaves out nor an installed
  // package of the system is found.
  EXPECT_FALSE(Eval<bool>("system_lib"));
  EXPECT_EQ(Eval<int>("sys.flags.no_site"), 1);
}

TEST_F(PythonStart, InstalledClientIsNotInstalledAgain) {
  StartPython();
  GCPython::Instance().Stop();
  // A second unpacking would bring the file back.
  std::string home = internal.path() + "/python";
  fs::remove(home + "/lib/python3.11/textwrap.pyc");
  StartPython();
  EXPECT_EQ(Count(Log(), "Install Python: "), 1u);
  EXPECT_FALSE(fs::exists(home + "/lib/python3.11/textwrap.pyc"));
  Run("import json\nok = json.loads('[1]') == [1]\n");
  EXPECT_TRUE(Eval<bool>("ok"));
}

// The folder is unpacked again whenever it was not unpacked from this very
// resource.
TEST_F(PythonStart, FolderFromAnotherLibraryIsInstalledAfresh) {
  std::string home = internal.path() + "/python";
  // A record appended to the archive: a file "added.txt" at the top of the
  // tree.
  auto with_added_file = [&] {
    std::ofstream out(app.File("resources/py4a.bytes"), std::ios::binary | std::ios::app);
    const std::string name = "added.txt", content = "new";
    // A record is the negated name length, the name, the content size and the content: here -9,
    // nine name bytes, 3 and three content bytes, 20 bytes in all with the two 4-byte integers.
    int32_t header[] = {-static_cast<int32_t>(name.size())}, size[] = {3};
    out.write(reinterpret_cast<const char*>(header), 4).write(name.data(), name.size());
    out.write(reinterpret_cast<const char*>(size), 4).write(content.data(), content.size());
  };
  struct Case {
    const char* name;
    std::function<void()> before;  // what the folder holds and the host ships
  };
  // The order matters: the second case changes the archive for good, and the check after the loop
  // looks for the file it added.
  const Case cases[] = {
      {"an install of an older host, without a stamp",
       [&] {
         fs::create_directories(home + "/lib/python3.11");
         std::ofstream(home + "/lib/python3.11/json.py") << "raise ImportError('old')\n";
       }},
      {"a host built with another library",
       [&] {
         StartPython();
         GCPython::Instance().Stop();
         with_added_file();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(home);
    c.before();
    // Comes from no archive, so it disappears only if the old folder is cleared and not just
    // written over.
    std::ofstream(home + "/stale.txt") << "x";
    // Counted after before(), since the second case installs once itself. The log then holds 2
    // such lines, one from each case, and the start below makes it 3.
    size_t installs = Count(Log(), "Install Python: " + home);
    StartPython();
    EXPECT_EQ(Count(Log(), "Install Python: " + home), installs + 1);
    EXPECT_FALSE(fs::exists(home + "/stale.txt"));
    EXPECT_FALSE(fs::exists(home + "/lib/python3.11/json.py"));
    Run("import json\nok = json.loads('[1]') == [1]\n");
    EXPECT_TRUE(Eval<bool>("ok"));
    GCPython::Instance().Stop();
  }
  EXPECT_TRUE(fs::exists(home + "/added.txt"));
}

// A host that ships no library runs on a folder installed otherwise, as it is.
TEST_F(PythonStart, FolderWithoutResourceIsUsedAsItIs) {
  StartPython();
  GCPython::Instance().Stop();
  std::string home = internal.path() + "/python";
  fs::remove(app.File("resources/py4a.bytes"));
  std::ofstream(home + "/mine.txt") << "x";
  StartPython();
  EXPECT_EQ(Count(Log(), "Install Python: "), 1u);
  EXPECT_TRUE(fs::exists(home + "/mine.txt"));
}

TEST_F(PythonStart, UnwritableInternalFolderInstallsInPersistentFolder) {
  // Must precede StartPython, since the install path is chosen there. Nothing in the test creates
  // the folder "none"; the log check shows that it was tried, the path check that the persistent
  // folder took over.
  engine::Application::Instance().Configure(app.path(), data.path(), internal.path() + "/none");
  StartPython();
  EXPECT_EQ(GCPython::Instance().python_install_path, data.path() + "/python");
  EXPECT_NE(Log().find("PYTHON_HOME_TEST " + internal.path() + "/none/python"), std::string::npos);
}

TEST_F(PythonStart, MissingResourceLeavesNoFolderAndLogs) {
  fs::remove(app.File("resources/py4a.bytes"));
  // Installation errors reach the start-up chain, which logs them.
  EXPECT_THROW(GCPython::Instance().Start(), std::exception);
  EXPECT_FALSE(GCPython::Instance().IsRunning());
  EXPECT_FALSE(fs::exists(internal.path() + "/python"));
}

// Scripts see the Python they expect: text in UTF-8 whatever the locale, a
// child interpreter that starts on its own library, and a true sys.executable.
TEST_F(PythonStart, TextIsUtf8) {
  StartPython();
  std::string folder = data.path() + "/\xe6\x96\x87\xe4\xbb\xb6";  // "文件"
  fs::create_directories(folder);
  Run("folder = '" + folder + "'\n");
  // The C++ compiler turns the escapes into the characters themselves, so the script source holds
  // the text and not Python escapes. open() is given no encoding, which makes the write and the
  // read depend on the interpreter's default.
  Run("import locale, os, sys\n"
      "encodings = [sys.getfilesystemencoding(), sys.getdefaultencoding(),\n"
      "             sys.stdout.encoding, sys.stderr.encoding, sys.stdin.encoding,\n"
      "             locale.getpreferredencoding(False)]\n"
      "print('\u7f51\u7edc')\n"
      "with open(os.path.join(folder, '\u7f51\u7edc.txt'), 'w') as f:\n"
      "    f.write('\u7f51\u7edc')\n"
      "names = os.listdir(folder)\n"
      "with open(os.path.join(folder, names[0])) as f:\n"
      "    back = f.read()\n");
  EXPECT_EQ(Eval<int>("sys.flags.utf8_mode"), 1);
  for (const std::string& e : Eval<std::vector<std::string>>("encodings")) EXPECT_EQ(e, "utf-8");
  std::string text = "\xe7\xbd\x91\xe7\xbb\x9c";  // "网络"
  // Read back in C++ as raw bytes, because a wrong encoding used for both writing and reading in
  // Python would cancel out in back.
  std::ifstream in(folder + "/" + text + ".txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
  EXPECT_EQ(Eval<std::string>("back"), text);
  EXPECT_EQ(Eval<std::string>("folder"), folder);
}

TEST_F(PythonStart, ChildInterpreterStartsOnItsOwnLibrary) {
  // Taken before the start, so that a PYTHONHOME left in the environment by the host would show. A
  // child inherits it, and /usr/bin/python3 would then look for its library in the client's
  // folder.
  const char* before = std::getenv("PYTHONHOME");
  StartPython();
  Run("import os, subprocess, sys\n"
      "code = 'import json, sys; print(sys.prefix)'\n"
      "child = subprocess.run(['/usr/bin/python3', '-c', code], capture_output=True, text=True)\n"
      "home = os.environ.get('PYTHONHOME')\n");
  EXPECT_EQ(Eval<int>("child.returncode"), 0) << Eval<std::string>("child.stderr");
  EXPECT_EQ(Eval<std::string>("child.stdout"), "/usr\n");
  EXPECT_EQ(Eval<std::string>("home or ''"), before ? before : "");
  EXPECT_EQ(Eval<std::string>("sys.executable"), fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(Eval<std::string>("sys.prefix"), GCPython::Instance().python_install_path);
}

// A default action of these signals would end the whole client.
TEST_F(PythonStart, WritesThatFailRaiseInTheScript) {
  StartPython();
  struct Case {
    const char* name;
    const char* code;
  };
  // A write to a pipe without a reader sends SIGPIPE, and one past RLIMIT_FSIZE sends SIGXFSZ; if
  // the process outlives them, write reports EPIPE or EFBIG. With the limit at 4, b'1234' fills it
  // exactly and b'5' is the first byte beyond, and buffering=0 sends each write straight to the
  // kernel. The limit holds for the whole process, so finally restores it; keeping the hard limit
  // is what lets the soft one rise again.
  const Case cases[] = {
      {"a closed pipe",
       "r, w = os.pipe()\n"
       "os.close(r)\n"
       "try:\n"
       "    os.write(w, b'x')\n"
       "except BrokenPipeError:\n"
       "    raised = True\n"
       "os.close(w)\n"},
      {"past the file size limit",
       "limits = resource.getrlimit(resource.RLIMIT_FSIZE)\n"
       "resource.setrlimit(resource.RLIMIT_FSIZE, (4, limits[1]))\n"
       "try:\n"
       "    with open(os.path.join(folder, 'big'), 'wb', buffering=0) as f:\n"
       "        f.write(b'1234')\n"
       "        f.write(b'5')\n"
       "except OSError as e:\n"
       "    raised = e.errno == errno.EFBIG\n"
       "finally:\n"
       "    resource.setrlimit(resource.RLIMIT_FSIZE, limits)\n"},
  };
  Run("folder = '" + data.path() + "'\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(std::string("import errno, os, resource\nraised = False\n") + c.code);
    EXPECT_TRUE(Eval<bool>("raised"));
  }
}

}  // namespace
}  // namespace gctest
