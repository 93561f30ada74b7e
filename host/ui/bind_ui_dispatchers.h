// The UI toolkit's callback kinds on the script side: the event-context dispatcher, the
// short-lived script view of an event context, and the rows of the dispatcher table.
// Binding-side header (pybind11).
#pragma once

#include <pybind11/pybind11.h>

#include <memory>

#include "engine/ui/g_object.h"
#include "engine/ui/g_tree_view.h"
#include "host/script/safe_dispatcher.h"
#include "host/ui/ui_script_store.h"

namespace host {

namespace script {
class DispatcherTable;
}

// Callback kinds of the UI toolkit as the dispatcher table names them. The toolkit here has
// click and change listeners, list item renderers and providers, tree views and transitions;
// the kinds of its tweens are registered with the animations (host/presentation).
inline constexpr const char* kEventCallback0 = "EventCallback0";
inline constexpr const char* kEventCallback1 = "EventCallback1";
inline constexpr const char* kListItemRenderer = "ListItemRenderer";
inline constexpr const char* kListItemProvider = "ListItemProvider";
inline constexpr const char* kTreeNodeCreateCell = "TreeNodeCreateCell";
inline constexpr const char* kTreeNodeRender = "TreeNodeRender";
inline constexpr const char* kTreeNodeWillExpand = "TreeNodeWillExpand";
inline constexpr const char* kPlayCompleteCallback = "PlayCompleteCallback";

// What a script receives as the event context. The toolkit's context lives only while its
// listeners run, so the view is cut off when the callback returns: a script that keeps it
// gets a ReferenceError instead of reaching a finished event.
// Its objects are held weakly: a script may dispose the sender while it handles the event.
struct GC_SCRIPT_HIDDEN ScriptEventContext {
  engine::ui::EventContext* context = nullptr;
  engine::WeakRef<engine::ui::GObject> sender, initiator;
  engine::ui::EventContext& Live() const;
};

class GC_SCRIPT_HIDDEN GCFguiParamDispatcher : public TypedDispatcher<engine::ui::EventContext*> {
 public:
  using TypedDispatcher::TypedDispatcher;
  void Invoke(engine::ui::EventContext* ec) override;
};

// A list item renderer's call: the item index and the item, held weakly by the script.
class GC_SCRIPT_HIDDEN GCListItemDispatcher
    : public TypedDispatcher<int32_t, engine::ui::GObject*> {
 public:
  using TypedDispatcher::TypedDispatcher;
  void Invoke(int32_t index, engine::ui::GObject* item) override;
};

// A tree view's create-cell call: the node in, the UI object the script made out (taken from
// the objects scripts hold), or null.
class GC_SCRIPT_HIDDEN TreeNodeCreateCellDispatcher : public SafeDispatcher {
 public:
  using SafeDispatcher::SafeDispatcher;
  std::unique_ptr<engine::ui::GObject> Create(engine::ui::GTreeNode* node);
};

class GC_SCRIPT_HIDDEN TreeNodeRenderDispatcher
    : public TypedDispatcher<engine::ui::GTreeNode*, engine::ui::GObject*> {
 public:
  using TypedDispatcher::TypedDispatcher;
  void Invoke(engine::ui::GTreeNode* node, engine::ui::GObject* cell) override;
};

class GC_SCRIPT_HIDDEN TreeNodeWillExpandDispatcher
    : public TypedDispatcher<engine::ui::GTreeNode*, bool> {
 public:
  using TypedDispatcher::TypedDispatcher;
  void Invoke(engine::ui::GTreeNode* node, bool expand) override;
};

}  // namespace host
