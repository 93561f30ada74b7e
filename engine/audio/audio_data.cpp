/*
 * Turns WAV or Ogg Vorbis bytes into interleaved float samples. DecodeAudio picks the decoder from
 * the leading signature; the decoder checks its input, then fills a new AudioData whose sample
 * count is frames times channels. Failures go through Fail and come back as null. Silence takes
 * another route: it sets a frame count and leaves samples empty, which At reads as zeros.
 */
#include "engine/audio/audio_data.h"

#include <cstdlib>
#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace engine {

namespace {
constexpr int kMaxChannels = 16;
constexpr int kMaxFrequency = 768000;

// Little-endian read. The top byte is widened to unsigned first, since a value of 128 or more
// shifted by 24 would not fit an int.
uint32_t U32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

std::shared_ptr<AudioData> Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return nullptr;
}

// Scales one sample by its type's full range, so the most negative integer becomes -1. Float input
// is taken as 4 bytes, which DecodeWav ensures by accepting floats only at 32 bits.
float SampleOf(const uint8_t* p, int bits, bool is_float) {
  if (is_float) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
  }
  switch (bits) {
    case 8:
      return (static_cast<int>(p[0]) - 128) / 128.f;
    case 16:
      return static_cast<int16_t>(U16(p)) / 32768.f;
    case 24: {
      // The three bytes go into the top of the word so that the shift back down carries the sign:
      // 00 00 80 becomes -8388608, which scales to -1.
      int32_t v =
          static_cast<int32_t>((p[0] << 8) | (p[1] << 16) | (static_cast<uint32_t>(p[2]) << 24));
      return static_cast<float>(v >> 8) / 8388608.f;
    }
    default:
      return static_cast<float>(static_cast<int32_t>(U32(p))) / 2147483648.f;
  }
}

std::shared_ptr<AudioData> DecodeWav(const std::vector<uint8_t>& b, std::string* error) {
  const uint8_t* d = b.data();
  size_t n = b.size();
  int format = 0, channels = 0, rate = 0, bits = 0;
  bool have_fmt = false;
  // Chunks in any order; "data" may come before or after "fmt ".
  const uint8_t* data = nullptr;
  size_t data_size = 0;
  for (size_t pos = 12; pos + 8 <= n;) {
    uint32_t size = U32(d + pos + 4);
    size_t body = pos + 8;
    size_t avail = n - body;
    if (std::memcmp(d + pos, "fmt ", 4) == 0) {
      if (size < 16 || avail < 16) return Fail(error, "its format chunk is truncated");
      format = U16(d + body);
      channels = U16(d + body + 2);
      // A rate above the int range turns negative here and is refused by the range check below.
      rate = static_cast<int>(U32(d + body + 4));
      bits = U16(d + body + 14);
      // Extensible format: the real format code is the first two bytes of the sub-format at offset
      // 24.
      if (format == 0xFFFE && size >= 26 && avail >= 26) format = U16(d + body + 24);
      have_fmt = true;
    } else if (std::memcmp(d + pos, "data", 4) == 0) {
      data = d + body;
      data_size = size < avail ? size : avail;  // a truncated file keeps what it has
    }
    if (size > avail) break;
    // Chunks are padded to an even length, so a 5-byte body moves on by 6.
    pos = body + size + (size & 1);
  }
  if (!have_fmt) return Fail(error, "it has no format chunk");
  if (!data) return Fail(error, "it has no data chunk");
  bool is_float = format == 3;
  if (!(format == 1 || (is_float && bits == 32)))
    return Fail(error, "its sample format " + std::to_string(format) + " is not PCM");
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return Fail(error, std::to_string(bits) + "-bit samples are not supported");
  if (channels < 1 || channels > kMaxChannels || rate < 1 || rate > kMaxFrequency)
    return Fail(error, "its channel count or rate is out of range");
  auto out = std::make_shared<AudioData>();
  out->frequency = rate;
  out->channels = channels;
  size_t frame_bytes = static_cast<size_t>(channels) * (bits / 8);
  // A partial last frame is dropped: 10 bytes of 16-bit stereo make 2 frames.
  out->frames = static_cast<int64_t>(data_size / frame_bytes);
  out->samples.resize(static_cast<size_t>(out->frames) * channels);
  for (size_t i = 0; i < out->samples.size(); ++i)
    out->samples[i] = SampleOf(data + i * (bits / 8), bits, is_float);
  return out;
}

std::shared_ptr<AudioData> DecodeOgg(const std::vector<uint8_t>& b, std::string* error) {
  if (b.size() > static_cast<size_t>(INT32_MAX)) return Fail(error, "it is too large");
  int channels = 0, rate = 0;
  // The decoder allocates this with malloc, so it is freed on both ways out.
  short* pcm = nullptr;
  int frames =
      stb_vorbis_decode_memory(b.data(), static_cast<int>(b.size()), &channels, &rate, &pcm);
  if (frames < 0 || !pcm) {
    std::free(pcm);
    return Fail(error, "it is not a readable Ogg Vorbis stream");
  }
  auto out = std::make_shared<AudioData>();
  out->frequency = rate;
  out->channels = channels;
  out->frames = frames;
  out->samples.resize(static_cast<size_t>(frames) * channels);
  for (size_t i = 0; i < out->samples.size(); ++i) out->samples[i] = pcm[i] / 32768.f;
  std::free(pcm);
  return out;
}
}  // namespace

std::shared_ptr<AudioData> AudioData::Silence(float seconds, int frequency, int channels) {
  auto d = std::make_shared<AudioData>();
  d->frequency = frequency > 0 ? frequency : 44100;
  d->channels = channels > 0 ? channels : 1;
  d->frames =
      seconds > 0 ? static_cast<int64_t>(static_cast<double>(seconds) * d->frequency + 0.5) : 0;
  return d;
}

// Looks at four bytes only: a RIFF file of another kind passes here, but DecodeAudio refuses it.
bool LooksLikeEncodedAudio(const std::vector<uint8_t>& b) {
  return b.size() >= 4 &&
         (std::memcmp(b.data(), "RIFF", 4) == 0 || std::memcmp(b.data(), "OggS", 4) == 0);
}

std::shared_ptr<AudioData> DecodeAudio(const std::vector<uint8_t>& bytes, std::string* error) {
  if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
      std::memcmp(bytes.data() + 8, "WAVE", 4) == 0)
    return DecodeWav(bytes, error);
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0)
    return DecodeOgg(bytes, error);
  return Fail(error, "it is neither a WAV nor an Ogg file");
}

}  // namespace engine
