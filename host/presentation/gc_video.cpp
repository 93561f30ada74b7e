/*
 * Runs a video through the player's events. PlayVideo attaches handlers and loads; readiness
 * starts playback, the first frame switches the camera on and the end calls the script callback,
 * each of these handlers removing itself as it runs. UnloadVideo stops and hides the video and
 * drops the callbacks without calling them. A separate watch reports an error or a time-out until
 * the video is ready. SetStretch and WatchReady belong after PlayVideo, which clears what they
 * set.
 */
#include "host/presentation/gc_video.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "host/script/gc_python.h"

namespace host {

void GCVideo::OnCreate() {
  engine::SceneManager::Instance().DontDestroyOnLoad(gameObject());
  video_camera = gameObject()->GetComponent<engine::Camera>();
  video_player = gameObject()->GetComponentInChildren<engine::VideoPlayer>();
  engine::Camera* cam = camera();
  if (engine::VideoPlayer* p = player()) {
    if (cam) p->cameraSize = cam->orthographicSize;
    // Player and camera stay off until PlayVideo and the first frame turn them on.
    p->set_enabled(false);
  }
  if (cam) cam->set_enabled(false);
}

void GCVideo::RemoveHandlers() {
  engine::VideoPlayer* p = player();
  if (!p) return;
  p->firstFrameReady.Remove(first_frame_handler_);
  p->ready.Remove(ready_handler_);
  p->end.Remove(end_handler_);
  p->error.Remove(error_handler_);
  first_frame_handler_ = ready_handler_ = end_handler_ = error_handler_ = 0;
}

engine::VideoPlayer* GCVideo::PlayVideo(const std::string& path) {
  engine::VideoPlayer* p = player();
  if (!p) return nullptr;
  EndWatch();
  // Handlers of an earlier play that never fired would fire twice for this one.
  RemoveHandlers();
  p->set_enabled(true);
  // Handlers hold a weak reference, so an event raised after this component is gone does nothing.
  engine::WeakRef<engine::Component> self(this);
  auto call = [self](void (GCVideo::*op)()) {
    return [self, op] {
      if (auto* c = self.GetLive()) (static_cast<GCVideo*>(c)->*op)();
    };
  };
  first_frame_handler_ = p->firstFrameReady.Add(call(&GCVideo::OnFirstFrameReady));
  ready_handler_ = p->ready.Add(call(&GCVideo::OnReady));
  end_handler_ = p->end.Add(call(&GCVideo::OnEnd));
  error_handler_ = p->error.Add([self](const std::string& why) {
    if (auto* c = self.GetLive()) static_cast<GCVideo*>(c)->Failed(why);
  });
  p->autoPlay = false;
  p->stretch = false;
  // Loaded last, so that events raised during loading find their handlers.
  p->Load(path);
  return p;
}

void GCVideo::SetStretch() {
  if (engine::VideoPlayer* p = player()) p->stretch = true;
}

void GCVideo::VideoLoop(bool loop) {
  if (engine::VideoPlayer* p = player()) {
    p->autoPlay = true;
    p->loop = loop;
  }
}

void GCVideo::PauseVideo() {
  if (engine::VideoPlayer* p = player()) p->Pause();
}

void GCVideo::ResumeVideo() {
  if (engine::VideoPlayer* p = player()) p->Play();
}

void GCVideo::Seek(int32_t percent) {
  // A duration of 1999 at 50 percent gives 999.5, cut to 999; percent is not limited to 0 to 100
  // here.
  if (engine::VideoPlayer* p = player()) p->Seek(SeekPosition(p->duration(), percent));
}

void GCVideo::Release(EmptyDelegate& callback) {
  EmptyDelegate d = std::move(callback);
  callback = EmptyDelegate();
  GCPython::Instance().TryDisposePythonHandle(d);
}

void GCVideo::CallOnce(EmptyDelegate& callback) {
  if (!callback) return;
  // Emptied before the call, so a callback the script stores during the call is kept for the next
  // play.
  EmptyDelegate d = std::move(callback);
  callback = EmptyDelegate();
  d();
  // What the call stored again (the same callable for a next play) stays held.
  GCPython::Instance().TryDisposePythonHandle(d - callback);
}

void GCVideo::OnReady() {
  // The watch is over once the video is ready: a later error reaches Failed and is ignored there.
  EndWatch();
  if (engine::VideoPlayer* p = player()) {
    p->ready.Remove(ready_handler_);
    ready_handler_ = 0;
    p->Play();
  }
}

void GCVideo::OnFirstFrameReady() {
  if (engine::VideoPlayer* p = player()) p->firstFrameReady.Remove(first_frame_handler_);
  first_frame_handler_ = 0;
  if (engine::Camera* cam = camera()) cam->set_enabled(true);
  CallOnce(play_start_callback);
}

void GCVideo::OnEnd() {
  if (engine::VideoPlayer* p = player()) p->end.Remove(end_handler_);
  end_handler_ = 0;
  CallOnce(play_end_callback);
}

void GCVideo::UnloadVideo() {
  EndWatch();
  if (engine::Camera* cam = camera()) cam->set_enabled(false);
  engine::VideoPlayer* p = player();
  if (!p) return;
  Release(play_start_callback);
  Release(play_end_callback);
  // Detached before Stop and Unload so that neither can raise an event into this component.
  RemoveHandlers();
  p->Stop();
  p->Unload();
  p->set_enabled(false);
}

void GCVideo::WatchReady(float timeout_seconds, std::function<void(const std::string&)> on_failed) {
  on_failed_ = std::move(on_failed);
  watch_left_ = timeout_seconds;
}

void GCVideo::Failed(const std::string& why) {
  if (!on_failed_) return;
  // Taken out before the call, so it runs once and may itself start a new watch.
  auto f = std::move(on_failed_);
  on_failed_ = nullptr;
  f(why);
}

void GCVideo::OnUpdate() {
  if (!on_failed_) return;
  // Unscaled time keeps the time-out running when game time is slowed or stopped.
  watch_left_ -= engine::Time::UnscaledDeltaTime();
  if (watch_left_ <= 0) Failed("not ready in time");
}

}  // namespace host
