// Voice messages for scripts: initialises the voice-chat SDK once, drives its polling each
// frame and its pause on focus loss, records and uploads a message, and plays one by file id
// (downloading it first when it is not cached).
#pragma once

#include <cstdint>
#include <string>

#include "host/frame/delegate.h"

namespace engine {
class VoiceEngine;
}

namespace host {

class GCloudVoiceWrapper {
 public:
  static GCloudVoiceWrapper& Instance();

  void Init(const std::string& app_id, const std::string& app_key, const std::string& open_id);
  void SetMode(int32_t mode);
  void Pause();
  void Resume();
  void ApplyMessageKey(int32_t timeout);
  void StartRecording();
  void StopRecording();
  void UploadRecordedFile();
  void PlayRecordFile(const std::string& file_id);
  void StopPlayFile();

  engine::VoiceEngine* VoiceEngine() const { return voice_engine; }

  bool is_init = false;
  engine::VoiceEngine* voice_engine = nullptr;
  IntParamDelegate result_handler;
  IntParamDelegate apply_message_key_handler;
  std::string record_file_path;
  int32_t upload_timeout = 0;
  std::string download_folder_path;
  int32_t download_timeout = 0;
  StringParamDelegate upload_record_file_handler;
  StringParamDelegate play_end_handler;
  std::string cur_play_file_id;

 private:
  GCloudVoiceWrapper() = default;
  // Engine present, else the warning; false when there is none.
  bool CheckEngine(const char* warning = "engine null");
  void InvokeResult(int32_t result, const std::string& param);
  void OnUpdate();
  void OnFocus(int32_t focus);
  void OnApplyMessageKey(int32_t code);
  void OnUploadFile(int32_t code, const std::string& path, const std::string& file_id);
  void OnDownloadFile(int32_t code, const std::string& path, const std::string& file_id);
  void OnPlayRecordedFile(int32_t code, const std::string& path);
  // The upload handler's length: the recording's seconds truncated, plus 1.
  int32_t RecordedLength();
};

}  // namespace host
