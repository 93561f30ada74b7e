/*
 * Parsing runs once, from the constructor, over three blocks that each begin with a four-byte
 * little-endian length: head, body, tail. A block's offset depends on the lengths before it, so
 * they must be read in that order. The two text blocks are split into rows held in maps, which the
 * lookups then read. The writer collects rows as text and emits the same layout, so its output can
 * be parsed back.
 */
#include "host/script/gc_tab_table.h"

#include <cstring>
#include <string_view>

#include "host/frame/error.h"
#include "host/frame/gc_io.h"
#include "host/script/format_error.h"
#include "host/script/utf8_text.h"

namespace host {

namespace {

// Makes a new array on each call, so bytes and tail never share one. Its single byte is below the
// two-byte minimum in Parse, so a table built from it is empty and logs no error.
ByteArray OneZeroByte() {
  return std::make_shared<std::vector<uint8_t>>(1, 0);
}

// Reads the int32 length at offset and checks that that many bytes follow it.
size_t BlockLength(const std::vector<uint8_t>& in, size_t offset, const char* what) {
  // The size test comes first because in.size() - 4 is unsigned and would wrap to a huge number
  // for a shorter input.
  if (in.size() < 4 || offset > in.size() - 4)
    throw FormatError(std::string("tab table ") + what + " length at " + std::to_string(offset) +
                      " runs past the end(" + std::to_string(in.size()) + ")");
  uint32_t u = 0;
  for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(in[offset + k]) << (8 * k);
  int32_t n = static_cast<int32_t>(u);
  if (n < 0)
    throw FormatError(std::string("tab table ") + what + " length(" + std::to_string(n) + ") < 0");
  // offset + 4 is known to fit by now, so the subtraction cannot wrap. A length equal to the
  // remaining bytes passes.
  if (static_cast<size_t>(n) > in.size() - offset - 4)
    throw FormatError(std::string("tab table ") + what + " length(" + std::to_string(n) + ") at " +
                      std::to_string(offset) + " runs past the end(" + std::to_string(in.size()) +
                      ")");
  return static_cast<size_t>(n);
}

void ParseRows(const uint8_t* data, size_t size, GCTabTable::Rows& rows) {
  std::string text = DecodeUtf8(data, size);
  std::string_view rest(text);
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty()) continue;
    GCTabTable::Row cells;
    size_t start = 0;
    // Empty cells are kept: "a", tab, tab, "b" gives three cells, and a trailing tab adds an empty
    // last one.
    while (true) {
      size_t tab = line.find('\t', start);
      cells.emplace_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    std::string key = cells[0];
    // A repeated key replaces the earlier row, so the last one wins.
    rows.insert_or_assign(std::move(key), std::move(cells));
  }
}

}  // namespace

GCTabTable::GCTabTable(ByteArray table_bytes) : bytes(std::move(table_bytes)), tail(OneZeroByte()) {
  Parse();
}

void GCTabTable::Parse() {
  head.clear();
  if (!bytes || bytes->size() < 2) return;
  try {
    const std::vector<uint8_t>& in = *bytes;
    size_t a = BlockLength(in, 0, "head");
    ParseRows(in.data() + 4, a, head);
    size_t b = BlockLength(in, 4 + a, "body");
    ParseRows(in.data() + 8 + a, b, body);
    size_t t = BlockLength(in, 8 + a + b, "tail");
    // The 12 covers the three length fields. With a 4-byte head and an empty body, the body length
    // sits at 8, the tail length at 12 and the tail data at 16.
    const uint8_t* p = in.data() + 12 + a + b;
    tail = std::make_shared<std::vector<uint8_t>>(p, p + t);
  } catch (const std::exception& e) {
    // One line: where the table broke, not the host's call stack.
    GCIO::Instance().WriteLine(e.what());
    // Blocks parsed before the failure are dropped too, so no half-read table remains, and
    // GetBytes no longer returns the input.
    bytes = OneZeroByte();
    tail = OneZeroByte();
    head.clear();
    body.clear();
  }
}

std::string GCTabTable::GetHeadString(const std::string& key, int32_t index) const {
  if (index < 0) throw Error("GetHeadString index(" + std::to_string(index) + ") < 0");
  auto it = head.find(key);
  // An index past the row's end is an ordinary miss, while a negative one raises an error above.
  if (it == head.end() || static_cast<size_t>(index) >= it->second.size()) return "";
  return it->second[index];
}

const GCTabTable::Row* GCTabTable::GetBodyList(const std::string& key) const {
  auto it = body.find(key);
  // The pointer refers to the row inside body and lasts only while that entry does.
  return it == body.end() ? nullptr : &it->second;
}

void TabTableWriter::AppendRow(std::string& text, const std::vector<std::string>& cells) {
  if (cells.empty() || (cells.size() == 1 && cells[0].empty()))
    throw Error("tab table row without cells");
  for (size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].find_first_of("\t\n") != std::string::npos)
      throw Error("tab table cell holds a tab or a line feed: " + cells[i]);
    if (i) text += '\t';
    text += cells[i];
  }
  text += '\n';
}

TabTableWriter& TabTableWriter::AddHeadRow(std::vector<std::string> cells) {
  AppendRow(head_text_, cells);
  return *this;
}

TabTableWriter& TabTableWriter::AddBodyRow(std::vector<std::string> cells) {
  AppendRow(body_text_, cells);
  return *this;
}

TabTableWriter& TabTableWriter::SetTail(std::vector<uint8_t> tail_bytes) {
  tail_ = std::move(tail_bytes);
  return *this;
}

std::vector<uint8_t> TabTableWriter::Build() const {
  std::vector<uint8_t> out;
  auto block = [&out](const uint8_t* p, size_t n) {
    // BlockLength reads the length as a signed int32, so a larger block would come back negative
    // and be refused.
    if (n > 0x7FFFFFFF) throw Error("tab table block too large");
    uint32_t u = static_cast<uint32_t>(n);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(u >> (8 * k)));
    out.insert(out.end(), p, p + n);
  };
  block(reinterpret_cast<const uint8_t*>(head_text_.data()), head_text_.size());
  block(reinterpret_cast<const uint8_t*>(body_text_.data()), body_text_.size());
  block(tail_.data(), tail_.size());
  return out;
}

}  // namespace host
