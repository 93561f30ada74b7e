// Script bindings of the host frame's classes: the clock and its delegates, the count-down
// component, the build stamps, the log, locks and background tasks.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <sstream>

#include "host/frame/base_help.h"
#include "host/frame/gc_async.h"
#include "host/frame/gc_auto.h"
#include "host/frame/gc_count_down.h"
#include "host/frame/gc_debug.h"
#include "host/frame/gc_help.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_lock.h"
#include "host/frame/gc_log.h"
#include "host/frame/gc_time.h"
#include "host/frame/host_modules.h"
#include "host/script/bind_support.h"
#include "host/script/delegate_bridge.h"
#include "host/script/script_bindings.h"
#include "host/script/script_ref.h"

namespace host {

namespace py = pybind11;
using script::def_callback;
using script::def_callback_field;
using script::def_instance;
using script::Ref;

namespace {

void BindTime(py::module_& m) {
  py::class_<GCTime> cls(m, "GCTime");
  def_instance<GCTime>(cls);
  cls.def_readwrite("update_cnt", &GCTime::update_cnt)
      .def_readwrite("update_jap", &GCTime::update_jap)
      .def_readwrite("client_up_msecond", &GCTime::client_up_msecond)
      .def_readwrite("client_up_second", &GCTime::client_up_second)
      .def_readwrite("base_client_second", &GCTime::base_client_second)
      .def_readwrite("base_server_unixtime", &GCTime::base_server_unixtime)
      .def_readwrite("lost_focus_start_time", &GCTime::lost_focus_start_time)
      .def_readwrite("lost_focus_time_length", &GCTime::lost_focus_time_length);
  def_callback_field(cls, "update_driven", &GCTime::update_driven);
  def_callback_field(cls, "second_driven", &GCTime::second_driven);
  def_callback_field(cls, "application_focus_driven", &GCTime::application_focus_driven);
  def_callback_field(cls, "sync_server_unix_time_driven", &GCTime::sync_server_unix_time_driven);
  def_callback(cls, "UpdateCallback", &GCTime::UpdateCallback, &GCTime::SetUpdateCallback);
  def_callback(cls, "SecondCallback", &GCTime::SecondCallback, &GCTime::SetSecondCallback);
  def_callback(cls, "ApplicationFocusCallback", &GCTime::ApplicationFocusCallback,
               &GCTime::SetApplicationFocusCallback);
  def_callback(cls, "SyncServerUnixTimeDriven", &GCTime::SyncServerUnixTimeDriven,
               &GCTime::SetSyncServerUnixTimeDriven);
  cls.def_property_readonly("UpdateCnt", &GCTime::UpdateCnt)
      .def_property_readonly("UpdateJap", &GCTime::UpdateJap)
      .def_property_readonly("ClientUpMillisecond", &GCTime::ClientUpMillisecond)
      .def_property_readonly("ClientUpSecond", &GCTime::ClientUpSecond)
      .def_property_readonly("LostFocusSecond", &GCTime::LostFocusSecond)
      .def_property("ServerUnixTime", &GCTime::ServerUnixTime, &GCTime::SetServerUnixTime)
      .def("IsRunFrameTime", &GCTime::IsRunFrameTime)
      .def("OnApplicationFocus", &GCTime::OnApplicationFocus);
}

template <class... Args>
void def_component_callback(py::class_<Ref<GCCountDown>>& cls, const char* name,
                            Delegate<Args...> GCCountDown::*field) {
  cls.def_property(
      name,
      [field](const Ref<GCCountDown>& r) {
        return script::DelegateValue<Args...>{r.Live().*field};
      },
      [field](const Ref<GCCountDown>& r, py::object v) {
        Delegate<Args...> now =
            script::ToDelegate<Args...>(v, script::DelegateKind<Delegate<Args...>>::name);
        GCCountDown& c = r.Live();
        Delegate<Args...> old = std::move(c.*field);
        c.*field = now;
        script::ReleaseReplaced(old, now);
      });
}

void BindCountDown(py::module_& m) {
  py::class_<Ref<GCCountDown>> cls(m, "GCCountDown");
  script::def_ref_field(cls, "count_down", &GCCountDown::count_down);
  script::def_ref_field(cls, "destroy_game_object", &GCCountDown::destroy_game_object);
  def_component_callback(cls, "update_handler", &GCCountDown::update_handler);
  def_component_callback(cls, "end_handler", &GCCountDown::end_handler);
  cls.def_property_readonly("alive", &Ref<GCCountDown>::alive);
  script::ComponentTable::Instance().Register<GCCountDown>("GCCountDown");
}

void BindAuto(py::module_& m) {
  py::class_<GCAuto>(m, "GCAuto")
      .def_readonly_static("CodeCompileTime", &GCAuto::CodeCompileTime)
      .def_readonly_static("CodeReleaseNumber", &GCAuto::CodeReleaseNumber);
}

void BindLog(py::module_& m) {
  using Opt = std::optional<std::string>;
  py::class_<GCIO> io(m, "GCIO");
  def_instance<GCIO>(io);
  io.def(
        "WriteLine",
        [](GCIO& g, Opt s) { g.WriteLine(s ? std::optional<std::string_view>(*s) : std::nullopt); })
      .def("write",
           [](GCIO& g, Opt s) { g.write(s ? std::optional<std::string_view>(*s) : std::nullopt); })
      .def("WriteFileLine", [](GCIO& g, const std::string& s) { g.WriteFileLine(s); })
      .def("WriteTimeFileLine",
           [](GCIO& g, const std::string& s, int32_t t) { g.WriteTimeFileLine(s, t); })
      .def("SetWarnReport", &GCIO::SetWarnReport)
      .def("SetHost", &GCIO::SetHost)
      .def("StartNetLog", &GCIO::StartNetLog)
      .def("GetExistFolderFilePath", &GCIO::GetExistFolderFilePath)
      .def("GetPresistenceFolderPath", &GCIO::GetPresistenceFolderPath)
      .def("TestFolderCanWrite", &GCIO::TestFolderCanWrite)
      .def("GetRootFolderPathOnWindows", &GCIO::GetRootFolderPathOnWindows)
      .def("Uncompress",
           [](GCIO& g, py::bytes archive, const std::string& root) {
             std::istringstream in{std::string(archive)};
             g.Uncompress(in, root);
           })
      .def_readwrite("warn_end_flag", &GCIO::warn_end_flag);
  py::class_<GCLog> log(m, "GCLog");
  def_instance<GCLog>(log);
  log.def("Log",
          [](GCLog& l, Opt s) { l.Log(s ? std::optional<std::string_view>(*s) : std::nullopt); })
      .def("LogError", [](GCLog& l, Opt s) {
        l.LogError(s ? std::optional<std::string_view>(*s) : std::nullopt);
      });
  py::class_<GCDebug> debug(m, "GCDebug");
  def_instance<GCDebug>(debug);
  debug.def("StasticsPythonCallHost", &GCDebug::StasticsPythonCallHost)
      .def("StasticsPythonCallHostMethod",
           [](GCDebug& d, const std::string& t, const std::string& method) {
             d.StasticsPythonCallHostMethod(t, method);
           });
}

void BindHelpers(py::module_& m) {
  py::class_<GCLock>(m, "GCLock")
      .def(py::init<>())
      .def_readwrite("bits", &GCLock::bits)
      .def("IsLocked", &GCLock::IsLocked)
      .def("IsLockedIndex", &GCLock::IsLockedIndex)
      .def("LockIndex", &GCLock::LockIndex)
      .def("UnlockIndex", &GCLock::UnlockIndex);

  py::class_<GCASync> async(m, "GCASync");
  def_instance<GCASync>(async);
  async.def("IsRun", &GCASync::IsRun);

  py::class_<GCHelp> help(m, "GCHelp");
  def_instance<GCHelp>(help);
  help.def("GetString", &GCHelp::GetString)
      .def("IsAndroid", &GCHelp::IsAndroid)
      .def("IsiOS", &GCHelp::IsiOS)
      .def("IsLocalNetwork", &GCHelp::IsLocalNetwork)
      .def("IsMobileNetwork", &GCHelp::IsMobileNetwork)
      .def("AndroidBtnClick", &GCHelp::AndroidBtnClick)
      .def("AddClickGrootCnt", &GCHelp::AddClickGrootCnt)
      .def("ReleaseClickGrootCnt", &GCHelp::ReleaseClickGrootCnt)
      .def("AddUIEvent", &GCHelp::AddUIEvent)
      .def("HasUIEventType", &GCHelp::HasUIEventType)
      .def("AddSoftDownload", &GCHelp::AddSoftDownload)
      .def("GetAssetBundleRealPath", &GCHelp::GetAssetBundleRealPath)
      .def("SetTitle", &GCHelp::SetTitle)
      .def_readonly("click_groot_child_cnt", &GCHelp::click_groot_child_cnt)
      .def_readonly("string_id", &GCHelp::string_id);
  def_callback(help, "SceneDownCall", &GCHelp::SceneDownCall, &GCHelp::SetSceneDownCall);
  def_callback(help, "SceneHoldCall", &GCHelp::SceneHoldCall, &GCHelp::SetSceneHoldCall);
  def_callback(help, "SceneUpCall", &GCHelp::SceneUpCall, &GCHelp::SetSceneUpCall);
  def_callback(help, "SceneDragStartCall", &GCHelp::SceneDragStartCall,
               &GCHelp::SetSceneDragStartCall);
  def_callback(help, "SceneDragUpdateCall", &GCHelp::SceneDragUpdateCall,
               &GCHelp::SetSceneDragUpdateCall);
  def_callback(help, "SceneDragStopCall", &GCHelp::SceneDragStopCall,
               &GCHelp::SetSceneDragStopCall);
  def_callback(help, "SceneClickCall", &GCHelp::SceneClickCall, &GCHelp::SetSceneClickCall);
  def_callback(help, "SceneZoomCall", &GCHelp::SceneZoomCall, &GCHelp::SetSceneZoomCall);
  def_callback(help, "SceneZoomStopCall", &GCHelp::SceneZoomStopCall,
               &GCHelp::SetSceneZoomStopCall);
  def_callback_field(help, "android_click_back_call", &GCHelp::android_click_back_call);
  def_callback_field(help, "screen_new_finger_call", &GCHelp::screen_new_finger_call);
  def_callback_field(help, "click_groot_child_call", &GCHelp::click_groot_child_call);
  def_callback_field(help, "click_coding_item_call", &GCHelp::click_coding_item_call);
  def_callback_field(help, "operate_ui_call", &GCHelp::operate_ui_call);
  def_callback_field(help, "application_focus_call", &GCHelp::application_focus_call);
  def_callback_field(help, "application_pause_call", &GCHelp::application_pause_call);
  // Folders above add their operations of GCHelp here (the UI toolkit's, for one).
  HostModules::Instance().ExtendClass(m, "GCHelp", help);

  py::enum_<ScanPathResult>(m, "ScanPathResult")
      .value("none", ScanPathResult::none)
      .value("file_return", ScanPathResult::file_return)
      .value("dir_continue", ScanPathResult::dir_continue)
      .value("dir_return", ScanPathResult::dir_return);
  // Scan handlers are plain script functions returning a ScanPathResult (None: go on).
  auto handler = [](py::object f) -> ScanPathHandler {
    if (f.is_none()) return [](const std::string&) { return ScanPathResult::none; };
    return [f](const std::string& path) {
      py::object r = f(path);
      return r.is_none() ? ScanPathResult::none : r.cast<ScanPathResult>();
    };
  };
  py::class_<BaseHelp>(m, "BaseHelp")
      .def_static(
          "ScanPath",
          [handler](const std::string& path, py::object file_handler, py::object dir_handler) {
            BaseHelp::ScanPath(path, handler(file_handler), handler(dir_handler));
          })
      .def_static("CopyDirectory", &BaseHelp::CopyDirectory)
      .def_static("ClearDir", &BaseHelp::ClearDir)
      .def_static("GetFileMD5", &BaseHelp::GetFileMD5)
      .def_static("GetBytesMD5",
                  [](py::buffer b) {
                    py::buffer_info info = b.request();
                    return BaseHelp::GetBytesMD5(info.ptr,
                                                 static_cast<size_t>(info.size * info.itemsize));
                  })
      .def_static("GetParentDir", &BaseHelp::GetParentDir)
      .def_static("GetSubDir", &BaseHelp::GetSubDir)
      .def_static("GetProjectAbsolutePath", &BaseHelp::GetProjectAbsolutePath)
      .def_static("GetProjectRelativePath", &BaseHelp::GetProjectRelativePath)
      .def_static("GetResourcesRelativePath", &BaseHelp::GetResourcesRelativePath)
      .def_static("ClearBuildManifest", &BaseHelp::ClearBuildManifest)
      .def_static("GetBuildTargetString", &BaseHelp::GetBuildTargetString);
}

}  // namespace

void bind_frame(py::module_& m) {
  BindTime(m);
  BindCountDown(m);
  BindAuto(m);
  BindLog(m);
  BindHelpers(m);
}

}  // namespace host
