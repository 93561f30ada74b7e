#include "engine/audio/audio_source.h"
#include "engine/video/video_player.h"
#include "host/frame/host_modules.h"
#include "host/presentation/bind_presentation.h"
#include "host/presentation/gc_audio.h"
#include "host/presentation/gc_video.h"
#include "host/presentation/intro_video.h"
#include "host/presentation/patch_space_align.h"
#include "host/script/script_bindings.h"

namespace host {

void bind_visuals(pybind11::module_& m);

// The host's entry for audio, video, animations and the small visuals.
void RegisterPresentation(HostModules& modules) {
  modules.AddComponent<engine::AudioSource>("AudioSource");
  modules.AddComponent<engine::VideoPlayer>("VideoPlayer");
  modules.AddComponent<GCAudio>("GCAudio");
  modules.AddComponent<GCVideo>("GCVideo");
  AddScriptBinder(modules, &bind_presentation);
  modules.ProvideStep(Step::kAudioInit, &InitAudioPlayer);
  modules.Offer<IntroVideo>(std::make_unique<PresentationIntroVideo>());
  AddScriptBinder(modules, &bind_visuals);
  // The rich-text parser measures and fills alignment tags from the start.
  PatchSpaceAlign::Instance().InstallHooks();
}

}  // namespace host
