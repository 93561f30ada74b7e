#include "engine/ui/g_widgets.h"

namespace engine::ui {

GButton* GList::GetItemAt(int index) const {
  return dynamic_cast<GButton*>(GetChildAt(index));
}

}  // namespace engine::ui
