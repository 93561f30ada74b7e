// A 160 x 90 screen with one perspective camera on a manual clock, and makers of the things
// pictures draw: quads and planes with a material, line renderers, UI from a package.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/scene_renderer.h"
#include "engine/ui/ui_package.h"
#include "engine/ui/ui_root.h"
#include "tests/support/player_fixture.h"

namespace gctest {

class SceneFixture : public PlayerFixture {
 protected:
  static constexpr engine::Color kBackground{0.1f, 0.2f, 0.3f, 1};

  void SetUp() override {
    PlayerFixture::SetUp();
    engine::Application::Instance().SetScreenSize(160, 90);
    engine::ui::UIRoot::Instance().Reset();
    engine::ui::UIPackage::RemoveAllPackages();
    engine::SetLogSink([this](const std::string& l) { log.push_back(l); });
    NewScene();
  }
  // Drops every object and puts the camera back at (0, 0, -10), looking along +z.
  void NewScene() {
    engine::SceneManager::Instance().Reset();
    engine::SceneManager::Instance().LoadEmptyScene("Test");
    engine::GameObject* go = engine::SceneManager::Instance().CreateGameObject("Camera");
    go->transform().SetPosition(engine::Vector3(0, 0, -10));
    camera = go->AddComponent<engine::Camera>();
    camera->backgroundColor = kBackground;
  }
  void TearDown() override {
    engine::SetLogSink(nullptr);
    engine::ui::UIRoot::Instance().Reset();
    engine::ui::UIPackage::RemoveAllPackages();
    PlayerFixture::TearDown();
  }

  engine::Material* NewMaterial(engine::Color c, const std::string& shader = "Unlit/Color") {
    materials.push_back(std::make_unique<engine::Material>("m", shader));
    materials.back()->SetColor("_Color", c);
    return materials.back().get();
  }
  engine::Texture* NewTexture(engine::Image pixels) {
    textures.push_back(std::make_unique<engine::Texture>("t", 0, 0));
    textures.back()->SetPixels(std::move(pixels));
    return textures.back().get();
  }
  // A built-in mesh at pos, scaled, drawn with material m.
  engine::MeshRenderer* AddMesh(const std::string& mesh, engine::Vector3 pos, engine::Vector3 scale,
                                engine::Material* m) {
    engine::GameObject* go = engine::SceneManager::Instance().CreateGameObject(mesh);
    go->transform().SetPosition(pos);
    go->transform().SetLocalScale(scale);
    go->AddComponent<engine::MeshFilter>()->SetMesh(engine::BuiltinMesh(mesh));
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->SetSharedMaterial(m);
    return r;
  }
  // A UI package "UI/<name>" from its components' JSON text.
  void AddPackage(const std::string& name, const std::string& components) {
    app.Write("resources/UI/" + name + ".json",
              "{\"name\": \"" + name + "\", \"components\": " + components + "}");
    engine::ui::UIPackage::AddPackage("UI/" + name);
  }
  engine::Image Picture() const { return engine::SceneRenderer::DrawCameraImage(*camera); }
  static engine::Color PixelAt(const engine::Image& img, int x, int y) {
    const uint8_t* p = img.At(x, y);
    return engine::Color{p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
  }

  engine::Camera* camera = nullptr;
  std::vector<std::string> log;
  std::vector<std::unique_ptr<engine::Material>> materials;
  std::vector<std::unique_ptr<engine::Texture>> textures;
};

// Near enough for colours read back from 8-bit pixels.
inline bool Near(engine::Color a, engine::Color b, float tolerance = 0.02f) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

}  // namespace gctest
