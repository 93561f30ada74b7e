// What the pictures show: depth and blending order, culling, clipping at the near plane,
// colour tags of text, and the rasterizer's coverage of shared edges.
#include <gtest/gtest.h>

#include "engine/render/raster.h"
#include "engine/render/sorting_layer.h"
#include "engine/render/text_painter.h"
#include "engine/ui/ui_panel.h"
#include "engine/ui/ui_root.h"
#include "tests/render/scene_fixture.h"

namespace gctest {
namespace {

using engine::Color;
using engine::Vector3;

// Draws small scenes in software and judges them by single pixels instead of whole golden
// pictures, so a failure points at one rule. Most tests place meshes or panels through the
// fixture, take a Picture() of 160 x 90 and compare PixelAt with a colour through Near, often at
// the centre pixel (80, 45). Tests that loop over cases call NewScene first, so nothing from the
// previous case is left in view. The plain TEST cases need no scene and drive Frame,
// SplitColourRuns and TextPainter directly.
class RenderTest : public SceneFixture {};

TEST(FrameTest, TrianglesSharingAnEdgeBlendEachPixelOnce) {
  engine::Frame frame(37, 23);
  frame.Clear(Color{0, 0, 0, 1});
  engine::RasterState st;
  st.blend = true;
  // With depth writing off, the first triangle cannot hide the second along their shared edge, so
  // a pixel covered by both would really be blended twice.
  st.depth_write = false;
  // Odd, fractional corners, so that the diagonal crosses pixel centres unevenly.
  frame.FillRect(3.3f, 2.7f, 31.6f, 19.2f, 1, Color{1, 1, 1, 0.5f}, st);
  int half = 0, other = 0;
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) {
      const int v = frame.image().At(x, y)[0];
      // Half-transparent white over black gives 127.5, rounded to 128.
      if (v == 128)
        ++half;
      else if (v != 0)
        ++other;  // 191 would be a pixel blended twice
    }
  EXPECT_EQ(other, 0);
  // Counting the covered pixels as well catches gaps: a pixel missed by both triangles stays 0 and
  // is absent from both counters. 29 columns by 16 rows make 464.
  EXPECT_EQ(half, 29 * 16);  // pixel centres x 3.5 .. 31.5, y 3.5 .. 18.5
}

TEST_F(RenderTest, NearOpaqueMeshHidesFarOneInEitherOrder) {
  const Color near{1, 0, 0, 1}, far{0, 0, 1, 1};
  // Both adding orders are tried because either one alone could pass by plain painting order; only
  // the depth test gets both right.
  for (bool near_first : {true, false}) {
    NewScene();
    auto add = [&](bool is_near) {
      AddMesh("Quad", Vector3(0, 0, is_near ? 0 : 3), Vector3(4),
              NewMaterial(is_near ? near : far));
    };
    add(near_first);
    add(!near_first);
    EXPECT_TRUE(Near(PixelAt(Picture(), 80, 45), near)) << "near first: " << near_first;
  }
}

// The one drawn last shows most in the overlap of two blended quads.
struct BlendCase {
  // Printed when the case fails.
  const char* name;
  const char* layer_a;
  int order_a;
  float z_a;
  const char* layer_b;
  int order_b;
  float z_b;
  // Quad a is red and always added first, so a true here also means that the order of adding did
  // not decide.
  bool a_on_top;
};

// Distance counts only at equal layer and order, and order only within one layer. The cases
// together need the layers to run Default, world_image, world_text from bottom to top.
TEST_F(RenderTest, BlendedMeshesSortByLayerThenOrderThenDistance) {
  const BlendCase cases[] = {
      {"nearer on top", "Default", 0, 0, "Default", 0, 2, true},
      {"higher order beats distance", "Default", 1, 2, "Default", 0, 0, true},
      {"later layer beats order", "world_text", 0, 2, "world_image", 5, 0, true},
      {"earlier layer under", "Default", 9, 0, "world_image", 0, 2, false},
  };
  for (const BlendCase& c : cases) {
    NewScene();
    auto add = [&](const char* layer, int order, float z, Color col) {
      engine::MeshRenderer* r = AddMesh("Quad", Vector3(0, 0, z), Vector3(4), NewMaterial(col));
      r->sortingLayerID = engine::SortingLayer::NameToID(layer);
      r->sortingOrder = order;
    };
    add(c.layer_a, c.order_a, c.z_a, Color{1, 0, 0, 0.7f});
    add(c.layer_b, c.order_b, c.z_b, Color{0, 0, 1, 0.7f});
    const Color got = PixelAt(Picture(), 80, 45);
    // At 0.7 opacity the upper quad gives 0.7 of its colour while the lower one keeps 0.3 * 0.7 =
    // 0.21, so comparing red with blue tells which was drawn last without knowing the exact blend.
    EXPECT_EQ(got.r > got.b, c.a_on_top) << c.name;
  }
}

TEST_F(RenderTest, NothingInViewIsTheClearColour) {
  AddMesh("Quad", Vector3(0, 0, -20), Vector3(4), NewMaterial(Color{1, 0, 0, 1}));  // behind
  AddMesh("Quad", Vector3(50, 0, 0), Vector3(4), NewMaterial(Color{1, 0, 0, 1}));   // aside
  const engine::Image img = Picture();
  ASSERT_EQ(img.width, 160);
  ASSERT_EQ(img.height, 90);
  // Each pixel is checked, since a badly clipped triangle could leave a streak anywhere; the first
  // wrong one stops the test and is named.
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      ASSERT_TRUE(Near(PixelAt(img, x, y), kBackground)) << x << "," << y;
}

TEST_F(RenderTest, CullingMaskAndInactiveObjectsAreNotDrawn) {
  engine::MeshRenderer* r =
      AddMesh("Quad", Vector3(0, 0, 0), Vector3(4), NewMaterial(Color{1, 0, 0, 1}));
  r->gameObject()->set_layer(5);
  // Clears only the bit of layer 5, the layer the quad was just moved to.
  camera->cullingMask = ~(1 << 5);
  EXPECT_TRUE(Near(PixelAt(Picture(), 80, 45), kBackground));
  // All bits set, so from here on only the active flag can hide the quad.
  camera->cullingMask = -1;
  r->gameObject()->SetActive(false);
  EXPECT_TRUE(Near(PixelAt(Picture(), 80, 45), kBackground));
  r->gameObject()->SetActive(true);
  // The control: the same quad does show once neither rule applies, so the empty pictures above
  // were not due to its position.
  EXPECT_TRUE(Near(PixelAt(Picture(), 80, 45), Color{1, 0, 0, 1}));
}

TEST_F(RenderTest, GroundReachingBehindTheCameraIsClippedNotLost) {
  // A wide plane under a camera looking down at it, much of it behind the near plane.
  camera->transform().SetPosition(Vector3(0, 5, 0));
  camera->transform().SetRotation(engine::EulerDegrees(Vector3(30, 0, 0)));
  AddMesh("Plane", Vector3(0, 0, 0), Vector3(200, 1, 200), NewMaterial(Color{0, 1, 0, 1}));
  const engine::Image img = Picture();
  // Both bottom corners show ground close to the camera. It belongs to triangles with corners
  // behind the near plane, which must be cut there; dropping them whole would leave background
  // here.
  EXPECT_TRUE(Near(PixelAt(img, 2, 88), Color{0, 1, 0, 1}));
  EXPECT_TRUE(Near(PixelAt(img, 157, 88), Color{0, 1, 0, 1}));
  EXPECT_TRUE(Near(PixelAt(img, 80, 2), kBackground));  // the sky above the horizon
}

TEST_F(RenderTest, LineRendererInLocalSpaceFollowsItsObject) {
  engine::GameObject* go = engine::SceneManager::Instance().CreateGameObject("line");
  go->transform().SetPosition(Vector3(3, 0, 0));
  auto* line = go->AddComponent<engine::LineRenderer>();
  line->useWorldSpace = false;
  line->SetPosition(0, Vector3(0, -3, 0));
  line->SetPosition(1, Vector3(0, 3, 0));
  line->startColor = line->endColor = Color{1, 1, 1, 1};
  const engine::Image img = Picture();
  // The points have x = 0 in the object's own space, so the line should appear where world x = 3
  // projects.
  const int x = static_cast<int>(camera->WorldToScreenPoint(Vector3(3, 0, 0)).x);
  EXPECT_TRUE(Near(PixelAt(img, x, 45), Color{1, 1, 1, 1}));
  // Had the points been taken as world positions, the line would run through the centre column
  // instead.
  EXPECT_TRUE(Near(PixelAt(img, 80, 45), kBackground));
}

TEST(ColourRunsTest, TagsSetAndRestoreTheColour) {
  const Color base{1, 1, 1, 1}, red{1, 0, 0, 1}, green{0, 1, 0, 1};
  // The cases cover nesting, where each closing tag returns to the colour outside it, three-digit
  // and quoted colours, and markup that sets no colour: bold tags vanish, &lt; and &gt; are
  // decoded, and [x] stays as text. In the last case the stray closing tag and the unreadable
  // colour are both ignored, and x and y join into one run.
  struct Case {
    const char* markup;
    std::vector<std::pair<std::string, Color>> runs;
  } cases[] = {
      {"plain", {{"plain", base}}},
      {"a<font color=#ff0000>b</font>c", {{"a", base}, {"b", red}, {"c", base}}},
      {"[color=#f00]x[color=#00ff00]y[/color]z[/color]w",
       {{"x", red}, {"y", green}, {"z", red}, {"w", base}}},
      {"<color='#00ff00'>g</color>", {{"g", green}}},
      {"<b>bold</b> &lt;1&gt; [x]", {{"bold <1> [x]", base}}},
      {"</font>x<font color=nothex>y", {{"xy", base}}},
  };
  for (const Case& c : cases) {
    const auto runs = engine::SplitColourRuns(c.markup, base);
    // Asserted, not just expected, because the loop indexes both lists by the same i.
    ASSERT_EQ(runs.size(), c.runs.size()) << c.markup;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].text, c.runs[i].first) << c.markup;
      EXPECT_TRUE(runs[i].color == c.runs[i].second) << c.markup << " run " << i;
    }
  }
}

