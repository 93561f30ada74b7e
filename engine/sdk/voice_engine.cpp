/*
 * Imitates recording, sending and playing voice messages with WAV files, HTTP requests and a
 * clock. The calls check the engine's state, start work and return at once with a code; Poll later
 * looks at the pending key requests, the two transfers and the end of playback, and raises the
 * matching callbacks. SetAppInfo must come before Init, and Init before recording, transfers,
 * playback and Poll itself.
 */
#include "engine/sdk/voice_engine.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/file_read.h"
#include "engine/core/time.h"
#include "engine/java/java_activity.h"
#include "engine/web/web_request.h"

namespace engine {

// One HTTP exchange under way and what its completion event reports. Only downloads fill in
// file_id; an upload learns its id from the reply.
struct VoiceEngine::Transfer {
  std::unique_ptr<WebRequest> request;
  std::string path, file_id;
};

namespace {
// Samples per second of the generated tone.
constexpr int kRate = 8000;

// WAV numbers are little-endian, so the low byte goes first: 8000, or 0x1F40, is written as 40 1F.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}
uint32_t Get32(const uint8_t* p) {
  // The top byte is widened to unsigned before the shift, so a value of 128 or more does not run
  // into the sign bit of an int.
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

// A 440 Hz tone of the given length, 16-bit mono.
std::vector<uint8_t> ToneWav(double seconds) {
  const uint32_t samples = static_cast<uint32_t>(std::lround(seconds * kRate));
  std::vector<uint8_t> w;
  w.insert(w.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size counts everything after itself: 36 more header bytes plus two per sample. One
  // second has 8000 samples, so 16036 is stored in a file of 16044 bytes.
  Put32(w, 36 + samples * 2);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  // The 16-byte format chunk holds, in fixed order, PCM as the encoding, one channel, the sample
  // rate, bytes per second, bytes per sample frame and bits per sample.
  Put32(w, 16);
  Put16(w, 1);
  Put16(w, 1);
  Put32(w, kRate);
  Put32(w, kRate * 2);
  Put16(w, 2);
  Put16(w, 16);
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  Put32(w, samples * 2);
  for (uint32_t i = 0; i < samples; ++i)
    Put16(w, static_cast<uint16_t>(
                 static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / kRate))));
  return w;
}

// The length of a WAV file from its format and data chunks; negative when it is none.
double WavSeconds(const std::vector<uint8_t>& w) {
  if (w.size() < 12 || std::memcmp(w.data(), "RIFF", 4) || std::memcmp(w.data() + 8, "WAVE", 4))
    return -1;
  uint32_t byte_rate = 0;
  for (size_t at = 12; at + 8 <= w.size();) {
    const uint32_t size = Get32(w.data() + at + 4);
    // The byte rate lies 16 bytes from the start of the chunk, hence the check that 20 bytes are
    // there.
    if (!std::memcmp(w.data() + at, "fmt ", 4) && at + 20 <= w.size())
      byte_rate = Get32(w.data() + at + 16);
    // The length comes from the declared size, not from the bytes present: 16000 at 16000 bytes
    // per second is 1 second. The format chunk must come first, or the rate is still 0 and the
    // result is -1.
    if (!std::memcmp(w.data() + at, "data", 4))
      return byte_rate ? static_cast<double>(size) / byte_rate : -1;
    at += 8 + size + (size & 1);
  }
  return -1;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string Setting(const char* key, const std::string& fallback = {}) {
  return JavaActivity::Instance().Setting(key).value_or(fallback);
}
}  // namespace

VoiceEngine::VoiceEngine() = default;
VoiceEngine::~VoiceEngine() = default;

VoiceEngine* VoiceEngine::GetEngine() {
  static VoiceEngine* engine = new VoiceEngine;
  // The setting is read on each call, so availability can change while the one instance keeps its
  // state.
  return Setting("voice_engine") == "none" ? nullptr : engine;
}

std::string VoiceEngine::Server() const {
  return Setting("voice_server", "http://127.0.0.1:1");
}

int32_t VoiceEngine::SetAppInfo(const std::string& app_id, const std::string& app_key,
                                const std::string& open_id) {
  // Only the presence of the three values matters here; none is stored.
  if (app_id.empty() || app_key.empty() || open_id.empty()) return kParamInvalid;
  app_info_ = true;
  return kSucc;
}

int32_t VoiceEngine::Init() {
  if (!app_info_) return kNeedSetAppInfo;
  init_ = true;
  return kSucc;
}

int32_t VoiceEngine::Pause() {
  // This only holds events back in Poll. Transfers and the playback clock run on, and what
  // finished meanwhile is reported by the first Poll after Resume.
  paused_ = true;
  return kSucc;
}

int32_t VoiceEngine::Resume() {
  paused_ = false;
  return kSucc;
}

int32_t VoiceEngine::SetMode(int32_t mode) {
  if (!init_) return kNeedInit;
  if (mode < 0 || mode > 3) return kParamInvalid;
  mode_ = mode;
  return kSucc;
}

int32_t VoiceEngine::ApplyMessageKey(int32_t /*timeout_ms*/) {
  if (!init_) return kNeedInit;
  // A count rather than a flag, so that each request gets its own event.
  ++apply_key_pending_;
  return kSucc;
}

int32_t VoiceEngine::StartRecording(const std::string& file_path) {
  if (!init_) return kNeedInit;
  if (file_path.empty()) return kParamInvalid;
  if (recording_) return kBusy;
  recording_ = true;
  // Nothing is written yet; StopRecording creates the file.
  record_path_ = file_path;
  return kSucc;
}

int32_t VoiceEngine::StopRecording() {
  if (!recording_) return kNotRecording;
  // Cleared before anything can fail, so that a failed recording does not leave the engine busy.
  recording_ = false;
  std::vector<uint8_t> wav;
  if (std::string from = Setting("voice_record_wav"); !from.empty()) {
    std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(from);
    // A configured file must parse as a WAV with a known length before it can stand for the
    // recording.
    if (!bytes || WavSeconds(*bytes) < 0) return kRecordingErr;
    wav = std::move(*bytes);
  } else {
    wav = ToneWav(std::atof(Setting("voice_record_seconds", "1").c_str()));
  }
  return WriteFileBytes(record_path_, wav) ? kSucc : kRecordingErr;
}

int32_t VoiceEngine::UploadRecordedFile(const std::string& file_path, int32_t /*timeout_ms*/) {
  if (!init_) return kNeedInit;
  // The slot is freed by Poll once the request is done, so a caller that doesn't poll keeps
  // getting kBusy.
  if (upload_) return kBusy;
  std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(file_path);
  if (!bytes) return kFileNotFound;
  upload_ = std::make_unique<Transfer>();
  upload_->path = file_path;
  upload_->request = WebRequest::Put(Server() + "/voice", std::move(*bytes));
  upload_->request->Send();
  return kSucc;
}

int32_t VoiceEngine::DownloadRecordedFile(const std::string& file_id, const std::string& file_path,
                                          int32_t /*timeout_ms*/) {
  if (!init_) return kNeedInit;
  if (file_id.empty() || file_path.empty()) return kParamInvalid;
  // A newer download replaces the one under way, which then never completes.
  download_ = std::make_unique<Transfer>();
  download_->path = file_path;
  download_->file_id = file_id;
  download_->request = WebRequest::Get(Server() + "/voice/" + file_id);
  download_->request->Send();
  return kSucc;
}

int32_t VoiceEngine::PlayRecordedFile(const std::string& file_path) {
  if (!init_) return kNeedInit;
  std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(file_path);
  if (!bytes) return kFileNotFound;
  const double seconds = WavSeconds(*bytes);
  if (seconds < 0) return kPlayErr;
  playing_ = file_path;
  // A message of 2.5 seconds started at 10 ends with the first Poll at or after 12.5. Starting
  // another one overwrites path and end time, and the earlier one then raises no event.
  play_end_ = Time::TimeSinceStartup() + seconds;
  return kSucc;
}

int32_t VoiceEngine::StopPlayFile() {
  // An empty path means that nothing plays, so a stopped message raises no completion event.
  playing_.clear();
  return kSucc;
}

// The two outputs are set only on success.
int32_t VoiceEngine::GetFileParam(const std::string& file_path, uint32_t& bytes, float& seconds) {
  std::optional<std::vector<uint8_t>> data = ReadFileBytes(file_path);
  if (!data) return kFileNotFound;
  const double s = WavSeconds(*data);
  if (s < 0) return kParamInvalid;
  bytes = static_cast<uint32_t>(data->size());
  seconds = static_cast<float>(s);
  return kSucc;
}

int32_t VoiceEngine::Poll() {
  if (!init_) return kNeedInit;
  if (paused_) return kSucc;
  // The count drops after the callback, so a request made inside the callback is served in this
  // same loop.
  for (; apply_key_pending_ > 0; --apply_key_pending_)
    if (OnApplyMessageKey) OnApplyMessageKey(kApplyMessageKeyDone);
  if (upload_ && upload_->request->isDone()) {
    // Emptying the slot before the callback lets the handler start the next upload without getting
    // kBusy, while t keeps the path alive for the call.
    std::unique_ptr<Transfer> t = std::move(upload_);
    const bool ok = !t->request->isError();
    const std::vector<uint8_t>& body = t->request->data();
    // The whole reply body is the file id, which DownloadRecordedFile later takes.
    const std::string id = ok ? std::string(body.begin(), body.end()) : std::string();
    if (OnUploadFile) OnUploadFile(ok ? kUploadRecordDone : kUploadRecordError, t->path, id);
  }
  if (download_ && download_->request->isDone()) {
    std::unique_ptr<Transfer> t = std::move(download_);
    // The file is written before the event, so a handler told of success can open it; a failed
    // write is reported as a download error.
    bool ok = !t->request->isError() && WriteFileBytes(t->path, t->request->data());
    if (OnDownloadFile)
      OnDownloadFile(ok ? kDownloadRecordDone : kDownloadRecordError, t->path, t->file_id);
  }
  if (!playing_.empty() && Time::TimeSinceStartup() >= play_end_) {
    std::string path = std::move(playing_);
    // A moved-from string has no guaranteed content, so it is cleared explicitly, and before the
    // callback, which may start the next message.
    playing_.clear();
    if (OnPlayRecordedFile) OnPlayRecordedFile(kPlayFileDone, path);
  }
  return kSucc;
}

}  // namespace engine
