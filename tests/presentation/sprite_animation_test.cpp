// Sprite figures: frame timing at 8 frames a second, events by clip and frame, one-shot
// clips, random starts, clip switching by the controller, atlas quads and skins.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/skeleton_animation.h"
#include "host/presentation/gc_sprite_animation.h"
#include "host/presentation/gc_sprite_animation_controller.h"
#include "host/presentation/gc_sprite_visuals.h"
#include "tests/presentation/animation_fixture.h"

namespace {

using host::GCSpriteAnimation;
using host::GCSpriteAnimationEvent;

// Clips of 8, 6 and 3 frames; frame f of clip c has its first vertex at x = 100 c + f and
// uses material f % 2.
std::shared_ptr<host::GCSpriteAnimationAsset> Clips(std::vector<engine::Material*> mats) {
  // The vertex position works as a label: a test that reads x = 202 knows that frame 2 of clip 2
  // is on show, whatever the indices claim.
  auto a = std::make_shared<host::GCSpriteAnimationAsset>();
  const int counts[] = {8, 6, 3};
  for (int c = 0; c < 3; ++c) {
    host::SpriteAnimationConfig clip;
    for (int f = 0; f < counts[c]; ++f) {
      host::SpriteMeshConfig frame;
      frame.material_index = f % 2;
      frame.vertice.assign(4, engine::Vector3(0));
      frame.vertice[0].x = static_cast<float>(100 * c + f);
      frame.uv.assign(4, engine::Vector2(0));
      clip.sprite_mesh_config.push_back(frame);
    }
    a->sprite_animation_config.push_back(clip);
  }
  for (auto* m : mats) a->materials.emplace_back(m);
  return a;
}

// Engine frames last 0.125 s, the same as a clip frame at speed 1, so one step normally moves the
// figure by one frame. Tests set the component's fields, step, then compare its indices with what
// reached the mesh and renderer.
class SpriteTest : public gctest::AnimationFixture {
 protected:
  void SetUp() override {
    AnimationFixture::SetUp();
    engine::GameObject* go = Object("figure");
    filter = go->AddComponent<engine::MeshFilter>();
    renderer = go->AddComponent<engine::MeshRenderer>();
    sa = go->AddComponent<GCSpriteAnimation>();
    sa->sa_asset = Clips({&even, &odd});
  }
  // The event's firings, by the frame index shown when it fired.
  std::shared_ptr<GCSpriteAnimationEvent> Event(int clip, int frame, std::vector<int>* log) {
    // The event is returned so that a test can inspect it after the figure has dropped it. The log
    // is held by pointer and must outlive the last firing.
    auto e = std::make_shared<GCSpriteAnimationEvent>();
    e->animation_index = clip;
    e->frame_index = frame;
    e->on_event = [this, log](GCSpriteAnimationEvent&) { log->push_back(sa->frame_index); };
    sa->RegEvent(e);
    return e;
  }
  float ShownX() const { return filter->mesh()->vertices()[0].x; }

