// Unpacks arbitrary bytes as a folder-tree archive into a fresh root: it either succeeds or
// raises, and writes nothing at all outside the root, whatever the names say. The root lies
// a few folders deep in a temporary folder, each folder on the way holding one guard file;
// after every run the temporary folder must hold exactly that chain (guards unchanged) and
// the root, at every depth.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "fuzz/fuzz_input.h"
#include "host/frame/gc_io.h"

namespace fs = std::filesystem;

namespace {
constexpr int kDepth = 4;
constexpr const char* kGuard = "guard";
constexpr const char* kGuardText = "outside the root";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path outer = fuzz::RunFolder("fuzz-uncompress");
  // The chain's folders and guard files; the root goes into the last folder.
  static fs::path last;
  static const std::set<fs::path> expected = [] {
    std::set<fs::path> paths;
    last = outer;
    for (int i = 0; i < kDepth; ++i) {
      fuzz::WriteFile(last / kGuard, kGuardText);
      paths.insert(last / kGuard);
      last /= "up" + std::to_string(i);
      paths.insert(last);
    }
    return paths;
  }();
  static const fs::path root = last / "root";
  fs::create_directories(root);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    host::GCIO::Instance().Uncompress(in, root.string());
  } catch (const std::exception&) {
  }
  // Every path under the temporary folder is one of the chain, an unchanged guard, the root
  // or inside the root.
  for (auto it = fs::recursive_directory_iterator(outer); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path& p = it->path();
    if (p == root) {
      it.disable_recursion_pending();  // the root's own tree
      continue;
    }
    if (!expected.count(p)) __builtin_trap();
    if (p.filename() == kGuard && (!fs::is_regular_file(p) || fuzz::ReadFile(p) != kGuardText))
      __builtin_trap();
  }
  fs::remove_all(root);
  return 0;
}
