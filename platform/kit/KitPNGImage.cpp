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
    if (mState.load(std::memory_order_relaxed) == kPending) mState.store(decodeLocked(), std::memory_order_release);
  }
  if (mLinesHeld.load(std::memory_order_relaxed)) {  // published by the acquire of mState above
    std::vector<std::string> lines;
    {
      std::lock_guard<std::mutex> lock(mDecodeLock);
      lines.swap(mHeldLines);
      mLinesHeld.store(false, std::memory_order_relaxed);
    }
    for (const std::string& line : lines) platform::Log("%s", line.c_str());
  }
  return mPixels.get();
}

void KitPNGImage::decodeAhead() {
  if (mState.load(std::memory_order_acquire) != kPending) return;
  std::unique_lock<std::mutex> lock(mDecodeLock, std::try_to_lock);  // a decode under way is not waited for
  if (!lock.owns_lock() || mState.load(std::memory_order_relaxed) != kPending) return;
  platform::LogHold hold;
  const State state = decodeLocked();
  mHeldLines = hold.Take();
  mLinesHeld.store(!mHeldLines.empty(), std::memory_order_relaxed);
  mState.store(state, std::memory_order_release);  // publishes the lines with the pixels
}

KitPNGImage::State KitPNGImage::decodeLocked() {
  // libpng writes every pixel of every row, so the memory is taken without clearing it first.
  std::unique_ptr<uint32_t[]> pixels(new (std::nothrow) uint32_t[size_t(mW) * size_t(mH)]);
  if (!pixels) {
    platform::Log("Kit: no memory to decode PNG image \"%s\" (%dx%d)", mPath.c_str(), mW, mH);
  } else if (!KitDecodePNG(mFile.data(), mFile.size(), mPath.c_str(), mW, mH, pixels.get())) {
    pixels.reset();
  }
  std::vector<unsigned char>().swap(mFile);
  mPixels = std::move(pixels);
  return mPixels ? kDecoded : kDamaged;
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
