// Script bindings of the client update: GCUpdate's chain, join steps and settled values.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "host/script/bind_support.h"
#include "host/update/gc_update.h"

namespace host {

namespace py = pybind11;

// Two sets of names reach the same class. The lower-case ones are the fields themselves and can be
// assigned; the capitalised ones are read-only and go through the class's getter methods. A script
// thus sets game_world but reads either game_world or GameWorld, and assigning GameWorld raises an
// AttributeError. The strings are what scripts use, so a C++ member that is renamed must keep its
// string here.
void bind_client_update(py::module_& m) {
  using U = GCUpdate;
  // The methods are bound without argument names or defaults. Scripts must pass all arguments by
  // position, and a default value in the C++ declaration has no effect for them. A changed
  // parameter list therefore changes what scripts have to pass.
  py::class_<U> cls(m, "GCUpdate");
  script::def_instance<U>(cls);
  // Assigning one of these writes the field and runs no method of the class. client_update_table
  // is different: it hands out the plain pointer with the reference policy, so Python neither owns
  // nor deletes the table, and a null pointer reads as None. A script that keeps the table doesn't
  // keep it alive, so it should read the property again instead of storing the result.
  cls.def_readwrite("machine_id", &U::machine_id, "This machine's id in the update tables.")
      .def_readwrite("machine_name", &U::machine_name, "This machine's name.")
      .def_readwrite("game_operator", &U::game_operator, "The game operator.")
      .def_readwrite("game_logic", &U::game_logic, "The game logic.")
      .def_readwrite("game_world", &U::game_world, "The game world.")
      .def_readwrite("language", &U::language, "The language.")
      .def_readwrite("is_examine", &U::is_examine, "Whether this is an examine build.")
      .def_readwrite("release_number", &U::release_number, "The release number.")
      .def_readwrite("client_update_host_port", &U::client_update_host_port,
                     "host:port of the update server.")
      .def_readwrite("client_public_ip", &U::client_public_ip, "The client's public address.")
      .def_readwrite("drive_python_function_index", &U::drive_python_function_index,
                     "Index of the held script drive function.")
      .def_readwrite("last_call_python_client_time", &U::last_call_python_client_time,
                     "Client milliseconds of the last script drive call.")
      .def_property_readonly(
          "client_update_table", [](const U& u) { return u.client_update_table.get(); },
          py::return_value_policy::reference, "The update info table.")
      .def("Start", &U::Start, "Starts the client update.")
      .def("SetClientUpdateInfo", &U::SetClientUpdateInfo,
           "Settles operator, logic and world, then continues the update.")
      .def("Step1_DetermineClientUpdateInfo", &U::Step1_DetermineClientUpdateInfo,
           "Determines the update server and release.")
      .def("SendJoinStep", &U::SendJoinStep, "Reports a join step.")
      .def("SendJoinStepWithMessage", &U::SendJoinStepWithMessage,
           "Reports a join step with a message.")
      .def("GetIOToolName", &U::GetIOToolName, "The name the IO tool greets with.")
      .def("SetMachineName", &U::SetMachineName, "Sets this machine's name.")
      .def("InitClientPublicIP", &U::InitClientPublicIP,
           "Asks a server for the client's public address.")
      .def("GetClientUpdateHeadString", &U::GetClientUpdateHeadString,
           "A head cell of the update info table by key and index.")
      .def_property_readonly("GameOperator", &U::GameOperator, "The game operator.")
      .def_property_readonly("GameLogic", &U::GameLogic, "The game logic.")
      .def_property_readonly("GameWorld", &U::GameWorld, "The game world.")
      .def_property_readonly("Language", &U::Language, "The language.")
      .def_property_readonly("IsExamine", &U::IsExamine, "Whether this is an examine build.")
      .def_property_readonly("OperatingSystem", &U::OperatingSystem, "The operating system name.")
      .def_property_readonly("UUID", &U::UUID, "The device id.")
      .def_property_readonly("ReleaseNumber", &U::ReleaseNumber, "The release number.")
      .def_property_readonly("ClientUpdateHostPort", &U::ClientUpdateHostPort,
                             "host:port of the update server.")
      .def_property_readonly("ClientPublicIP", &U::ClientPublicIP, "The client's public address.")
      .def_property_readonly("MachineID", &U::MachineID, "This machine's id.")
      .def_property_readonly("HostVersion", &U::HostVersion, "The host code's release number.");
}

}  // namespace host
