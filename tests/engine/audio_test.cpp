// Decoding WAV and Ogg bytes, and the mixer's output of sources on the manual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/audio/audio_data.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "tests/support/player_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low `n` bytes of `v`, least significant first, whatever the byte order of the host.
// Le(o, 44100, 2) turns 0xAC44 into 0x44, 0xAC; bits above the `n` bytes are dropped.
void Le(Bytes& o, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A WAV with the given format tag, channels, bits and raw sample bytes.
Bytes Wav(int format, int channels, int rate, int bits, const Bytes& data, bool with_data = true) {
  Bytes o = {'R', 'I', 'F', 'F'};
  // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of format chunk with its
  // header and 8 of data chunk header make 36, plus the samples.
  Le(o, static_cast<uint32_t>(36 + data.size()), 4);
  for (char c : std::string("WAVEfmt ")) o.push_back(static_cast<uint8_t>(c));
  Le(o, 16, 4);
  Le(o, format, 2);
  Le(o, channels, 2);
  Le(o, rate, 4);
  // Multiplying before dividing by 8 keeps the byte counts whole for full-byte samples: stereo
  // 32-bit at 8000 Hz gives 64000 bytes a second here and 8 bytes a frame below.
  Le(o, rate * channels * bits / 8, 4);
  Le(o, channels * bits / 8, 2);
  Le(o, bits, 2);
  if (with_data) {
    for (char c : std::string("data")) o.push_back(static_cast<uint8_t>(c));
    Le(o, static_cast<uint32_t>(data.size()), 4);
    o.insert(o.end(), data.begin(), data.end());
  }
  return o;
}

// The file without its last `n` bytes (the data chunk still declares them).
Bytes Truncated(Bytes b, size_t n) {
  // Cutting more bytes than there are gives an empty vector, because the unsigned subtraction
  // would otherwise wrap to a huge size.
  b.resize(n < b.size() ? b.size() - n : 0);
  return b;
}

Bytes Float32(std::initializer_list<float> vs) {
  Bytes o;
  for (float v : vs) {
    // Copying the bit pattern avoids reading a float through an integer pointer, which the
    // language leaves undefined; Le() then fixes the byte order.
    uint32_t u;
    std::memcpy(&u, &v, 4);
    Le(o, u, 4);
  }
  return o;
}

// A mono 16-bit clip of `frames` samples all at `value`.
std::shared_ptr<engine::AudioData> Constant(float value, int frames, int rate = 44100) {
  auto d = std::make_shared<engine::AudioData>();
  d->frequency = rate;
  d->channels = 1;
  // Frames count moments in time, not stored values. With one channel the two are equal, so
  // `samples` gets exactly `frames` entries.
  d->frames = frames;
  d->samples.assign(static_cast<size_t>(frames), value);
  return d;
}

TEST(AudioDecodeTest, ReadsEveryPcmLayout) {
  struct Case {
    const char* name;
    Bytes wav;
    int channels;
    std::vector<float> expect;
  };
  // 8-bit samples are unsigned around 128, so 255 becomes 127/128 and 0 becomes -1. The wider
  // integers are signed and divided by their full range: 0x4000 / 32768 is 0.5, and 0xC00000 as a
  // signed 24-bit value is -4194304 / 8388608, or -0.5. The cut case keeps 3 of its 6 sample
  // bytes, so one whole sample is decoded and the odd byte is dropped.
  const Case cases[] = {
      {"8-bit", Wav(1, 1, 8000, 8, {128, 255, 0}), 1, {0.f, 127 / 128.f, -1.f}},
      {"16-bit", Wav(1, 1, 8000, 16, {0x00, 0x40, 0x00, 0x80}), 1, {0.5f, -1.f}},
      {"24-bit", Wav(1, 1, 8000, 24, {0x00, 0x00, 0xC0}), 1, {-0.5f}},
      {"32-bit", Wav(1, 1, 8000, 32, {0, 0, 0, 0x40}), 1, {0.5f}},
      {"float stereo", Wav(3, 2, 8000, 32, Float32({0.25f, -0.75f})), 2, {0.25f, -0.75f}},
      {"cut short",
       Truncated(Wav(1, 1, 8000, 16, {0x00, 0x40, 0x00, 0x80, 0x00, 0x40}), 3),
       1,
       {0.5f}},
  };
  for (const Case& c : cases) {
    std::string why;
    auto d = engine::DecodeAudio(c.wav, &why);
    ASSERT_NE(d, nullptr) << c.name << ": " << why;
    EXPECT_EQ(d->frequency, 8000) << c.name;
    EXPECT_EQ(d->channels, c.channels) << c.name;
    // Samples are interleaved, so the frame count is the values divided by the channels: the two
    // stereo floats make one frame.
    EXPECT_EQ(d->frames, static_cast<int64_t>(c.expect.size()) / c.channels) << c.name;
    ASSERT_EQ(d->samples.size(), c.expect.size()) << c.name;
    for (size_t i = 0; i < c.expect.size(); ++i)
      EXPECT_NEAR(d->samples[i], c.expect[i], 1e-6) << c.name << " sample " << i;
  }
}

TEST(AudioDecodeTest, RefusesWhatItCannotPlayWithTheReason) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"not audio", {'a', 'b', 'c', 'd', 'e'}, "neither"},
      {"no data chunk", Wav(1, 1, 8000, 16, {}, false), "no data chunk"},
      {"compressed", Wav(2, 1, 8000, 4, {1, 2}), "not PCM"},
      {"12-bit", Wav(1, 1, 8000, 12, {1, 2}), "12-bit"},
      {"no channels", Wav(1, 0, 8000, 16, {1, 2}), "out of range"},
      {"broken ogg", {'O', 'g', 'g', 'S', 0, 0, 0, 0}, "Ogg Vorbis"},
  };
  // A refusal needs both a null result and a message; only a fragment is compared, so the rest of
  // the wording may change.
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(engine::DecodeAudio(c.bytes, &why), nullptr) << c.name;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
  }
}

