// Script side of the widget kinds (button, label, combo box, text input) and of the
// replaceable UI texts: the table folder setting and a package's InitUIString.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "engine/ui/g_tree_view.h"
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

// The liveness check in Live() comes first and the cast goes by the object's dynamic type, so a
// kind derived from W passes too. kind only words the message: numItems on an object that is no
// list raises a TypeError ending in "is not a list". The reference points into the toolkit's
// object, so use it within the call and don't store it.
template <class W>
W& As(const ObjRef& r, const char* kind) {
  W* w = dynamic_cast<W*>(&r.Live());
  if (!w) throw py::type_error("UI object " + r.Live().name() + " is not a " + kind);
  return *w;
}

// The title of whichever titled kind the object is.
std::string& TitleOf(const ObjRef& r) {
  // The kinds are tried one after another, and a reference to the matching field comes back. That
  // lets one function serve the title property both ways: the getter copies from it, the setter
  // assigns through it.
  GObject& o = r.Live();
  if (auto* b = dynamic_cast<engine::ui::GButton*>(&o)) return b->title;
  if (auto* l = dynamic_cast<engine::ui::GLabel*>(&o)) return l->title;
  if (auto* c = dynamic_cast<engine::ui::GComboBox*>(&o)) return c->title;
  throw py::type_error("UI object " + o.name() + " has no title");
}

// The same scheme as TitleOf for a text that two kinds keep in differently named fields, prompt
// and promptText. Any other kind raises a TypeError.
std::string& PromptOf(const ObjRef& r) {
  GObject& o = r.Live();
  if (auto* l = dynamic_cast<engine::ui::GLabel*>(&o)) return l->prompt;
  if (auto* in = dynamic_cast<engine::ui::GTextInput*>(&o)) return in->promptText;
  throw py::type_error("UI object " + o.name() + " has no prompt");
}

// A transition of a component, reached through the component's liveness check.
struct TransitionRef {
  // The component and the name are stored instead of a Transition pointer, so a script may keep
  // this object for as long as it likes without holding an address that can go stale.
  ObjRef owner;
  std::string name;
  // Searches again on each use: first the owner's own liveness check, then the lookup by name. An
  // owner that is no component and a name it doesn't know end in the same ValueError. The
  // reference is for the present call only.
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
  // The holder is created through make_shared in this file, so all copies of the std::function
  // that captures it share one delegate and the handles are released once, when the last copy
  // goes. Copying a HeldCallback itself would run this release once per copy.
  ~HeldCallback() { TryDisposeScriptHandles(d); }
};

// The dispatcher of a kind's row around a script callable, released when the last holder
// drops it; null (with the warning) when the kind has no row.
template <class D>
std::shared_ptr<D> MakeDispatcher(py::handle f, const char* kind) {
  // Tested before the row is looked up, so a value that can't be called is an error even for a
  // kind without a row.
  if (!PyCallable_Check(f.ptr())) script::ThrowNotCallback(kind, f);
  const script::DispatcherTable::Row* row = script::DispatcherTable::Instance().Find(kind);
  if (!row) {
    script::WarnUnregistered(kind);
    return nullptr;
  }
  // Rows produce dispatchers through a common type. The checked cast makes sure that this row
  // really builds a D, so a row registered with another dispatcher class gives a TypeError here
  // and not a wrong call later.
  std::shared_ptr<D> d = std::dynamic_pointer_cast<D>(row->make(f, kind));
  if (!d) throw py::type_error(std::string("no dispatcher serves ") + kind);
  // The returned pointer has a control block of its own, whose deleter captures d. While any copy
  // is out, d keeps the dispatcher alive; when the last copy goes, the deleter calls Dispose
  // rather than delete. With one slot's lambda as the only holder, emptying that slot is what
  // disposes the dispatcher.
  return std::shared_ptr<D>(d.get(), [d](D*) { d->Dispose(); });
}

engine::ui::GTreeView& Tree(const ObjRef& r) {
  return As<engine::ui::GTreeView>(r, "tree view");
}

