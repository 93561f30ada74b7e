// Meshes named in templates: "MeshFilter" with a built-in "mesh", "MeshRenderer" with
// "materials" (asset names of the open archives), "sortingLayerName" and "sortingOrder".
// A material's textures come from the open archives, else from the built-in resources.
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_store.h"
#include "engine/assets/component_registry.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/sorting_layer.h"

namespace engine {

namespace {
// The asset of that name and type in the first open archive that has it.
template <class T>
T* FindOpenAsset(const std::string& name) {
  for (AssetBundle* b : AssetBundle::GetAllLoadedAssetBundles())
    if (b->Contains(name))
      if (auto* a = dynamic_cast<T*>(b->LoadAsset(name))) return a;
  return nullptr;
}

// A PNG among the built-in resources, kept by the asset store for the run; null if none.
Texture* ResourceTexture(const std::string& name) {
  std::unique_ptr<TextAsset> res = Resources::Load(name);
  int w = 0, h = 0;
  if (!res || !PngSize(res->bytes(), &w, &h)) return nullptr;
  auto t = std::make_unique<Texture>(name, w, h);
  t->SetEncoded(std::make_shared<const std::vector<uint8_t>>(res->bytes()));
  Resources::Release(std::move(res));
  return static_cast<Texture*>(AssetStore::Instance().Add(std::move(t)));
}

Material* MaterialNamed(const std::string& name) {
  Material* m = FindOpenAsset<Material>(name);
  if (!m) {
    LogError("MeshRenderer: no material '" + name + "' in the open archives");
    return nullptr;
  }
  for (const auto& [property, texture] : m->textureNames) {
    if (m->GetTexture(property)) continue;
    Texture* t = FindOpenAsset<Texture>(texture);
    if (!t) t = ResourceTexture(texture);
    if (t)
      m->SetTexture(property, t);
    else
      LogError("material '" + name + "': no texture '" + texture +
               "' in the open archives or resources");
  }
  return m;
}
}  // namespace

void register_mesh_components() {
  auto& reg = ComponentRegistry::Instance();
  reg.Register("MeshFilter", [](const FieldReader& r) {
    auto f = std::make_unique<MeshFilter>();
    const std::string name = r.String("mesh", "");
    Mesh* mesh = BuiltinMesh(name);
    if (!mesh && !name.empty()) LogError("MeshFilter: no built-in mesh '" + name + "'");
    f->SetMesh(mesh);
    return std::unique_ptr<Component>(std::move(f));
  });
  reg.Register("MeshRenderer", [](const FieldReader& r) {
    auto mr = std::make_unique<MeshRenderer>();
    std::vector<Material*> materials;
    for (const std::string& name : r.Strings("materials")) materials.push_back(MaterialNamed(name));
    mr->SetSharedMaterials(materials);
    mr->sortingLayerID = SortingLayer::NameToID(r.String("sortingLayerName", "Default"));
    mr->sortingOrder = r.Int("sortingOrder", 0);
    return std::unique_ptr<Component>(std::move(mr));
  });
}

}  // namespace engine
