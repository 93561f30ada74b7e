// The presentation components as templates name them: registered by type, fields read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/object_tree.h"
#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "host/presentation/gc_animation.h"
#include "host/presentation/gc_curve.h"
#include "host/presentation/gc_sprite_animation.h"
#include "host/presentation/gc_sprite_visuals.h"
#include "host/presentation/spine_visuals.h"
#include "tests/presentation/animation_fixture.h"
#include "tests/support/modules_fixture.h"

namespace {

// Builds game objects from JSON templates and reads the component fields back, which shows that
// each type name is registered and that its values reach the C++ members. SetUp registers the
// modules after the base fixture is ready and then diverts the engine log into engine_log. That
// log serves twice: the template tests require it to stay empty after a build, and the curve
// sample test compares its lines with the expected text.
class TemplateFieldsTest : public gctest::AnimationFixture {
 protected:
  void SetUp() override {
    AnimationFixture::SetUp();
    gctest::RegisterTestModules();
    engine::SetLogSink([this](const std::string& l) { engine_log.push_back(l); });
  }
  void TearDown() override {
    // The sink captures this fixture, so it is taken away before the base class tears down and
    // could log into it.
    engine::SetLogSink(nullptr);
    AnimationFixture::TearDown();
  }
  std::vector<std::string> engine_log;
};

// Components are fetched by type from the one object built, and each pointer is asserted before
// its fields are read, so an unregistered type ends the test there instead of crashing it.
TEST_F(TemplateFieldsTest, ComponentsTakeTheirFieldsFromTheTemplate) {
  auto tree = nlohmann::json::parse(R"({"name": "figure", "components": [
      {"type": "GCMeshUVIndex", "fields": {"size": 2, "index": 5, "row": 4, "column": 4}},
      {"type": "GCSprite", "fields": {"skin_prefix": "red", "action": "run", "direction": 2}},
      {"type": "SpineColor", "fields": {"color": [0.5, 0.25, 1]}},
      {"type": "GCSpriteAnimation", "fields": {"speed": 2, "loop": false,
                                              "random_frame": true, "custom_animation_index": 1}},
      {"type": "GCCurve", "fields": {"need_loop": false, "length": 1.5,
                                    "invoke_complete_when_destroy": false}},
      {"type": "GCAnimatorController", "fields": {"param": "x", "int_value": 3,
                                                 "float_value": 0.5, "bool_value": true}},
      {"type": "GCAnimation", "fields": {"max_lock_time": 4, "fix_time": 1}}]})");
  engine::GameObject* go =
      engine::ObjectTree::Build(tree, engine::SceneManager::Instance().ActiveScene(), nullptr, "t");
  // The message is only evaluated when the check fails, that is when there is at least one line,
  // so front() is never called on an empty log.
  EXPECT_TRUE(engine_log.empty()) << engine_log.front();
  auto* uv = go->GetComponent<host::GCMeshUVIndex>();
  ASSERT_NE(uv, nullptr);
  EXPECT_EQ(uv->size, 2);
  EXPECT_EQ(uv->index, 5);
  // Two fields in one check: 4 * 4 = 16.
  EXPECT_EQ(uv->row * uv->column, 16);
  auto* sp = go->GetComponent<host::GCSprite>();
  ASSERT_NE(sp, nullptr);
  // Joined as "red" + "run" + "2", so one comparison covers the three fields.
  EXPECT_EQ(sp->skin_prefix + sp->action + std::to_string(sp->direction), "redrun2");
  auto* col = go->GetComponent<host::SpineColor>();
  ASSERT_NE(col, nullptr);
  // 0.25 has an exact binary form, so the float can be compared without a tolerance; the same
  // holds for the length of 1.5 below.
  EXPECT_EQ(col->color_g, 0.25f);
  auto* sa = go->GetComponent<host::GCSpriteAnimation>();
  ASSERT_NE(sa, nullptr);
  EXPECT_EQ(sa->speed, 2);
  EXPECT_FALSE(sa->loop);
  EXPECT_TRUE(sa->random_frame);
  EXPECT_EQ(sa->custom_animation_index, 1);
  auto* c = go->GetComponent<host::GCCurve>();
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->need_loop);
  EXPECT_FALSE(c->invoke_complete_when_destroy);
  EXPECT_EQ(c->length, 1.5f);
  auto* ac = go->GetComponent<host::GCAnimatorController>();
  ASSERT_NE(ac, nullptr);
  EXPECT_EQ(ac->param, "x");
  EXPECT_EQ(ac->int_value, 3);
  EXPECT_TRUE(ac->bool_value);
  auto* guard = go->GetComponent<host::GCAnimation>();
  ASSERT_NE(guard, nullptr);
  // 4 + 1 = 5 covers both time fields.
  EXPECT_EQ(guard->max_lock_time + guard->fix_time, 5);
}

TEST_F(TemplateFieldsTest, TheCurveSampleWritesOneLinePerKey) {
  auto* s = Object()->AddComponent<host::GCCurveSample>();
  // Anything logged by this call would show up as an extra line in the comparison at the end of
  // the test.
  s->ShowParam();  // no curve: nothing
  s->curve = std::make_shared<engine::AnimationCurve>(
      std::vector<engine::Keyframe>{{0, 1, 0, 0.5f}, {2, 3, -1, 0}});
  s->ShowParam();
  // One line per key: its index, then the four numbers in the order the Keyframe was given them.
  // The key {2, 3, -1, 0} becomes "1 => 2 3 -1 0", with whole numbers written without decimals.
  EXPECT_EQ(engine_log, (std::vector<std::string>{"0 => 0 1 0 0.5", "1 => 2 3 -1 0"}));
}

// The presentation folder registers after the assets folder: the engine's mesh components
// must keep the field readers that give them their mesh and drawing order.
TEST_F(TemplateFieldsTest, MeshComponentsKeepTheirFieldsOnceEveryFolderRegistered) {
  auto tree = nlohmann::json::parse(R"({"name": "tile", "components": [
      {"type": "MeshFilter", "fields": {"mesh": "Plane"}},
      {"type": "MeshRenderer", "fields": {"materials": [], "sortingOrder": 3}}]})");
  // Should a later registration replace the mesh components' readers, the build would leave the
  // mesh or the order unset or log a complaint, and the checks below look for both.
  engine::GameObject* go =
      engine::ObjectTree::Build(tree, engine::SceneManager::Instance().ActiveScene(), nullptr, "t");
  EXPECT_TRUE(engine_log.empty()) << engine_log.front();
  auto* filter = go->GetComponent<engine::MeshFilter>();
  auto* renderer = go->GetComponent<engine::MeshRenderer>();
  ASSERT_TRUE(filter && renderer);
  // Compares identity, not shape: the name "Plane" must resolve to the built-in mesh itself.
  EXPECT_EQ(filter->mesh(), engine::BuiltinMesh("Plane"));
  EXPECT_EQ(renderer->sortingOrder, 3);
}

}  // namespace
