/*
 * Keeps the material slots and, on the first material() call, swaps slot 0 for a private copy that
 * the renderer owns.
 */
#include "engine/render/mesh_renderer.h"

namespace engine {

Material* Renderer::sharedMaterial() const {
  return slots_.empty() ? nullptr : slots_[0].Get();
}

void Renderer::SetSharedMaterial(Material* m) {
  if (slots_.empty())
    slots_.emplace_back(m);
  else
    slots_[0] = m;
}

std::vector<Material*> Renderer::sharedMaterials() const {
  std::vector<Material*> out;
  for (const auto& s : slots_) out.push_back(s.Get());
  return out;
}

void Renderer::SetSharedMaterials(const std::vector<Material*>& ms) {
  slots_.assign(ms.begin(), ms.end());
}

Material* Renderer::material() {
  Material* shared = sharedMaterial();
  if (!shared) return nullptr;
  // A slot that already holds one of our copies is returned as it is, so repeated reads do not
  // copy the copy.
  for (const auto& inst : instances_)
    if (inst.get() == shared) return shared;
  auto copy = std::make_unique<Material>(shared->name() + " (Instance)", shared->shader());
  for (const auto& [k, t] : shared->textures()) copy->SetTexture(k, t.Get());
  for (const auto& [k, v] : shared->floats()) copy->SetFloat(k, v);
  for (const auto& [k, v] : shared->colors()) copy->SetColor(k, v);
  Material* raw = copy.get();
  instances_.push_back(std::move(copy));
  // The slot now names the copy, so drawing through sharedMaterial() shows changes made to it.
  slots_[0] = raw;
  return raw;
}

}  // namespace engine
