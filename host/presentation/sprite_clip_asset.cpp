/*
 * Turns a JSON data asset into a sprite animation asset: clips of frames with vertices and texture
 * points, plus a list of materials loaded from the same bundle. FrameOf and Coord check the shape
 * of the data and throw on a mismatch; LoadSpriteAnimationAsset catches that, logs it and returns
 * null, so the caller never gets a half-read asset.
 */
#include "host/presentation/sprite_clip_asset.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/assets/loaded_assets.h"
#include "host/frame/gc_io.h"

namespace host {

namespace {

float Coord(const nlohmann::json& v) {
  // Without this test a JSON true would be converted to 1.
  if (!v.is_number()) throw std::invalid_argument("a coordinate is not a number");
  return v.get<float>();
}

SpriteMeshConfig FrameOf(const nlohmann::json& f) {
  if (!f.is_object()) throw std::invalid_argument("a frame is not an object");
  SpriteMeshConfig frame;
  frame.material_index = f.value("material_index", 0);
  for (const auto& v : f.value("vertice", nlohmann::json::array())) {
    if (!v.is_array() || v.size() != 3) throw std::invalid_argument("a vertex is not [x, y, z]");
    frame.vertice.emplace_back(Coord(v[0]), Coord(v[1]), Coord(v[2]));
  }
  for (const auto& v : f.value("uv", nlohmann::json::array())) {
    if (!v.is_array() || v.size() != 2)
      throw std::invalid_argument("a texture point is not [u, v]");
    frame.uv.emplace_back(Coord(v[0]), Coord(v[1]));
  }
  // Vertices and texture points pair up by index, so 4 vertices need 4 points; a frame with
  // neither passes as empty.
  if (frame.uv.size() != frame.vertice.size())
    throw std::invalid_argument("a frame has not one texture point per vertex");
  return frame;
}

}  // namespace

std::shared_ptr<GCSpriteAnimationAsset> LoadSpriteAnimationAsset(engine::AssetBundle& ab,
                                                                 const std::string& name) {
  auto* data = dynamic_cast<engine::DataAsset*>(ab.LoadAsset(name));
  if (!data) {
    GCIO::Instance().WriteLine("GE_EXC [GCSpriteAnimation] no clip asset " + name);
    return nullptr;
  }
  auto out = std::make_shared<GCSpriteAnimationAsset>();
  try {
    // A missing key reads as an empty array; value() on anything but an object throws into the
    // catch below.
    const nlohmann::json& j = data->fields();
    for (const auto& clip : j.value("sprite_animation_config", nlohmann::json::array())) {
      SpriteAnimationConfig c;
      if (!clip.is_object()) throw std::invalid_argument("a clip is not an object");
      for (const auto& f : clip.value("sprite_mesh_config", nlohmann::json::array()))
        c.sprite_mesh_config.push_back(FrameOf(f));
      out->sprite_animation_config.push_back(std::move(c));
    }
    for (const auto& m : j.value("materials", nlohmann::json::array())) {
      if (!m.is_string()) throw std::invalid_argument("a material name is not text");
      // A name that yields no material adds a null slot instead of being skipped, so later
      // materials keep their index.
      out->materials.emplace_back(
          dynamic_cast<engine::Material*>(ab.LoadAsset(m.get<std::string>())));
    }
  } catch (const std::exception& e) {
    GCIO::Instance().WriteLine("GE_EXC [GCSpriteAnimation] clip asset " + name + ": " + e.what());
    return nullptr;
  }
  return out;
}

}  // namespace host
