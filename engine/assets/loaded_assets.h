// The asset kinds an archive holds besides textures and templates: raw bytes (text
// assets), JSON data assets and audio clips.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/audio/audio_data.h"
#include "engine/render/asset.h"

namespace engine {

class BytesAsset : public Asset {
 public:
  BytesAsset(std::string name, std::vector<uint8_t> bytes)
      : Asset(std::move(name)), bytes_(std::move(bytes)) {}
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }

 private:
  std::vector<uint8_t> bytes_;
};

// Named fields for play templates and layouts, kept as the JSON object they were built from.
class DataAsset : public Asset {
 public:
  DataAsset(std::string name, nlohmann::json fields);
  ~DataAsset() override;
  const nlohmann::json& fields() const { return *fields_; }

 private:
  std::unique_ptr<nlohmann::json> fields_;
};

// A sound asset: its decoded samples, shared with the audio sources that play it (they hold
// them weakly, so unloading the clip silences them).
class AudioClip : public Asset {
 public:
  AudioClip(std::string name, std::shared_ptr<const AudioData> data)
      : Asset(std::move(name)), data_(std::move(data)) {}
  AudioClip(std::string name, float length, int frequency, int channels)
      : AudioClip(std::move(name), AudioData::Silence(length, frequency, channels)) {}
  // Seconds.
  float length() const { return data_->length(); }
  int frequency() const { return data_->frequency; }
  int channels() const { return data_->channels; }
  const std::shared_ptr<const AudioData>& data() const { return data_; }
  // The samples are decoded when the archive loads the clip; kept for the callers' order.
  bool LoadAudioData() { return true; }

 private:
  std::shared_ptr<const AudioData> data_;
};

}  // namespace engine
