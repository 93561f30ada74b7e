// The asset kinds an archive holds besides textures and templates: raw bytes (text
// assets), JSON data assets and audio clips.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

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

class AudioClip : public Asset {
 public:
  AudioClip(std::string name, float length, int frequency, int channels)
      : Asset(std::move(name)), length_(length), frequency_(frequency), channels_(channels) {}
  // Seconds.
  float length() const { return length_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }

 private:
  float length_;
  int frequency_;
  int channels_;
};

}  // namespace engine
