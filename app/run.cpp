/*
 * Sets up the engine and host singletons from the options, builds the first scene and steps the
 * player until a frame limit or a quit request. The first frame runs alone, more may follow while
 * a script waits for the start-up chain, then the script runs and the main loop takes over. All
 * these parts share the frame counter and the player's quit request, which also carries the exit
 * code.
 */
#include "app/run.h"

#include <cstdio>
#include <memory>

#include "engine/audio/audio_mixer.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/player.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/render/snapshot.h"
#include "engine/web/web_request.h"
#include "host/frame/frame_profiler.h"
#include "host/frame/gc_init.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "host/modules.h"
#include "host/presentation/intro_video.h"
#include "host/script/script_runner.h"

namespace gchost {

namespace {
// A start-up chain stopped by an error leaves a client that runs nothing: the run ends after
// that frame with the reason, instead of passing for a good run.
void QuitIfStartupStopped(const engine::WeakRef<host::GCInit>& init, engine::Player& player) {
  // The weak reference gives null once the component is gone. A quit already requested is left
  // alone, so its exit code is not replaced by the start-up one.
  host::GCInit* c = init.Get();
  if (!c || !c->startup_error() || player.quitRequested()) return;
  const std::string& why = *c->startup_error();
  // Only the first line of the reason is printed; without a line break, find gives npos and substr
  // keeps the whole text.
  std::fprintf(stderr, "gchost: the start-up stopped: %s\n", why.substr(0, why.find('\n')).c_str());
  player.Quit(kStartupFailedExit);
}

// Returns nothing, so a trace that cannot be written does not change the exit code of the run.
void ReportProfile(host::FrameProfiler& profiler, const std::string& path) {
  profiler.Stop();
  std::string error;
  if (!profiler.WriteTrace(path, &error)) std::fprintf(stderr, "gchost: %s\n", error.c_str());
  std::fputs(profiler.Summary().c_str(), stdout);
  std::printf("profile: trace written to %s\n", path.c_str());
  std::fflush(stdout);
}
}  // namespace

int Run(const Options& opt) {
  auto& app = engine::Application::Instance();
  std::string device_error;
  app.Configure(opt.app, opt.data, opt.internal, &device_error);
  // A device error is only told; the run goes on.
  if (!device_error.empty()) std::fprintf(stderr, "gchost: %s\n", device_error.c_str());
  if (opt.snapshot_width > 0) app.SetScreenSize(opt.snapshot_width, opt.snapshot_height);
  engine::WebSettings::Instance().ca_file = opt.ca_file;
  // Set before the host modules are registered, so that what they log already goes to standard
  // error and the host log.
  engine::SetLogSink([](const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    host::GCIO::Instance().WriteLine(line);
  });
  if (opt.log_stdout) {
    host::GCIO::Instance().SetEcho([](std::string_view text) {
      // A string_view need not end in a zero byte, so the length is passed along instead of using
      // a format string.
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fflush(stdout);
    });
  }
  host::RegisterHostModules();
  // A given seed wins, even 0. Otherwise the virtual clock takes the fixed seed, so that runs can
  // repeat, and real time takes one from the clock.
  engine::Random::Instance().Seed(opt.has_seed       ? opt.seed
                                  : opt.frame_ms > 0 ? engine::Random::kFixedSeed
                                                     : engine::Random::TimeSeed());
  auto& mixer = engine::AudioMixer::Instance();
  if (!opt.audio_out.empty() && !mixer.OpenOutput(opt.audio_out)) {
    std::fprintf(stderr, "gchost: failed to create the audio output '%s'\n", opt.audio_out.c_str());
    return kBadArgumentExit;
  }

  std::unique_ptr<engine::Player> player =
      opt.frame_ms > 0 ? engine::Player::Virtual(opt.frame_ms) : std::make_unique<engine::Player>();
  auto& sm = engine::SceneManager::Instance();
  sm.LoadEmptyScene("Start");
  engine::GameObject* root = sm.CreateGameObject("GCInit");
  engine::WeakRef<host::GCInit> init = root->AddComponent<host::GCInit>();
  host::CreatePresentationObjects();

  std::unique_ptr<host::FrameProfiler> profiler;
  if (!opt.profile.empty()) profiler = std::make_unique<host::FrameProfiler>();
  auto step = [&] {
    if (profiler) profiler->BeginFrame();
    player->Step();
    if (profiler) profiler->EndFrame(host::GCTime::Instance().UpdateCnt());
  };

  // Counts finished frames, so right after a step it is also the number of the last frame, the
  // first being 1. Snapshots are matched against it.
  int64_t ran = 0;
  // Pictures the command line asks for after the frame that just ran; a failed one is told
  // and the run goes on.
  auto after_frame = [&] {
    for (const auto& shot : opt.snapshots)
      if (shot.frame == ran) engine::Snapshots::WriteScreen(shot.path);
  };
  if (opt.frames != 0) {
    step();  // the start hook runs in the first frame
    ran = 1;
    after_frame();
    QuitIfStartupStopped(init, *player);
    // On a first run the chain waits for the intro video; the script needs the interpreter
    // the chain starts.
    auto waiting = [&] {
      // Waiting ends when the component is gone, the chain is done, a quit is requested or the
      // frame limit is reached.
      host::GCInit* c = init.Get();
      return c && !c->chain_done() && !player->quitRequested() &&
             (opt.frames < 0 || ran < opt.frames);
    };
    while (!opt.script.empty() && waiting()) {
      player->Step();
      ++ran;
      after_frame();
      QuitIfStartupStopped(init, *player);
    }
    if (!opt.script.empty() && !player->quitRequested()) {
      std::string error;
      if (!host::RunScriptFile(opt.script, &error)) {
        std::fprintf(stderr, "gchost: failed to run script '%s': %s\n", opt.script.c_str(),
                     error.c_str());
        // A script that asked to quit before failing keeps its own code; otherwise the failure
        // gives 1.
        if (!player->quitRequested()) player->Quit(1);
      }
    }
  }
  // The first frame is already counted, so --frames 3 without a script runs two more here and
  // --frames 1 none.
  while (!player->quitRequested() && (opt.frames < 0 || ran < opt.frames)) {
    step();
    ++ran;
    after_frame();
    QuitIfStartupStopped(init, *player);
  }
  // Read before the teardown, so nothing the destroyed objects do can change the result.
  int code = player->quitRequested() ? player->exitCode() : 0;
  if (profiler) ReportProfile(*profiler, opt.profile);
  sm.Destroy(root);
  sm.FlushDestroyed();
  // Closed after the scene objects are gone, so the output stays open during their teardown.
  mixer.CloseOutput();
  return code;
}

}  // namespace gchost
