/*
 * Plays clips by clock alone: OnUpdate scales the frame time by the speed, and Advance moves at_
 * along the clip, wraps or holds it at the end, then fires the clip's event.
 */
#include "host/battle/soldier_sprite.h"

#include "engine/core/time.h"

namespace host {

void TimedSoldierSprite::Play(int clip, bool loop) {
  loop_ = loop;
  if (!HasClip(clip) || clip == clip_) return;
  clip_ = clip;
  at_ = 0;
  if (random_start_ && lengths_[clip] > 0) {
    seed_ = seed_ * 1103515245u + 12345u;  // a start frame that differs per soldier
    at_ = static_cast<float>((seed_ >> 8) % 1000) / 1000.0f * lengths_[clip] * 0.9f;
  }
}

void TimedSoldierSprite::SetClipEndEvent(int clip, std::function<void()> fired) {
  if (fired)
    end_events_[clip] = std::move(fired);
  else
    end_events_.erase(clip);
}

void TimedSoldierSprite::OnUpdate() {
  Advance(engine::Time::DeltaTime() * speed_);
}

void TimedSoldierSprite::Advance(float dt) {
  if (clip_ < 0) return;
  float len = lengths_[clip_];
  at_ += dt;
  if (at_ < len) return;
  // With len 0.5, an at_ of 1.2 wraps to 0.2 when looping.
  at_ = loop_ && len > 0 ? at_ - len * static_cast<float>(static_cast<int>(at_ / len)) : len;
  auto it = end_events_.find(clip_);
  if (it == end_events_.end()) return;
  auto fired = std::move(it->second);
  // Erased before the call, so an event the handler sets for this clip survives.
  end_events_.erase(it);
  fired();
}

}  // namespace host
