/*
 * Turns PNG bytes into RGBA pictures and back through the stb libraries. Reading reports failure
 * by an empty result or false, while writing also gives a reason when the caller passes a string
 * for it.
 */
#include "engine/render/image.h"

#include <cstring>
#include <filesystem>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace engine {

std::optional<Image> DecodePng(const std::vector<uint8_t>& bytes) {
  // stb takes the length as an int, so larger buffers are refused before the cast.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
  int w = 0, h = 0, comp = 0;
  // The final 4 forces four channels whatever the source has, so the data matches the size of
  // img.rgba that the copy below uses.
  stbi_uc* data =
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp, 4);
  if (!data) return std::nullopt;
  Image img(w, h);
  std::memcpy(img.rgba.data(), data, img.rgba.size());
  stbi_image_free(data);
  return img;
}

bool PngSize(const std::vector<uint8_t>& bytes, int* width, int* height) {
  int comp = 0;
  return !bytes.empty() && bytes.size() <= static_cast<size_t>(INT32_MAX) &&
         stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), width, height, &comp);
}

bool WritePng(const Image& image, const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "cannot write the picture '" + path + "': " + why;
    return false;
  };
  if (image.width <= 0 || image.height <= 0) return fail("the picture is empty");
  std::error_code ec;
  // A bare file name has an empty parent and goes to the working directory, so the folder check is
  // skipped for it.
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
    return fail("no folder " + parent.string());
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(),
                      image.width * 4))
    return fail("the file cannot be created");
  return true;
}

}  // namespace engine
