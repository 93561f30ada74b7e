// Battle tests: a player on a 100 ms manual clock, a battle scene with camera, floor and
// manager, and play templates, formations and object templates held in memory by id.
#pragma once

#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/component_registry.h"
#include "engine/assets/loaded_assets.h"
#include "engine/assets/prefab.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "host/battle/fight_mgr.h"
#include "host/battle/fight_team.h"
#include "host/battle/fight_wrapper.h"
#include "host/battle/soldier_sprite.h"
#include "host/frame/gc_io.h"
#include "tests/support/player_fixture.h"

namespace gctest {

// A soldier sprite without the attack clip: its pacing soldier can never report.
class NoAttackSprite : public host::TimedSoldierSprite {
 public:
  NoAttackSprite() : TimedSoldierSprite({-1, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}) {}
};

class BattleFixture : public PlayerFixture {
 protected:
  BattleFixture() : PlayerFixture(100) {}
  void SetUp() override {
    PlayerFixture::SetUp();
    host::GCIO::Instance().StartFileLog();
    engine::ComponentRegistry::Instance().Register<NoAttackSprite>("NoAttackSprite");
    saved_asset_loader_ = w.first_asset_loader;
    saved_prefab_loader_ = w.prefab_loader;
    w.first_asset_loader = [this](const std::string& path,
                                  const host::FightWrapper::AssetUse& use) {
      auto it = assets_.find(path);
      ++opens[path];
      if (it == assets_.end()) return false;
      use(it->second.get());
      return true;
    };
    w.prefab_loader = [this](const std::string& path) -> engine::Prefab* {
      auto it = prefabs_.find(path);
      return it == prefabs_.end() ? nullptr : it->second.get();
    };
    for (int id : {901, 902, 903, 904, 905, 906}) AddPrefab(id, R"({"name": "fx"})");
    AddPrefab(10, R"({"name": "soldier"})");
    AddPrefab(11, R"({"name": "mute", "components": [{"type": "NoAttackSprite"}]})");
    w.my_grid_effect = 901;
    w.enemy_grid_effect = 902;
    w.my_grid_effect_select = 903;
    w.enemy_grid_effect_select = 904;
    w.inc_hp_effect = 905;
    w.dec_hp_effect = 906;
    AddFormation(1, 20);
    AddPlay(100, {{"kind", "create_team"}, {"formation_id", 1}, {"soldier_prefab_id", {10}}});
    AddPlay(101, {{"kind", "create_team"}, {"formation_id", 1}, {"soldier_prefab_id", {11}}});
    AddPlay(200, {{"kind", "phase"}, {"move_flag", 0}});
    AddPlay(201, {{"kind", "phase"}, {"move_flag", 1}});
    AddPlay(202, {{"kind", "phase"}, {"move_flag", 2}});
    AddPlay(300, {{"kind", "create_buff"}, {"effect_id", 905}, {"sound_id", 7}});
    w.end_delegate = host::IntParamDelegate::Of(this, nullptr, [this](int32_t r) {
      result = r;
      end_frame = frame;
    });
  }
  void TearDown() override {
    w.PlayEnd();
    // The wrapper outlives a test when several run in one process: drop what points here.
    w.Clear();
    w.end_delegate = {};
    w.start_delegate = {};
    w.move_end_delegate = {};
    w.set_team_hp_delegate = {};
    w.skill_show_delegate = {};
    w.phase_end_delegate = {};
    w.SetPause(false);
    // The loaders point into this fixture: later tests in the process load through the host.
    w.first_asset_loader = saved_asset_loader_;
    w.prefab_loader = saved_prefab_loader_;
    PlayerFixture::TearDown();
  }

  // Loads the battle scene: its manager registers itself and builds markers on its first frame.
  host::FightMgr* Scene() {
    auto& sm = engine::SceneManager::Instance();
    sm.CreateGameObject("s_05_camera")->AddComponent<engine::Camera>();
    sm.CreateGameObject("s_05_floor");
    mgr = sm.CreateGameObject("fight")->AddComponent<host::FightMgr>();
    return mgr;
  }
  void AddPrefab(int id, const std::string& tree) {
    std::string path = "prefab/" + std::to_string(id);
    prefabs_[path] = std::make_unique<engine::Prefab>(path, nlohmann::json::parse(tree));
    w.RegisterPrefab(id, path);
  }
  void AddPlay(int id, nlohmann::json fields) {
    std::string path = "play/" + std::to_string(id);
    assets_[path] = std::make_unique<engine::DataAsset>(path, std::move(fields));
    w.RegisterPlay(id, path);
  }
  void AddFormation(int id, int soldiers) {
    nlohmann::json pts = nlohmann::json::array();
    for (int i = 0; i < soldiers; ++i) pts.push_back({i % 5, 0, i / 5});
    std::string path = "formation/" + std::to_string(id);
    assets_[path] = std::make_unique<engine::DataAsset>(
        path, nlohmann::json{{"kind", "formation"}, {"soldier_pos", pts}});
    w.RegisterFormation(id, path);
  }
  // Runs frames until the battle ended or max frames ran; gives the frames it took.
  int PlayToEnd(int max_frames = 3000) {
    w.PlayStart();
    return RunToEnd(max_frames);
  }
  // The same for a battle already playing.
  int RunToEnd(int max_frames = 3000) {
    for (frame = 0; frame < max_frames && end_frame < 0; ++frame) player->Step();
    return end_frame;
  }
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::ifstream in(data.File("gc_output.txt"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  bool LogHas(const std::string& part) const {
    for (const auto& l : Log())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

 public:  // table cases reach the fixture through a reference
  host::FightWrapper& w = host::FightWrapper::Instance();
  host::FightMgr* mgr = nullptr;
  std::map<std::string, int> opens;
  int frame = 0;
  int end_frame = -1;
  int result = -1;

 private:
  decltype(host::FightWrapper::first_asset_loader) saved_asset_loader_;
  decltype(host::FightWrapper::prefab_loader) saved_prefab_loader_;
  std::map<std::string, std::unique_ptr<engine::Asset>> assets_;
  std::map<std::string, std::unique_ptr<engine::Prefab>> prefabs_;
};

}  // namespace gctest
