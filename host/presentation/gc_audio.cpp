/*
 * Plays music and sound effects through audio sources that are added to this object when first
 * needed and then reused. Clips are loaded per id and shared by archive path with a hand-kept
 * count, so an id must go through SyncLoad before it can be played. Init reads the saved switches
 * and starts the login track silently; OnUpdate then moves the volumes of the main and the
 * addition track along their fades. Effect cooldowns are kept as end times and cleared by a sweep
 * hooked to the clock's second callback only while it is needed.
 */
#include "host/presentation/gc_audio.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/core/application.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "host/assets/gc_prefab.h"
#include "host/frame/error.h"
#include "host/frame/gc_io.h"
#include "host/frame/gc_time.h"

namespace host {

namespace {
// Only the address is used: together with the component it identifies the sweep, so that a
// delegate built later can remove one built earlier.
const char kSweepTag = 0;

bool NearlyZero(float v) {
  return std::fabs(v) < 1e-6f;
}

std::string ConfigPath() {
  return engine::Application::Instance().persistentDataPath() + GCAudio::kConfigFile;
}

// The built-in resource "login_music" decoded; null (with a log line) when it is missing
// or not audio.
std::shared_ptr<const engine::AudioData> LoadLoginClip() {
  std::unique_ptr<engine::TextAsset> res;
  // The names are tried in order and the first one that loads is used.
  for (const char* name : {"login_music", "login_music.ogg", "login_music.wav"})
    if ((res = engine::Resources::Load(name))) break;
  if (!res) {
    GCIO::Instance().WriteLine("GE_EXC the built-in audio 'login_music' is missing");
    return nullptr;
  }
  std::string why;
  std::shared_ptr<const engine::AudioData> data = engine::DecodeAudio(res->bytes(), &why);
  engine::Resources::Release(std::move(res));
  if (!data)
    GCIO::Instance().WriteLine("GE_EXC the built-in audio 'login_music' cannot be decoded: " + why);
  return data;
}
}  // namespace

// ref_cnt counts ids and is separate from the shared_ptr's own count, which local copies also
// raise. Every id added to audio_dict needs exactly one increment.
void GCAudioResource::DecRef() {
  if (--ref_cnt > 0) return;
  if (engine::AssetBundle* b = ab.GetLive()) b->Unload(true);
  ab = nullptr;
}

void GCAudio::OnCreate() {
  engine::SceneManager::Instance().DontDestroyOnLoad(gameObject());
  audio_dict.clear();
}

// Takes the sweep off the clock, which outlasts this component.
void GCAudio::OnDestroy() {
  SweepOn(false);
}

void GCAudio::Init() {
  sound_effect_cd.clear();
  effect_dict.clear();
  expire_ids.clear();
  // Reset before the file is read, so an error below leaves both switches on. It also leaves Init
  // before ui_sound_on is set and the login music starts.
  audio_config = AudioConfig{};
  std::string path = ConfigPath();
  if (std::filesystem::exists(path)) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // With exceptions turned off, bad text yields a discarded value, which is what tells blank
    // files from broken ones below.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
      // Blank text reads as nothing, like an empty object.
      if (text.find_first_not_of(" \t\r\n") != std::string::npos)
        throw Error("The audio settings '" + path + "' are not JSON.");
    } else if (j.is_object()) {
      // A missing key or a value that is not a number keeps the default of 1. JSON true and false
      // are not numbers here, hence the 0 and 1 that SaveConfig writes.
      auto get = [&](const char* key, int32_t& out) {
        if (j.contains(key) && j[key].is_number()) out = j[key].get<int32_t>();
      };
      get("enable_music", audio_config.enable_music);
      get("enable_sound", audio_config.enable_sound);
    }
  } else {
    SaveConfig();
  }
  ui_sound_on = audio_config.enable_sound != 0;
  PlayLoginMusic();
}

void GCAudio::SaveConfig() const {
  std::string path = ConfigPath();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "{\"enable_music\":" << audio_config.enable_music
      << ",\"enable_sound\":" << audio_config.enable_sound << "}";
  if (!out) throw Error("Failed to write the audio settings '" + path + "'.");
}

// Changes the switch in memory only; SaveConfig makes it last. Switching on does not restart what
// was stopped.
void GCAudio::SetEnableMusic(bool on) {
  audio_config.enable_music = on ? 1 : 0;
  if (on) return;
  if (auto* s = main_music.GetLive()) s->Stop();
  if (auto* s = addition_music.GetLive()) s->Stop();
}

void GCAudio::SetEnableSound(bool on) {
  audio_config.enable_sound = on ? 1 : 0;
  if (on) return;
  for (auto& [id, ref] : effect_dict)
    if (auto* s = ref.GetLive()) s->Stop();
}

