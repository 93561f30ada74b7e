/*
 * Checks GCIO's path helpers and the unpacking of folder-tree archives into temporary folders. An
 * archive is a row of records whose int32 head gives the kind: positive enters a folder with a
 * name of that length, negative is a file, and 0 leaves the current folder. Well-formed archives
 * come from FolderTreeWriter or the Python tool, while Raw assembles bytes by hand so that broken
 * records can be fed to the reader too. After each unpacking the tests look at both the error and
 * the files on disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "engine/core/application.h"
#include "host/frame/folder_tree_writer.h"
#include "host/frame/gc_io.h"
#include "tests/support/fake_services.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using host::FolderTreeWriter;
using host::GCIO;

// Raw archive bytes, for records the writer refuses to produce.
struct Raw {
  std::string bytes;
  // Writes four bytes, lowest first, so -2 becomes fe ff ff ff. The cast to unsigned makes the
  // shifts well defined for negative values.
  Raw& Int(int32_t v) {
    for (int i = 0; i < 4; ++i)
      bytes += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
    return *this;
  }
  Raw& Str(const std::string& s) {
    bytes += s;
    return *this;
  }
  // The reader stays inside this folder until a head of 0 follows, so later records land below it.
  Raw& Folder(const std::string& name) { return Int(static_cast<int32_t>(name.size())).Str(name); }
  // File("ab", "xyz") writes -2, "ab", 3, "xyz". An empty name would give a head of 0, which means
  // leaving a folder.
  Raw& File(const std::string& name, const std::string& content) {
    return Int(-static_cast<int32_t>(name.size()))
        .Str(name)
        .Int(static_cast<int32_t>(content.size()))
        .Str(content);
  }
};

// Turns the outcome into a string so that cases can sit in a table: the exception's text on
// failure, an empty string on success.
std::string ErrorOf(const std::string& archive, const std::string& root) {
  std::istringstream in(archive);
  try {
    GCIO::Instance().Uncompress(in, root);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

class GCIOPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::Instance().Configure(app.path(), data.path(), internal.path());
  }
  gctest::TempDir app, data, internal;
};

// The first helper creates the parent folders of a file path and leaves the file itself to the
// caller. The second takes a folder name and creates that folder too.
TEST_F(GCIOPathsTest, ExistFolderFilePathCreatesTheFoldersButNotTheFile) {
  std::string p = GCIO::Instance().GetExistFolderFilePath("a/b/c.txt");
  EXPECT_EQ(p, data.path() + "/a/b/c.txt");
  EXPECT_TRUE(fs::is_directory(data.File("a/b")));
  EXPECT_FALSE(data.Exists("a/b/c.txt"));
  EXPECT_EQ(GCIO::Instance().GetExistFolderFilePath("play_cg.json"), data.path() + "/play_cg.json");
  EXPECT_FALSE(data.Exists("play_cg.json"));

  EXPECT_EQ(GCIO::Instance().GetPresistenceFolderPath("pycode"), data.path() + "/pycode");
  EXPECT_TRUE(fs::is_directory(data.File("pycode")));
}

TEST_F(GCIOPathsTest, UncompressBuildsTheTree) {
  std::ostringstream out;
  FolderTreeWriter w(out);
  w.EnterFolder("lib");
  w.AddFile("x.py", "abc");
  // Without this record top.txt would be written into lib and not beside it.
  w.LeaveFolder();
  w.AddFile("top.txt", "");
  std::istringstream in(out.str());
  GCIO::Instance().Uncompress(in, data.path());
  EXPECT_EQ(data.Read("lib/x.py"), "abc");
  EXPECT_TRUE(data.Exists("top.txt"));
  EXPECT_EQ(fs::file_size(data.File("top.txt")), 0u);

  // An existing file is truncated; an empty stream does nothing.
  std::istringstream again(Raw().File("top.txt", "z").bytes);
  // The root is given with a trailing slash here and without one above; both forms have to lead to
  // the same place.
  GCIO::Instance().Uncompress(again, data.path() + "/");
  EXPECT_EQ(data.Read("top.txt"), "z");
  std::istringstream empty("");
  EXPECT_NO_THROW(GCIO::Instance().Uncompress(empty, data.path()));
  // Fewer than four bytes left for a record's head end the archive quietly.
  EXPECT_EQ(ErrorOf(Raw().File("tail.txt", "t").Str("\x01\x00").bytes, data.path()), "");
  EXPECT_EQ(data.Read("tail.txt"), "t");
}

// The root must exist beforehand: the reader does not create it, and the error names it with a
// slash appended.
TEST_F(GCIOPathsTest, UncompressIntoAMissingRootIsAnError) {
  std::string root = data.path() + "/missing";
  EXPECT_EQ(ErrorOf(Raw().File("a", "b").bytes, root), "不存在的解压根目录" + root + "/");
  EXPECT_FALSE(fs::exists(root));
}

// An error stops the unpacking but undoes nothing: the good file before the bad record stays,
// while the bad record itself must leave no partial file or folder.
TEST_F(GCIOPathsTest, MalformedOrHostileRecordsStopWithAnErrorAndKeepEarlierRecords) {
  struct Case {
    const char* name;
    std::string tail;  // after a good file "before.txt"
    const char* error;
    const char* absent;  // a path under the root that must not exist afterwards
  };
  // One length above the limit serves both signs. The table also has INT32_MIN, whose positive
  // counterpart does not fit in an int32, so a reader that merely negates the head would overflow.
  std::string big(102401, 'n');
  // The name with a NUL is built with an explicit length of 7, since a plain literal would stop
  // after "ok". Its absent path is "ok" because file functions that take C strings would cut the
  // name there. Names such as "a/../.." check that no part of a path is created before the whole
  // of it has been judged.
  const Case cases[] = {
      {"folder name too long", Raw().Int(102401).Str(big).bytes, "folder name is too long.",
       nullptr},
      {"file name too long", Raw().Int(-102401).Str(big).bytes, "file name is too long.", nullptr},
      {"most negative name length", Raw().Int(INT32_MIN).bytes, "file name is too long.", nullptr},
      {"cut inside a folder name", Raw().Int(5).Str("ab").bytes, "ends inside a folder name", "ab"},
      {"cut inside a file name", Raw().Int(-5).Str("ab").bytes, "ends inside a file name", "ab"},
      {"cut before the length", Raw().Int(-2).Str("ab").Str("\x03").bytes, "before the length",
       "ab"},
      {"cut inside the content", Raw().Int(-2).Str("ab").Int(10).Str("12345").bytes,
       "ends inside the content", "ab"},
      {"negative length", Raw().Int(-2).Str("ab").Int(-1).bytes, "negative length", "ab"},
      {"leave at the root", Raw().Int(0).bytes, "leaves a folder at the unpack root", nullptr},
      {"parent folder", Raw().Folder("..").File("evil", "x").bytes, "leave the unpack root",
       nullptr},
      {"parent inside a name", Raw().File("a/../../evil", "x").bytes, "leave the unpack root",
       nullptr},
      {"parent in a folder path", Raw().Folder("a/../..").bytes, "leave the unpack root", "a"},
      {"absolute file", Raw().File("/tmp/evil", "x").bytes, "leave the unpack root", nullptr},
      {"absolute folder", Raw().Folder("/tmp").bytes, "leave the unpack root", nullptr},
      {"backslash", Raw().File("..\\evil", "x").bytes, "leave the unpack root", nullptr},
      {"NUL", Raw().File(std::string("ok\0.txt", 7), "x").bytes, "leave the unpack root", "ok"},
      {"empty part", Raw().Folder("a//b").bytes, "leave the unpack root", "a"},
      {"link out of the root", Raw().Folder("link").File("evil", "x").bytes,
       "resolves outside the unpack root", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gctest::TempDir outside;
    gctest::TempDir root;
    // The name "link" contains nothing suspicious in itself, so that case can be caught only by
    // resolving where the path really leads.
    fs::create_directory_symlink(outside.path(), root.File("link"));
    std::string archive = Raw().File("before.txt", "kept").bytes + c.tail;
    std::string error = ErrorOf(archive, root.path());
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_EQ(root.Read("before.txt"), "kept");
    // A null entry means that the case has no particular path to look for.
    if (c.absent) {
      EXPECT_FALSE(root.Exists(c.absent));
    }
    EXPECT_TRUE(fs::is_empty(outside.path()));
    // A record that climbed one level with ".." would have put its file here, beside the root.
    EXPECT_FALSE(fs::exists(fs::path(root.path()).parent_path() / "evil"));
  }
}

TEST_F(GCIOPathsTest, PackToolAndWriterAgreeAndRoundTrip) {
  gctest::TempDir src;
  src.Write("b.txt", "bee");
  // The length is passed explicitly because the content begins with a NUL byte.
  src.Write("a.bin", std::string("\0\x01\xff", 3));
  src.Write("lib/python/os.py", "import sys\n");
  src.Write("lib/empty.txt", "");
  // A folder without files has to survive the round trip as well, so it needs records of its own.
  fs::create_directories(src.File("zz/empty_folder"));
  src.Write("lib/__pycache__/os.pyc", "junk");

  std::ostringstream native;
  FolderTreeWriter::PackFolder(src.path(), native);

  gctest::TempDir out;
  std::string tool = gctest::SourceDir() + "/tools/pack_tree.py";
  std::string cmd =
      "/usr/bin/python3 '" + tool + "' '" + src.path() + "' '" + out.File("tree.bin") + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  // The comparison is byte for byte, so the C++ writer and the Python tool must agree on the order
  // of entries as well as on the format. A change to one has to be made in the other.
  EXPECT_EQ(out.Read("tree.bin"), native.str());

  gctest::TempDir dest;
  std::istringstream in(native.str());
  GCIO::Instance().Uncompress(in, dest.path());
  for (const char* f :
       {"b.txt", "a.bin", "lib/python/os.py", "lib/empty.txt", "lib/__pycache__/os.pyc"})
    EXPECT_EQ(dest.Read(f), src.Read(f)) << f;
  EXPECT_TRUE(fs::is_directory(dest.File("zz/empty_folder")));

  // The tool's prefix and exclusions, as used for the interpreter's library.
  cmd = "/usr/bin/python3 '" + tool + "' --prefix lib/python3.11 --exclude __pycache__ '" +
        src.path() + "' '" + out.File("lib.bin") + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  gctest::TempDir dest2;
  std::istringstream in2(out.Read("lib.bin"));
  GCIO::Instance().Uncompress(in2, dest2.path());
  // The prefix is put in front of the whole tree, so the source's own lib folder appears again
  // below it.
  EXPECT_EQ(dest2.Read("lib/python3.11/lib/python/os.py"), "import sys\n");
  // The excluded folder lies inside lib, so the exclusion has to work below the top level too.
  EXPECT_FALSE(dest2.Exists("lib/python3.11/lib/__pycache__"));
}

// An empty folder name would be written as a head of 0 and read back as leaving a folder. The
// output stays empty, so the check comes before the first byte is written and a refused call
// cannot damage the archive.
TEST_F(GCIOPathsTest, WriterRefusesNamesTheReaderWouldRefuse) {
  std::ostringstream out;
  FolderTreeWriter w(out);
  EXPECT_THROW(w.EnterFolder(""), std::exception);
  EXPECT_THROW(w.AddFile(std::string(102401, 'x'), ""), std::exception);
  EXPECT_EQ(out.str(), "");
}

TEST_F(GCIOPathsTest, TestFolderCanWrite) {
  GCIO::Instance().StartFileLog();
  EXPECT_FALSE(GCIO::Instance().TestFolderCanWrite(data.path() + "/missing"));
  EXPECT_TRUE(GCIO::Instance().TestFolderCanWrite(internal.path()));
  // The probe file is left behind after a successful test and holds a single zero byte.
  EXPECT_EQ(internal.Read("test.txt"), std::string(1, '\0'));

  // A file where the folder should be: the write fails; only a development build says why.
  internal.Write("plain", "x");
  EXPECT_FALSE(GCIO::Instance().TestFolderCanWrite(internal.File("plain")));
  EXPECT_EQ(data.Read("gc_output.txt").find("plain/test.txt"), std::string::npos);
  gctest::OfferFake<gctest::FakeDeveloperRules>().develop = true;
  // The call is the same as before and only the develop flag has changed, so the new log entry
  // must come from it.
  EXPECT_FALSE(GCIO::Instance().TestFolderCanWrite(internal.File("plain")));
  EXPECT_NE(data.Read("gc_output.txt").find("plain/test.txt"), std::string::npos);
}

TEST_F(GCIOPathsTest, RootFolderIsTheFolderAboveTheFirstDevelop) {
  // The working directory belongs to the whole process, so it is saved here for the tests that
  // follow.
  fs::path was = fs::current_path();
  gctest::TempDir tmp;
  struct Case {
    const char* cwd;
    const char* root;  // null: not found
  };
  // With two Develop folders on the path the one nearest the top decides: the second case gives
  // /proj and not /proj/Develop/x.
  const Case cases[] = {
      {"proj/Develop/Client", "/proj"},
      {"proj/Develop/x/Develop", "/proj"},
      {"proj/Client", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cwd);
    fs::create_directories(tmp.File(c.cwd));
    fs::current_path(tmp.File(c.cwd));
    // The process reports its working directory with links resolved, so the temporary path is
    // resolved too; otherwise the comparison would fail where the temporary folder lies behind a
    // link.
    std::string base = fs::canonical(tmp.path()).generic_string();
    if (c.root) {
      EXPECT_EQ(GCIO::Instance().GetRootFolderPathOnWindows(), base + c.root);
    } else {
      try {
        GCIO::Instance().GetRootFolderPathOnWindows();
        // Reached only if the call returned normally, so a missing exception fails the test.
        ADD_FAILURE() << "no error";
      } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "不能找到根目录");
      }
    }
  }
  // Going back before the end of the scope matters, because the temporary folder is removed there
  // and the process would be left in a folder that no longer exists.
  fs::current_path(was);
}

}  // namespace
