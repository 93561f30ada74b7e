// Opens an asset archive, loads every asset, instantiates every template, builds every
// scene and decodes the text assets as dependency lists. Bad input must give null results
// and error lines, never a crash or a leak.
//
// An input that starts like a zip ("PK") is opened as it is. Any other input describes the
// archive, so that mutations reach the assets past the zip's checksums: records of a flag
// byte, a name (length byte) and a content (16-bit length), written into a valid zip. Flag
// bits 0-2 give the kind (text, prefab, texture, data, audio, scene, an entry the manifest
// does not list, or the manifest itself); bit 3 stores the entry instead of deflating it;
// bit 4 declares a size one byte off. Without a manifest record the harness writes one
// listing the other records.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_store.h"
#include "engine/assets/component_registry.h"
#include "engine/assets/loaded_assets.h"
#include "engine/assets/object_tree.h"
#include "engine/assets/prefab.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "fuzz/fuzz_input.h"
#include "host/script/gc_pack.h"

namespace {

struct Entry {
  uint8_t flags;
  std::string name, content;
};

std::vector<uint8_t> WriteZip(const std::vector<Entry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* z = out ? zip_open_from_source(out, ZIP_TRUNCATE, &error) : nullptr;
  if (!z) __builtin_trap();
  zip_source_keep(out);
  for (const Entry& e : entries) {
    // libzip takes over a copy of the content, but not an empty one.
    void* copy = e.content.empty() ? nullptr : std::malloc(e.content.size());
    if (copy) std::memcpy(copy, e.content.data(), e.content.size());
    zip_source_t* src = zip_source_buffer(z, copy, e.content.size(), copy ? 1 : 0);
    zip_int64_t i = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (i < 0) {
      zip_source_free(src);  // a name given twice, or one libzip refuses
      continue;
    }
    zip_set_file_compression(z, static_cast<zip_uint64_t>(i),
                             e.flags & 8 ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 1);
  }
  std::vector<uint8_t> bytes;
  if (zip_close(z) != 0) {
    zip_discard(z);
  } else if (zip_source_open(out) == 0) {
    zip_stat_t st;
    if (zip_source_stat(out, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
      bytes.resize(st.size);
      if (zip_source_read(out, bytes.data(), st.size) != static_cast<zip_int64_t>(st.size))
        bytes.clear();
    }
    zip_source_close(out);
  }
  zip_source_free(out);
  zip_error_fini(&error);
  return bytes;
}

std::vector<uint8_t> ArchiveOf(const uint8_t* data, size_t size) {
  if (size >= 2 && data[0] == 'P' && data[1] == 'K') return {data, data + size};
  static const char* const kKinds[] = {"text", "prefab", "texture", "data", "audio"};
  fuzz::Input in(data, size);
  std::vector<Entry> entries;
  bool manifest = false;
  nlohmann::json assets = nlohmann::json::array(), scenes = nlohmann::json::array();
  while (!in.empty()) {
    Entry e{in.Byte(), in.Short(), ""};
    e.content = in.Long();
    const int kind = e.flags & 7;
    const int64_t declared = static_cast<int64_t>(e.content.size()) + (e.flags & 16 ? 1 : 0);
    if (kind == 7) {
      manifest = true;
      e.name = "manifest.json";
    } else if (kind == 5) {
      scenes.push_back({{"path", e.name}, {"entry", e.name}, {"size", declared}});
    } else if (kind < 5) {
      assets.push_back(
          {{"name", e.name}, {"kind", kKinds[kind]}, {"entry", e.name}, {"size", declared}});
    }
    entries.push_back(std::move(e));
  }
  if (!manifest) {
    nlohmann::json m = {{"format", 1}, {"assets", assets}, {"scenes", scenes}};
    entries.push_back(
        {0, "manifest.json", m.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
  }
  return WriteZip(entries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool once = [] {
    engine::SetLogSink([](const std::string&) {});
    engine::register_assets_components();
    return true;
  }();
  (void)once;
  auto& sm = engine::SceneManager::Instance();
  engine::AssetBundle* ab = engine::AssetBundle::LoadFromMemory(ArchiveOf(data, size), "fuzz.ab");
  if (ab) {
    for (engine::Asset* a : ab->LoadAllAssets()) {
      if (auto* p = dynamic_cast<engine::Prefab*>(a)) p->Instantiate();
      if (auto* b = dynamic_cast<engine::BytesAsset*>(a)) {
        host::GCPack pack;
        pack.Unpack(std::make_shared<std::vector<uint8_t>>(b->bytes()));
        try {
          pack.UnpackObj();
        } catch (const std::exception&) {
        }
      }
    }
    for (const std::string& path : ab->GetAllScenePaths()) {
      try {
        nlohmann::json tree = ab->ReadScene(path);
        engine::Scene& scene = sm.CreateScene(path);
        for (const auto& root : tree["roots"])
          engine::ObjectTree::Build(root, scene, nullptr, path);
      } catch (const std::exception&) {
      }
    }
    ab->Unload(true);
  }
  sm.FlushDestroyed();
  sm.Reset();
  engine::AssetStore::Instance().Reset();
  return 0;
}
