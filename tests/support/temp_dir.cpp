/*
 * Creates a uniquely named folder per object, reads and writes files below it, and deletes the
 * tree on destruction.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace gctest {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "gchost-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so tmpl then holds the real path.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("Failed to create temporary folder.");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& rel, const std::string& content) const {
  // An absolute rel would replace path_ altogether, so pass relative paths.
  fs::path p = fs::path(path_) / rel;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

std::string TempDir::Read(const std::string& rel) const {
  std::ifstream in(fs::path(path_) / rel, std::ios::binary);
  // A file that can't be opened reads as "", the same as an empty one.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool TempDir::Exists(const std::string& rel) const {
  return fs::exists(fs::path(path_) / rel);
}

std::string SourceDir() {
  // The environment variable overrides the compiled-in default.
  const char* s = std::getenv("GCHOST_SOURCE_DIR");
  return s ? s : GCHOST_SOURCE_DIR_DEFAULT;
}

std::string BinaryDir() {
  const char* s = std::getenv("GCHOST_BINARY_DIR");
  return s ? s : GCHOST_BINARY_DIR_DEFAULT;
}

}  // namespace gctest
