// Script side of the widget kinds (button, label, combo box, text input) and of the
// replaceable UI texts: the table folder setting and a package's InitUIString.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "engine/ui/g_widgets.h"
#include "engine/ui/ui_package.h"
#include "host/script/bind_support.h"
#include "host/script/delegate_bridge.h"
#include "host/script/script_ref.h"
#include "host/ui/bind_ui.h"
#include "host/ui/bind_ui_dispatchers.h"

namespace host {

namespace py = pybind11;
using engine::ui::GObject;
using ObjRef = script::Ref<GObject>;

namespace {

template <class W>
W& As(const ObjRef& r, const char* kind) {
  W* w = dynamic_cast<W*>(&r.Live());
  if (!w) throw py::type_error("UI object " + r.Live().name() + " is not a " + kind);
  return *w;
}

// The title of whichever titled kind the object is.
std::string& TitleOf(const ObjRef& r) {
  GObject& o = r.Live();
  if (auto* b = dynamic_cast<engine::ui::GButton*>(&o)) return b->title;
  if (auto* l = dynamic_cast<engine::ui::GLabel*>(&o)) return l->title;
  if (auto* c = dynamic_cast<engine::ui::GComboBox*>(&o)) return c->title;
  throw py::type_error("UI object " + o.name() + " has no title");
}

std::string& PromptOf(const ObjRef& r) {
  GObject& o = r.Live();
  if (auto* l = dynamic_cast<engine::ui::GLabel*>(&o)) return l->prompt;
  if (auto* in = dynamic_cast<engine::ui::GTextInput*>(&o)) return in->promptText;
  throw py::type_error("UI object " + o.name() + " has no prompt");
}

// A transition of a component, reached through the component's liveness check.
struct TransitionRef {
  ObjRef owner;
  std::string name;
  engine::ui::Transition& Live() const {
    engine::ui::GComponent* com = owner.Live().asCom();
    engine::ui::Transition* t = com ? com->GetTransition(name) : nullptr;
    if (!t) throw py::value_error("no transition " + name);
    return *t;
  }
};

// A script callback kept for one call: released after it ran or when it is dropped.
template <class... Args>
struct HeldCallback {
  Delegate<Args...> d;
  ~HeldCallback() { TryDisposeScriptHandles(d); }
};

}  // namespace

void bind_ui_widgets(py::module_& m) {
  py::class_<TransitionRef>(m, "Transition")
      .def(
          "Play",
          [](const TransitionRef& t, py::object on_complete) {
            auto held = std::make_shared<HeldCallback<>>();
            held->d = script::ToDelegate<>(on_complete, kPlayCompleteCallback);
            t.Live().Play([held] { held->d(); });
          },
          py::arg("onComplete") = py::none(), "Plays from the start; calls back once complete.")
      .def(
          "Stop", [](const TransitionRef& t) { t.Live().Stop(); },
          "Ends the play without its callback.")
      .def_property_readonly(
          "playing", [](const TransitionRef& t) { return t.Live().playing(); },
          "Whether it is playing.")
      .def_property_readonly(
          "name", [](const TransitionRef& t) { return t.name; }, "Its name in the component.");

  py::class_<engine::ui::UIConfig> config(m, "UIConfig");
  config.def_property_static("uistringFolder", py::cpp_function([](py::object) {
                               return engine::ui::UIConfig::uistringFolder();
                             }),
                             py::cpp_function([](py::object, std::optional<std::string> folder) {
                               engine::ui::UIConfig::uistringFolder() = std::move(folder);
                             }),
                             "Folder of the UI text tables; None or empty switches them off.");

  py::object package = m.attr("UIPackage");
  package.attr("InitUIString") = py::staticmethod(py::cpp_function(
      [](const std::string& name) {
        engine::ui::UIPackage* p = engine::ui::UIPackage::GetByName(name);
        if (!p) throw py::value_error("UI package " + name + " was not added");
        p->InitUIString();
      },
      py::name("InitUIString"), "Loads the text tables of an added UI package."));

  auto cls = script::ExtendClass<ObjRef>(m.attr("GObject"));
  cls.def(
         "GetTransition",
         [](const ObjRef& r, const std::string& name) -> py::object {
           engine::ui::GComponent* com = r.Live().asCom();
           if (!com || !com->GetTransition(name)) return py::none();
           return py::cast(TransitionRef{r, name});
         },
         "The component's transition of that name, or None.")
      .def_property(
          "numItems", [](const ObjRef& r) { return As<engine::ui::GList>(r, "list").numItems(); },
          [](const ObjRef& r, int n) { As<engine::ui::GList>(r, "list").SetNumItems(n); },
          "Number of a list's items; setting it makes or drops items and renders them all.")
      .def_property(
          "itemProvider",
          [](const ObjRef& r) { return bool(As<engine::ui::GList>(r, "list").itemProvider); },
          [](const ObjRef& r, py::object f) {
            auto& list = As<engine::ui::GList>(r, "list");
            list.itemProvider = nullptr;
            if (f.is_none()) return;
            if (!PyCallable_Check(f.ptr())) script::ThrowNotCallback(kListItemProvider, f);
            const script::DispatcherTable::Row* row =
                script::DispatcherTable::Instance().Find(kListItemProvider);
            if (!row) return script::WarnUnregistered(kListItemProvider);
            // The dispatcher lives as long as the list keeps the provider.
            struct Held {
              std::shared_ptr<SafeDispatcher> d;
              ~Held() {
                if (d) d->Dispose();
              }
            };
            auto held = std::make_shared<Held>();
            held->d = row->make(f, kListItemProvider);
            list.itemProvider = [held](int index) -> std::string {
              py::gil_scoped_acquire gil;
              py::object res = held->d->SafeDispatch({ScriptArg(int32_t{index})});
              return py::isinstance<py::str>(res) ? res.cast<std::string>() : std::string();
            };
          },
          "Gives the resource (package/component) of each new item by index; reads whether set.")
      .def_property(
          "itemRenderer",
          [](const ObjRef& r) { return bool(As<engine::ui::GList>(r, "list").itemRenderer); },
          [](const ObjRef& r, py::object f) {
            auto& list = As<engine::ui::GList>(r, "list");
            // Held by the list: dropping it (a new renderer, the list disposed) releases it.
            auto held = std::make_shared<HeldCallback<int32_t, GObject*>>();
            held->d = script::ToDelegate<int32_t, GObject*>(f, kListItemRenderer);
            if (held->d.empty()) {
              list.itemRenderer = nullptr;
              return;
            }
            list.itemRenderer = [held](int i, GObject* item) { held->d(i, item); };
          },
          "Called with each item index and item as the list renders; reads whether one is set.");
  cls.def_property(
         "title", [](const ObjRef& r) { return TitleOf(r); },
         [](const ObjRef& r, std::string t) { TitleOf(r) = std::move(t); },
         "Title of a button, label or combo box.")
      .def_property(
          "selectedTitle",
          [](const ObjRef& r) { return As<engine::ui::GButton>(r, "button").selectedTitle; },
          [](const ObjRef& r, std::string t) {
            As<engine::ui::GButton>(r, "button").selectedTitle = std::move(t);
          },
          "Title of a button in its selected state.")
      .def_property(
          "selected", [](const ObjRef& r) { return As<engine::ui::GButton>(r, "button").selected; },
          [](const ObjRef& r, bool s) { As<engine::ui::GButton>(r, "button").selected = s; },
          "Whether a button is selected.")
      .def_property_readonly(
          "shownTitle", [](const ObjRef& r) { return As<engine::ui::GButton>(r, "button").text(); },
          "The title a button shows in its present state.")
      .def_property(
          "prompt", [](const ObjRef& r) { return PromptOf(r); },
          [](const ObjRef& r, std::string t) { PromptOf(r) = std::move(t); },
          "Prompt of a label's input field or of a text input.")
      .def_property(
          "items", [](const ObjRef& r) { return As<engine::ui::GComboBox>(r, "combo box").items; },
          [](const ObjRef& r, std::vector<std::string> items) {
            As<engine::ui::GComboBox>(r, "combo box").items = std::move(items);
          },
          "Texts of a combo box's items.")
      .def_property(
          "selectedIndex",
          [](const ObjRef& r) { return As<engine::ui::GComboBox>(r, "combo box").selectedIndex; },
          [](const ObjRef& r, int i) {
            As<engine::ui::GComboBox>(r, "combo box").selectedIndex = i;
          },
          "Selected item of a combo box; -1 for none.");
}

}  // namespace host
