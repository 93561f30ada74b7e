// Line renderers named in templates: "LineRenderer" with "width", "color" and "positions".
#include <nlohmann/json.hpp>

#include "engine/assets/component_registry.h"
#include "engine/render/line_renderer.h"

namespace engine {

void register_line_renderer() {
  ComponentRegistry::Instance().Register("LineRenderer", [](const FieldReader& r) {
    auto lr = std::make_unique<LineRenderer>();
    lr->startWidth = lr->endWidth = r.Float("width", 1);
    lr->startColor = lr->endColor = r.Col("color", Color{1, 1, 1, 1});
    lr->SetPositionCount(r.Int("position_count", 2));
    return std::unique_ptr<Component>(std::move(lr));
  });
}

}  // namespace engine