// Switching off also forgets running cooldowns, so every effect can be played again at once.
void GCAudio::SetEnableEffectCD(bool on) {
  enable_effect_cd = on;
  if (on) return;
  sound_effect_cd.clear();
  SweepOn(false);
}

// Removes the sweep before adding it, so repeated calls with true leave one subscription, not
// several. The weak reference turns a late call into nothing.
void GCAudio::SweepOn(bool on) {
  engine::WeakRef<engine::Component> self(this);
  EmptyDelegate sweep = EmptyDelegate::Of(this, &kSweepTag, [self] {
    if (auto* c = self.GetLive()) static_cast<GCAudio*>(c)->CheckEffectCD();
  });
  GCTime& t = GCTime::Instance();
  EmptyDelegate d = t.SecondCallback() - sweep;
  if (on) d += sweep;
  t.SetSecondCallback(d);
}

void GCAudio::CheckEffectCD() {
  // Unhooks itself once nothing is cooling down; the next PlaySound with cooldowns on hooks it
  // again.
  if (sound_effect_cd.empty()) {
    SweepOn(false);
    return;
  }
  auto now = static_cast<float>(GCTime::Instance().ClientUpSecond());
  // Expired ids are collected first and erased afterwards, since erasing inside the loop would
  // invalidate its iterator.
  expire_ids.clear();
  for (auto& [id, end] : sound_effect_cd)
    if (end < now) expire_ids.push_back(id);
  for (int32_t id : expire_ids) sound_effect_cd.erase(id);
}

std::shared_ptr<const engine::AudioData> GCAudio::ClipOf(int32_t id) const {
  auto it = audio_dict.find(id);
  if (it == audio_dict.end()) return nullptr;
  engine::AudioClip* clip = it->second->clip.GetLive();
  return clip ? clip->data() : nullptr;
}

int32_t GCAudio::PathRefCount(const std::string& path) const {
  // Ids with the same path share one resource, so the first match already carries the full count.
  for (auto& [id, res] : audio_dict)
    if (res->path == path) return res->ref_cnt;
  return 0;
}

void GCAudio::ReleaseId(int32_t id) {
  auto it = audio_dict.find(id);
  if (it == audio_dict.end()) return;
  // The local copy keeps the resource alive after its map entry is gone, until DecRef has
  // finished.
  std::shared_ptr<GCAudioResource> res = it->second;
  audio_dict.erase(it);
  res->DecRef();
}

// Points id at the clip of path, reusing a loaded one where possible. The id's previous clip is
// released only once the new one is at hand, so a failed load leaves the old one in place.
void GCAudio::SyncLoad(int32_t id, const std::string& path) {
  for (auto& [other, res] : audio_dict) {
    if (res->path != path) continue;
    if (other == id) return;  // already this clip: the count stays as it is
    std::shared_ptr<GCAudioResource> shared = res;
    // If ids 1 and 2 already share this path and 2 is loaded again, the count goes from 2 to 1 and
    // back to 2. It cannot reach 0 here because the other id still holds its share.
    ReleaseId(id);
    ++shared->ref_cnt;
    audio_dict[id] = shared;
    return;
  }
  engine::AssetBundle* ab = GCPrefab::Instance().LoadGfxAB(path);
  if (!ab) return;
  engine::AudioClip* last = nullptr;
  for (engine::Asset* a : ab->LoadAllAssets())
    if (auto* clip = dynamic_cast<engine::AudioClip*>(a)) {
      clip->LoadAudioData();
      // When an archive has several clips, all get their data loaded but the last one is played.
      last = clip;
    }
  if (!last) {
    // Nothing in it to play: it stays closed.
    ab->Unload(true);
    return;
  }
  ReleaseId(id);
  auto res = std::make_shared<GCAudioResource>();
  res->path = path;
  res->clip = last;
  res->ab = ab;
  res->ref_cnt = 1;
  audio_dict[id] = res;
}

void GCAudio::Unload(int32_t id) {
  ReleaseId(id);
}

engine::AudioSource* GCAudio::PlayLoginMusic() {
  // With music off nothing starts, and the result is the existing source or null.
  if (!EnableMusic()) return main_music.GetLive();
  if (!login_clip_) login_clip_ = LoadLoginClip();
  engine::AudioSource* s = main_music.GetLive();
  if (!s) main_music = s = gameObject()->AddComponent<engine::AudioSource>();
  s->SetClip(login_clip_);
  s->loop = true;
  s->SetVolume(0);
  s->Play();
  // Equal values mean the fade is at its beginning, which matches the volume of 0 set above.
  main_music_fade_time = main_music_fade_max_time = kLoginFadeSeconds;
  return s;
}

