// Decoded sound: interleaved float PCM with its rate and channel count, read from WAV or
// Ogg Vorbis bytes. A clip described only by its length holds silence without samples.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct AudioData {
  int frequency = 44100;
  int channels = 1;
  int64_t frames = 0;          // samples per channel
  std::vector<float> samples;  // frames * channels values in -1..1, or empty for silence

  float length() const { return frequency > 0 ? static_cast<float>(frames) / frequency : 0.f; }
  // Channel c of frame i; silence past the samples held.
  float At(int64_t i, int c) const {
    size_t k = static_cast<size_t>(i) * static_cast<size_t>(channels) + static_cast<size_t>(c);
    return k < samples.size() ? samples[k] : 0.f;
  }
  static std::shared_ptr<AudioData> Silence(float seconds, int frequency, int channels);
};

// True for bytes that begin like a WAV or an Ogg file.
bool LooksLikeEncodedAudio(const std::vector<uint8_t>& bytes);
// Null with the reason in *error when the bytes are neither a readable PCM WAV (8, 16, 24 or
// 32-bit integer or 32-bit float) nor an Ogg Vorbis stream.
std::shared_ptr<AudioData> DecodeAudio(const std::vector<uint8_t>& bytes, std::string* error);

}  // namespace engine
