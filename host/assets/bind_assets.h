// The script bindings of the asset layer: GCPrefab, GCAssetBundle, PrefabRef, the request
// classes, GCSceneMgr and GCScreenTransition under "Host".
#pragma once

namespace pybind11 {
class module_;
class handle;
}  // namespace pybind11

namespace host {

namespace script {
class DispatcherTable;
}

void bind_assets(pybind11::module_& m);
// The asset requests' rows of the dispatcher table, in table order.
void AddRequestRows(script::DispatcherTable& table);
// Extends the script class of GCHelp, which the frame's bindings define, with the archive
// loading that this layer implements.
void ExtendHelpForAssets(pybind11::module_& m, const pybind11::handle& cls);

}  // namespace host
