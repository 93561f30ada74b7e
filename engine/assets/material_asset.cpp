/*
 * Builds a material from its JSON section by section and raises ArchiveError at the first value of
 * the wrong type; the unique_ptr then frees the partly filled material. Every section is optional,
 * and unknown keys are ignored.
 */
#include "engine/assets/material_asset.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/assets/archive_reader.h"

namespace engine {

namespace {
// Accepts three or four numbers: [1, 0, 0] becomes red with alpha 1. A single element that is not
// a number fails the whole colour, and with it the material.
Color ColorOf(const std::string& property, const nlohmann::json& v) {
  const bool ok = v.is_array() && (v.size() == 3 || v.size() == 4) &&
                  std::all_of(v.begin(), v.end(), [](const auto& c) { return c.is_number(); });
  if (!ok) throw ArchiveError("material colour '" + property + "' is not [r, g, b(, a)]");
  return Color{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(),
               v.size() == 4 ? v[3].get<float>() : 1.0f};
}
}  // namespace

std::unique_ptr<Material> MakeMaterial(const std::string& name, const nlohmann::json& j) {
  if (!j.is_object()) throw ArchiveError("a material is not a JSON object");
  auto shader = j.find("shader");
  if (shader != j.end() && !shader->is_string())
    throw ArchiveError("a material's shader is not a name");
  // A missing shader is allowed and gives an empty name; one that is present but not a string has
  // been refused above.
  auto m = std::make_unique<Material>(
      name, shader == j.end() ? std::string() : shader->get<std::string>());
  if (auto c = j.find("colors"); c != j.end()) {
    if (!c->is_object()) throw ArchiveError("a material's colours are not an object");
    for (const auto& [k, v] : c->items()) m->SetColor(k, ColorOf(k, v));
  }
  if (auto f = j.find("floats"); f != j.end()) {
    if (!f->is_object()) throw ArchiveError("a material's floats are not an object");
    for (const auto& [k, v] : f->items()) {
      if (!v.is_number()) throw ArchiveError("material float '" + k + "' is not a number");
      m->SetFloat(k, v.get<float>());
    }
  }
  if (auto t = j.find("textures"); t != j.end()) {
    if (!t->is_object()) throw ArchiveError("a material's textures are not an object");
    for (const auto& [k, v] : t->items()) {
      if (!v.is_string()) throw ArchiveError("material texture '" + k + "' is not a name");
      // Only the name is kept, so a missing texture does not fail the load. The textures are
      // looked up when a MeshRenderer in a template asks for the material, and a missing one is
      // logged there.
      m->textureNames[k] = v.get<std::string>();
    }
  }
  return m;
}

}  // namespace engine
