// Parses arbitrary bytes as a tab table; the rows read must survive a rewrite with the
// writer unchanged.
#include <cstddef>
#include <cstdint>

#include "host/script/gc_tab_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  host::GCTabTable t(std::make_shared<std::vector<uint8_t>>(data, data + size));
  host::TabTableWriter w;
  for (const auto& [key, row] : t.head) w.AddHeadRow(row);
  for (const auto& [key, row] : t.body) w.AddBodyRow(row);
  w.SetTail(*t.GetTail());
  host::GCTabTable again(std::make_shared<std::vector<uint8_t>>(w.Build()));
  if (again.head != t.head || again.body != t.body || *again.GetTail() != *t.GetTail())
    __builtin_trap();
  return 0;
}