TEST(TextPainterTest, ChineseGlyphsAreDrawnInTheirColour) {
  auto& tp = engine::TextPainter::Instance();
  ASSERT_TRUE(tp.available()) << "fonts missing: run scripts/setup";
  engine::Frame frame(64, 24);
  frame.Clear(Color{0, 0, 0, 1});
  const auto runs = engine::SplitColourRuns("<font color=#00ff00>中文</font>", Color{1, 1, 1, 1});
  tp.Draw(frame, runs, 2, 2, 16, 0);
  int green = 0, other = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 64; ++x) {
      const uint8_t* p = frame.image().At(x, y);
      // Red must be exactly 0, so white or grey text would not be counted as green.
      if (p[1] > 128 && p[0] == 0) ++green;
      // Any red or blue at all is wrong, even on the soft edges of the glyphs, as both the
      // background and the text colour have none.
      if (p[0] > 0 || p[2] > 0) ++other;
    }
  EXPECT_GT(green, 30);  // two filled glyphs, not empty boxes or nothing
  EXPECT_EQ(other, 0);
  // Two full-width glyphs at size 16 should take about 32 pixels, so 24 leaves some room for the
  // font.
  EXPECT_GT(tp.Measure(runs, 16).x, 24);
}

TEST_F(RenderTest, MissingFontsAreToldOnceAndThePictureIsStillMade) {
  AddPackage("labels", R"({"tag": {"size": [60, 20], "children": [
      {"type": "image", "name": "bg", "size": [60, 20], "color": [0, 1, 0, 1]},
      {"type": "text", "name": "t", "text": "主城"}]}})");
  engine::ui::UIRoot::Instance().AddChild(engine::ui::UIPackage::CreateObject("labels", "tag"));
  auto& tp = engine::TextPainter::Instance();
  // Neither path exists, so no text can be drawn until the fonts are set again.
  tp.UseFonts({data.File("none.ttf"), data.File("none.ttc")});
  const engine::Image first = engine::SceneRenderer::DrawScreen();
  // The second drawing shows that the message is not repeated with every picture.
  const engine::Image second = engine::SceneRenderer::DrawScreen();
  // TextPainter is one shared instance, so the real fonts are restored before the assertions: a
  // failing ASSERT leaves the test early and would otherwise take text away from later tests.
  tp.UseFonts({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
               "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"});
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(data.File("none.ttf")), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("fonts-wqy-microhei"), std::string::npos) << log[0];
  for (const engine::Image* img : {&first, &second})  // the panel, without text
    EXPECT_TRUE(Near(PixelAt(*img, 30, 10), Color{0, 1, 0, 1}));
}

