/*
 * Builds a textured quad for one atlas cell at start, and names the skin of a skeletal figure from
 * three joined parts. The quad is made once, so later changes to its grid fields do not show. The
 * setters for action and direction apply the skin at once; writing those fields directly needs a
 * call of UpdateSkin.
 */
#include "host/presentation/gc_sprite_visuals.h"

#include "engine/assets/component_registry.h"
#include "engine/core/game_object.h"
#include "engine/render/mesh_renderer.h"
#include "host/frame/gc_io.h"

namespace host {

void GCMeshUVIndex::OnStart() {
  if (column <= 0 || row <= 0) {
    // A grid without cells has no cell to show (and would divide by zero).
    GCIO::Instance().WriteLine("GE_EXC [GCMeshUVIndex] atlas of " + std::to_string(row) + " x " +
                               std::to_string(column) + " cells on " + gameObject()->name());
    return;
  }
  const float h = size / 2;
  mesh_ = std::make_unique<engine::Mesh>("quad_uv_index");
  mesh_->SetVertices({{-h, 0, -h}, {h, 0, -h}, {-h, 0, h}, {h, 0, h}});
  // Cells count along a row first, and row 0 has the highest v. With 4 columns, 2 rows and index
  // 5, r = 1 and c = 1, so u runs from 0.25 to 0.5 and v from 0 to 0.5.
  const int32_t r = index / column, c = index % column;
  const float u_min = static_cast<float>(c) / static_cast<float>(column);
  const float u_max = u_min + 1.0f / static_cast<float>(column);
  const float v_min = 1.0f - static_cast<float>(r + 1) / static_cast<float>(row);
  const float v_max = v_min + 1.0f / static_cast<float>(row);
  mesh_->SetUV({{u_min, v_min}, {u_max, v_min}, {u_min, v_max}, {u_max, v_max}});
  mesh_->SetTriangles({0, 2, 3, 0, 3, 1});
  if (auto* filter = gameObject()->GetComponent<engine::MeshFilter>()) filter->SetMesh(mesh_.get());
}

void GCSprite::OnCreate() {
  skeleton_animation = gameObject()->GetComponent<engine::SkeletonAnimation>();
}

void GCSprite::SetAction(const std::string& a) {
  action = a;
  UpdateSkin();
}

void GCSprite::SetDirection(int32_t d) {
  direction = d;
  UpdateSkin();
}

void GCSprite::UpdateSkin() {
  engine::SkeletonAnimation* s = skeleton_animation.GetLive();
  // Covers a skeleton added after OnCreate; without one, the fields keep the choice for a later
  // call.
  if (!s) s = gameObject()->GetComponent<engine::SkeletonAnimation>();
  if (!s) return;
  skeleton_animation = s;
  // For example "default_walk_2".
  s->SetSkin(skin_prefix + "_" + action + "_" + std::to_string(direction));
}

void GCMeshUVIndex::ReadFields(const engine::FieldReader& r) {
  size = r.Float("size", size);
  index = r.Int("index", index);
  row = r.Int("row", row);
  column = r.Int("column", column);
}

void GCSprite::ReadFields(const engine::FieldReader& r) {
  skin_prefix = r.String("skin_prefix", skin_prefix);
  action = r.String("action", action);
  direction = r.Int("direction", direction);
}

}  // namespace host
