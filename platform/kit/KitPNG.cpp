#include "KitPNG.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "KitBitmap.h"
#include "PlatformLog.h"

namespace {

// The most memory one decoded image may take. The size comes from the file's header, read before
// any pixel data; the panel's largest image strip takes a few MB.
constexpr uint64_t kMaxDecodedBytes = 64ull * 1024 * 1024;

// Finishes a started read: the pixels as 0xAARRGGBB words (BGRA bytes on a little-endian machine).
KitMemBitmap* FinishRead(png_image& image, const char* name) {
  image.format = PNG_FORMAT_BGRA;
  if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
    platform::Log("Kit: PNG image \"%s\" has an unusable size %ux%u", name, image.width, image.height);
    png_image_free(&image);
    return nullptr;
  }
  const uint64_t decodedBytes = uint64_t(image.width) * image.height * 4;
  if (decodedBytes > kMaxDecodedBytes) {
    platform::Log("Kit: PNG image \"%s\" refused: %ux%u pixels would take %llu MB decoded, more than %llu MB",
                  name, image.width, image.height, (unsigned long long)(decodedBytes >> 20),
                  (unsigned long long)(kMaxDecodedBytes >> 20));
    png_image_free(&image);
    return nullptr;
  }
  std::unique_ptr<KitMemBitmap> bitmap(new KitMemBitmap(int(image.width), int(image.height)));
  const png_int_32 stride = png_int_32(image.width * 4);
  if (!png_image_finish_read(&image, nullptr, bitmap->getBits(), stride, nullptr)) {
    platform::Log("Kit: cannot decode PNG image \"%s\": %s", name, image.message);
    png_image_free(&image);
    return nullptr;
  }
  static_assert(sizeof(uint32_t) == 4, "32-bit pixels");
  return bitmap.release();
}

}  // namespace

KitMemBitmap* KitLoadPNG(const char* path) {
  if (!path || !*path) {
    platform::Log("Kit: PNG image without a file name");
    return nullptr;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    platform::Log("Kit: cannot load PNG image \"%s\": %s", path, image.message);
    png_image_free(&image);
    return nullptr;
  }
  return FinishRead(image, path);
}

bool KitWritePNG(const KitBitmap* bitmap, const char* path) {
  if (!bitmap || !path || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0) {
    platform::Log("Kit: nothing to write to PNG file \"%s\"", path ? path : "");
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(bitmap->getWidth());
  image.height = png_uint_32(bitmap->getHeight());
  image.format = PNG_FORMAT_BGRA;
  const png_int_32 stride = png_int_32(bitmap->getRowSpan() * 4);
  if (!png_image_write_to_file(&image, path, 0, bitmap->getBits(), stride, nullptr)) {
    platform::Log("Kit: cannot write PNG file \"%s\": %s", path, image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}
