/*
 * Single-pixel access, the memory bitmap's zeroed storage and copying, and the blit and fill
 * routines. KitBlit and KitFillRect clip first, turn the float opacity into an integer weight of
 * 0..256, and then run each pixel through Compose, which mixes the destination toward a result
 * chosen by the blend mode. KitBlit takes shortcuts only where they give what Compose would give,
 * and KitBlitReadsSource repeats its early exits.
 */
#include "KitBitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

uint32_t KitBitmap::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= getWidth() || y >= getHeight()) return 0;
  const uint32_t* bits = getBits();
  return bits ? bits[y * getRowSpan() + x] : 0;
}

void KitBitmap::SetPixel(int x, int y, uint32_t p) {
  if (x < 0 || y < 0 || x >= getWidth() || y >= getHeight()) return;
  if (uint32_t* bits = getBits()) bits[y * getRowSpan() + x] = p;
}

KitMemBitmap::KitMemBitmap(const KitMemBitmap& other) : KitBitmap(other) { *this = other; }

KitMemBitmap& KitMemBitmap::operator=(const KitMemBitmap& other) {
  if (this == &other) return *this;
  // resize gives zeroed storage of the source's size, and a memory bitmap's row span equals its
  // width, so one contiguous copy of mW * mH pixels takes every row; an empty source copies
  // nothing.
  resize(other.mW, other.mH);
  if (const uint32_t* bits = other.mPixels.get(); bits && getBits())
    std::memcpy(getBits(), bits, size_t(mW) * size_t(mH) * sizeof(uint32_t));
  return *this;
}

bool KitMemBitmap::resize(int w, int h) {
  if (w < 0 || h < 0) return false;
  const size_t count = size_t(w) * size_t(h);
  mPixels.reset(count ? static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t))) : nullptr);
  if (count && !mPixels) throw std::bad_alloc();  // as the vector it replaces would
  mW = w;
  mH = h;
  return true;
}

namespace {

// Opacity 0..1 as a factor 0..256.
int WeightFactor(float weight) {
  // Written as !(weight > 0) so that NaN also gives 0. Example: 0.5 gives int(128.5) = 128, and
  // 0.999 rounds to 256, the same as full weight.
  if (!(weight > 0.0f)) return 0;
  if (weight >= 1.0f) return 256;
  return int(weight * 256.0f + 0.5f);
}

// Moves d toward r by a/256; a = 256 gives exactly r, because (r - d) * 256 shifts back without
// loss. Example: d 100, r 200, a 128 gives 150.
inline int Mix(int d, int r, int a) { return d + (((r - d) * a) >> 8); }

// One destination pixel d under one source pixel s; wt is the weight factor 0..256.
inline uint32_t Compose(uint32_t d, uint32_t s, int wt, int mode) {
  const int sA = KitGetA(s);
  const bool useAlpha = (mode & KIT_BLIT_USE_ALPHA) != 0;
  int a = wt;
  // sA + (sA >> 7) stretches alpha 0..255 to 0..256 so that an opaque source keeps the full
  // weight: wt 256 with sA 255 gives (65536 + 128) >> 8 = 256, and sA 128 gives 129.
  if (useAlpha) a = (wt * (sA + (sA >> 7)) + 128) >> 8;
  if (a <= 0) return d;

  const int dA = KitGetA(d), dR = KitGetR(d), dG = KitGetG(d), dB = KitGetB(d);
  const int sR = KitGetR(s), sG = KitGetG(s), sB = KitGetB(s);
  int rR, rG, rB;
  switch (mode & KIT_BLIT_MODE_MASK) {
    case KIT_BLIT_MODE_ADD:
      rR = std::min(255, dR + sR);
      rG = std::min(255, dG + sG);
      rB = std::min(255, dB + sB);
      break;
    case KIT_BLIT_MODE_DODGE: {
      // Example: dc 50 under sc 155 gives 50 * 255 / 100 = 127; a full source channel turns any
      // non-zero destination to 255 and keeps 0 at 0.
      auto dodge = [](int dc, int sc) { return sc >= 255 ? (dc ? 255 : 0) : std::min(255, dc * 255 / (255 - sc)); };
      rR = dodge(dR, sR);
      rG = dodge(dG, sG);
      rB = dodge(dB, sB);
      break;
    }
    default:
      rR = sR;
      rG = sG;
      rB = sB;
      break;
  }
  // A plain copy carries the source's alpha; a copy weighted by the source's alpha lays the
  // source over the destination.
  const int rA = useAlpha ? 255 : sA;
  return KitRGBA(Mix(dR, rR, a), Mix(dG, rG, a), Mix(dB, rB, a), Mix(dA, rA, a));
}

// Clips a blit against the source, then against the destination, moving both origins together;
// false when nothing is left to copy.
bool ClipBlit(const KitBitmap* dest, const KitBitmap* src, int& dstX, int& dstY, int& srcX, int& srcY, int& w,
              int& h) {
  if (!dest || !src || w <= 0 || h <= 0) return false;
  // A negative source origin shifts the destination by the same amount and shortens the block:
  // srcX -3, dstX 10, w 20 becomes srcX 0, dstX 13, w 17. The far edges are then trimmed to what
  // both bitmaps hold.
  if (srcX < 0) { dstX -= srcX; w += srcX; srcX = 0; }
  if (srcY < 0) { dstY -= srcY; h += srcY; srcY = 0; }
  if (dstX < 0) { srcX -= dstX; w += dstX; dstX = 0; }
  if (dstY < 0) { srcY -= dstY; h += dstY; dstY = 0; }
  w = std::min({w, src->getWidth() - srcX, dest->getWidth() - dstX});
  h = std::min({h, src->getHeight() - srcY, dest->getHeight() - dstY});
  return w > 0 && h > 0;
}

}  // namespace

