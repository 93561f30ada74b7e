// A mesh: vertices, texture coordinates, vertex colours and a triangle index list. The
// stand-in draws nothing, so a mesh is its arrays, which tests read back.
#pragma once

#include <string>
#include <vector>

#include "engine/math/types.h"
#include "engine/render/asset.h"

namespace engine {

class Mesh : public Asset {
 public:
  explicit Mesh(std::string name = "") : Asset(std::move(name)) {}

  const std::vector<Vector3>& vertices() const { return vertices_; }
  const std::vector<Vector2>& uv() const { return uv_; }
  const std::vector<Color>& colors() const { return colors_; }
  const std::vector<int>& triangles() const { return triangles_; }
  void SetVertices(std::vector<Vector3> v) { vertices_ = std::move(v); }
  void SetUV(std::vector<Vector2> uv) { uv_ = std::move(uv); }
  void SetColors(std::vector<Color> c) { colors_ = std::move(c); }
  // Raises std::invalid_argument when the count is not a multiple of 3 or an index does
  // not name a vertex.
  void SetTriangles(std::vector<int> t);
  int vertexCount() const { return static_cast<int>(vertices_.size()); }

 private:
  std::vector<Vector3> vertices_;
  std::vector<Vector2> uv_;
  std::vector<Color> colors_;
  std::vector<int> triangles_;
};

}  // namespace engine
