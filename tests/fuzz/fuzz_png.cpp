// PNG loading of any bytes, through the same file path the resource loader takes: a whole load,
// and an image opened for drawing whose pixels are decoded at its first use, which must agree with
// the whole load (both refuse the file, or both give the same pixels; an opened image that is
// refused only at its first use has no pixels).
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "FuzzSupport.h"
#include "KitBitmap.h"
#include "KitPNG.h"
#include "TestPNG.h"

namespace {

fuzzsupport::Seeds PngSeeds() {
  const std::string path = (fuzzsupport::ScratchFolder() / "seed.png").string();
  fuzzsupport::Seeds seeds;
  auto add = [&](int w, int h) {
    std::vector<testpng::RGBA> px(static_cast<size_t>(w * h));
    for (size_t i = 0; i < px.size(); ++i) px[i] = testpng::RGBA{uint8_t(i * 7), uint8_t(i * 13), uint8_t(i), uint8_t(255 - i)};
    testpng::Write(path, w, h, px);
    std::ifstream in(path, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  add(1, 1);
  add(3, 2);
  add(16, 16);
  return seeds;
}

}  // namespace

RAVAZED_FUZZ_SEEDS(PngSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The file lives in memory: a memory file opened by its /proc name.
  static const int fd = memfd_create("fuzz.png", 0);
  if (fd < 0) fuzzsupport::Finding("no memory file");
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  std::unique_ptr<KitMemBitmap> bitmap(KitLoadPNG(path.c_str()));
  if (bitmap && (bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)) fuzzsupport::Finding("an empty bitmap was returned");
  std::unique_ptr<KitBitmap> opened(KitOpenPNG(path.c_str()));
  if (bitmap && !opened) fuzzsupport::Finding("an image that loads whole was refused when opened");
  if (!opened) return 0;
  if (opened->getWidth() <= 0 || opened->getHeight() <= 0) fuzzsupport::Finding("an empty image was opened");
  const uint32_t* bits = opened->getBits();
  if (bool(bits) != bool(bitmap)) fuzzsupport::Finding("the opened image and the whole load disagree on the data");
  if (bits && (opened->getWidth() != bitmap->getWidth() || opened->getHeight() != bitmap->getHeight() ||
               !std::equal(bits, bits + size_t(opened->getWidth()) * size_t(opened->getHeight()), bitmap->getBits())))
    fuzzsupport::Finding("the opened image decoded other pixels than the whole load");
  return 0;
}
