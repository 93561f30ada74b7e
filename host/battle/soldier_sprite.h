// What a soldier needs of its sprite animation: play a clip by its number, looping or not,
// speed, alpha, random start frames and one end-of-clip event per clip; plus a timed stand-in.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "engine/core/component.h"

namespace host {

class SoldierSprite : public engine::Component {
 public:
  virtual bool HasClip(int clip) const = 0;
  // A clip the sprite does not have keeps the previous clip playing.
  virtual void Play(int clip, bool loop) = 0;
  virtual int clip() const = 0;
  virtual void SetSpeed(float speed) = 0;
  virtual float speed() const = 0;
  virtual void SetAlpha(float alpha) = 0;
  virtual float alpha() const = 0;
  // From now on every clip starts at a random frame.
  virtual void SetRandomStart(bool random) = 0;
  // Called once when the clip reaches its last frame; replaces an earlier event of the clip,
  // an empty function removes it.
  virtual void SetClipEndEvent(int clip, std::function<void()> fired) = 0;
};

// Clips of fixed lengths in seconds, advanced by the frame's scaled time times the speed.
class TimedSoldierSprite : public SoldierSprite {
 public:
  // Clip lengths by clip number; a length < 0 marks a missing clip.
  explicit TimedSoldierSprite(std::vector<float> clip_seconds = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
                                                                 0.5f})
      : lengths_(std::move(clip_seconds)) {}
  bool HasClip(int clip) const override {
    return clip >= 0 && clip < static_cast<int>(lengths_.size()) && lengths_[clip] >= 0;
  }
  void Play(int clip, bool loop) override;
  int clip() const override { return clip_; }
  void SetSpeed(float s) override { speed_ = s; }
  float speed() const override { return speed_; }
  void SetAlpha(float a) override { alpha_ = a; }
  float alpha() const override { return alpha_; }
  void SetRandomStart(bool r) override { random_start_ = r; }
  void SetClipEndEvent(int clip, std::function<void()> fired) override;
  void OnUpdate() override;
  // Advances the clip by dt seconds of sprite time.
  void Advance(float dt);

 private:
  std::vector<float> lengths_;
  std::map<int, std::function<void()>> end_events_;
  int clip_ = -1;
  bool loop_ = true;
  float at_ = 0;
  float speed_ = 1;
  float alpha_ = 1;
  bool random_start_ = false;
  unsigned seed_ = 12345;
};

}  // namespace host
