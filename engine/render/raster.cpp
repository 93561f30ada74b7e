/*
 * Fills triangles pixel by pixel into a colour image and a depth plane of the same size.
 * DrawTriangle weighs the three corners at each pixel centre, tests depth, multiplies in the
 * texture and hands the colour to Put; FillRect goes through it, while BlendPixel writes single
 * pixels and leaves depth unchanged. Smaller depths are nearer, and the plane starts at infinity,
 * so the first thing drawn on a pixel passes the test.
 */
#include "engine/render/raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {
uint8_t ToByte(float v) {
  // Adding 0.5 before the cast rounds to the nearest byte: 0.25 gives 63.75 + 0.5, cut to 64.
  return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

void Put(uint8_t* px, Color c, bool blend) {
  if (!blend || c.a >= 1.f) {
    px[0] = ToByte(c.r), px[1] = ToByte(c.g), px[2] = ToByte(c.b), px[3] = 255;
    return;
  }
  // k turns a stored byte into 0..1 and weights it by what the source leaves: at alpha 0.25 a
  // stored 255 adds 0.75.
  const float a = std::clamp(c.a, 0.f, 1.f), k = (1 - a) / 255.f;
  px[0] = ToByte(c.r * a + px[0] * k);
  px[1] = ToByte(c.g * a + px[1] * k);
  px[2] = ToByte(c.b * a + px[2] * k);
  px[3] = ToByte(a + px[3] * k);
}

Vector4 V(Color c) {
  return Vector4(c.r, c.g, c.b, c.a);
}

Vector4 Sample(const Image& t, float u, float v) {
  // v runs up the texture, as texture coordinates do; rows are stored from the top.
  float fu = u - std::floor(u), fv = v - std::floor(v);
  // Dropping the whole part repeats the texture: u = 1.25 and u = -0.75 both read column 1 of 4.
  // The min is needed for rows: a whole v makes 1 - fv equal 1, one row too far.
  int x = std::min(static_cast<int>(fu * t.width), t.width - 1);
  int y = std::min(static_cast<int>((1 - fv) * t.height), t.height - 1);
  const uint8_t* p = t.At(x, y);
  return Vector4(p[0], p[1], p[2], p[3]) * (1 / 255.f);
}
}  // namespace

Frame::Frame(int width, int height)
    : image_(std::max(width, 1), std::max(height, 1)),
      depth_(static_cast<size_t>(image_.width) * image_.height,
             std::numeric_limits<float>::infinity()) {}

void Frame::Clear(Color c) {
  for (int y = 0; y < image_.height; ++y)
    for (int x = 0; x < image_.width; ++x) Put(image_.At(x, y), Color{c.r, c.g, c.b, 1}, false);
  ClearDepth();
}

void Frame::ClearDepth() {
  std::fill(depth_.begin(), depth_.end(), std::numeric_limits<float>::infinity());
}

void Frame::BlendPixel(int x, int y, float z, Color c, bool depth_test) {
  if (x < 0 || y < 0 || x >= image_.width || y >= image_.height || c.a <= 0) return;
  const size_t i = static_cast<size_t>(y) * image_.width + x;
  if (depth_test && z > depth_[i]) return;
  Put(image_.At(x, y), c, true);
}

void Frame::DrawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                         const RasterState& st) {
  // Twice the signed area. Dividing by it makes the weights positive inside for either winding, so
  // both sides of a triangle are drawn.
  const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  if (!std::isfinite(area) || std::fabs(area) < 1e-12f) return;
  const float fx0 = std::min({a.x, b.x, c.x}), fx1 = std::max({a.x, b.x, c.x});
  const float fy0 = std::min({a.y, b.y, c.y}), fy1 = std::max({a.y, b.y, c.y});
  const int x0 = std::max(0, static_cast<int>(std::floor(fx0)));
  const int x1 = std::min(image_.width - 1, static_cast<int>(std::ceil(fx1)));
  const int y0 = std::max(0, static_cast<int>(std::floor(fy0)));
  const int y1 = std::min(image_.height - 1, static_cast<int>(std::ceil(fy1)));
  if (x0 > x1 || y0 > y1) return;
  const float inv = 1.f / area;
  const bool flat_colour = a.color == b.color && b.color == c.color;
  for (int y = y0; y <= y1; ++y) {
    const float py = y + 0.5f;
    for (int x = x0; x <= x1; ++x) {
      const float px = x + 0.5f;
      // Barycentric weights; a pixel centre exactly on a shared edge goes to one side only.
      float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) * inv;
      float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) * inv;
      float w2 = 1.f - w0 - w1;
      if (w0 < 0 || w1 < 0 || w2 < 0) continue;
      if (w2 == 0 && w0 > 0 && w1 > 0) {
        // On the edge a-b: keep it only when that edge is a top or left one.
        if (!((a.y == b.y && area * (b.x - a.x) > 0) || area * (b.y - a.y) < 0)) continue;
      }
      const float z = w0 * a.z + w1 * b.z + w2 * c.z;
      const size_t i = static_cast<size_t>(y) * image_.width + x;
      // An equal z passes, so a later triangle at the same depth covers an earlier one.
      if (st.depth_test && z > depth_[i]) continue;
      Vector4 col = flat_colour ? V(a.color) : V(a.color) * w0 + V(b.color) * w1 + V(c.color) * w2;
      if (st.texture)
        col *= Sample(*st.texture, a.u * w0 + b.u * w1 + c.u * w2, a.v * w0 + b.v * w1 + c.v * w2);
      if (st.blend && col.a <= 0) continue;
      Put(image_.At(x, y), Color{col.r, col.g, col.b, col.a}, st.blend);
      if (st.depth_write) depth_[i] = z;
    }
  }
}

void Frame::FillRect(float x0, float y0, float x1, float y1, float z, Color color,
                     const RasterState& state) {
  RasterVertex tl{x0, y0, z, 0, 1, color}, tr{x1, y0, z, 1, 1, color};
  RasterVertex bl{x0, y1, z, 0, 0, color}, br{x1, y1, z, 1, 0, color};
  DrawTriangle(tl, tr, br, state);
  // With x0 < x1 and y0 < y1 the diagonal is this triangle's a-b edge and fails the top-left test,
  // so centres exactly on it are left to the first triangle; blending them twice would show as a
  // line.
  DrawTriangle(tl, br, bl, state);
}

}  // namespace engine