bool KitBlitReadsSource(const KitBitmap* dest, const KitBitmap* src, int dstX, int dstY, int srcX, int srcY, int w,
                        int h, float weight) {
  return ClipBlit(dest, src, dstX, dstY, srcX, srcY, w, h) && WeightFactor(weight) != 0;
}

void KitBlit(KitBitmap* dest, const KitBitmap* src, int dstX, int dstY, int srcX, int srcY, int w, int h,
             float weight, int mode) {
  if (!ClipBlit(dest, src, dstX, dstY, srcX, srcY, w, h)) return;
  const int wt = WeightFactor(weight);
  if (wt == 0) return;
  const uint32_t* srcBits = src->getBits();  // an image's first blit decodes it
  uint32_t* destBits = dest->getBits();
  if (!srcBits || !destBits) return;

  const uint32_t* sp = srcBits + srcY * src->getRowSpan() + srcX;
  uint32_t* dp = destBits + dstY * dest->getRowSpan() + dstX;
  const int sSpan = src->getRowSpan(), dSpan = dest->getRowSpan();
  const int op = mode & KIT_BLIT_MODE_MASK;
  const bool useAlpha = (mode & KIT_BLIT_USE_ALPHA) != 0;

  // In copy mode, without per-pixel alpha and at full weight, Compose would return each source
  // pixel unchanged, alpha included, so whole rows are moved instead.
  if (op == KIT_BLIT_MODE_COPY && !useAlpha && wt == 256) {
    for (int y = 0; y < h; ++y) std::memmove(dp + y * dSpan, sp + y * sSpan, size_t(w) * sizeof(uint32_t));
    return;
  }
  for (int y = 0; y < h; ++y) {
    const uint32_t* s = sp + y * sSpan;
    uint32_t* d = dp + y * dSpan;
    for (int x = 0; x < w; ++x) {
      const uint32_t sv = s[x];
      if (useAlpha) {
        // Both shortcuts match Compose: a zero source alpha makes its weight 0 and keeps the
        // destination, and an opaque source at full weight in copy mode yields the source pixel
        // itself.
        if ((sv >> 24) == 0) continue;  // fully transparent source pixel
        if (op == KIT_BLIT_MODE_COPY && wt == 256 && (sv >> 24) == 255) { d[x] = sv; continue; }
      }
      d[x] = Compose(d[x], sv, wt, mode);
    }
  }
}

void KitFillRect(KitBitmap* dest, int x, int y, int w, int h, uint32_t colour, float weight, int mode) {
  if (!dest || w <= 0 || h <= 0) return;
  if (x < 0) { w += x; x = 0; }
  if (y < 0) { h += y; y = 0; }
  w = std::min(w, dest->getWidth() - x);
  h = std::min(h, dest->getHeight() - y);
  if (w <= 0 || h <= 0) return;
  const int wt = WeightFactor(weight);
  if (wt == 0) return;
  if ((mode & KIT_BLIT_USE_ALPHA) && KitGetA(colour) == 0) return;
  uint32_t* bits = dest->getBits();
  if (!bits) return;
  uint32_t* dp = bits + y * dest->getRowSpan() + x;
  for (int row = 0; row < h; ++row) {
    uint32_t* d = dp + row * dest->getRowSpan();
    for (int col = 0; col < w; ++col) d[col] = Compose(d[col], colour, wt, mode);
  }
}
