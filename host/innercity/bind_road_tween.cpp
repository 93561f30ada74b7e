// Script bindings of the inner city: the road tween.
#include <pybind11/pybind11.h>

#include "host/innercity/inner_city_road_tween.h"
#include "host/script/script_ref.h"

namespace host {

namespace py = pybind11;
using script::Ref;

// Scripts reach the tween through a Ref, and the method lambdas resolve it with Live() on each
// call, not once at binding.
void bind_road_tween(py::module_& m) {
  // The component table's name and the Python class name below are separate strings; keep them
  // equal when renaming.
  script::ComponentTable::Instance().Register<InnerCityRoadTween>("InnerCityRoadTween");
  py::class_<Ref<InnerCityRoadTween>> cls(m, "InnerCityRoadTween");
  script::def_ref_field(cls, "_play", &InnerCityRoadTween::_play, "Whether the pulse runs.");
  script::def_ref_field(cls, "type", &InnerCityRoadTween::type,
                        "Pulse kind: 0 none, 1 alpha, 2 red, 3 green.");
  // The three pulses have separate entry points, while Reset is the common way back to an untinted
  // state. The alive property is bound on the Ref itself and skips Live(), so it can be asked
  // about a component that is gone.
  cls.def(
         "Play", [](const Ref<InnerCityRoadTween>& r) { r.Live().Play(); },
         "Pulses the tint's alpha.")
      .def(
          "PlayRoad", [](const Ref<InnerCityRoadTween>& r) { r.Live().PlayRoad(); },
          "Pulses the tint's red.")
      .def(
          "PlayGreen", [](const Ref<InnerCityRoadTween>& r) { r.Live().PlayGreen(); },
          "Pulses the tint's green.")
      .def(
          "Reset", [](const Ref<InnerCityRoadTween>& r) { r.Live().Reset(); },
          "Stops the pulse and sets red, green and alpha to 1.")
      .def_property_readonly("alive", &Ref<InnerCityRoadTween>::alive,
                             "Whether the component still exists.");
}

}  // namespace host
