// The update server's table files: a head and a body of tab-separated text rows keyed by
// their first cell, then a tail of raw bytes. A corrupt table reads as an empty one.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/frame/delegate.h"

namespace host {

class GCTabTable {
 public:
  using Row = std::vector<std::string>;
  using Rows = std::unordered_map<std::string, Row>;

  // Keeps bytes and parses them at once; a parse error is logged and leaves an empty table.
  explicit GCTabTable(ByteArray table_bytes);

  const ByteArray& GetBytes() const { return bytes; }
  // Cell index of head row key; empty when the key is absent or the row has fewer cells.
  std::string GetHeadString(const std::string& key, int32_t index) const;
  // Body row key, its key at position 0; null when absent.
  const Row* GetBodyList(const std::string& key) const;
  const ByteArray& GetTail() const { return tail; }

  ByteArray bytes;
  Rows head;
  Rows body;
  ByteArray tail;

 private:
  void Parse();
};

// Builds table bytes, for tools and tests (the host itself only reads tables). Cells must not
// hold a tab or a line feed, and a row must not be a single empty cell (it would read back
// as an empty line, which is skipped).
class TabTableWriter {
 public:
  TabTableWriter& AddHeadRow(std::vector<std::string> cells);
  TabTableWriter& AddBodyRow(std::vector<std::string> cells);
  TabTableWriter& SetTail(std::vector<uint8_t> bytes);
  std::vector<uint8_t> Build() const;

 private:
  static void AppendRow(std::string& text, const std::vector<std::string>& cells);
  std::string head_text_;
  std::string body_text_;
  std::vector<uint8_t> tail_;
};

}  // namespace host
