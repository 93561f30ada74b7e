// Pictures from gchost: after the frames the command line names, at the size it gives, and
// from scripts (the screen after the frame, a camera's view at once); a path that cannot be
// written is one error line and the run goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/image.h"
#include "tests/e2e/picture_share.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace {

using gctest::ReadPng;
using gctest::TempDir;

// Each test runs gchost on the sample application as a child process and judges it from outside,
// by its exit code, its output and the PNG files it leaves in a temporary folder. Run supplies the
// shared arguments with a fixed 16 ms frame, and the test adds its own. CountLines counts
// occurrences of a text rather than lines, which tells an error reported once from one repeated in
// later frames.
int CountLines(const std::string& out, const std::string& part) {
  int n = 0;
  for (size_t at = out.find(part); at != std::string::npos; at = out.find(part, at + 1)) ++n;
  return n;
}

class SnapshotCliTest : public ::testing::Test {
 protected:
  gctest::ProcessResult Run(std::vector<std::string> extra) {
    std::vector<std::string> argv = {
        gctest::GchostPath(), "--app", gctest::BinaryDir() + "/sample_app", "--data", data.path(),
        "--frame-ms",         "16"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return gctest::RunProcess(argv);
  }
  // The application's own data is kept apart from the pictures and scripts of the test.
  TempDir data, out;
};

TEST_F(SnapshotCliTest, PicturesAfterTheNamedFramesAtTheGivenSize) {
  // Each snapshot argument is a frame number, a colon and a path. The path that fails sits at
  // frame 4, between two good ones, so five.png shows that the run went on after the error. Frame
  // 9 lies beyond the six frames run.
  auto r =
      Run({"--frames", "6", "--snapshot-size", "200x100", "--snapshot", "2:" + out.File("two.png"),
           "--snapshot", "4:/nonexistent/dir/four.png", "--snapshot", "5:" + out.File("five.png"),
           "--snapshot", "9:" + out.File("never.png")});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  for (const char* name : {"two.png", "five.png"}) {
    const auto img = ReadPng(out.File(name));
    ASSERT_TRUE(img) << name << "\n" << r.out;
    EXPECT_EQ(img->width, 200);
    EXPECT_EQ(img->height, 100);
  }
  EXPECT_FALSE(std::filesystem::exists(out.File("never.png")));  // the run ended before
  EXPECT_EQ(CountLines(r.out, "cannot write the picture '/nonexistent/dir/four.png'"), 1) << r.out;
}

TEST_F(SnapshotCliTest, ScriptsTakeTheScreenAndACameraView) {
  const std::string script = out.File("shoot.py");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // script before gchost reads it. The paths are pasted into single-quoted Python strings, so they
  // must hold no quote or backslash.
  std::ofstream(script) << "import Engine\n"
                           "import Host\n"
                           "go = Engine.GameObject('Eye')\n"
                           "cam = go.AddComponent('Camera')\n"
                           "cam.backgroundColor = Engine.Color(1, 0, 0, 1)\n"
                           "ok = cam.RenderToPNG('"
                        << out.File("cam.png")
                        << "')\n"
                           "bad = cam.RenderToPNG('/nonexistent/dir/cam.png')\n"
                           "Engine.Snapshot('"
                        << out.File("screen.png")
                        << "')\n"
                           "print('shots:', ok, bad)\n";
  auto r = Run({"--frames", "40", "--snapshot-size", "64x48", "--script", script});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // RenderToPNG reports success through its return value, and the failed call raises no exception,
  // since the script still reaches its print.
  EXPECT_NE(r.out.find("shots: True False"), std::string::npos) << r.out;
  EXPECT_EQ(CountLines(r.out, "cannot write the picture '/nonexistent/dir/cam.png'"), 1) << r.out;
  const auto cam = ReadPng(out.File("cam.png"));
  ASSERT_TRUE(cam);
  EXPECT_EQ(cam->width, 64);
  // The middle of the 64 x 48 picture. A background red of 1 becomes 255 in the file.
  const uint8_t* p = cam->At(32, 24);
  EXPECT_EQ(p[0], 255);  // nothing in view: the camera's background
  EXPECT_EQ(p[1], 0);
  const auto screen = ReadPng(out.File("screen.png"));
  ASSERT_TRUE(screen) << r.out;
  EXPECT_EQ(screen->height, 48);
}

}  // namespace
