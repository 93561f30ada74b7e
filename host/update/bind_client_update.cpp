// Script bindings of the client update: GCUpdate's chain, join steps and settled values.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "host/script/bind_support.h"
#include "host/update/gc_update.h"

namespace host {

namespace py = pybind11;

void bind_client_update(py::module_& m) {
  using U = GCUpdate;
  py::class_<U> cls(m, "GCUpdate");
  script::def_instance<U>(cls);
  cls.def_readwrite("machine_id", &U::machine_id)
      .def_readwrite("machine_name", &U::machine_name)
      .def_readwrite("game_operator", &U::game_operator)
      .def_readwrite("game_logic", &U::game_logic)
      .def_readwrite("game_world", &U::game_world)
      .def_readwrite("language", &U::language)
      .def_readwrite("is_examine", &U::is_examine)
      .def_readwrite("release_number", &U::release_number)
      .def_readwrite("client_update_host_port", &U::client_update_host_port)
      .def_readwrite("client_public_ip", &U::client_public_ip)
      .def_readwrite("drive_python_function_index", &U::drive_python_function_index)
      .def_readwrite("last_call_python_client_time", &U::last_call_python_client_time)
      .def_property_readonly(
          "client_update_table", [](const U& u) { return u.client_update_table.get(); },
          py::return_value_policy::reference)
      .def("Start", &U::Start)
      .def("SetClientUpdateInfo", &U::SetClientUpdateInfo)
      .def("Step1_DetermineClientUpdateInfo", &U::Step1_DetermineClientUpdateInfo)
      .def("SendJoinStep", &U::SendJoinStep)
      .def("SendJoinStepWithMessage", &U::SendJoinStepWithMessage)
      .def("GetIOToolName", &U::GetIOToolName)
      .def("SetMachineName", &U::SetMachineName)
      .def("InitClientPublicIP", &U::InitClientPublicIP)
      .def("GetClientUpdateHeadString", &U::GetClientUpdateHeadString)
      .def_property_readonly("GameOperator", &U::GameOperator)
      .def_property_readonly("GameLogic", &U::GameLogic)
      .def_property_readonly("GameWorld", &U::GameWorld)
      .def_property_readonly("Language", &U::Language)
      .def_property_readonly("IsExamine", &U::IsExamine)
      .def_property_readonly("OperatingSystem", &U::OperatingSystem)
      .def_property_readonly("UUID", &U::UUID)
      .def_property_readonly("ReleaseNumber", &U::ReleaseNumber)
      .def_property_readonly("ClientUpdateHostPort", &U::ClientUpdateHostPort)
      .def_property_readonly("ClientPublicIP", &U::ClientPublicIP)
      .def_property_readonly("MachineID", &U::MachineID)
      .def_property_readonly("HostVersion", &U::HostVersion);
}

}  // namespace host
