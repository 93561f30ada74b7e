// Script bindings of the small visuals under "Host": PatchSpaceAlign, Billboard and
// UIMake.BezierPoints.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "host/presentation/bezier_points.h"
#include "host/presentation/billboard.h"
#include "host/presentation/patch_space_align.h"
#include "host/script/bind_support.h"
#include "host/script/script_ref.h"

namespace host {

namespace py = pybind11;
using script::Ref;

namespace {

// Goes through Python's str(), so a list may mix numbers, text and other objects: 1.5 becomes
// "1.5" and None becomes "None". An exception raised by an element's own __str__ passes on to the
// calling script.
std::vector<std::string> Texts(const py::list& values) {
  std::vector<std::string> out;
  out.reserve(values.size());
  for (py::handle v : values) out.push_back(py::str(v).cast<std::string>());
  return out;
}

// The script-facing curve data: the conversions in the host, the lists as script values.
struct ScriptBezierPoints : BezierPoints {
  // These hold references to Python lists, so reading one from a script yields the list itself and
  // an append there changes the curve's data. Creating or destroying a ScriptBezierPoints touches
  // Python reference counts and needs the GIL.
  py::list obj_list, points_x, points_y, points_z, ease_list_x, ease_list_y, ease_timer;
};

}  // namespace

void bind_visuals(py::module_& m) {
  py::class_<PatchSpaceAlign> p(m, "PatchSpaceAlign");
  script::def_instance<PatchSpaceAlign>(p);
  p.def("Init", &PatchSpaceAlign::Init, "Caches runs of 0 to size - 1 spaces.")
      .def("AddWidthInfo", &PatchSpaceAlign::AddWidthInfo,
           "Appends a width table entry (ascending character codes).")
      .def("GetUCharWidth", &PatchSpaceAlign::GetUCharWidth, "Width of a character code.")
      .def("GetStringWidth", &PatchSpaceAlign::GetStringWidth,
           "Width of a text over its UTF-16 units.")
      .def("InstallHooks", &PatchSpaceAlign::InstallHooks,
           "Lets the rich-text parser call the alignment.");

  // Scripts hold the Ref wrapper, not the component. "alive" is bound on the wrapper itself and
  // does not go through Live(), unlike SetCustomRotation.
  py::class_<Ref<Billboard>> b(m, "Billboard");
  script::def_ref_field(b, "forward", &Billboard::forward, "Face along the rotation.");
  script::def_ref_field(b, "once", &Billboard::once, "Turn once, then remove the component.");
  b.def(
       "SetCustomRotation",
       [](const Ref<Billboard>& r, engine::Quaternion q) { r.Live().SetCustomRotation(q); },
       "Uses this rotation instead of the shared one.")
      .def_static("SetTargetRotation", &Billboard::SetTargetRotation,
                  "Sets the rotation shared by all billboards.")
      .def_property_readonly("alive", &Ref<Billboard>::alive,
                             "Whether the component still exists.");
  script::ComponentTable::Instance().Register<Billboard>("Billboard");

  py::module_ ui_make = m.def_submodule("UIMake", "UI helpers for scripts.");
  // BezierPoints is not named as a base to pybind11. The member pointers below that lead into it
  // still bind, because ScriptBezierPoints derives from it.
  py::class_<ScriptBezierPoints> z(ui_make, "BezierPoints");
  z.def(py::init<>())
      .def_readwrite("f_list", &ScriptBezierPoints::f_list)
      .def_readwrite("s_list", &ScriptBezierPoints::s_list)
      .def_readwrite("obj_list", &ScriptBezierPoints::obj_list)
      .def_readwrite("points_x", &ScriptBezierPoints::points_x)
      .def_readwrite("points_y", &ScriptBezierPoints::points_y)
      .def_readwrite("points_z", &ScriptBezierPoints::points_z)
      .def_readwrite("ease_list_x", &ScriptBezierPoints::ease_list_x)
      .def_readwrite("ease_list_y", &ScriptBezierPoints::ease_list_y)
      .def_readwrite("ease_timer", &ScriptBezierPoints::ease_timer)
      .def_readwrite("save_name", &ScriptBezierPoints::save_name)
      .def_readwrite("tween_object_name", &ScriptBezierPoints::tween_object_name)
      .def(
          "obj_turn_fl",
          [](ScriptBezierPoints& s, const py::list& values) {
            // An invalid_argument from the conversion reaches the script as a ValueError with the
            // same message; other exceptions are left to pybind11's own translation.
            try {
              return s.obj_turn_fl(Texts(values));
            } catch (const std::invalid_argument& e) {
              throw py::value_error(e.what());
            }
          },
          "Each value's text as a float.")
      .def(
          "obj_turn_ease",
          [](ScriptBezierPoints& s, const py::list& values) {
            return s.obj_turn_ease(Texts(values));
          },
          "Each value's text.")
      .def(
          "fl_obj_turn",
          [](ScriptBezierPoints& s, const std::vector<float>& values) {
            // The cast builds a new list and the script gets that same object back, so editing the
            // result edits obj_list, while a list fetched earlier stays as it was. Values pass
            // through 32-bit floats: 0.1 comes back as about 0.100000001.
            s.obj_list = py::cast(values);
            return s.obj_list;
          },
          "The floats as a list of values.")
      .def(
          "ease_obj_turn",
          [](ScriptBezierPoints& s, const std::vector<std::string>& values) {
            // Shares obj_list with fl_obj_turn, so whichever of the two ran last decides what the
            // field holds.
            s.obj_list = py::cast(values);
            return s.obj_list;
          },
          "The strings as a list of values.");
}

}  // namespace host
