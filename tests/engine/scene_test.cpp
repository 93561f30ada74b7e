/*
 * Drives the scene manager frame by frame and compares what happened with the order of hooks
 * expected. Objects are made through the shared SceneManager, Recorder components write each hook
 * they get to a journal owned by the test, and Frames(n) from the fixture moves the engine on.
 * Creation acts at once, while start, update, focus, pause and the final destruction wait for a
 * frame, so most checks come in pairs around a Frames call. Journals are cleared between steps so
 * that a comparison covers one step alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "tests/support/player_fixture.h"

namespace {

using engine::GameObject;
using engine::SceneManager;
using engine::Vector3;

// Records every hook it receives into a shared journal.
struct Recorder : engine::Component {
  explicit Recorder(std::vector<std::string>* j, std::string tag)
      : journal(j), tag(std::move(tag)) {}
  void OnCreate() override { journal->push_back(tag + ":create"); }
  void OnStart() override { journal->push_back(tag + ":start"); }
  void OnUpdate() override { journal->push_back(tag + ":update"); }
  void OnLateUpdate() override { journal->push_back(tag + ":late"); }
  void OnDestroy() override { journal->push_back(tag + ":destroy"); }
  void OnFocus(bool f) override { journal->push_back(tag + (f ? ":focus1" : ":focus0")); }
  void OnPause(bool p) override { journal->push_back(tag + (p ? ":pause1" : ":pause0")); }
  std::vector<std::string>* journal;
  std::string tag;
};

class SceneTest : public gctest::PlayerFixture {};

TEST_F(SceneTest, HooksRunInFrameOrderAndDestroyWaitsForTheEndOfTheFrame) {
  std::vector<std::string> j;
  auto& sm = SceneManager::Instance();
  GameObject* go = sm.CreateGameObject("a");
  go->AddComponent<Recorder>(&j, "a");
  // OnCreate runs inside AddComponent, before any frame; the other hooks wait for the first frame.
  EXPECT_EQ(j, (std::vector<std::string>{"a:create"}));
  Frames(1);
  EXPECT_EQ(j, (std::vector<std::string>{"a:create", "a:start", "a:update", "a:late"}));
  j.clear();
  sm.Destroy(go);
  EXPECT_EQ(sm.Find("a"), nullptr);  // destroyed objects are not found
  engine::WeakRef<GameObject> ref(go);
  EXPECT_TRUE(ref);  // still there until the frame ends
  // Between Destroy and the end of the frame the two reads differ: the reference still tests true
  // because the object exists, but GetLive already treats it as gone.
  EXPECT_EQ(ref.GetLive(), nullptr);
  Frames(1);
  // There is no update or late entry here: an object marked for destruction gets OnDestroy and no
  // further frame hooks.
  EXPECT_EQ(j, (std::vector<std::string>{"a:destroy"}));
  EXPECT_FALSE(ref);
}

TEST_F(SceneTest, FocusAndPauseReachComponentsAtTheNextFrame) {
  std::vector<std::string> j;
  SceneManager::Instance().CreateGameObject("a")->AddComponent<Recorder>(&j, "a");
  Frames(1);
  j.clear();
  player->SetPause(true);
  player->SetFocus(false);
  EXPECT_TRUE(j.empty());
  Frames(1);
  // Both changes were held back until the frame and are delivered ahead of OnUpdate, in the order
  // they were made. OnStart is absent because it already ran in the earlier frame.
  EXPECT_EQ(j, (std::vector<std::string>{"a:pause1", "a:focus0", "a:update", "a:late"}));
  EXPECT_FALSE(engine::Application::Instance().isFocused());
}

TEST_F(SceneTest, InactiveObjectsGetNoFrameHooksAndAreNotFound) {
  std::vector<std::string> j;
  auto& sm = SceneManager::Instance();
  GameObject* parent = sm.CreateGameObject("parent");
  GameObject* child = sm.CreateGameObject("child", parent);
  child->AddComponent<Recorder>(&j, "c");
  parent->SetActive(false);
  Frames(1);
  // The child is inactive through its parent, though its own flag was not touched. OnCreate had
  // already run in AddComponent, before the parent was switched off.
  EXPECT_EQ(j, (std::vector<std::string>{"c:create"}));
  EXPECT_EQ(sm.Find("child"), nullptr);
  parent->SetActive(true);
  EXPECT_EQ(sm.Find("child"), child);
}

TEST_F(SceneTest, ReplacingTheSceneKeepsObjectsMarkedToSurvive) {
  std::vector<std::string> j;
  auto& sm = SceneManager::Instance();
  GameObject* keep = sm.CreateGameObject("keep");
  GameObject* kid = sm.CreateGameObject("kid", keep);
  sm.DontDestroyOnLoad(kid);  // marks the whole root
  sm.CreateGameObject("gone")->AddComponent<Recorder>(&j, "g");
  sm.LoadEmptyScene("Next");
  Frames(1);
  EXPECT_EQ(sm.Find("keep"), keep);
  EXPECT_EQ(sm.Find("gone"), nullptr);
  // The scene was replaced before this object's first frame, so it goes from create to destroy
  // with no start or update between them.
  EXPECT_EQ(j, (std::vector<std::string>{"g:create", "g:destroy"}));
  EXPECT_TRUE(keep->survivesSceneLoads());
}

TEST_F(SceneTest, WorldTransformsComposeThroughParents) {
  auto& sm = SceneManager::Instance();
  GameObject* p = sm.CreateGameObject("p");
  p->transform().SetLocalPosition(Vector3(10, 0, 0));
  p->transform().SetLocalEulerAngles(Vector3(0, 90, 0));
  p->transform().SetLocalScale(Vector3(2));
  GameObject* c = sm.CreateGameObject("c", p);
  c->transform().SetLocalPosition(Vector3(0, 0, 1));
  // Turning 90 degrees about y takes +z to +x; the parent's scale doubles the offset.
  Vector3 w = c->transform().position();
  // The child's offset (0, 0, 1) is scaled to (0, 0, 2), turned to (2, 0, 0) and added to the
  // parent's (10, 0, 0), giving x = 12.
  EXPECT_NEAR(w.x, 12, 1e-4);
  EXPECT_NEAR(w.y, 0, 1e-4);
  EXPECT_NEAR(w.z, 0, 1e-4);
  // Re-parenting to the root keeps the world position.
  c->transform().SetParent(nullptr, true);
  EXPECT_NEAR(c->transform().position().x, 12, 1e-4);
  // The child takes over the scale of 2 it had inherited, so its size in the world stays the same
  // too.
  EXPECT_NEAR(c->transform().localScale().x, 2, 1e-4);
  EXPECT_EQ(p->transform().childCount(), 0);
  // World position set under a parent lands at the same place.
  c->transform().SetParent(&p->transform(), false);
  // The setter has to undo the parent's transform: (10, 5, 0) less the parent's (10, 0, 0) leaves
  // (0, 5, 0), which the scale of 2 turns into a local y of 2.5.
  c->transform().SetPosition(Vector3(10, 5, 0));
  EXPECT_NEAR(c->transform().position().y, 5, 1e-4);
  EXPECT_EQ(p->transform().Find("c"), &c->transform());
}

TEST_F(SceneTest, RoutinesResumeEachFrameAndAreAbandonedWithTheirOwner) {
  auto& sm = SceneManager::Instance();
  std::vector<std::string> j;
  GameObject* go = sm.CreateGameObject("owner");
  auto* rec = go->AddComponent<Recorder>(&j, "r");
  int steps = 0;
  // A routine is called once a frame until it returns true. This one does so on its third call, so
  // five frames still give three steps.
  sm.StartRoutine(rec, [&] { return ++steps == 3; });
  Frames(5);
  EXPECT_EQ(steps, 3);
  int other = 0;
  sm.StartRoutine(rec, [&] {
    ++other;
    return false;
  });
  Frames(2);
  sm.Destroy(go);
  Frames(3);
  // Two frames ran before Destroy. The routine never returns true itself, so it is the loss of its
  // owner that stops the calls and brings the count to zero.
  EXPECT_EQ(other, 2);
  EXPECT_EQ(sm.RoutineCount(), 0u);
}

TEST_F(SceneTest, HookErrorsAreReportedAndTheFrameGoesOn) {
  struct Thrower : engine::Component {
    void OnUpdate() override { throw std::runtime_error("boom"); }
  };
  std::vector<std::string> j, errors;
  engine::SetLogSink([&](const std::string& l) { errors.push_back(l); });
  auto& sm = SceneManager::Instance();
  sm.CreateGameObject("t")->AddComponent<Thrower>();
  sm.CreateGameObject("a")->AddComponent<Recorder>(&j, "a");
  Frames(1);
  // The sink refers to the local errors vector, so it is taken out before the assertions, one of
  // which can leave the test early.
  engine::SetLogSink(nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Failed to run OnUpdate of 't': boom.");
  EXPECT_NE(std::find(j.begin(), j.end(), "a:update"), j.end());
}

}  // namespace
