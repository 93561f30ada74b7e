// The archive layer of GCPrefab: paths, records and their reference counts.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "host/assets/asset_bundle_loading.h"
#include "host/assets/gc_prefab.h"
#include "host/frame/gc_io.h"
#include "host/frame/host_modules.h"
#include "host/frame/host_services.h"

namespace host {

namespace {
// Lets the callers append a relative path directly: "gfx" and "gfx/" both become "gfx/", and an
// empty folder becomes "/".
std::string WithSlash(const std::string& folder) {
  return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}
// A leading '-' marks a public path. The same test picks the folder of the archive file and the
// root of the asset names, so the two must agree.
bool IsPublic(const std::string& path) {
  return !path.empty() && path[0] == '-';
}
}  // namespace

// Counts one byte for each texture point, so 1572864 points give "1.50".
std::string MegabytesText(int64_t texture_points) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(texture_points) / 1048576.0);
  return buf;
}

GCPrefab& GCPrefab::Instance() {
  // Created on first use and never deleted, so it stays usable while other static objects are
  // destroyed at exit.
  static GCPrefab* p = new GCPrefab;
  return *p;
}

void GCPrefab::SetGfxFolder(const std::string& public_path, const std::string& private_path) {
  gfx_public_folder = WithSlash(public_path);
  gfx_private_folder = WithSlash(private_path);
}

std::string GCPrefab::GameLogic() const {
  ClientRelease* release = HostModules::Instance().Find<ClientRelease>();
  return release ? release->GameLogic() : std::string();
}

std::string GCPrefab::GetGfxABFilePath(const std::string& ab_path) const {
  return (IsPublic(ab_path) ? gfx_public_folder : gfx_private_folder) + ab_path;
}

// Public names do not depend on the game logic. For a private path the name changes with
// GameLogic(), and without a ClientRelease module that part is empty, which leaves two slashes in
// a row.
std::string GCPrefab::GetAssetNameInAB(const std::string& path) const {
  if (IsPublic(path)) return "Assets/Resources/Public/OperatingSystem/" + path;
  return "Assets/Resources/Private/" + GameLogic() + "/OperatingSystem/" + path;
}

engine::AssetBundle* GCPrefab::LoadGfxAB(const std::string& ab_path) {
  return SyncLoadAssetBundleFromFileOrResource(GetGfxABFilePath(ab_path));
}

engine::AssetBundle* GCPrefab::LoadAB(const std::string& file_path) {
  return SyncLoadAssetBundleFromFileOrResource(file_path);
}

bool GCPrefab::GetGCAssetBundle(const std::string& path,
                                std::shared_ptr<GCAssetBundle>& gc_ab) const {
  auto it = gc_ab_dict.find(path);
  if (it == gc_ab_dict.end()) {
    // The output is cleared on a miss, so a caller that reuses its pointer cannot go on with the
    // previous record.
    gc_ab = nullptr;
    return false;
  }
  gc_ab = it->second;
  return true;
}

// Zero means either an unknown path or a record that nobody has counted yet, since records start
// at zero.
int32_t GCPrefab::GetABRefCount(const std::string& ab_path) const {
  auto it = gc_ab_dict.find(ab_path);
  return it == gc_ab_dict.end() ? 0 : it->second->ref_count;
}

void GCPrefab::IncABRefCount(const std::string& ab_path) {
  auto it = gc_ab_dict.find(ab_path);
  if (it == gc_ab_dict.end()) {
    GCIO::Instance().WriteLine("GE_EXC IncABRefCount can not find [" + ab_path + "] ");
    return;
  }
  ++it->second->ref_count;
}

void GCPrefab::DecABRefCount(const std::string& ab_path) {
  auto it = gc_ab_dict.find(ab_path);
  if (it == gc_ab_dict.end()) {
    GCIO::Instance().WriteLine("GE_EXC DecABRefCount can not find [" + ab_path + "] ");
    return;
  }
  // A count going from 2 to 1 stops here, while one going from 1 to 0 goes on to unload.
  if (--it->second->ref_count > 0) return;
  // This copy keeps the record alive after the erase. The entry leaves the table first, so a
  // lookup made during the unload no longer finds a record that is being closed.
  std::shared_ptr<GCAssetBundle> rec = it->second;
  gc_ab_dict.erase(it);
  rec->Unload();
}

void GCPrefab::UnloadAllPreLoadAB() {
  // Passing false closes the archives but keeps the objects loaded from them. The records in
  // gc_ab_dict stay too, so a record can outlive its preload entry, a case that _PreLoadDependAB
  // checks for.
  for (auto& [path, ab] : preload_ab_dict)
    if (engine::AssetBundle* b = ab.GetLive()) b->Unload(false);
  preload_ab_dict.clear();
}

int32_t GCPrefab::GetAllABTexturePointCount() const {
  // Summed in 64 bits and capped, because several large archives together can exceed the 32-bit
  // result.
  int64_t sum = 0;
  for (auto& [path, rec] : gc_ab_dict) sum += rec->texture_point_count;
  return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

void GCPrefab::DebugPrintABList() const {
  GCIO& io = GCIO::Instance();
  io.WriteLine("开始打印还没释放文件内存的AB ");
  int64_t sum = 0;
  for (auto& [path, rec] : gc_ab_dict) {
    // Lists the archives that a record still has to close. One kept only in preload_ab_dict does
    // not appear.
    if (!rec->NeedUnloadAB()) continue;
    io.WriteLine("AB: [" + path + "] ");
    sum += rec->texture_point_count;
  }
  io.WriteLine("这些ab的贴图大小: [" + MegabytesText(sum) + " MB] ");
}

}  // namespace host
