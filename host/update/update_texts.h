// Readers of the texts the update flow gets from outside (the update server's answers and
// tables, the built-in resource lists), apart from the classes that fetch them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "host/script/gc_tab_table.h"

namespace host {

// A decimal int32 with optional white space around it and an optional sign; null otherwise.
std::optional<int32_t> ParseDecimalInt32(const std::string& text);
// A release number from a file or an answer; raises host::Error naming what on anything
// ParseDecimalInt32 refuses.
int32_t ParseReleaseNumber(const std::string& text, const std::string& what);

// The built-in resource "client_update_info": its lines (without line ends), the first four
// naming package, operator, logic and update server; those four stay empty when the text has
// fewer than four lines. The lines are the resource defines ("key value").
struct ClientUpdateInfo {
  std::vector<std::string> lines;
  std::string game_package, game_operator, game_logic, client_update_host_port;
};
ClientUpdateInfo ParseClientUpdateInfo(const std::string& text);
// The rest of the first line that begins with key, less one space right after the key.
std::optional<std::string> FindDefine(const std::vector<std::string>& lines,
                                      const std::string& key);
// The built-in resource "client_resource_info": the names of the files packed in the
// application, one a line.
std::unordered_set<std::string> ParseClientResourceInfo(const std::string& text);

// The machine-info table's row of a developer: cells id, name, operator, logic, world,
// language, update server, IO tool host (missing cells read as empty, a bad id as 0).
struct MachineInfo {
  int32_t id = 0;
  std::string name, game_operator, game_logic, game_world, language, client_update_host_port,
      io_tool_host;
};
std::optional<MachineInfo> FindMachineInfo(const GCTabTable& table, const std::string& developer);
// The examine table's row of a package: its release and world cells.
struct ExamineInfo {
  std::string release, world;
};
std::optional<ExamineInfo> FindExamineInfo(const GCTabTable& table, const std::string& package);
// The answer of the public address service when it looks like an IPv4 address.
std::optional<std::string> PublicIPv4Of(const std::string& text);

}  // namespace host
