// The voice-chat SDK's desktop stand-in: records a message (a WAV file of the settings or a
// generated tone), uploads it by HTTP PUT to the voice server, downloads and plays messages
// by file id. Its completion events are raised from Poll, on the caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class WebRequest;

class VoiceEngine {
 public:
  // Return codes of the calls and completion codes of the events.
  enum Code : int32_t {
    kSucc = 0,
    kParamInvalid = 0x1001,
    kNeedSetAppInfo = 0x1002,
    kNeedInit = 0x1003,
    kRecordingErr = 0x3001,
    kNotRecording = 0x3002,
    kFileNotFound = 0x3003,
    kPlayErr = 0x3004,
    kBusy = 0x3005,
    // Completion codes.
    kApplyMessageKeyDone = 7,
    kUploadRecordDone = 11,
    kUploadRecordError = 12,
    kDownloadRecordDone = 13,
    kDownloadRecordError = 14,
    kPlayFileDone = 21,
  };

  // The engine; null when the settings make it unavailable ("voice_engine": "none").
  static VoiceEngine* GetEngine();

  int32_t SetAppInfo(const std::string& app_id, const std::string& app_key,
                     const std::string& open_id);
  int32_t Init();
  // Raises the events of the operations that finished; nothing while paused.
  int32_t Poll();
  int32_t Pause();
  int32_t Resume();
  int32_t SetMode(int32_t mode);
  int32_t ApplyMessageKey(int32_t timeout_ms);
  int32_t StartRecording(const std::string& file_path);
  // Writes the recording (a 16-bit mono WAV) to the file StartRecording named.
  int32_t StopRecording();
  int32_t UploadRecordedFile(const std::string& file_path, int32_t timeout_ms);
  int32_t DownloadRecordedFile(const std::string& file_id, const std::string& file_path,
                               int32_t timeout_ms);
  // "Plays" a message: it ends after its length in engine time.
  int32_t PlayRecordedFile(const std::string& file_path);
  int32_t StopPlayFile();
  // The size and length of a recorded WAV file.
  int32_t GetFileParam(const std::string& file_path, uint32_t& bytes, float& seconds);

  bool paused() const { return paused_; }
  int32_t mode() const { return mode_; }
  const std::string& playing() const { return playing_; }

  std::function<void(int32_t code)> OnApplyMessageKey;
  std::function<void(int32_t code, const std::string& path, const std::string& file_id)>
      OnUploadFile;
  std::function<void(int32_t code, const std::string& path, const std::string& file_id)>
      OnDownloadFile;
  std::function<void(int32_t code, const std::string& path)> OnPlayRecordedFile;

  ~VoiceEngine();

 private:
  VoiceEngine();
  struct Transfer;
  std::string Server() const;

  bool app_info_ = false, init_ = false, paused_ = false, recording_ = false;
  int32_t mode_ = 0;
  std::string record_path_;
  int apply_key_pending_ = 0;
  std::unique_ptr<Transfer> upload_, download_;
  std::string playing_;
  double play_end_ = 0;
};

}  // namespace engine
