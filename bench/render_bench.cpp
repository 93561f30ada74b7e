// The software renderer on a world-map-like scene at 1280 x 720: a few thousand textured
// ground tiles, march lines and a few hundred labels, against the same triangles filled flat
// by a minimal loop.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/raster.h"
#include "engine/render/scene_renderer.h"
#include "engine/ui/ui_package.h"
#include "engine/ui/ui_panel.h"
#include "ratio_report.h"

namespace {

using engine::Color;
using engine::Vector3;

// The scene and the flat baseline both place their tiles from these two sizes. Tile x runs from
// -32 to 31 and tile z from -12 to 35, since only a quarter of the depth lies behind the origin.
// The row text in main spells the counts out as literals, so it has to be changed together with
// them.
constexpr int kTilesX = 64, kTilesZ = 48;  // 3072 ground quads
constexpr int kLines = 24, kLabels = 300;

// Owns the materials and the texture, which the renderers and materials receive as raw pointers,
// so this object has to outlive the scene built from it.
struct WorldMap {
  std::string folder;
  engine::Camera* camera = nullptr;
  std::vector<std::unique_ptr<engine::Material>> materials;
  std::unique_ptr<engine::Texture> texture;

  WorldMap() {
    folder = (std::filesystem::temp_directory_path() / "gc_render_bench").string();
    std::filesystem::create_directories(folder + "/resources/UI");
    std::ofstream(folder + "/resources/UI/map.json") << R"({"name": "map", "components": {
      "city": {"size": [110, 22], "children": [
        {"type": "image", "name": "bg", "size": [110, 22], "color": [0, 0, 0, 0.5]},
        {"type": "richtext", "name": "t", "xy": [3, 3], "fontSize": 14,
         "text": "主城 <font color=#ffd700>Lv.12</font>"}]}}})";
    auto& app = engine::Application::Instance();
    app.Configure(folder, folder, folder);
    app.SetScreenSize(1280, 720);
    engine::ui::UIPackage::AddPackage("UI/map");
    std::filesystem::remove_all(folder);  // the package is read once, when added
    auto& sm = engine::SceneManager::Instance();
    sm.LoadEmptyScene("Map");

    engine::Image grass(64, 64);
    // The fixed seed gives the same number sequence on every run. The labels below draw from this
    // generator after the 4096 texels, so another number of draws here would move them.
    std::mt19937 rng(7);
    for (int i = 0; i < 64 * 64; ++i) {
      uint8_t* p = &grass.rgba[static_cast<size_t>(i) * 4];
      // n is 0 to 39, which keeps red within 60 to 99 and green within 120 to 159, so neither byte
      // can wrap.
      const int n = static_cast<int>(rng() % 40);
      p[0] = static_cast<uint8_t>(60 + n), p[1] = static_cast<uint8_t>(120 + n), p[2] = 50,
      p[3] = 255;
    }
    texture = std::make_unique<engine::Texture>("grass", 0, 0);
    texture->SetPixels(std::move(grass));
    // Four materials share one texture and differ only in the red tint: 0.8, 0.85, 0.9 and 0.95.
    for (int k = 0; k < 4; ++k) {
      materials.push_back(std::make_unique<engine::Material>("ground", "Unlit/Texture"));
      materials.back()->SetColor("_Color", Color{0.8f + 0.05f * k, 1, 0.9f, 1});
      materials.back()->SetTexture("_MainTex", texture.get());
    }
    for (int z = 0; z < kTilesZ; ++z)
      for (int x = 0; x < kTilesX; ++x) {
        engine::GameObject* go = sm.CreateGameObject("tile");
        go->transform().SetPosition(Vector3(x - kTilesX / 2, 0, z - kTilesZ / 4));
        // The material index (x + z) % 4 makes diagonal stripes, so tiles that share an edge never
        // share a material: x = 3, z = 2 takes material 1, and its neighbour x = 4 takes material
        // 2.
        go->AddComponent<engine::MeshFilter>()->SetMesh(engine::BuiltinMesh("Plane"));
        go->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(
            materials[static_cast<size_t>((x + z) % 4)].get());
      }
    for (int i = 0; i < kLines; ++i) {
      auto* line = sm.CreateGameObject("line")->AddComponent<engine::LineRenderer>();
      line->SetPositionCount(8);
      for (int k = 0; k < 8; ++k)
        line->SetPosition(k, Vector3(-20 + i * 1.7f + k * 0.6f, 0.05f, k * 2.5f));
      line->startWidth = line->endWidth = 0.15f;
      line->startColor = line->endColor = Color{0.9f, 0.2f, 0.1f, 1};
    }
    for (int i = 0; i < kLabels; ++i) {
      engine::GameObject* go = sm.CreateGameObject("label");
      // The cast to float comes before the subtraction because rng() is unsigned: a draw of 5
      // gives -19 here, where unsigned arithmetic would wrap to a huge value. Labels land on x
      // from -24 to 23 and z from 0 to 29.
      go->transform().SetPosition(
          Vector3(static_cast<float>(rng() % 48) - 24, 0.5f, static_cast<float>(rng() % 30)));
      go->transform().SetLocalScale(Vector3(0.02f));
      auto* panel = go->AddComponent<engine::ui::UIPanel>();
      // The two names match the package and component in the JSON above, and are set first because
      // CreateUI takes no arguments.
      panel->packageName = "map";
      panel->componentName = "city";
      panel->CreateUI();
    }
    engine::GameObject* eye = sm.CreateGameObject("Main Camera");
    eye->transform().SetPosition(Vector3(0, 14, -8));
    eye->transform().SetRotation(engine::EulerDegrees(Vector3(50, 0, 0)));
    camera = eye->AddComponent<engine::Camera>();
  }
};

