#include "engine/core/file_read.h"

#include <fstream>
#include <iterator>

namespace engine {

namespace {

// One read of the file's size where the size is known (a character at a time into a growing
// container costs a fifth of the start-up for the 14 MB interpreter library); a stream without
// a size (a pipe) is read as it comes.
template <class Container>
std::optional<Container> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Container out;
  if (in.seekg(0, std::ios::end)) {
    const std::streamoff size = in.tellg();
    if (size >= 0 && in.seekg(0, std::ios::beg)) {
      out.resize(static_cast<size_t>(size));
      in.read(reinterpret_cast<char*>(out.data()), size);
      if (in.bad()) return std::nullopt;
      out.resize(static_cast<size_t>(in.gcount()));  // a file that shrank meanwhile
      return out;
    }
  }
  in.clear();
  in.seekg(0, std::ios::beg);  // fails on a pipe, which has not moved
  in.clear();
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> ReadFileText(const std::string& path) {
  return ReadWhole<std::string>(path);
}

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path) {
  return ReadWhole<std::vector<uint8_t>>(path);
}

}  // namespace engine
