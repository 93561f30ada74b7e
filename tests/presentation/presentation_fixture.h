// Sound and video tests: the host asset fixture on 125 ms frames (so fade sums are exact),
// "AudioPlayer" and "VideoPlayer" as gchost makes them, and the mixer's output read back.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/audio_data.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/scene.h"
#include "host/presentation/gc_audio.h"
#include "host/presentation/gc_video.h"
#include "host/presentation/intro_video.h"
#include "tests/assets/host_assets_fixture.h"

namespace gctest {

// A 16-bit mono WAV at 44100 Hz holding `frames` samples of one value.
inline std::string ConstantWav(float value, int frames) {
  std::string o = WavBytes(44100, frames);
  auto s = static_cast<int16_t>(value * 32767);
  for (int i = 0; i < frames; ++i) {
    o[44 + 2 * i] = static_cast<char>(s & 0xFF);
    o[45 + 2 * i] = static_cast<char>((s >> 8) & 0xFF);
  }
  return o;
}

// Ships the 1 s, 10 fps test video in a package's streaming folder under `name`.
inline void ShipTinyVideo(const TempDir& app, const std::string& name) {
  std::filesystem::create_directories(app.File("streaming"));
  std::filesystem::copy_file(SourceDir() + "/tests/data/tiny.mp4", app.File("streaming/" + name));
}

class PresentationFixture : public HostAssetsFixture {
 protected:
  static constexpr int kFrameMs = 125;
  static constexpr double kSamplesPerFrame = 44100 * 0.125;

  PresentationFixture() : HostAssetsFixture(kFrameMs) {}
  void SetUp() override {
    HostAssetsFixture::SetUp();
    host::CreatePresentationObjects();
    auto& sm = engine::SceneManager::Instance();
    audio = sm.Find("AudioPlayer")->GetComponent<host::GCAudio>();
    video = sm.Find("VideoPlayer")->GetComponent<host::GCVideo>();
    Frames(1);  // the first frame lasts no time
  }
  void TearDown() override {
    engine::AudioMixer::Instance().CloseOutput();
    host::GCTime::Instance().SetSecondCallback({});
    HostAssetsFixture::TearDown();
  }
  void OpenOutput() {
    ASSERT_TRUE(engine::AudioMixer::Instance().OpenOutput(data.File("heard.wav")));
  }
  // The left channel written so far (closes the output).
  std::vector<float> Heard() {
    engine::AudioMixer::Instance().CloseOutput();
    std::ifstream in(data.File("heard.wav"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    auto d = engine::DecodeAudio(bytes, nullptr);
    std::vector<float> left;
    if (d)
      for (int64_t i = 0; i < d->frames; ++i) left.push_back(d->At(i, 0));
    return left;
  }
  // The sample in the middle of output frame k (counted from 0 after OpenOutput).
  static float MidFrame(const std::vector<float>& left, int k) {
    auto i = static_cast<size_t>(k * kSamplesPerFrame + kSamplesPerFrame / 2);
    return i < left.size() ? left[i] : -9;
  }
  int SourceCount() const {
    int n = 0;
    for (auto& c : audio->gameObject()->components())
      if (!c->IsDestroyed() && dynamic_cast<engine::AudioSource*>(c.get())) ++n;
    return n;
  }

  host::GCAudio* audio = nullptr;
  host::GCVideo* video = nullptr;
};

}  // namespace gctest
