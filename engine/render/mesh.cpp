/*
 * Checks a whole triangle list before storing it, so a throw leaves the old list; vertices must be
 * set first.
 */
#include "engine/render/mesh.h"

#include <stdexcept>

namespace engine {

void Mesh::SetTriangles(std::vector<int> t) {
  if (t.size() % 3 != 0) throw std::invalid_argument("a triangle list needs 3 indices each");
  for (int i : t)
    if (i < 0 || i >= vertexCount())
      throw std::invalid_argument("triangle index " + std::to_string(i) + " names no vertex");
  triangles_ = std::move(t);
}

}  // namespace engine
