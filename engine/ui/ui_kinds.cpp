/*
 * Builds progress bars and rich text fields from design entries, with fallback values for absent
 * keys, and finds a named descendant through a queue of components still to open.
 */
#include "engine/ui/ui_kinds.h"

#include <deque>

#include <nlohmann/json.hpp>

#include "engine/ui/rich_text.h"

namespace engine::ui {

std::unique_ptr<GObject> BuildKind(const std::string& type, const nlohmann::json& d) {
  if (type == "progress") {
    auto bar = std::make_unique<GProgressBar>();
    bar->set_max(d.value("max", 100.0));
    bar->set_value(d.value("value", 0.0));
    return bar;
  }
  if (type == "richtext") {
    auto t = std::make_unique<GRichTextField>();
    t->SetMarkup(d.value("text", std::string()));
    return t;
  }
  return nullptr;
}

GObject* FindChildInDepth(const GComponent& com, const std::string& name) {
  std::deque<const GComponent*> open{&com};
  while (!open.empty()) {
    const GComponent* c = open.front();
    open.pop_front();
    for (int i = 0; i < c->numChildren(); ++i) {
      GObject* ch = c->GetChildAt(i);
      // Only children are tested, so com itself does not match; sub-components wait in the queue
      // until their whole level is done.
      if (ch->name() == name) return ch;
      if (GComponent* sub = ch->asCom()) open.push_back(sub);
    }
  }
  return nullptr;
}

}  // namespace engine::ui
