// GCHelp's UI hooks: top-level window clicks, coded items and the chosen UI events.
#include <algorithm>

#include "engine/ui/ui_root.h"
#include "host/frame/gc_help.h"

namespace host {

namespace {
// Walks from a UI object towards the root stop after this many steps: a deeper tree (or
// a parent cycle) is not one of the game's windows.
constexpr int kMaxWalk = 99;
}  // namespace

void GCHelp::InstallUIHooks() {
  engine::ui::UIEventHooks& hooks = engine::ui::UIEventHooks::Instance();
  hooks.has_event_type = [this](const std::string& type) { return HasUIEventType(type); };
  hooks.on_event = [this](engine::ui::GObject* o, const std::string& type) { OnUIEvent(o, type); };
}

void GCHelp::InitClickRoot() {
  engine::ui::UIRoot::Instance().onClick.Set(
      [this](engine::ui::EventContext& context) { OnClickGroot(context); });
}

void GCHelp::OnClickGroot(engine::ui::EventContext& context) {
  if (click_groot_child_cnt <= 0) return;
  const engine::ui::GObject* root = &engine::ui::UIRoot::Instance();
  engine::ui::GObject* obj = context.initiator;
  for (int step = 0; obj && step < kMaxWalk; ++step) {
    if (obj->parent() == root) {
      click_groot_child_call(obj->brother_name);
      return;
    }
    obj = obj->parent();
  }
}

void GCHelp::SetCodingItemCallback(engine::ui::GObject* coding_item, int64_t panel_id,
                                   int64_t coding, int64_t param) {
  coding_item->long_slots = {panel_id, coding, param};
  coding_item->onClick.Set(
      [this](engine::ui::EventContext& context) { OnClickCodingItem(context); });
}

void GCHelp::OnClickCodingItem(engine::ui::EventContext& context) {
  // The item the handler sits on; the touch may have landed on one of its children.
  engine::ui::GObject* item = context.sender;
  if (!item || !click_coding_item_call) return;
  click_coding_item_call(item->long_slots[0], item->long_slots[1], item->long_slots[2]);
}

void GCHelp::OnUIEvent(engine::ui::GObject* gobject, const std::string& event_type) {
  if (!operate_ui_call || !operate_ui_event_set.count(event_type)) return;
  const engine::ui::GObject* root = &engine::ui::UIRoot::Instance();
  std::vector<std::string> names;
  for (engine::ui::GObject* o = gobject; o && o->parent() != root && names.size() < kMaxWalk;
       o = o->parent())
    names.push_back(o->name());
  if (names.empty()) return;
  std::reverse(names.begin(), names.end());
  std::string path = names[0];
  for (size_t i = 1; i < names.size(); ++i) path += "|" + names[i];
  operate_ui_call(path, event_type);
}

}  // namespace host
