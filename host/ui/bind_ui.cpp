// Script bindings of the UI toolkit: the root and its stage, packages, objects with their
// names, slots and children, text fields, controllers, event listeners and their contexts,
// and GCHelp's operations that take UI objects.
#include "host/ui/bind_ui.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <functional>
#include <string>

#include "engine/ui/g_component.h"
#include "engine/ui/ui_package.h"
#include "engine/ui/ui_root.h"
#include "host/frame/gc_help.h"
#include "host/script/bind_support.h"
#include "host/script/delegate_bridge.h"
#include "host/script/gc_delegate.h"
#include "host/script/script_bindings.h"
#include "host/script/script_ref.h"
#include "host/ui/bind_ui_dispatchers.h"
#include "host/ui/ui_script_store.h"

namespace host {

namespace py = pybind11;
using engine::ui::Controller;
using engine::ui::EventContext;
using engine::ui::EventListener;
using engine::ui::GComponent;
using engine::ui::GObject;
using engine::ui::UIRoot;
using ObjRef = script::Ref<GObject>;

namespace {

// Wraps a toolkit pointer for scripts. Null becomes None, so lookups such as GetChild and
// ObjectAtScreen can pass their result straight through; otherwise the script gets a weak
// reference, which neither owns the object nor keeps it alive.
py::object ToRef(GObject* o) {
  if (!o) return py::none();
  return py::cast(ObjRef{o});
}

// An object of a live event; a reference that raises on use once the object is disposed.
py::object ToRef(const ScriptEventContext& c, const engine::WeakRef<GObject>& o) {
  // Called for its check alone: once the dispatcher has cleared the context, reading sender or
  // initiator raises ReferenceError, although the weak references stored beside it could still be
  // read.
  c.Live();
  // An empty reference means the event named no such object. Any other is wrapped without a
  // liveness test, so it is the later use that raises, not this read.
  if (o == engine::WeakRef<GObject>()) return py::none();
  return py::cast(ObjRef{o});
}

// Gives the component behind a reference. Live() comes first, so a disposed object raises
// ReferenceError and a live object of another kind raises TypeError. The result is a plain
// reference into the scene, so callers fetch it anew in each call and do not store it.
GComponent& Com(const ObjRef& r) {
  GObject& o = r.Live();
  GComponent* c = o.asCom();
  if (!c) throw py::type_error("UI object " + o.name() + " is not a component");
  return *c;
}

// Makes the same checks in the same order as Com(). Scripts see the text property on every
// GObject, and this is what rejects those that are not text fields.
engine::ui::GTextField& Text(const ObjRef& r) {
  GObject& o = r.Live();
  engine::ui::GTextField* t = o.asTextField();
  if (!t) throw py::type_error("UI object " + o.name() + " is not a text field");
  return *t;
}

// A controller of a referenced component, found again by name on every use.
struct ControllerRef {
  // A copy of the weak reference, so a script holding a controller does not keep its component
  // alive; Live() then raises through Com().
  ObjRef owner;
  std::string name;
  Controller& Live() const {
    // Looking the name up each time means no Controller pointer is stored that could dangle. If
    // the component has another controller under that name by now, the reference follows it.
    Controller* c = Com(owner).GetController(name);
    if (!c) script::ThrowDestroyed(name.c_str());
    return *c;
  }
};

// One event listener of a referenced object (its click listener, a controller's change
// listener), resolved through the owner's liveness check on every use.
struct ListenerRef {
  ObjRef owner;
  // Receives an owner already checked as live and returns null when the listener cannot be found,
  // which Live() turns into a script error. It should capture names rather than pointers into the
  // owner, since it may run long after it was made.
  std::function<EventListener*(GObject&)> find;
  EventListener& Live() const {
    EventListener* l = find(owner.Live());
    if (!l) script::ThrowDestroyed("event listener");
    return *l;
  }
};

// A script value → the callbacks a listener takes. Values of the no-argument kind (made with
// Host.EventCallback0) keep their targets and identities and ignore the context; anything
// else is a callback with the event context.
EventCallback1 ToEventCallback(py::handle v, bool identities_only) {
  // Tested before identities_only because these targets already carry their identities. A callback
  // added from such a value and one built later to remove it share the same script, or the same
  // object and operation, though each gets a wrapper lambda of its own.
  if (py::isinstance<script::DelegateValue<>>(v)) {
    EventCallback1 out;
    for (const auto& t : v.cast<script::DelegateValue<>&>().value.targets()) {
      // The callable is copied into the wrapper because a listener may keep it after the script's
      // value is gone. A value with a script function and a host operation becomes two targets in
      // the same order, each with its own identity.
      auto call = t.call;
      auto ignore_context = [call](EventContext*) { call(); };
      out += t.script ? EventCallback1::Script(t.script, ignore_context)
                      : EventCallback1::Of(t.object, t.operation, ignore_context);
    }
    return out;
  }
  // Remove passes true, as it needs just an identity to look for; Add and Set pass false and get a
  // callback that can be invoked.
  if (identities_only) return script::ToIdentity<EventContext*>(v, kEventCallback1);
  return script::ToDelegate<EventContext*>(v, kEventCallback1);
}

void BindContext(py::module_& m) {
  // The shared_ptr holder matches the make_shared in GCFguiParamDispatcher::Invoke, so a script
  // may keep the context after its handler returns. The wrapper itself stays valid then, but its
  // members go through Live() and raise once the event is over.
  py::class_<ScriptEventContext, std::shared_ptr<ScriptEventContext>>(m, "EventContext")
      .def_property_readonly(
          "type", [](const ScriptEventContext& c) { return c.Live().type; }, "The event type.")
      .def_property_readonly(
          "sender", [](const ScriptEventContext& c) { return ToRef(c, c.sender); },
          "The object whose listener runs.")
      .def_property_readonly(
          "initiator", [](const ScriptEventContext& c) { return ToRef(c, c.initiator); },
          "The object the event started at.")
      .def_property_readonly(
          "isPropagationStopped",
          [](const ScriptEventContext& c) { return c.Live().propagation_stopped; },
          "Whether the event stopped bubbling.")
      .def(
          "StopPropagation", [](const ScriptEventContext& c) { c.Live().StopPropagation(); },
          "Stops the event from bubbling further.");

  script::BindDelegateValue<EventContext*>(m, "EventCallback1", kEventCallback1);
  m.def(
      "EventCallback0",
      [](py::object fn) {
        // None, the default, goes to ToDelegate like any other value. pybind11 converts the
        // returned DelegateValue when a script makes the call, so that class must be registered by
        // then.
        return script::DelegateValue<>{script::ToDelegate<>(fn, kEventCallback0), kEventCallback0};
      },
      py::arg("callback") = py::none(),
      "A UI callback of no arguments made from a script callable.");

  // The lambdas' captures bind to the singleton itself and not to this local name, so they stay
  // usable after BindContext returns. Every listener operation below goes through these chains,
  // with the listener resolved again on each call.
  auto& chains = UIListenerChains::Instance();
  py::class_<ListenerRef>(m, "EventListener")
      .def(
          "Add",
          [&chains](const ListenerRef& l, py::object cb) {
            chains.Add(l.Live(), ToEventCallback(cb, false));
          },
          "Adds a callback to the listener.")
      .def(
          "Remove",
          [&chains](const ListenerRef& l, py::object cb) {
            chains.Remove(l.Live(), ToEventCallback(cb, true));
          },
          "Removes a callback from the listener.")
      .def(
          "Set",
          [&chains](const ListenerRef& l, py::object cb) {
            chains.Set(l.Live(), ToEventCallback(cb, false));
          },
          "Makes a callback the listener's only one.")
      .def(
          "Clear", [&chains](const ListenerRef& l) { chains.Clear(l.Live()); },
          "Removes every callback of the listener.")
      .def("__len__", [&chains](const ListenerRef& l) { return chains.Get(l.Live()).size(); });
}

void BindController(py::module_& m) {
  // The lambdas return by value, so pages gives scripts a new list; editing that list leaves the
  // controller as it was.
  py::class_<ControllerRef>(m, "Controller")
      .def_property_readonly(
          "name", [](const ControllerRef& c) { return c.Live().name(); }, "The controller's name.")
      .def_property_readonly(
          "pageCount", [](const ControllerRef& c) { return c.Live().pageCount(); },
          "Number of pages.")
      .def_property_readonly(
          "pages", [](const ControllerRef& c) { return c.Live().pages(); }, "The page names.")
      .def_property(
          "selectedIndex", [](const ControllerRef& c) { return c.Live().selectedIndex(); },
          [](const ControllerRef& c, int index) { c.Live().SetSelectedIndex(index); },
          "Index of the selected page.")
      .def_property(
          "selectedPage", [](const ControllerRef& c) { return c.Live().selectedPage(); },
          [](const ControllerRef& c, const std::string& page) {
            Controller& ctl = c.Live();
            const auto& pages = ctl.pages();
            // The match is exact and the first one wins: with the pages up and down, assigning
            // down selects index 1. An unknown name or an empty page list falls through to the
            // error with the selection untouched.
            for (size_t i = 0; i < pages.size(); ++i)
              if (pages[i] == page) return ctl.SetSelectedIndex(static_cast<int>(i));
            throw py::value_error("Controller " + ctl.name() + " has no page " + page);
          },
          "Name of the selected page.")
      .def_property_readonly(
          "onChanged",
          [](const ControllerRef& c) {
            // Raises at once for a stale controller, instead of handing out a listener that fails
            // at its first use.
            c.Live();
            std::string name = c.name;
            // The closure holds a copy of the name and repeats the whole lookup on each use. A
            // component that has lost the controller yields null here, which ListenerRef::Live()
            // reports.
            return ListenerRef{c.owner, [name](GObject& o) -> EventListener* {
                                 GComponent* com = o.asCom();
                                 Controller* ctl = com ? com->GetController(name) : nullptr;
                                 return ctl ? &ctl->onChanged : nullptr;
                               }};
          },
          "Listener called when the selection changes.");
}

// Moves child under parent: from the objects scripts hold outside every window, or from its
// present parent.
void AddChild(const ObjRef& self, const ObjRef& child) {
  // Both references are resolved and the root and cycle checks made before anything is detached,
  // so a call they refuse leaves the child where it was.
  GComponent& parent = Com(self);
  GObject& c = child.Live();
  if (&c == &UIRoot::Instance()) throw py::value_error("the UI root cannot be a child");
  // Walks from the new parent to the top, the parent itself included. If A holds B, then
  // B.AddChild(A) visits B, reaches A and throws; without this the two would own each other, cut
  // off from the tree.
  for (GObject* o = &parent; o; o = o->parent())
    if (o == &c) throw py::value_error("UI object " + c.name() + " cannot hold itself");
  // Ownership is moved, never shared: it comes from the present parent, or from the store for an
  // object without one. A child already under this parent is taken out and added again, which
  // makes it the last.
  std::unique_ptr<GObject> owned =
      c.parent() ? c.parent()->RemoveChild(&c) : UIObjectStore::Instance().Take(&c);
  // A parentless object that the store does not hold belongs to other host code, so there is no
  // ownership to pass on.
  if (!owned) throw py::value_error("UI object " + c.name() + " is owned by the host");
  parent.AddChild(std::move(owned));
}

void RemoveChild(const ObjRef& self, const ObjRef& child, bool dispose) {
  GComponent& parent = Com(self);
  GObject& c = child.Live();
  // Accepts direct children alone: a grandchild, or an object with no parent, raises ValueError
  // and stays where it is.
  if (c.parent() != &parent)
    throw py::value_error("UI object " + c.name() + " is not a child of " + parent.name());
  std::unique_ptr<GObject> owned = parent.RemoveChild(&c);
  // The unique_ptr would delete the object on return, which is just what dispose asks for. Handing
  // it to the store keeps the script's references live, and the object can later go under another
  // component with AddChild or end with Dispose.
  if (!dispose) UIObjectStore::Instance().Keep(std::move(owned));
}

// Both ways out drop the returned unique_ptr at the end of its expression, so o dangles afterwards
// and must not be used. The last error can still read the name, because an empty result from Take
// means nothing was deleted.
void Dispose(const ObjRef& self) {
  GObject& o = self.Live();
  if (&o == &UIRoot::Instance()) throw py::value_error("the UI root cannot be disposed");
  // Dropping the owner deletes the object with its children and listeners.
  if (o.parent())
    o.parent()->RemoveChild(&o);
  else if (!UIObjectStore::Instance().Take(&o))
    throw py::value_error("UI object " + o.name() + " is owned by the host");
}

void BindObject(py::module_& m) {
  // Component and text members all sit on this one script class and raise TypeError on an object
  // of the wrong kind; isComponent and isTextField let a script ask first. long_slots reads as a
  // new list, so changing one slot means editing that list and assigning it back, with exactly
  // three integers.
  py::class_<ObjRef> cls(m, "GObject");
  // Equality follows the object and not the wrapper, since each lookup makes a new ObjRef: two
  // GetChild calls for one child compare equal and hash alike. Defining __eq__ without __hash__
  // would leave the class unhashable in Python.
  cls.def("__eq__",
          [](const ObjRef& a, py::object b) {
            // The isinstance test guards the cast, so comparing with None or a string gives False.
            // A reference whose Get() is null equals nothing, not even itself.
            return py::isinstance<ObjRef>(b) && a.ref.Get() &&
                   a.ref.Get() == b.cast<ObjRef&>().ref.Get();
          })
      .def("__hash__", [](const ObjRef& a) { return std::hash<const void*>()(a.ref.Get()); })
      .def("__repr__",
           [](const ObjRef& a) {
             // Uses Get() rather than Live(), so printing a reference to a disposed object gives
             // text instead of raising another error.
             GObject* o = a.ref.Get();
             return o ? "GObject(" + o->name() + ")" : std::string("GObject(disposed)");
           })
      .def_property_readonly(
          "isDisposed", [](const ObjRef& a) { return !a.alive(); },
          "Whether the object was disposed.")
      .def_property(
          "name", [](const ObjRef& a) { return a.Live().name(); },
          [](const ObjRef& a, std::string n) { a.Live().set_name(std::move(n)); },
          "The object's name.")
      .def_property_readonly(
          "parent", [](const ObjRef& a) { return ToRef(a.Live().parent()); },
          "The parent object, or None.")
      .def_property(
          "long_slots", [](const ObjRef& a) { return a.Live().long_slots; },
          [](const ObjRef& a, std::array<int64_t, 3> v) { a.Live().long_slots = v; },
          "The object's three int64 slots.")
      .def_property_readonly(
          "x", [](const ObjRef& a) { return a.Live().x(); }, "Horizontal position.")
      .def_property_readonly(
          "y", [](const ObjRef& a) { return a.Live().y(); }, "Vertical position.")
      .def_property_readonly(
          "width", [](const ObjRef& a) { return a.Live().width(); }, "Width.")
      .def_property_readonly(
          "height", [](const ObjRef& a) { return a.Live().height(); }, "Height.")
      .def(
          "SetPosition", [](const ObjRef& a, float x, float y) { a.Live().SetPosition(x, y); },
          "Moves the object.")
      .def(
          "SetSize", [](const ObjRef& a, float w, float h) { a.Live().SetSize(w, h); },
          "Resizes the object.")
      .def(
          "MakeFullScreen", [](const ObjRef& a) { a.Live().MakeFullScreen(); },
          "Sizes the object to the whole screen.")
      .def_property(
          "visible", [](const ObjRef& a) { return a.Live().visible(); },
          [](const ObjRef& a, bool v) { a.Live().set_visible(v); }, "Whether the object is shown.")
      .def_property(
          "touchable", [](const ObjRef& a) { return a.Live().touchable(); },
          [](const ObjRef& a, bool v) { a.Live().set_touchable(v); },
          "Whether the object takes touches.")
      .def_property_readonly(
          "isComponent", [](const ObjRef& a) { return a.Live().asCom() != nullptr; },
          "Whether the object is a component.")
      .def_property_readonly(
          "isTextField", [](const ObjRef& a) { return a.Live().asTextField() != nullptr; },
          "Whether the object is a text field.")
      .def_property(
          "text", [](const ObjRef& a) { return Text(a).text(); },
          [](const ObjRef& a, std::string t) { Text(a).SetText(std::move(t)); },
          "The text of a text field.")
      .def_property_readonly(
          "numChildren", [](const ObjRef& a) { return Com(a).numChildren(); },
          "Number of children.")
      .def(
          "GetChild",
          [](const ObjRef& a, const std::string& name) { return ToRef(Com(a).GetChild(name)); },
          "A child by name, or None.")
      .def(
          "GetChildAt", [](const ObjRef& a, int i) { return ToRef(Com(a).GetChildAt(i)); },
          "A child by index.")
      .def(
          "GetChildByPath",
          [](const ObjRef& a, const std::string& p) { return ToRef(Com(a).GetChildByPath(p)); },
          "A descendant by dotted path, or None.")
      .def(
          "GetChildIndex",
          [](const ObjRef& a, const ObjRef& c) { return Com(a).GetChildIndex(&c.Live()); },
          "Index of a child.")
      .def("AddChild", &AddChild, "Adds an object as the last child.")
      .def("RemoveChild", &RemoveChild, py::arg("child"), py::arg("dispose") = false,
           "Removes a child, optionally disposing it.")
      .def(
          "GetController",
          [](const ObjRef& a, const std::string& name) -> py::object {
            // Probed now so that a missing controller reads as None. The pointer is then dropped,
            // as ControllerRef keeps the owner and the name and searches again.
            if (!Com(a).GetController(name)) return py::none();
            return py::cast(ControllerRef{a, name});
          },
          "A controller by name, or None.")
      .def_property_readonly(
          "onClick",
          [](const ObjRef& a) {
            a.Live();
            // The listener is a member of the object, so this lookup cannot yield null; the
            // owner's liveness check is the one that matters.
            return ListenerRef{a, [](GObject& o) { return &o.onClick; }};
          },
          "Listener called on clicks.")
      .def(
          "NotifyEvent",
          [](const ObjRef& a, const std::string& type) { a.Live().NotifyEvent(type); },
          "Fires an event of a type at the object.")
      .def("Dispose", &Dispose, "Disposes the object and its children.");
  script::def_ref_field(cls, "brother_name", &GObject::brother_name,
                        "The sibling name reported for top-level window clicks.");
}

void BindRootAndPackages(py::module_& m) {
  // The nodelete holder keeps Python from ever deleting the singleton. GRoot acts as a set of
  // static operations, while inst hands out a GObject reference, so windows are added to the root
  // with the ordinary GObject members.
  py::class_<UIRoot, std::unique_ptr<UIRoot, py::nodelete>> root(m, "GRoot");
  script::def_static_value(
      root, "inst", [](py::object) { return ToRef(&UIRoot::Instance()); }, "The UI root.");
  // Each lambda asks for the root when it is called, so registering these functions does not touch
  // it. Click resolves its target through Live(), so a disposed object raises before the root sees
  // a pointer.
  root.def_static(
          "SetContentScaleFactor",
          [](int w, int h) { UIRoot::Instance().SetContentScaleFactor(w, h); },
          "Sets the design resolution.")
      .def_static(
          "contentScaleFactor", [] { return UIRoot::Instance().contentScaleFactor(); },
          "The scale from design to screen.")
      .def_static(
          "designResolution",
          [] {
            UIRoot& r = UIRoot::Instance();
            return std::make_pair(r.designWidth(), r.designHeight());
          },
          "The design width and height.")
      .def_static(
          "SetStageOn", [](bool on) { UIRoot::Instance().SetStageOn(on); },
          "Switches UI drawing and touch input on or off.")
      .def_static(
          "stageOn", [] { return UIRoot::Instance().stageOn(); }, "Whether the UI stage is on.")
      .def_static(
          "Click", [](const ObjRef& target) { return UIRoot::Instance().Click(&target.Live()); },
          "Clicks an object as a touch would.")
      .def_static(
          "ClickAtScreen",
          [](float x, float y) { return UIRoot::Instance().ClickAtScreen(engine::Vector2(x, y)); },
          "Clicks at a screen position.")
      .def_static(
          "ObjectAtScreen",
          [](float x, float y) {
            return ToRef(UIRoot::Instance().ObjectAtScreen(engine::Vector2(x, y)));
          },
          "The object at a screen position, or None.");

  // Scripts handle packages by name: AddPackage returns the name and the other operations take
  // names, so no package object is handed out that RemovePackage could leave dangling.
  py::class_<engine::ui::UIPackage, std::unique_ptr<engine::ui::UIPackage, py::nodelete>>(
      m, "UIPackage")
      .def_static(
          "AddPackage",
          [](const std::string& path) { return engine::ui::UIPackage::AddPackage(path)->name(); },
          "Loads a UI package and returns its name.")
      .def_static("RemovePackage", &engine::ui::UIPackage::RemovePackage, "Removes a UI package.")
      .def_static("RemoveAllPackages", &engine::ui::UIPackage::RemoveAllPackages,
                  "Removes every UI package.")
      .def_static(
          "HasPackage",
          [](const std::string& name) { return engine::ui::UIPackage::GetByName(name) != nullptr; },
          "Whether a UI package is loaded.")
      // The new object belongs to no window yet: it is kept until a component takes it or
      // the script disposes it.
      .def_static(
          "CreateObject",
          [](const std::string& package, const std::string& component) {
            std::unique_ptr<GObject> obj = engine::ui::UIPackage::CreateObject(package, component);
            // The store must own the object before the script sees it. With the unique_ptr left in
            // this lambda, the object would be deleted on return and the script would receive a
            // reference that is already dead.
            return ToRef(UIObjectStore::Instance().Keep(std::move(obj)));
          },
          "Creates an object from a package component.");
}

// None stands for no object and reaches the host as null. A disposed object is not treated the
// same way: Live() raises, so a stale reference is not mistaken for a deliberate None.
GObject* ObjectOrNull(py::handle h) {
  return h.is_none() ? nullptr : &h.cast<ObjRef&>().Live();
}

// GCHelp's operations that take UI objects.
void BindHelpUI(py::class_<GCHelp>& help) {
  help.def("InitClickRoot", &GCHelp::InitClickRoot,
           "Reports clicks on top-level windows from the UI root.")
      .def(
          "SetCodingItemCallback",
          [](GCHelp& h, const ObjRef& item, int64_t panel_id, int64_t coding, int64_t param) {
            // The ObjRef parameter makes pybind11 refuse None with a TypeError before this runs;
            // OnUIEvent takes a py::object precisely so that None can get through.
            h.SetCodingItemCallback(&item.Live(), panel_id, coding, param);
          },
          "Stores three values on a UI item and reports its clicks.")
      .def(
          "OnUIEvent",
          [](GCHelp& h, py::object gobject, const std::string& event_type) {
            h.OnUIEvent(ObjectOrNull(gobject), event_type);
          },
          "Reports a UI event with the object's path.");
}

}  // namespace

// Added to the class the frame's bindings define.
void ExtendHelpForUI(py::module_& /*m*/, const py::handle& cls) {
  // Wraps the existing class object again so that def adds to it, which means the class must be
  // defined before this runs. Scripts then see one GCHelp with both sets of operations.
  auto help = script::ExtendClass<GCHelp>(cls);
  BindHelpUI(help);
}

void bind_ui(py::module_& m) {
  // GObject goes first because pybind11 writes a function's signature text when it is defined:
  // later functions taking an ObjRef, such as GRoot.Click, then show the script name instead of
  // the C++ one.
  BindObject(m);
  BindContext(m);
  BindController(m);
  BindRootAndPackages(m);
}

}  // namespace host