// Does not consult EnableMusic(), unlike PlayLoginMusic, so a caller that honours the switch has
// to ask first.
engine::AudioSource* GCAudio::PlayMainMusic(int32_t id) {
  std::shared_ptr<const engine::AudioData> clip = ClipOf(id);
  if (!clip) return nullptr;
  engine::AudioSource* s = main_music.GetLive();
  if (!s) main_music = s = gameObject()->AddComponent<engine::AudioSource>();
  s->SetClip(clip);
  s->loop = true;
  s->SetVolume(1);
  s->Play();
  return s;
}

engine::AudioSource* GCAudio::PlayAdditionMusic(int32_t id, float fade_time) {
  std::shared_ptr<const engine::AudioData> clip = ClipOf(id);
  engine::AudioSource* main = main_music.GetLive();
  if (!clip || !main) return nullptr;
  engine::AudioSource* s = addition_music.GetLive();
  if (!s) addition_music = s = gameObject()->AddComponent<engine::AudioSource>();
  s->SetClip(clip);
  s->loop = true;
  // Starts at the main track's position so that the two layers run in step; this is why a main
  // source is required.
  s->SetTime(main->time());
  s->Play();
  // OnUpdate divides by the fade length and skips a fade with no time left, so 0 becomes a short
  // fade instead.
  if (NearlyZero(fade_time)) fade_time = 0.1f;
  addition_music_fade_time = addition_music_fade_max_time = fade_time;
  play_addition_music = true;
  return s;
}

void GCAudio::StopAdditionMusic(float fade_time) {
  if (!addition_music.GetLive() || !play_addition_music) return;
  if (NearlyZero(fade_time)) fade_time = 0.1f;
  // The negative maximum marks a fade-out. For 2 seconds it is -2 while the time runs from 2 to 0,
  // so halfway the volume is 1 / 2 = 0.5. The source is not stopped and goes on looping silently.
  addition_music_fade_max_time = -fade_time;
  addition_music_fade_time = fade_time;
  play_addition_music = false;
}

engine::AudioSource* GCAudio::EffectSource(int32_t id) {
  // Each id has its own source, so stopping one effect leaves the others playing.
  engine::AudioSource* s = effect_dict[id].GetLive();
  if (!s) effect_dict[id] = s = gameObject()->AddComponent<engine::AudioSource>();
  return s;
}

void GCAudio::PlaySound(int32_t id) {
  if (IsCoolingDown(id)) return;
  std::shared_ptr<const engine::AudioData> clip = ClipOf(id);
  if (!clip) return;
  if (enable_effect_cd) {
    SweepOn(true);
    // The cooldown lasts as long as the clip: 2.5 seconds started at 100 ends at 102.5, and the id
    // stays blocked until the first sweep that reads a later time.
    sound_effect_cd[id] = static_cast<float>(GCTime::Instance().ClientUpSecond()) + clip->length();
  }
  EffectSource(id)->PlayOneShot(clip);
}

// Ignores cooldowns and starts none. The result is the clip's length in seconds, or 0 when the id
// has no clip.
float GCAudio::PlaySoundLoop(int32_t id) {
  std::shared_ptr<const engine::AudioData> clip = ClipOf(id);
  engine::AudioSource* s = EffectSource(id);
  if (!clip) return 0;
  s->SetClip(clip);
  s->loop = true;
  s->Play();
  return clip->length();
}

void GCAudio::StopSound(int32_t id) {
  auto it = effect_dict.find(id);
  if (it == effect_dict.end()) return;
  // The stopped source stays recorded and is played again by the next play of the id.
  if (auto* s = it->second.GetLive()) s->Stop();
  // Ends the cooldown too, so the effect can be played again straight away.
  sound_effect_cd.erase(id);
}

void GCAudio::OnUpdate() {
  float dt = engine::Time::DeltaTime();
  if (auto* s = main_music.GetLive(); s && main_music_fade_time > 0) {
    // With 4 of 10 seconds left the volume is 1 - 0.4 = 0.6.
    s->SetVolume(1 - main_music_fade_time / main_music_fade_max_time);
    main_music_fade_time = std::max(0.f, main_music_fade_time - dt);
  }
  if (auto* s = addition_music.GetLive(); s && s->isPlaying() && addition_music_fade_time > 0) {
    // The time drops before the volume is set, so the last step lands on exactly 1 or 0. A source
    // that is not playing keeps its fade where it is.
    addition_music_fade_time = std::max(0.f, addition_music_fade_time - dt);
    if (addition_music_fade_max_time > 0)
      s->SetVolume(1 - addition_music_fade_time / addition_music_fade_max_time);
    else
      s->SetVolume(addition_music_fade_time / -addition_music_fade_max_time);
  }
}

}  // namespace host
