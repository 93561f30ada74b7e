#include <filesystem>
#include <set>
#include <thread>

#include "tests/frame/gc_io_fixture.h"

namespace gctest {
namespace {

namespace fs = std::filesystem;

const std::string kFirstLine = "void* :" + std::to_string(sizeof(void*));

using GCIOFileTest = LogFixture;

TEST_F(GCIOFileTest, RotatesOnlyPastLimitAndReplacesOldGeneration) {
  struct Case {
    size_t size;
    bool old_before;
    bool rotated;
  } cases[] = {
      {102400, false, false},
      {102401, false, true},
      {102401, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    io().Stop();
    fs::remove(data.File("gc_output_old.txt"));
    const std::string before(c.size, 'x');
    data.Write("gc_output.txt", before);
    if (c.old_before) data.Write("gc_output_old.txt", "older");
    io().StartFileLog();
    if (c.rotated) {
      EXPECT_EQ(data.Read("gc_output_old.txt"), before);
      EXPECT_EQ(Log(), kFirstLine + "\n");
    } else {
      EXPECT_FALSE(data.Exists("gc_output_old.txt"));
      EXPECT_EQ(Log(), before + kFirstLine + "\n");
    }
  }
}

TEST_F(GCIOFileTest, FailedRotationIsLoggedIntoUnrotatedFile) {
  io().Stop();
  data.Write("gc_output.txt", std::string(102401, 'x'));
  data.Write("gc_output_old.txt/keep", "a folder in the way");
  io().StartFileLog();
  std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(102401, 'x') + kFirstLine);
  EXPECT_FALSE(lines[1].empty());
  io().WriteLine("still logging");
  EXPECT_EQ(LogLines().back(), "still logging");
}

TEST_F(GCIOFileTest, WritesTextNullAndPiecesFlushedAtOnce) {
  io().WriteLine("a line");
  io().WriteLine(nullptr);
  io().write("no newline ");
  io().write(std::nullopt);
  io().WriteLine("");
  io().WriteFileLine("file only");
  EXPECT_EQ(Log(), kFirstLine + "\na line\nnull\nno newline null\nfile only\n");
}

TEST_F(GCIOFileTest, NothingReachesTheFileOutsideStartAndStop) {
  io().Stop();
  EXPECT_FALSE(io().IsFileOpen());
  io().WriteLine("after stop");
  EXPECT_EQ(Log(), kFirstLine + "\n");
}

TEST_F(GCIOFileTest, StorageErrorsAreSwallowed) {
  io().Stop();
  fs::remove(data.File("gc_output.txt"));
  fs::create_symlink("/dev/full", data.File("gc_output.txt"));
  io().StartFileLog();
  EXPECT_NO_THROW(io().WriteLine("lost to a full disk"));
  io().Stop();

  engine::Application::Instance().Configure(app.path(), data.File("missing/folder"),
                                            internal.path());
  io().StartFileLog();
  EXPECT_FALSE(io().IsFileOpen());
  EXPECT_NO_THROW(io().WriteLine("nowhere to go"));
}

TEST_F(GCIOFileTest, TimeFileLineIsThrottledButKeepsItsFrame) {
  // 3 seconds at 60 frames per second, two throttled calls each frame.
  for (int frame = 0; frame < 180; ++frame) {
    Frame(16);
    io().WriteTimeFileLine("a", 1000);
    io().WriteTimeFileLine("b", 1000);
  }
  std::vector<std::string> lines = LogLines();
  lines.erase(lines.begin());
  // Written at 16, 1024 and 2032 ms; "b" follows each "a" because it is the same frame.
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "a", "b", "a", "b"}));
}

TEST_F(GCIOFileTest, ConcurrentWritersNeverInterleave) {
  io().SetHost("127.0.0.1");
  constexpr int kThreads = 8, kLines = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i) + " ";
        line.append(200, static_cast<char>('a' + t));
        if (i % 2) {
          io().WriteLine(line);
        } else {
          io().write(line + "\n");
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u + kThreads * kLines);  // first line, io tool host line
  std::set<std::string> seen(lines.begin() + 2, lines.end());
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
  for (const std::string& line : seen) {
    const char c = line.back();
    ASSERT_EQ(line.find_first_not_of(c, line.size() - 200), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace gctest
