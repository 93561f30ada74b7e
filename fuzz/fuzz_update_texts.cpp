// The update flow's answers: release numbers, the machine-info and examine tables looked up
// by a developer and a package name, and the public address answer. A release number is
// taken exactly when the text is an optionally signed decimal int32 with white space around
// it, and every row lookup agrees with the table.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "fuzz/fuzz_input.h"
#include "host/frame/gc_io.h"
#include "host/update/update_texts.h"

namespace {

// The reference reading of a decimal int32.
std::optional<int32_t> Decimal(const std::string& text) {
  const char* ws = " \t\r\n";
  size_t b = text.find_first_not_of(ws);
  if (b == std::string::npos) return std::nullopt;
  std::string t = text.substr(b, text.find_last_not_of(ws) + 1 - b);
  size_t digits = t[0] == '+' || t[0] == '-' ? 1 : 0;
  if (digits == t.size()) return std::nullopt;
  int64_t v = 0;
  for (size_t i = digits; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    v = v * 10 + (t[i] - '0');
    if (v > int64_t{1} << 32) return std::nullopt;
  }
  if (t[0] == '-') v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const std::string number = in.Short();
  const std::string key = in.Short();
  const std::string table_bytes = in.Rest();

  std::optional<int32_t> parsed = host::ParseDecimalInt32(number);
  if (parsed != Decimal(number)) __builtin_trap();
  try {
    if (host::ParseReleaseNumber(number, "fuzz") != parsed.value()) __builtin_trap();
  } catch (const std::exception&) {
    if (parsed) __builtin_trap();
  }

  host::GCTabTable table(
      std::make_shared<std::vector<uint8_t>>(table_bytes.begin(), table_bytes.end()));
  const host::GCTabTable::Row* row = table.GetBodyList(key);
  std::optional<host::MachineInfo> m = host::FindMachineInfo(table, key);
  std::optional<host::ExamineInfo> e = host::FindExamineInfo(table, key);
  if (m.has_value() != (row != nullptr) || e.has_value() != (row != nullptr)) __builtin_trap();
  if (row) {
    auto cell = [&](size_t i) { return i < row->size() ? (*row)[i] : std::string(); };
    if (m->name != cell(2) || m->io_tool_host != cell(8) || e->release != cell(1) ||
        e->world != cell(2))
      __builtin_trap();
    if (m->id != Decimal(cell(1)).value_or(0)) __builtin_trap();
  }
  (void)table.GetHeadString("build_id", 1);
  (void)table.GetTail();

  std::optional<std::string> ip = host::PublicIPv4Of(table_bytes);
  if (ip && (ip->size() > 15 || *ip != table_bytes)) __builtin_trap();
  // A corrupt table logs; with reporting off the watcher keeps that text until reset.
  host::GCIO::Instance().SetWarnReport(0, 0, std::nullopt, std::nullopt);
  return 0;
}
