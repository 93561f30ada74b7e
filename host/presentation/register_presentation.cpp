#include "engine/anim/animator.h"
#include "engine/anim/skeleton_animation.h"
#include "engine/render/mesh_renderer.h"
#include "host/frame/host_modules.h"
#include "host/presentation/bind_presentation.h"
#include "host/presentation/gc_animation.h"
#include "host/presentation/gc_curve.h"
#include "host/presentation/gc_sprite_animation.h"
#include "host/presentation/gc_sprite_animation_controller.h"
#include "host/presentation/gc_sprite_visuals.h"
#include "host/presentation/spine_visuals.h"
#include "host/script/script_bindings.h"

namespace host {

// The host's entry for audio, video, animations and the small visuals.
void RegisterPresentation(HostModules& modules) {
  AddScriptBinder(modules, &bind_presentation);
  ExtendScriptClass(modules, "GCHelp", &ExtendHelpForPresentation);
  modules.AddDispatcherRows(&AddTweenRows);
  // The engine's figure components that templates name.
  modules.AddComponent<engine::Animator>("Animator");
  modules.AddComponent<engine::SkeletonAnimation>("SkeletonAnimation");
  modules.AddComponent<engine::MeshFilter>("MeshFilter");
  modules.AddComponent<engine::MeshRenderer>("MeshRenderer");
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
