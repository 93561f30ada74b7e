// Play templates and formations read from real archives through the host's archive loader:
// the kind field picks the class, the archive is closed after reading, and copies are fresh.
#include <gtest/gtest.h>

#include "host/battle/fight_team.h"
#include "host/battle/fight_wrapper.h"
#include "tests/assets/host_assets_fixture.h"

namespace {

using namespace host;

class PlayTemplateArchiveTest : public gctest::HostAssetsFixture {};

TEST_F(PlayTemplateArchiveTest, TemplatesAndFormationsComeFromTheirArchives) {
  MakeArchive("play/phase.ab",
              {{"phase.asset", R"({"kind": "phase", "move_flag": 2, "end_delay": 0.5,
                                   "show_grid": false})"}});
  MakeArchive("play/wrong.ab", {{"x.asset", R"({"kind": "nothing"})"}});
  MakeArchive("formation/f.ab",
              {{"f.asset", R"({"kind": "formation", "soldier_pos": [[1, 0, 2], [3, 0, 4]]})"}});
  FightWrapper& w = FightWrapper::Instance();
  w.RegisterPlay(1, "play/phase.ab");
  w.RegisterPlay(2, "play/wrong.ab");
  // No archive is made for this path, so id 3 stands for a file that cannot be opened, while id 2
  // opens but has a kind that matches no operation.
  w.RegisterPlay(3, "play/absent.ab");
  w.RegisterFormation(1, "formation/f.ab");

  auto a = std::dynamic_pointer_cast<FightOperationBeginPhase>(w.LoadOperation(1));
  ASSERT_TRUE(a);
  // The number 2 in the JSON arrives as this enum value, so reordering PhaseMoveFlag would change
  // what stored templates mean.
  EXPECT_EQ(a->move_flag, PhaseMoveFlag::split_every_target);
  EXPECT_FLOAT_EQ(a->end_delay, 0.5f);
  EXPECT_FALSE(a->show_grid);
  EXPECT_TRUE(a->forward) << "unset fields keep their defaults";
  // Changes the first copy before the second is loaded. If both shared one object, b would show 9
  // instead of 0.5.
  a->end_delay = 9;
  auto b = std::dynamic_pointer_cast<FightOperationBeginPhase>(w.LoadOperation(1));
  EXPECT_FLOAT_EQ(b->end_delay, 0.5f) << "a copy never changes the template";
  EXPECT_EQ(OpenArchives(), 0) << "closed after reading";

  EXPECT_EQ(w.LoadOperation(2), nullptr);
  EXPECT_EQ(w.LoadOperation(3), nullptr);
  EXPECT_TRUE(LogContains("GE_EXC [FightWrapper] UnknownOperation[play/absent.ab]"));
  // Both failures return null, but only the archive that could not be opened is reported with this
  // message.
  EXPECT_FALSE(LogContains("UnknownOperation[play/wrong.ab]")) << "opened, but holds no operation";

  const FightFormation* f = w.LoadFormation(1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetCount(), 2);
  EXPECT_EQ(f->GetSoldierPos(1), engine::Vector3(3, 0, 4));
  // The formation holds two positions, so index 2 is past the end and gives the zero vector
  // instead of failing.
  EXPECT_EQ(f->GetSoldierPos(2), engine::Vector3(0));
  // Unlike operations, a formation is handed out as the same object each time, behind a pointer to
  // const, so callers must not alter it.
  EXPECT_EQ(w.LoadFormation(1), f) << "formations are shared";
}

}  // namespace
