/*
 * Builds paths under the persistent data folder, probes whether a folder can be written, and
 * unpacks a streamed archive into an existing root. The archive is a run of records, each headed
 * by a little-endian int32: a positive value opens a folder whose name has that many bytes, zero
 * closes the innermost open folder, and a negative value starts a file. Names pass CheckName
 * before they are joined into a path, and the path passes CheckInside before anything is created
 * there. A malformed record raises Error, and what was unpacked before it stays on disk.
 */
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/application.h"
#include "host/frame/error.h"
#include "host/frame/gc_io.h"
#include "host/frame/host_modules.h"
#include "host/frame/host_services.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Also the size of Uncompress's single buffer, so it limits both a name and the piece of file
// content copied at a time.
constexpr int32_t kMaxNameBytes = 102400;

// Reads exactly n bytes; the count actually read otherwise.
size_t ReadSome(std::istream& in, char* buf, size_t n) {
  in.read(buf, static_cast<std::streamsize>(n));
  return static_cast<size_t>(in.gcount());
}

int32_t LittleEndian32(const char* b) {
  // The casts through uint8_t keep a byte of 0x80 or more from spreading its sign over the higher
  // bytes. Bytes FB FF FF FF give 0xFFFFFFFB, which returns as -5: a file with a five-byte name.
  uint32_t v = static_cast<uint8_t>(b[0]) | static_cast<uint32_t>(static_cast<uint8_t>(b[1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(b[2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(b[3])) << 24;
  return static_cast<int32_t>(v);
}

// Shows a NUL as the two characters \0, since a raw one would end the error text early wherever it
// is read as a C string.
std::string Printable(const std::string& name) {
  std::string out;
  for (char c : name) out += c == '\0' ? std::string("\\0") : std::string(1, c);
  return out;
}

// A name is one or more "/"-separated parts, none empty or "..", with no backslash or NUL:
// an archive from outside must not write anywhere but under its root.
void CheckName(const std::string& name, const char* kind) {
  bool bad = name.find('\\') != std::string::npos || name.find('\0') != std::string::npos;
  size_t start = 0;
  // Splits at each '/', so "a//b", "/a" and "a/" each give an empty part and are refused, as is an
  // empty name.
  while (!bad) {
    size_t end = name.find('/', start);
    std::string part = name.substr(start, end == std::string::npos ? end : end - start);
    if (part.empty() || part == "..") bad = true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (bad)
    throw Error(std::string("Refused the archive's ") + kind + " name '" + Printable(name) +
                "': it would leave the unpack root.");
}

// Existing links on the way are resolved, so a link inside the root cannot lead out of it.
void CheckInside(const fs::path& root, const std::string& path) {
  // weakly_canonical resolves the part of the path that exists and normalises the rest, so a file
  // can be checked before it is created. The root must already be canonical for the comparison to
  // hold: with root /data/u, a path resolving to /data/x gives "../x" and is refused.
  fs::path rel = fs::weakly_canonical(path).lexically_relative(root);
  if (rel.empty() || *rel.begin() == "..")
    throw Error("Refused the archive's path '" + path + "': it resolves outside the unpack root.");
}

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) out += (i ? "/" : "") + names[i];
  return out;
}

}  // namespace

// Creates the folders above the file but not the file itself, so the returned path may name
// nothing yet.
std::string GCIO::GetExistFolderFilePath(const std::string& relative_file_path) {
  std::string root = engine::Application::Instance().persistentDataPath();
  std::string full = root + "/" + relative_file_path;
  fs::path parent = fs::path(full).parent_path();
  fs::create_directories(parent);
  return full;
}

std::string GCIO::GetPresistenceFolderPath(const std::string& folder) {
  std::string full = engine::Application::Instance().persistentDataPath() + "/" + folder;
  fs::create_directories(full);
  return full;
}

bool GCIO::TestFolderCanWrite(const std::string& folder_path) {
  try {
    if (!fs::exists(folder_path)) return false;
    std::string path = folder_path + "/test.txt";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.put('\0');
    // Closing flushes the buffered byte, so a write error may show only now. A failed open is
    // caught by the same test below, because the stream stays in its failed state.
    out.close();
    if (!out) throw Error("Failed to write '" + path + "'.");
    return true;
  } catch (const std::exception& e) {
    DeveloperRules* rules = HostModules::Instance().Find<DeveloperRules>();
    if (rules && rules->IsDevelop()) WriteLine(FullErrorText(e));
    return false;
  }
}

std::string GCIO::GetRootFolderPathOnWindows() {
  std::string cwd = fs::current_path().generic_string();
  // The first "Develop" counts, and the separator before it is cut too: "C:/work/Develop/bin"
  // finds it at 8 and returns "C:/work". A match at 0 is refused because at - 1 would wrap around.
  size_t at = cwd.find("Develop");
  if (at == std::string::npos || at < 1) throw Error("不能找到根目录");
  return cwd.substr(0, at - 1);
}

void GCIO::Uncompress(std::istream& stream, const std::string& root_folder_path) {
  std::string root = root_folder_path;
  if (root.empty() || root.back() != '/') root += '/';
  if (!fs::is_directory(root)) throw Error("不存在的解压根目录" + root);
  const fs::path canonical_root = fs::canonical(root);

  std::vector<char> buffer(kMaxNameBytes);
  std::vector<std::string> folders;
  char head[4];
  // Callers check n against kMaxNameBytes first, so it fits the buffer. The name is copied out
  // because the next read overwrites that buffer.
  auto read_name = [&](int32_t n, const char* kind) {
    if (ReadSome(stream, buffer.data(), static_cast<size_t>(n)) < static_cast<size_t>(n))
      throw Error(std::string("The archive ends inside a ") + kind + " name.");
    std::string name(buffer.data(), static_cast<size_t>(n));
    CheckName(name, kind);
    return name;
  };

  // Fewer than four bytes left end the loop without an error, and folders still open then are
  // accepted.
  while (ReadSome(stream, head, 4) == 4) {
    int32_t n = LittleEndian32(head);
    if (n == 0) {
      if (folders.empty()) throw Error("The archive leaves a folder at the unpack root.");
      folders.pop_back();
    } else if (n > 0) {
      if (n > kMaxNameBytes) throw Error("folder name is too long.");
      // A name such as "a/b" is one entry here, so a single zero record closes both levels.
      folders.push_back(read_name(n, "folder"));
      std::string path = root + Join(folders);
      // Must come before create_directories, which would follow a link and create folders at its
      // target.
      CheckInside(canonical_root, path);
      if (!fs::exists(path)) fs::create_directories(path);
    } else {
      // -n of the most negative int32 does not fit; it is too long either way.
      if (n < -kMaxNameBytes) throw Error("file name is too long.");
      std::string name = read_name(-n, "file");
      std::string path = root + Join(folders) + "/" + name;
      if (ReadSome(stream, head, 4) < 4)
        throw Error("The archive ends before the length of file '" + path + "'.");
      int32_t length = LittleEndian32(head);
      if (length < 0)
        throw Error("The archive gives file '" + path + "' a negative length " +
                    std::to_string(length) + ".");
      CheckInside(canonical_root, path);
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      if (!out) throw Error("Failed to create file '" + path + "'.");
      std::string failure;
      // A length of 250000 is copied as 102400, 102400 and 45200 bytes; a length of 0 leaves an
      // empty file. Failures are noted instead of thrown, so that the file is closed before it is
      // removed.
      for (int32_t left = length; left > 0 && failure.empty();) {
        size_t piece = static_cast<size_t>(std::min(left, kMaxNameBytes));
        size_t got = ReadSome(stream, buffer.data(), piece);
        out.write(buffer.data(), static_cast<std::streamsize>(got));
        if (!out)
          failure = "Failed to write file '" + path + "'.";
        else if (got < piece)
          failure = "The archive ends inside the content of file '" + path + "'.";
        left -= static_cast<int32_t>(got);
      }
      out.close();
      if (failure.empty() && !out) failure = "Failed to write file '" + path + "'.";
      if (!failure.empty()) {
        // A cut-off file must not pass for a complete one.
        std::error_code ec;
        // The error_code form does not throw, so a failed removal cannot replace the failure being
        // reported.
        fs::remove(path, ec);
        throw Error(failure);
      }
    }
  }
}

}  // namespace host
