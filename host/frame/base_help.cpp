/*
 * Walks, copies and clears folders, digests files and bytes, and cuts paths as text. ScanPath is
 * the one walker: CopyDirectory and ClearBuildManifest hand it their work as handlers. Paths are
 * first brought to "/" separators without a trailing one, because the copy and the relative paths
 * strip a prefix by its length. No state is kept between calls, and failures are raised as
 * exceptions.
 */
#include "host/frame/base_help.h"

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/core/application.h"
#include "host/frame/error.h"

namespace host {

namespace fs = std::filesystem;

namespace {

std::string Slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// A lone "/" is kept, so the root folder does not become an empty path.
std::string TrimTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// An incremental MD5 on OpenSSL's EVP interface.
class Md5 {
 public:
  Md5() : ctx_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
    // ctx_ is already built when this throws, so the context is still freed.
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) != 1)
      throw Error("Failed to start an MD5 digest.");
  }
  void Add(const void* data, size_t n) {
    // The test for n keeps the null pointer an empty vector may give away from OpenSSL.
    if (n && EVP_DigestUpdate(ctx_.get(), data, n) != 1)
      throw Error("Failed to update an MD5 digest.");
  }
  // Finishing closes the digest, so call this once, after the last Add.
  std::string Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), digest, &len) != 1)
      throw Error("Failed to finish an MD5 digest.");
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
      // High half first: byte 79 gives 79 >> 4 = 4 and 79 & 15 = 15, so "4f".
      out += kHex[digest[i] >> 4];
      out += kHex[digest[i] & 15];
    }
    return out;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
};

// Directory iteration has no set order, hence the sort. The list is complete before it is
// returned, so handlers may delete files during a scan.
std::vector<fs::directory_entry> SortedEntries(const std::string& folder) {
  std::vector<fs::directory_entry> entries(fs::directory_iterator(folder),
                                           fs::directory_iterator{});
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  return entries;
}

// Callers pass a prefix ending in "/", so "/p/ab" does not pass as inside "/p/a". The comparison
// is plain text: ".." is not resolved, and a path equal to the prefix is an error.
std::string AfterPrefix(const std::string& path, const std::string& prefix, const char* what) {
  std::string p = Slashes(path);
  if (p.size() <= prefix.size() || p.compare(0, prefix.size(), prefix) != 0)
    throw Error("The path '" + path + "' is not inside " + what + " '" + prefix + "'.");
  return p.substr(prefix.size());
}

// "/a/b" relative to "/a" is "b", so inside; "/a" relative to "/a/b" is "..", so outside. Equal
// paths give "." and count as inside.
bool Inside(const fs::path& inner, const fs::path& outer) {
  fs::path rel = inner.lexically_relative(outer);
  return !rel.empty() && *rel.begin() != "..";
}

bool Nested(const std::string& a, const std::string& b) {
  // The weak form resolves links and ".." in the part that exists, so a destination not yet
  // created can be compared too.
  fs::path pa = fs::weakly_canonical(fs::absolute(a)), pb = fs::weakly_canonical(fs::absolute(b));
  return Inside(pa, pb) || Inside(pb, pa);
}

// The data folder as an absolute path with "/" separators.
std::string DataFolder() {
  std::string data = engine::Application::Instance().dataPath();
  return TrimTrailingSlashes(Slashes(fs::absolute(data).lexically_normal().generic_string()));
}

}  // namespace

void BaseHelp::ScanPath(const std::string& absolute_path, const ScanPathHandler& file_handler,
                        const ScanPathHandler& dir_handler) {
  std::vector<fs::directory_entry> entries = SortedEntries(absolute_path);
  std::string base = TrimTrailingSlashes(Slashes(absolute_path));
  for (const auto& e : entries) {
    if (e.is_directory()) continue;
    if (file_handler(base + "/" + e.path().filename().string()) == ScanPathResult::file_return)
      return;
  }
  for (const auto& e : entries) {
    if (!e.is_directory()) continue;
    std::string path = base + "/" + e.path().filename().string();
    if (!dir_handler)
      throw Error("No folder handler for the folder '" + path + "' met by the scan.");
    ScanPathResult r = dir_handler(path);
    if (r == ScanPathResult::dir_continue) continue;
    if (r == ScanPathResult::dir_return) break;
    // The nested call returns nothing, so a file_return or dir_return in there ends only that
    // level and this loop goes on with the next folder.
    ScanPath(path, file_handler, dir_handler);
  }
}

void BaseHelp::ClearDir(const std::string& absolute_path) {
  if (fs::exists(absolute_path)) fs::remove_all(absolute_path);
  fs::create_directories(absolute_path);
}

