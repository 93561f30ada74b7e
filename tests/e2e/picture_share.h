// Measuring what share of a picture's pixels passes a test, for checks that a sample scene's
// picture shows its content and not a blank screen.
#pragma once

#include <cstdint>

#include "engine/render/image.h"
#include "tests/render/golden.h"  // ReadPng

namespace gctest {

// The share (0..1) of the picture's pixels whose red, green and blue pass test.
template <class Test>
double PixelShare(const engine::Image& img, Test test) {
  if (img.width <= 0 || img.height <= 0) return 0;
  long n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.At(x, y);
      if (test(int{p[0]}, int{p[1]}, int{p[2]})) ++n;
    }
  return static_cast<double>(n) / (static_cast<double>(img.width) * img.height);
}

inline bool NearWhite(int r, int g, int b) {
  return r > 240 && g > 240 && b > 240;
}

}  // namespace gctest
