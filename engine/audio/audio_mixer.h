// Mixes every playing audio source once per frame, after the late hooks, into a stereo
// buffer of the frame's length; with an output file open, appends it there as 16-bit WAV.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace engine {

class AudioSource;

class AudioMixer {
 public:
  static constexpr int kRate = 44100;

  static AudioMixer& Instance();

  // Writes what is heard from now on to a WAV file (replacing it); false when it cannot be
  // created. Without it nothing is mixed, the sources only advance.
  bool OpenOutput(const std::string& path);
  // Completes the file's header and closes it.
  void CloseOutput();
  bool hasOutput() const { return out_ != nullptr; }
  int64_t framesWritten() const { return frames_written_; }

  // Mixes `seconds` of sound; the frame hook calls it with the frame's unscaled time.
  void Advance(double seconds);

  void Add(AudioSource* source);
  void Remove(AudioSource* source);
  size_t sourceCount() const { return sources_.size(); }

 private:
  AudioMixer();
  void PatchHeader();

  std::vector<AudioSource*> sources_;
  std::vector<float> buffer_;
  std::vector<int16_t> pcm_;
  double carry_ = 0;  // fraction of an output frame left over from earlier frames
  std::FILE* out_ = nullptr;
  int64_t frames_written_ = 0;
};

}  // namespace engine
