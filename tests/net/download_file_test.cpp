// The download file write as the disk sees it: the new content reaches the disk before it
// takes the target's name, and the temporary files of interrupted runs are swept.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "host/net/download_file.h"
#include "host/net/gc_http_group.h"
#include "tests/net/http_fixture.h"

namespace {
// Called with the path of each file that the process flushes to disk, when a test sets it.
std::function<void(const std::string& path)> g_on_fsync;
}  // namespace

// Stands in for the C library's fsync in this test program (and forwards to it), so that the
// tests see which file the write flushes and what the target holds at that moment.
extern "C" int fsync(int fd) {
  static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  if (g_on_fsync) {
    char path[4096];
    ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    g_on_fsync(n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string());
  }
  return real(fd);
}

namespace gctest {
namespace {

namespace fs = std::filesystem;

std::string Canonical(const std::string& p) {
  return fs::weakly_canonical(p).string();
}

class DownloadFileTest : public HttpFixture {
 protected:
  void TearDown() override {
    g_on_fsync = nullptr;
    HttpFixture::TearDown();
  }
  // Writes content as a finished download to data/rel.
  bool WriteTo(const std::string& rel, const std::string& content) {
    std::vector<uint8_t> answer = Bytes(content);
    host::DownloadWrite w;
    w.answer = &answer;
    w.url = "http://h/" + rel;
    w.path = data.File(rel);
    return host::WriteDownloadFile(w).ok;
  }
  std::vector<std::string> Files(const std::string& rel) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data.File(rel)))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(DownloadFileTest, TheNewContentIsOnDiskBeforeItTakesTheTargetName) {
  data.Write("t.bin", "old");
  // (flushed file, its content, the target's content) at each flush.
  std::vector<std::vector<std::string>> flushes;
  g_on_fsync = [&](const std::string& path) {
    if (path.rfind(Canonical(data.path()), 0) != 0) return;
    std::ifstream in(path, std::ios::binary);
    flushes.push_back({fs::path(path).filename().string(),
                       std::string(std::istreambuf_iterator<char>(in), {}), data.Read("t.bin")});
  };
  ASSERT_TRUE(WriteTo("t.bin", "new content"));
  g_on_fsync = nullptr;
  ASSERT_EQ(flushes.size(), 1u);
  EXPECT_NE(flushes[0][0], "t.bin");
  EXPECT_EQ(flushes[0][1], "new content");
  EXPECT_EQ(flushes[0][2], "old");
  EXPECT_EQ(data.Read("t.bin"), "new content");
  for (const std::string& name : Files("")) EXPECT_FALSE(name.ends_with(".download-part")) << name;
}

// What a crashed run left in a download folder goes when the next download into that folder
// starts; other folders, other files and the file being written stay.
TEST_F(DownloadFileTest, StaleTemporaryFilesAreSweptWhenADownloadIntoTheirFolderStarts) {
  www.Write("n.bin", "new");
  data.Write("sub/n.bin.4242-0.download-part", "stale");
  data.Write("sub/old.bin.17-3.download-part", "stale");
  data.Write("sub/movie.part1", "a file of the game");
  data.Write("other/x.bin.4242-1.download-part", "another folder");
  auto& group = host::GCHttpGroup::Instance();
  group.HttpDownload(server->host_port(), "/n.bin", data.File("sub/n.bin"), std::nullopt, false,
                     false, false, false);
  ASSERT_TRUE(FramesUntil([&] { return group.GetWaitRequestCnt() == 0; }));
  EXPECT_EQ(data.Read("sub/n.bin"), "new");
  EXPECT_EQ(Files("sub"), (std::vector<std::string>{"movie.part1", "n.bin"}));
  EXPECT_EQ(Files("other"), (std::vector<std::string>{"x.bin.4242-1.download-part"}));

  // A sweep of a folder while a write there is under way (here: at its flush) keeps the
  // write's own temporary file.
  data.Write("other/y.bin.9-9.download-part", "stale");
  std::vector<std::string> during;
  g_on_fsync = [&](const std::string& path) {
    if (path.find("/other/") == std::string::npos) return;
    host::SweepStaleDownloadParts(data.File("other/any.bin"));
    during = Files("other");
  };
  ASSERT_TRUE(WriteTo("other/w.bin", "written"));
  g_on_fsync = nullptr;
  ASSERT_EQ(during.size(), 1u) << testing::PrintToString(during);
  EXPECT_TRUE(during[0].starts_with("w.bin.")) << during[0];
  EXPECT_EQ(Files("other"), (std::vector<std::string>{"w.bin"}));
  EXPECT_EQ(data.Read("other/w.bin"), "written");
}

}  // namespace
}  // namespace gctest