// A held script callback converted for one of the tree's or list's std::function slots.
template <class... Args>
std::function<void(Args...)> HeldFunction(py::handle f, const char* kind) {
  // std::function needs a copyable target, so the lambda captures a shared_ptr to the holder and
  // not the holder itself.
  auto held = std::make_shared<HeldCallback<Args...>>();
  held->d = script::ToDelegate<Args...>(f, kind);
  // An empty delegate becomes an empty std::function, so that the slot counts as unset and the
  // bool() getters read False. Wrapping it would make the slot look set.
  if (held->d.empty()) return nullptr;
  return [held](Args... a) { held->d(a...); };
}

// cls is the class of all UI objects, not one of tree views alone. The members added to it
// therefore go through Tree(), which rejects other kinds at the time of use.
void BindTree(py::module_& m, py::class_<ObjRef>& cls) {
  using engine::ui::GTreeNode;
  using NodeRef = script::Ref<GTreeNode>;
  // Registered before the members that take or return a NodeRef, because pybind11 writes the type
  // names into a function's signature text when the function is defined.
  py::class_<NodeRef>(m, "GTreeNode")
      .def_property(
          "text", [](const NodeRef& n) { return n.Live().text; },
          [](const NodeRef& n, std::string t) { n.Live().text = std::move(t); }, "The node's text.")
      .def_property_readonly(
          "isFolder", [](const NodeRef& n) { return n.Live().isFolder; },
          "Whether the node holds others.")
      .def_property_readonly(
          "expanded", [](const NodeRef& n) { return n.Live().expanded; },
          "Whether the folder is open.")
      .def(
          "AddChild",
          [](const NodeRef& n, const std::string& text, bool is_folder) {
            // The parent takes ownership of the new node. The script gets only a reference to it,
            // which can be used to add further nodes below.
            return NodeRef{n.Live().AddChild(std::make_unique<GTreeNode>(text, is_folder))};
          },
          py::arg("text"), py::arg("isFolder") = false, "Adds a node below this one.")
      .def_property_readonly(
          "children",
          [](const NodeRef& n) {
            // A new list on each read. Adding nodes while looping over it is harmless to the loop,
            // and changing the list doesn't change the tree.
            std::vector<NodeRef> out;
            for (const auto& c : n.Live().children()) out.push_back(NodeRef{c.get()});
            return out;
          },
          "The nodes below this one.")
      .def_property_readonly(
          "cell",
          [](const NodeRef& n) -> py::object {
            engine::ui::GObject* c = n.Live().cell;
            // A node without a cell gives None, so no script reference is ever made around a null
            // pointer.
            return c ? py::cast(ObjRef{c}) : py::none();
          },
          "The node's cell while it is visible, else None.");
  cls.def_property_readonly(
         "rootNode", [](const ObjRef& r) { return NodeRef{&Tree(r).rootNode()}; },
         "The tree view's invisible root node.")
      .def(
          "Refresh", [](const ObjRef& r) { Tree(r).Refresh(); },
          "Makes the cells of the visible nodes again.")
      .def(
          "SetExpanded",
          [](const ObjRef& r, const NodeRef& n, bool expand) {
            Tree(r).SetExpanded(n.Live(), expand);
          },
          "Opens or closes a folder node.")
      .def_property(
          "treeNodeCreateCell", [](const ObjRef& r) { return bool(Tree(r).treeNodeCreateCell); },
          [](const ObjRef& r, py::object f) {
            auto& tree = Tree(r);
            // Emptied before the new callback is looked at, so the slot lets go of the old
            // dispatcher first. If MakeDispatcher throws or finds no row, the slot stays empty and
            // the old callback does not come back.
            tree.treeNodeCreateCell = nullptr;
            if (f.is_none()) return;
            auto d = MakeDispatcher<TreeNodeCreateCellDispatcher>(f, kTreeNodeCreateCell);
            // This slot returns the cell that the script made, so it goes through the dispatcher's
            // Create. HeldFunction only makes functions that return nothing. The lambda's copy of
            // d keeps the dispatcher undisposed while the slot is set.
            if (d) tree.treeNodeCreateCell = [d](GTreeNode* n) { return d->Create(n); };
          },
          "Makes the cell of a node (a UI object the script created); reads whether set.")
      .def_property(
          "treeNodeRender", [](const ObjRef& r) { return bool(Tree(r).treeNodeRender); },
          [](const ObjRef& r, py::object f) {
            // In an assignment the right side is evaluated first, so a value that fails to convert
            // raises before the slot is touched and the earlier callback stays. This differs from
            // treeNodeCreateCell, which is emptied first.
            Tree(r).treeNodeRender = HeldFunction<GTreeNode*, GObject*>(f, kTreeNodeRender);
          },
          "Fills a node's cell; reads whether set.")
      .def_property(
          "treeNodeWillExpand", [](const ObjRef& r) { return bool(Tree(r).treeNodeWillExpand); },
          [](const ObjRef& r, py::object f) {
            Tree(r).treeNodeWillExpand = HeldFunction<GTreeNode*, bool>(f, kTreeNodeWillExpand);
          },
          "Told before a folder opens or closes; reads whether set.");
}

}  // namespace

