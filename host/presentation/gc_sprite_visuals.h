// Two small figure components: a flat quad showing one cell of a texture atlas, and the
// skin choice of a skeletal figure from an action name and a direction.
#pragma once

#include <memory>
#include <string>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/component.h"
#include "engine/render/mesh.h"

namespace engine {
class FieldReader;
}

namespace host {

class GCMeshUVIndex : public engine::Component {
 public:
  // Template fields: "size", "index", "row", "column".
  void ReadFields(const engine::FieldReader& r);
  float size = 1;
  int32_t index = 0;
  int32_t row = 1;
  int32_t column = 1;

  engine::Mesh* mesh() const { return mesh_.get(); }
  void OnStart() override;

 private:
  std::unique_ptr<engine::Mesh> mesh_;
};

class GCSprite : public engine::Component {
 public:
  // Template fields: "skin_prefix", "action", "direction".
  void ReadFields(const engine::FieldReader& r);
  std::string skin_prefix = "default";
  std::string action;
  int32_t direction = 0;
  engine::WeakRef<engine::SkeletonAnimation> skeleton_animation;

  void SetAction(const std::string& a);
  void SetDirection(int32_t d);
  void UpdateSkin();
  void OnCreate() override;
};

}  // namespace host