void BaseHelp::CopyDirectory(const std::string& src_root, const std::string& des_root,
                             bool clear_dir) {
  std::string src = TrimTrailingSlashes(Slashes(src_root));
  std::string des = TrimTrailingSlashes(Slashes(des_root));
  // This check and the next come before any clearing, so a refused copy leaves the destination as
  // it was.
  if (!fs::is_directory(src)) throw Error("No folder to copy at '" + src_root + "'.");
  // Nested roots would copy without end or clear away the source itself.
  if (Nested(src, des))
    throw Error("Refused to copy '" + src_root + "' to '" + des_root + "': one holds the other.");
  if (clear_dir) ClearDir(des);
  fs::create_directories(des);
  // ScanPath builds its paths on the trimmed src, so the rest starts with "/": with "/in" and
  // "/out", "/in/a/b.txt" becomes "/out/a/b.txt".
  auto target = [&](const std::string& path) { return des + path.substr(src.size()); };
  ScanPath(
      src,
      [&](const std::string& file) {
        fs::copy_file(file, target(file), fs::copy_options::overwrite_existing);
        return ScanPathResult::none;
      },
      [&](const std::string& dir) {
        // The scan calls this before descending, so the folder exists when its files are copied.
        fs::create_directories(target(dir));
        return ScanPathResult::none;
      });
}

std::string BaseHelp::GetFileMD5(const std::string& absolute_path) {
  std::ifstream in(absolute_path, std::ios::binary);
  if (!in) throw Error("Failed to open '" + absolute_path + "' for its MD5.");
  Md5 md5;
  std::vector<char> buf(65536);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    // The last read is usually short, so only gcount bytes are added: a file of 100000 bytes gives
    // 65536, then 34464.
    md5.Add(buf.data(), static_cast<size_t>(in.gcount()));
  }
  // Reaching the end also sets the fail bit, so only bad() tells a read error from a normal
  // finish.
  if (in.bad()) throw Error("Failed to read '" + absolute_path + "' for its MD5.");
  return md5.Hex();
}

std::string BaseHelp::GetBytesMD5(const void* data, size_t size) {
  Md5 md5;
  md5.Add(data, size);
  return md5.Hex();
}

std::string BaseHelp::GetBytesMD5(const std::vector<uint8_t>& bytes) {
  return GetBytesMD5(bytes.data(), bytes.size());
}

std::string BaseHelp::GetParentDir(const std::string& absolute_path, int loop) {
  std::string p = absolute_path;
  // "/a/b/c" with loop 2 gives "/a". A trailing "/" uses up one level, and a loop of 0 or less
  // returns the path unchanged.
  for (int i = 0; i < loop; ++i) {
    size_t at = p.rfind('/');
    if (at == std::string::npos)
      throw Error("The path '" + absolute_path + "' has fewer than " + std::to_string(loop) +
                  " levels.");
    p.resize(at);
  }
  return p;
}

std::string BaseHelp::GetSubDir(const std::string& path, int loop) {
  std::string p = path;
  for (int i = 0; i < loop; ++i) {
    // "a/b/c.txt" with loop 2 gives "c.txt"; a leading "/" counts as a level of its own.
    size_t at = p.find('/');
    if (at == std::string::npos)
      throw Error("The path '" + path + "' has fewer than " + std::to_string(loop) + " levels.");
    p.erase(0, at + 1);
  }
  return p;
}

std::string BaseHelp::GetProjectAbsolutePath() {
  return GetParentDir(DataFolder(), 1);
}

std::string BaseHelp::GetProjectRelativePath(const std::string& absolute_path) {
  return AfterPrefix(absolute_path, GetProjectAbsolutePath() + "/", "the project folder");
}

std::string BaseHelp::GetResourcesRelativePath(const std::string& absolute_path) {
  return AfterPrefix(absolute_path, DataFolder() + "/Resources/", "the resources folder");
}

void BaseHelp::ClearBuildManifest(const std::string& root_absolute_path) {
  std::string root = TrimTrailingSlashes(Slashes(root_absolute_path));
  // For "/out/Android" the name is "Android". Without any "/", npos + 1 wraps to 0 and the whole
  // root is the name.
  std::string name = root.substr(root.rfind('/') + 1);
  // Removing a file that does not exist is no error, so either of the pair may be absent.
  fs::remove(root + "/" + name);
  fs::remove(root + "/" + name + ".manifest");
  // Files are visited before folders, so the manifests here are already deleted when a subfolder
  // raises the error.
  ScanPath(
      root,
      [](const std::string& file) {
        // The length test keeps size() - 9 from wrapping below zero on short paths.
        if (file.size() >= 9 && file.compare(file.size() - 9, 9, ".manifest") == 0)
          fs::remove(file);
        return ScanPathResult::none;
      },
      nullptr);
}

}  // namespace host