TEST(AudioDecodeTest, DecodesOggVorbis) {
  std::ifstream in(gctest::SourceDir() + "/tests/data/tone.ogg", std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_TRUE(engine::LooksLikeEncodedAudio(bytes));
  std::string why;
  auto d = engine::DecodeAudio(bytes, &why);
  ASSERT_NE(d, nullptr) << why;
  EXPECT_EQ(d->frequency, 22050);
  EXPECT_EQ(d->channels, 1);
  EXPECT_NEAR(d->length(), 0.5f, 0.01f);
  double energy = 0;
  // The mean square does not depend on phase, so a lossy codec need not reproduce exact samples. A
  // sine of amplitude A averages A²/2, here (1/8)² / 2 = 0.0078.
  for (float s : d->samples) energy += s * s;
  EXPECT_NEAR(energy / d->samples.size(), 0.0078, 0.001);  // a sine at 1/8 of full scale
}

// A source on a scene object, the mixer writing to a file in the data folder.
class MixerTest : public gctest::PlayerFixture {
 protected:
  // Each frame lasts 125 ms, which is 5512.5 output samples at 44100 Hz. The half sample makes the
  // tests notice a mixer that rounds every frame on its own.
  MixerTest() : PlayerFixture(125) {}
  void SetUp() override {
    PlayerFixture::SetUp();
    go = engine::SceneManager::Instance().CreateGameObject("AudioPlayer");
    src = go->AddComponent<engine::AudioSource>();
    // Using up the empty frame here lets the tests count time exactly: Frames(4) is then 500 ms.
    Frames(1);  // the first frame lasts no time
  }
  void TearDown() override {
    // The mixer is one shared instance, so an output left open would carry over into the next
    // test, and one of them expects to have none.
    engine::AudioMixer::Instance().CloseOutput();
    PlayerFixture::TearDown();
  }
  // A failed ASSERT returns from this helper only; the calling test goes on.
  void Open() { ASSERT_TRUE(engine::AudioMixer::Instance().OpenOutput(data.File("out.wav"))); }
  // The left channel of what was written so far.
  std::vector<float> Heard() {
    // Closing comes first so that the file is read after the mixer has finished with it. This ends
    // the recording, and a test that wants more must call Open() again.
    engine::AudioMixer::Instance().CloseOutput();
    std::ifstream in(data.File("out.wav"), std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    auto d = engine::DecodeAudio(bytes, nullptr);
    EXPECT_NE(d, nullptr);
    // ASSERT cannot be used in a function that returns a value, so a failed decode is recorded
    // above and an empty vector returned.
    if (!d) return {};
    EXPECT_EQ(d->channels, 2);
    EXPECT_EQ(d->frequency, engine::AudioMixer::kRate);
    std::vector<float> left;
    for (int64_t i = 0; i < d->frames; ++i) left.push_back(d->At(i, 0));
    return left;
  }
  engine::GameObject* go = nullptr;
  engine::AudioSource* src = nullptr;
};

TEST_F(MixerTest, WritesTheFramesTimeAtTheSourcesVolume) {
  // The local pointer keeps the clip alive while it plays. A temporary passed straight to
  // SetClip() would be released at the end of that statement and the source would fall silent.
  auto clip = Constant(0.5f, 44100);
  src->SetClip(clip);
  src->loop = true;
  src->SetVolume(0.5f);
  Open();
  src->Play();
  Frames(4);
  std::vector<float> left = Heard();
  // Four times 5512.5 is 22050 samples, and each is the clip's 0.5 times the volume 0.5.
  ASSERT_EQ(left.size(), 22050u);  // 4 × 125 ms
  EXPECT_NEAR(left.front(), 0.25f, 1e-3);
  EXPECT_NEAR(left.back(), 0.25f, 1e-3);
  EXPECT_NEAR(src->time(), 0.5f, 1e-4);
}

TEST_F(MixerTest, AClipThatEndsFallsSilentUnlessLooped) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looped" : "once");
    // The clip fills two of the four frames. Sample 11024 is its last one on the first pass, and
    // sample 20000 lies well after the end, where only a looped clip still sounds.
    auto clip = Constant(0.5f, 11025);  // 0.25 s
    src->SetClip(clip);
    src->loop = loop;
    Open();
    src->Play();
    Frames(4);
    EXPECT_EQ(src->isPlaying(), loop);
    std::vector<float> left = Heard();
    ASSERT_EQ(left.size(), 22050u);
    EXPECT_NEAR(left[11024], 0.5f, 1e-3);
    EXPECT_NEAR(left[20000], loop ? 0.5f : 0.f, 1e-3);
  }
}

