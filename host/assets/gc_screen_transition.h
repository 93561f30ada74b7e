// A camera image effect that blends the image of the previous screen into the next one
// over a given time while scenes or screens change, and calls back when the blend is done.
#pragma once

#include "engine/core/component.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "host/frame/delegate.h"

namespace host {

class GCScreenTransition : public engine::Component, public engine::ImageEffect {
 public:
  engine::Texture* PrevTex() const { return m_PrevTex.GetLive(); }
  void SetPrevTex(engine::Texture* t) { m_PrevTex = t; }
  engine::Texture* NextTex() const { return m_NextTex.GetLive(); }
  void SetNextTex(engine::Texture* t) { m_NextTex = t; }
  engine::Material* Material() const { return m_Mat.GetLive(); }
  void SetMaterial(engine::Material* m) { m_Mat = m; }
  // Starts a blend of time seconds.
  void Fade(float time);

  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;
  void OnRenderImage(engine::Texture* source, engine::Texture* destination) override;

  engine::WeakRef<engine::Material> m_Mat;
  float m_Progress = 0;
  engine::WeakRef<engine::Texture> m_PrevTex;
  engine::WeakRef<engine::Texture> m_NextTex;
  float fade_max_time = 0;
  float fade_time = 0;  // below 0 when idle
  EmptyDelegate callback;
};

}  // namespace host
