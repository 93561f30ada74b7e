// Counts script-to-host method calls by type and method name while switched on, for
// developers looking for chatty script code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace host {

class GCDebug {
 public:
  static GCDebug& Instance();

  // true: start counting (keeping counts so far) and write one line per entry,
  // key + " ==> " + count; false: stop counting and forget the counts.
  void StasticsPythonCallHost(bool b);
  // While counting: the count of type_name + ":" + method goes up by one. The caller names
  // the runtime type of the instance, or the declaring type for a static call. Main thread.
  void StasticsPythonCallHostMethod(std::string_view type_name, std::string_view method);

  bool IsCounting() const { return python_call_host_dict.has_value(); }
  // Entries in first-seen order.
  struct Counts {
    std::vector<std::pair<std::string, int32_t>> entries;
    std::unordered_map<std::string, size_t> index;
  };
  std::optional<Counts> python_call_host_dict;

 private:
  GCDebug() = default;
};

}  // namespace host
