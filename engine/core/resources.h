// Built-in resources by name, from the application package's resources/ folder, and the
// reader of files packed in the package (streaming assets).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// A loaded text or binary resource; the bytes stay until it is released.
class TextAsset {
 public:
  TextAsset(std::string name, std::vector<uint8_t> bytes)
      : name_(std::move(name)), bytes_(std::move(bytes)) {}
  const std::string& name() const { return name_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }

 private:
  std::string name_;
  std::vector<uint8_t> bytes_;
};

class Resources {
 public:
  // Looks for resources/<name>, then <name>.bytes, <name>.txt, <name>.json; null if absent.
  static std::unique_ptr<TextAsset> Load(const std::string& name);
  static bool Exists(const std::string& name);
  // Releasing is dropping the asset; counted so tests can see that loads are released.
  static void Release(std::unique_ptr<TextAsset> asset);
  static int LiveCount();

 private:
  static std::optional<std::string> Locate(const std::string& name);
};

class StreamingAssets {
 public:
  // Prepares the reader; files are readable only after it.
  static void Init();
  static bool IsReady();
  static bool Exists(const std::string& relative_path);
  static std::optional<std::vector<uint8_t>> Read(const std::string& relative_path);
};

}  // namespace engine
