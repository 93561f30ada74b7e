// A scene of its own that shows pieces of the world map from layout data assets, without
// server or scripts: each layout becomes a piece object filled with template instances at
// their layout positions. Also the component that keeps a screen text over a 3D point.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/types.h"
#include "engine/render/camera.h"

namespace engine {
class FieldReader;
}

namespace host {

enum class WorldMapPreviewPosFlag : int32_t { normal = 0, grid_center = 1, grid_zero = 2 };

struct WorldMapPreviewItem {
  WorldMapPreviewPosFlag pos_flag = WorldMapPreviewPosFlag::normal;
  float pos_z = 0, pos_x = 0, delta_z = 0, delta_x = 0;
  std::string prefab_path;
};

struct WorldMapPreview {
  std::string field_name = "相对位置";
  float pos_z = 0, pos_x = 0;
  std::vector<WorldMapPreviewItem> items;
};

class WorldMapPreviewConfig : public engine::Component {
 public:
  static constexpr float GRID_SIZE = 2;
  static constexpr const char* PREVIEW_ROOT_NAME = "preview_root";

  std::vector<std::string> config;
  // The main camera's world rotation as found at start: the rotation the preview's
  // billboards take.
  engine::Quaternion target_rotation{1, 0, 0, 0};

  void ReadFields(const engine::FieldReader& r);
  void OnStart() override;
  void ShowView();

  // The item's local position in its piece before its height is applied (y = 0).
  static engine::Vector3 ItemPosition(const WorldMapPreviewItem& item);

 private:
  void PlaceItem(engine::GameObject& piece, const WorldMapPreviewItem& item);
};

class WorldMapText : public engine::Component {
 public:
  engine::Vector3 screen_pos{0};
  engine::WeakRef<engine::GameObject> text;  // the screen text element moved each frame
  engine::WeakRef<engine::Camera> com_camera;

  void ReadFields(const engine::FieldReader& r);
  void OnUpdate() override;
};

}  // namespace host
