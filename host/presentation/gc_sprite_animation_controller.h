// Switches clips and speeds of the sprite figures under one scene object by named events
// ("clip|event"), and caches each request text with the event it found.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace host {

enum class GCSpriteAnimationPropertyType : int32_t { AnimationIndex = 0, Speed = 1 };

struct GCSpriteAnimationProperty {
  int32_t child_index = 0;
  GCSpriteAnimationPropertyType type = GCSpriteAnimationPropertyType::AnimationIndex;
  int32_t int_value = 0;
  float float_value = 0;
};

struct GCSpriteAnimationOneEvent {
  std::string name;
  std::vector<GCSpriteAnimationProperty> properties;
};

struct GCSpriteAnimationOneClip {
  std::string name;
  std::vector<GCSpriteAnimationOneEvent> events;
};

class GCSpriteAnimationController : public engine::Component {
 public:
  std::vector<GCSpriteAnimationOneClip> clips;

  void ApplySpriteAnimationProperty(const std::string& index_str);
  bool OnMessage(const std::string& method, const std::string& arg) override;

 private:
  void Apply(const GCSpriteAnimationOneEvent& evt);
  // Indices into clips and their events: scripts may grow the lists after a request.
  std::map<std::string, std::pair<size_t, size_t>> str_to_event_;
};

}  // namespace host
