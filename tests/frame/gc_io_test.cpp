/*
 * Exercises the file side of the frame log: rotation at start-up and during a run, failed
 * rotation, storage errors, the echo, throttled lines and concurrent writers. The fixture hands
 * each test a log that is already started and holds kFirstLine, so a test that needs a prepared
 * file or folder calls Stop, arranges the disk and calls StartFileLog again. The file is read back
 * while the log is still open, so most checks also depend on text being flushed by the call that
 * wrote it.
 */
#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

#include "tests/frame/gc_io_fixture.h"

namespace gctest {
namespace {

namespace fs = std::filesystem;

// The pointer size is worked out at run time, so the expected line is "void* :8" on a 64-bit build
// and fits other widths too.
const std::string kFirstLine = "void* :" + std::to_string(sizeof(void*));

using GCIOFileTest = LogFixture;

// The limit is inclusive: 102400 bytes stay in place and 102401 rotate. The third case puts
// "older" into the old generation first, and its text has to be gone afterwards.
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
    // Each rotated case leaves an old generation behind, which would break the next case's
    // starting state.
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
      // The earlier content has no newline at its end, so the first line of the new run continues
      // straight after the last 'x'.
      EXPECT_EQ(Log(), before + kFirstLine + "\n");
    }
  }
}

TEST_F(GCIOFileTest, FailedRotationIsLoggedIntoUnrotatedFile) {
  io().Stop();
  data.Write("gc_output.txt", std::string(102401, 'x'));
  // A file inside it makes gc_output_old.txt a folder that isn't empty, and a file can't be
  // renamed over that.
  data.Write("gc_output_old.txt/keep", "a folder in the way");
  io().StartFileLog();
  std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(102401, 'x') + kFirstLine);
  // Only the presence of a failure line is checked, not its wording.
  EXPECT_FALSE(lines[1].empty());
  io().WriteLine("still logging");
  EXPECT_EQ(LogLines().back(), "still logging");
}

// A missing text is written as "null". WriteLine("") adds just the newline, which ends the line
// that the two write calls built up.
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

// Covers two kinds of failure: a file that opens but can't take data, and a folder that doesn't
// exist, so the file never opens.
TEST_F(GCIOFileTest, StorageErrorsAreSwallowed) {
  io().Stop();
  // A symlink can't be created over an existing name. Writes to /dev/full fail with "no space
  // left" although opening it works.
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

TEST_F(GCIOFileTest, ALogThatCannotBeOpenedIsSaidAndStillEchoes) {
  io().Stop();
  std::string echoed;
  // The echo is set before StartFileLog so that it also receives the first line.
  io().SetEcho([&](std::string_view text) { echoed += text; });
  // A path that leads through a regular file fails with "Not a directory", which gives the message
  // below its fixed ending.
  data.Write("blocked", "a file where the folder should be");
  engine::Application::Instance().Configure(app.path(), data.File("blocked"), internal.path());
  testing::internal::CaptureStderr();
  io().StartFileLog();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "Failed to open the log '" + data.File("blocked") +
                      "/gc_output.txt': Not a directory\n");
  EXPECT_FALSE(io().IsFileOpen());
  io().WriteLine("still seen");
  io().WriteFileLine("file line");
  EXPECT_EQ(echoed, kFirstLine + "\nstill seen\nfile line\n");
  // Outside StartFileLog and Stop nothing is echoed, as nothing reaches the file.
  io().Stop();
  io().WriteLine("after stop");
  EXPECT_EQ(echoed, kFirstLine + "\nstill seen\nfile line\n");
  // The echo refers to the local string, so it has to be taken out before that string is
  // destroyed.
  io().SetEcho(nullptr);
}

// The file also rotates during a run, once it passes ten times the start-up limit, between
// two whole lines; a rotation that fails is said once and tried again only after the file
// grew as much again.
TEST_F(GCIOFileTest, RotatesDuringTheRunPastTenTimesTheLimit) {
  const std::string line(999, 'r');  // 1000 bytes with its newline
  const uint64_t limit = host::GCIO::kRunRotateBytes;
  ASSERT_EQ(limit, 1024000u);
  // Adds whole lines while the next one still fits, so the file ends at or below the given size.
  // With a 9-byte first line and the limit of 1024000, it stops after 1023 lines at 1023009 bytes.
  auto write_until = [&](uint64_t bytes) {
    while (fs::file_size(data.File("gc_output.txt")) + 1000 <= bytes) io().WriteLine(line);
  };
  write_until(limit);
  EXPECT_FALSE(data.Exists("gc_output_old.txt"));
  // These 1013 bytes bring a file of 1023009 to 1024022, past the limit in the middle of a line.
  // The rotation has to wait for the newline.
  io().write("half a line, " + std::string(1000, 'h'));  // past the limit, but no line end
  EXPECT_FALSE(data.Exists("gc_output_old.txt"));
  io().write("then its end\n");
  ASSERT_TRUE(data.Exists("gc_output_old.txt"));
  const std::string old = data.Read("gc_output_old.txt");
  EXPECT_GT(old.size(), limit);
  // rfind with position 0 matches only at the start, so this is a prefix check.
  EXPECT_EQ(old.rfind(kFirstLine + "\n", 0), 0u);
  EXPECT_TRUE(old.ends_with("hhhthen its end\n"));
  io().WriteLine("after the rotation");
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{
                "log rotated during the run: its earlier lines are in gc_output_old.txt",
                "after the rotation"}));

  // The old generation's name taken by a folder: the rename fails.
  fs::remove(data.File("gc_output_old.txt"));
  data.Write("gc_output_old.txt/keep", "in the way");
  // Room for just one filler line past the limit, so the rotation is tried once and fails. The
  // three other lines are the rotation notice, "after the rotation" and the failure line.
  write_until(limit + 1000);
  std::vector<std::string> lines = LogLines();
  auto not_filler = [&](const std::string& l) { return l != line; };
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), not_filler), 3) << "one failure line";
  write_until(2 * limit);
  lines = LogLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), not_filler), 3) << "not tried every line";
  fs::remove_all(data.File("gc_output_old.txt"));
  // The cap of 2000 lines ends the loop even if the rotation never comes.
  for (int i = 0; i < 2000 && !data.Exists("gc_output_old.txt"); ++i) io().WriteLine(line);
  ASSERT_TRUE(data.Exists("gc_output_old.txt"));
  EXPECT_GT(fs::file_size(data.File("gc_output_old.txt")), 2 * limit);
  // The line that triggered the rotation went into the old file, so the new one holds the notice
  // alone.
  EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(GCIOFileTest, TimeFileLineIsThrottledButKeepsItsFrame) {
  // 3 seconds at 60 frames per second, two throttled calls each frame.
  for (int frame = 0; frame < 180; ++frame) {
    // The clock moves in steps of 16 ms, so a 1000 ms wait ends on the next multiple: 16 + 1000 =
    // 1016 gives 1024, then 2024 gives 2032. The next would be due at 3032, after the last frame
    // at 2880.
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
  // Setting a host gives the writers a link to share besides the file, and adds a second line to
  // the log.
  io().SetHost("127.0.0.1");
  constexpr int kThreads = 8, kLines = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        std::string line = "thread " + std::to_string(t) + " line " + std::to_string(i) + " ";
        // The tail of 200 equal letters differs by thread, so a piece of another thread's line
        // inside it shows up in the check at the end.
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
  // Each line names its thread and number, so a lost or doubled line would make the set smaller
  // than 4000.
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
  for (const std::string& line : seen) {
    const char c = line.back();
    ASSERT_EQ(line.find_first_not_of(c, line.size() - 200), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace gctest
