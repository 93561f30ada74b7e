// Skeletal figures: the one-time tint and the completion callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/skeleton_animation.h"
#include "host/presentation/spine_visuals.h"
#include "tests/presentation/animation_fixture.h"

namespace {

// Checks two helpers that sit beside a skeleton on one object and do their work on the first
// frame: the tint copies its colour and leaves, the wrapper subscribes to completions. Tests
// therefore set fields and callbacks first, then step a frame before looking at the skeleton or
// starting an animation.
class SpineTest : public gctest::AnimationFixture {};

TEST_F(SpineTest, TheColourIsSetOnceAndTheComponentRemovesItself) {
  engine::GameObject* go = Object("figure");
  auto* skel = go->AddComponent<engine::SkeletonAnimation>();
  auto* tint = go->AddComponent<host::SpineColor>();
  tint->color_r = 0.5f;
  tint->color_b = 0.25f;
  Frames(1);
  // Green and alpha were not set and keep their default of 1.
  EXPECT_EQ(skel->skeletonColor, (engine::Color{0.5f, 1, 0.25f, 1}));
  EXPECT_EQ(go->GetComponent<host::SpineColor>(), nullptr);
  // Without a skeleton it only removes itself.
  engine::GameObject* bare = Object("bare");
  bare->AddComponent<host::SpineColor>();
  Frames(1);
  EXPECT_EQ(bare->GetComponent<host::SpineColor>(), nullptr);
}

TEST_F(SpineTest, EachCompletionCallsTheNameThenTheIntCallback) {
  engine::GameObject* go = Object("figure");
  auto* skel = go->AddComponent<engine::SkeletonAnimation>();
  skel->AddAnimation("attack", 0.25f);
  auto* w = go->AddComponent<host::GCSpineWrapper>();
  std::vector<std::string> calls;
  w->add_complete_callback(host::StringParamDelegate::Of(
      w, nullptr, [&](const std::string& n) { calls.push_back("name " + n); }));
  w->add_complete_callback(
      host::IntParamDelegate::Of(w, nullptr,
                                 [&](int32_t v) { calls.push_back("int " + std::to_string(v)); }),
      4);
  Frames(1);  // subscribes on its first frame
  skel->SetAnimation("attack", true);
  // Four frames of 0.125 s are two rounds of the 0.25 s loop, hence two pairs of calls.
  Frames(4);
  EXPECT_EQ(calls, (std::vector<std::string>{"name attack", "int 4", "name attack", "int 4"}));
  calls.clear();
  engine::SceneManager::Instance().Destroy(w);
  Frames(1);
  EXPECT_EQ(skel->completeListenerCount(), 0u);
  // The animation still loops, so a listener left behind would be called here.
  Frames(4);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
