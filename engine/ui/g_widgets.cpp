#include "engine/ui/g_widgets.h"

namespace engine::ui {

void GGearText::Apply(const std::string& page_id) {
  auto it = page_texts.find(page_id);
  SetText(it == page_texts.end() ? default_text : it->second);
}

GButton* GList::GetItemAt(int index) const {
  return dynamic_cast<GButton*>(GetChildAt(index));
}

}  // namespace engine::ui
