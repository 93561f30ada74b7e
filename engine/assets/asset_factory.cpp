/*
 * Turns the bytes of one archive entry into a new asset that the caller owns, choosing the decoder
 * by the entry's kind. Content is checked before the asset is built, so a bad shape raises
 * ArchiveError and no half-made asset gets out. The JSON kinds go through ParseJson first, while
 * text is taken as it is, with no check.
 */
#include "engine/assets/asset_factory.h"

#include <nlohmann/json.hpp>

#include "engine/assets/loaded_assets.h"
#include "engine/assets/material_asset.h"
#include "engine/assets/object_tree.h"
#include "engine/assets/prefab.h"
#include "engine/render/texture.h"

namespace engine {

namespace {
// With exceptions turned off, the parser returns a discarded value for bad input, which is turned
// into an ArchiveError like the other content faults.
nlohmann::json ParseJson(const std::vector<uint8_t>& bytes) {
  nlohmann::json j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (j.is_discarded()) throw ArchiveError("its content is not valid JSON");
  return j;
}
}  // namespace

std::unique_ptr<Asset> MakeAsset(const ArchiveItem& item, std::vector<uint8_t> bytes) {
  switch (item.kind) {
    case AssetKind::kText:
      return std::make_unique<BytesAsset>(item.name, std::move(bytes));
    case AssetKind::kPrefab: {
      nlohmann::json j = ParseJson(bytes);
      // Must come before the Prefab is made: building the tree later walks "components" and
      // "children" without testing their types again.
      ObjectTree::Validate(j);
      return std::make_unique<Prefab>(item.name, std::move(j));
    }
    case AssetKind::kData: {
      nlohmann::json j = ParseJson(bytes);
      if (!j.is_object()) throw ArchiveError("a data asset is not a JSON object");
      return std::make_unique<DataAsset>(item.name, std::move(j));
    }
    case AssetKind::kTexture: {
      int w = 0, h = 0;
      if (!PngSize(bytes, &w, &h)) throw ArchiveError("its content is not a PNG image");
      auto texture = std::make_unique<Texture>(item.name, w, h);
      // The bytes are moved out here, so the size has to be read from them first.
      texture->SetEncoded(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
      return texture;
    }
    case AssetKind::kAudio: {
      if (LooksLikeEncodedAudio(bytes)) {
        std::string why;
        std::shared_ptr<AudioData> data = DecodeAudio(bytes, &why);
        if (!data) throw ArchiveError("an audio clip cannot be decoded: " + why);
        return std::make_unique<AudioClip>(item.name, std::move(data));
      }
      nlohmann::json j = ParseJson(bytes);
      // {"length": 2.5} gives 2.5 silent seconds at 44100 with one channel; a length of 0 passes,
      // -1 does not.
      if (!j.is_object() || !j.contains("length") || !j["length"].is_number() ||
          j["length"].get<double>() < 0)
        throw ArchiveError("an audio clip has no valid length");
      int freq = j.value("frequency", 44100);
      int channels = j.value("channels", 1);
      return std::make_unique<AudioClip>(item.name, j["length"].get<float>(), freq, channels);
    }
    case AssetKind::kMaterial:
      return MakeMaterial(item.name, ParseJson(bytes));
  }
  // Reached only when kind holds a value outside the cases above, since each of them returns or
  // throws.
  throw ArchiveError("unknown asset kind");
}

}  // namespace engine
