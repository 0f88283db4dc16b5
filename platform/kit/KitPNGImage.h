#pragma once
// A PNG image opened for drawing (KitOpenPNG): its size comes from the file's header, read when it
// is opened, and its pixels are decoded from the file's bytes, kept until then, the first time
// anyone asks for them. A panel holds far more images than one view shows, so an image costs its
// decoded size only once it is drawn, and the files are not read again.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "KitBitmap.h"

class KitPNGImage : public KitBitmap {
 public:
  // Made by KitOpenPNG: the file at path, whose header said width x height, read whole into bytes.
  KitPNGImage(std::string path, int width, int height, std::vector<unsigned char> bytes);

  // ---- Any thread ----
  int getWidth() const override { return mW; }
  int getHeight() const override { return mH; }
  int getRowSpan() const override { return mW; }
  // The pixels, decoded straight into their memory on the first call, by whichever thread makes
  // it; another thread asking meanwhile waits for that one decode. None when the data proved
  // damaged beyond the header: that is logged once, by the call that found it, and the image then
  // draws nothing, as a missing image does.
  uint32_t* getBits() override;
  // Decodes the pixels now unless another thread is decoding them, keeping what the decode logs
  // (a damaged image's line) for the first getBits to log: the image is still reported when it is
  // first drawn, once, by the thread that draws it.
  void decodeAhead() override;
  // Whether the pixels have been decoded (for the benchmarks: which images a view has drawn).
  bool decoded() const { return mState.load(std::memory_order_acquire) == kDecoded; }

  // ---- Not while another thread draws the image ----
  // The image becomes w x h transparent black pixels; the file's bytes are dropped. False for a
  // negative size.
  bool resize(int w, int h) override;

 private:
  enum State { kPending, kDecoded, kDamaged };
  // Decodes the file's bytes into mPixels; returns the state to leave kPending for. mDecodeLock held.
  State decodeLocked();

  const std::string mPath;
  int mW, mH;
  // Leaves kPending once, set by the thread that decoded (or resized) under mDecodeLock; read by
  // every caller of getBits. Its release store publishes mPixels.
  std::atomic<int> mState{kPending};
  std::mutex mDecodeLock;             // guards the decode: mFile, mPixels and the step out of kPending
  std::vector<unsigned char> mFile;   // guarded by mDecodeLock; emptied by the decode
  std::unique_ptr<uint32_t[]> mPixels;  // guarded by mDecodeLock while mState is kPending
  // What a decode ahead logged, for the first getBits after it; guarded by mDecodeLock. mLinesHeld
  // tells that there are some, without the lock.
  std::vector<std::string> mHeldLines;
  std::atomic<bool> mLinesHeld{false};
};
