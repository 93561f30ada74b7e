// The client update that runs right after start-up: settles operator, logic, world and update
// server, the examine mode and the release, fetches the update tables and hands over to the
// scripts' downloader "Download.pyc"; also reports join steps and learns the public IPv4.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/frame/delegate.h"
#include "host/script/gc_tab_table.h"

namespace host {

class GCUpdate {
 public:
  static GCUpdate& Instance();

  static constexpr int32_t kHostVersion = 98;
  static constexpr const char* kBuildFolder = "/Develop/Client/Build/";
  // The resource define that carries the update-signing public key (64 hex digits, the
  // raw Ed25519 key). Without it update tables are taken unsigned.
  static constexpr const char* kSignKeyDefine = "update_sign_public_key";

  void Start();
  void SetClientUpdateInfo(const std::string& game_operator, const std::string& game_logic,
                           const std::string& game_world,
                           const std::string& client_update_host_port);
  void Step1_DetermineClientUpdateInfo();
  void SendJoinStep(int32_t join_step) { SendJoinStepWithMessage(join_step, ""); }
  void SendJoinStepWithMessage(int32_t join_step, const std::string& join_message);
  std::string GetIOToolName() const;
  void SetMachineName(const std::string& name) { machine_name = name; }
  void InitClientPublicIP(const std::string& host_port, const std::string& uri);
  std::string GetClientUpdateHeadString(const std::string& key, int32_t index) const;

  // The per-frame drive of the script downloader.
  void Update();

  const std::string& GameOperator() const { return game_operator; }
  const std::string& GameLogic() const { return game_logic; }
  const std::string& GameWorld() const { return game_world; }
  const std::string& Language() const { return language; }
  bool IsExamine() const { return is_examine; }
  std::string OperatingSystem() const;
  std::string UUID() const;
  int32_t ReleaseNumber() const { return release_number; }
  const std::string& ClientUpdateHostPort() const { return client_update_host_port; }
  const std::optional<std::string>& ClientPublicIP() const { return client_public_ip; }
  int32_t MachineID() const { return machine_id; }
  int32_t HostVersion() const { return kHostVersion; }

  int32_t machine_id = 0;
  std::string machine_name = "unknown";
  std::string game_operator;
  std::string game_logic;
  std::string game_world;
  std::string language;
  bool is_examine = false;
  int32_t release_number = 0;
  std::string client_update_host_port;
  std::optional<std::string> client_public_ip;
  std::unique_ptr<GCTabTable> client_update_table;
  int32_t drive_python_function_index = 0;
  int32_t last_call_python_client_time = 0;

  // How the flow reaches the scripts: call a module function with no arguments, hold one,
  // call a held one. The script host by default; replaced by tests.
  struct ScriptCalls {
    std::function<void(const std::string& module, const std::string& function)> call;
    std::function<int32_t(const std::string& module, const std::string& function)> hold;
    std::function<void(int32_t index)> call_held;
  };
  ScriptCalls scripts;

  // The answer handlers of the chain (public so that tests can feed answers directly).
  void OnDownloadMachineInfo(const ByteArray& www_bytes);
  void OnDownloadExamineInfo(const ByteArray& www_bytes);
  void OnDownloadDefaultReleaseNumber(const ByteArray& www_bytes);
  void OnDownloadClientUpdateInfoHead(const ByteArray& www_bytes);
  void OnDownloadClientUpdateInfoTable(const ByteArray& www_bytes);
  void OnDownloadClientUpdateInfoSignature(const ByteArray& www_bytes);

 private:
  GCUpdate();
  void Step2_DetermineExamineInfo();
  void Step3_DetermineDefaultReleaseNumber();
  void Step4_ClientUpdate();
  void Step5_ClientDownload(std::unique_ptr<GCTabTable> table);
  void GetMachineInfo(bool from_phone_server);
  void TakeResourceDefines();
  std::string ReleaseFolder() const;
  void InstallTable(std::unique_ptr<GCTabTable> table);
  void OnPublicIP(const ByteArray& www_bytes);

  // A downloaded table waiting for its signature.
  std::unique_ptr<GCTabTable> unsigned_table_;
};

}  // namespace host
