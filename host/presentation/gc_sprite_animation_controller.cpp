/*
 * Turns a request text into an event of a clip and writes that event's values into the sprite
 * animations on child objects. A known text goes straight to its cached position; a new one is
 * split at its bar and searched by name. Only fields are set here, so a figure changes clip on its
 * own next update.
 */
#include "host/presentation/gc_sprite_animation_controller.h"

#include "engine/core/game_object.h"
#include "host/presentation/gc_sprite_animation.h"

namespace host {

void GCSpriteAnimationController::ApplySpriteAnimationProperty(const std::string& index_str) {
  if (auto it = str_to_event_.find(index_str); it != str_to_event_.end()) {
    auto [c, e] = it->second;
    // Checked again because the public lists may have changed since the position was cached.
    if (c < clips.size() && e < clips[c].events.size()) Apply(clips[c].events[e]);
    return;
  }
  const size_t bar = index_str.find('|');
  // Exactly one bar is accepted: "a|b" passes, while "a" and "a|b|c" do nothing.
  if (bar == std::string::npos || index_str.find('|', bar + 1) != std::string::npos) return;
  const std::string clip_name = index_str.substr(0, bar);
  const std::string event_name = index_str.substr(bar + 1);
  for (size_t c = 0; c < clips.size(); ++c) {
    if (clips[c].name != clip_name) continue;
    for (size_t e = 0; e < clips[c].events.size(); ++e) {
      if (clips[c].events[e].name != event_name) continue;
      Apply(clips[c].events[e]);
      str_to_event_[index_str] = {c, e};
    }
  }
}

bool GCSpriteAnimationController::OnMessage(const std::string& method, const std::string& arg) {
  if (method != "ApplySpriteAnimationProperty") return false;
  ApplySpriteAnimationProperty(arg);
  // True means the method name was known, even if no event matched.
  return true;
}

void GCSpriteAnimationController::Apply(const GCSpriteAnimationOneEvent& evt) {
  engine::Transform& t = transform();
  for (const GCSpriteAnimationProperty& p : evt.properties) {
    if (p.child_index < 0 || p.child_index >= t.childCount()) continue;
    auto* sa = t.GetChild(p.child_index)->gameObject().GetComponent<GCSpriteAnimation>();
    if (!sa) continue;
    if (p.type == GCSpriteAnimationPropertyType::Speed)
      sa->speed = p.float_value;
    else
      sa->custom_animation_index = static_cast<float>(p.int_value);
  }
}

}  // namespace host
