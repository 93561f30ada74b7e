// The component on "AudioPlayer" that plays the looping main music with its fade-in, a
// layered addition track, and sound effects with optional cooldowns; the saved switches.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/loaded_assets.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"

namespace host {

struct AudioConfig {
  int32_t enable_music = 1;
  int32_t enable_sound = 1;
};

// One loaded clip, shared by every id loaded from its archive path.
class GCAudioResource {
 public:
  std::string path;
  engine::WeakRef<engine::AudioClip> clip;
  engine::WeakRef<engine::AssetBundle> ab;
  int32_t ref_cnt = 0;
  // At 0 the archive closes, taking the clip with it.
  void DecRef();
};

class GCAudio : public engine::Component {
 public:
  static constexpr const char* kConfigFile = "/audio_config.json";
  static constexpr float kLoginFadeSeconds = 10;

  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;

  // Loads the switches (writing the defaults when there is no file) and starts the login
  // music. A file that is not JSON raises, leaving the defaults.
  void Init();
  void SaveConfig() const;
  bool EnableMusic() const { return audio_config.enable_music != 0; }
  void SetEnableMusic(bool on);
  bool EnableSound() const { return audio_config.enable_sound != 0; }
  void SetEnableSound(bool on);
  bool EnableEffectCD() const { return enable_effect_cd; }
  void SetEnableEffectCD(bool on);

  void SyncLoad(int32_t id, const std::string& path);
  void Unload(int32_t id);
  engine::AudioSource* PlayLoginMusic();
  engine::AudioSource* PlayMainMusic(int32_t id);
  engine::AudioSource* PlayAdditionMusic(int32_t id, float fade_time);
  void StopAdditionMusic(float fade_time);
  void PlaySound(int32_t id);
  float PlaySoundLoop(int32_t id);
  void StopSound(int32_t id);

  // The number of ids using the clip of an archive path (0 when not loaded).
  int32_t PathRefCount(const std::string& path) const;
  bool IsCoolingDown(int32_t id) const { return sound_effect_cd.count(id) != 0; }
  // The second callback's sweep of expired cooldowns.
  void CheckEffectCD();

  std::map<int32_t, std::shared_ptr<GCAudioResource>> audio_dict;
  std::map<int32_t, float> sound_effect_cd;
  std::map<int32_t, engine::WeakRef<engine::AudioSource>> effect_dict;
  std::vector<int32_t> expire_ids;
  engine::WeakRef<engine::AudioSource> main_music;
  engine::WeakRef<engine::AudioSource> addition_music;
  bool play_addition_music = false;
  AudioConfig audio_config;
  float main_music_fade_time = 0;
  float main_music_fade_max_time = 0;
  float addition_music_fade_time = 0;
  float addition_music_fade_max_time = 0;
  bool enable_effect_cd = false;
  // Whether the UI toolkit plays its own interface sounds (follows enable_sound at Init).
  bool ui_sound_on = true;

 private:
  std::shared_ptr<const engine::AudioData> ClipOf(int32_t id) const;
  engine::AudioSource* EffectSource(int32_t id);
  void SweepOn(bool on);
  void ReleaseId(int32_t id);

  // The built-in login music stays decoded while its source may play it.
  std::shared_ptr<const engine::AudioData> login_clip_;
};

}  // namespace host
