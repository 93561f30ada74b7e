/*
 * Runs the GCInit component frame by frame and checks the order of startup and shutdown. The
 * fixture replaces the host's steps with functions that append to a journal, and the tests compare
 * that journal with the expected chain. The marker file play_cg.json selects the path: without it
 * the intro is tried first and the chain waits for the video's end, and with it the chain runs in
 * the first frame. Steps must be provided before the component runs its first frame, because that
 * frame may already consume them.
 */
#include "host/frame/gc_init.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/resources.h"
#include "host/frame/gc_help.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "host/frame/host_modules.h"
#include "host/frame/host_services.h"
#include "tests/support/player_fixture.h"

namespace {

using host::GCInit;
using host::HostModules;
using host::Step;

// By default Play reports that the video did not start, so the chain does not wait for it. A test
// that wants a running video replaces the play function, returns true and keeps the end callback
// to call it later.
struct FakeIntroVideo final : host::IntroVideo {
  std::function<bool(engine::GameObject&, std::function<void()>)> play =
      [](engine::GameObject&, std::function<void()>) { return false; };
  std::function<void()> unload = [] {};
  bool Play(engine::GameObject& vp, std::function<void()> on_ended) override {
    return play(vp, std::move(on_ended));
  }
  void Unload() override { unload(); }
};

// Every step of the chain appends its name to the journal; the test stands in for the
// folders that provide them.
class GCInitTest : public gctest::PlayerFixture {
 protected:
  void SetUp() override {
    PlayerFixture::SetUp();
    HostModules& m = HostModules::Instance();
    m.SetStrict(true);
    // The inner lambda copies the name pointer, so the returned step stays usable after SetUp has
    // ended. The name must be a string literal or live equally long, since only the pointer is
    // kept.
    auto rec = [this](const char* n) { return [this, n] { journal.push_back(n); }; };
    m.ProvideStep(Step::kAudioInit, rec("audio"));
    m.ProvideStep(Step::kHiddenRuleInit, rec("hidden_rule"));
    m.ProvideStep(Step::kOSWrapperInit, rec("os_wrapper"));
    m.ProvideStep(Step::kSendJoinStep10, rec("join_10"));
    m.ProvideStep(Step::kPythonStart, rec("python"));
    m.ProvideStep(Step::kNetStart, rec("net"));
    m.ProvideStep(Step::kUpdateStart, rec("update"));
    m.ProvideStep(Step::kInstallUploadHooks, rec("upload_hooks"));
    m.ProvideStep(Step::kUIStageOn, rec("ui_stage"));
    // The two per-frame steps record nothing; otherwise the journal would grow with each frame and
    // could not be compared with a fixed list.
    m.ProvideStep(Step::kNetUpdate, [] {});
    m.ProvideStep(Step::kHiddenRuleLateUpdate, [] {});
    // The log state is read when the step runs, not when it is provided. This lets the shutdown
    // test prove that the log is still open during each stop step.
    m.ProvideStep(Step::kNetStop,
                  [this] { journal.push_back(std::string("net_stop log_open=") + LogOpen()); });
    m.ProvideStep(Step::kPrefabStop,
                  [this] { journal.push_back(std::string("prefab_stop log_open=") + LogOpen()); });
    m.ProvideStep(Step::kPythonStop,
                  [this] { journal.push_back(std::string("python_stop log_open=") + LogOpen()); });
    auto video = std::make_unique<FakeIntroVideo>();
    video->unload = rec("unload_video");
    // The pointer is taken before ownership moves to the modules. It only borrows the object, so
    // it is usable as long as the offer stays in place.
    intro = video.get();
    m.Offer<host::IntroVideo>(std::move(video));
  }
  static const char* LogOpen() { return host::GCIO::Instance().IsFileOpen() ? "1" : "0"; }
  GCInit* MakeInit() {
    return engine::SceneManager::Instance().CreateGameObject("GCInit")->AddComponent<GCInit>();
  }
  std::string Log() { return data.Read("gc_output.txt"); }
  std::vector<std::string> journal;
  FakeIntroVideo* intro = nullptr;
  // The expected startup order without a video. The entries match the names given to the steps in
  // SetUp, so a new startup step has to be added in both places.
  const std::vector<std::string> chain = {"audio",   "hidden_rule",  "os_wrapper",
                                          "join_10", "python",       "net",
                                          "update",  "upload_hooks", "ui_stage"};
};

// The marker is already written while the video still plays, and it is an empty file. Three frames
// pass without a single step, which shows that the chain waits for the callback and not for a
// number of frames.
TEST_F(GCInitTest, FirstRunPlaysTheIntroAndRunsTheChainWhenItEnds) {
  std::function<void()> ended;
  intro->play = [&](engine::GameObject&, std::function<void()> f) {
    // Keeping the callback and returning true imitates a video that has started; the test decides
    // when it ends.
    ended = std::move(f);
    return true;
  };
  engine::SceneManager::Instance().CreateGameObject("VideoPlayer");
  GCInit* init = MakeInit();
  Frames(3);
  EXPECT_TRUE(data.Exists("play_cg.json"));
  EXPECT_EQ(std::filesystem::file_size(data.File("play_cg.json")), 0u);
  EXPECT_TRUE(journal.empty());
  EXPECT_FALSE(init->chain_done());
  ASSERT_TRUE(ended);
  ended();
  // The video is unloaded as step 2, before the login music.
  std::vector<std::string> with_video = chain;
  with_video.insert(with_video.begin(), "unload_video");
  EXPECT_EQ(journal, with_video);
  // Searching backwards from position 0 can match only at the very start, so this requires the
  // line to be the first in the log.
  EXPECT_EQ(Log().rfind("void* :8\n", 0), 0u);
}

TEST_F(GCInitTest, SecondRunStartsAtOnceAndStopsInOrderWithTheLogLast) {
  // Only the existence of the marker counts, so empty content is enough, just as the first run
  // leaves it.
  data.Write("play_cg.json", "");
  engine::GameObject* go = engine::SceneManager::Instance().CreateGameObject("GCInit");
  go->AddComponent<GCInit>();
  engine::SceneManager::Instance().CreateGameObject("Canvas");
  engine::SceneManager::Instance().CreateGameObject("EventSystem");
  Frames(1);
  EXPECT_EQ(journal, chain);
  EXPECT_FALSE(go->GetComponent<GCInit>()->startup_error());
  EXPECT_EQ(engine::Application::Instance().sleepTimeout(), engine::Application::kNeverSleep);
  EXPECT_TRUE(engine::StreamingAssets::IsReady());
  Frames(1);
  EXPECT_EQ(engine::SceneManager::Instance().Find("Canvas"), nullptr);
  EXPECT_EQ(engine::SceneManager::Instance().Find("EventSystem"), nullptr);
  EXPECT_EQ(host::GCTime::Instance().ClientUpMillisecond(), 16);
  // The startup entries are dropped here so that the next comparison sees the stop steps alone.
  journal.clear();
  engine::SceneManager::Instance().Destroy(go);
  // The stop steps are checked only after another frame has run following the Destroy call.
  Frames(1);
  EXPECT_EQ(journal, (std::vector<std::string>{"net_stop log_open=1", "prefab_stop log_open=1",
                                               "python_stop log_open=1"}));
  // The three stop steps above saw an open log, and it is closed now, so closing it comes after
  // them.
  EXPECT_FALSE(host::GCIO::Instance().IsFileOpen());
}

// In both cases the chain still runs in the first frame. The journal has no "unload_video" entry,
// since no video was started.
TEST_F(GCInitTest, AnIntroThatCannotStartIsLoggedAndDoesNotHoldTheChain) {
  struct Case {
    bool video_object;
    bool has_component;
    const char* line;
  };
  const Case cases[] = {
      {false, false, "Failed to play the intro video: no scene object 'VideoPlayer'."},
      {true, false, "Failed to play the intro video: 'VideoPlayer' has no video component."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    engine::SceneManager::Instance().Reset();
    // The previous pass left the marker behind. If it stayed, this pass would count as a second
    // run and would never try the video.
    std::filesystem::remove(data.File("play_cg.json"));
    journal.clear();
    if (c.video_object) engine::SceneManager::Instance().CreateGameObject("VideoPlayer");
    MakeInit();
    Frames(1);
    EXPECT_EQ(journal, chain);
    EXPECT_NE(Log().find(c.line), std::string::npos);
    host::GCIO::Instance().Stop();
  }
}

TEST_F(GCInitTest, AFailingStepStopsTheRestButGuardedStepsDoNot) {
  data.Write("play_cg.json", "");
  HostModules& m = HostModules::Instance();
  // Both replacements throw before recording anything, so neither step's own name can appear in
  // the journal. The audio error is only logged and the chain goes on; the Python error ends it,
  // so net, update, upload hooks and UI stage are missing.
  m.ProvideStep(Step::kAudioInit, [] { throw std::runtime_error("no audio settings"); });
  m.ProvideStep(Step::kPythonStart, [] { throw std::runtime_error("unpack failed"); });
  GCInit* init = MakeInit();
  Frames(2);
  EXPECT_EQ(journal, (std::vector<std::string>{"hidden_rule", "os_wrapper", "join_10"}));
  // Only the step that stopped the chain is its reason.
  EXPECT_EQ(init->startup_error(), "unpack failed");
  std::string log = Log();
  EXPECT_NE(log.find("no audio settings\n"), std::string::npos);
  EXPECT_NE(log.find("unpack failed\n"), std::string::npos);
  // The frame hooks keep running with what has started.
  EXPECT_GT(host::GCTime::Instance().ClientUpMillisecond(), 0);
}

TEST_F(GCInitTest, AMarkerThatCannotBeCreatedStillRunsTheChainAtOnce) {
  // A persistent "folder" that is a file: neither the marker nor the log can be made.
  data.Write("blocked", "x");
  // The persistent path names a regular file, so nothing can be created below it, whatever the
  // user's permissions are. This replaces the folders that the fixture had configured.
  engine::Application::Instance().Configure(app.path(), data.File("blocked"), internal.path());
  MakeInit();
  Frames(1);
  // Without a marker the intro would normally be due, but a failed creation counts as a reason to
  // go straight to the chain.
  EXPECT_EQ(journal, chain);
}

// The path is given relative and shows up unchanged in the log line.
TEST_F(GCInitTest, UploadOfAMissingFileIsOneLogLine) {
  data.Write("play_cg.json", "");
  GCInit* init = MakeInit();
  Frames(1);
  init->HttpUpload("http://127.0.0.1:1/up", "logs/none.txt");
  host::GCIO::Instance().Stop();
  std::string log = Log();
  EXPECT_NE(log.find("Http Unload not exists file(logs/none.txt)\n"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(GCInitTest, FrameHooksReachTheClockAndTheHelpersCallbacks) {
  data.Write("play_cg.json", "");
  auto& help = host::GCHelp::Instance();
  std::vector<std::string> calls;
  help.application_focus_call = host::IntParamDelegate::Of(
      nullptr, nullptr, [&](int32_t i) { calls.push_back("focus" + std::to_string(i)); });
  help.application_pause_call = host::IntParamDelegate::Of(
      nullptr, nullptr, [&](int32_t i) { calls.push_back("pause" + std::to_string(i)); });
  help.android_click_back_call =
      host::EmptyDelegate::Of(nullptr, nullptr, [&] { calls.push_back("back"); });
  MakeInit();
  // The first frame completes the startup, so the events below meet a running component.
  Frames(1);
  player->SetFocus(false);
  player->SetPause(true);
  engine::Input::Instance().InjectKey(engine::kBackKey, true);
  Frames(2);
  // Focus is changed before pause, yet pause is reported first, so the order of delivery does not
  // follow the order of the calls. The key stays down for both frames but gives a single "back".
  EXPECT_EQ(calls, (std::vector<std::string>{"pause1", "focus0", "back"})) << Log();
  // One frame before the events and two after them make three updates.
  EXPECT_EQ(host::GCTime::Instance().UpdateCnt(), 3);
}

}  // namespace
