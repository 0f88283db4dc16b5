// PNG loading of any bytes, through the same file path the resource loader takes.
#include <sys/mman.h>
#include <unistd.h>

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
  return 0;
}
