// A soldier's sprite played by the host's frame-by-frame sprite animation: the soldier's
// clip requests, speed, alpha, random starts and end-of-clip events go to that component.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "engine/core/object.h"
#include "host/battle/soldier_sprite.h"

namespace host {

class GCSpriteAnimation;
class GCSpriteAnimationEvent;

class SpriteAnimationSoldier : public SoldierSprite {
 public:
  // The animation it drives; set before the soldier plays anything.
  void Bind(GCSpriteAnimation* animation);
  GCSpriteAnimation* animation() const { return animation_.Get(); }

  bool HasClip(int clip) const override;
  // The clip switches at the animation's next update, as any requested clip does.
  void Play(int clip, bool loop) override;
  int clip() const override;
  void SetSpeed(float speed) override;
  float speed() const override;
  void SetAlpha(float alpha) override;
  float alpha() const override { return alpha_; }
  void SetRandomStart(bool random) override;
  void SetClipEndEvent(int clip, std::function<void()> fired) override;

 private:
  engine::WeakRef<GCSpriteAnimation> animation_;
  float alpha_ = 1;
};

}  // namespace host
