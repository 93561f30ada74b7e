/*
 * Counts a fade down in OnUpdate and turns the time left into a blend amount from 0 to 1, which
 * OnRenderImage hands to the material. The frame that passes the end leaves fade_time below 0, so
 * later updates return early and the callback runs once.
 */
#include "host/assets/gc_screen_transition.h"

#include "engine/assets/component_registry.h"
#include "engine/core/time.h"
#include "engine/render/graphics.h"
#include "host/script/gc_python.h"

namespace host {

void GCScreenTransition::Fade(float time) {
  fade_max_time = time;
  fade_time = time;
}

void GCScreenTransition::OnStart() {
  set_enabled(engine::SystemInfo::supportsImageEffects());
}

void GCScreenTransition::OnUpdate() {
  if (fade_time < 0) return;
  fade_time -= engine::Time::DeltaTime();
  // A blend that never started (length 0) completes on its first frame with time passing.
  m_Progress = 1 - fade_time / fade_max_time;
  // With a 2 second fade, 0.5 seconds left gives 0.75.
  if (m_Progress > 1) {
    m_Progress = 1;
    if (callback) callback();
  }
}

void GCScreenTransition::OnDestroy() {
  GCPython::Instance().TryDisposePythonHandle(callback);
  callback = {};
}

void GCScreenTransition::OnRenderImage(engine::Texture* /*source*/, engine::Texture* destination) {
  engine::Material* mat = m_Mat.GetLive();
  if (!mat) return;
  mat->SetTexture("_PrevTex", m_PrevTex.GetLive());
  mat->SetFloat("_Progress", m_Progress);
  engine::Graphics::Blit(m_NextTex.GetLive(), destination, mat);
}

}  // namespace host