// Builds the scene on the first call and hands the same one to both benchmarks. It is never
// deleted, so the raw pointers into it stay valid through process exit.
WorldMap& Map() {
  static WorldMap* map = new WorldMap;
  return *map;
}

void BM_WorldMapPicture(benchmark::State& state) {
  WorldMap& map = Map();
  for (auto _ : state) {
    // The image is local to the iteration, so releasing it is timed along with the drawing.
    engine::Image img = engine::SceneRenderer::DrawCameraImage(*map.camera);
    benchmark::DoNotOptimize(img.rgba.data());
  }
}
BENCHMARK(BM_WorldMapPicture)->Unit(benchmark::kMillisecond);

// Baseline: the ground's triangles, already on screen, filled in one colour by a minimal
// loop (no depth, texture, blending, lines or text).
void BM_FlatTriangles(benchmark::State& state) {
  WorldMap& map = Map();
  struct Tri {
    engine::Vector2 a, b, c;
  };
  // Projection happens once, before the timed loop, so the baseline measures only filling.
  std::vector<Tri> tris;
  for (int z = 0; z < kTilesZ; ++z)
    for (int x = 0; x < kTilesX; ++x) {
      // Projects a point of the tile, given as an offset from its centre, and flips y so that rows
      // count downwards: a screen y of 700 becomes row 20.
      auto at = [&](float dx, float dz) {
        Vector3 s =
            map.camera->WorldToScreenPoint(Vector3(x - kTilesX / 2 + dx, 0, z - kTilesZ / 4 + dz));
        return engine::Vector2(s.x, 720 - s.y);
      };
      // A tile is kept or dropped whole, by the z of its projected centre.
      if (map.camera->WorldToScreenPoint(Vector3(x - kTilesX / 2, 0, z - kTilesZ / 4)).z < 0.3f)
        continue;
      tris.push_back({at(-.5f, -.5f), at(.5f, .5f), at(.5f, -.5f)});
      tris.push_back({at(-.5f, -.5f), at(-.5f, .5f), at(.5f, .5f)});
    }
  for (auto _ : state) {
    // Allocating and clearing the buffer is part of each timed iteration.
    std::vector<uint32_t> px(1280 * 720, 0xff000000u);
    for (const Tri& t : tris) {
      // The bounding box is clamped to the picture, which also keeps the write below in bounds. A
      // triangle wholly outside leaves an empty range: x from 1300 to 1400 gives x0 = 1300 and x1
      // = 1279, so the loop body never runs.
      const int x0 = std::max(0, static_cast<int>(std::min({t.a.x, t.b.x, t.c.x})));
      const int x1 = std::min(1279, static_cast<int>(std::max({t.a.x, t.b.x, t.c.x})));
      const int y0 = std::max(0, static_cast<int>(std::min({t.a.y, t.b.y, t.c.y})));
      const int y1 = std::min(719, static_cast<int>(std::max({t.a.y, t.b.y, t.c.y})));
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          const float px0 = x + .5f, py0 = y + .5f;
          // Each value tells by its sign on which side of one edge the pixel centre lies. For a =
          // (0, 0), b = (4, 0), c = (0, 4), pixel (1, 1) gives 6, 4 and 6 and is inside; pixel (3,
          // 3) gives e0 = 14 but e1 = -12 and is outside.
          const float e0 = (t.b.x - t.a.x) * (py0 - t.a.y) - (t.b.y - t.a.y) * (px0 - t.a.x);
          const float e1 = (t.c.x - t.b.x) * (py0 - t.b.y) - (t.c.y - t.b.y) * (px0 - t.b.x);
          const float e2 = (t.a.x - t.c.x) * (py0 - t.c.y) - (t.a.y - t.c.y) * (px0 - t.c.x);
          // Accepting either sign makes the winding irrelevant. Zero counts as inside, so a centre
          // on a tile's diagonal may be written twice, with the same colour.
          if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0))
            px[static_cast<size_t>(y) * 1280 + x] = 0xff40a040u;
        }
    }
    benchmark::DoNotOptimize(px.data());
  }
}
BENCHMARK(BM_FlatTriangles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Both rows read the samples of one host case. The first has no baseline and prints its time,
  // scaled from seconds: a median of 0.045 prints as 45 ms and meets the goal of 100.
  gcbench::RunAndPrintRatios(
      argc, argv,
      {{"1280 x 720 world-map picture (3072 tiles, 24 lines, 300 labels)", "BM_WorldMapPicture",
        nullptr, nullptr, 100, nullptr, "ms", 1e3},
       {"world-map picture against its ground triangles filled flat", "BM_WorldMapPicture",
        "BM_FlatTriangles", "the ground triangles through a minimal fill loop", gcbench::kNoGoal}});
  return 0;
}
