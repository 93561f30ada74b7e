/*
 * Carries UI toolkit callbacks into scripts. Each dispatcher turns its native arguments into
 * values made on demand and passes them to the shared dispatch code, with toolkit objects held
 * weakly so that one destroyed in between arrives as None. The table rows at the end tie delegate
 * kinds to these dispatchers.
 */
#include "host/ui/bind_ui_dispatchers.h"
#include "host/ui/bind_ui.h"

#include "host/script/delegate_bridge.h"
#include "host/script/script_ref.h"

namespace host {

namespace py = pybind11;

engine::ui::EventContext& ScriptEventContext::Live() const {
  if (!context) {
    PyErr_SetString(PyExc_ReferenceError, "the event is over: its context is gone");
    throw py::error_already_set();
  }
  return *context;
}

void GCFguiParamDispatcher::Invoke(engine::ui::EventContext* ec) {
  arr.clear();
  auto view = std::make_shared<ScriptEventContext>();
  view->context = ec;
  if (ec) {
    view->sender = ec->sender;
    view->initiator = ec->initiator;
  }
  // The Python object is made when this function is called, not here; a null event arrives as
  // None.
  arr.emplace_back(std::function<py::object()>(
      [view]() -> py::object { return view->context ? py::cast(view) : py::none(); }));
  SafeDispatch(arr);
  // A script may have kept the view. Clearing the pointer makes later use raise in Live() instead
  // of reaching an event that has ended.
  view->context = nullptr;
}

namespace {
// A script value made on demand for a host object held weakly: None once it is gone.
template <class T>
std::function<py::object()> WeakArg(T* obj) {
  engine::WeakRef<T> ref(obj);
  return [ref]() -> py::object {
    T* o = ref.GetLive();
    return o ? py::cast(script::Ref<T>{o}) : py::none();
  };
}
}  // namespace

std::unique_ptr<engine::ui::GObject> TreeNodeCreateCellDispatcher::Create(
    engine::ui::GTreeNode* node) {
  // Declared before the result so that it is destroyed after it: releasing a Python object needs
  // the lock.
  py::gil_scoped_acquire gil;
  py::object made = SafeDispatch({WeakArg(node)});
  if (made.is_none() || !py::isinstance<script::Ref<engine::ui::GObject>>(made)) return nullptr;
  engine::ui::GObject* obj = made.cast<script::Ref<engine::ui::GObject>&>().ref.GetLive();
  // The caller becomes the owner, so the script must return an object the store holds, such as one
  // from UIPackage.CreateObject.
  return obj ? UIObjectStore::Instance().Take(obj) : nullptr;
}

void GCListItemDispatcher::Invoke(int32_t index, engine::ui::GObject* item) {
  Dispatch(index, WeakArg(item));
}

void TreeNodeRenderDispatcher::Invoke(engine::ui::GTreeNode* node, engine::ui::GObject* cell) {
  Dispatch(WeakArg(node), WeakArg(cell));
}

void TreeNodeWillExpandDispatcher::Invoke(engine::ui::GTreeNode* node, bool expand) {
  Dispatch(WeakArg(node), expand);
}

void AddUIRows(script::DispatcherTable& t) {
  // Kinds with the same argument list can share a dispatcher, as the first and last rows do.
  t.Register<GCEmptyDispatcher>(kEventCallback0, "GCEmptyDispatcher");
  t.Register<GCFguiParamDispatcher>(kEventCallback1, "GCFguiParamDispatcher");
  t.Register<GCListItemDispatcher>(kListItemRenderer, "GCListItemDispatcher");
  t.Register<GCIntParamDispatcher>(kListItemProvider, "GCIntParamDispatcher");
  t.Register<TreeNodeCreateCellDispatcher>(kTreeNodeCreateCell, "TreeNodeCreateCellDispatcher");
  t.Register<TreeNodeRenderDispatcher>(kTreeNodeRender, "TreeNodeRenderDispatcher");
  t.Register<TreeNodeWillExpandDispatcher>(kTreeNodeWillExpand, "TreeNodeWillExpandDispatcher");
  t.Register<GCEmptyDispatcher>(kPlayCompleteCallback, "GCEmptyDispatcher");
}

}  // namespace host
