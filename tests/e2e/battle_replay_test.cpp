// The sample battle replayed headless by gchost: its report plays to the end from the
// package's archives, with a clean log, and a seed gives the same run line for line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/picture_share.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<std::string> BattleLines(const std::string& out) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    if (line.rfind("battle: ", 0) == 0) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

gctest::ProcessResult Replay(const gctest::TempDir& data, const std::string& seed,
                             const std::vector<std::string>& extra = {}) {
  std::vector<std::string> argv = {gctest::GchostPath(),
                                   "--app",
                                   gctest::BinaryDir() + "/sample_app",
                                   "--data",
                                   data.path(),
                                   "--frame-ms",
                                   "16",
                                   "--frames",
                                   "30000",
                                   "--seed",
                                   seed,
                                   "--script",
                                   gctest::SourceDir() + "/sample/scripts/battle_replay.py"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return gctest::RunProcess(argv);
}

// The index of the first line holding part, at or after from; -1 when none does.
int Find(const std::vector<std::string>& lines, const std::string& part, int from = 0) {
  for (int i = from; i < static_cast<int>(lines.size()); ++i)
    if (lines[i].find(part) != std::string::npos) return i;
  return -1;
}

TEST(BattleReplay, TheSampleReportPlaysToItsEndWithACleanLog) {
  gctest::TempDir data;
  auto r = Replay(data, "7");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::vector<std::string> lines = BattleLines(r.out);
  ASSERT_FALSE(lines.empty()) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(lines.back(), m,
                               std::regex(R"(battle: summary rounds 3 left 2:0 frames (\d+) )"
                                          R"(seconds (\d+\.\d\d))")))
      << lines.back();
  int frames = std::stoi(m[1]);
  // Three rounds of eight phases, each at least its 2 s end pause.
  EXPECT_GT(frames, 8 * 2000 / 16);
  EXPECT_NEAR(std::stod(m[2]), frames * 0.016, 0.011);

  // The report's story in order: rounds, the front enemy falls, the lines close up, the
  // buff comes and goes, the last enemy falls, the end.
  int at = 0;
  for (const char* step :
       {"team 4 placed, hp 1000", "team -3 placed, hp 900", "round 1", "skill 4|11|0|-4",
        "selection shown", "buff on 4|1|907", "round 2", "team -4 hp 0 (down)", "lines closed up",
        "buff off 4|1", "round 3", "team -3 hp 0 (down)", "last phase over", "end, result 1"}) {
    int found = Find(lines, step, at);
    EXPECT_GE(found, 0) << "missing or out of order: " << step << "\n" << r.out;
    if (found >= 0) at = found;
  }
  EXPECT_EQ(Find(lines, "phase 7 over"), Find(lines, "last phase over") - 1) << r.out;

  // The package has no update server, so the start-up leaves its own warnings; nothing of
  // the battle may: no archive, template, scene or component problem.
  std::string log = data.Read("gc_output.txt");
  for (const char* problem : {"Fight", "Prefab", "can not read", "scene", "Asset '"}) {
    EXPECT_EQ(log.find(problem), std::string::npos) << problem << "\n" << log;
    EXPECT_EQ(r.out.find(problem), std::string::npos) << problem << "\n" << r.out;
  }
}

// The blows vary with the seed, so a run that ignored it would pass the first check alone.
TEST(BattleReplay, OneSeedGivesTheSameRunLineForLineAnotherADifferentOne) {
  gctest::TempDir first, second, third;
  auto a = Replay(first, "42");
  auto b = Replay(second, "42");
  auto c = Replay(third, "43");
  for (const auto* r : {&a, &b, &c}) ASSERT_EQ(r->exit_code, 0) << r->out;
  EXPECT_EQ(BattleLines(a.out), BattleLines(b.out));
  EXPECT_GT(BattleLines(a.out).size(), 40u);
  EXPECT_NE(BattleLines(a.out), BattleLines(c.out));
  EXPECT_EQ(BattleLines(c.out).back().rfind("battle: summary rounds 3 left 2:0 ", 0), 0u)
      << "every seed tells the same story";
}

// A picture mid-fight shows both sides on the field: blue soldiers and red ones on the
// green floor, with no start-up panel over them.
TEST(BattleReplay, APictureMidFightShowsBothSidesOnTheFloor) {
  gctest::TempDir data, out;
  auto r = Replay(data, "1",
                  {"--snapshot", "700:" + out.File("battle.png"), "--snapshot-size", "320x180"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const auto img = gctest::ReadPng(out.File("battle.png"));
  ASSERT_TRUE(img) << r.out;
  const double blue =
      gctest::PixelShare(*img, [](int r, int, int b) { return b > 150 && b > r + 80; });
  const double red =
      gctest::PixelShare(*img, [](int r, int g, int) { return r > 150 && r > g + 80; });
  const double floor = gctest::PixelShare(*img, [](int r, int g, int b) {
    return std::abs(r - 89) <= 3 && std::abs(g - 115) <= 3 && std::abs(b - 77) <= 3;
  });
  EXPECT_GT(blue, 0.002);
  EXPECT_GT(red, 0.002);
  EXPECT_GT(floor, 0.2);
  EXPECT_LT(gctest::PixelShare(*img, gctest::NearWhite), 0.02);
}

}  // namespace
