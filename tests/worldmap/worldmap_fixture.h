// World map tests: the host asset fixture (log, template archives), a string id table whose
// id 0 is taken (0 means "no decoration"), and a downward camera over a 800 x 600 screen.
#pragma once

#include <string>

#include "engine/core/application.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "host/frame/gc_help.h"
#include "host/worldmap/world_map_mgr.h"
#include "tests/assets/host_assets_fixture.h"

namespace gctest {

class WorldMapFixture : public HostAssetsFixture {
 protected:
  void SetUp() override {
    HostAssetsFixture::SetUp();
    engine::Application::Instance().SetScreenSize(800, 600);
    if (host::GCHelp::Instance().RegisterStringId("-") != 0) return;
  }
  // A template "<name>.prefab.ab" whose root stands at height y; returns its string id.
  int32_t Template(const std::string& name, float y = 0) {
    const std::string path = name + ".prefab.ab";
    MakeArchive(path, {{name + ".prefab", R"({"name": ")" + name + R"(", "position": [0, )" +
                                              std::to_string(y) + R"(, 0]})"}});
    return Id(path);
  }
  static int32_t Id(const std::string& s) { return host::GCHelp::Instance().RegisterStringId(s); }
  // Straight down from height 11 with a 90 degree field of view: the ground seen spans 22
  // along z (screen up) and 88/3 along x, so with tile size 2 the half extents are 5 and 7.
  engine::Camera* DownCamera() {
    auto* go = engine::SceneManager::Instance().CreateGameObject("WorldMainCamera");
    go->transform().SetPosition(engine::Vector3(0, 11, 0));
    go->transform().SetLocalEulerAngles(engine::Vector3(90, 0, 0));
    auto* cam = go->AddComponent<engine::Camera>();
    cam->fieldOfView = 90;
    return cam;
  }
  // The camera position whose screen centre lies on the middle of tile (gx, gy).
  static engine::Vector3 Over(int gx, int gy) {
    return engine::Vector3(gy * 2 + 1, 11, gx * 2 + 1);
  }
};

}  // namespace gctest
