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
  arr.emplace_back(std::function<py::object()>(
      [view]() -> py::object { return view->context ? py::cast(view) : py::none(); }));
  SafeDispatch(arr);
  view->context = nullptr;
}

void GCListItemDispatcher::Invoke(int32_t index, engine::ui::GObject* item) {
  engine::WeakRef<engine::ui::GObject> ref(item);
  Dispatch(index, std::function<py::object()>([ref]() -> py::object {
             engine::ui::GObject* o = ref.GetLive();
             return o ? py::cast(script::Ref<engine::ui::GObject>{o}) : py::none();
           }));
}

void AddUIRows(script::DispatcherTable& t) {
  t.Register<GCEmptyDispatcher>(kEventCallback0, "GCEmptyDispatcher");
  t.Register<GCFguiParamDispatcher>(kEventCallback1, "GCFguiParamDispatcher");
  t.Register<GCListItemDispatcher>(kListItemRenderer, "GCListItemDispatcher");
  t.Register<GCIntParamDispatcher>(kListItemProvider, "GCIntParamDispatcher");
  t.Register<GCEmptyDispatcher>(kPlayCompleteCallback, "GCEmptyDispatcher");
}

}  // namespace host
