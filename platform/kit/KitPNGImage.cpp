#include "KitPNGImage.h"

#include <new>
#include <utility>

#include "KitPNG.h"
#include "PlatformLog.h"

KitPNGImage::KitPNGImage(std::string path, int width, int height, std::vector<unsigned char> bytes)
    : mPath(std::move(path)), mW(width), mH(height), mFile(std::move(bytes)) {}

uint32_t* KitPNGImage::getBits() {
  if (mState.load(std::memory_order_acquire) == kPending) {
    std::lock_guard<std::mutex> lock(mDecodeLock);  // one decode; a second caller waits for it
    if (mState.load(std::memory_order_relaxed) == kPending) {
      // libpng writes every pixel of every row, so the memory is taken without clearing it first.
      std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[size_t(mW) * size_t(mH)]);
      if (!pixels) {
        platform::Log("Kit: no memory to decode PNG image \"%s\" (%dx%d)", mPath.c_str(), mW, mH);
      } else if (!KitDecodePNG(mFile.data(), mFile.size(), mPath.c_str(), mW, mH, pixels.get())) {
        pixels.reset();
      }
      std::vector<unsigned char>().swap(mFile);
      mPixels = std::move(pixels);
      mState.store(mPixels ? kDecoded : kDamaged, std::memory_order_release);
    }
  }
  return mPixels.get();
}

bool KitPNGImage::resize(int w, int h) {
  if (w < 0 || h < 0) return false;
  std::lock_guard<std::mutex> lock(mDecodeLock);
  mW = w;
  mH = h;
  const size_t n = size_t(w) * size_t(h);
  mPixels.reset(n ? new uint32_t[n]() : nullptr);
  std::vector<unsigned char>().swap(mFile);
  mState.store(kDecoded, std::memory_order_release);
  return true;
}
