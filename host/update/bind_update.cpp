// Script bindings of the developer rules: GCHiddenRule's identity, device, developer
// machine, join step store and interface state.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "host/script/bind_support.h"
#include "host/script/delegate_bridge.h"
#include "host/update/gc_hidden_rule.h"

namespace host {

namespace py = pybind11;

void bind_update(py::module_& m) {
  using R = GCHiddenRule;
  py::class_<R> cls(m, "GCHiddenRule");
  script::def_instance<R>(cls);
  cls.def_readwrite("game_id", &R::game_id)
      .def_readwrite("game_name", &R::game_name)
      .def_readwrite("developer_device_name", &R::developer_device_name)
      .def_readwrite("join_step", &R::join_step)
      .def_readwrite("game_package_define_in_resource", &R::game_package_define_in_resource)
      .def_readwrite("game_operator_define_in_resource", &R::game_operator_define_in_resource)
      .def_readwrite("game_logic_define_in_resource", &R::game_logic_define_in_resource)
      .def_readwrite("client_update_host_port_define_in_resources",
                     &R::client_update_host_port_define_in_resources)
      .def_readwrite("device_brand", &R::device_brand)
      .def_readwrite("define_in_resource", &R::define_in_resource)
      .def_readwrite("has_create_py_file", &R::has_create_py_file)
      .def_readwrite("last_check_developer_time", &R::last_check_developer_time)
      .def_readwrite("NowUpdateIsFullScreen", &R::NowUpdateIsFullScreen)
      .def_readwrite("LateUpdateIsFullScreen", &R::LateUpdateIsFullScreen)
      .def_readwrite("NowUpdateOpenChainID", &R::NowUpdateOpenChainID)
      .def_readwrite("LateUpdateOpenChainID", &R::LateUpdateOpenChainID);
  script::def_callback_field(cls, "open_chain_change_callback", &R::open_chain_change_callback);
  // Set-only, as scripts use it: the old callable is released when it is replaced.
  cls.def_property("OpenChainChangeCallback", py::cpp_function(), [](R& r, py::object v) {
    EmptyDelegate now = script::ToDelegate<>(v, script::DelegateKind<EmptyDelegate>::name);
    EmptyDelegate old = r.OpenChainChangeCallback();
    r.SetOpenChainChangeCallback(now);
    script::ReleaseReplaced(old, now);
  });
  cls.def_property_readonly("GameID", &R::GameID)
      .def_property_readonly("GameKey", &R::GameKey)
      .def_property_readonly("GameName", &R::GameName)
      .def("GetGamePackageDefnieInResource", &R::GetGamePackageDefnieInResource)
      .def("GetGameOperatorDefineInResource", &R::GetGameOperatorDefineInResource)
      .def("GetGameLogicDefineInResource", &R::GetGameLogicDefineInResource)
      .def("GetClientUpdateHostPortDefineInResource", &R::GetClientUpdateHostPortDefineInResource)
      .def("GetStringDefineInResource", &R::GetStringDefineInResource)
      .def("AddStringDefineInResource", &R::AddStringDefineInResource)
      .def("HasResource", &R::HasResource)
      .def("IsDevelop", &R::IsDevelop)
      .def("GetPackTime", &R::GetPackTime)
      .def("GetBasePort", &R::GetBasePort)
      .def("GetIOToolPort", &R::GetIOToolPort)
      .def("GetClientIndex", &R::GetClientIndex)
      .def("GetOperatingSystem", &R::GetOperatingSystem)
      .def("GetWindowsMachineInfoHostPort", &R::GetWindowsMachineInfoHostPort)
      .def("GetWindowsMachineInfoURL", &R::GetWindowsMachineInfoURL)
      .def("GetLinuxMachineInfoHostPort", &R::GetLinuxMachineInfoHostPort)
      .def("GetLinuxMachineInfoURL", &R::GetLinuxMachineInfoURL)
      .def("GetDeviceBrand", &R::GetDeviceBrand)
      .def("GetNetType", &R::GetNetType)
      .def("InitDeveloper", &R::InitDeveloper)
      .def("IsDeveloper", &R::IsDeveloper)
      .def("SetDeveloper", &R::SetDeveloper)
      .def("GetDeveloper", &R::GetDeveloper)
      .def("CreateDeveloperPyFile", &R::CreateDeveloperPyFile)
      .def("StopDeveloper", &R::StopDeveloper)
      .def("GetJoinStep", &R::GetJoinStep)
      .def("SetJoinStep", &R::SetJoinStep)
      .def("Init", &R::Init)
      .def("SetDebugText", &R::SetDebugText)
      .def("SetNetText", &R::SetNetText)
      .def("DestroyLauguageComponent", &R::DestroyLauguageComponent)
      .def("LateUpdate", &R::LateUpdate);
}

}  // namespace host