  engine::Material even{"even"}, odd{"odd"};
  engine::MeshFilter* filter = nullptr;
  engine::MeshRenderer* renderer = nullptr;
  GCSpriteAnimation* sa = nullptr;
};

TEST_F(SpriteTest, TheFigureOwnsAQuadMeshGivenToItsFilter) {
  ASSERT_EQ(filter->mesh(), sa->mesh());
  EXPECT_EQ(sa->mesh()->name(), "quad_uv");
  EXPECT_EQ(sa->mesh()->triangles(), (std::vector<int>{0, 2, 3, 0, 3, 1}));
  EXPECT_EQ(sa->mesh()->vertexCount(), 4);
}

// Two steps reach frame 1, which uses the second material.
TEST_F(SpriteTest, AFilterAndRendererAddedAfterTheFigureAreFound) {
  engine::GameObject* go = Object("late");
  auto* late = go->AddComponent<GCSpriteAnimation>();
  late->sa_asset = sa->sa_asset;
  auto* f = go->AddComponent<engine::MeshFilter>();
  auto* r = go->AddComponent<engine::MeshRenderer>();
  Frames(2);
  EXPECT_EQ(f->mesh(), late->mesh());
  EXPECT_EQ(r->sharedMaterial(), &odd);
}

// After the first step the time equals 0.125 s but does not exceed it, so frame 0 stays. The
// second step makes 0.25 s, advances once and carries 0.125 s over, so later steps advance once
// each.
TEST_F(SpriteTest, AFrameAdvancesOnlyOnceMoreThanItsTimeHasPassed) {
  Frames(1);  // switches to clip 0 and accumulates exactly 0.125 s
  EXPECT_EQ(sa->CurAnimationIndex(), 0);
  EXPECT_EQ(sa->frame_index, 0);
  Frames(1);
  EXPECT_EQ(sa->frame_index, 1);
  EXPECT_EQ(ShownX(), 1);
  EXPECT_EQ(renderer->sharedMaterial(), &odd);
  Frames(7);  // wraps after the eighth frame
  EXPECT_EQ(sa->frame_index, 0);
  EXPECT_EQ(renderer->sharedMaterial(), &even);
}

TEST_F(SpriteTest, SpeedScalesTheFrameTime) {
  sa->speed = 1.5f;
  std::vector<int> starts;
  Event(0, 0, &starts);
  // 31 steps make 3.875 s, or 5.8 loops: the start on the first step plus five wraps give six
  // firings.
  Frames(1 + 5 * 6);  // 8 frames at 1.5 take 0.667 s: about 5.3 of our frames per loop
  EXPECT_EQ(starts.size(), 6u);
}

// A frame index of -1 stands for the end of the clip. The three-frame clip reaches frame 2 on the
// third step, and the remaining steps must neither move it nor fire again.
TEST_F(SpriteTest, AOneShotHoldsItsLastFrameAndFiresItsEndEventOnce) {
  sa->loop = false;
  sa->custom_animation_index = 2;
  std::vector<int> ends, by_index;
  Event(2, -1, &ends);
  Event(2, 2, &by_index);  // the last frame by its index: never fires
  Frames(20);
  EXPECT_EQ(ends, (std::vector<int>{2}));
  EXPECT_TRUE(by_index.empty());
  EXPECT_EQ(sa->frame_index, 2);
  EXPECT_EQ(ShownX(), 202);
}

TEST_F(SpriteTest, ARandomStartOnTheLastFrameFiresTheEndEventAtOnce) {
  // The source returns the highest index, 5 for the six-frame clip.
  GCSpriteAnimation::SetRandomSource([](int n) { return n - 1; });
  sa->random_frame = true;
  sa->custom_animation_index = 1;
  std::vector<int> ends;
  Event(1, -1, &ends);
  Frames(1);
  EXPECT_EQ(sa->frame_index, 5);
  EXPECT_EQ(ends, (std::vector<int>{5}));
  // The source is static and would otherwise carry over into later tests.
  GCSpriteAnimation::SetRandomSource([](int) { return 0; });
}

// The index 7.9 is cut to 7 and reported as current although the asset has three clips. The frames
// still come from clip 0: five steps end on frame 4 with x = 4.
TEST_F(SpriteTest, AClipBeyondTheAssetKeepsTheOldClipAndItsEvents) {
  std::vector<int> fired;
  Event(0, 3, &fired);
  Frames(2);
  sa->custom_animation_index = 7.9f;
  Frames(3);
  EXPECT_EQ(sa->CurAnimationIndex(), 7);
  EXPECT_EQ(sa->frame_index, 4);
  EXPECT_EQ(ShownX(), 4);
  EXPECT_EQ(sa->all_events().size(), 1u);
}

// The figure must keep the playing clip alive itself. The next step shows 3, not 1003, and the
// switch to clip 1 takes the new asset's first frame, 1000 + 100 + 0.
TEST_F(SpriteTest, ReplacingTheAssetKeepsTheClipThatPlaysUntilTheNextSwitch) {
  Frames(3);
  ASSERT_EQ(ShownX(), 2);
  auto other = Clips({&odd});
  for (auto& clip : other->sprite_animation_config)
    for (auto& frame : clip.sprite_mesh_config) frame.vertice[0].x += 1000;
  sa->sa_asset = other;  // the old asset has no other owner now
  other.reset();
  Frames(1);
  EXPECT_EQ(ShownX(), 3);
  sa->custom_animation_index = 1;
  Frames(1);
  EXPECT_EQ(ShownX(), 1100);
}

// The key holds the frame in its low bits and the clip from bit 16; frame -1 becomes 255 and -2
// becomes 0. The value holds the context low, the frame from bit 16 and the clip from bit 24. A
// negative frame fills the upper bits with ones and hides the clip: frame -1 with context 7 gives
// 0xFFFF0007, which is -65529.
TEST_F(SpriteTest, EventsCarryTheirKeyAndValueAsSignedInts) {
  struct Case {
    int frame, clip, context;
    int32_t key, value;
  };
  const Case cases[] = {
      {-1, 2, 7, 255 | (2 << 16), -65529},
      {3, 1, 0, 3 | (1 << 16), (3 << 16) | (1 << 24)},
      {-2, 1, 0, 1 << 16, static_cast<int32_t>(0xFFFE0000u | (1u << 24))},
  };
  for (const Case& c : cases) {
    GCSpriteAnimationEvent e;
    e.frame_index = c.frame;
    e.animation_index = c.clip;
    e.context_id = c.context;
    EXPECT_EQ(e.Key(), c.key) << c.frame;
    EXPECT_EQ(e.Value(), c.value) << c.frame;
    int32_t got = 0;
    e.event_callback = host::IntParamDelegate::Of(&e, nullptr, [&](int32_t v) { got = v; });
    e.Invoke();
    EXPECT_EQ(got, c.value);
  }
}

// Two events on the same clip and frame share one slot, so registering the second clears the
// callback of the first. Destroying the figure clears the one that is left.
TEST_F(SpriteTest, ReplacingOrDestroyingDropsTheEventsCallbacks) {
  std::vector<int> log;
  auto first = Event(0, 1, &log);
  auto second = Event(0, 1, &log);
  EXPECT_FALSE(first->on_event);
  EXPECT_EQ(sa->all_events().size(), 1u);
  engine::SceneManager::Instance().Destroy(sa->gameObject());
  Frames(1);
  EXPECT_FALSE(second->on_event);
}

TEST_F(SpriteTest, AlphaGoesToEveryVertexColour) {
  sa->SetAlpha(0.25f);
  ASSERT_EQ(sa->mesh()->colors().size(), 4u);
  for (const auto& c : sa->mesh()->colors()) EXPECT_EQ(c, (engine::Color{1, 1, 1, 0.25f}));
  sa->SetAlpha(1);
  EXPECT_EQ(sa->mesh()->colors()[3].a, 1);
}

TEST_F(SpriteTest, TheControllerAppliesNamedEventsToItsChildren) {
  engine::GameObject* root = Object("team");
  auto* ctl = root->AddComponent<host::GCSpriteAnimationController>();
  // The order of parenting sets the child indices that the properties below refer to: the figure
  // is 0, the plain object 1.
  sa->gameObject()->transform().SetParent(&root->transform(), false);
  engine::GameObject* plain = Object("plain");  // a child without a figure
  plain->transform().SetParent(&root->transform(), false);
  using T = host::GCSpriteAnimationPropertyType;
  // Child 1 has no figure and child 5 does not exist; both entries must be passed over without
  // stopping the others.
  ctl->clips.push_back({"attack",
                        {{"fast",
                          {{0, T::Speed, 0, 2.5f},
                           {0, T::AnimationIndex, 2, 0},
                           {1, T::Speed, 0, 9},
                           {5, T::Speed, 0, 9}}}}});
  // A name needs exactly two parts, clip and event, so neither of these calls changes the speed.
  ctl->ApplySpriteAnimationProperty("attack|fast|x");
  ctl->ApplySpriteAnimationProperty("attack");
  EXPECT_EQ(sa->speed, 1);
  EXPECT_TRUE(root->SendMessage("ApplySpriteAnimationProperty", "attack|fast"));
  EXPECT_EQ(sa->speed, 2.5f);
  EXPECT_EQ(sa->custom_animation_index, 2);
  sa->speed = 1;
  ctl->ApplySpriteAnimationProperty("attack|fast");  // from the cache
  EXPECT_EQ(sa->speed, 2.5f);
  // Applying the property sets only the requested index; the figure switches clips on its next
  // frame.
  Frames(1);
  EXPECT_EQ(sa->CurAnimationIndex(), 2);
}

// The expected bounds count v from the bottom while cells count from the top. Index 5 of 4 x 4 is
// row 1, column 1, so u runs from 0.25 to 0.5 and v from 0.5 to 0.75.
struct AtlasCase {
  int row, column, index;
  float u_min, u_max, v_min, v_max;
};

TEST_F(SpriteTest, AnAtlasQuadShowsOneCellCountedFromTheTopLeft) {
  const AtlasCase cases[] = {
      {4, 4, 5, 0.25f, 0.5f, 0.5f, 0.75f},
      {4, 4, 0, 0, 0.25f, 0.75f, 1},
      {2, 3, 5, 2.0f / 3, 1, 0, 0.5f},
  };
  for (const AtlasCase& c : cases) {
    engine::GameObject* go = Object("cell");
    auto* f = go->AddComponent<engine::MeshFilter>();
    auto* q = go->AddComponent<host::GCMeshUVIndex>();
    q->size = 2;
    q->row = c.row;
    q->column = c.column;
    q->index = c.index;
    Frames(1);
    ASSERT_NE(f->mesh(), nullptr);
    const auto& uv = f->mesh()->uv();
    // Vertex 0 carries the lower bound of both axes and vertex 3 the upper one.
    EXPECT_NEAR(uv[0].x, c.u_min, 1e-6f) << c.index;
    EXPECT_NEAR(uv[3].x, c.u_max, 1e-6f) << c.index;
    EXPECT_NEAR(uv[0].y, c.v_min, 1e-6f) << c.index;
    EXPECT_NEAR(uv[3].y, c.v_max, 1e-6f) << c.index;
    // A size of 2 reaches 1 from the centre on x and z.
    EXPECT_EQ(f->mesh()->vertices()[3], engine::Vector3(1, 0, 1));
  }
}

// The row count keeps its default of 1, which is why the message reads 1 x 0.
TEST_F(SpriteTest, AnAtlasWithoutColumnsIsRefusedWithAWarning) {
  engine::GameObject* go = Object("cell");
  auto* f = go->AddComponent<engine::MeshFilter>();
  auto* q = go->AddComponent<host::GCMeshUVIndex>();
  q->column = 0;
  Frames(1);
  EXPECT_EQ(f->mesh(), nullptr);
  EXPECT_EQ(LogCount("GE_EXC [GCMeshUVIndex] atlas of 1 x 0 cells on cell"), 1);
}

// The skin name is prefix, action and direction joined by underscores, with "default" as the
// initial prefix. Setting the prefix is a plain assignment; SetDirection then builds the name from
// it and the remembered action.
TEST_F(SpriteTest, TheSkinFollowsActionAndDirection) {
  engine::GameObject* go = Object("soldier");
  auto* skel = go->AddComponent<engine::SkeletonAnimation>();
  for (const char* s : {"default_run_3", "default_idle_3", "red_idle_0"}) skel->AddSkin(s);
  auto* sp = go->AddComponent<host::GCSprite>();
  sp->direction = 3;
  sp->SetAction("run");
  EXPECT_EQ(skel->skin(), "default_run_3");
  sp->SetAction("idle");
  EXPECT_EQ(skel->skin(), "default_idle_3");
  sp->skin_prefix = "red";
  sp->SetDirection(0);
  EXPECT_EQ(skel->skin(), "red_idle_0");
}

}  // namespace
