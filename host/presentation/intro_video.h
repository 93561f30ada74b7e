// The intro of the first run, played through "VideoPlayer"'s GCVideo, and the start-up step
// that initialises "AudioPlayer"'s GCAudio; offered to the entry component's start-up chain.
#pragma once

#include <functional>

#include "engine/core/object.h"
#include "host/frame/host_services.h"
#include "host/presentation/gc_video.h"

namespace host {

class PresentationIntroVideo final : public IntroVideo {
 public:
  static constexpr const char* kPath = "start.mp4";
  // A video that is neither ready nor failed by then counts as ended.
  static constexpr float kReadyTimeoutSeconds = 10;

  bool Play(engine::GameObject& video_player, std::function<void()> on_ended) override;
  void Unload() override;

 private:
  engine::WeakRef<GCVideo> video_;
};

// Init() of the GCAudio on "AudioPlayer", when the object is there.
void InitAudioPlayer();

// The scene objects the first scene carries for sound and video: "AudioPlayer" with its
// GCAudio, "VideoPlayer" with its camera, GCVideo and the player on a child.
void CreatePresentationObjects();

}  // namespace host
