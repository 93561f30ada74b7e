// Components that show a mesh: the filter that holds which mesh, and the renderer with its
// shared materials (assets, possibly shared by many objects) and the per-instance copies
// that reading `material` makes, so that one object's colour change stays its own.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

class MeshFilter : public Component {
 public:
  Mesh* mesh() const { return mesh_.Get(); }
  // The filter does not own the mesh: its owner (an asset archive, a component) keeps it.
  void SetMesh(Mesh* m) { mesh_ = m; }

 private:
  WeakRef<Mesh> mesh_;
};

class Renderer : public Component {
 public:
  // Slot 0; null when there is none or it is gone.
  Material* sharedMaterial() const;
  void SetSharedMaterial(Material* m);
  std::vector<Material*> sharedMaterials() const;
  void SetSharedMaterials(const std::vector<Material*>& ms);
  // The renderer's own copy of slot 0, made from the shared material on first use (named
  // "<name> (Instance)") and kept until the slot is set again; null without a material.
  Material* material();
  int materialCount() const { return static_cast<int>(slots_.size()); }
  // Where blended drawing puts it: by sorting layer id, then order, then far to near.
  int sortingLayerID = 0;
  int sortingOrder = 0;

 private:
  std::vector<WeakRef<Material>> slots_;
  std::vector<std::unique_ptr<Material>> instances_;  // copies this renderer owns
};

class MeshRenderer : public Renderer {};

}  // namespace engine
