// What lower host layers ask of the folders above them, as typed interfaces: each is offered
// by one folder through HostModules and looked up by the layer that needs it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/frame/io_tool_link.h"

namespace engine {
class GameObject;
}

namespace host {

class ScriptHandle;

// The HTTP request a warning report went out as; the log only turns its failure warning off
// (a report that cannot be sent must not raise another warning).
class WarnReportRequest {
 public:
  virtual ~WarnReportRequest() = default;
  virtual void SetWarnOnWWWFail(bool warn) = 0;
};

// Offered by the script bridge.
class ScriptRuntime {
 public:
  static constexpr const char* kName = "ScriptRuntime";
  virtual ~ScriptRuntime() = default;
  // Releases the script callable of a callback that the host helpers replaced.
  virtual void ReleaseHandle(ScriptHandle& handle) = 0;
  // Calls module_name.function_name(s) in the scripts; main thread, without the log's lock.
  virtual void CallModuleFunction(const std::string& module_name, const std::string& function_name,
                                  const std::string& s) = 0;
  // The script callable behind a callback target as "module.function", for the frame
  // profiler; empty when unknown.
  virtual std::string CallableName(const ScriptHandle&) { return {}; }
};

// Offered by networking: the developer's log tool link and the sender of warning reports.
class NetServices {
 public:
  static constexpr const char* kName = "NetServices";
  virtual ~NetServices() = default;
  virtual std::unique_ptr<IOToolLink> MakeIOToolLink(int32_t buff_size, int32_t head_size,
                                                     int32_t max_send_chunk_count) = 0;
  // GCHttpGroup.HttpAccess(host_port, uri, getp); the request stays owned by the group and
  // may be null. Called without the log's lock, so it may log.
  virtual WarnReportRequest* HttpAccess(const std::string& host_port, const std::string& uri,
                                        const std::string& getp) = 0;
};

// Offered by the developer rules.
class DeveloperRules {
 public:
  static constexpr const char* kName = "DeveloperRules";
  virtual ~DeveloperRules() = default;
  // The application package ships this resource file.
  virtual bool HasResource(const std::string& resource_name) = 0;
  // Called with the log's lock held (it is recursive, so logging from here is safe).
  virtual int32_t GameId() = 0;
  virtual bool IsDevelop() = 0;
  // The network-state text of the start-up panel; nullopt clears it.
  virtual void SetNetText(const std::optional<std::string>& text) = 0;
};

// Offered by the client update: what it decided about the release.
class ClientRelease {
 public:
  static constexpr const char* kName = "ClientRelease";
  virtual ~ClientRelease() = default;
  // Called without the log's lock.
  virtual int32_t ReleaseNumber() = 0;
  // Called with the log's lock held.
  virtual std::string IOToolName() = 0;
  // The game logic that private asset names carry.
  virtual std::string GameLogic() = 0;
};

// Offered by the video player: the intro of the first run.
class IntroVideo {
 public:
  static constexpr const char* kName = "IntroVideo";
  virtual ~IntroVideo() = default;
  // Plays "start.mp4" on the "VideoPlayer" object and calls on_ended when it ends; false
  // when the object carries no video component.
  virtual bool Play(engine::GameObject& video_player, std::function<void()> on_ended) = 0;
  virtual void Unload() = 0;
};

}  // namespace host