// A world panel's new order shows once it is applied: at once, or at the next frame.
TEST_F(RenderTest, WorldPanelsDrawInTheirAppliedOrder) {
  AddPackage("tags", R"({"red": {"size": [40, 40], "children": [
      {"type": "image", "name": "bg", "size": [40, 40], "color": [1, 0, 0, 1]}]},
      "blue": {"size": [40, 40], "children": [
      {"type": "image", "name": "bg", "size": [40, 40], "color": [0, 0, 1, 1]}]}})");
  // Both panels hang from the same corner, and 40 units at scale 0.05 make 2 world units, so they
  // overlap nearly everywhere and only their depth and order decide what is seen.
  auto panel = [&](const char* component, float z) {
    engine::GameObject* go = engine::SceneManager::Instance().CreateGameObject(component);
    go->transform().SetPosition(Vector3(-1, 1, z));
    go->transform().SetLocalScale(Vector3(0.05f));
    auto* p = go->AddComponent<engine::ui::UIPanel>();
    p->packageName = "tags";
    p->componentName = component;
    p->CreateUI();
    return p;
  };
  engine::ui::UIPanel* red = panel("red", 0);  // nearer: on top at equal orders
  engine::ui::UIPanel* blue = panel("blue", 1);
  // Takes a new picture at each call and samples a point inside both panels, half a world unit
  // right of and below their common corner.
  const auto top = [&] {
    const Vector3 s = camera->WorldToScreenPoint(Vector3(-0.5f, 0.5f, 0));
    return PixelAt(Picture(), static_cast<int>(s.x), 90 - 1 - static_cast<int>(s.y));
  };
  EXPECT_TRUE(Near(top(), Color{1, 0, 0, 1}));
  blue->SetSortingOrder(3, false);
  EXPECT_TRUE(Near(top(), Color{1, 0, 0, 1}));  // not applied yet
  // The passing frame is what applies the order that was set with false.
  Frames(1);
  EXPECT_TRUE(Near(top(), Color{0, 0, 1, 1}));
  // 4 is above blue's 3, and true applies it without a frame in between.
  red->SetSortingOrder(4, true);
  EXPECT_TRUE(Near(top(), Color{1, 0, 0, 1}));
}

