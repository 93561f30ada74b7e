/*
 * Runs the static file, path and hash helpers of BaseHelp against real folders made by TempDir,
 * then compares what is left on disk or returned with exact expected values. Tree turns a folder
 * into a set of relative names, which lets the copy and clear tests compare whole folder
 * structures at once. The walk and path tests are tables of cases run in a loop, with SCOPED_TRACE
 * naming the case that failed. The project path test is the one that depends on shared state: it
 * configures the engine's Application singleton before asking for paths.
 */
#include "host/frame/base_help.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using host::BaseHelp;
using host::ScanPathResult;

// Every file and folder under root, relative, folders ending in "/".
std::set<std::string> Tree(const std::string& root) {
  // The directory iterator gives entries in no specified order, so a sorted set is what makes two
  // trees comparable.
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).generic_string();
    // The trailing slash keeps an empty folder distinct from a file of the same name.
    out.insert(e.is_directory() ? rel + "/" : rel);
  }
  return out;
}

TEST(BaseHelpTest, ScanResultsSteerTheWalk) {
  gctest::TempDir root;
  for (const char* f : {"a.txt", "b.txt", "d1/x.txt", "d1/sub/w.txt", "d2/y.txt", "d3/z.txt"})
    root.Write(f, f);
  struct Case {
    const char* name;
    const char* stop_at;  // the path that gets the result below; the others get none
    ScanPathResult result;
    std::vector<std::string> visited;
  };
  // The lists are compared in order, so they also fix the walk: the files of a folder come before
  // its subfolders, and a subfolder is finished before its next sibling starts. A folder is
  // reported before its result takes effect, which is why "D d1" and "D d2" still appear in the
  // cases that skip them.
  const Case cases[] = {
      {"all",
       "",
       ScanPathResult::none,
       {"F a.txt", "F b.txt", "D d1", "F d1/x.txt", "D d1/sub", "F d1/sub/w.txt", "D d2",
        "F d2/y.txt", "D d3", "F d3/z.txt"}},
      {"file_return ends the folder", "a.txt", ScanPathResult::file_return, {"F a.txt"}},
      {"file_return in a subfolder ends only it",
       "d1/x.txt",
       ScanPathResult::file_return,
       {"F a.txt", "F b.txt", "D d1", "F d1/x.txt", "D d2", "F d2/y.txt", "D d3", "F d3/z.txt"}},
      {"dir_continue skips one folder",
       "d1",
       ScanPathResult::dir_continue,
       {"F a.txt", "F b.txt", "D d1", "D d2", "F d2/y.txt", "D d3", "F d3/z.txt"}},
      {"dir_return skips the rest of the level",
       "d2",
       ScanPathResult::dir_return,
       {"F a.txt", "F b.txt", "D d1", "F d1/x.txt", "D d1/sub", "F d1/sub/w.txt", "D d2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> visited;
    auto handler = [&](const char* kind) {
      // One factory serves both callbacks. The kind is copied because it is a parameter of the
      // outer lambda and would be gone by the time the walk calls back; the rest outlives the walk
      // and is held by reference.
      return [&, kind](const std::string& path) {
        // The extra 1 drops the separator after the root: with root "/r", the path "/r/d1/x.txt"
        // is cut at 3 and gives "d1/x.txt".
        std::string rel = path.substr(root.path().size() + 1);
        visited.push_back(std::string(kind) + " " + rel);
        return rel == c.stop_at ? c.result : ScanPathResult::none;
      };
    };
    BaseHelp::ScanPath(root.path(), handler("F"), handler("D"));
    EXPECT_EQ(visited, c.visited);
  }
}

TEST(BaseHelpTest, CopyDirectoryWithClearLeavesExactlyTheSourceTree) {
  gctest::TempDir src, des;
  src.Write("a.txt", "new a");
  src.Write("lib/x.py", "x");
  // No file lies in this folder, so it reaches the destination only if folders are copied in their
  // own right.
  fs::create_directories(src.File("empty"));
  des.Write("a.txt", "old a");
  des.Write("other.txt", "other");
  des.Write("old/y.py", "y");

  // The destination is given with a trailing slash here and without one in the later call; both
  // forms must work.
  BaseHelp::CopyDirectory(src.path(), des.path() + "/", true);
  EXPECT_EQ(Tree(des.path()), Tree(src.path()));
  // Tree compares names only, so the content of the overwritten file needs its own check.
  EXPECT_EQ(des.Read("a.txt"), "new a");

  // Without clearing, other files stay and copies overwrite.
  des.Write("other.txt", "other");
  src.Write("a.txt", "newer a");
  BaseHelp::CopyDirectory(src.path(), des.path(), false);
  EXPECT_TRUE(des.Exists("other.txt"));
  EXPECT_EQ(des.Read("a.txt"), "newer a");
}

TEST(BaseHelpTest, CopyDirectoryRefusesNestedRootsAndKeepsTheSource) {
  gctest::TempDir src;
  src.Write("inner/a.txt", "a");
  EXPECT_THROW(BaseHelp::CopyDirectory(src.path(), src.File("inner/copy"), true), std::exception);
  EXPECT_THROW(BaseHelp::CopyDirectory(src.File("inner"), src.path(), true), std::exception);
  EXPECT_THROW(BaseHelp::CopyDirectory(src.path(), src.path(), true), std::exception);
  // The three calls above all ask for clearing. An intact tree shows that the overlap is refused
  // before anything is deleted, which matters most when the destination contains the source.
  EXPECT_EQ(Tree(src.path()), (std::set<std::string>{"inner/", "inner/a.txt"}));
  EXPECT_THROW(BaseHelp::CopyDirectory(src.File("missing"), src.File("x"), true), std::exception);
  // A missing source must fail before the destination folder is created.
  EXPECT_FALSE(src.Exists("x"));
}

TEST(BaseHelpTest, Md5OfBytesAndFiles) {
  EXPECT_EQ(BaseHelp::GetBytesMD5(std::vector<uint8_t>{}), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(BaseHelp::GetBytesMD5(std::vector<uint8_t>{'a', 'b', 'c'}),
            "900150983cd24fb0d6963f7d28e17f72");
  // Larger than one read buffer.
  std::string big;
  // The pattern repeats every 251 bytes, a prime, so blocks of a power-of-two size do not line up
  // with it. A block read twice or out of order would therefore change the digest.
  for (int i = 0; i < 200000; ++i) big += static_cast<char>(i % 251);
  gctest::TempDir dir;
  dir.Write("big.bin", big);
  EXPECT_EQ(BaseHelp::GetFileMD5(dir.File("big.bin")), "415d6e662118c229c6ad3f950c24702a");
  EXPECT_THROW(BaseHelp::GetFileMD5(dir.File("missing")), std::exception);
}

TEST(BaseHelpTest, ParentAndSubDirCutAtSeparators) {
  struct Case {
    bool parent;
    const char* path;
    int loop;
    const char* result;  // null: an error
  };
  // The loop value is the number of separators to cut at, from the end for a parent and from the
  // start for a sub path. "/a/b/c" with 2 loses "/c" and then "/b", leaving "/a". A leading slash
  // counts as a separator, so the sub path of "/a/b" with 1 is "a/b". Asking for more cuts than
  // there are separators is an error, as with "a/b" and 2.
  const Case cases[] = {
      {true, "/a/b/c", 2, "/a"},     {true, "/a/b/c", 1, "/a/b"}, {true, "/a/b/c", 3, ""},
      {true, "/a/b/c", 0, "/a/b/c"}, {true, "a/b", 2, nullptr},   {false, "a/b/c", 1, "b/c"},
      {false, "a/b/c", 2, "c"},      {false, "/a/b", 1, "a/b"},   {false, "a/b", 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.parent ? "parent " : "sub ") << c.path << " " << c.loop);
    // Wrapping the call delays it until it is inside the expectation, where an exception can be
    // caught and checked.
    auto run = [&] {
      return c.parent ? BaseHelp::GetParentDir(c.path, c.loop)
                      : BaseHelp::GetSubDir(c.path, c.loop);
    };
    if (c.result) {
      EXPECT_EQ(run(), c.result);
    } else {
      EXPECT_THROW(run(), std::exception);
    }
  }
}

TEST(BaseHelpTest, PathsRelativeToTheProjectAndItsResources) {
  gctest::TempDir project, data, internal;
  std::string app = project.path() + "/Assets";
  fs::create_directories(app);
  // The project root is derived from this assets folder as its parent, so the configuration has to
  // come before the path calls below.
  engine::Application::Instance().Configure(app, data.path(), internal.path());

  EXPECT_EQ(BaseHelp::GetProjectAbsolutePath(), project.path());
  EXPECT_EQ(BaseHelp::GetProjectRelativePath(app + "/ui/a.png"), "Assets/ui/a.png");
  // Backslashes are accepted in the input and come back as forward slashes.
  EXPECT_EQ(BaseHelp::GetProjectRelativePath(project.path() + "\\Assets\\b.png"), "Assets/b.png");
  EXPECT_EQ(BaseHelp::GetResourcesRelativePath(app + "/Resources/ui/a.prefab"), "ui/a.prefab");
  EXPECT_THROW(BaseHelp::GetProjectRelativePath("/elsewhere/a.png"), std::exception);
  EXPECT_THROW(BaseHelp::GetResourcesRelativePath(app + "/Other/a.png"), std::exception);
  EXPECT_EQ(BaseHelp::GetBuildTargetString(), "Android");
}

TEST(BaseHelpTest, ClearBuildManifestDeletesManifestsOfTheRoot) {
  gctest::TempDir parent;
  // The folder name matters: the file "Android" inside it has no manifest extension and is deleted
  // because it is named like its folder.
  std::string root = parent.File("Android");
  for (const char* f : {"Android", "Android.manifest", "ui.ab", "ui.ab.manifest", "notes.txt"})
    parent.Write(std::string("Android/") + f, "x");
  BaseHelp::ClearBuildManifest(root);
  EXPECT_EQ(Tree(root), (std::set<std::string>{"notes.txt", "ui.ab"}));

  // A subfolder is met without a folder handler: the root's files are done, then the error.
  parent.Write("Android/more.manifest", "x");
  parent.Write("Android/sub/deep.manifest", "x");
  EXPECT_THROW(BaseHelp::ClearBuildManifest(root), std::exception);
  EXPECT_FALSE(parent.Exists("Android/more.manifest"));
  EXPECT_TRUE(parent.Exists("Android/sub/deep.manifest"));
}

TEST(BaseHelpTest, ClearDirEmptiesOrCreates) {
  gctest::TempDir dir;
  dir.Write("x/a/b.txt", "b");
  BaseHelp::ClearDir(dir.File("x"));
  EXPECT_TRUE(fs::is_directory(dir.File("x")));
  EXPECT_TRUE(fs::is_empty(dir.File("x")));
  // Neither "new" nor "deeper" exists yet, so the missing parent must be created too.
  BaseHelp::ClearDir(dir.File("new/deeper"));
  EXPECT_TRUE(fs::is_directory(dir.File("new/deeper")));
}

}  // namespace
