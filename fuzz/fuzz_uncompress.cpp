// Unpacks arbitrary bytes as a folder-tree archive into a fresh root: it either succeeds or
// raises, and never creates anything outside the root, whatever the names say.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <sstream>
#include <string>

#include "host/frame/gc_io.h"

namespace fs = std::filesystem;

namespace {
const fs::path& Outer() {
  static const fs::path outer = [] {
    std::string tmpl = (fs::temp_directory_path() / "fuzz-uncompress-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    return fs::path(tmpl);
  }();
  return outer;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path root = Outer() / "root";
  fs::create_directories(root);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    host::GCIO::Instance().Uncompress(in, root.string());
  } catch (const std::exception&) {
  }
  // The only entry beside the root's own tree is the root itself.
  for (const auto& e : fs::directory_iterator(Outer()))
    if (e.path().filename() != "root") __builtin_trap();
  fs::remove_all(root);
  return 0;
}
