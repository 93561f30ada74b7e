/*
 * Plays one main clip and a list of one-shots, each as a Voice with a fractional position in its
 * own clip. A source is registered with the mixer for its whole lifetime, and the mixer calls Mix,
 * which runs the voices through MixVoice and drops those that report their end. Clips are held
 * weakly, so a voice whose clip was released ends at its next mix.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_mixer.h"

namespace engine {

AudioSource::AudioSource() {
  AudioMixer::Instance().Add(this);
}

AudioSource::~AudioSource() {
  AudioMixer::Instance().Remove(this);
}

void AudioSource::SetClip(const std::shared_ptr<const AudioData>& clip) {
  Stop();
  clip_ = clip;
  main_ = Voice{clip, 0, 1};
}

float AudioSource::time() const {
  auto c = clip_.lock();
  return c && c->frequency > 0 ? static_cast<float>(main_.position / c->frequency) : 0.f;
}

void AudioSource::SetTime(float seconds) {
  auto c = clip_.lock();
  if (!c) return;
  double p = static_cast<double>(seconds) * c->frequency;
  // Clamped to the clip: 5 s into a 2 s clip at 44100 Hz stops at 88200, from where Play starts
  // over.
  main_.position =
      p < 0 ? 0 : (p > static_cast<double>(c->frames) ? static_cast<double>(c->frames) : p);
}

void AudioSource::Play() {
  auto c = clip_.lock();
  if (!c) return;
  main_.clip = c;
  if (main_.position >= static_cast<double>(c->frames)) main_.position = 0;
  playing_ = true;
}

void AudioSource::PlayOneShot(const std::shared_ptr<const AudioData>& clip, float volume_scale) {
  if (clip && clip->frames > 0) one_shots_.push_back(Voice{clip, 0, volume_scale});
}

void AudioSource::Stop() {
  playing_ = false;
  main_.position = 0;
  one_shots_.clear();
}

bool AudioSource::MixVoice(Voice& v, bool loop, float gain, float* out, int frames, int rate) {
  auto c = v.clip.lock();
  if (!c || c->frames <= 0 || rate <= 0) return false;
  // Clip frames per output frame: 22050 Hz into 44100 gives 0.5, so each clip frame is heard
  // twice.
  double step = static_cast<double>(c->frequency) / rate;
  double end = static_cast<double>(c->frames);
  // Less than a thousandth of a sample short of the end (the sum of many steps) is the end.
  auto at_end = [&] { return v.position >= end - 1e-3; };
  auto wrap = [&] {
    v.position = std::max(0.0, std::fmod(v.position, end) - (at_end() ? end : 0));
  };
  if (!out || c->samples.empty() || gain <= 0) {
    // Nothing to hear: move the position only.
    v.position += step * frames;
    if (!at_end()) return true;
    if (!loop) return false;
    wrap();
    return true;
  }
  // Mono goes to both sides; channels past the second are not heard.
  bool stereo = c->channels >= 2;
  for (int i = 0; i < frames; ++i) {
    if (at_end()) {
      if (!loop) return false;
      wrap();
    }
    auto k = static_cast<int64_t>(v.position);
    float l = c->At(k, 0);
    float r = stereo ? c->At(k, 1) : l;
    out[2 * i] += l * gain;
    out[2 * i + 1] += r * gain;
    v.position += step;
  }
  // Reports an end reached on the last frame at once, so the voice is dropped now and not one call
  // later.
  return loop || !at_end();
}

void AudioSource::Mix(float* out, int frames, int rate) {
  if (playing_) {
    main_.clip = clip_;
    if (!MixVoice(main_, loop, volume_, out, frames, rate)) {
      playing_ = false;
      main_.position = 0;
    }
  }
  for (size_t i = 0; i < one_shots_.size();) {
    Voice& v = one_shots_[i];
    // Erasing moves the next voice into slot i, so i advances only when the voice is kept.
    if (MixVoice(v, false, volume_ * v.scale, out, frames, rate))
      ++i;
    else
      one_shots_.erase(one_shots_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace engine
