/*
 * Draws numbers from one shared 64-bit generator, scaling its raw output by hand so that a seed
 * gives the same sequence with any standard library.
 */
#include "engine/core/random.h"

#include <chrono>

namespace engine {

Random& Random::Instance() {
  static Random r;
  return r;
}

void Random::Seed(uint64_t seed) {
  seed_ = seed;
  engine_.seed(seed);
}

uint64_t Random::TimeSeed() {
  return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
         static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

int32_t Random::Range(int32_t min, int32_t max) {
  if (max <= min) return min;
  // By hand rather than with a distribution object, whose output differs between libraries.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // For min -2 and max 3 the span is 5, the remainder 0 to 4 and the result -2 to 2.
  return static_cast<int32_t>(min + static_cast<int64_t>(engine_() % span));
}

float Random::Value() {
  // The top 24 bits fit a float exactly, so the largest result stays below 1.
  return static_cast<float>(engine_() >> 40) / static_cast<float>(uint64_t{1} << 24);
}

float Random::Range(float min, float max) {
  if (!(max > min)) return min;
  float v = min + (max - min) * Value();
  // Rounding can lift v to max, which the range excludes.
  return v < max ? v : min;
}

}  // namespace engine
