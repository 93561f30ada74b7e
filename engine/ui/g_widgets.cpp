/*
 * Implements the page-dependent text field and the item handling of lists. SetNumItems first trims
 * or fills the list, then renders all items, so a renderer sees the final count and also runs
 * again for items that were kept.
 */
#include "engine/ui/g_widgets.h"

#include <stdexcept>

#include "engine/ui/ui_package.h"

namespace engine::ui {

void GGearText::Apply(const std::string& page_id) {
  auto it = page_texts.find(page_id);
  SetText(it == page_texts.end() ? default_text : it->second);
}

GButton* GList::GetItemAt(int index) const {
  // An index out of range yields null, and the cast passes null through.
  return dynamic_cast<GButton*>(GetChildAt(index));
}

void GList::SetNumItems(int n) {
  if (n < 0) throw std::out_of_range("a list holds no " + std::to_string(n) + " items");
  while (numChildren() > n) RemoveChild(GetChildAt(numChildren() - 1));
  auto provide = itemProvider;
  while (numChildren() < n) {
    // The current count is the index the new item will get.
    std::string resource = provide ? provide(numChildren()) : std::string();
    if (resource.empty()) resource = defaultItem;
    // "shop/item" splits into package "shop" and component "item"; without a slash a plain button
    // is made.
    const size_t slash = resource.find('/');
    std::unique_ptr<GObject> item;
    if (slash != std::string::npos)
      item = UIPackage::CreateObject(resource.substr(0, slash), resource.substr(slash + 1));
    if (!item) item = std::make_unique<GButton>();
    AddChild(std::move(item));
  }
  // Over a copy: a renderer may replace itself while it runs.
  auto render = itemRenderer;
  if (render)
    for (int i = 0; i < numChildren(); ++i) render(i, GetChildAt(i));
}

}  // namespace engine::ui
