/*
 * Drives the host from scene start to teardown. OnStart opens the log, then either plays the
 * intro, whose end callback leads to StartGame, or calls StartGame directly. StartGame runs the
 * ordered start-up steps once and records the error that stopped them. Frame and focus hooks feed
 * the clock before the helper's callbacks, and OnDestroy stops the services with the log last.
 * Uploads run beside this as routines owned by the component.
 */
#include "host/frame/gc_init.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/application.h"
#include "engine/core/file_read.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/web/web_request.h"
#include "host/frame/error.h"
#include "host/frame/frame_profiler.h"
#include "host/frame/gc_async.h"
#include "host/frame/gc_help.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "host/frame/host_modules.h"
#include "host/frame/host_services.h"

namespace host {

namespace {
void RunStep(Step step) {
  HostModules::Instance().RunStep(step);
}
}  // namespace

void GCDontDestroyOnLoad::OnCreate() {
  engine::SceneManager::Instance().DontDestroyOnLoad(gameObject());
}

void GCInit::OnStart() {
  Guard([&] {
    engine::SceneManager::Instance().DontDestroyOnLoad(gameObject());
    // Text written before the log starts does not reach the file, so this precedes the provider
    // check and the intro, whose failures are logged.
    GCIO::Instance().StartFileLog();
    HostModules::Instance().CheckProviders();
    if (ShouldPlayIntro())
      PlayIntroVideo();
    else
      StartGame();
  });
}

// An empty marker file records that the intro had its turn. It is created before playback, so a
// video that fails to start is not tried again on the next launch. If the marker cannot be
// created, the error is logged and the intro is skipped.
bool GCInit::ShouldPlayIntro() {
  try {
    std::string path = GCIO::Instance().GetExistFolderFilePath("play_cg.json");
    if (std::filesystem::exists(path)) return false;
    std::ofstream out(path, std::ios::binary);
    if (!out) throw Error("Failed to create '" + path + "': " + std::strerror(errno) + ".");
    return true;
  } catch (const std::exception& e) {
    GCIO::Instance().WriteLine(FullErrorText(e));
    return false;
  }
}

void GCInit::PlayIntroVideo() {
  bool playing = false;
  try {
    engine::GameObject* vp = engine::SceneManager::Instance().Find("VideoPlayer");
    if (!vp)
      throw std::runtime_error("Failed to play the intro video: no scene object 'VideoPlayer'.");
    IntroVideo* video = HostModules::Instance().Find<IntroVideo>();
    // The video may end after this component is gone; the weak reference then yields null and the
    // callback does nothing.
    engine::WeakRef<engine::Component> self(this);
    if (!video || !video->Play(*vp, [self] {
          if (auto* c = self.GetLive()) static_cast<GCInit*>(c)->StartGame();
        }))
      throw std::runtime_error(
          "Failed to play the intro video: 'VideoPlayer' has no video component.");
    playing = true;
    // Tells StartGame that there is a video to unload.
    video_played_ = true;
  } catch (const std::exception& e) {
    GCIO::Instance().WriteLine(FullErrorText(e));
  }
  // Nothing will ever signal the end of a video that did not start.
  if (!playing) StartGame();
}

void GCInit::StartGame() {
  if (chain_done_) return;
  // Set before any step runs, so a second call returns at once, even after a chain that failed
  // halfway.
  chain_done_ = true;
  try {
    engine::Application::Instance().SetSleepTimeout(engine::Application::kNeverSleep);
    if (video_played_)
      Guard([&] {
        if (IntroVideo* video = HostModules::Instance().Find<IntroVideo>()) video->Unload();
      });
    Guard([&] {
      auto& sm = engine::SceneManager::Instance();
      for (const char* name : {"Canvas", "EventSystem"})
        if (engine::GameObject* go = sm.Find(name)) sm.Destroy(go);
    });
    // Guarded on its own, like the clean-up above, so an audio failure does not stop the chain.
    // The steps below share the outer try: if kNetStart throws, kUpdateStart, kInstallUploadHooks
    // and kUIStageOn are skipped.
    Guard([&] { RunStep(Step::kAudioInit); });
    RunStep(Step::kHiddenRuleInit);
    RunStep(Step::kOSWrapperInit);
    engine::StreamingAssets::Init();
    GCTime::Instance().Start();
    RunStep(Step::kSendJoinStep10);
    RunStep(Step::kPythonStart);
    RunStep(Step::kNetStart);
    RunStep(Step::kUpdateStart);
    RunStep(Step::kInstallUploadHooks);
    RunStep(Step::kUIStageOn);
  } catch (const std::exception& e) {
    GCIO::Instance().WriteLine(FullErrorText(e));
    startup_error_ = e.what();
  }
}

void GCInit::OnUpdate() {
  Guard([&] {
    // The clock advances first, so a back key callback reads this frame's time.
    GCTime::Instance().Update();
    GCHelp::Instance().AndroidBtnClick();
  });
}

void GCInit::OnLateUpdate() {
  FrameProfiler::Run(Step::kHiddenRuleLateUpdate);
}

void GCInit::OnFocus(bool focus) {
  Guard([&] {
    GCTime::Instance().OnApplicationFocus(focus);
    GCHelp::Instance().OnApplicationFocus(focus);
  });
}

void GCInit::OnPause(bool pause) {
  Guard([&] { GCHelp::Instance().OnApplicationPause(pause); });
}

void GCInit::OnDestroy() {
  GCASync::Instance().Stop();
  RunStep(Step::kNetStop);
  RunStep(Step::kPrefabStop);
  RunStep(Step::kPythonStop);
  // Last, because stopping the log closes its file and later text would be dropped, including what
  // the stop steps above write.
  GCIO::Instance().Stop();
}

// Reads the whole file into memory before the upload starts. A missing file is logged and ignored,
// while one that exists but cannot be read throws to the caller.
void GCInit::HttpUpload(const std::string& url, const std::string& relative_file_path) {
  std::string path =
      engine::Application::Instance().persistentDataPath() + "/" + relative_file_path;
  if (!std::filesystem::exists(path)) {
    GCIO::Instance().WriteLine("Http Unload not exists file(" + relative_file_path + ")");
    return;
  }
  std::optional<std::vector<uint8_t>> content = engine::ReadFileBytes(path);
  if (!content) throw Error("Failed to open '" + path + "' for reading.");
  StartUpload(url, std::make_shared<std::vector<uint8_t>>(std::move(*content)));
}

GCInit* GCInit::Live() {
  GCInit* found = nullptr;
  engine::SceneManager::Instance().ForEachComponent([&](engine::Component& c) {
    // The visit goes on over the remaining components, so the test of found keeps the first match.
    // The cast gives null for other component types and leaves found unset.
    if (!found && !c.IsDestroyed()) found = dynamic_cast<GCInit*>(&c);
  });
  return found;
}

void GCInit::HttpUploadEx(const std::string& url, const ByteArray& bytes) {
  StartUpload(url, bytes);
}

namespace {
// One HTTP PUT, resumed each frame until it completes; dropping the routine (its component
// went away first) abandons the transfer.
class UploadRoutine final : public engine::Routine {
 public:
  // Null bytes send an empty body. The request is built from url_, not the moved-from parameter,
  // which relies on url_ being declared before request_.
  UploadRoutine(std::string url, const ByteArray& bytes)
      : url_(std::move(url)),
        request_(engine::WebRequest::Put(url_, bytes ? *bytes : std::vector<uint8_t>{})) {
    request_->Send();
  }
  bool Resume() override {
    if (!request_->isDone()) return false;
    if (request_->isError())
      GCIO::Instance().WriteLine("Http Upload url(" + url_ + ") error(" + request_->error() + ")");
    else
      GCIO::Instance().WriteLine("Http Upload Success");
    // The request is released here, so Resume must not be called again once it has returned true.
    request_.reset();
    return true;
  }

 private:
  std::string url_;
  std::unique_ptr<engine::WebRequest> request_;
};
}  // namespace

// The routine's constructor sends the request, so the transfer begins before the scene manager
// takes ownership of the routine.
void GCInit::StartUpload(const std::string& url, const ByteArray& bytes) {
  engine::SceneManager::Instance().StartRoutine(this, std::make_unique<UploadRoutine>(url, bytes));
}

}  // namespace host
