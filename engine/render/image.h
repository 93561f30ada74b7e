// An RGBA picture with 8 bits per channel, rows from the top, and its PNG reading and writing
// (the renderer's textures in, pictures out).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4

  Image() = default;
  Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
  uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Any PNG stb_image reads, as RGBA; nothing when the bytes are not one.
std::optional<Image> DecodePng(const std::vector<uint8_t>& bytes);
// The size of a PNG from its header; false when the bytes are not one.
bool PngSize(const std::vector<uint8_t>& bytes, int* width, int* height);
// False with a one-line reason when the file cannot be written.
bool WritePng(const Image& image, const std::string& path, std::string* error);

}  // namespace engine
