// The sample world map's archives as the build leaves them in the package: each holds its
// template under the public name the host looks up, the template draws only built-in meshes
// with materials of the same archive, and every texture decodes in full.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/archive_reader.h"
#include "engine/render/image.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::ArchiveReader;
using engine::AssetKind;
using nlohmann::json;

std::vector<std::string> Archives() {
  std::vector<std::string> out;
  for (const auto& e :
       std::filesystem::directory_iterator(gctest::BinaryDir() + "/sample_app/streaming/worldmap"))
    if (e.path().extension() == ".ab") out.push_back(e.path().string());
  return out;
}

json ReadJson(const ArchiveReader& r, const engine::ArchiveItem& item) {
  std::vector<uint8_t> bytes = r.Read(item);
  return json::parse(bytes.begin(), bytes.end());
}

// Checks every MeshFilter and MeshRenderer of a tree; counts the meshes drawn.
void CheckTree(const ArchiveReader& r, const json& node, const std::string& where, int& meshes) {
  static const std::set<std::string> kMeshes = {"Quad", "Plane", "Cube"};
  bool has_filter = false, has_renderer = false;
  for (const json& c : node.value("components", json::array())) {
    const json fields = c.value("fields", json::object());
    if (c["type"] == "MeshFilter") {
      has_filter = true;
      EXPECT_TRUE(kMeshes.count(fields.value("mesh", ""))) << where << ": " << fields.dump();
    } else if (c["type"] == "MeshRenderer") {
      has_renderer = true;
      const json mats = fields.value("materials", json::array());
      EXPECT_FALSE(mats.empty()) << where;
      for (const json& m : mats) {
        const int i = r.FindAsset(m.get<std::string>());
        ASSERT_GE(i, 0) << where << " names the material " << m << ", not in its archive";
        ASSERT_EQ(r.assets()[i].kind, AssetKind::kMaterial) << where << ": " << m;
        const json mat = ReadJson(r, r.assets()[i]);
        if (auto t = mat.find("textures"); t != mat.end()) {
          const int ti = r.FindAsset(t->value("_MainTex", ""));
          ASSERT_GE(ti, 0) << where << ": " << m << " names a texture not in the archive";
          EXPECT_EQ(r.assets()[ti].kind, AssetKind::kTexture) << where << ": " << m;
        }
      }
    }
  }
  EXPECT_EQ(has_filter, has_renderer) << where << ": a mesh needs both components";
  meshes += has_filter;
  for (const json& child : node.value("children", json::array()))
    CheckTree(r, child, where + "/" + child.value("name", "?"), meshes);
}

TEST(SampleWorldArchives, EachTemplateDrawsBuiltInMeshesWithMaterialsOfItsOwnArchive) {
  const std::string kPublic = "Assets/Resources/Public/OperatingSystem/";
  int templates = 0, drawn = 0;
  for (const std::string& path : Archives()) {
    const std::string file = std::filesystem::path(path).filename().string();
    if (file.size() < 10 || file.compare(file.size() - 10, 10, ".prefab.ab") != 0) continue;
    auto r = ArchiveReader::OpenFile(path);
    // The host loads "X.prefab.ab" and looks for the template under the public "X.prefab".
    const int i = r->FindAsset(kPublic + file.substr(0, file.size() - 3));
    ASSERT_GE(i, 0) << file;
    ASSERT_EQ(r->assets()[i].kind, AssetKind::kPrefab) << file;
    int meshes = 0;
    CheckTree(*r, ReadJson(*r, r->assets()[i]), file, meshes);
    ++templates;
    drawn += meshes > 0;
  }
  // Ten ground pieces, 21 decorations, three cities and three march parts; only the plain
  // decoration and the march line (line renderers) draw no mesh.
  EXPECT_EQ(templates, 37);
  EXPECT_EQ(drawn, 35);
}

TEST(SampleWorldArchives, EveryTextureDecodesToItsWholeImage) {
  int textures = 0;
  for (const std::string& path : Archives()) {
    auto r = ArchiveReader::OpenFile(path);
    for (const engine::ArchiveItem& item : r->assets()) {
      if (item.kind != AssetKind::kTexture) continue;
      std::vector<uint8_t> bytes = r->Read(item);
      std::optional<engine::Image> image = engine::DecodePng(bytes);
      ASSERT_TRUE(image) << path << " " << item.name << " is not a PNG";
      const int w = image->width, h = image->height;
      const uint8_t* pixels = image->rgba.data();
      EXPECT_GT(w, 0);
      EXPECT_GT(h, 0);
      // Not one flat colour: the pattern made it through the encoder.
      bool varies = false;
      for (int p = 1; p < w * h && !varies; ++p)
        varies = std::memcmp(pixels, pixels + 4 * p, 4) != 0;
      EXPECT_TRUE(varies) << item.name;
      ++textures;
    }
  }
  EXPECT_GT(textures, 0);
}

}  // namespace
