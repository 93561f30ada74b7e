// The video player on the manual clock: a 1 s, 10 fps file made with ffmpeg's test source.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/video/video_player.h"
#include "tests/support/player_fixture.h"

namespace {

std::string TinyVideo() {
  return gctest::SourceDir() + "/tests/data/tiny.mp4";
}

class VideoTest : public gctest::PlayerFixture {
 protected:
  VideoTest() : PlayerFixture(125) {}
  void SetUp() override {
    PlayerFixture::SetUp();
    vp = engine::SceneManager::Instance()
             .CreateGameObject("Video")
             ->AddComponent<engine::VideoPlayer>();
    vp->ready.Add([this] { events.push_back("ready"); });
    vp->firstFrameReady.Add([this] { events.push_back("first@" + std::to_string(vp->time())); });
    vp->end.Add([this] { events.push_back("end@" + std::to_string(vp->time())); });
    vp->error.Add([this](const std::string& why) { events.push_back("error: " + why); });
    Frames(1);
  }
  engine::VideoPlayer* vp = nullptr;
  std::vector<std::string> events;
};

TEST_F(VideoTest, LoadsThenCountsFramesOnTheClockToTheEnd) {
  vp->Load(TinyVideo());
  EXPECT_EQ(vp->state(), engine::VideoPlayer::State::kPreparing);
  EXPECT_TRUE(events.empty());  // ready comes with a frame
  Frames(1);
  ASSERT_EQ(events, std::vector<std::string>{"ready"});
  EXPECT_EQ(vp->duration(), 1000);
  EXPECT_DOUBLE_EQ(vp->frameRate(), 10);
  EXPECT_EQ(vp->width(), 32);
  EXPECT_FALSE(vp->isPlaying());  // auto-play is off
  Frames(2);
  EXPECT_EQ(vp->framesDecoded(), 0);
  vp->Play();
  Frames(1);  // 125 ms in: frames at 0 and 100 ms
  EXPECT_EQ(vp->framesDecoded(), 2);
  EXPECT_EQ(vp->lastFrameTime(), 100);
  Frames(3);  // 500 ms
  EXPECT_EQ(vp->framesDecoded(), 6);
  Frames(8);
  EXPECT_EQ(vp->framesDecoded(), 10);
  EXPECT_EQ(events, (std::vector<std::string>{"ready", "first@125", "end@1000"}));
  EXPECT_FALSE(vp->isPlaying());
}

TEST_F(VideoTest, AutoPlayLoopReportsEachEnd) {
  vp->autoPlay = true;
  vp->loop = true;
  vp->Load(TinyVideo());
  Frames(17);  // 2 s: ready and the first frame at 0, then two runs
  EXPECT_EQ(events, (std::vector<std::string>{"ready", "first@0", "end@1000", "end@1000"}));
  EXPECT_TRUE(vp->isPlaying());
  EXPECT_EQ(vp->framesDecoded(), 21);  // the first frame of the third run too
}

TEST_F(VideoTest, SeekPauseAndStopMoveTheClock) {
  vp->Load(TinyVideo());
  vp->Play();  // before ready: plays once ready
  Frames(1);
  EXPECT_TRUE(vp->isPlaying());
  vp->Seek(500);
  EXPECT_EQ(vp->time(), 500);
  Frames(1);
  EXPECT_EQ(vp->lastFrameTime(), 600);
  vp->Pause();
  Frames(4);
  EXPECT_EQ(vp->time(), 625);
  EXPECT_TRUE(vp->isPaused());
  vp->Seek(5000);  // clamped to the end
  EXPECT_EQ(vp->time(), 1000);
  vp->Stop();
  EXPECT_EQ(vp->time(), 0);
  vp->Play();
  Frames(1);
  EXPECT_EQ(vp->lastFrameTime(), 100);
  vp->Unload();
  EXPECT_EQ(vp->state(), engine::VideoPlayer::State::kIdle);
  EXPECT_EQ(vp->duration(), 0);
  Frames(1);
}

TEST_F(VideoTest, AFileThatCannotPlayRaisesErrorNotReady) {
  data.Write("junk.mp4", std::string(4096, 'x'));
  data.Write("empty.mp4", "");
  for (std::string path :
       {data.File("missing.mp4"), data.File("junk.mp4"), data.File("empty.mp4")}) {
    SCOPED_TRACE(path);
    events.clear();
    vp->autoPlay = true;
    vp->Load(path);
    Frames(3);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].rfind("error: ", 0), 0u) << events[0];
    EXPECT_EQ(vp->state(), engine::VideoPlayer::State::kError);
    EXPECT_FALSE(vp->isPlaying());
  }
}

TEST(VideoEventTest, HandlersMayRemoveThemselvesAndOthersWhileRaised) {
  engine::VideoEvent<> ev;
  std::vector<int> calls;
  int second = 0;
  int first = ev.Add([&] {
    calls.push_back(1);
    ev.Remove(first);
    ev.Remove(second);                    // removed before its turn: not called
    ev.Add([&] { calls.push_back(3); });  // added while raised: from the next time on
  });
  second = ev.Add([&] { calls.push_back(2); });
  ev.Invoke();
  ev.Invoke();
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

}  // namespace