TEST_F(MixerTest, AClipPlaysForItsLengthAtAnyRateWithBothChannels) {
  for (int rate : {22050, 44100, 48000}) {
    SCOPED_TRACE(rate);
    auto clip = std::make_shared<engine::AudioData>();
    clip->frequency = rate;
    clip->channels = 2;
    // The frame count scales with the rate, so each clip lasts 0.5 s and must end at the same
    // output sample. A mixer that stepped one clip frame per output sample would finish the 48000
    // Hz clip late.
    clip->frames = rate / 2;  // 0.5 s
    for (int64_t i = 0; i < clip->frames; ++i)
      clip->samples.insert(clip->samples.end(), {0.5f, -0.25f});
    src->SetClip(clip);
    src->loop = false;
    Open();
    src->Play();
    Frames(2);
    // The position is in seconds of the clip, so two frames give 0.25 at each rate.
    EXPECT_NEAR(src->time(), 0.25f, 1e-4);
    Frames(2);
    EXPECT_FALSE(src->isPlaying());
    engine::AudioMixer::Instance().CloseOutput();
    // The file is decoded here instead of through Heard(), which returns the left channel alone
    // and would hide swapped or merged channels.
    std::ifstream in(data.File("out.wav"), std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    auto heard = engine::DecodeAudio(bytes, nullptr);
    ASSERT_NE(heard, nullptr);
    EXPECT_NEAR(heard->At(22049, 0), 0.5f, 1e-3);
    EXPECT_NEAR(heard->At(22049, 1), -0.25f, 1e-3);
    EXPECT_NEAR(heard->At(22050, 0), 0.f, 1e-6);  // ended at 0.5 s
  }
}

TEST_F(MixerTest, OneShotsOverlapAndStopEndsThem) {
  auto clip = Constant(0.25f, 44100);
  Open();
  src->PlayOneShot(clip);
  Frames(1);
  // The second shot joins the first instead of replacing it. Sample 100 hears 0.25, sample 5600
  // hears 0.25 + 0.25 × 2 = 0.75, and sample 11100, after Stop(), hears neither.
  src->PlayOneShot(clip, 2);
  Frames(1);
  src->Stop();
  Frames(1);
  EXPECT_FALSE(src->isPlaying());
  std::vector<float> left = Heard();
  ASSERT_EQ(left.size(), 3u * 5512 + 1);  // 3 × 125 ms of 44100 Hz, the fractions carried
  EXPECT_NEAR(left[100], 0.25f, 1e-3);
  EXPECT_NEAR(left[5600], 0.75f, 1e-3);
  EXPECT_NEAR(left[11100], 0.f, 1e-3);
}

TEST_F(MixerTest, AReleasedClipSilencesItsSourceAndAMissingOutputWritesNothing) {
  auto clip = Constant(0.5f, 44100);
  src->SetClip(clip);
  src->loop = true;
  src->Play();
  Frames(3);
  EXPECT_FALSE(engine::AudioMixer::Instance().hasOutput());
  EXPECT_NEAR(src->time(), 0.375f, 1e-4);  // advanced without an output
  // Dropping the test's own reference is enough to end the clip, so the source does not own it.
  // The frame that follows lets the mixer meet the released clip.
  clip.reset();
  Frames(1);
  EXPECT_EQ(src->clip(), nullptr);
  EXPECT_FALSE(src->isPlaying());
}

TEST_F(MixerTest, AnInactiveObjectIsNotHeard) {
  auto clip = Constant(0.5f, 44100);
  src->SetClip(clip);
  src->loop = true;
  Open();
  src->Play();
  go->SetActive(false);
  Frames(2);
  std::vector<float> left = Heard();
  // back() is undefined on an empty vector. The check also shows that silence was written, not
  // that nothing was.
  ASSERT_FALSE(left.empty());
  EXPECT_NEAR(left.back(), 0.f, 1e-6);
}

}  // namespace
