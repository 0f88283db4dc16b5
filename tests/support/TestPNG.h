#pragma once
// Writes tiny PNG files for tests with libpng, independently of the code under test.
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testpng {

struct RGBA {
  uint8_t r, g, b, a;
};

// Writes w x h pixels (row by row) as an 8-bit RGBA PNG. True on success.
inline bool Write(const std::string& path, int w, int h, const std::vector<RGBA>& pixels) {
  if (int(pixels.size()) != w * h) return false;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = PNG_FORMAT_RGBA;
  const bool ok = png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// Reads an RGBA PNG back (for checking what the code under test wrote). Empty on failure.
inline std::vector<RGBA> Read(const std::string& path, int* w, int* h) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  std::vector<RGBA> out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGBA;
  out.resize(size_t(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) {
    png_image_free(&image);
    out.clear();
    return out;
  }
  *w = int(image.width);
  *h = int(image.height);
  return out;
}

}  // namespace testpng
