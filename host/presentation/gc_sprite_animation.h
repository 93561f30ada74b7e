// Flat figures animated frame by frame: a clip asset of pre-baked frames (vertices, texture
// coordinates, material), the component that plays one on its own small mesh at 8 frames a
// second, and the events it fires at chosen frames of chosen clips.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/types.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "host/frame/delegate.h"

namespace engine {
class FieldReader;
}

namespace host {

struct SpriteMeshConfig {
  int32_t material_index = 0;
  std::vector<engine::Vector3> vertice;
  std::vector<engine::Vector2> uv;
};

struct SpriteAnimationConfig {
  std::vector<SpriteMeshConfig> sprite_mesh_config;
};

struct GCSpriteAnimationAsset {
  std::vector<SpriteAnimationConfig> sprite_animation_config;
  std::vector<engine::WeakRef<engine::Material>> materials;
};

class GCSpriteAnimationEvent {
 public:
  using OnEvent = std::function<void(GCSpriteAnimationEvent&)>;
  int32_t animation_index = 0;
  int32_t frame_index = 0;  // -1: the clip's last frame
  int32_t context_id = 0;
  OnEvent on_event;
  IntParamDelegate event_callback;

  // The registration key: frame part | (clip << 16).
  int32_t Key() const;
  // (frame_index << 16) | (animation_index << 24) | context_id, on 32-bit signed ints.
  int32_t Value() const;
  void Invoke();
  void Destroy();
};

class GCSpriteAnimation : public engine::Component {
 public:
  // Template fields: "speed", "loop", "random_frame", "custom_animation_index".
  void ReadFields(const engine::FieldReader& r);
  static constexpr int FRAME_RATE = 8;
  static constexpr float kFrameSeconds = 1.0f / FRAME_RATE;

  float speed = 1;
  bool loop = true;
  bool random_frame = false;
  float custom_animation_index = 0;
  int32_t cur_animation_index = -1;
  int32_t frame_index = -1;
  std::shared_ptr<const GCSpriteAnimationAsset> sa_asset;
  float delta_time = 0;
  float cur_frame_delta_time = 0;
  int32_t cur_max_frame = 0;

  int32_t CurAnimationIndex() const { return cur_animation_index; }
  const SpriteAnimationConfig* cur_animation() const { return cur_animation_; }
  engine::Mesh* mesh() const { return mesh_.get(); }
  const std::map<int32_t, std::shared_ptr<GCSpriteAnimationEvent>>& all_events() const {
    return all_events_;
  }

  void RegEvent(std::shared_ptr<GCSpriteAnimationEvent> evt);
  void SetAlpha(float alpha);

  // Where random start frames come from: n -> a number in 0 .. n - 1.
  static void SetRandomSource(std::function<int(int n)> source);

  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void SwitchClip(int32_t v);
  void TriggerEvent();
  void ShowFrame();

  std::unique_ptr<engine::Mesh> mesh_;
  engine::WeakRef<engine::Renderer> mesh_renderer_;
  // The asset the current clip belongs to, kept while it plays even if sa_asset changes.
  std::shared_ptr<const GCSpriteAnimationAsset> playing_asset_;
  const SpriteAnimationConfig* cur_animation_ = nullptr;
  std::map<int32_t, std::shared_ptr<GCSpriteAnimationEvent>> all_events_;
};

}  // namespace host
