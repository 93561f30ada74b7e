// Reading a picture gchost wrote and measuring what share of its pixels passes a test, for
// checks that a sample scene's picture shows its content and not a blank screen.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/image.h"

namespace gctest {

inline std::optional<engine::Image> ReadPng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  return engine::DecodePng(bytes);
}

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
