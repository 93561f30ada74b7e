// The built-in unit meshes templates name: "Quad" (XY plane, facing -z), "Plane" (XZ plane,
// facing +y) and "Cube", each centred on the origin, made once and kept for the run.
#pragma once

#include <string>

#include "engine/render/mesh.h"

namespace engine {

// Null for any other name.
Mesh* BuiltinMesh(const std::string& name);

}  // namespace engine
