#include "KitPNG.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "KitBitmap.h"
#include "KitPNGImage.h"
#include "PlatformLog.h"

namespace {

// The most memory one decoded image may take. The size comes from the file's header, read before
// any pixel data; the panel's largest image strip takes a few MB.
constexpr uint64_t kMaxDecodedBytes = 64ull * 1024 * 1024;
// The largest file KitOpenPNG keeps in memory until it is drawn: room for the largest image that
// may be decoded and more, while a file of gigabytes behind an acceptable header is not read.
constexpr uint64_t kMaxFileBytes = 2 * kMaxDecodedBytes;

struct CloseFile {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, CloseFile>;

// Starts a read on an open file: signature, header and the chunks before the first pixel data.
// libpng's own reading from a named file does the same after opening it, so the reasons given for
// a file read from memory are those given for the file itself.
bool BeginRead(png_image& image, FILE* f, const char* name) {
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, f)) {
    platform::Log("Kit: cannot load PNG image \"%s\": %s", name, image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

File OpenFile(const char* path) {
  File f(std::fopen(path, "rb"));
  if (!f) platform::Log("Kit: cannot load PNG image \"%s\": %s", path, std::strerror(errno));
  return f;
}

// The size the header claims, judged before any pixel memory is taken. False (the read ended)
// for a size that is unusable or too large.
bool AcceptSize(png_image& image, const char* name) {
  if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
    platform::Log("Kit: PNG image \"%s\" has an unusable size %ux%u", name, image.width, image.height);
    png_image_free(&image);
    return false;
  }
  const uint64_t decodedBytes = uint64_t(image.width) * image.height * 4;
  if (decodedBytes > kMaxDecodedBytes) {
    platform::Log("Kit: PNG image \"%s\" refused: %ux%u pixels would take %llu MB decoded, more than %llu MB",
                  name, image.width, image.height, (unsigned long long)(decodedBytes >> 20),
                  (unsigned long long)(kMaxDecodedBytes >> 20));
    png_image_free(&image);
    return false;
  }
  return true;
}

// Finishes a started read into the pixels (the header's width x height words, each written):
// 0xAARRGGBB words, BGRA bytes on a little-endian machine.
bool FinishRead(png_image& image, const char* name, uint32_t* pixels) {
  static_assert(sizeof(uint32_t) == 4, "32-bit pixels");
  image.format = PNG_FORMAT_BGRA;
  const png_int_32 stride = png_int_32(image.width * 4);
  if (!png_image_finish_read(&image, nullptr, pixels, stride, nullptr)) {
    platform::Log("Kit: cannot decode PNG image \"%s\": %s", name, image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

// The whole file, from the start; false with a log line when it cannot be read or is too large.
bool ReadWhole(FILE* f, const char* path, std::vector<unsigned char>* bytes) {
  struct stat st {};
  if (fstat(fileno(f), &st) != 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    platform::Log("Kit: cannot load PNG image \"%s\": %s", path, std::strerror(errno));
    return false;
  }
  if (uint64_t(st.st_size) > kMaxFileBytes) {
    platform::Log("Kit: PNG image \"%s\" refused: the file takes %llu MB, more than %llu MB", path,
                  (unsigned long long)(uint64_t(st.st_size) >> 20), (unsigned long long)(kMaxFileBytes >> 20));
    return false;
  }
  bytes->resize(size_t(st.st_size));
  if (std::fread(bytes->data(), 1, bytes->size(), f) != bytes->size()) {
    platform::Log("Kit: cannot load PNG image \"%s\": Read Error", path);
    return false;
  }
  return true;
}

// Opens the named file and reads its header, with a log line for each reason it cannot be used.
// Null when it cannot; otherwise the file, positioned after the header, and image begun.
File OpenHeader(const char* path, png_image& image) {
  if (!path || !*path) {
    platform::Log("Kit: PNG image without a file name");
    return nullptr;
  }
  File f = OpenFile(path);
  if (!f || !BeginRead(image, f.get(), path) || !AcceptSize(image, path)) return nullptr;
  return f;
}

}  // namespace

KitBitmap* KitOpenPNG(const char* path) {
  png_image image;
  File f = OpenHeader(path, image);
  if (!f) return nullptr;
  const int w = int(image.width), h = int(image.height);
  png_image_free(&image);
  std::vector<unsigned char> bytes;
  if (!ReadWhole(f.get(), path, &bytes)) return nullptr;
  return new KitPNGImage(path, w, h, std::move(bytes));
}

KitMemBitmap* KitLoadPNG(const char* path) {
  png_image image;
  File f = OpenHeader(path, image);
  if (!f) return nullptr;
  std::unique_ptr<KitMemBitmap> bitmap(new KitMemBitmap(int(image.width), int(image.height)));
  if (!FinishRead(image, path, bitmap->getBits())) return nullptr;
  return bitmap.release();
}

bool KitDecodePNG(const unsigned char* bytes, size_t size, const char* name, int width, int height,
                  uint32_t* pixels) {
  if (!bytes || !pixels) return false;
  // Read through a stream over the bytes, as from the file: damage is reported in the same words.
  File f(fmemopen(const_cast<unsigned char*>(bytes), size, "rb"));
  if (!f) {
    platform::Log("Kit: cannot decode PNG image \"%s\": %s", name, std::strerror(errno));
    return false;
  }
  png_image image;
  if (!BeginRead(image, f.get(), name)) return false;
  if (int64_t(image.width) != width || int64_t(image.height) != height) {
    platform::Log("Kit: cannot decode PNG image \"%s\": its header says %ux%u pixels, not %dx%d", name, image.width,
                  image.height, width, height);
    png_image_free(&image);
    return false;
  }
  return FinishRead(image, name, pixels);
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
