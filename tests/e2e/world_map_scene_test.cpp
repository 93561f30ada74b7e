// The sample world-map scene: gchost runs the script over the sample package's world-map
// archives, which build the ground, its decorations, the cities, their labels and a march
// line, and the run ends with the scene's summary and a log free of warnings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

#include "tests/e2e/picture_share.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(GchostWorldMapScene, TheSampleSceneBuildsTheMapAndEndsWithItsSummary) {
  gctest::TempDir data;
  // --frames only bounds a script that never quits; the scene quits after its last frame.
  auto r =
      gctest::RunProcess({gctest::GchostPath(), "--app", gctest::BinaryDir() + "/sample_app",
                          "--data", data.path(), "--frame-ms", "16", "--frames", "600", "--script",
                          gctest::SourceDir() + "/sample/scripts/world_map_scene.py"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::smatch m;
  const std::regex summary(
      "world map: tiles (\\d+) on screen, surfaces (\\d+), objects (\\d+), labels (\\d+), "
      "lines (\\d+), centre \\((\\d+), (\\d+)\\), countdown ([0-9:]+), march (\\d+)%, "
      "frame (\\d+)\n");
  ASSERT_TRUE(std::regex_search(r.out, m, summary)) << r.out;
  // Half extents of 18 tiles and a margin of 8 about tile (28, 28): tiles 2..54 both ways.
  EXPECT_EQ(m[1], "2809");
  // Blocks of 4 tiles: 0..13 both ways.
  EXPECT_EQ(m[2], "196");
  // Four decorations on each tile outside the 12 x 12 province, and the four cities.
  EXPECT_EQ(m[3], "10664");
  // The cities' labels and the troop's.
  EXPECT_EQ(m[4], "5");
  EXPECT_EQ(m[5], "1");
  EXPECT_EQ(m[6], "28");
  EXPECT_EQ(m[7], "28");
  // 3725 s at the start; 90 frames of 16 ms move the server clock on by one second.
  EXPECT_EQ(m[8], "01:02:04");
  // From tile (29, 29) to (37, 33): 17.9 units, 17 sections of 180 s. At departure + 60 s
  // the split stands 17 * 120 / 180 = 11 whole sections before the target (38.5 %); the
  // troop glides on from there for the 1.44 s the run takes, at 11 units per 120 s.
  EXPECT_EQ(m[9], "39");
  EXPECT_EQ(m[10], "90");

  // Every template, material, texture and the UI package loaded: nothing warned once the
  // scene began. The start-up warns of its own before that, and the client update keeps
  // failing to reach the package's update server, which no test runs.
  const std::string log = data.Read("gc_output.txt");
  const size_t begin = log.find("world map scene: building\n");
  ASSERT_NE(begin, std::string::npos) << log;
  std::istringstream scene_log(log.substr(begin));
  for (std::string line; std::getline(scene_log, line);) {
    if (line.find("GE_EXC") == std::string::npos) continue;
    EXPECT_EQ(line.rfind("GE_EXC, http://127.0.0.1:8080/", 0), 0u) << line;
  }
}

// The picture of the last frame shows the map: the start-up panel does not cover it, the
// ground pieces have their grass and farmland colours, and the labels are no white boxes.
// The whole picture is also held against its golden, which shows where everything stands.
TEST(GchostWorldMapScene, ThePictureOfTheLastFrameShowsTheGroundAndItsObjects) {
  gctest::TempDir data, out;
  auto r =
      gctest::RunProcess({gctest::GchostPath(), "--app", gctest::BinaryDir() + "/sample_app",
                          "--data", data.path(), "--frame-ms", "16", "--frames", "600", "--script",
                          gctest::SourceDir() + "/sample/scripts/world_map_scene.py", "--snapshot",
                          "90:" + out.File("world.png"), "--snapshot-size", "320x180"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto img = gctest::ReadPng(out.File("world.png"));
  ASSERT_TRUE(img) << r.out;
  ASSERT_EQ(img->width, 320);
  // The grass material's green times its light texture, and the farmland's straw yellow.
  const double grass = gctest::PixelShare(
      *img, [](int r, int g, int b) { return g >= 95 && g <= 150 && g > r + 25 && g > b + 45; });
  const double field = gctest::PixelShare(*img, [](int r, int g, int b) {
    return r >= 130 && g >= 130 && r <= 200 && g <= 200 && b < r - 50 && b < g - 50;
  });
  EXPECT_GT(grass, 0.2);
  EXPECT_GT(field, 0.05);
  EXPECT_LT(gctest::PixelShare(*img, gctest::NearWhite), 0.02);
  // The five labels' dark boxes stand over the ground at a readable size: neither slivers
  // cut by the ground in front of them nor boxes a hundred units wide covering the map.
  const double labels =
      gctest::PixelShare(*img, [](int r, int g, int b) { return r < 70 && g < 75 && b < 60; });
  EXPECT_GT(labels, 0.015);
  EXPECT_LT(labels, 0.1);
  // The camera's clear colour shows at most above the far edge of the world.
  EXPECT_LT(gctest::PixelShare(*img,
                               [](int r, int g, int b) {
                                 return std::abs(r - 48) <= 2 && std::abs(g - 77) <= 2 &&
                                        std::abs(b - 120) <= 2;
                               }),
            0.2);
  EXPECT_TRUE(gctest::MatchesGolden(*img, "world_map_scene"));
}

}  // namespace
