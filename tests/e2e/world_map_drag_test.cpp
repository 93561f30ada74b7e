// A finger sequence queued by a script moves the world-map camera in gchost, and the grid's
// centre tile follows it through the camera's late update.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(GchostWorldMapDrag, AScriptedDragMovesTheCentreTile) {
  gctest::TempDir data;
  auto r =
      gctest::RunProcess({gctest::GchostPath(), "--app", gctest::BinaryDir() + "/sample_app",
                          "--data", data.path(), "--frame-ms", "16", "--frames", "300", "--script",
                          gctest::SourceDir() + "/tests/e2e/scripts/world_map_drag.py"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("drag: before (50, 50)\n"), std::string::npos) << r.out;
  // 100 pixels left at 0.1 units a pixel: scene x + 10, five tiles of 2 along grid y.
  EXPECT_NE(r.out.find("drag: camera x 111.0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("drag: after (50, 55)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("drag: stops [(440.0, 360.0)]\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("drag: owner after release None\n"), std::string::npos) << r.out;
}

}  // namespace
