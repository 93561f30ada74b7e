/*
 * Turns downloaded and built-in texts into typed values by splitting lines, parsing numbers and
 * picking table cells by position. The functions keep no state. Missing or unfit input mostly
 * comes back as null or empty fields; ParseReleaseNumber is the one that raises.
 */
#include "host/update/update_texts.h"

#include <algorithm>
#include <charconv>

#include "host/frame/error.h"

namespace host {

namespace {
// The result has at least one part: an empty text gives one empty part, and a trailing separator
// adds an empty last one.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (size_t p; (p = s.find(sep, at)) != std::string::npos; at = p + 1)
    parts.push_back(s.substr(at, p - at));
  parts.push_back(s.substr(at));
  return parts;
}

std::string Cell(const GCTabTable::Row& row, size_t i) {
  return i < row.size() ? row[i] : std::string();
}
}  // namespace

std::optional<int32_t> ParseDecimalInt32(const std::string& text) {
  size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::nullopt;
  const char* first = text.data() + b;
  const char* last = text.data() + text.find_last_not_of(" \t\r\n") + 1;
  // from_chars reads a minus sign itself, so a plus sign must be followed by a digit.
  if (*first == '+' && ++first != last && *first == '-') return std::nullopt;
  int32_t v = 0;
  auto [ptr, ec] = std::from_chars(first, last, v);
  // The number must use up the whole trimmed text, so "12a" is refused, as are a lone sign and a
  // value outside int32. " +7" gives 7.
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return v;
}

int32_t ParseReleaseNumber(const std::string& text, const std::string& what) {
  std::optional<int32_t> v = ParseDecimalInt32(text);
  if (!v) throw Error(what + ": '" + text + "' is not a release number");
  return *v;
}

ClientUpdateInfo ParseClientUpdateInfo(const std::string& text) {
  ClientUpdateInfo info;
  info.lines = Split(text, '\n');
  for (std::string& line : info.lines)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  // The four names are set together or not at all. A final line end counts: "a\nb\nc\n" splits
  // into four lines, the last empty.
  if (info.lines.size() > 3) {
    info.game_package = info.lines[0];
    info.game_operator = info.lines[1];
    info.game_logic = info.lines[2];
    info.client_update_host_port = info.lines[3];
  }
  return info;
}

std::optional<std::string> FindDefine(const std::vector<std::string>& lines,
                                      const std::string& key) {
  for (const std::string& line : lines) {
    if (line.compare(0, key.size(), key) != 0) continue;
    size_t at = key.size();
    // One space is skipped, so further spaces belong to the value. A line holding just the key
    // gives an empty string, which differs from null.
    if (at < line.size() && line[at] == ' ') ++at;
    return line.substr(at);
  }
  return std::nullopt;
}

std::unordered_set<std::string> ParseClientResourceInfo(const std::string& text) {
  std::unordered_set<std::string> names;
  for (std::string& line : Split(text, '\n')) names.insert(std::move(line));
  return names;
}

std::optional<MachineInfo> FindMachineInfo(const GCTabTable& table, const std::string& developer) {
  // Null means there is no row; a short row still gives a record.
  const GCTabTable::Row* row = table.GetBodyList(developer);
  if (!row) return std::nullopt;
  MachineInfo m;
  m.id = ParseDecimalInt32(Cell(*row, 1)).value_or(0);
  m.name = Cell(*row, 2);
  m.game_operator = Cell(*row, 3);
  m.game_logic = Cell(*row, 4);
  m.game_world = Cell(*row, 5);
  m.language = Cell(*row, 6);
  m.client_update_host_port = Cell(*row, 7);
  m.io_tool_host = Cell(*row, 8);
  return m;
}

std::optional<ExamineInfo> FindExamineInfo(const GCTabTable& table, const std::string& package) {
  const GCTabTable::Row* row = table.GetBodyList(package);
  if (!row) return std::nullopt;
  return ExamineInfo{Cell(*row, 1), Cell(*row, 2)};
}

std::optional<std::string> PublicIPv4Of(const std::string& text) {
  // The longest dotted address has 4 * 3 digits and 3 dots, 15 characters. Testing the length
  // first spares counting through a long answer.
  if (text.size() > 15 || std::count(text.begin(), text.end(), '.') != 3) return std::nullopt;
  return text;
}

}  // namespace host
