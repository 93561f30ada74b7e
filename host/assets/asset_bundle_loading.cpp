/*
 * Resolves a path to the file that really holds the archive, then opens that file in the same
 * call. A failed open is logged here, so callers only have to handle the null.
 */
#include "host/assets/asset_bundle_loading.h"

#include "host/frame/gc_help.h"
#include "host/frame/gc_io.h"

namespace host {

std::string GetAssetBundleRealPath(const std::string& file_path) {
  return GCHelp::Instance().GetAssetBundleRealPath(file_path);
}

engine::AssetBundle* SyncLoadAssetBundleFromFileOrResource(const std::string& file_path) {
  std::string real = GetAssetBundleRealPath(file_path);
  engine::AssetBundle* ab = engine::AssetBundle::LoadFromFile(real);
  if (!ab)
    GCIO::Instance().WriteLine("GE_EXC file_path(" + file_path + ") can not read from resource(" +
                               real + ")");
  return ab;
}

}  // namespace host
