// Line renderers: a polyline of world positions with width, colour and material, drawn by
// the stand-in only as data that tests and snapshots read.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/math/types.h"

namespace engine {

class Material;

class LineRenderer : public Component {
 public:
  int positionCount() const { return static_cast<int>(positions_.size()); }
  // Keeps the first positions; new ones start at the origin.
  void SetPositionCount(int n) { positions_.resize(n < 0 ? 0 : static_cast<size_t>(n)); }
  // Raises std::out_of_range outside 0 .. positionCount() - 1.
  void SetPosition(int index, Vector3 p) { positions_.at(static_cast<size_t>(index)) = p; }
  Vector3 GetPosition(int index) const { return positions_.at(static_cast<size_t>(index)); }

  float startWidth = 1, endWidth = 1;
  Color startColor{1, 1, 1, 1}, endColor{1, 1, 1, 1};
  Material* material = nullptr;
  bool useWorldSpace = true;

 private:
  std::vector<Vector3> positions_ = std::vector<Vector3>(2, Vector3(0));
};

}  // namespace engine
