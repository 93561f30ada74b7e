// Materials stored in asset archives: a JSON object with an optional "shader" name,
// "colors" (property -> [r, g, b] or [r, g, b, a]), "floats" (property -> number) and
// "textures" (property -> texture asset name).
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/render/material.h"

namespace engine {

// Raises ArchiveError when the description is not of that shape.
std::unique_ptr<Material> MakeMaterial(const std::string& name, const nlohmann::json& j);

}  // namespace engine
