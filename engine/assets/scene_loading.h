// Scenes from open asset archives: an asynchronous load in replace or add mode (objects
// marked to survive scene loads stay) and an asynchronous unload by name.
#pragma once

#include <memory>
#include <string>

#include "engine/assets/async_operation.h"
#include "engine/core/scene.h"

namespace engine {

enum class LoadSceneMode { kSingle, kAdditive };

class SceneOperation : public AsyncOperation {
 public:
  // False once done when the scene could not be found, read or unloaded.
  bool succeeded() const { return succeeded_; }

 protected:
  using AsyncOperation::AsyncOperation;
  bool succeeded_ = false;
};

class SceneLoading {
 public:
  // path_or_name: a scene path listed by an open archive, or the scene's name.
  static std::unique_ptr<SceneOperation> LoadSceneAsync(const std::string& path_or_name,
                                                        LoadSceneMode mode);
  static std::unique_ptr<SceneOperation> UnloadSceneAsync(const std::string& name);
};

}  // namespace engine
