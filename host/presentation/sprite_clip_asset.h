// Reads a sprite clip asset from an archive: a data asset listing clips of frames (material
// index, vertices, texture coordinates) and the names of the materials, which are assets of
// the same archive.
#pragma once

#include <memory>
#include <string>

#include "engine/assets/asset_bundle.h"
#include "host/presentation/gc_sprite_animation.h"

namespace host {

// Null with a warning in the log when the archive has no such data asset or it is not a
// clip asset. A material name the archive lacks leaves that slot empty (frames using it keep
// the renderer's material).
std::shared_ptr<GCSpriteAnimationAsset> LoadSpriteAnimationAsset(engine::AssetBundle& ab,
                                                                 const std::string& name);

}  // namespace host