// Where a point lands in the picture is where the camera says it is on the screen (whose
// y runs up from the bottom, while picture rows run down from the top).
TEST_F(RenderTest, PicturesAgreeWithTheCameraScreenPoints) {
  for (bool ortho : {false, true}) {
    NewScene();
    camera->orthographic = ortho;
    // Off the centre both ways: at y = 0 a picture turned upside down would look the same.
    const Vector3 at(3, 2, 0);
    AddMesh("Quad", at, Vector3(0.4f), NewMaterial(Color{1, 1, 1, 1}));
    const Vector3 s = camera->WorldToScreenPoint(at);
    const engine::Image img = Picture();
    // Cutting off the fraction gives the row counted from the bottom, and 89 minus it the row from
    // the top: a screen y of 60.4 becomes 60 and then row 29.
    const int x = static_cast<int>(s.x), y = 90 - 1 - static_cast<int>(s.y);
    EXPECT_TRUE(Near(PixelAt(img, x, y), Color{1, 1, 1, 1})) << "ortho " << ortho;
    // The mirrored row must be empty, which a vertically flipped picture would fail. The quad is
    // only 0.4 wide so that it cannot reach that far.
    EXPECT_TRUE(Near(PixelAt(img, x, 90 - 1 - y), kBackground)) << "ortho " << ortho;
  }
}

}  // namespace
}  // namespace gctest
