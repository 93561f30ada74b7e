// A sound emitter on a scene object: one clip, held weakly, played looping or once from a
// position at a volume, plus any number of overlapping one-shot plays. The mixer advances it.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio_data.h"
#include "engine/core/component.h"

namespace engine {

class AudioSource : public Component {
 public:
  AudioSource();
  ~AudioSource() override;

  // Null once the clip's owner released it.
  std::shared_ptr<const AudioData> clip() const { return clip_.lock(); }
  // A new clip stops the source and rewinds it.
  void SetClip(const std::shared_ptr<const AudioData>& clip);
  bool loop = false;
  float volume() const { return volume_; }
  void SetVolume(float v) { volume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
  // Seconds into the clip.
  float time() const;
  void SetTime(float seconds);
  bool isPlaying() const { return playing_ || !one_shots_.empty(); }

  void Play();
  // Plays a clip once over whatever already plays, at volume × scale; Stop ends it too.
  void PlayOneShot(const std::shared_ptr<const AudioData>& clip, float volume_scale = 1);
  void Stop();

  // Adds `frames` output frames at `rate` Hz into out (interleaved stereo) and advances;
  // out may be null to advance only.
  void Mix(float* out, int frames, int rate);

 private:
  struct Voice {
    std::weak_ptr<const AudioData> clip;
    double position = 0;  // in clip frames
    float scale = 1;
  };
  // False when the voice ran off its clip's end (or lost its clip).
  static bool MixVoice(Voice& v, bool loop, float gain, float* out, int frames, int rate);

  std::weak_ptr<const AudioData> clip_;
  Voice main_;
  bool playing_ = false;
  float volume_ = 1;
  std::vector<Voice> one_shots_;
};

}  // namespace engine
