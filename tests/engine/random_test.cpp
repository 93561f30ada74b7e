// The shared random generator replays from its seed and stays in its ranges.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/random.h"

namespace {

// Reseeds the shared generator and then takes 32 draws from [0, 1000), so the result depends on
// the seed alone and not on what earlier tests drew.
std::vector<int32_t> Draw(uint64_t seed) {
  auto& r = engine::Random::Instance();
  r.Seed(seed);
  std::vector<int32_t> out;
  for (int i = 0; i < 32; ++i) out.push_back(r.Range(0, 1000));
  return out;
}

TEST(RandomTest, ASeedReplaysItsSequence) {
  EXPECT_EQ(Draw(7), Draw(7));
  std::vector<int32_t> seven = Draw(7);
  EXPECT_NE(Draw(8), seven);
  // Draw(8) was the last call to seed the shared instance, and its 32 draws leave the stored seed
  // at 8.
  EXPECT_EQ(engine::Random::Instance().seed(), 8u);
}

TEST(RandomTest, RangesHoldTheirBounds) {
  auto& r = engine::Random::Instance();
  r.Seed(1);
  struct Case {
    int32_t lo, hi;
  };
  for (Case c : {Case{0, 1}, Case{-5, 5}, Case{INT32_MIN, INT32_MAX}, Case{3, 3}, Case{9, 2}}) {
    for (int i = 0; i < 200; ++i) {
      int32_t v = r.Range(c.lo, c.hi);
      // An empty or reversed range gives its lower bound: {3, 3} yields 3 and {9, 2} yields 9.
      if (c.hi <= c.lo) {
        EXPECT_EQ(v, c.lo);
      } else {
        EXPECT_GE(v, c.lo);
        EXPECT_LT(v, c.hi);
      }
    }
  }
  for (int i = 0; i < 1000; ++i) {
    float f = r.Range(1.f, 2.f);
    EXPECT_GE(f, 1.f);
    EXPECT_LT(f, 2.f);
  }
  EXPECT_EQ(r.Range(2.f, 2.f), 2.f);
}

}  // namespace
