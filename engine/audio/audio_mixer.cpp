/*
 * Drives the registered audio sources once per frame and, with a file open, writes their sum as
 * 16-bit stereo WAV. The constructor registers a frame hook that calls Advance, which turns
 * elapsed time into a whole number of output frames and has each active source mix or skip that
 * many. The sum is clamped, appended and counted, then PatchHeader rewrites the sizes, so the
 * header keeps up with the data while the file is still open.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/time.h"

namespace engine {

namespace {
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
}  // namespace

AudioMixer& AudioMixer::Instance() {
  // Never destroyed: sources may go away after the statics at exit.
  static AudioMixer* m = new AudioMixer;
  return *m;
}

AudioMixer::AudioMixer() {
  Player::AddFrameHook([this] { Advance(Time::UnscaledDeltaTime()); });
}

bool AudioMixer::OpenOutput(const std::string& path) {
  CloseOutput();
  out_ = std::fopen(path.c_str(), "wb");
  if (!out_) return false;
  frames_written_ = 0;
  carry_ = 0;
  PatchHeader();
  return true;
}

void AudioMixer::PatchHeader() {
  uint8_t h[44] = {};
  // A stereo 16-bit frame is 4 bytes. The cap leaves room for the 36 added below, so the 32-bit
  // size cannot wrap.
  uint32_t data_bytes =
      static_cast<uint32_t>(std::min<int64_t>(frames_written_ * 4, UINT32_MAX - 36));
  std::memcpy(h, "RIFF", 4);
  PutU32(h + 4, 36 + data_bytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutU32(h + 16, 16);
  PutU16(h + 20, 1);
  PutU16(h + 22, 2);
  PutU32(h + 24, kRate);
  PutU32(h + 28, kRate * 4);
  PutU16(h + 32, 4);
  PutU16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  PutU32(h + 40, data_bytes);
  std::fseek(out_, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, out_);
  std::fseek(out_, 0, SEEK_END);
}

void AudioMixer::CloseOutput() {
  if (!out_) return;
  PatchHeader();
  std::fclose(out_);
  out_ = nullptr;
}

void AudioMixer::Add(AudioSource* source) {
  sources_.push_back(source);
}

void AudioMixer::Remove(AudioSource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void AudioMixer::Advance(double seconds) {
  if (seconds <= 0) return;
  // The fraction is carried so that sound keeps pace with time: 1 ms is 44.1 frames, so 44 are
  // mixed and about 0.1 waits for the next call.
  double exact = seconds * kRate + carry_;
  int frames = static_cast<int>(std::floor(exact));
  carry_ = exact - frames;
  if (frames <= 0) return;
  float* mix = nullptr;
  if (out_) {
    buffer_.assign(static_cast<size_t>(frames) * 2, 0.f);
    mix = buffer_.data();
  }
  // Over a copy: a source may be destroyed while others are mixed.
  std::vector<AudioSource*> sources = sources_;
  for (AudioSource* s : sources) {
    // A source mixed earlier in this loop may have removed this one, so the pointer is looked up
    // in the current list before it is used.
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) continue;
    if (s->IsDestroyed() || !s->gameObject() || !s->IsActiveAndEnabled()) continue;
    s->Mix(mix, frames, kRate);
  }
  if (!out_) return;
  pcm_.resize(buffer_.size());
  for (size_t i = 0; i < buffer_.size(); ++i) {
    float v = std::clamp(buffer_[i], -1.f, 1.f);
    pcm_[i] = static_cast<int16_t>(std::lround(v * 32767.f));
  }
  std::fwrite(pcm_.data(), sizeof(int16_t), pcm_.size(), out_);
  frames_written_ += frames;
  PatchHeader();
}

}  // namespace engine
