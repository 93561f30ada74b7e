// UI packages kept in asset archives: the archive opens through GCPrefab.LoadAB, and its
// first description asset (".json" or ".bytes") is the package.
#include "host/assets/ui_package_archives.h"

#include "engine/assets/asset_bundle.h"
#include "engine/assets/loaded_assets.h"
#include "engine/ui/ui_package.h"
#include "host/assets/gc_prefab.h"

namespace host {

namespace {
bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::optional<std::string> ReadUIPackageArchive(const std::string& path) {
  engine::AssetBundle* ab = GCPrefab::Instance().LoadAB(path);
  if (!ab) return std::nullopt;
  for (const std::string& name : ab->GetAllAssetNames()) {
    if (!EndsWith(name, ".json") && !EndsWith(name, ".bytes")) continue;
    if (auto* bytes = dynamic_cast<engine::BytesAsset*>(ab->LoadAsset(name))) return bytes->text();
  }
  return std::nullopt;
}
}  // namespace

void InstallUIPackageArchives() {
  engine::ui::UIPackageSources::Instance().read_archive = &ReadUIPackageArchive;
}

}  // namespace host
