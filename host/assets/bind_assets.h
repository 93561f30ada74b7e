// The script bindings of the asset layer: GCPrefab, GCAssetBundle, PrefabRef, the request
// classes, GCSceneMgr and GCScreenTransition under "Host".
#pragma once

namespace pybind11 {
class module_;
}

namespace host {

void bind_assets(pybind11::module_& m);

}  // namespace host
