#pragma once
// The drawing kit's bitmaps and compositing: 32-bit ARGB pixels (0xAARRGGBB, straight alpha), a
// memory bitmap, the system bitmap the view copies to the screen, a block copy with an opacity
// weight and a blend mode, and a rectangle fill. Everything is clipped to both bitmaps.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

// Blend modes of KitBlit and KitFillRect: the low bits choose the operation, KIT_BLIT_USE_ALPHA
// weighs each source pixel by its own alpha.
enum : int {
  KIT_BLIT_MODE_COPY = 0,     // replace the destination (alpha included); with a weight < 1 a mix
  KIT_BLIT_MODE_ADD = 1,      // add, limited to 255
  KIT_BLIT_MODE_DODGE = 2,    // colour dodge: destination / (1 - source)
  KIT_BLIT_MODE_MASK = 0xff,
  KIT_BLIT_USE_ALPHA = 0x10000,
};

inline uint32_t KitRGBA(int r, int g, int b, int a) {
  return (uint32_t(a & 0xff) << 24) | (uint32_t(r & 0xff) << 16) | (uint32_t(g & 0xff) << 8) | uint32_t(b & 0xff);
}
inline int KitGetA(uint32_t p) { return int(p >> 24); }
inline int KitGetR(uint32_t p) { return int((p >> 16) & 0xff); }
inline int KitGetG(uint32_t p) { return int((p >> 8) & 0xff); }
inline int KitGetB(uint32_t p) { return int(p & 0xff); }

class KitBitmap {
 public:
  virtual ~KitBitmap() = default;
  virtual int getWidth() const = 0;
  virtual int getHeight() const = 0;
  // Pixels per row (at least the width).
  virtual int getRowSpan() const = 0;
  // None for an empty bitmap, and for an image whose pixels could not be had (KitPNGImage).
  virtual uint32_t* getBits() = 0;
  const uint32_t* getBits() const { return const_cast<KitBitmap*>(this)->getBits(); }
  // Changes the size; the pixels become transparent black. False for a negative size.
  virtual bool resize(int w, int h) = 0;
  // Makes the pixels ready ahead of their first use, on any thread; what that logs is logged by
  // the first getBits, as if it had made them. Nothing to do for a bitmap in plain memory.
  virtual void decodeAhead() {}

  uint32_t GetPixel(int x, int y) const;  // 0 outside the bitmap or without pixels
  void SetPixel(int x, int y, uint32_t p);  // ignored outside the bitmap or without pixels
};

// A bitmap in plain memory.
class KitMemBitmap : public KitBitmap {
 public:
  KitMemBitmap(int w = 0, int h = 0) { resize(w, h); }
  KitMemBitmap(const KitMemBitmap& other);
  KitMemBitmap& operator=(const KitMemBitmap& other);
  int getWidth() const override { return mW; }
  int getHeight() const override { return mH; }
  int getRowSpan() const override { return mW; }
  uint32_t* getBits() override { return mW > 0 && mH > 0 ? mPixels.get() : nullptr; }
  bool resize(int w, int h) override;

 private:
  struct FreePixels {
    void operator()(uint32_t* p) const { std::free(p); }
  };
  int mW = 0, mH = 0;
  // Zeroed by calloc: the pages of a large bitmap (the view's) are zero until first written, so
  // a bitmap that is drawn over whole is not also cleared first.
  std::unique_ptr<uint32_t[], FreePixels> mPixels;
};

// The bitmap that a view puts on the screen. Here it is memory as well; the view back end reads its
// pixels.
class KitSysBitmap : public KitMemBitmap {
 public:
  KitSysBitmap(int w = 0, int h = 0) : KitMemBitmap(w, h) {}
};

// Copies a w x h block from src at (srcX, srcY) to dest at (dstX, dstY) with the opacity weight
// (0..1) and the mode. The block is clipped to both bitmaps; a zero or negative size, or a source
// without pixels, draws nothing.
void KitBlit(KitBitmap* dest, const KitBitmap* src, int dstX, int dstY, int srcX, int srcY, int w, int h,
             float weight, int mode);
// Whether that KitBlit would read src's pixels (the blit is not empty after clipping): the first
// draw decodes those images ahead.
bool KitBlitReadsSource(const KitBitmap* dest, const KitBitmap* src, int dstX, int dstY, int srcX, int srcY, int w,
                        int h, float weight);

// Fills a w x h block of dest with the colour (0xAARRGGBB) by the weight and mode, clipped to dest.
void KitFillRect(KitBitmap* dest, int x, int y, int w, int h, uint32_t colour, float weight, int mode);
