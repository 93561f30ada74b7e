// What the script module Host exposes in a full client, compared with the checked-in table
// of names its classes promise (sdk/host_names.txt), and its docstrings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace gctest {
namespace {

struct Report {
  std::vector<std::string> missing, unlisted, undocumented;
  int checked = -1;
  std::string out;
};

// Runs the checker script in gchost on a package with nothing but the interpreter's library;
// table replaces the checked-in table when given.
Report Check(const std::string& table = "") {
  TempDir app, data;
  std::filesystem::create_directories(app.File("resources"));
  std::filesystem::copy_file(BinaryDir() + "/sample_app/resources/py4a.bytes",
                             app.File("resources/py4a.bytes"));
  if (table.empty())
    unsetenv("HOST_NAMES_TABLE");
  else
    setenv("HOST_NAMES_TABLE", table.c_str(), 1);
  ProcessResult r =
      RunProcess({GchostPath(), "--app", app.path(), "--data", data.path(), "--frame-ms", "16",
                  "--frames", "100", "--script", SourceDir() + "/tests/e2e/scripts/host_names.py"});
  Report rep;
  rep.out = r.out;
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("missing: ", 0) == 0) rep.missing.push_back(line.substr(9));
    if (line.rfind("unlisted: ", 0) == 0) rep.unlisted.push_back(line.substr(10));
    if (line.rfind("undocumented: ", 0) == 0) rep.undocumented.push_back(line.substr(14));
    if (line.rfind("host names: checked ", 0) == 0) rep.checked = std::stoi(line.substr(20));
  }
  return rep;
}

std::string NameList(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += "\n  " + n;
  return s;
}

// Every name the table promises is bound, everything under Host is in the table (so that the
// table and the stubs made from it are the whole surface), and every operation and property
// of Host and of the engine module says in its docstring what it does.
TEST(HostNames, HostHasEveryPromisedNameAndEveryOperationIsDocumented) {
  Report rep = Check();
  EXPECT_GT(rep.checked, 400) << "the table was not read:\n" << rep.out;
  EXPECT_TRUE(rep.missing.empty()) << "Host lacks:" << NameList(rep.missing);
  EXPECT_TRUE(rep.unlisted.empty()) << "not in the table:" << NameList(rep.unlisted);
  EXPECT_TRUE(rep.undocumented.empty()) << "no docstring:" << NameList(rep.undocumented);
}

// The checker itself: a name or class that Host lacks is named, each once, and so is a class
// of Host that the table leaves out.
TEST(HostNames, AMissingNameOrClassIsNamed) {
  TempDir dir;
  dir.Write("table.txt",
            "# a comment\n[clock]\nGCTime: UpdateCnt NoSuchOperation\n"
            "NoSuchClass:\nGCIO: WriteLine  # trailing comment\nNoSuchHelper: Run\n");
  Report rep = Check(dir.File("table.txt"));
  EXPECT_EQ(rep.missing,
            (std::vector<std::string>{"GCTime.NoSuchOperation", "NoSuchClass", "NoSuchHelper.Run"}))
      << rep.out;
  EXPECT_EQ(rep.checked, 8) << rep.out;
  EXPECT_NE(std::find(rep.unlisted.begin(), rep.unlisted.end(), "GCNet"), rep.unlisted.end())
      << rep.out;
  EXPECT_EQ(std::find(rep.unlisted.begin(), rep.unlisted.end(), "GCIO"), rep.unlisted.end())
      << rep.out;
}

}  // namespace
}  // namespace gctest
