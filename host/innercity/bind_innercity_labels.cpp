// Script bindings of the inner city labels under "Host": InnerCityUIMgr and InnerCityUI.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "engine/core/game_object.h"
#include "engine/ui/g_component.h"
#include "host/innercity/inner_city_ui_mgr.h"
#include "host/presentation/bind_properties.h"
#include "host/script/bind_support.h"
#include "host/script/script_ref.h"

namespace host {

namespace py = pybind11;
using script::Ref;
// Python does not take ownership of a pointer returned under this policy, so dropping the script
// variable does not delete the label. A null pointer arrives in scripts as None.
constexpr auto kRef = py::return_value_policy::reference;

// InnerCityUI is registered before the manager, so that pybind11 can write its Python name into
// the signatures of the manager methods that take or return labels. Labels are bound directly
// rather than through a Ref, and no constructor is bound for them here: scripts obtain them from
// the manager.
void bind_innercity_labels(py::module_& m) {
  py::class_<InnerCityUI> u(m, "InnerCityUI");
  // The auto member pointer deduces each field's type, so one helper serves them all.
  auto prop = [&](const char* name, auto InnerCityUI::*f, const char* doc) {
    script::def_value_property(u, name, f, doc);
  };
  // Offsets are fixed-point numbers: 15000 stands for 1.5 scene units.
  prop("dx10000", &InnerCityUI::_dx10000, "X offset in scene units x 10000.");
  prop("dy10000", &InnerCityUI::_dy10000, "Y offset in scene units x 10000.");
  prop("end_time", &InnerCityUI::_end_time, "Server time the countdown ends, 0 = none.");
  // 10000 is the natural size and 5000 is half of it. The same factor applies to both axes.
  prop("scale_value10000", &InnerCityUI::_scale_value10000, "Uniform scale x 10000.");
  prop("sorting_order", &InnerCityUI::_sorting_order, "UI sorting order.");
  prop("grid_x", &InnerCityUI::_grid_x, "Anchor x.");
  prop("grid_y", &InnerCityUI::_grid_y, "Anchor y.");
  prop("left", &InnerCityUI::_left, "A number kept for scripts.");
  prop("top", &InnerCityUI::_top, "A number kept for scripts.");
  u.def("Reset", &InnerCityUI::Reset, "Applies the properties and starts the countdown.")
      .def("Clear", &InnerCityUI::Clear, "Parks and hides the label, values zeroed.")
      .def("Destroy", &InnerCityUI::Destroy, "Destroys the label's object.")
      .def("CallPerSecond", &InnerCityUI::CallPerSecond, "Refreshes the countdown texts.")
      .def(
          "SetGOParent",
          [](InnerCityUI& s, py::object parent) {
            // The parent is taken as a generic object and resolved here. When no game object comes
            // out of it, the label gets a null parent transform instead of a dereferenced null
            // pointer.
            engine::GameObject* go = script::GameObjectOf(parent);
            s.SetGOParent(go ? &go->transform() : nullptr);
          },
          "Makes the label a child of an object.")
      .def_property_readonly("UIComponentStringID", &InnerCityUI::UIComponentStringID,
                             "String id of the UI component.")
      .def_property_readonly(
          "UIGO", [](const InnerCityUI& s) { return script::GameObjectOrNone(s.UIGO()); },
          "The label's object.")
      .def_property_readonly(
          "UI",
          [](const InnerCityUI& s) -> py::object {
            // Without this check scripts would get a Ref around null, and a test against None
            // would not catch it.
            if (!s.UI()) return py::none();
            // The Python type for this Ref must be registered by the time the property is read,
            // because the cast looks it up at run time.
            return py::cast(Ref<engine::ui::GObject>{s.UI()});
          },
          "The label's UI component.");

  py::class_<InnerCityUIMgr> g(m, "InnerCityUIMgr");
  script::def_instance<InnerCityUIMgr>(g);
  // The methods that hand out a label use kRef, as it stays owned on the C++ side. A script that
  // keeps the variable after giving the label back still points at the same object, which the pool
  // may then hand out for another entity.
  g.def("AddInnerCityUI", &InnerCityUIMgr::AddInnerCityUI, kRef,
        "A pooled label filed under an entity and component, or None when in use.")
      .def("CreateInnerCityUI", &InnerCityUIMgr::CreateInnerCityUI, kRef,
           "A new unpooled label filed under an entity and component, or None.")
      .def("RemoveInnerCityUI", &InnerCityUIMgr::RemoveInnerCityUI,
           "Unfiles a label and gives it back.")
      .def("DestroyInnerCityUI", &InnerCityUIMgr::DestroyInnerCityUI,
           "Unfiles a label and destroys it.")
      .def("RemoveAllUI", &InnerCityUIMgr::RemoveAllUI, "Gives every filed label back.")
      .def("GetInnerCityUIFromPool", &InnerCityUIMgr::GetInnerCityUIFromPool, kRef,
           "An idle or new label of a component, reset.")
      .def("BackInnerCityUIToPool", &InnerCityUIMgr::BackInnerCityUIToPool,
           "Clears a label and pools it.")
      .def_static("GridObjectToKey", &InnerCityUIMgr::GridObjectToKey,
                  "The entity key of an entity and component.")
      .def("CallPerSecond", &InnerCityUIMgr::CallPerSecond, "Advances every countdown.")
      .def_property_readonly(
          "InnerCityUIRoot",
          [](InnerCityUIMgr& s) { return py::cast(Ref<engine::GameObject>{s.InnerCityUIRoot()}); },
          "Parent object of new labels.");
  // A second helper is needed because the member pointer's class differs: these fields belong to
  // the manager, not to a label, and so apply to all labels at once.
  auto mprop = [&](const char* name, auto InnerCityUIMgr::*f, const char* doc) {
    script::def_value_property(g, name, f, doc);
  };
  mprop("InnerCityUIPackageName", &InnerCityUIMgr::InnerCityUIPackageName,
        "UI package of all labels.");
  mprop("CountDownFormatTemp", &InnerCityUIMgr::CountDownFormatTemp,
        "Countdown format: {0} hours, {1} minutes, {2} seconds.");
  mprop("InnerGridCount", &InnerCityUIMgr::InnerGridCount, "A number kept for scripts.");
  mprop("ImageShaderName", &InnerCityUIMgr::ImageShaderName,
        "Image shader while labels are built.");
}

}  // namespace host
