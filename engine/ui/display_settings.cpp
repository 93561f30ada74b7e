/*
 * Holds one shared set of drawing settings and copies the part that fits a design type onto an
 * object. The copy is made once per call, so a later setter or Reset does not reach objects
 * already stamped.
 */
#include "engine/ui/display_settings.h"

#include "engine/ui/g_object.h"

namespace engine::ui {

DisplaySettings& DisplaySettings::Instance() {
  static DisplaySettings* s = new DisplaySettings;
  return *s;
}

void DisplaySettings::Reset() {
  layers_.fill(0);
  image_shader_.clear();
}

void ApplyDisplaySettings(GObject& obj, const std::string& design_type) {
  const DisplaySettings& s = DisplaySettings::Instance();
  if (design_type == "graph") {
    obj.sortingLayerID = s.SortingLayer(DisplayClass::Shape);
  } else if (design_type == "image" || design_type == "progress") {
    // Only these two types take the shader as well; the others keep the one they have.
    obj.sortingLayerID = s.SortingLayer(DisplayClass::Image);
    obj.shader = s.imageShader();
  } else if (design_type == "text" || design_type == "richtext") {
    obj.sortingLayerID = s.SortingLayer(DisplayClass::TextField);
  } else if (design_type == "button" || design_type == "label") {
    obj.sortingLayerID = s.SortingLayer(DisplayClass::SelectionShape);
  }
}

}  // namespace engine::ui
