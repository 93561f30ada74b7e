// GCVideo driving the engine's player on 125 ms frames with a 1 s, 10 fps file; the intro of
// the first run, which ends on the video's end, its error or a time-out.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/presentation/presentation_fixture.h"

namespace {

// Plays a one-second clip through the video component and counts how often the start and end
// callbacks run. SetUp ships the file and binds both counters, so a test starts with live
// callbacks and an unused player. Tests then call the component and step frames, because the
// camera and callbacks change as frames pass, not inside PlayVideo. The intro tests use the same
// component but count their own end callback.
class GCVideoTest : public gctest::PresentationFixture {
 protected:
  void SetUp() override {
    PresentationFixture::SetUp();
    gctest::ShipTinyVideo(app, "start.mp4");
    // Both constants are 0, so what differs between the two delegates is the address passed beside
    // the same target.
    video->play_start_callback = host::EmptyDelegate::Of(this, &kStart, [this] { ++starts; });
    video->play_end_callback = host::EmptyDelegate::Of(this, &kEnd, [this] { ++ends; });
  }
  static constexpr char kStart = 0, kEnd = 0;
  int starts = 0, ends = 0;
};

TEST_F(GCVideoTest, TheCameraShowsFromTheFirstFrameAndEachCallbackRunsOnce) {
  EXPECT_FALSE(video->camera()->enabled());
  EXPECT_FALSE(video->player()->enabled());
  EXPECT_EQ(video->PlayVideo("start.mp4"), video->player());
  EXPECT_TRUE(video->player()->enabled());
  video->PlayVideo("start.mp4");  // twice without an unload
  Frames(1);
  EXPECT_TRUE(video->camera()->enabled());
  EXPECT_EQ(starts, 1);
  EXPECT_TRUE(video->play_start_callback.empty());
  // With the frame before, 13 frames make 1.625 s, past the end of the 1 s file.
  Frames(12);
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(video->play_end_callback.empty());
  video->VideoLoop(true);
  video->ResumeVideo();
  Frames(20);  // loops, with nothing left to call
  EXPECT_EQ(starts + ends, 2);
}

TEST_F(GCVideoTest, AnUnloadBeforeTheFirstFrameDropsBothCallbacksUncalled) {
  video->PlayVideo("start.mp4");
  video->UnloadVideo();
  EXPECT_TRUE(video->play_start_callback.empty());
  EXPECT_TRUE(video->play_end_callback.empty());
  Frames(20);
  EXPECT_EQ(starts + ends, 0);
  EXPECT_FALSE(video->player()->enabled());
  EXPECT_FALSE(video->camera()->enabled());
}

// 33 percent of 1000 ms is 330, and 150 percent is held at the duration. 50 percent of 10001 is
// 5000.5 and becomes 5000.
TEST_F(GCVideoTest, SeekTakesAPercentOfTheDurationTruncated) {
  video->PlayVideo("start.mp4");
  Frames(1);
  struct Case {
    int percent;
    int64_t ms;
  };
  for (Case c : {Case{50, 500}, Case{33, 330}, Case{0, 0}, Case{100, 1000}, Case{150, 1000}}) {
    video->Seek(c.percent);
    EXPECT_EQ(video->player()->time(), c.ms) << c.percent;
  }
  EXPECT_EQ(host::GCVideo::SeekPosition(10001, 50), 5000);
  EXPECT_EQ(host::GCVideo::SeekPosition(10001, 99), 9900);
}

TEST_F(GCVideoTest, TheIntroEndsOnceOnTheEndAnErrorOrATimeOut) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    int frames_before;  // frames it must not have ended within
    int frames_until;   // frames by which it ended
    bool logged;
  };
  // The order matters: the removed file and the inactive object are not restored, so the case that
  // plays must come first. The time-out falls between 79 frames (9.875 s) and 81 frames (10.125
  // s).
  const Case cases[] = {
      {"plays", [] {}, 8, 12, false},
      {"missing", [this] { std::filesystem::remove(app.File("streaming/start.mp4")); }, 0, 1, true},
      {"never ready", [this] { video->player()->gameObject()->SetActive(false); }, 79, 81, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    video->play_end_callback = {};
    host::PresentationIntroVideo intro;
    int ended = 0;
    ASSERT_TRUE(intro.Play(*video->gameObject(), [&] { ++ended; }));
    Frames(c.frames_before);
    EXPECT_EQ(ended, 0);
    Frames(c.frames_until - c.frames_before);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(LogContains("GE_EXC the intro video 'start.mp4' did not play"), c.logged);
    intro.Unload();
    // These 12.5 s outlast the time-out, so one still pending after the unload would show as a
    // second end.
    Frames(100);
    EXPECT_EQ(ended, 1);
  }
}

TEST_F(GCVideoTest, AnObjectWithoutTheVideoComponentPlaysNoIntro) {
  host::PresentationIntroVideo intro;
  auto* bare = engine::SceneManager::Instance().CreateGameObject("Bare");
  EXPECT_FALSE(intro.Play(*bare, [] {}));
}

}  // namespace
