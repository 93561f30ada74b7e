#include "engine/audio/audio_source.h"
#include "engine/video/video_player.h"
#include "host/frame/host_modules.h"
#include "host/presentation/bind_presentation.h"
#include "host/presentation/gc_audio.h"
#include "host/presentation/gc_video.h"
#include "host/presentation/intro_video.h"
#include "host/script/script_bindings.h"

namespace host {

// The host's entry for audio, video, animations and the small visuals.
void RegisterPresentation(HostModules& modules) {
  modules.AddComponent<engine::AudioSource>("AudioSource");
  modules.AddComponent<engine::VideoPlayer>("VideoPlayer");
  modules.AddComponent<GCAudio>("GCAudio");
  modules.AddComponent<GCVideo>("GCVideo");
  AddScriptBinder(modules, &bind_presentation);
  modules.ProvideStep(Step::kAudioInit, &InitAudioPlayer);
  modules.Offer<IntroVideo>(std::make_unique<PresentationIntroVideo>());
}

}  // namespace host
