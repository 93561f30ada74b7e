/*
 * While _play is set, each frame overwrites one tint channel, picked by type, with an offset sine
 * of the startup clock. Reset stops this and puts red, green and alpha back to 1; blue keeps its
 * value, since no case writes it.
 */
#include "host/innercity/inner_city_road_tween.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/mesh_renderer.h"

namespace host {

namespace {
// The own material of the first child's renderer, read afresh each time.
engine::Material* TintMaterial(engine::Component& c) {
  engine::Transform& t = c.transform();
  if (t.childCount() == 0) return nullptr;
  auto* r = t.GetChild(0)->gameObject().GetComponent<engine::Renderer>();
  return r ? r->material() : nullptr;
}
}  // namespace

void InnerCityRoadTween::Reset() {
  _play = false;
  type = 0;
  if (engine::Material* m = TintMaterial(*this)) {
    engine::Color c = m->GetColor(kTint);
    m->SetColor(kTint, engine::Color{1, 1, c.b, 1});
  }
}

void InnerCityRoadTween::OnUpdate() {
  if (!_play) return;
  engine::Material* m = TintMaterial(*this);
  if (!m) return;
  const float t = static_cast<float>(engine::Time::TimeSinceStartup());
  const float s = std::sin(5 * t);
  engine::Color c = m->GetColor(kTint);
  switch (type) {
    case 1:
      // With s between -1 and 1, alpha runs from 0.5 to 2.5; below, red runs from 1 to 3 and green
      // from 1 to 1.6.
      c.a = s + 1.5f;
      break;
    case 2:
      c.r = s + 2;
      break;
    case 3:
      c.g = s * 0.3f + 1.3f;
      break;
    default:
      break;
  }
  m->SetColor(kTint, c);
}

}  // namespace host
