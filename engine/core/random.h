// The one seedable random generator of the engine and host, so that a run on the virtual
// clock replays exactly: every subsystem draws from it instead of its own.
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  // The seed of a run on the virtual clock when none is given.
  static constexpr uint64_t kFixedSeed = 20200814;

  static Random& Instance();
  void Seed(uint64_t seed);
  uint64_t seed() const { return seed_; }
  // A seed from the steady clock, for real-time runs without a given seed.
  static uint64_t TimeSeed();

  // Uniform in [min, max); min when the range is empty.
  int32_t Range(int32_t min, int32_t max);
  float Range(float min, float max);
  // Uniform in [0, 1).
  float Value();

 private:
  Random() { Seed(kFixedSeed); }
  uint64_t seed_ = 0;
  std::mt19937_64 engine_;
};

}  // namespace engine
