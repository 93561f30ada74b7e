// GCAudio on the manual clock: the saved switches, the login fade heard in the output,
// clips shared by archive path, cooldowns, the addition track and bounded effect sources.
#include <gtest/gtest.h>

#include "tests/presentation/presentation_fixture.h"

namespace {

class GCAudioTest : public gctest::PresentationFixture {
 protected:
  void LoginMusic(float value = 0.5f) {
    app.Write("resources/login_music.wav", gctest::ConstantWav(value, 44100));
  }
  // An archive "<name>.ab" holding one clip of `seconds` at `value`.
  void Clip(const std::string& name, float seconds, float value = 0.5f) {
    MakeArchive(name + ".ab",
                {{name + ".wav", gctest::ConstantWav(value, static_cast<int>(44100 * seconds))}});
  }
};

TEST_F(GCAudioTest, WithoutSettingsInitWritesTheDefaultsAndFadesTheLoginMusicInOverTenSeconds) {
  LoginMusic();
  OpenOutput();
  audio->Init();
  EXPECT_EQ(data.Read("audio_config.json"), R"({"enable_music":1,"enable_sound":1})");
  Frames(100);
  std::vector<float> left = Heard();
  // Frame k plays at volume k / 80 (the volume is set before the time left shrinks), up to
  // 79 / 80 at the 80th frame, where it stays.
  for (int k : {0, 1, 40, 79, 80, 99}) {
    float volume = std::min(k, 79) / 80.f;
    EXPECT_NEAR(MidFrame(left, k), 0.5f * volume, 2e-3) << "frame " << k;
  }
}

TEST_F(GCAudioTest, SavedSwitchesDecideTheLoginMusic) {
  struct Case {
    const char* config;
    bool plays;
    bool raises;
  };
  const Case cases[] = {
      {R"({"enable_music":0,"enable_sound":1})", false, false},
      {R"({"enable_music":1,"enable_sound":0})", true, false},
      {"", true, false},           // parses to nothing: the defaults
      {"{not json", false, true},  // an error for the start-up guard; no music
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    audio->main_music = nullptr;
    LoginMusic();
    data.Write("audio_config.json", c.config);
    if (c.raises) {
      EXPECT_ANY_THROW(audio->Init());
    } else {
      audio->Init();
    }
    EXPECT_EQ(audio->main_music.GetLive() != nullptr, c.plays);
    EXPECT_EQ(data.Read("audio_config.json"), c.config);  // reading never rewrites it
    if (!c.plays) {
      EXPECT_EQ(audio->PlayLoginMusic() != nullptr, c.raises);
    }
  }
}

TEST_F(GCAudioTest, IdsOnOnePathShareTheClipUntilTheLastIsUnloaded) {
  Clip("click", 0.5f);
  int before = OpenArchives();
  audio->SyncLoad(1, "click.ab");
  audio->SyncLoad(2, "click.ab");
  EXPECT_EQ(audio->PathRefCount("click.ab"), 2);
  EXPECT_EQ(OpenArchives(), before + 1);
  audio->Unload(1);
  EXPECT_EQ(audio->PathRefCount("click.ab"), 1);
  EXPECT_EQ(OpenArchives(), before + 1);
  EXPECT_NE(audio->PlaySoundLoop(2), 0.f);  // the clip is still there
  audio->Unload(2);
  EXPECT_EQ(audio->PathRefCount("click.ab"), 0);
  EXPECT_EQ(OpenArchives(), before);
  EXPECT_EQ(audio->PlaySoundLoop(2), 0.f);
}

TEST_F(GCAudioTest, RemappingAnIdReleasesItsOldClip) {
  Clip("a", 0.5f);
  Clip("b", 0.5f);
  int before = OpenArchives();
  audio->SyncLoad(1, "a.ab");
  audio->SyncLoad(2, "b.ab");
  audio->SyncLoad(1, "b.ab");  // 1 moves to b's shared clip
  EXPECT_EQ(audio->PathRefCount("a.ab"), 0);
  EXPECT_EQ(audio->PathRefCount("b.ab"), 2);
  EXPECT_EQ(OpenArchives(), before + 1);
  audio->SyncLoad(2, "a.ab");  // 2 moves to a freshly opened a
  EXPECT_EQ(audio->PathRefCount("b.ab"), 1);
  EXPECT_EQ(audio->PathRefCount("a.ab"), 1);
  audio->Unload(1);
  audio->Unload(2);
  EXPECT_EQ(OpenArchives(), before);
}

TEST_F(GCAudioTest, ACooldownBlocksTheReplayUntilTheSweepPassesItsEnd) {
  for (bool cd : {true, false}) {
    SCOPED_TRACE(cd ? "cooldown on" : "cooldown off");
    Clip(cd ? "hit_cd" : "hit", 1.f, 0.25f);
    audio->SyncLoad(7, cd ? "hit_cd.ab" : "hit.ab");
    audio->SetEnableEffectCD(cd);
    OpenOutput();
    audio->PlaySound(7);
    Frames(1);
    audio->PlaySound(7);
    Frames(1);
    std::vector<float> left = Heard();
    EXPECT_NEAR(MidFrame(left, 0), 0.25f, 2e-3);
    EXPECT_NEAR(MidFrame(left, 1), cd ? 0.25f : 0.5f, 2e-3);
    EXPECT_EQ(audio->IsCoolingDown(7), cd);
    Frames(24);  // 3 s: past the end of 1 s, and the sweeps that follow it
    EXPECT_FALSE(audio->IsCoolingDown(7));
    Frames(16);
    EXPECT_TRUE(host::GCTime::Instance().SecondCallback().empty());  // the sweep left
    audio->Unload(7);
  }
}

TEST_F(GCAudioTest, TheAdditionTrackFollowsTheMainMusicAndFades) {
  Clip("main", 4.f);
  Clip("drums", 4.f);
  audio->SyncLoad(1, "main.ab");
  audio->SyncLoad(2, "drums.ab");
  EXPECT_EQ(audio->PlayAdditionMusic(2, 1), nullptr);  // no main music
  audio->PlayMainMusic(1);
  Frames(4);
  engine::AudioSource* add = audio->PlayAdditionMusic(2, 0);
  ASSERT_NE(add, nullptr);
  EXPECT_FLOAT_EQ(add->time(), audio->main_music.GetLive()->time());
  EXPECT_FLOAT_EQ(audio->addition_music_fade_max_time, 0.1f);  // 0 becomes 0.1 s
  Frames(1);
  EXPECT_FLOAT_EQ(add->volume(), 1.f);
  audio->StopAdditionMusic(2);
  Frames(8);
  EXPECT_FLOAT_EQ(add->volume(), 0.5f);
  Frames(8);
  EXPECT_FLOAT_EQ(add->volume(), 0.f);
  EXPECT_TRUE(add->isPlaying());  // faded out, not stopped
  Frames(2);
  EXPECT_FLOAT_EQ(add->volume(), 0.f);
}

TEST_F(GCAudioTest, StopAndPlayReuseOneSourcePerEffect) {
  Clip("loop", 0.5f);
  audio->SyncLoad(3, "loop.ab");
  int before = SourceCount();
  for (int i = 0; i < 20; ++i) {
    audio->PlaySoundLoop(3);
    audio->StopSound(3);
    audio->PlaySound(3);
    audio->StopSound(3);
  }
  EXPECT_EQ(SourceCount(), before + 1);
  audio->PlaySoundLoop(3);
  EXPECT_TRUE(audio->effect_dict[3].GetLive()->isPlaying());
}

TEST_F(GCAudioTest, SwitchesOffStopWhatPlays) {
  LoginMusic();
  Clip("fx", 2.f);
  audio->SyncLoad(4, "fx.ab");
  audio->Init();
  audio->PlaySoundLoop(4);
  audio->SetEnableSound(false);
  EXPECT_FALSE(audio->effect_dict[4].GetLive()->isPlaying());
  EXPECT_TRUE(audio->main_music.GetLive()->isPlaying());
  audio->SetEnableMusic(false);
  EXPECT_FALSE(audio->main_music.GetLive()->isPlaying());
  audio->SetEnableMusic(true);  // restarts nothing
  EXPECT_FALSE(audio->main_music.GetLive()->isPlaying());
}

}  // namespace
