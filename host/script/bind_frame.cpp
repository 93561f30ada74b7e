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
#include "host/frame/gc_init.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_lock.h"
#include "host/frame/gc_log.h"
#include "host/frame/gc_time.h"
#include "host/frame/host_modules.h"
#include "host/script/bind_support.h"
#include "host/script/delegate_bridge.h"
#include "host/script/fast_op.h"
#include "host/script/script_bindings.h"
#include "host/script/script_ref.h"

namespace host {

namespace py = pybind11;
using script::def_callback;
using script::def_callback_field;
using script::def_instance;
using script::Ref;

namespace {

// Binds the clock under two sets of names, raw fields in lower case and accessors in capitals. No
// constructor is bound, so scripts work on the host's instance and cannot make a clock of their
// own.
void BindTime(py::module_& m) {
  py::class_<GCTime> cls(m, "GCTime");
  def_instance<GCTime>(cls);
  // These are the data members themselves: assigning one from a script stores the number and runs
  // no host code, so a related value, such as the second beside the millisecond count, is not
  // brought into line.
  cls.def_readwrite("update_cnt", &GCTime::update_cnt, "Frames counted so far.")
      .def_readwrite("update_jap", &GCTime::update_jap,
                     "Milliseconds between the last two time samples.")
      .def_readwrite("client_up_msecond", &GCTime::client_up_msecond,
                     "Milliseconds since the clock started, at the last sample.")
      .def_readwrite("client_up_second", &GCTime::client_up_second,
                     "Whole seconds since the clock started, at the last sample.")
      .def_readwrite("base_client_second", &GCTime::base_client_second,
                     "Client second at which the server time was last set.")
      .def_readwrite("base_server_unixtime", &GCTime::base_server_unixtime,
                     "Server Unix time that was last set.")
      .def_readwrite("lost_focus_start_time", &GCTime::lost_focus_start_time,
                     "Client second at which focus was lost; 0 while focused.")
      .def_readwrite("lost_focus_time_length", &GCTime::lost_focus_time_length,
                     "Whole seconds spent out of focus since start-up.");
  // The four lower-case delegates are bound by their member pointers. The capitalised names
  // further down go through a getter and a setter, so a script may use either form.
  def_callback_field(cls, "update_driven", &GCTime::update_driven, "Delegate called every frame.");
  def_callback_field(cls, "second_driven", &GCTime::second_driven,
                     "Delegate called when the whole-second count changes.");
  def_callback_field(cls, "application_focus_driven", &GCTime::application_focus_driven,
                     "Delegate called on focus changes with 1 or 0.");
  def_callback_field(cls, "sync_server_unix_time_driven", &GCTime::sync_server_unix_time_driven,
                     "Delegate called after the server time is set.");
  // Reading calls the getter and assigning calls the setter, so whatever the setter does besides
  // storing applies under this name.
  def_callback(cls, "UpdateCallback", &GCTime::UpdateCallback, &GCTime::SetUpdateCallback,
               "The per-frame delegate.");
  def_callback(cls, "SecondCallback", &GCTime::SecondCallback, &GCTime::SetSecondCallback,
               "The per-second delegate.");
  def_callback(cls, "ApplicationFocusCallback", &GCTime::ApplicationFocusCallback,
               &GCTime::SetApplicationFocusCallback, "The focus-change delegate.");
  def_callback(cls, "SyncServerUnixTimeDriven", &GCTime::SyncServerUnixTimeDriven,
               &GCTime::SetSyncServerUnixTimeDriven,
               "The delegate called after the server time is set.");
  // The clock's getters: fast-call properties.
  script::def_fast_readonly<&GCTime::UpdateCnt>(cls, "UpdateCnt", "Frames counted so far.");
  // The getters are offered for reading only; the lower-case fields above are the ones a script
  // can write.
  script::def_fast_readonly<&GCTime::UpdateJap>(cls, "UpdateJap",
                                                "Duration of the last frame in milliseconds.");
  script::def_fast_readonly<&GCTime::ClientUpMillisecond>(cls, "ClientUpMillisecond",
                                                          "Milliseconds since the clock started.");
  script::def_fast_readonly<&GCTime::ClientUpSecond>(cls, "ClientUpSecond",
                                                     "Whole seconds since the clock started.");
  script::def_fast_readonly<&GCTime::LostFocusSecond>(cls, "LostFocusSecond",
                                                      "Whole seconds spent out of focus.");
  // Assigning here runs SetServerUnixTime. Assigning base_server_unixtime instead stores that one
  // number and leaves base_client_second as it was, although the two belong to the same moment.
  cls.def_property("ServerUnixTime", &GCTime::ServerUnixTime, &GCTime::SetServerUnixTime,
                   "The server's Unix time in seconds; setting it re-anchors the clock.")
      .def("IsRunFrameTime", &GCTime::IsRunFrameTime,
           "Whether this frame's 25 ms budget is used up.")
      .def("OnApplicationFocus", &GCTime::OnApplicationFocus,
           "Accounts a focus change and calls the focus delegate.");
}

// Scripts hold a Ref and not the component itself, because the engine may destroy the component
// while a script still has the object. The fields and callbacks are therefore bound with the
// def_ref_ helpers, which take members of GCCountDown but bind them on the Ref class.
void BindCountDown(py::module_& m) {
  py::class_<Ref<GCCountDown>> cls(m, "GCCountDown");
  // The value has a sign convention: a script that reads it must treat a negative number as
  // stopped, not as time overdue.
  script::def_ref_field(cls, "count_down", &GCCountDown::count_down,
                        "Remaining seconds; negative means stopped.");
  // Decides how much goes away at the end: with true the whole scene object is destroyed,
  // including its other components.
  script::def_ref_field(cls, "destroy_game_object", &GCCountDown::destroy_game_object,
                        "Whether running out destroys the scene object rather than the component.");
  // The units differ: this delegate receives milliseconds, while count_down is in seconds, so 1.5
  // seconds left corresponds to 1500 here.
  script::def_ref_callback(cls, "update_handler", &GCCountDown::update_handler,
                           "Called every frame with the remaining milliseconds.");
  script::def_ref_callback(cls, "end_handler", &GCCountDown::end_handler,
                           "Called once when the count-down goes away.");
  // Lets a script ask before it touches a field of a component that may be gone.
  cls.def_property_readonly("alive", &Ref<GCCountDown>::alive,
                            "Whether the component still exists.");
  // Enters the type in the component table under its script name. This form needs no functions of
  // its own, unlike GCInit, which supplies a creating and a finding function because creation must
  // be refused.
  script::ComponentTable::Instance().Register<GCCountDown>("GCCountDown");
}

// The entry component: scripts reach the live one through Instance (None when there is none)
// and hold it weakly, so that a destroyed one raises instead of crashing.
void BindInit(py::module_& m) {
  using R = Ref<GCInit>;
  // The bound class is the weak reference, so the script object and the component have separate
  // lifetimes.
  py::class_<R> cls(m, "GCInit");
  script::def_static_value(
      cls, "Instance",
      [](py::object) -> py::object {
        // Looks up the live component when the value is read and wraps it in a new Ref. Two reads
        // can thus give two script objects for one component, so scripts should not compare them
        // by identity.
        GCInit* init = GCInit::Live();
        return init ? py::cast(R{init}) : py::none();
      },
      "The live entry component, or None.");
  // The component is resolved through Live() at the moment of each call, not when the script got
  // its object, so one destroyed in between raises before any of its code runs.
  cls.def(
         "StartGame", [](const R& r) { r.Live().StartGame(); }, "Runs the start-up chain (once).")
      .def(
          "HttpUpload",
          [](const R& r, const std::string& url, const std::string& relative_file_path) {
            // The path is passed on as given, relative to the persistent folder; full paths do not
            // belong here.
            r.Live().HttpUpload(url, relative_file_path);
          },
          py::arg("url"), py::arg("relative_file_path"),
          "Uploads a file of the persistent folder with HTTP PUT.")
      .def(
          "HttpUploadEx",
          [](const R& r, const std::string& url, py::object bytes) {
            // Resolved before the argument is looked at, so with a destroyed component the script
            // gets that error even when the bytes are wrong too.
            GCInit& init = r.Live();
            // None is refused with a type error of its own, so that it is not taken for an empty
            // upload.
            if (bytes.is_none()) throw py::type_error("HttpUploadEx needs bytes, not None");
            init.HttpUploadEx(url, script::ByteArrayFromScript(bytes));
          },
          py::arg("url"), py::arg("bytes"), "Uploads bytes with HTTP PUT.")
      .def_property_readonly("alive", &R::alive, "Whether the component still exists.");
  // Found on its scene object like any component; only the engine creates one.
  script::ComponentTable::Instance().Register(
      "GCInit",
      [](engine::GameObject&) -> py::object {
        // The creating function of the table entry. It throws in every case, so the entry serves
        // for finding only.
        throw py::type_error("GCInit is created by the engine, not by scripts");
      },
      [](engine::GameObject& go) -> py::object {
        // The finding function. A scene object without the component gives None, never a Ref that
        // points to nothing.
        GCInit* c = go.GetComponent<GCInit>();
        return c ? py::cast(R{c}) : py::none();
      });
}

// Both stamps are values of the class, read without an instance, and no constructor is bound. The
// lambdas ignore the object they are given and return the host's constants.
void BindAuto(py::module_& m) {
  py::class_<GCAuto> cls(m, "GCAuto");
  script::def_static_value(
      cls, "CodeCompileTime", [](py::object) { return GCAuto::CodeCompileTime; },
      "When the host code was built (YYYYMMDDHH).");
  script::def_static_value(
      cls, "CodeReleaseNumber", [](py::object) { return GCAuto::CodeReleaseNumber; },
      "Release number of the host code (YYYYMMDDHH).");
}

// Bound as a fast call (a function with linkage, as a template argument).
void WriteLine(GCIO& g, std::optional<std::string> s) {
  // None from a script stays distinct from an empty string: it arrives as nullopt, while ""
  // arrives as a view of length 0. The view points into s, which lives until the call returns.
  g.WriteLine(s ? std::optional<std::string_view>(*s) : std::nullopt);
}

// Binds three classes that scripts reach through the host's instances. Their text functions take
// an optional string where None is allowed and a plain string where it is not, so
// WriteFileLine(None) is a type error while WriteLine(None) is accepted.
void BindLog(py::module_& m) {
  using Opt = std::optional<std::string>;
  py::class_<GCIO> io(m, "GCIO");
  def_instance<GCIO>(io);
  script::def_fast<&WriteLine>(io, "WriteLine",
                               "Writes a line to the log, the IO tool and the warning watcher.");
  // The lower-case name is the method Python's print calls on its file argument, so this object
  // can stand in for an output stream. It adds no newline, because print sends its own.
  io.def(
        "write",
        [](GCIO& g, Opt s) { g.write(s ? std::optional<std::string_view>(*s) : std::nullopt); },
        "Writes text without a newline to the log, the IO tool and the warning watcher.")
      .def(
          "WriteFileLine", [](GCIO& g, const std::string& s) { g.WriteFileLine(s); },
          "Writes a line to the log file only.")
      .def(
          "WriteTimeFileLine",
          [](GCIO& g, const std::string& s, int32_t t) { g.WriteTimeFileLine(s, t); },
          "Writes a log file line at most once per given milliseconds.")
      .def("SetWarnReport", &GCIO::SetWarnReport, "Sets the warning report identity and endpoint.")
      .def("SetHost", &GCIO::SetHost, "Sets the IO tool host and reconnects to it.")
      .def("Ping", &GCIO::Ping, "Pings the IO tool unless a ping is outstanding.")
      .def("StartNetLog", &GCIO::StartNetLog, "Creates the IO tool link once.")
      .def("GetExistFolderFilePath", &GCIO::GetExistFolderFilePath,
           "Full path of a file under the persistent folder, its folders created.")
      .def("GetPresistenceFolderPath", &GCIO::GetPresistenceFolderPath,
           "Full path of a folder under the persistent folder, created if missing.")
      .def("TestFolderCanWrite", &GCIO::TestFolderCanWrite,
           "Whether a file can be written into the folder.")
      .def("GetRootFolderPathOnWindows", &GCIO::GetRootFolderPathOnWindows,
           "The developer root folder above the current directory.")
      .def(
          "Uncompress",
          [](GCIO& g, py::bytes archive, const std::string& root) {
            // The archive is copied into a stream that lives for this call only, so unpacking has
            // to finish before the return. The conversion keeps zero bytes, and the parameter type
            // accepts bytes objects but not a bytearray.
            std::istringstream in{std::string(archive)};
            g.Uncompress(in, root);
          },
          "Unpacks a folder-tree archive under a root folder.")
      .def_readwrite("warn_end_flag", &GCIO::warn_end_flag,
                     "Characters that close a traceback block.");
  // The log functions map None to nullopt in the same way as those of GCIO, so a script can pass a
  // missing text without testing it first.
  py::class_<GCLog> log(m, "GCLog");
  def_instance<GCLog>(log);
  log.def(
         "Log",
         [](GCLog& l, Opt s) { l.Log(s ? std::optional<std::string_view>(*s) : std::nullopt); },
         "Writes a log line.")
      .def(
          "LogError",
          [](GCLog& l, Opt s) {
            // The view refers to the lambda's own string, which ends with this call.
            l.LogError(s ? std::optional<std::string_view>(*s) : std::nullopt);
          },
          "Writes a warning log line (prefixed GE_EXC).");
  py::class_<GCDebug> debug(m, "GCDebug");
  def_instance<GCDebug>(debug);
  debug
      .def("StasticsPythonCallHost", &GCDebug::StasticsPythonCallHost,
           "Switches call counting on (writing the counts) or off.")
      .def(
          "StasticsPythonCallHostMethod",
          [](GCDebug& d, const std::string& t, const std::string& method) {
            // Both names arrive as the script spelled them and together identify the counter, so a
            // caller has to use the same spelling each time.
            d.StasticsPythonCallHostMethod(t, method);
          },
          "Counts one script-to-host call by type and method name.");
}

void BindHelpers(py::module_& m) {
  // Unlike GCASync and GCHelp below, a lock can be created by scripts, one for each thing to be
  // locked. A reason is a single bit and not a counter: locking the same index twice returns false
  // the second time, and one UnlockIndex clears it. Writing bits directly changes all reasons at
  // once.
  py::class_<GCLock>(m, "GCLock")
      .def(py::init<>())
      .def_readwrite("bits", &GCLock::bits, "The raw bits, one per active reason.")
      .def_property_readonly("Bits", &GCLock::Bits, "The raw bits, one per active reason.")
      .def("IsLocked", &GCLock::IsLocked, "Whether any reason is active.")
      .def("IsLockedIndex", &GCLock::IsLockedIndex, "Whether the reason at the index is active.")
      .def("LockIndex", &GCLock::LockIndex, "Activates a reason; false when it already was.")
      .def("UnlockIndex", &GCLock::UnlockIndex, "Clears a reason; false when it was not active.");

  // No constructor is bound, so a script can ask about the host's worker but cannot create
  // another.
  py::class_<GCASync> async(m, "GCASync");
  def_instance<GCASync>(async);
  async.def("IsRun", &GCASync::IsRun, "Whether the background worker is running.");

  py::class_<GCHelp> help(m, "GCHelp");
  def_instance<GCHelp>(help);
  // Ids are positions in string_id, so GetString undoes RegisterStringId and an id is only
  // meaningful within the running program.
  help.def("RegisterStringId", &GCHelp::RegisterStringId,
           "Interns a string and returns its new id.")
      .def(
          "RaycastGameObject",
          [](const GCHelp& h, py::object ray, int32_t layer_mask) -> py::object {
            // Any Python sequence will do, a tuple or a list; the cast raises for other objects.
            py::sequence r = ray.cast<py::sequence>();
            // Exactly two items are wanted, each a vector: ((0, 0, 0), (0, 0, 1)) passes, while
            // the same six numbers in one flat tuple have length 6 and are refused.
            if (r.size() != 2) throw py::type_error("a ray is (origin, direction)");
            engine::GameObject* go = h.RaycastGameObject(
                engine::Ray::Make(script::Vector3FromScript(r[0]), script::Vector3FromScript(r[1])),
                layer_mask);
            // A miss gives None. A hit is wrapped in a Ref, since the scene object may be
            // destroyed while the script still holds the result.
            return go ? py::cast(Ref<engine::GameObject>{go}) : py::none();
          },
          py::arg("ray"), py::arg("layer_mask"),
          "The scene object a ray (origin, direction) hits first on the layers, or None.")
      .def("OnApplicationFocus", &GCHelp::OnApplicationFocus,
           "Calls the focus callback with 1 or 0.")
      .def("OnApplicationPause", &GCHelp::OnApplicationPause,
           "Calls the pause callback with 1 or 0.")
      .def("GetString", &GCHelp::GetString, "The interned string with an id.")
      .def("IsAndroid", &GCHelp::IsAndroid, "Whether this build runs on Android.")
      .def("IsiOS", &GCHelp::IsiOS, "Whether this build runs on iOS.")
      .def("IsLocalNetwork", &GCHelp::IsLocalNetwork,
           "Whether the internet is reached through a local network.")
      .def("IsMobileNetwork", &GCHelp::IsMobileNetwork,
           "Whether the internet is reached through a mobile data network.")
      .def("AndroidBtnClick", &GCHelp::AndroidBtnClick,
           "Calls the back key callback when the back key went down this frame.")
      .def("AddClickGrootCnt", &GCHelp::AddClickGrootCnt,
           "Asks for clicks on top-level UI windows to be reported.")
      .def("ReleaseClickGrootCnt", &GCHelp::ReleaseClickGrootCnt,
           "Withdraws one request for top-level window clicks.")
      .def("AddUIEvent", &GCHelp::AddUIEvent, "Registers a UI event type to report.")
      .def("HasUIEventType", &GCHelp::HasUIEventType, "Whether a UI event type is reported.")
      .def("AddSoftDownload", &GCHelp::AddSoftDownload,
           "Maps a local file to a resource of the package when the package holds it.")
      .def("GetAssetBundleRealPath", &GCHelp::GetAssetBundleRealPath,
           "The path an archive is actually read from.")
      .def("SetTitle", &GCHelp::SetTitle, "Sets the window title (nothing on this platform).")
      .def_readonly("click_groot_child_cnt", &GCHelp::click_groot_child_cnt,
                    "How many parties want top-level window clicks reported.")
      .def_readonly("string_id", &GCHelp::string_id, "The interned strings; an id is an index.");
  // The nine scene callbacks go through getter and setter pairs, and unlike the delegates of
  // GCTime they have no second, lower-case name here.
  def_callback(help, "SceneDownCall", &GCHelp::SceneDownCall, &GCHelp::SetSceneDownCall,
               "Scene touch-down callback.");
  def_callback(help, "SceneHoldCall", &GCHelp::SceneHoldCall, &GCHelp::SetSceneHoldCall,
               "Scene hold callback.");
  def_callback(help, "SceneUpCall", &GCHelp::SceneUpCall, &GCHelp::SetSceneUpCall,
               "Scene touch-up callback.");
  def_callback(help, "SceneDragStartCall", &GCHelp::SceneDragStartCall,
               &GCHelp::SetSceneDragStartCall, "Scene drag-start callback.");
  def_callback(help, "SceneDragUpdateCall", &GCHelp::SceneDragUpdateCall,
               &GCHelp::SetSceneDragUpdateCall, "Scene drag-update callback.");
  def_callback(help, "SceneDragStopCall", &GCHelp::SceneDragStopCall, &GCHelp::SetSceneDragStopCall,
               "Scene drag-stop callback.");
  // A click has its own callback beside touch-down and touch-up, so a script interested only in
  // clicks need not combine those two itself.
  def_callback(help, "SceneClickCall", &GCHelp::SceneClickCall, &GCHelp::SetSceneClickCall,
               "Scene click callback.");
  def_callback(help, "SceneZoomCall", &GCHelp::SceneZoomCall, &GCHelp::SetSceneZoomCall,
               "Scene zoom callback.");
  def_callback(help, "SceneZoomStopCall", &GCHelp::SceneZoomStopCall, &GCHelp::SetSceneZoomStopCall,
               "Scene zoom-stop callback.");
  // From here on the delegates are bound as fields under their own lower-case names, without a
  // getter and setter.
  def_callback_field(help, "android_click_back_call", &GCHelp::android_click_back_call,
                     "Called when the back key goes down.");
  def_callback_field(help, "screen_new_finger_call", &GCHelp::screen_new_finger_call,
                     "Called with finger index and position when a finger touches.");
  // Belongs with AddClickGrootCnt and ReleaseClickGrootCnt. Requests are counted, so each party
  // that asked for the clicks has to withdraw its own request, and one withdrawal does not silence
  // the others.
  def_callback_field(help, "click_groot_child_call", &GCHelp::click_groot_child_call,
                     "Called with the name of a clicked top-level window.");
  def_callback_field(help, "click_coding_item_call", &GCHelp::click_coding_item_call,
                     "Called with the three values of a clicked coded UI item.");
  // Belongs with AddUIEvent: an event type has to be registered there before its events are
  // reported here, and HasUIEventType tells whether it is.
  def_callback_field(help, "operate_ui_call", &GCHelp::operate_ui_call,
                     "Called with UI path and event type for registered events.");
  // Separate from application_focus_driven of GCTime: each class has its own delegate, and setting
  // one leaves the other as it was.
  def_callback_field(help, "application_focus_call", &GCHelp::application_focus_call,
                     "Called with 1 or 0 when focus is gained or lost.");
  // The sense is opposite to the focus callback: 1 means paused here and focused there, so one
  // handler cannot serve both unchanged.
  def_callback_field(help, "application_pause_call", &GCHelp::application_pause_call,
                     "Called with 1 or 0 when the application pauses or resumes.");
  // Folders above add their operations of GCHelp here (the UI toolkit's, for one).
  ExtendScriptClassNow(m, "GCHelp", help);

  // Has to be registered for the scan handlers below to work, since the results they return are
  // converted back to this type.
  py::enum_<ScanPathResult>(m, "ScanPathResult")
      .value("none", ScanPathResult::none)
      .value("file_return", ScanPathResult::file_return)
      .value("dir_continue", ScanPathResult::dir_continue)
      .value("dir_return", ScanPathResult::dir_return);
  // Scan handlers are plain script functions returning a ScanPathResult (None: go on).
  auto handler = [](py::object f) -> ScanPathHandler {
    // Without a script function a host function takes its place, so ScanPath receives something
    // callable for both handlers and a caller can pass None for the one it does not need.
    if (f.is_none()) return [](const std::string&) { return ScanPathResult::none; };
    // The function object is captured by value, so the handler holds its own reference to the
    // script function for as long as it exists.
    return [f](const std::string& path) {
      // An exception in the script function becomes a C++ exception and leaves through the walk.
      py::object r = f(path);
      // A Python function without a return statement gives None, so simple handlers go on by
      // themselves. Anything else must be a ScanPathResult: returning True raises instead of being
      // taken for one of the values.
      return r.is_none() ? ScanPathResult::none : r.cast<ScanPathResult>();
    };
  };
  // Static functions only, called on the class; no constructor is bound.
  py::class_<BaseHelp>(m, "BaseHelp")
      .def_static(
          "ScanPath",
          [handler](const std::string& path, py::object file_handler, py::object dir_handler) {
            // Each script function is wrapped separately, so files and folders can have different
            // handlers. The wrapping lambda is captured by copy, because this binding is called
            // long after BindHelpers has returned.
            BaseHelp::ScanPath(path, handler(file_handler), handler(dir_handler));
          },
          "Walks a folder, calling a handler per file and per folder.")
      .def_static("CopyDirectory", &BaseHelp::CopyDirectory,
                  "Copies a folder tree, optionally emptying the destination first.")
      .def_static("ClearDir", &BaseHelp::ClearDir, "Deletes a folder's contents, leaving it empty.")
      .def_static("GetFileMD5", &BaseHelp::GetFileMD5, "MD5 of a file in lower-case hex.")
      .def_static(
          "GetBytesMD5",
          [](py::buffer b) {
            // Kept in a variable because it holds the buffer exported; the pointer passed below is
            // valid only while it lives. A GCByteArray is accepted too and is hashed over its
            // whole storage, wherever its position stands.
            py::buffer_info info = b.request();
            // The element count times the element size gives the bytes: 4 items of 2 bytes are
            // hashed as 8.
            return BaseHelp::GetBytesMD5(info.ptr, static_cast<size_t>(info.size * info.itemsize));
          },
          "MD5 of bytes in lower-case hex.")
      .def_static("GetParentDir", &BaseHelp::GetParentDir,
                  "Cuts a path at its last separator a number of times.")
      .def_static("GetSubDir", &BaseHelp::GetSubDir,
                  "Drops the leading path element a number of times.")
      .def_static("GetProjectAbsolutePath", &BaseHelp::GetProjectAbsolutePath,
                  "The parent of the application's data folder.")
      .def_static("GetProjectRelativePath", &BaseHelp::GetProjectRelativePath,
                  "A path relative to the project folder.")
      .def_static("GetResourcesRelativePath", &BaseHelp::GetResourcesRelativePath,
                  "A path relative to the resources folder.")
      .def_static("ClearBuildManifest", &BaseHelp::ClearBuildManifest,
                  "Deletes build manifest files under a root folder.")
      .def_static("GetBuildTargetString", &BaseHelp::GetBuildTargetString,
                  "The build target name.");
}

}  // namespace

// Meant to run once for the module, since pybind11 raises an error when a C++ type is registered a
// second time.
void bind_frame(py::module_& m) {
  BindTime(m);
  BindCountDown(m);
  BindInit(m);
  BindAuto(m);
  BindLog(m);
  BindHelpers(m);
}

}  // namespace host
