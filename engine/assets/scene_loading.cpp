/*
 * Loads and unloads scenes as deferred operations: the two factory functions only store the
 * request, and the work happens in Finish. A load finds the open archive holding the scene, reads
 * its tree, then creates the target scene and builds each root into it. Failures are logged and
 * leave succeeded_ false, so callers check that once the operation is done.
 */
#include "engine/assets/scene_loading.h"

#include <nlohmann/json.hpp>

#include "engine/assets/archive_reader.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/object_tree.h"
#include "engine/core/log.h"

namespace engine {

namespace {

class LoadOperation final : public SceneOperation {
 public:
  LoadOperation(std::string path, LoadSceneMode mode)
      : SceneOperation(AsyncFrameCosts::Get().load_scene), path_(std::move(path)), mode_(mode) {}

 private:
  // The tree is read before any scene is touched, so a missing archive or a failed read leaves the
  // loaded scenes as they were.
  void Finish() override {
    AssetBundle* b = AssetBundle::FindWithScene(path_);
    if (!b) {
      LogError("Failed to load scene '" + path_ + "': no open asset archive holds it.");
      return;
    }
    nlohmann::json tree;
    try {
      tree = b->ReadScene(path_);
    } catch (const std::exception& e) {
      LogError("Failed to load scene '" + path_ + "' from asset archive '" + b->path() +
               "': " + e.what() + ".");
      return;
    }
    auto& sm = SceneManager::Instance();
    std::string name = SceneNameOfPath(path_);
    Scene& scene = mode_ == LoadSceneMode::kSingle ? sm.LoadEmptyScene(name) : sm.CreateScene(name);
    for (const auto& root : tree["roots"]) ObjectTree::Build(root, scene, nullptr, path_);
    succeeded_ = true;
  }
  std::string path_;
  LoadSceneMode mode_;
};

class UnloadOperation final : public SceneOperation {
 public:
  explicit UnloadOperation(std::string name)
      : SceneOperation(AsyncFrameCosts::Get().unload_scene), name_(std::move(name)) {}

 private:
  // The scene is looked up by name only now, so one that went away after the request is reported
  // instead of reached through a stale pointer.
  void Finish() override {
    auto& sm = SceneManager::Instance();
    Scene* s = sm.GetScene(name_);
    if (!s) {
      LogError("Failed to unload scene '" + name_ + "': no such scene is loaded.");
      return;
    }
    sm.UnloadScene(*s);
    succeeded_ = true;
  }
  std::string name_;
};

}  // namespace

std::unique_ptr<SceneOperation> SceneLoading::LoadSceneAsync(const std::string& path_or_name,
                                                             LoadSceneMode mode) {
  return std::make_unique<LoadOperation>(path_or_name, mode);
}

std::unique_ptr<SceneOperation> SceneLoading::UnloadSceneAsync(const std::string& name) {
  return std::make_unique<UnloadOperation>(name);
}

}  // namespace engine
