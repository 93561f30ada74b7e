/*
 * Records, uploads, downloads and plays voice messages through the voice SDK's engine. Init has to
 * come first: it fetches the engine, routes the SDK's answers to the On methods and joins the
 * host's update and focus callbacks, which poll, pause and resume the engine. Requests give an int
 * where 0 means accepted, and their outcome comes later in an On method. cur_play_file_id ties a
 * playback request to its later answers.
 */
#include "host/platform/gcloud_voice_wrapper.h"

#include <cmath>
#include <filesystem>

#include "engine/sdk/voice_engine.h"
#include "host/frame/gc_log.h"
#include "host/frame/gc_time.h"
#include "host/frame/host_modules.h"
#include "host/frame/host_services.h"

namespace host {

namespace {
using Sdk = engine::VoiceEngine;

void Warn(const std::string& text) {
  GCLog::Instance().LogError(text);
}

bool IsDevelop() {
  // When no DeveloperRules are registered, the build counts as not being in development.
  DeveloperRules* rules = HostModules::Instance().Find<DeveloperRules>();
  return rules && rules->IsDevelop();
}
}  // namespace

GCloudVoiceWrapper& GCloudVoiceWrapper::Instance() {
  // Allocated once and not deleted, so the lambdas that capture this in Init stay valid until the
  // process ends.
  static auto* p = new GCloudVoiceWrapper;
  return *p;
}

bool GCloudVoiceWrapper::CheckEngine(const char* warning) {
  if (voice_engine) return true;
  Warn(std::string("[GCloudVoice] ") + warning);
  return false;
}

void GCloudVoiceWrapper::InvokeResult(int32_t result, const std::string& param) {
  // Outside development a failed request is neither logged nor passed to result_handler, so a
  // caller that must react has to test the result itself, as UploadRecordedFile does.
  if (!IsDevelop()) return;
  if (result != 0) Warn("[GCloudVoiceWrapper] error " + param + " " + std::to_string(result));
  if (!result_handler.empty()) result_handler(result);
}

void GCloudVoiceWrapper::Init(const std::string& app_id, const std::string& app_key,
                              const std::string& open_id) {
  if (is_init) {
    Warn("[GCloudVoiceWrapper] already init");
    return;
  }
  Sdk* sdk = Sdk::GetEngine();
  // Returning here leaves is_init false, so Init can be tried again later.
  if (!sdk) {
    Warn("[GCloudVoiceWrapper] voice engine init error");
    return;
  }
  voice_engine = sdk;
  // The answer handlers are set before the SDK is initialised, so they are in place for whatever
  // it sends first.
  sdk->OnApplyMessageKey = [this](int32_t c) { OnApplyMessageKey(c); };
  sdk->OnUploadFile = [this](int32_t c, const std::string& p, const std::string& id) {
    OnUploadFile(c, p, id);
  };
  sdk->OnDownloadFile = [this](int32_t c, const std::string& p, const std::string& id) {
    OnDownloadFile(c, p, id);
  };
  sdk->OnPlayRecordedFile = [this](int32_t c, const std::string& p) { OnPlayRecordedFile(c, p); };
  InvokeResult(sdk->SetAppInfo(app_id, app_key, open_id), "SetAppInfo");
  InvokeResult(sdk->Init(), "Init");
  static const char tag = 0;
  GCTime& time = GCTime::Instance();
  // Added to the present callback and not assigned over it, which keeps the other subscribers.
  time.SetUpdateCallback(time.UpdateCallback() +
                         EmptyDelegate::Of(this, &tag, [this] { OnUpdate(); }));
  time.SetApplicationFocusCallback(
      time.ApplicationFocusCallback() +
      IntParamDelegate::Of(this, &tag, [this](int32_t f) { OnFocus(f); }));
  is_init = true;
}

void GCloudVoiceWrapper::OnUpdate() {
  if (voice_engine) voice_engine->Poll();
}

void GCloudVoiceWrapper::OnFocus(int32_t focus) {
  if (focus)
    Resume();
  else
    Pause();
}

void GCloudVoiceWrapper::SetMode(int32_t mode) {
  if (!CheckEngine("set mode engine null")) return;
  InvokeResult(voice_engine->SetMode(mode), "SetMode");
}

void GCloudVoiceWrapper::Pause() {
  if (voice_engine) voice_engine->Pause();
}

void GCloudVoiceWrapper::Resume() {
  if (voice_engine) voice_engine->Resume();
}

void GCloudVoiceWrapper::ApplyMessageKey(int32_t timeout) {
  if (!CheckEngine()) return;
  InvokeResult(voice_engine->ApplyMessageKey(timeout), "ApplyMessageKey");
}

void GCloudVoiceWrapper::StartRecording() {
  if (!CheckEngine()) return;
  InvokeResult(voice_engine->StartRecording(record_file_path), "StartRecording");
}

void GCloudVoiceWrapper::StopRecording() {
  if (!CheckEngine()) return;
  InvokeResult(voice_engine->StopRecording(), "StopRecording");
}

void GCloudVoiceWrapper::UploadRecordedFile() {
  if (!CheckEngine()) return;
  const int32_t r = voice_engine->UploadRecordedFile(record_file_path, upload_timeout);
  // A refused request is answered at once with an empty id and length 0, so a script waiting for
  // the upload gets a reply.
  if (r != 0) upload_record_file_handler("|0");
  InvokeResult(r, "UploadRecordedFile");
}

void GCloudVoiceWrapper::PlayRecordFile(const std::string& file_id) {
  if (!CheckEngine()) return;
  // Set before the download starts, because OnDownloadFile compares against it. A newer call
  // overwrites it and so cancels the playback of an earlier download.
  cur_play_file_id = file_id;
  // The folder is a plain prefix: "voice/" and "abc" give "voice/abc", while "voice" would give
  // "voiceabc".
  const std::string path = download_folder_path + file_id;
  if (!std::filesystem::exists(path)) {
    InvokeResult(voice_engine->DownloadRecordedFile(file_id, path, download_timeout),
                 "DownloadRecordedFile");
    return;
  }
  voice_engine->StopPlayFile();
  InvokeResult(voice_engine->PlayRecordedFile(path), "PlayRecordedFile");
}

void GCloudVoiceWrapper::StopPlayFile() {
  if (!CheckEngine()) return;
  // A download still under way then no longer matches in OnDownloadFile and is not played when it
  // arrives.
  cur_play_file_id.clear();
  voice_engine->StopPlayFile();
}

int32_t GCloudVoiceWrapper::RecordedLength() {
  uint32_t bytes = 0;
  float seconds = 0;
  InvokeResult(voice_engine->GetFileParam(record_file_path, bytes, seconds), "GetFileParam");
  // Whole seconds plus one, so a short clip does not count as 0: 0.4 gives 1, 3.2 gives 4, and
  // exactly 3.0 also gives 4.
  return static_cast<int32_t>(std::trunc(seconds)) + 1;
}

void GCloudVoiceWrapper::OnApplyMessageKey(int32_t code) {
  if (!apply_message_key_handler.empty()) apply_message_key_handler(code);
}

void GCloudVoiceWrapper::OnUploadFile(int32_t code, const std::string& /*path*/,
                                      const std::string& file_id) {
  std::string id = file_id;
  // Completion codes are compared with a named constant here, unlike request results, where 0 is
  // success.
  if (code != Sdk::kUploadRecordDone) {
    Warn("[GCloudVoice] upload record complete server error");
    id.clear();
  }
  upload_record_file_handler(id + "|" + std::to_string(RecordedLength()));
}

void GCloudVoiceWrapper::OnDownloadFile(int32_t code, const std::string& path,
                                        const std::string& file_id) {
  if (file_id != cur_play_file_id) return;
  if (code != Sdk::kDownloadRecordDone) {
    // The message cannot be played: its end is reported now, with the failure code, so a
    // script waiting for the end is not left waiting.
    cur_play_file_id.clear();
    if (!play_end_handler.empty()) play_end_handler(std::to_string(code) + "|" + path);
    return;
  }
  voice_engine->StopPlayFile();
  voice_engine->PlayRecordedFile(path);
}

void GCloudVoiceWrapper::OnPlayRecordedFile(int32_t code, const std::string& path) {
  // Cleared before the handler runs, so a handler that starts the next message with PlayRecordFile
  // keeps the new id.
  cur_play_file_id.clear();
  if (!play_end_handler.empty()) play_end_handler(std::to_string(code) + "|" + path);
}

}  // namespace host
