// What the log needs from higher host layers (the HTTP group, the update flow, the developer
// rules, the Python host), installed by those layers at start-up; unset links fall back to
// the defaults below.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/frame/io_tool_link.h"

namespace host {

// The HTTP request a warning report went out as; the log only turns its failure warning off
// (a report that cannot be sent must not raise another warning).
class WarnReportRequest {
 public:
  virtual ~WarnReportRequest() = default;
  virtual void SetWarnOnWWWFail(bool warn) = 0;
};

struct GCIOLinks {
  static GCIOLinks& Instance() {
    static GCIOLinks* p = new GCIOLinks;
    return *p;
  }

  // Makes the IO tool link (GCSocket). Unset: an OfflineIOToolLink.
  IOToolLinkFactory make_io_tool_link;
  // GCHttpGroup.HttpAccess(host_port, uri, getp); the request stays owned by the group and
  // may be null. Called without the log's lock, so it may log.
  std::function<WarnReportRequest*(const std::string& host_port, const std::string& uri,
                                   const std::string& getp)>
      http_access;
  // GCPython.CallPythonModuleFunction(module_name, function_name, s, int32 minimum): calls
  // the script function with the one string argument s. Called on the main thread without
  // the log's lock.
  std::function<void(const std::string& module_name, const std::string& function_name,
                     const std::string& s)>
      call_python_module_function;
  // GCUpdate.ReleaseNumber. Unset: 0. Called without the log's lock.
  std::function<int32_t()> release_number;
  // GCUpdate.GetIOToolName(). Unset: empty. Called with the log's lock held (it is
  // recursive, so logging from here is safe).
  std::function<std::string()> io_tool_name;
  // GCHiddenRule.game_id. Unset: 11. Called with the log's lock held (it is
  // recursive, so logging from here is safe).
  std::function<int32_t()> game_id;
};

}  // namespace host
