// gchost's first run on a package with the intro video and the login music: the video plays,
// then the start-up chain runs and starts the music, as the audio output shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// RMS of the left channel of a 16-bit stereo 44100 Hz WAV over [from, to) seconds.
double Rms(const std::string& wav, double from, double to) {
  if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0) return -1;
  size_t frames = (wav.size() - 44) / 4;
  auto a = static_cast<size_t>(from * 44100), b = std::min(frames, static_cast<size_t>(to * 44100));
  if (a >= b) return -1;
  double sum = 0;
  for (size_t i = a; i < b; ++i) {
    int16_t s;
    std::memcpy(&s, wav.data() + 44 + 4 * i, 2);
    sum += (s / 32768.0) * (s / 32768.0);
  }
  return std::sqrt(sum / static_cast<double>(b - a));
}

class IntroAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(app.File("resources"));
    fs::create_directories(app.File("streaming"));
    fs::copy_file(gctest::BinaryDir() + "/sample_app/resources/py4a.bytes",
                  app.File("resources/py4a.bytes"));
    fs::copy_file(gctest::SourceDir() + "/tests/data/tone.ogg",
                  app.File("resources/login_music.ogg"));
    fs::copy_file(gctest::SourceDir() + "/tests/data/tiny.mp4", app.File("streaming/start.mp4"));
  }
  gctest::ProcessResult Run(const std::string& out) {
    return gctest::RunProcess({gctest::GchostPath(), "--app", app.path(), "--data", data.path(),
                               "--frames", "48", "--frame-ms", "125", "--audio-out",
                               data.File(out)});
  }
  gctest::TempDir app, data;
};

TEST_F(IntroAudioTest, TheFirstRunPlaysTheVideoThenTheChainStartsTheMusic) {
  auto first = Run("first.wav");
  ASSERT_EQ(first.exit_code, 0) << first.out;
  std::string log = data.Read("gc_output.txt");
  EXPECT_EQ(log.find("intro video"), std::string::npos) << log;  // no failure of the intro
  EXPECT_EQ(data.Read("audio_config.json"), R"({"enable_music":1,"enable_sound":1})");
  std::string wav = data.Read("first.wav");
  ASSERT_GT(wav.size(), 44u + 4 * 44100 * 5);  // 6 s of frames
  // Silent while the 1 s video plays, then the music fading in.
  EXPECT_EQ(Rms(wav, 0, 0.9), 0);
  double early = Rms(wav, 2, 3), late = Rms(wav, 5, 6);
  EXPECT_GT(early, 0.002);
  EXPECT_GT(late, early * 1.5);

  auto second = Run("second.wav");  // the marker exists: no video, the music at once
  ASSERT_EQ(second.exit_code, 0) << second.out;
  EXPECT_GT(Rms(data.Read("second.wav"), 0.5, 0.9), 0.0005);
}

TEST_F(IntroAudioTest, WithoutTheAudioOptionNothingIsWritten) {
  auto r = gctest::RunProcess({gctest::GchostPath(), "--app", app.path(), "--data", data.path(),
                               "--frames", "20", "--frame-ms", "125"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  for (auto& e : fs::directory_iterator(data.path())) EXPECT_NE(e.path().extension(), ".wav");
}

}  // namespace

namespace {

// The line of out that starts with prefix, without it ("" when none).
std::string LineAfter(const std::string& out, const std::string& prefix) {
  size_t at = out.find(prefix);
  if (at == std::string::npos) return "";
  at += prefix.size();
  return out.substr(at, out.find('\n', at) - at);
}

TEST_F(IntroAudioTest, ScriptsReachSoundVideoAndTheSeededRandomNumbers) {
  auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> argv = {
        gctest::GchostPath(),
        "--app",
        app.path(),
        "--data",
        data.path(),
        "--frames",
        "20",
        "--frame-ms",
        "125",
        "--script",
        gctest::SourceDir() + "/tests/e2e/scripts/presentation_probe.py"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    auto r = gctest::RunProcess(argv);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return r.out;
  };
  std::string seeded = run({"--seed", "5"});
  EXPECT_EQ(LineAfter(seeded, "probe: music "), "True True") << seeded;
  EXPECT_EQ(LineAfter(seeded, "probe: video player "), "True");
  EXPECT_EQ(LineAfter(seeded, "probe: login music "), "True");
  std::string numbers = LineAfter(seeded, "probe: random ");
  ASSERT_FALSE(numbers.empty()) << seeded;
  EXPECT_EQ(LineAfter(run({"--seed", "5"}), "probe: random "), numbers);
  EXPECT_NE(LineAfter(run({"--seed", "6"}), "probe: random "), numbers);
  // Without a seed on the virtual clock: the same fixed sequence each run.
  std::string fixed = LineAfter(run({}), "probe: random ");
  EXPECT_EQ(LineAfter(run({}), "probe: random "), fixed);
}

}  // namespace
