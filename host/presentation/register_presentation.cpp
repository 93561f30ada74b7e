#include "engine/anim/animator.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/video/video_player.h"
#include "host/frame/host_modules.h"
#include "host/input/touch_input.h"
#include "host/presentation/bind_animation.h"
#include "host/presentation/bind_presentation.h"
#include "host/presentation/gc_animation.h"
#include "host/presentation/gc_audio.h"
#include "host/presentation/gc_curve.h"
#include "host/presentation/gc_sprite_animation.h"
#include "host/presentation/gc_sprite_animation_controller.h"
#include "host/presentation/gc_sprite_visuals.h"
#include "host/presentation/gc_video.h"
#include "host/presentation/intro_video.h"
#include "host/presentation/patch_space_align.h"
#include "host/presentation/spine_visuals.h"
#include "host/script/script_bindings.h"

namespace host {

void bind_visuals(pybind11::module_& m);

// The host's entry for audio, video, animations and the small visuals.
void RegisterPresentation(HostModules& modules) {
  // Sound and video, and their links into the start-up chain.
  modules.AddComponent<engine::AudioSource>("AudioSource");
  modules.AddComponent<engine::VideoPlayer>("VideoPlayer");
  modules.AddComponent<GCAudio>("GCAudio");
  modules.AddComponent<GCVideo>("GCVideo");
  AddScriptBinder(modules, &bind_presentation);
  modules.ProvideStep(Step::kAudioInit, &InitAudioPlayer);
  modules.Offer<IntroVideo>(std::make_unique<PresentationIntroVideo>());

  // Text alignment, billboards and curves of points.
  AddScriptBinder(modules, &bind_visuals);
  // The rich-text parser measures and fills alignment tags from the start.
  PatchSpaceAlign::Instance().InstallHooks();

  // Animations: curves, the UI animation guard, sprites and skeletons.
  AddScriptBinder(modules, &bind_animation);
  ExtendScriptClass(modules, "GCHelp", &ExtendHelpForPresentation);
  modules.AddDispatcherRows(&AddTweenRows);
  // While UI animations run they hold the touch input's own lock, and sprites start on frames
  // from the run's shared (seeded) generator, so that a replay starts them alike.
  GCAnimation::SetTouchLock(&TouchInput::GetTouchLock());
  GCSpriteAnimation::SetRandomSource([](int n) { return engine::Random::Instance().Range(0, n); });
  // The engine's figure components that templates name.
  modules.AddComponent<engine::Animator>("Animator");
  modules.AddComponent<engine::SkeletonAnimation>("SkeletonAnimation");
  // MeshFilter and MeshRenderer come with their field readers from the assets folder; a
  // plain registration here would replace those and leave every template's mesh undrawn.
  modules.AddComponent<GCCurve>("GCCurve");
  modules.AddComponent<GCCurveSample>("GCCurveSample");
  modules.AddComponent<GCAnimation>("GCAnimation");
  modules.AddComponent<GCAnimationEvent>("GCAnimationEvent");
  modules.AddComponent<GCAnimatorController>("GCAnimatorController");
  modules.AddComponent<GCSpriteAnimation>("GCSpriteAnimation");
  modules.AddComponent<GCSpriteAnimationController>("GCSpriteAnimationController");
  modules.AddComponent<GCMeshUVIndex>("GCMeshUVIndex");
  modules.AddComponent<GCSprite>("GCSprite");
  modules.AddComponent<SpineColor>("SpineColor");
  modules.AddComponent<GCSpineWrapper>("GCSpineWrapper");
}

}  // namespace host
