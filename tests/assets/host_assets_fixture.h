// Host asset tests: a player on a manual clock whose frames drive GCTime (as the entry
// component does), the log open in the temporary persistent folder, GCPrefab's folders set
// there, and builders of template and dependency archives that follow the path rules.
#pragma once

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "host/assets/gc_prefab.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"
#include "tests/engine/asset_fixture.h"
#include "tests/support/fake_services.h"

namespace gctest {

class ClockDriver : public engine::Component {
 public:
  void OnUpdate() override { host::GCTime::Instance().Update(); }
};

class HostAssetsFixture : public AssetFixture {
 protected:
  explicit HostAssetsFixture(int frame_ms = 16) : AssetFixture(frame_ms) {}
  void SetUp() override {
    AssetFixture::SetUp();
    host::GCIO::Instance().StartFileLog();
    host::GCTime::Instance().Start();
    auto* go = engine::SceneManager::Instance().CreateGameObject("GCInit");
    engine::SceneManager::Instance().DontDestroyOnLoad(go);
    go->AddComponent<ClockDriver>();
    host::GCPrefab& p = host::GCPrefab::Instance();
    // The singleton outlives a test when several run in one process.
    p.Stop();
    p.preload_ab_dict.clear();
    p.async_ab_dict.clear();
    p.async_load_ab_request.clear();
    p.SetGfxFolder(data.File("pub"), data.File("pri"));
    OfferFake<FakeClientRelease>().game_logic = "Game";
  }

  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::ifstream in(data.File("gc_output.txt"));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  int LogCount(const std::string& line) const {
    int n = 0;
    for (const auto& l : Log())
      if (l == line) ++n;
    return n;
  }
  bool LogContains(const std::string& part) const {
    for (const auto& l : Log())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  // Builds the archive of ab_path from files named relative to its asset folder (the part
  // of an asset name after the path rule's prefix).
  void MakeArchive(const std::string& ab_path, const std::map<std::string, std::string>& files) {
    std::string folder = "src" + std::to_string(++serial_);
    for (auto& [rel, content] : files) src.Write(folder + "/" + rel, content);
    if (files.empty()) src.Write(folder + "/.empty", "");
    host::GCPrefab& p = host::GCPrefab::Instance();
    std::string prefix = p.GetAssetNameInAB("");
    ASSERT_EQ(BuildArchive(src.File(folder), p.GetGfxABFilePath(ab_path),
                           ab_path[0] == '-' ? "Assets/Resources/Public/OperatingSystem/" : prefix),
              0);
  }
  // A template archive "<N>.ab" whose template N has one child; deps and internal assets
  // optional, extra files added as they are.
  void MakeTemplate(const std::string& ab_path, const std::vector<std::string>& deps = {},
                    const std::vector<std::string>& internals = {},
                    std::map<std::string, std::string> extra = {}) {
    std::string n = host::PathWithoutExtension(ab_path);
    extra[n] = R"({"name": "T", "children": [{"name": "Child"}]})";
    if (!deps.empty()) extra[n + "@dep.bytes.pack.json"] = JsonList(deps);
    if (!internals.empty()) extra[n + "@depinternal.bytes.pack.json"] = JsonList(internals);
    MakeArchive(ab_path, extra);
  }
  // A dependency archive holding one texture of w x h (none when w is 0).
  void MakeDependency(const std::string& ab_path, int w = 0, int h = 0) {
    std::map<std::string, std::string> files{{"dep/readme.txt", ab_path}};
    if (w) files["dep/tex.png"] = PngBytes(w, h);
    MakeArchive(ab_path, files);
  }
  static std::string JsonList(const std::vector<std::string>& items) {
    std::string s = "[";
    for (size_t i = 0; i < items.size(); ++i) s += (i ? ", \"" : "\"") + items[i] + "\"";
    return s + "]";
  }
  static int OpenArchives() { return engine::AssetBundle::LoadedCount(); }

 private:
  int serial_ = 0;
};

}  // namespace gctest
