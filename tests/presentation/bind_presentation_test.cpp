// Script callbacks on GCVideo: each is called once and its callable released after the
// call, and an unload before the first frame releases both uncalled.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/presentation/intro_video.h"
#include "tests/presentation/presentation_fixture.h"
#include "tests/script/python_fixture.h"

namespace {

// Follows the reference counts of two Python functions through GCVideo to see when their callables
// are let go. SetUp records the counts before (base) and after (held) the functions are assigned
// as callbacks; tests then play or unload the video and compare. A count back at base means that
// the video no longer holds the function.
class BindPresentationTest : public gctest::PythonFixture {
 protected:
  void SetUp() override {
    PythonFixture::SetUp();
    gctest::ShipTinyVideo(app, "intro.mp4");
    StartPython();
    // The script below finds VideoPlayer by name, so the objects have to exist first.
    host::CreatePresentationObjects();
    Run(R"(
import sys
calls = []
def on_start(): calls.append("start")
def on_end(): calls.append("end")
def refs(): return (sys.getrefcount(on_start), sys.getrefcount(on_end))
base = refs()
video = Engine.Find("VideoPlayer").GetComponent("GCVideo")
video.play_start_callback = on_start
video.play_end_callback = on_end
held = refs()
)");
  }
};

TEST_F(BindPresentationTest, EachCallbackIsCalledOnceThenReleased) {
  EXPECT_TRUE(Eval<bool>("held[0] > base[0] and held[1] > base[1]"));
  Run("player = video.PlayVideo('intro.mp4')");
  Frames(2);
  EXPECT_EQ(Eval<std::string>("','.join(calls)"), "start");
  // The two are released separately: start is back at its base while end is still held.
  EXPECT_TRUE(Eval<bool>("refs()[0] == base[0] and refs()[1] == held[1]"));
  Frames(70);  // past the end of 1 s
  EXPECT_EQ(Eval<std::string>("','.join(calls)"), "start,end");
  EXPECT_TRUE(Eval<bool>("refs() == base"));
  EXPECT_EQ(Eval<int>("player.duration"), 1000);
  EXPECT_FALSE(Eval<bool>("player.isPlaying"));
}

TEST_F(BindPresentationTest, AnUnloadBeforeTheFirstFrameReleasesBothUncalled) {
  Run("video.PlayVideo('intro.mp4')\nvideo.UnloadVideo()");
  EXPECT_TRUE(Eval<bool>("refs() == base"));
  // Long enough to pass the clip's end, so a callback that survived the unload would have been
  // recorded.
  Frames(70);
  EXPECT_EQ(Eval<std::string>("','.join(calls)"), "");
}

}  // namespace
