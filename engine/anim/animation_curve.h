// A keyframed curve: keys of time, value and in/out tangents, evaluated by cubic Hermite
// interpolation between neighbouring keys and clamped to the first and last key outside them.
#pragma once

#include <vector>

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);
  // A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);

  // Inserts the key in time order; a key at the time of an existing key replaces it.
  // Returns the key's index.
  int AddKey(Keyframe key);
  int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0, 0}); }
  const std::vector<Keyframe>& keys() const { return keys_; }
  int length() const { return static_cast<int>(keys_.size()); }

  // 0 without keys; the first key's value before it and the last key's after it.
  float Evaluate(float time) const;
  // The time of the last key; 0 without keys.
  float LastKeyTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

 private:
  std::vector<Keyframe> keys_;  // ascending by time
};

}  // namespace engine
