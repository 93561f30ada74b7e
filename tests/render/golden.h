// Golden pictures: an image compared with tests/data/golden/<name>.png within a tolerance;
// a mismatch leaves the actual and a difference picture in the build folder, and
// GC_UPDATE_GOLDEN=1 rewrites the golden instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/render/image.h"
#include "tests/support/temp_dir.h"

namespace gctest {

// A pixel differs when one channel is off by more than kChannelSlack; a picture matches
// while at most kDifferingShare of its pixels differ (font hinting, rounding).
constexpr int kChannelSlack = 24;
constexpr double kDifferingShare = 0.005;

inline std::optional<engine::Image> ReadPng(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  return engine::DecodePng(bytes);
}

inline ::testing::AssertionResult MatchesGolden(const engine::Image& actual,
                                                const std::string& name) {
  namespace fs = std::filesystem;
  const std::string golden = SourceDir() + "/tests/data/golden/" + name + ".png";
  const char* update = std::getenv("GC_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    std::string error;
    if (!engine::WritePng(actual, golden, &error)) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess() << "rewrote " << golden;
  }
  const std::string out_dir = BinaryDir() + "/golden_out";
  fs::create_directories(out_dir);
  const std::string actual_path = out_dir + "/" + name + ".actual.png";
  const std::string diff_path = out_dir + "/" + name + ".diff.png";
  auto fail = [&](const std::string& why) {
    engine::WritePng(actual, actual_path, nullptr);
    return ::testing::AssertionFailure()
           << name << ": " << why << "; actual picture " << actual_path
           << (fs::exists(diff_path) ? ", difference " + diff_path : std::string())
           << " (GC_UPDATE_GOLDEN=1 rewrites the golden)";
  };
  fs::remove(diff_path);  // a picture left by an earlier failure would mislead
  fs::remove(actual_path);
  const auto expected = ReadPng(golden);
  if (!expected) return fail("no golden picture " + golden);
  if (expected->width != actual.width || expected->height != actual.height)
    return fail("size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
                " instead of " + std::to_string(expected->width) + "x" +
                std::to_string(expected->height));
  engine::Image diff(actual.width, actual.height);
  int differing = 0;
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x) {
      int worst = 0;
      for (int c = 0; c < 4; ++c)
        worst = std::max(worst, std::abs(actual.At(x, y)[c] - expected->At(x, y)[c]));
      uint8_t* d = diff.At(x, y);
      const bool off = worst > kChannelSlack;
      differing += off;
      d[0] = off ? 255 : static_cast<uint8_t>(expected->At(x, y)[0] / 4);
      d[1] = d[2] = static_cast<uint8_t>(expected->At(x, y)[1] / 4);
      d[3] = 255;
    }
  const double share = static_cast<double>(differing) / (actual.width * actual.height);
  if (share <= kDifferingShare) return ::testing::AssertionSuccess();
  engine::WritePng(diff, diff_path, nullptr);
  return fail(std::to_string(differing) + " pixels differ");
}

}  // namespace gctest
