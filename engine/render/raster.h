// The picture being drawn: colour and depth planes, and the one triangle rasterizer every
// drawing goes through (meshes, line strips, UI rectangles, glyphs).
#pragma once

#include <vector>

#include "engine/math/types.h"
#include "engine/render/image.h"

namespace engine {

// x, y in pixels from the picture's top-left corner; z the distance from the camera.
struct RasterVertex {
  float x = 0, y = 0, z = 0;
  float u = 0, v = 0;
  Color color{1, 1, 1, 1};
};

struct RasterState {
  const Image* texture = nullptr;  // sampled nearest, repeating; null: white
  bool depth_test = true;
  bool depth_write = true;
  bool blend = false;  // source alpha over what is there
};

class Frame {
 public:
  Frame(int width, int height);
  int width() const { return image_.width; }
  int height() const { return image_.height; }
  const Image& image() const { return image_; }
  Image TakeImage() { return std::move(image_); }

  void Clear(Color c);
  void ClearDepth();
  void DrawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                    const RasterState& state);
  // Two triangles over the rectangle, uv 0..1 from the top-left corner.
  void FillRect(float x0, float y0, float x1, float y1, float z, Color color,
                const RasterState& state);
  // One pixel of colour c with coverage alpha, blended over what is there, depth tested.
  void BlendPixel(int x, int y, float z, Color c, bool depth_test);

 private:
  Image image_;
  std::vector<float> depth_;
};

}  // namespace engine
