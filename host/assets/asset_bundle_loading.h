// Synchronous opening of an asset archive file, or of its packed copy inside the
// application for a file that is not downloaded yet (the soft-download path rule).
#pragma once

#include <string>

#include "engine/assets/asset_bundle.h"

namespace host {

// The file to read for file_path: the packed copy of a recorded soft download, else the path.
std::string GetAssetBundleRealPath(const std::string& file_path);
// Null when the archive cannot be opened, after a warning naming both paths.
engine::AssetBundle* SyncLoadAssetBundleFromFileOrResource(const std::string& file_path);

}  // namespace host
