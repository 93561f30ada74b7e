/*
 * Counts calls by type and method while a dictionary exists; its presence is the on switch.
 */
#include "host/frame/gc_debug.h"

#include "host/frame/gc_io.h"

namespace host {

GCDebug& GCDebug::Instance() {
  static GCDebug* p = new GCDebug;
  return *p;
}

// True starts counting or, when already on, keeps the counts and prints them; false discards them.
void GCDebug::StasticsPythonCallHost(bool b) {
  if (!b) {
    python_call_host_dict.reset();
    return;
  }
  if (!python_call_host_dict) python_call_host_dict.emplace();
  for (const auto& [key, count] : python_call_host_dict->entries) {
    GCIO::Instance().WriteLine(key + " ==> " + std::to_string(count));
  }
}

void GCDebug::StasticsPythonCallHostMethod(std::string_view type_name, std::string_view method) {
  if (!python_call_host_dict) return;
  std::string key;
  key.reserve(type_name.size() + 1 + method.size());
  key.append(type_name).append(":").append(method);
  Counts& counts = *python_call_host_dict;
  // index maps a key to its place in entries, which keeps the order of first calls. try_emplace
  // copies the key, so it can still be moved below.
  auto [it, added] = counts.index.try_emplace(key, counts.entries.size());
  if (added) {
    counts.entries.emplace_back(std::move(key), 1);
  } else {
    int32_t& n = counts.entries[it->second].second;
    // Unsigned addition makes 2147483647 wrap to -2147483648 instead of overflowing a signed int.
    n = static_cast<int32_t>(static_cast<uint32_t>(n) + 1u);
  }
}

}  // namespace host
