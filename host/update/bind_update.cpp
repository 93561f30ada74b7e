// Script bindings of the developer rules: GCHiddenRule's identity, device, developer
// machine, join step store and interface state.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "engine/ui/g_component.h"
#include "host/script/bind_support.h"
#include "host/script/delegate_bridge.h"
#include "host/script/script_ref.h"
#include "host/update/gc_hidden_rule.h"

namespace host {

namespace py = pybind11;

// Scripts see the class through fields, properties and methods, and the strings given here are the
// names they depend on. Renaming a C++ member is harmless as long as its string stays; changing a
// string breaks the scripts that use it.
void bind_update(py::module_& m) {
  using R = GCHiddenRule;
  py::class_<R> cls(m, "GCHiddenRule");
  script::def_instance<R>(cls);
  // These give direct access to the fields, past the class's methods. Assigning join_step, for
  // instance, just overwrites the number, whereas SetJoinStep runs the class's own code. The
  // NowUpdate and LateUpdate fields come in pairs, one for the current frame and one latched. A
  // standard container converted by pybind11/stl.h is read as a copy, so appending to what was
  // read doesn't change the field; the whole value has to be assigned.
  cls.def_readwrite("game_id", &R::game_id, "The game id, base of the key and the ports.")
      .def_readwrite("game_name", &R::game_name, "The game name.")
      .def_readwrite("developer_device_name", &R::developer_device_name,
                     "This device's developer name.")
      .def_readwrite("join_step", &R::join_step, "Highest join step stored.")
      .def_readwrite("game_package_define_in_resource", &R::game_package_define_in_resource,
                     "Resource define line 0: game package.")
      .def_readwrite("game_operator_define_in_resource", &R::game_operator_define_in_resource,
                     "Resource define line 1: game operator.")
      .def_readwrite("game_logic_define_in_resource", &R::game_logic_define_in_resource,
                     "Resource define line 2: game logic.")
      .def_readwrite("client_update_host_port_define_in_resources",
                     &R::client_update_host_port_define_in_resources,
                     "Resource define line 3: update server.")
      .def_readwrite("device_brand", &R::device_brand, "Cached device brand.")
      .def_readwrite("define_in_resource", &R::define_in_resource, "All resource define lines.")
      .def_readwrite("has_create_py_file", &R::has_create_py_file,
                     "Whether the developer script was written in this run.")
      .def_readwrite("last_check_developer_time", &R::last_check_developer_time,
                     "Time of the last developer gesture check.")
      .def_readwrite("NowUpdateIsFullScreen", &R::NowUpdateIsFullScreen,
                     "Whether a full-screen interface is open this frame.")
      .def_readwrite("LateUpdateIsFullScreen", &R::LateUpdateIsFullScreen,
                     "Full-screen state latched at late update.")
      .def_readwrite("NowUpdateOpenChainID", &R::NowUpdateOpenChainID,
                     "Open interface chain this frame.")
      .def_readwrite("LateUpdateOpenChainID", &R::LateUpdateOpenChainID,
                     "Open interface chain latched at late update.");
  // This binds the field itself under its lower-case name. The property below sets the callback
  // through the class's getter and setter instead, and takes care of the replaced callable on its
  // own.
  script::def_callback_field(cls, "open_chain_change_callback", &R::open_chain_change_callback,
                             "Called when the open chain changes.");
  // Set-only, as scripts use it: the old callable is released when it is replaced.
  cls.def_property(
      "OpenChainChangeCallback", py::cpp_function(),
      [](R& r, py::object v) {
        // Converted before anything is changed, so a value that fails to convert raises and leaves
        // the present callback set and unreleased.
        EmptyDelegate now = script::ToDelegate<>(v, script::DelegateKind<EmptyDelegate>::name);
        // Fetched before the setter runs, because afterwards the class no longer gives access to
        // the old delegate.
        EmptyDelegate old = r.OpenChainChangeCallback();
        r.SetOpenChainChangeCallback(now);
        // Comes last, so that the class has already let go of the old callable when it is
        // released. Both delegates are passed because a script may assign the same callable again,
        // and one still in use must not be released.
        script::ReleaseReplaced(old, now);
      },
      "Sets the callback called when the open chain changes.");
  // The panel is a UI object of the UI toolkit's script class, held weakly like every one.
  cls.def_property_readonly(
      "LanguageComponent",
      [](const R& r) -> py::object {
        // Asked for on each read, so the script sees the panel as it is now, and None once there
        // is none.
        engine::ui::GObject* panel = r.LanguageComponent();
        if (!panel) return py::none();
        // Each read wraps the panel in a new Python object, so two reads are not the same object
        // under "is". The script class for this reference type is looked up when the property is
        // read, so the UI bindings need to be registered by then, though not before this function
        // runs.
        return py::cast(script::Ref<engine::ui::GObject>{panel});
      },
      "The start-up panel, or None.");
  // The first three are properties and the rest are methods: a script writes rule.GameKey but
  // rule.GetBasePort(), and leaving out the parentheses yields the method itself, not the port.
  // The methods have no argument names or defaults here, so their arguments are passed by position
  // and in full.
  cls.def_property_readonly("GameID", &R::GameID, "The game id.")
      .def_property_readonly("GameKey", &R::GameKey, "The game key.")
      .def_property_readonly("GameName", &R::GameName, "The game name.")
      .def("GetGamePackageDefnieInResource", &R::GetGamePackageDefnieInResource,
           "The game package define.")
      .def("GetGameOperatorDefineInResource", &R::GetGameOperatorDefineInResource,
           "The game operator define.")
      .def("GetGameLogicDefineInResource", &R::GetGameLogicDefineInResource,
           "The game logic define.")
      .def("GetClientUpdateHostPortDefineInResource", &R::GetClientUpdateHostPortDefineInResource,
           "The update server host:port define.")
      .def("GetStringDefineInResource", &R::GetStringDefineInResource,
           "The value of a resource define by key.")
      .def("AddStringDefineInResource", &R::AddStringDefineInResource,
           "Appends a resource define line.")
      .def("HasResource", &R::HasResource, "Whether the package holds a resource.")
      .def("IsDevelop", &R::IsDevelop, "Whether this is a development build.")
      .def("GetPackTime", &R::GetPackTime, "The pack time text.")
      .def("GetBasePort", &R::GetBasePort, "The game's base port.")
      .def("GetIOToolPort", &R::GetIOToolPort, "The IO tool's port.")
      .def("GetClientIndex", &R::GetClientIndex, "The client index.")
      .def("GetOperatingSystem", &R::GetOperatingSystem, "The operating system name.")
      .def("GetWindowsMachineInfoHostPort", &R::GetWindowsMachineInfoHostPort,
           "host:port of the LAN machine-info server.")
      .def("GetWindowsMachineInfoURL", &R::GetWindowsMachineInfoURL,
           "Path of the LAN machine-info file.")
      .def("GetLinuxMachineInfoHostPort", &R::GetLinuxMachineInfoHostPort,
           "host:port of the internet machine-info server.")
      .def("GetLinuxMachineInfoURL", &R::GetLinuxMachineInfoURL,
           "Path of the internet machine-info file.")
      .def("GetDeviceBrand", &R::GetDeviceBrand, "The device brand.")
      .def("GetNetType", &R::GetNetType,
           "ipv4 or ipv6, the first address family a host resolves to.")
      .def("InitDeveloper", &R::InitDeveloper, "Reads the developer device name.")
      .def("IsDeveloper", &R::IsDeveloper, "Whether this device is a developer machine.")
      .def("SetDeveloper", &R::SetDeveloper, "Stores the developer device name.")
      .def("GetDeveloper", &R::GetDeveloper, "The developer device name.")
      .def("CreateDeveloperPyFile", &R::CreateDeveloperPyFile, "Writes the developer panel script.")
      .def("StopDeveloper", &R::StopDeveloper, "Stops listening for the developer gesture.")
      .def("GetJoinStep", &R::GetJoinStep, "The highest join step stored.")
      .def("SetJoinStep", &R::SetJoinStep, "Stores a join step when it is higher.")
      .def("Init", &R::Init, "Shows the start-up panel and starts the developer rules.")
      .def("SetDebugText", &R::SetDebugText, "Sets the start-up panel's debug line.")
      .def("SetNetText", &R::SetNetText, "Sets the start-up panel's network line.")
      .def("DestroyLauguageComponent", &R::DestroyLauguageComponent, "Removes the start-up panel.")
      .def("LateUpdate", &R::LateUpdate, "Latches the interface state values.");
}

}  // namespace host
