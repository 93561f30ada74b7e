// The component on "VideoPlayer" that drives the video player among its children: shows the
// video camera from the first frame on, and tells scripts once when playback starts and ends.
#pragma once

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/render/camera.h"
#include "engine/video/video_player.h"
#include "host/frame/delegate.h"

namespace host {

class GCVideo : public engine::Component {
 public:
  void OnCreate() override;
  void OnUpdate() override;

  engine::VideoPlayer* PlayVideo(const std::string& path);
  void SetStretch();
  void VideoLoop(bool loop);
  void PauseVideo();
  void ResumeVideo();
  void Seek(int32_t percent);
  // duration × percent ÷ 100 in floating point, truncated.
  static int64_t SeekPosition(int64_t duration, int32_t percent) {
    return static_cast<int64_t>(static_cast<double>(duration) * (percent / 100.0));
  }
  void OnFirstFrameReady();
  void OnReady();
  void OnEnd();
  void UnloadVideo();

  // Calls on_failed (once) with the reason when the video now loading raises an error or is
  // not ready within timeout_seconds of frame time; a later PlayVideo or UnloadVideo ends the
  // watch.
  void WatchReady(float timeout_seconds, std::function<void(const std::string&)> on_failed);

  engine::VideoPlayer* player() const { return video_player.GetLive(); }
  engine::Camera* camera() const { return video_camera.GetLive(); }

  EmptyDelegate play_start_callback;
  EmptyDelegate play_end_callback;
  engine::WeakRef<engine::VideoPlayer> video_player;
  engine::WeakRef<engine::Camera> video_camera;

 private:
  void RemoveHandlers();
  void Release(EmptyDelegate& callback);
  // Clears the callback, calls what it held, then releases its script callables.
  void CallOnce(EmptyDelegate& callback);
  void EndWatch() { on_failed_ = nullptr; }
  void Failed(const std::string& why);

  int first_frame_handler_ = 0;
  int ready_handler_ = 0;
  int end_handler_ = 0;
  int error_handler_ = 0;
  std::function<void(const std::string&)> on_failed_;
  float watch_left_ = 0;
};

}  // namespace host
