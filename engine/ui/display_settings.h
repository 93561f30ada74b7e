// The toolkit's process-wide drawing settings per display class (sorting layer) and the image
// shader, read when an object is built: UI built between a change and its revert keeps them.
#pragma once

#include <array>
#include <string>

namespace engine::ui {

class GObject;

enum class DisplayClass { Shape, SelectionShape, Image, TextField, kCount };

class DisplaySettings {
 public:
  static DisplaySettings& Instance();
  int SortingLayer(DisplayClass c) const { return layers_[static_cast<size_t>(c)]; }
  void SetSortingLayer(DisplayClass c, int id) { layers_[static_cast<size_t>(c)] = id; }
  const std::string& imageShader() const { return image_shader_; }
  void SetImageShader(std::string s) { image_shader_ = std::move(s); }
  // Back to the start: every class in sorting layer 0, no image shader.
  void Reset();

 private:
  std::array<int, static_cast<size_t>(DisplayClass::kCount)> layers_{};
  std::string image_shader_;
};

// Stamps a newly built object of a design type ("graph", "image", "text", ...) with the
// settings of its display class; components and unknown types keep theirs.
void ApplyDisplaySettings(GObject& obj, const std::string& design_type);

}  // namespace engine::ui
