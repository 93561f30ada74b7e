/*
 * Builds the quad, plane and cube from lists of square faces, each mesh on the first request for
 * its name. Make() gathers the faces through AddFace() and hands the arrays to a new white mesh. A
 * function-local static keeps the pointer, so later calls return the same object.
 */
#include "engine/render/primitives.h"

#include <array>

namespace engine {

namespace {
// Appends one square face from its four corners in order around it, uv from (0, 0).
void AddFace(std::vector<Vector3>& v, std::vector<Vector2>& uv, std::vector<int>& t,
             const std::array<Vector3, 4>& corners) {
  const int base = static_cast<int>(v.size());
  const Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    v.push_back(corners[static_cast<size_t>(i)]);
    uv.push_back(uvs[i]);
  }
  // Two triangles share the diagonal from corner 0 to corner 2; for the cube's second face base is
  // 4, giving 4, 6, 5, 4, 7, 6.
  for (int i : {0, 2, 1, 0, 3, 2}) t.push_back(base + i);
}

Mesh* Make(const std::string& name, const std::vector<std::array<Vector3, 4>>& faces) {
  auto* m = new Mesh(name);  // kept for the run, as built-in resources are
  std::vector<Vector3> v;
  std::vector<Vector2> uv;
  std::vector<int> t;
  for (const auto& f : faces) AddFace(v, uv, t, f);
  // Takes its size from v, so it must come before v is moved away.
  m->SetColors(std::vector<Color>(v.size(), Color{1, 1, 1, 1}));
  m->SetVertices(std::move(v));
  m->SetUV(std::move(uv));
  // Comes after SetVertices, because each index is checked against the vertices already stored.
  m->SetTriangles(std::move(t));
  return m;
}
}  // namespace

Mesh* BuiltinMesh(const std::string& name) {
  constexpr float h = 0.5f;
  if (name == "Quad") {
    static Mesh* quad = Make("Quad", {{{{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}}}});
    return quad;
  }
  if (name == "Plane") {
    static Mesh* plane = Make("Plane", {{{{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}}}});
    return plane;
  }
  if (name == "Cube") {
    static Mesh* cube =
        Make("Cube", {
                         {{{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}}},  // -z
                         {{{h, -h, h}, {-h, -h, h}, {-h, h, h}, {h, h, h}}},      // +z
                         {{{h, -h, -h}, {h, -h, h}, {h, h, h}, {h, h, -h}}},      // +x
                         {{{-h, -h, h}, {-h, -h, -h}, {-h, h, -h}, {-h, h, h}}},  // -x
                         {{{-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}}},      // +y
                         {{{-h, -h, h}, {h, -h, h}, {h, -h, -h}, {-h, -h, -h}}},  // -y
                     });
    return cube;
  }
  return nullptr;
}

}  // namespace engine