// UIPackage and GObject must already be on m, since both are looked up and extended here, not
// created. Members of all widget kinds land on the one GObject class and the kind is checked when
// a member is used: selectedTitle on a list exists as an attribute but raises a TypeError. A new
// widget member should go through As or a similar check for the same reason.
void bind_ui_widgets(py::module_& m) {
  py::class_<TransitionRef>(m, "Transition")
      .def(
          "Play",
          [](const TransitionRef& t, py::object on_complete) {
            // The callback is converted before t.Live() is called, so a bad callable raises
            // without starting the play. The lambda shares the holder, which keeps the script
            // callable until the transition lets go of the lambda.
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
  // pybind11 passes the class itself to the accessors of a static property, hence the unused first
  // argument. uistringFolder() returns a reference to the setting, so the setter can assign to the
  // call's result.
  config.def_property_static("uistringFolder", py::cpp_function([](py::object) {
                               return engine::ui::UIConfig::uistringFolder();
                             }),
                             py::cpp_function([](py::object, std::optional<std::string> folder) {
                               // None arrives as an empty optional. UIString::GetPackageData reads
                               // the setting on each load, so a new folder counts for tables
                               // loaded from then on, while texts already stored in a package stay
                               // there.
                               engine::ui::UIConfig::uistringFolder() = std::move(folder);
                             }),
                             "Folder of the UI text tables; None or empty switches them off.");

  // The class was bound before this function ran, so InitUIString is attached to it as an
  // attribute. A package name that isn't known raises a ValueError.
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
           // Both an object that is no component and an unknown name give None, so scripts can ask
           // any UI object without catching errors. The result keeps r and the name and repeats
           // the lookup whenever it is used.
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
            // The same order as in treeNodeCreateCell: the old provider goes first, so None, a
            // missing row or a failed conversion leaves the list without one.
            list.itemProvider = nullptr;
            if (f.is_none()) return;
            // The base class is asked for because only the general SafeDispatch is needed here:
            // the slot has to get the script's return value back. A row whose dispatcher derives
            // from SafeDispatcher passes the cast as well.
            auto held = MakeDispatcher<SafeDispatcher>(f, kListItemProvider);
            if (!held) return;
            list.itemProvider = [held](int index) -> std::string {
              // Taken before any Python object is touched. res is declared after it and so
              // destroyed before it, which keeps the reference count change under the lock.
              py::gil_scoped_acquire gil;
              py::object res = held->SafeDispatch({ScriptArg(int32_t{index})});
              // Anything but a str, such as None or a number, becomes an empty string, so a wrong
              // return type never raises a cast error into the list's code.
              return py::isinstance<py::str>(res) ? res.cast<std::string>() : std::string();
            };
          },
          "Gives the resource (package/component) of each new item by index; reads whether set.")
      .def_property(
          "itemRenderer",
          [](const ObjRef& r) { return bool(As<engine::ui::GList>(r, "list").itemRenderer); },
          [](const ObjRef& r, py::object f) {
            // Converted before it is assigned, so unlike itemProvider a value that fails to
            // convert leaves the present renderer in place.
            As<engine::ui::GList>(r, "list").itemRenderer =
                HeldFunction<int32_t, GObject*>(f, kListItemRenderer);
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
            // The whole list is replaced. Reading items gives a converted copy, so
            // items.append("x") in a script changes only that copy; the changed list has to be
            // assigned back to reach the combo box.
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
  BindTree(m, cls);
}

}  // namespace host
