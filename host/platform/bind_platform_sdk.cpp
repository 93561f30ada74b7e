// Script bindings of the SDK bridges: VoskerSDK with its implementation, XinGePush and
// BuglyTestCrash, as components scripts add to scene objects.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "engine/sdk/voice_engine.h"
#include "host/platform/bind_platform_sdk.h"
#include "host/platform/gcloud_voice_wrapper.h"
#include "host/platform/vosker_sdk.h"
#include "host/platform/xinge_push.h"
#include "host/platform/youme_wrapper.h"
#include "host/script/bind_support.h"
#include "host/script/delegate_bridge.h"
#include "host/script/script_ref.h"

namespace host {

namespace py = pybind11;
using script::Ref;

namespace {

// The implementation a component holds, reached through the component's liveness check.
template <class Owner, class Impl, std::unique_ptr<Impl> Owner::*Field>
struct ImplRef {
  // The handle keeps the component's Ref and not a pointer to the implementation. A script can
  // therefore hold it longer than the component lives: the check is made again at every call
  // instead of once when the handle is made.
  Ref<Owner> owner;
  // Precondition: the component has filled the field before a script calls through the handle,
  // since the unique_ptr is dereferenced directly.
  Impl& Live() const { return *(owner.Live().*Field); }
};

using VoskerImpl = ImplRef<VoskerSDK, VoskerSDKImpl, &VoskerSDK::vosker_sdk_impl>;
using PushImpl = ImplRef<XinGePush, XinGePushImpl, &XinGePush::xinge_push_impl>;
using CrashImpl =
    ImplRef<BuglyTestCrash, BuglyTestCrashImpl, &BuglyTestCrash::bugly_test_crash_impl>;

// Wraps a method of an implementation in a lambda whose first parameter is the handle, which
// pybind11 then treats as self. R and RefT are written out at the call and the rest is deduced:
// Fwd<int32_t, VoskerImpl>(&VoskerSDKImpl::GetSDKInitState) finds Impl = VoskerSDKImpl and an
// empty A. R must equal the method's return type exactly, and a const method does not match this
// pointer type.
template <class R, class RefT, class Impl, class... A>
auto Fwd(R (Impl::*m)(A...)) {
  return [m](const RefT& r, A... a) { return (r.Live().*m)(a...); };
}

void BindVoice(py::module_& m) {
  // The nodelete holder keeps Python from destroying the engine when a wrapper object is
  // collected; GCloudVoiceWrapper keeps using the same engine through its own pointer.
  py::class_<engine::VoiceEngine, std::unique_ptr<engine::VoiceEngine, py::nodelete>>(m,
                                                                                      "VoiceEngine")
      .def_property_readonly("mode", &engine::VoiceEngine::mode, "The voice mode set last.")
      .def_property_readonly("paused", &engine::VoiceEngine::paused, "Whether polling is paused.")
      .def_property_readonly("playing", &engine::VoiceEngine::playing,
                             "File being played; empty when none.");
  using W = GCloudVoiceWrapper;
  py::class_<W> w(m, "GCloudVoiceWrapper");
  script::def_instance<W>(w);
  // is_init and cur_play_file_id are read-only because the wrapper steers by them: the first
  // blocks a second Init, the second decides whether a finished download is still wanted. The path
  // and time-out fields are writable and are read when a request is made, so a change counts from
  // the next recording, upload or download.
  w.def("Init", &W::Init, "Initialises the voice SDK once.")
      .def("SetMode", &W::SetMode, "Sets the SDK's voice mode.")
      .def("Pause", &W::Pause, "Pauses the SDK.")
      .def("Resume", &W::Resume, "Resumes the SDK.")
      .def("ApplyMessageKey", &W::ApplyMessageKey, "Asks the SDK for a message key.")
      .def("StartRecording", &W::StartRecording, "Records into the record file.")
      .def("StopRecording", &W::StopRecording, "Ends the recording.")
      .def("UploadRecordedFile", &W::UploadRecordedFile, "Uploads the recorded file.")
      .def("PlayRecordFile", &W::PlayRecordFile, "Plays a message by file id.")
      .def("StopPlayFile", &W::StopPlayFile, "Stops playback.")
      .def_property_readonly("VoiceEngine", &W::VoiceEngine, py::return_value_policy::reference,
                             "The SDK's engine; None before Init.")
      .def_readonly("is_init", &W::is_init, "Whether Init succeeded.")
      .def_readonly("cur_play_file_id", &W::cur_play_file_id,
                    "Message being downloaded or played; empty when none.")
      .def_readwrite("RecordFilePath", &W::record_file_path, "File that recording writes.")
      .def_readwrite("UploadTimeout", &W::upload_timeout, "Upload time-out for the SDK.")
      .def_readwrite("DownloadFolderPath", &W::download_folder_path,
                     "Prefix of downloaded message files.")
      .def_readwrite("DownloadTimeout", &W::download_timeout, "Download time-out for the SDK.");
  script::def_callback_field(w, "ResultHandler", &W::result_handler,
                             "Receives each SDK call's result in development builds.");
  script::def_callback_field(w, "ApplyMessageKeyHandler", &W::apply_message_key_handler,
                             "Receives the message-key completion code.");
  // The handler gets one text, "id|seconds". An upload with id "abc" and a recording of 3.2
  // seconds gives "abc|4"; an upload the SDK refuses at once gives "|0"; one that fails later has
  // an empty id before the bar and the length after it.
  script::def_callback_field(w, "UploadRecordFileHandler", &W::upload_record_file_handler,
                             "Receives file id and length of an upload.");
  // The text is the code, a bar and the file path. It also comes when a download fails, then with
  // the download's code, so a script must look at the code before it takes the message as heard.
  script::def_callback_field(w, "PlayEndHandler", &W::play_end_handler,
                             "Receives code and file of a finished playback.");
}

void BindChat(py::module_& m) {
  using engine::IMEngine;
  // Both chat engines below are lent to Python with a nodelete holder, as the voice engine is:
  // dropping the Python object neither logs out nor frees the engine.
  py::class_<IMEngine, std::unique_ptr<IMEngine, py::nodelete>>(m, "IMEngine")
      .def("Login", &IMEngine::Login, "Connects and logs in; the result comes as an event.")
      .def("Logout", &IMEngine::Logout, "Logs out and disconnects.")
      .def("JoinChatRoom", &IMEngine::JoinChatRoom, "Joins a chat room.")
      .def("LeaveChatRoom", &IMEngine::LeaveChatRoom, "Leaves a chat room.")
      .def_property_readonly("connected", &IMEngine::connected,
                             "Whether the chat server link is up.");
  using engine::VoiceRoomEngine;
  py::class_<VoiceRoomEngine, std::unique_ptr<VoiceRoomEngine, py::nodelete>>(m, "VoiceRoomEngine")
      .def("JoinChannel", &VoiceRoomEngine::JoinChannel, "Joins a voice channel.")
      .def("LeaveChannel", &VoiceRoomEngine::LeaveChannel, "Leaves a voice channel.")
      .def("RequestRestApi", &VoiceRoomEngine::RequestRestApi, "Sends a server request.")
      .def("InChannel", &VoiceRoomEngine::InChannel, "Whether this user is in a channel.");

  // Python holds a Ref and not the component, so a script's handle does not keep the component in
  // existence. Since self is the Ref, component methods cannot be bound by their plain member
  // pointers; the lambdas go through Live() first.
  py::class_<Ref<YouMeIMWrapper>> im(m, "YouMeIMWrapper");
  im.def_property_readonly(
        "api", [](const Ref<YouMeIMWrapper>& r) { return r.Live().api; },
        py::return_value_policy::reference, "The chat SDK's instance.")
      .def(
          "SendTextMessage",
          [](const Ref<YouMeIMWrapper>& r, const std::string& channel, const std::string& text,
             const std::string& addition) {
            return r.Live().SendTextMessage(channel, text, addition);
          },
          "Sends a room text message; gives the request id.")
      .def(
          "SendGiftMessage",
          [](const Ref<YouMeIMWrapper>& r, const std::string& nick, const std::string& anchor,
             const std::string& channel, int32_t gift_id, int32_t count, const std::string& extra) {
            return r.Live().SendGiftMessage(nick, anchor, channel, gift_id, count, extra);
          },
          "Sends a gift in a room; gives the request id.")
      .def(
          "LoginCallback",
          [](const Ref<YouMeIMWrapper>& r, const std::string& p) { r.Live().LoginCallback(p); },
          "Passes a text to the login callback.")
      .def(
          "RoomCallback",
          [](const Ref<YouMeIMWrapper>& r, const std::string& p) { r.Live().RoomCallback(p); },
          "Passes a text to the room callback.")
      .def_property_readonly("alive", &Ref<YouMeIMWrapper>::alive,
                             "Whether the component still exists.");
  // The three callbacks are members of the component, so two YouMeIMWrapper components can have
  // different receivers. Assigning one replaces the former value and does not add to it.
  DefRefCallback(im, "on_login_callback", &YouMeIMWrapper::on_login_callback,
                 "Receives login events.");
  DefRefCallback(im, "on_room_callback", &YouMeIMWrapper::on_room_callback,
                 "Receives room events.");
  DefRefCallback(im, "on_message_callback", &YouMeIMWrapper::on_message_callback,
                 "Receives other members' room messages and gifts.");
  // The class_ above gives handles their methods; this entry makes the component type known to the
  // ComponentTable under the same name.
  script::ComponentTable::Instance().Register<YouMeIMWrapper>("YouMeIMWrapper");

  // OnEvent, OnRequestRestApi and OnMemberChange are callable from scripts as well, which lets a
  // script feed a text to the component and watch its callback run without an SDK event. The alive
  // property is bound on the Ref itself and not through Live(), so it can be asked before the
  // handle is used.
  py::class_<Ref<YouMeWrapper>> vw(m, "YouMeWrapper");
  vw.def_property_readonly(
        "api", [](const Ref<YouMeWrapper>& r) { return r.Live().api; },
        py::return_value_policy::reference, "The voice-engine SDK's instance.")
      .def(
          "OnEvent", [](const Ref<YouMeWrapper>& r, const std::string& s) { r.Live().OnEvent(s); },
          "Passes an event text to its callback.")
      .def(
          "OnRequestRestApi",
          [](const Ref<YouMeWrapper>& r, const std::string& s) { r.Live().OnRequestRestApi(s); },
          "Passes a server answer to its callback.")
      .def(
          "OnMemberChange",
          [](const Ref<YouMeWrapper>& r, const std::string& s) { r.Live().OnMemberChange(s); },
          "Passes a member change to its callback.")
      .def_property_readonly("alive", &Ref<YouMeWrapper>::alive,
                             "Whether the component still exists.");
  DefRefCallback(vw, "on_event_callback", &YouMeWrapper::on_event_callback,
                 "Receives the SDK's event texts.");
  DefRefCallback(vw, "on_rest_api_callback", &YouMeWrapper::on_rest_api_callback,
                 "Receives the answers of server requests.");
  DefRefCallback(vw, "on_member_change_callback", &YouMeWrapper::on_member_change_callback,
                 "Receives member changes of a voice room.");
  script::ComponentTable::Instance().Register<YouMeWrapper>("YouMeWrapper");
}

}  // namespace

// Must run once for a Python module set-up: pybind11 throws when a C++ type is registered a second
// time. The implementation handles are registered ahead of the components whose properties return
// them, so the generated signatures show the Python names instead of raw C++ type names.
void bind_platform_sdk(py::module_& m) {
  BindVoice(m);
  BindChat(m);
  // No constructor is bound, so scripts get this handle from the vosker_sdk_impl property of a
  // component and cannot make a detached one.
  py::class_<VoskerImpl> vi(m, "VoskerSDKImpl");
  vi.def("GetSDKInitState", Fwd<int32_t, VoskerImpl>(&VoskerSDKImpl::GetSDKInitState),
         "The SDK's initialisation state.")
      .def("SDKDoInit", Fwd<void, VoskerImpl>(&VoskerSDKImpl::SDKDoInit), "Initialises the SDK.")
      .def(
          "RegSDKCallbackHandler",
          [](const VoskerImpl& r, py::object handler, const std::string& app_key,
             const std::string& app_id, const std::string& cch_id, const std::string& md_id) {
            // Converted before anything is changed: if the conversion throws, the component keeps
            // its old callback and the SDK is not called.
            StringParamDelegate now = script::ToDelegate<const std::string&>(
                handler, script::DelegateKind<StringParamDelegate>::name);
            // Copied before the registration below, which stores the new callback. Read
            // afterwards, the field would give the new value, and the script callables of the old
            // one could no longer be found for release.
            StringParamDelegate old = r.owner.Live().sdk_callback;
            r.Live().RegSDKCallbackHandler(now, app_key, app_id, cch_id, md_id);
            // Comes last, when the component no longer depends on the old value. Both values are
            // passed so that shared callables survive: with f and g before and g alone now, f is
            // released and g stays. Registering the same handler again therefore releases nothing.
            script::ReleaseReplaced(old, now);
          },
          "Stores the answer callback and registers the answer entry with the SDK.")
      .def("GetSDKAppConfig", Fwd<void, VoskerImpl>(&VoskerSDKImpl::GetSDKAppConfig),
           "Asks for the app configuration.")
      .def("GetSDKDeviceConfig", Fwd<void, VoskerImpl>(&VoskerSDKImpl::GetSDKDeviceConfig),
           "Asks for the device configuration.")
      .def("HasNotchInScreen", Fwd<int32_t, VoskerImpl>(&VoskerSDKImpl::HasNotchInScreen),
           "Whether the screen has a notch.")
      .def("UserLogin", Fwd<void, VoskerImpl>(&VoskerSDKImpl::UserLogin), "Starts a login.")
      .def("UserSwitch", Fwd<void, VoskerImpl>(&VoskerSDKImpl::UserSwitch),
           "Starts an account switch.")
      .def("CustomerService", Fwd<void, VoskerImpl>(&VoskerSDKImpl::CustomerService),
           "Opens the customer service.")
      .def("ExitGame", Fwd<void, VoskerImpl>(&VoskerSDKImpl::ExitGame), "Asks the SDK to exit.")
      .def("Pay", Fwd<void, VoskerImpl>(&VoskerSDKImpl::Pay), "Starts a payment.")
      .def("GeneralUploadCreateUserInfo",
           Fwd<void, VoskerImpl>(&VoskerSDKImpl::GeneralUploadCreateUserInfo),
           "Reports a created role.")
      .def("GeneralUploadEnterGameInfo",
           Fwd<void, VoskerImpl>(&VoskerSDKImpl::GeneralUploadEnterGameInfo),
           "Reports a role entering the game.")
      .def("GeneralUploadLevelUpInfo",
           Fwd<void, VoskerImpl>(&VoskerSDKImpl::GeneralUploadLevelUpInfo),
           "Reports a role's level-up.")
      .def("GeneralUploadRenameInfo",
           Fwd<void, VoskerImpl>(&VoskerSDKImpl::GeneralUploadRenameInfo),
           "Reports a role's new name.")
      .def("TranslateText", Fwd<void, VoskerImpl>(&VoskerSDKImpl::TranslateText),
           "Asks for a translation.")
      .def("DetectText", Fwd<void, VoskerImpl>(&VoskerSDKImpl::DetectText),
           "Asks for the language of a text.")
      .def("GetSupportLanguage", Fwd<void, VoskerImpl>(&VoskerSDKImpl::GetSupportLanguage),
           "Asks for the supported languages.")
      .def("OpenWebPage", Fwd<void, VoskerImpl>(&VoskerSDKImpl::OpenWebPage), "Opens a web page.");

  py::class_<Ref<VoskerSDK>> vs(m, "VoskerSDK");
  // Each read builds a new VoskerImpl around the same Ref, so two reads give different Python
  // objects that act on one implementation. Live() is not called here: on a component that has
  // ended the read itself still works, and the check comes with the first method called on the
  // result.
  vs.def_property_readonly(
        "vosker_sdk_impl", [](const Ref<VoskerSDK>& r) { return VoskerImpl{r}; },
        "The platform implementation.")
      .def(
          "VoskerSDKCallback",
          [](const Ref<VoskerSDK>& r, const std::string& p) { r.Live().VoskerSDKCallback(p); },
          "Passes an SDK answer to the callback.")
      .def_property_readonly("alive", &Ref<VoskerSDK>::alive,
                             "Whether the component still exists.");
  // A second way to set the callback that RegSDKCallbackHandler stores. Assigning it swaps the
  // receiver alone and hands no application values to the SDK; both ways release the script
  // callables that were replaced.
  DefRefCallback(vs, "sdk_callback", &VoskerSDK::sdk_callback, "Receives every SDK answer.");
  script::ComponentTable::Instance().Register<VoskerSDK>("VoskerSDK");

  py::class_<PushImpl> pi(m, "XinGePushImpl");
  pi.def("RegPush", Fwd<void, PushImpl>(&XinGePushImpl::RegPush), "Registers the device.")
      .def("BindAccount", Fwd<void, PushImpl>(&XinGePushImpl::BindAccount),
           "Binds the device to an account.")
      .def("DeleteAccount", Fwd<void, PushImpl>(&XinGePushImpl::DeleteAccount),
           "Unbinds an account.")
      .def("AddTags", Fwd<void, PushImpl>(&XinGePushImpl::AddTags), "Adds tags.")
      .def("DeleteTags", Fwd<void, PushImpl>(&XinGePushImpl::DeleteTags), "Removes tags.")
      .def(
          "UpdateTags",
          [](const PushImpl& r, const std::string& tags) {
            // UpdateTags is called on the Android class and not through the common interface, so
            // the live object is cast first. The pointer form of dynamic_cast gives null for
            // another implementation, and the script then sees an AttributeError, as if the method
            // did not exist there.
            auto* android = dynamic_cast<XinGePushImplAndroid*>(&r.Live());
            if (!android) throw py::attribute_error("UpdateTags needs the Android implementation");
            android->UpdateTags(tags);
          },
          "Replaces the tags.");

  py::class_<Ref<XinGePush>> xp(m, "XinGePush");
  // As with VoskerSDK, the property wraps the Ref without a check, and the PushImpl methods do the
  // checking when they are called.
  xp.def_property_readonly(
        "xinge_push_impl", [](const Ref<XinGePush>& r) { return PushImpl{r}; },
        "The platform implementation.")
      .def(
          "SDKCallback",
          [](const Ref<XinGePush>& r, const std::string& d) { r.Live().SDKCallback(d); },
          "Passes a push answer to the callback.")
      .def_property_readonly("alive", &Ref<XinGePush>::alive,
                             "Whether the component still exists.");
  DefRefCallback(xp, "sdk_callback", &XinGePush::sdk_callback,
                 "Receives every push service answer.");
  script::ComponentTable::Instance().Register<XinGePush>("XinGePush");

  // The three ImplRef aliases are distinct C++ types, so pybind11 keeps a separate class with its
  // own methods for each, though they share one template.
  py::class_<CrashImpl> ci(m, "BuglyTestCrashImpl");
  ci.def("TestCrash", Fwd<void, CrashImpl>(&BuglyTestCrashImpl::TestCrash),
         "Triggers a test crash in Java.")
      .def("TestNativeCrash", Fwd<void, CrashImpl>(&BuglyTestCrashImpl::TestNativeCrash),
           "Triggers a test crash in native code.");
  // This component has no callback field to bind: scripts reach the two test calls through its
  // implementation handle and can ask whether it is alive.
  py::class_<Ref<BuglyTestCrash>> bc(m, "BuglyTestCrash");
  bc.def_property_readonly(
        "bugly_test_crash_impl", [](const Ref<BuglyTestCrash>& r) { return CrashImpl{r}; },
        "The platform implementation.")
      .def_property_readonly("alive", &Ref<BuglyTestCrash>::alive,
                             "Whether the component still exists.");
  script::ComponentTable::Instance().Register<BuglyTestCrash>("BuglyTestCrash");
}

}  // namespace host
