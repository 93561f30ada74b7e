/*
 * Starts the intro video and continues the start-up when it ends, fails or takes too long to get
 * ready; also builds the scene objects for sound and video. The end callback and the watch share
 * one finish function, so whichever comes first runs the continuation and the other finds it
 * empty.
 */
#include "host/presentation/intro_video.h"

#include <memory>

#include "engine/core/scene.h"
#include "host/frame/gc_io.h"
#include "host/presentation/gc_audio.h"

namespace host {

namespace {
const char kEndedTag = 0;
}

bool PresentationIntroVideo::Play(engine::GameObject& video_player,
                                  std::function<void()> on_ended) {
  GCVideo* video = video_player.GetComponent<GCVideo>();
  // On false, on_ended is not called; going on is left to the caller.
  if (!video || !video->player()) return false;
  video_ = video;
  // The chain runs once, whichever comes first: the end, an error or the time-out.
  auto once = std::make_shared<std::function<void()>>(std::move(on_ended));
  auto finish = [once] {
    if (!*once) return;
    auto f = std::move(*once);
    *once = nullptr;
    f();
  };
  engine::WeakRef<GCVideo> ref(video);
  EmptyDelegate ended = EmptyDelegate::Of(this, &kEndedTag, [] {});
  // The lambda cannot capture the delegate being built, so it captures one with the same owner and
  // tag; its removal relies on these two.
  ended = EmptyDelegate::Of(this, &kEndedTag, [ref, ended, finish] {
    if (GCVideo* v = ref.GetLive()) v->play_end_callback -= ended;
    finish();
  });
  video->play_end_callback += ended;
  video->PlayVideo(kPath);
  // Set after PlayVideo, which ends any earlier watch.
  video->WatchReady(kReadyTimeoutSeconds, [finish](const std::string& why) {
    GCIO::Instance().WriteLine("GE_EXC the intro video '" + std::string(kPath) +
                               "' did not play (" + why + "); the start-up goes on");
    finish();
  });
  return true;
}

void PresentationIntroVideo::Unload() {
  if (GCVideo* v = video_.GetLive()) v->UnloadVideo();
}

void InitAudioPlayer() {
  engine::GameObject* go = engine::SceneManager::Instance().Find("AudioPlayer");
  if (!go) return;
  if (GCAudio* audio = go->GetComponent<GCAudio>()) audio->Init();
}

void CreatePresentationObjects() {
  auto& sm = engine::SceneManager::Instance();
  sm.CreateGameObject("AudioPlayer")->AddComponent<GCAudio>();
  engine::GameObject* vp = sm.CreateGameObject("VideoPlayer");
  auto* cam = vp->AddComponent<engine::Camera>();
  cam->orthographic = true;
  sm.CreateGameObject("Video", vp)->AddComponent<engine::VideoPlayer>();
  // Added last, because its OnCreate looks up the camera and the child's player.
  vp->AddComponent<GCVideo>();
}

}  // namespace host
