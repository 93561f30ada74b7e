// Scene objects from the JSON tree of a template or a scene: name, active flag, layer,
// transform, components by registered type name with their fields, and children.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/core/scene.h"

namespace engine {

class ObjectTree {
 public:
  static constexpr int kMaxDepth = 64;
  static constexpr int kMaxNodes = 100000;

  // Checks the shape of a tree (objects, children lists, depth and size limits); raises
  // ArchiveError naming what is wrong. Field values are checked when building.
  static void Validate(const nlohmann::json& node);
  // Checks a scene: an object whose "roots" is a list of trees.
  static void ValidateScene(const nlohmann::json& scene);
  // Builds the tree in scene, under parent when given. Unknown component types and bad
  // values are written as warnings naming `label` and skipped.
  static GameObject* Build(const nlohmann::json& node, Scene& scene, GameObject* parent,
                           const std::string& label, const std::string& root_suffix = "");
};

}  // namespace engine
