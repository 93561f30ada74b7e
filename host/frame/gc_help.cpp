/*
 * Backs the script-facing helper with one shared object that holds a string table, a map of
 * packaged files, UI event types and callbacks. Engine notifications and key checks are passed on
 * to whichever callback is set, and an unset one is skipped. Registered state is read back later:
 * ids index the string table, and soft-download paths resolve through their map.
 */
#include "host/frame/gc_help.h"

#include "engine/core/application.h"
#include "engine/core/game_object.h"
#include "engine/core/resources.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "host/frame/error.h"
#include "host/frame/gc_io.h"
#include "host/frame/host_modules.h"
#include "host/frame/host_services.h"

namespace host {

// Allocated once and never deleted, so it stays usable while other static objects are destroyed at
// exit.
GCHelp& GCHelp::Instance() {
  static GCHelp* p = new GCHelp;
  return *p;
}

GCHelp::GCHelp() = default;

bool GCHelp::HasResource(const std::string& name) {
  if (DeveloperRules* rules = HostModules::Instance().Find<DeveloperRules>())
    return rules->HasResource(name);
  return engine::Resources::Exists(name);
}

void GCHelp::DisposeScriptHandle(ScriptHandle& handle) {
  if (ScriptRuntime* scripts = HostModules::Instance().Find<ScriptRuntime>())
    scripts->ReleaseHandle(handle);
  else
    handle.Dispose();
}

// The id is the string's position: the first call returns 0, the second 1. Removing or reordering
// entries would change what ids already handed out mean.
int32_t GCHelp::RegisterStringId(const std::string& str) {
  string_id.push_back(str);
  return static_cast<int32_t>(string_id.size() - 1);
}

std::string GCHelp::GetString(int32_t id) const {
  if (id < 0 || static_cast<size_t>(id) >= string_id.size()) {
    GCIO::Instance().WriteLine("GE_EXC [GCHelp::GetString] IndexOutOfRange " + std::to_string(id));
    return "";
  }
  return string_id[static_cast<size_t>(id)];
}

engine::GameObject* GCHelp::RaycastGameObject(const engine::Ray& ray, int32_t layer_mask) const {
  auto hit = engine::Physics::Raycast(ray, engine::Physics::kInfinity, layer_mask);
  return hit ? hit->gameObject : nullptr;
}

bool GCHelp::IsLocalNetwork() const {
  return engine::Application::Instance().internetReachability() ==
         engine::Reachability::kViaLocalAreaNetwork;
}

bool GCHelp::IsMobileNetwork() const {
  return engine::Application::Instance().internetReachability() ==
         engine::Reachability::kViaCarrierDataNetwork;
}

void GCHelp::AndroidBtnClick() {
  if (engine::Input::Instance().GetKeyDown(engine::kBackKey) && android_click_back_call)
    android_click_back_call();
}

// OnClickGroot reports clicks while this count is above zero. A surplus release is logged and
// leaves 0, so the next AddClickGrootCnt still brings it to 1.
void GCHelp::ReleaseClickGrootCnt() {
  if (click_groot_child_cnt <= 0) {
    GCIO::Instance().WriteLine("GCHelp:ReleaseClickGrootCnt this.click_groot_child_cnt <= 0");
    return;
  }
  --click_groot_child_cnt;
}

void GCHelp::AddUIEvent(const std::string& ui_event) {
  if (!operate_ui_event_set.insert(ui_event).second)
    throw Error("The UI event type '" + ui_event + "' is already registered.");
}

// Without operate_ui_call even a registered type answers false, the same test OnUIEvent makes
// before it builds a path.
bool GCHelp::HasUIEventType(const std::string& event_type) const {
  return operate_ui_call && operate_ui_event_set.count(event_type) > 0;
}

bool GCHelp::AddSoftDownload(const std::string& file_path, const std::string& resource_name) {
  if (!HasResource(resource_name)) return false;
  // Adding the same path again replaces its resource name.
  soft_download_dict[file_path] = resource_name;
  return true;
}

// A path recorded with resource name "x1" becomes the streaming assets path plus "/x1.bytes"; an
// unrecorded path comes back unchanged.
std::string GCHelp::GetAssetBundleRealPath(const std::string& file_path) const {
  auto it = soft_download_dict.find(file_path);
  if (it == soft_download_dict.end()) return file_path;
  return engine::Application::Instance().streamingAssetsPath() + "/" + it->second + ".bytes";
}

void GCHelp::OnApplicationFocus(bool focus) {
  if (application_focus_call) application_focus_call(focus ? 1 : 0);
}

void GCHelp::OnApplicationPause(bool pause) {
  if (application_pause_call) application_pause_call(pause ? 1 : 0);
}

void GCHelp::OnScreenClick(int32_t idx, engine::Vector3 pos) {
  if (screen_new_finger_call) screen_new_finger_call(idx, pos);
}

}  // namespace host
