// The built-in resource lists the update flow reads: "client_update_info" (package,
// operator, logic, update server, then "key value" defines) looked up by a key from the
// input, and "client_resource_info" (packed file names, one a line).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_input.h"
#include "host/update/update_texts.h"

// Splits the input into a key and a text, then recomputes from the text alone what each parser
// must return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const std::string key = in.Short();
  const std::string text = in.Rest();

  host::ClientUpdateInfo info = host::ParseClientUpdateInfo(text);
  size_t line_ends = 0;
  for (char c : text) line_ends += c == '\n';
  // The text after the last line end counts as a line too, so an empty text gives one line and
  // "a\nb" gives two.
  if (info.lines.size() != line_ends + 1) __builtin_trap();
  for (const std::string& line : info.lines)
    if (line.find('\n') != std::string::npos) __builtin_trap();
  if (info.lines.size() > 3 &&
      (info.game_package != info.lines[0] || info.client_update_host_port != info.lines[3]))
    __builtin_trap();
  // The named fields are filled only from four lines up; with three, all four must stay empty.
  if (info.lines.size() <= 3 && !(info.game_package.empty() && info.game_operator.empty() &&
                                  info.game_logic.empty() && info.client_update_host_port.empty()))
    __builtin_trap();

  std::optional<std::string> value = host::FindDefine(info.lines, key);
  if (value) {
    bool found = false;
    for (const std::string& line : info.lines) {
      if (line.rfind(key, 0) != 0) continue;
      // With key "ab", line "ab cd" and value "cd", 5 - 2 - 2 leaves one separator byte. A value
      // too long for the line wraps to a huge number and fails before compare runs.
      found = line.size() - value->size() - key.size() <= 1 &&
              line.compare(line.size() - value->size(), value->size(), *value) == 0;
      break;
    }
    if (!found) __builtin_trap();
  }

  auto names = host::ParseClientResourceInfo(text);
  // An upper bound only, since repeated names may collapse into one entry.
  if (names.size() > line_ends + 1) __builtin_trap();
  size_t from = 0;
  for (size_t p; (p = text.find('\n', from)) != std::string::npos; from = p + 1)
    if (!names.count(text.substr(from, p - from))) __builtin_trap();
  if (!names.count(text.substr(from))) __builtin_trap();
  return 0;
}
