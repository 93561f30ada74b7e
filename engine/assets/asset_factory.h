// Makes the engine asset of one archive entry from its bytes, by kind: templates and data
// from JSON, textures from PNG (size; pixels when drawn), audio clips from WAV or Ogg bytes (or
// a JSON description of a silent clip).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/archive_reader.h"
#include "engine/render/asset.h"

namespace engine {

// Raises ArchiveError when the bytes are not a valid asset of the item's kind.
std::unique_ptr<Asset> MakeAsset(const ArchiveItem& item, std::vector<uint8_t> bytes);

}  // namespace engine
