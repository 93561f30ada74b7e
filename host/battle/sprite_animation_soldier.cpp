/*
 * Forwards a soldier's requests to a bound GCSpriteAnimation through a weak reference. The methods
 * fetch the pointer anew, so once the animation is gone, requests are dropped, clip() falls back
 * to -1 and speed() to 1. Bind has to come first, since settings made before it are not replayed
 * onto the animation.
 */
#include "host/battle/sprite_animation_soldier.h"

#include "host/presentation/gc_sprite_animation.h"

namespace host {

void SpriteAnimationSoldier::Bind(GCSpriteAnimation* animation) {
  animation_ = animation;
}

bool SpriteAnimationSoldier::HasClip(int clip) const {
  const GCSpriteAnimation* a = animation_.Get();
  if (!a || !a->sa_asset || clip < 0) return false;
  const auto& clips = a->sa_asset->sprite_animation_config;
  // A number within range still counts as missing when its clip has no mesh entries.
  return clip < static_cast<int>(clips.size()) &&
         !clips[static_cast<size_t>(clip)].sprite_mesh_config.empty();
}

void SpriteAnimationSoldier::Play(int clip, bool loop) {
  GCSpriteAnimation* a = animation_.Get();
  if (!a) return;
  a->loop = loop;
  a->custom_animation_index = static_cast<float>(clip);
}

int SpriteAnimationSoldier::clip() const {
  const GCSpriteAnimation* a = animation_.Get();
  return a ? a->CurAnimationIndex() : -1;
}

void SpriteAnimationSoldier::SetSpeed(float speed) {
  if (GCSpriteAnimation* a = animation_.Get()) a->speed = speed;
}

float SpriteAnimationSoldier::speed() const {
  const GCSpriteAnimation* a = animation_.Get();
  return a ? a->speed : 1;
}

void SpriteAnimationSoldier::SetAlpha(float alpha) {
  // Kept here too, so alpha() answers without an animation.
  alpha_ = alpha;
  if (GCSpriteAnimation* a = animation_.Get()) a->SetAlpha(alpha);
}

void SpriteAnimationSoldier::SetRandomStart(bool random) {
  if (GCSpriteAnimation* a = animation_.Get()) a->random_frame = random;
}

void SpriteAnimationSoldier::SetClipEndEvent(int clip, std::function<void()> fired) {
  GCSpriteAnimation* a = animation_.Get();
  if (!a) return;
  auto evt = std::make_shared<GCSpriteAnimationEvent>();
  evt->animation_index = clip;
  evt->frame_index = -1;
  // Fires once: the event empties itself (the animation keeps an event that does nothing,
  // as a removed one would).
  if (fired)
    evt->on_event = [fired = std::move(fired)](GCSpriteAnimationEvent& self) {
      // Clearing on_event destroys this lambda and its captured function, so a copy is taken first
      // and run last.
      auto run = fired;
      self.on_event = nullptr;
      run();
    };
  a->RegEvent(std::move(evt));
}

}  // namespace host
