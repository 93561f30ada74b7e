// Who this build and this device are before any script runs: the built-in resource defines,
// development builds and developer machines with their hidden gesture, the start-up panel,
// the join step store, fixed game facts, and the interface state latched at late update.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/object.h"
#include "host/frame/delegate.h"

namespace engine::ui {
class GComponent;
class UIPackage;
}  // namespace engine::ui

namespace host {

class GCHiddenRule {
 public:
  static GCHiddenRule& Instance();

  // Identity and resource defines.
  std::string GetGamePackageDefnieInResource() const { return game_package_define_in_resource; }
  std::string GetGameOperatorDefineInResource() const { return game_operator_define_in_resource; }
  std::string GetGameLogicDefineInResource() const { return game_logic_define_in_resource; }
  std::string GetClientUpdateHostPortDefineInResource() const {
    return client_update_host_port_define_in_resources;
  }
  // The rest of the first define line that begins with key, less one space right after the
  // key; key itself when no line matches.
  std::string GetStringDefineInResource(const std::string& key) const;
  // The same lookup, with no match as null.
  std::optional<std::string> FindStringDefineInResource(const std::string& key) const;
  void AddStringDefineInResource(const std::string& s);
  bool HasResource(const std::string& resource_name);
  // A development build: no game operator defined.
  bool IsDevelop() const { return game_operator_define_in_resource.empty(); }
  std::string GetPackTime() const;

  int32_t GameID() const { return game_id; }
  std::string GameKey() const { return "qorv" + std::to_string(game_id); }
  const std::string& GameName() const { return game_name; }

  // Fixed facts of the game. The machine-info servers come from the defines
  // "windows_machine_info_host_port" and "linux_machine_info_host_port" when present.
  int32_t GetBasePort() const { return game_id * 1000; }
  int32_t GetIOToolPort() const { return game_id * 1000 + 1; }
  int32_t GetClientIndex() const { return 0; }
  std::string GetOperatingSystem() const { return "Android"; }
  std::string GetWindowsMachineInfoHostPort() const;
  std::string GetWindowsMachineInfoURL() const { return "/Web/" + GameKey() + "_machine_info.bin"; }
  std::string GetLinuxMachineInfoHostPort() const;
  std::string GetLinuxMachineInfoURL() const {
    // Appended, not prefixed: GCC's optimiser misreads a one-character prefix inserted into a
    // temporary as an overlapping copy.
    std::string url = "/";
    return url.append(GameKey()).append("_machine_info.bin");
  }

  // Device.
  std::string GetDeviceBrand();
  // "ipv4" or "ipv6" after the first address of either family that test_host resolves to;
  // null when it resolves to neither (or not at all).
  std::optional<std::string> GetNetType(const std::string& test_host);

  // Developer machine.
  bool InitDeveloper();
  bool IsDeveloper() const { return !developer_device_name.value_or("").empty(); }
  void SetDeveloper(const std::string& name);
  std::string GetDeveloper() const { return developer_device_name.value_or(""); }
  void CreateDeveloperPyFile();
  void StopDeveloper();

  // Join step store: each step is reported once per installation, and steps only go up.
  int32_t GetJoinStep();
  bool SetJoinStep(int32_t step);

  // Start-up panel and interface state.
  void Init();
  engine::ui::GComponent* LanguageComponent() const { return language_panel.Get(); }
  void SetDebugText(const std::optional<std::string>& text);
  void SetNetText(const std::optional<std::string>& text);
  void DestroyLauguageComponent();
  void SetOpenChainChangeCallback(EmptyDelegate d);
  const EmptyDelegate& OpenChainChangeCallback() const { return open_chain_change_callback; }
  void LateUpdate();

  int32_t game_id = 11;
  std::string game_name;
  std::optional<std::string> developer_device_name;
  int32_t join_step = 0;
  std::string game_package_define_in_resource;
  std::string game_operator_define_in_resource;
  std::string game_logic_define_in_resource;
  std::string client_update_host_port_define_in_resources;
  std::optional<std::string> device_brand;
  std::optional<std::unordered_set<std::string>> resource_set;
  std::optional<std::vector<std::string>> define_in_resource;
  engine::ui::UIPackage* language_package = nullptr;
  engine::WeakRef<engine::ui::GComponent> language_panel;
  EmptyDelegate open_chain_change_callback;
  bool has_create_py_file = false;
  float last_check_developer_time = 0;
  bool NowUpdateIsFullScreen = false;
  bool LateUpdateIsFullScreen = false;
  int32_t NowUpdateOpenChainID = 0;
  int32_t LateUpdateOpenChainID = 0;

  // Calls a function of a script module with no arguments; the script host by default,
  // replaced by tests.
  std::function<void(const std::string& module, const std::string& function)> call_script;

 private:
  GCHiddenRule();
  void ReadResourceDefines();
  bool CheckDeveloperHiddenDoor(bool use_frame);
  void ListenDeveloper();
  void SetPanelText(const char* child, const std::string& text, const char* error);
};

}  // namespace host
