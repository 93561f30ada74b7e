// Pictures written to files: asked-for pictures once the frame is done, one error line for
// a path that cannot be written, and nothing drawn when none is asked for.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/snapshot.h"
#include "tests/render/golden.h"
#include "tests/render/scene_fixture.h"

namespace gctest {
namespace {

// Requests live in one process-wide instance, so any that a failed test leaves behind are cleared
// here. Otherwise the next test's frame would write them.
class SnapshotTest : public SceneFixture {
 protected:
  void TearDown() override {
    engine::Snapshots::Instance().Clear();
    SceneFixture::TearDown();
  }
};

TEST_F(SnapshotTest, PendingPicturesAreWrittenOnceEach) {
  auto& shots = engine::Snapshots::Instance();
  EXPECT_FALSE(shots.pending());
  shots.Request(data.File("a.png"));
  shots.Request(data.File("b.png"));
  EXPECT_TRUE(shots.pending());
  EXPECT_TRUE(shots.WritePending());
  EXPECT_FALSE(shots.pending());
  for (const char* name : {"a.png", "b.png"}) {
    const auto img = ReadPng(data.File(name));
    ASSERT_TRUE(img) << name;
    EXPECT_EQ(img->width, 160);
    EXPECT_EQ(img->height, 90);
    // The scene holds nothing but the camera, so a pixel away from any UI shows the camera's
    // background colour.
    EXPECT_TRUE(Near(PixelAt(*img, 10, 10), kBackground)) << name;
  }
  std::filesystem::remove(data.File("a.png"));
  EXPECT_TRUE(shots.WritePending());  // nothing pending: nothing written
  EXPECT_FALSE(std::filesystem::exists(data.File("a.png")));
}

TEST_F(SnapshotTest, RequestIsWrittenWhenTheFrameEnds) {
  engine::Snapshots::Instance().Request(data.File("frame.png"));
  // Request only queues the path. The file appears when Frames(1) runs a whole frame to its end.
  EXPECT_FALSE(std::filesystem::exists(data.File("frame.png")));
  Frames(1);
  EXPECT_TRUE(std::filesystem::exists(data.File("frame.png")));
  EXPECT_FALSE(engine::Snapshots::Instance().pending());
}

TEST_F(SnapshotTest, UnwritablePathGivesOneErrorLineAndTheOthersStillWrite) {
  auto& shots = engine::Snapshots::Instance();
  shots.Request(data.File("no/such/folder/x.png"));
  shots.Request(data.File("ok.png"));
  // The result is false as soon as one picture fails, even though ok.png, queued after the bad
  // path, is still written.
  EXPECT_FALSE(shots.WritePending());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("no/such/folder/x.png"), std::string::npos) << log[0];
  EXPECT_TRUE(std::filesystem::exists(data.File("ok.png")));
  // WriteCamera writes at once without the queue and logs its own failure, which takes the log
  // from one line to two.
  EXPECT_FALSE(engine::Snapshots::WriteCamera(*camera, data.path() + "/missing/dir/c.png"));
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(SnapshotTest, ScreenWithoutCamerasIsBlackUnderTheUi) {
  // The camera must be gone before the screen is drawn. The expected black differs from
  // kBackground by at least 0.1 a channel, well over Near's 0.02, so a leftover camera would fail
  // the check.
  engine::SceneManager::Instance().Destroy(camera->gameObject());
  engine::SceneManager::Instance().FlushDestroyed();
  ASSERT_TRUE(engine::Snapshots::WriteScreen(data.File("s.png")));
  const auto img = ReadPng(data.File("s.png"));
  ASSERT_TRUE(img);
  EXPECT_TRUE(Near(PixelAt(*img, 80, 45), engine::Color{0, 0, 0, 1}));
}

}  // namespace
}  // namespace gctest
