// Script bindings of the map's labels and march lines under "Host": GridUIMgr and GridUI,
// ArmyLineMgr, ArmyLine and ArmyLineDestination.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "engine/core/game_object.h"
#include "engine/ui/ui_panel.h"
#include "host/presentation/bind_properties.h"
#include "host/script/bind_support.h"
#include "host/script/script_ref.h"
#include "host/worldmap/army_line_mgr.h"
#include "host/worldmap/grid_ui_mgr.h"

namespace host {

namespace py = pybind11;
using script::def_instance;
using script::Ref;
// Gives scripts the map labels and march lines through pybind11, mostly as thin forwards to the
// C++ managers. Scene objects are turned into script values by ToScript() on the way out and back
// by FromScript() on the way in, while labels and lines are handed out by reference and stay owned
// by C++. A script usually takes a line from the manager's Add(), fills its fields and calls
// Reset(). Field writes on a line also notify the manager, because its per-frame pass works from
// cached glide data.
constexpr auto kLabelsRef = py::return_value_policy::reference;

namespace {

py::object ToScript(engine::GameObject* go) {
  return script::GameObjectOrNone(go);
}
// The null test comes first so that a label without a component reads as None in the script, not
// as a wrapper around a null pointer.
py::object UIToScript(engine::ui::GObject* o) {
  if (!o) return py::none();
  return py::cast(Ref<engine::ui::GObject>{o});
}
// The result can be null. TransformOf() turns that into an error, while the troop lookups accept
// it and return no line.
engine::GameObject* FromScript(py::object o) {
  return script::GameObjectOf(o);
}
// SetLayer() takes a Transform by reference, so a missing object has to be stopped here; pybind11
// raises the exception as a Python ValueError.
engine::Transform& TransformOf(py::object o) {
  engine::GameObject* go = FromScript(o);
  if (!go) throw py::value_error("no scene object");
  return go->transform();
}

void BindGridUI(py::module_& m) {
  // No constructor is bound, so a script obtains labels from GetGridUIFromPool() and cannot make
  // one of its own.
  py::class_<GridUI>(m, "GridUI")
      .def_readwrite("grid_x", &GridUI::grid_x)
      .def_readwrite("grid_y", &GridUI::grid_y)
      .def_readwrite("end_time", &GridUI::end_time)
      .def_property_readonly(
          "go", [](const GridUI& u) { return ToScript(u.go.GetLive()); }, "The label's object.")
      .def_property_readonly("UIComponentStringID", &GridUI::UIComponentStringID,
                             "String id of the label's UI component.")
      .def_property_readonly(
          "UI", [](const GridUI& u) { return UIToScript(u.UI()); }, "The label's UI component.")
      .def("Reset", &GridUI::Reset, "Places the label on a tile with an offset and end time.")
      .def("Clear", &GridUI::Clear, "Parks the label and ends its countdown.")
      .def("CallPerSecond", &GridUI::CallPerSecond, "Refreshes the countdown text.")
      .def_static(
          "SetLayer",
          [](py::object go, int32_t layer) { GridUI::SetLayer(TransformOf(go), layer); },
          "Sets the engine layer of an object and all its descendants.");

  py::class_<GridUIMgr> g(m, "GridUIMgr");
  def_instance<GridUIMgr>(g);
  // The explicit reference policy matters: for a returned raw pointer pybind11 would by default
  // take ownership and delete the label once Python dropped it, although the C++ side still uses
  // it.
  g.def("GetGridUIFromPool", &GridUIMgr::GetGridUIFromPool, kLabelsRef,
        "An idle or new label of a UI component, placed on a tile.")
      .def("BackGridUIToPool", &GridUIMgr::BackGridUIToPool, "Parks a label in its pool.")
      .def("AddTimeGridUI", &GridUIMgr::AddTimeGridUI, "Enters a label in the countdown table.")
      .def("RemoveTimeGridUI", &GridUIMgr::RemoveTimeGridUI,
           "Takes a label out of the countdown table.")
      .def("CallPerSecond", &GridUIMgr::CallPerSecond, "Advances every countdown.")
      .def("Set3DUISortingLayer", &GridUIMgr::Set3DUISortingLayer,
           "UI built from now on lands in the world sorting layers.")
      .def("Set3DUIFrontSortingLayer", &GridUIMgr::Set3DUIFrontSortingLayer,
           "UI built from now on lands in the front world sorting layers.")
      .def("Revert3DUISortingLayer", &GridUIMgr::Revert3DUISortingLayer,
           "UI built from now on lands in the default sorting layer.")
      .def_property_readonly(
          "GridUIRoot", [](GridUIMgr& s) { return ToScript(s.GridUIRoot()); },
          "Parent object of all labels.")
      .def_property_readonly("Rotation", &GridUIMgr::Rotation, "Rotation of every new label.");
  // The auto member pointer lets one helper serve fields of different types. It holds g by
  // reference, which is fine because it is only called inside this function.
  auto prop = [&](const char* name, auto GridUIMgr::*f, const char* doc) {
    script::def_value_property(g, name, f, doc);
  };
  prop("GridUIPackageName", &GridUIMgr::GridUIPackageName, "UI package of all labels.");
  prop("RemainingTimeName", &GridUIMgr::RemainingTimeName, "Name of the countdown text child.");
  prop("CountDownFormatTemp", &GridUIMgr::CountDownFormatTemp,
       "Countdown format: {0} hours, {1} minutes, {2} seconds.");
  prop("ImageShaderName", &GridUIMgr::ImageShaderName, "Image shader while labels are built.");
  prop("Layer", &GridUIMgr::Layer, "Engine layer of every label.");
  prop("ImageSortingLayerID", &GridUIMgr::ImageSortingLayerID, "Sorting layer of images.");
  prop("TextFieldSortingLayerID", &GridUIMgr::TextFieldSortingLayerID,
       "Sorting layer of text fields.");
  prop("ImageFrontSortingLayerID", &GridUIMgr::ImageFrontSortingLayerID,
       "Front sorting layer of images.");
  prop("TextFieldFrontSortingLayerID", &GridUIMgr::TextFieldFrontSortingLayerID,
       "Front sorting layer of text fields.");
}

void BindArmyLine(py::module_& m) {
  // As no constructor is bound, scripts get lines from the manager. A removed line goes back to
  // the pool and Add() may hand the same object out under another id, so a script should not keep
  // using a line after Remove().
  py::class_<ArmyLine> l(m, "ArmyLine");
  // A field set from a script makes the line's next frame run its update in full.
  const auto field = [&l]<class V>(const char* name, V ArmyLine::*f) {
    // Both accessors copy f, since Python calls them long after this function and its locals are
    // gone.
    l.def_property(
        name, [f](const ArmyLine& a) { return a.*f; },
        [f](ArmyLine& a, V v) {
          a.*f = v;
          // Touch() must follow the write. If the last full update ran in server second 1000 and
          // end_time changes within that second, the remaining frames would otherwise repeat the
          // old glide until 1001. For a line outside the drive, with driven_index -1, it does
          // nothing.
          ArmyLineMgr::Instance().Touch(a);
        });
  };
  field("fx", &ArmyLine::fx);
  field("fy", &ArmyLine::fy);
  // Remove() rebuilds the destination key from tx and ty, so they must still name the tile that
  // AlterDestination() counted. Tile tx 3, ty 2 gives 3 | (2 << 16) = 131075.
  field("tx", &ArmyLine::tx);
  field("ty", &ArmyLine::ty);
  field("start_time", &ArmyLine::start_time);
  field("end_time", &ArmyLine::end_time);
  field("need_update_line", &ArmyLine::need_update_line);
  // While no line id is selected, IsSelectArmyLine() compares this and the army index with the
  // stored pair, so a line added later can still match a selection made by role.
  field("role_id", &ArmyLine::role_id);
  field("color_index", &ArmyLine::color_index);
  field("troop_index", &ArmyLine::troop_index);
  field("show_battle_id", &ArmyLine::show_battle_id);
  field("hidden_line", &ArmyLine::hidden_line);
  // Remove() skips lowering the destination count when this is set, so its value at removal has to
  // agree with whether the line was counted.
  field("hidden_target", &ArmyLine::hidden_target);
  field("hidden_troop", &ArmyLine::hidden_troop);
  field("hidden_all", &ArmyLine::hidden_all);
  // SelectArmyLineByTroopGameObject() returns null when this is off; SelectArmyLine() does not
  // test it before calling UpdateSelect().
  field("can_select", &ArmyLine::can_select);
  // Update is overloaded, so the cast picks the form without arguments; the manager's pass calls
  // the one taking the second and real time. GetArmyIndex() reads bits 24 to 31 of the id:
  // 83886081 is 5 * 16777216 + 1, which gives army 5.
  l.def("Reset", &ArmyLine::Reset, "Builds the line from its fields and starts it.")
      .def("Clear", &ArmyLine::Clear, "Destroys the parts and stops the line.")
      .def("ClearArmyLine", &ArmyLine::ClearArmyLine,
           "Destroys the line parts, troop, marker and label.")
      .def("Update", static_cast<void (ArmyLine::*)()>(&ArmyLine::Update),
           "Moves the line for this frame.")
      .def("OnSyncServerUnixTime", &ArmyLine::OnSyncServerUnixTime,
           "Re-anchors the line on the server time.")
      .def("UpdateSelect", &ArmyLine::UpdateSelect, "Shows the line selected or not.")
      .def("ShowArmyBattle", &ArmyLine::ShowArmyBattle, "Replaces the line by its battle effect.")
      .def("SetHiddenArmyline", &ArmyLine::SetHiddenArmyline,
           "Deactivates the line parts and the label.")
      .def("GetArmyIndex", &ArmyLine::GetArmyIndex, "Army index: byte 3 of the id.")
      .def_property_readonly("ArmyLineId", &ArmyLine::ArmyLineId, "The line's id.")
      .def_property_readonly(
          "TroopGameObject", [](const ArmyLine& a) { return ToScript(a.TroopGameObject()); },
          "The troop's object, or None.");

  // The fields are read-only because tx and ty match the key in the manager's map and count
  // decides whether the marker exists. Alter() is the way to change the count, as it creates or
  // destroys the marker along with it.
  py::class_<ArmyLineDestination>(m, "ArmyLineDestination")
      .def_readonly("tx", &ArmyLineDestination::tx)
      .def_readonly("ty", &ArmyLineDestination::ty)
      .def_readonly("count", &ArmyLineDestination::count)
      .def("Alter", &ArmyLineDestination::Alter,
           "Changes the count of lines heading there; False when its marker went.");

  py::class_<ArmyLineMgr> a(m, "ArmyLineMgr");
  def_instance<ArmyLineMgr>(a);
  // Add() on an id in use removes the old line first but keeps the selected id, so a replaced line
  // stays selected. AlterDestination() only counts up and Remove() counts down, so it should be
  // called once per line. A Reg call whose template fails to load leaves the index as it was.
  a.def_readwrite("isShowFastBtn", &ArmyLineMgr::isShowFastBtn)
      .def_readwrite("isShowBackBtn", &ArmyLineMgr::isShowBackBtn)
      .def("Init", &ArmyLineMgr::Init, "Registers the destination marker template.")
      .def("RegTroopPrefabId", &ArmyLineMgr::RegTroopPrefabId,
           "Registers a troop template and its layer.")
      .def("RegColorIndexPrefabId", &ArmyLineMgr::RegColorIndexPrefabId,
           "Registers a line template for a colour index.")
      .def("RegSelectTroopIndexPrefabId", &ArmyLineMgr::RegSelectTroopIndexPrefabId,
           "Registers a selection marker template for a colour index.")
      .def("RegBattleIndexPrefabId", &ArmyLineMgr::RegBattleIndexPrefabId,
           "Registers a battle effect template.")
      .def("Add", &ArmyLineMgr::Add, kLabelsRef, "A line under the id, to fill and reset.")
      .def("Remove", &ArmyLineMgr::Remove, "Removes the line of the id.")
      .def("GetArmyLine", &ArmyLineMgr::GetArmyLine, kLabelsRef, "The line of the id, or None.")
      .def(
          "GetArmyLineByTroopGameObject",
          [](ArmyLineMgr& s, py::object go) {
            // The lookup walks the lines and compares live troops, so its cost grows with their
            // number. A null object returns at once, and pybind11 turns the null line into None.
            return s.GetArmyLineByTroopGameObject(FromScript(go));
          },
          kLabelsRef, "The line whose troop is the object, or None.")
      .def(
          "SelectArmyLineByTroopGameObject",
          [](ArmyLineMgr& s, py::object go) {
            // This calls UpdateSelect(true) on the line but, unlike SelectArmyLine(), does not
            // itself store the id or cancel the previous selection.
            return s.SelectArmyLineByTroopGameObject(FromScript(go));
          },
          kLabelsRef, "Shows the line of a troop selected, or None when it cannot be.")
      .def("SelectArmyLine", &ArmyLineMgr::SelectArmyLine, "Selects the line of the id.")
      .def("SelectArmyLineByRoleIdArmyIndex", &ArmyLineMgr::SelectArmyLineByRoleIdArmyIndex,
           "Selects the first line of a role and army index, now or when reset.")
      .def("CancelSelectArmyLine", &ArmyLineMgr::CancelSelectArmyLine, "Clears the selection.")
      .def("IsSelectArmyLine", &ArmyLineMgr::IsSelectArmyLine, "Whether the line is selected.")
      .def("AlterDestination", &ArmyLineMgr::AlterDestination,
           "Counts one more line heading for a tile.")
      .def("GetTroopLayerMask", &ArmyLineMgr::GetTroopLayerMask,
           "The engine layer of a troop index.")
      .def_static(
          "SetLayer",
          [](py::object go, int32_t layer) { ArmyLineMgr::SetLayer(TransformOf(go), layer); },
          "Sets the engine layer of an object and all its descendants.")
      .def_property_readonly(
          "ArmyLineRoot", [](ArmyLineMgr& s) { return ToScript(s.ArmyLineRoot()); },
          "Parent object of all line parts.");
  // Taking py::args means pybind11 does not check the argument count: a missing one raises
  // IndexError when x[0] is read, and extra ones are ignored. Each getter is copied into its
  // binding because it is called after this function returns.
  const auto part = [&](const char* name, auto get, const char* doc) {
    a.def(
        name, [get](ArmyLineMgr& s, py::args args) { return ToScript(get(s, args)); }, doc);
  };
  // None comes back when the index has no template or the template is no longer alive. The new
  // object is parented under ArmyLineRoot, but the manager records it nowhere else, so the caller
  // has to see to its removal.
  part(
      "GetLineGameObject",
      [](ArmyLineMgr& s, py::args x) { return s.GetLineGameObject(x[0].cast<int32_t>()); },
      "A new line object of a colour index, or None.");
  // The layer registered with the template is applied to the new troop; an index without one gets
  // layer 0.
  part(
      "GetTroopGameObject",
      [](ArmyLineMgr& s, py::args x) { return s.GetTroopGameObject(x[0].cast<int32_t>()); },
      "A new troop of a troop index, or None.");
  part(
      "GetBattleGameObject",
      [](ArmyLineMgr& s, py::args x) { return s.GetBattleGameObject(x[0].cast<int32_t>()); },
      "A new battle effect, or None.");
  // UIPackage and UIComponent must be set beforehand, as the panel is built from them during the
  // call.
  part(
      "GetUIGameObject",
      [](ArmyLineMgr& s, py::args x) { return s.GetUIGameObject(x[0].cast<int32_t>()); },
      "A new troop label for a troop index.");
  part(
      "GetDestinationGameObject",
      [](ArmyLineMgr& s, py::args) { return s.GetDestinationGameObject(); },
      "A new destination marker, or None.");
  part(
      "GetSelectTroopGameObject",
      [](ArmyLineMgr& s, py::args x) {
        // The first index picks the marker's template and the second only its layer, so that the
        // marker shares the layer of its troop.
        return s.GetSelectTroopGameObject(x[0].cast<int32_t>(), x[1].cast<int32_t>());
      },
      "A new selection marker, or None.");
  auto prop = [&](const char* name, auto ArmyLineMgr::*f, const char* doc) {
    script::def_value_property(a, name, f, doc);
  };
  // A nonzero id takes precedence over the role and army pair in IsSelectArmyLine().
  // SelectArmyLine() also updates the old and new lines and clears that pair.
  prop("select_army_line_id", &ArmyLineMgr::select_army_line_id, "Id of the selected line.");
  prop("UIPackage", &ArmyLineMgr::UIPackage, "UI package of the troop label.");
  prop("UIComponent", &ArmyLineMgr::UIComponent, "UI component of the troop label.");
  prop("UIOffset", &ArmyLineMgr::UIOffset, "Label position relative to the troop.");
  prop("ArmyLineUISortingOrder", &ArmyLineMgr::ArmyLineUISortingOrder, "Label sorting order.");
  prop("ArmyLineUISelectSortingOrder", &ArmyLineMgr::ArmyLineUISelectSortingOrder,
       "Label sorting order while selected.");
  prop("ArmyLineBattleEffectSeconds", &ArmyLineMgr::ArmyLineBattleEffectSeconds,
       "Seconds before arrival at which the battle effect shows.");
  // While this is off, AlterDestination() returns before counting. Markers already made stay until
  // Remove() brings their count down.
  prop("ShowDestination", &ArmyLineMgr::ShowDestination, "Whether markers are made.");
}

}  // namespace

// Call this once per module: pybind11 raises an error when a C++ type is registered a second time.
void bind_labels(py::module_& m) {
  BindGridUI(m);
  BindArmyLine(m);
}

}  // namespace host
