// A player on a manual clock plus a source folder for archives, the engine log captured,
// and the engine's own components registered.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_store.h"
#include "engine/assets/component_registry.h"
#include "engine/core/log.h"
#include "tests/engine/archive_builder.h"
#include "tests/support/player_fixture.h"

namespace gctest {

class AssetFixture : public PlayerFixture {
 protected:
  explicit AssetFixture(int frame_ms = 16) : PlayerFixture(frame_ms) {}
  void SetUp() override {
    PlayerFixture::SetUp();
    engine::register_assets_components();
    engine::SetLogSink([this](const std::string& l) { engine_log.push_back(l); });
  }
  void TearDown() override {
    engine::AssetBundle::UnloadAllAssetBundles(true);
    engine::AssetStore::Instance().Reset();
    engine::SetLogSink(nullptr);
    PlayerFixture::TearDown();
  }
  // Builds src.path()/<folder> into data.path()/<file>; returns the file path.
  std::string Build(const std::string& folder, const std::string& file,
                    const std::string& prefix = "") {
    std::string out = data.File(file);
    EXPECT_EQ(BuildArchive(src.File(folder), out, prefix), 0) << folder;
    return out;
  }
  bool LogHas(const std::string& part) const {
    for (const auto& l : engine_log)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  TempDir src;
  std::vector<std::string> engine_log;
};

}  // namespace gctest
