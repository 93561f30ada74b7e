/*
 * Finds package files by name under the application's path and returns their bytes. Names for both
 * readers pass the same relative-path check before the disk is touched, and a rejected name gives
 * the same empty result as an absent file. Loaded assets belong to the caller and are counted in a
 * shared atomic; streaming requests are refused until Init has set its flag.
 */
#include "engine/core/resources.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/application.h"
#include "engine/core/file_read.h"

namespace engine {

namespace {
std::atomic<int> g_live{0};
bool g_streaming_ready = false;

std::optional<std::vector<uint8_t>> ReadAll(const std::string& path) {
  return ReadFileBytes(path);
}

// Parts are compared whole, so "a..b" passes, while "a/../b" is refused even though it would stay
// inside the folder.
bool SafeRelative(const std::string& p) {
  if (p.empty() || p[0] == '/') return false;
  for (const auto& part : std::filesystem::path(p))
    if (part == "..") return false;
  return true;
}
}  // namespace

std::optional<std::string> Resources::Locate(const std::string& name) {
  if (!SafeRelative(name)) return std::nullopt;
  std::string base = Application::Instance().appPath() + "/resources/" + name;
  for (const char* ext : {"", ".bytes", ".txt", ".json"}) {
    // With an error code, a failed check counts as "not a file" and the next extension is tried;
    // the other overload would throw.
    std::error_code ec;
    if (std::filesystem::is_regular_file(base + ext, ec)) return base + ext;
  }
  return std::nullopt;
}

std::unique_ptr<TextAsset> Resources::Load(const std::string& name) {
  auto path = Locate(name);
  if (!path) return nullptr;
  auto bytes = ReadAll(*path);
  if (!bytes) return nullptr;
  ++g_live;
  return std::unique_ptr<TextAsset>(new TextAsset(name, std::move(*bytes)));
}

bool Resources::Exists(const std::string& name) {
  return Locate(name).has_value();
}

// The asset is freed with the parameter; null leaves the count alone.
void Resources::Release(std::unique_ptr<TextAsset> asset) {
  if (asset) --g_live;
}

int Resources::LiveCount() {
  return g_live.load();
}

void StreamingAssets::Init() {
  g_streaming_ready = true;
}
bool StreamingAssets::IsReady() {
  return g_streaming_ready;
}

bool StreamingAssets::Exists(const std::string& relative_path) {
  if (!g_streaming_ready || !SafeRelative(relative_path)) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(
      Application::Instance().streamingAssetsPath() + "/" + relative_path, ec);
}

std::optional<std::vector<uint8_t>> StreamingAssets::Read(const std::string& relative_path) {
  if (!g_streaming_ready || !SafeRelative(relative_path)) return std::nullopt;
  return ReadAll(Application::Instance().streamingAssetsPath() + "/" + relative_path);
}

}  // namespace engine
