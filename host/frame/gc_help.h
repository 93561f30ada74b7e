// Small services for scripts and host layers: interned string ids, the Android back key, a
// physics ray query, device and network facts, soft-download paths and stored callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/math/types.h"
#include "host/frame/delegate.h"

namespace engine {
class GameObject;
}
namespace engine::ui {
class GObject;
struct EventContext;
}  // namespace engine::ui

namespace host {

class GCHelp {
 public:
  static GCHelp& Instance();

  // Each registration gets a new id, the same string twice included.
  int32_t RegisterStringId(const std::string& str);
  // The empty string, with a warning line, for an id outside the table.
  std::string GetString(int32_t id) const;

  // The scene object of the nearest collider the ray meets on the layers of layer_mask.
  engine::GameObject* RaycastGameObject(const engine::Ray& ray, int32_t layer_mask) const;
  bool IsAndroid() const { return true; }
  bool IsiOS() const { return false; }
  bool IsLocalNetwork() const;
  bool IsMobileNetwork() const;
  // Called every frame: the back key went down in this frame.
  void AndroidBtnClick();

  void AddClickGrootCnt() { ++click_groot_child_cnt; }
  void ReleaseClickGrootCnt();
  // Registering a type twice is an error.
  void AddUIEvent(const std::string& ui_event);
  bool HasUIEventType(const std::string& event_type) const;

  // UI hooks (gc_help_ui.cpp). The toolkit asks HasUIEventType and reports to OnUIEvent
  // once InstallUIHooks ran.
  void InstallUIHooks();
  void InitClickRoot();
  void SetCodingItemCallback(engine::ui::GObject* coding_item, int64_t panel_id, int64_t coding,
                             int64_t param);
  void OnUIEvent(engine::ui::GObject* gobject, const std::string& event_type);
  void OnClickGroot(engine::ui::EventContext& context);
  void OnClickCodingItem(engine::ui::EventContext& context);

  // Records file_path as packed in the application under resource_name, when it is.
  bool AddSoftDownload(const std::string& file_path, const std::string& resource_name);
  std::string GetAssetBundleRealPath(const std::string& file_path) const;

  void SetTitle(const std::string& /*title*/) {}
  void OnApplicationFocus(bool focus);
  void OnApplicationPause(bool pause);
  // The touch input's new-finger notification.
  void OnScreenClick(int32_t idx, engine::Vector3 pos);

  // The scene input callbacks: stored for scripts, never fired by the host. Setting one
  // releases the script callables of the old value that the new value does not keep.
  const Vector3Delegate& SceneDownCall() const { return scene_down_call; }
  void SetSceneDownCall(Vector3Delegate d) { Replace(scene_down_call, std::move(d)); }
  const IntVector3Delegate& SceneHoldCall() const { return scene_hold_call; }
  void SetSceneHoldCall(IntVector3Delegate d) { Replace(scene_hold_call, std::move(d)); }
  const Vector3Delegate& SceneUpCall() const { return scene_up_call; }
  void SetSceneUpCall(Vector3Delegate d) { Replace(scene_up_call, std::move(d)); }
  const Vector3Delegate& SceneDragStartCall() const { return scene_drag_start_call; }
  void SetSceneDragStartCall(Vector3Delegate d) { Replace(scene_drag_start_call, std::move(d)); }
  const Vector3Delegate& SceneDragUpdateCall() const { return scene_drag_update_call; }
  void SetSceneDragUpdateCall(Vector3Delegate d) { Replace(scene_drag_update_call, std::move(d)); }
  const Vector3Delegate& SceneDragStopCall() const { return scene_drag_stop_call; }
  void SetSceneDragStopCall(Vector3Delegate d) { Replace(scene_drag_stop_call, std::move(d)); }
  const Vector3Delegate& SceneClickCall() const { return scene_click_call; }
  void SetSceneClickCall(Vector3Delegate d) { Replace(scene_click_call, std::move(d)); }
  const EmptyDelegate& SceneZoomCall() const { return scene_zoom_call; }
  void SetSceneZoomCall(EmptyDelegate d) { Replace(scene_zoom_call, std::move(d)); }
  const EmptyDelegate& SceneZoomStopCall() const { return scene_zoom_stop_call; }
  void SetSceneZoomStopCall(EmptyDelegate d) { Replace(scene_zoom_stop_call, std::move(d)); }

  std::vector<std::string> string_id;
  EmptyDelegate android_click_back_call;
  Vector3Delegate scene_down_call, scene_up_call, scene_drag_start_call, scene_drag_update_call,
      scene_drag_stop_call, scene_click_call;
  IntVector3Delegate scene_hold_call;
  EmptyDelegate scene_zoom_call, scene_zoom_stop_call;
  IntVector3Delegate screen_new_finger_call;
  StringParamDelegate click_groot_child_call;
  int32_t click_groot_child_cnt = 0;
  LongLongLongParamDelegate click_coding_item_call;
  StringStringParamDelegate operate_ui_call;
  std::set<std::string> operate_ui_event_set;
  std::map<std::string, std::string> soft_download_dict;
  IntParamDelegate application_focus_call;
  IntParamDelegate application_pause_call;

 private:
  GCHelp();
  template <class D>
  void Replace(D& field, D value) {
    for (const auto& old : field.targets()) {
      if (!old.script) continue;
      bool kept = false;
      for (const auto& t : value.targets()) kept = kept || t.script == old.script;
      if (!kept) DisposeScriptHandle(*old.script);
    }
    field = std::move(value);
  }

  // Whether the application package holds a resource: the developer rules' answer, or the
  // engine's built-in resources without them.
  static bool HasResource(const std::string& name);
  // Through the script bridge while it runs; the handle's own Dispose without it.
  static void DisposeScriptHandle(ScriptHandle& handle);
};

}  // namespace host
