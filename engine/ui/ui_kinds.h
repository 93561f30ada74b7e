// The toolkit's further object kinds built from designs: progress bars and rich text, and the
// lookup of a child at any depth.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/ui/g_component.h"

namespace engine::ui {

class GProgressBar : public GObject {
 public:
  double max() const { return max_; }
  void set_max(double m) { max_ = m; }
  double value() const { return value_; }
  void set_value(double v) { value_ = v; }

 private:
  double max_ = 100, value_ = 0;
};

// A progress bar or rich text from its design ("progress": "max", "value"; "richtext":
// "text"); null for other types.
std::unique_ptr<GObject> BuildKind(const std::string& type, const nlohmann::json& design);

// The first object named name below com, searched breadth first (nearest first); null if none.
GObject* FindChildInDepth(const GComponent& com, const std::string& name);

}  // namespace engine::ui
