/*
 * Builds the preview at start: each configured name is opened as an archive, its first asset is
 * read as a layout, and the layout's items are instantiated under a piece object below a common
 * root. A layout or template that cannot be loaded is passed over, so the rest still appears. The
 * main camera's rotation is then handed to the billboards. Separately, a text component projects
 * its own position to the screen every frame and moves a text object there.
 */
#include "host/worldmap/world_map_preview.h"

#include <nlohmann/json.hpp>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/loaded_assets.h"
#include "engine/assets/prefab.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "host/assets/gc_prefab.h"
#include "host/presentation/billboard.h"

namespace host {

namespace {

float Num(const nlohmann::json& j, const char* key) {
  // A missing key and a value of another type both read as 0, so a layout may leave out its zero
  // fields.
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<float>() : 0.0f;
}

// A layout from its data asset; false when the asset is not a layout.
bool ReadLayout(const engine::Asset* asset, WorldMapPreview& out) {
  auto* data = dynamic_cast<const engine::DataAsset*>(asset);
  if (!data) return false;
  const nlohmann::json& j = data->fields();
  if (auto it = j.find("field_name"); it != j.end() && it->is_string()) out.field_name = *it;
  out.pos_x = Num(j, "pos_x");
  out.pos_z = Num(j, "pos_z");
  auto items = j.find("items");
  // A layout without items is still valid and yields an empty piece.
  if (items == j.end() || !items->is_array()) return true;
  for (const auto& ij : *items) {
    if (!ij.is_object()) continue;
    WorldMapPreviewItem item;
    const float flag = Num(ij, "pos_flag");
    // A missing flag becomes 0, which is normal. Numbers outside the enum are kept, and
    // ItemPosition treats them like normal.
    item.pos_flag = static_cast<WorldMapPreviewPosFlag>(static_cast<int32_t>(flag));
    item.pos_x = Num(ij, "pos_x");
    item.pos_z = Num(ij, "pos_z");
    item.delta_x = Num(ij, "delta_x");
    item.delta_z = Num(ij, "delta_z");
    if (auto p = ij.find("prefab_path"); p != ij.end() && p->is_string()) item.prefab_path = *p;
    out.items.push_back(std::move(item));
  }
  return true;
}

}  // namespace

void WorldMapPreviewConfig::ReadFields(const engine::FieldReader& r) {
  config = r.Strings("config");
}

void WorldMapPreviewConfig::OnStart() {
  ShowView();
  // Without this camera the rotation keeps its default and the billboards are not touched.
  if (engine::GameObject* cam = engine::SceneManager::Instance().Find("WorldMainCamera")) {
    target_rotation = cam->transform().rotation();
    // The billboards of labels and lines face the main camera as the preview shows it.
    Billboard::SetTargetRotation(target_rotation);
  }
}

engine::Vector3 WorldMapPreviewConfig::ItemPosition(const WorldMapPreviewItem& item) {
  // Position 3 gives 3 for normal, 6 for grid_zero (the tile's corner) and 7 for grid_center, with
  // tiles of 2. The delta is in scene units and is added unscaled, so 0.5 makes the last one 7.5.
  engine::Vector3 base(item.pos_x, 0, item.pos_z);
  if (item.pos_flag == WorldMapPreviewPosFlag::grid_zero)
    base = engine::Vector3(item.pos_x * GRID_SIZE, 0, item.pos_z * GRID_SIZE);
  else if (item.pos_flag == WorldMapPreviewPosFlag::grid_center)
    base = engine::Vector3((item.pos_x + 0.5f) * GRID_SIZE, 0, (item.pos_z + 0.5f) * GRID_SIZE);
  return base + engine::Vector3(item.delta_x, 0, item.delta_z);
}

void WorldMapPreviewConfig::ShowView() {
  auto& sm = engine::SceneManager::Instance();
  engine::GameObject* root = sm.Find(PREVIEW_ROOT_NAME);
  // The root is reused when it exists, but every call adds a new set of pieces to it.
  if (!root) root = sm.CreateGameObject(PREVIEW_ROOT_NAME);
  for (size_t i = 0; i < config.size(); ++i) {
    engine::AssetBundle* ab = GCPrefab::Instance().LoadGfxAB(config[i] + ".asset.ab");
    if (!ab) continue;
    std::vector<engine::Asset*> assets = ab->LoadAllAssets();
    WorldMapPreview layout;
    if (assets.empty() || !ReadLayout(assets.front(), layout)) continue;
    // The number is the index in config, so a skipped entry leaves a gap in the names.
    engine::GameObject* piece = sm.CreateGameObject("piece_" + std::to_string(i));
    piece->transform().SetParent(&root->transform(), false);
    piece->transform().SetLocalPosition(engine::Vector3(layout.pos_x, 0, layout.pos_z));
    for (const WorldMapPreviewItem& item : layout.items) PlaceItem(*piece, item);
  }
}

void WorldMapPreviewConfig::PlaceItem(engine::GameObject& piece, const WorldMapPreviewItem& item) {
  auto* prefab = dynamic_cast<engine::Prefab*>(
      GCPrefab::Instance().LoadPrefab(item.prefab_path + ".prefab.ab"));
  if (!prefab) {
    engine::LogError("[PreviewEditor] UnknownPrefab[" + item.prefab_path + "]");
    return;
  }
  engine::GameObject* go = prefab->Instantiate();
  if (!go) return;
  const engine::Vector3 p = ItemPosition(item);
  // Read before the parent is set, while it is still the height the template itself gives; the
  // layout supplies only x and z.
  const float height = go->transform().position().y;
  go->transform().SetParent(&piece.transform(), false);
  go->transform().SetLocalPosition(engine::Vector3(p.x, height, p.z));
}

void WorldMapText::ReadFields(const engine::FieldReader& r) {
  screen_pos = r.Vec3("screen_pos", screen_pos);
  r.ObjectRef("text", [this](engine::GameObject* go) { text = go; });
  r.ObjectRef("com_camera", [this](engine::GameObject* go) {
    com_camera = go ? go->GetComponent<engine::Camera>() : nullptr;
  });
}

void WorldMapText::OnUpdate() {
  // Both references are weak, so either object may be destroyed first: without a camera the last
  // position stays, without a text it is still computed.
  engine::Camera* cam = com_camera.GetLive();
  if (!cam) return;
  screen_pos = cam->WorldToScreenPoint(transform().position());
  // The projection's z is depth, which has no place in a screen position.
  screen_pos.z = 0;
  if (engine::GameObject* t = text.GetLive()) t->transform().SetPosition(screen_pos);
}

}  // namespace host
