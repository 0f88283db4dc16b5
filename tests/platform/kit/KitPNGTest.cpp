#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "KitBitmap.h"
#include "KitPNG.h"
#include "LogCapture.h"
#include "TestPNG.h"

namespace {

std::string TempPath(const char* name) { return ::testing::TempDir() + "kitpng_" + name; }

using testsupport::LogCapture;

void PutChunk(std::string& png, const char* type, const std::string& data) {
  auto be32 = [&png](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png += char((v >> shift) & 0xFF);
  };
  be32(uint32_t(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// A PNG of a few dozen bytes whose header claims width x height RGBA pixels, with a single tiny
// (and far too short) compressed data chunk.
std::string ClaimingPNG(uint32_t width, uint32_t height) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) ihdr += char((v >> shift) & 0xFF);
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  PutChunk(png, "IHDR", ihdr);
  PutChunk(png, "IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9));
  PutChunk(png, "IEND", "");
  return png;
}

long PeakResidentKB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

TEST(KitPNG, LoadsPixelsAsARGB) {
  const std::string path = TempPath("2x2.png");
  ASSERT_TRUE(testpng::Write(path, 2, 2, {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}, {10, 20, 30, 255}}));
  std::unique_ptr<KitMemBitmap> b(KitLoadPNG(path.c_str()));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->getWidth(), 2);
  EXPECT_EQ(b->getHeight(), 2);
  EXPECT_EQ(b->GetPixel(0, 0), KitRGBA(255, 0, 0, 255));
  EXPECT_EQ(b->GetPixel(1, 0), KitRGBA(0, 255, 0, 128));  // straight alpha, not premultiplied
  EXPECT_EQ(KitGetA(b->GetPixel(0, 1)), 0);
  EXPECT_EQ(b->GetPixel(1, 1), KitRGBA(10, 20, 30, 255));
}

TEST(KitPNG, MissingOrCorruptFilesGiveNoneAndALogLine) {
  LogCapture log;
  EXPECT_EQ(KitLoadPNG(TempPath("does-not-exist.png").c_str()), nullptr);
  EXPECT_TRUE(log.Contains("does-not-exist.png"));

  const std::string corrupt = TempPath("corrupt.png");
  {
    std::ofstream f(corrupt, std::ios::binary);
    f << "\x89PNG\r\n\x1a\n this is not an image";
  }
  EXPECT_EQ(KitLoadPNG(corrupt.c_str()), nullptr);
  EXPECT_TRUE(log.Contains("corrupt.png"));

  // A valid header whose data was cut off.
  const std::string good = TempPath("cut-source.png");
  std::vector<testpng::RGBA> px(64 * 64, testpng::RGBA{1, 2, 3, 255});
  for (size_t i = 0; i < px.size(); ++i) px[i].r = uint8_t(i * 7);
  ASSERT_TRUE(testpng::Write(good, 64, 64, px));
  std::ifstream in(good, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string cut = TempPath("cut.png");
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  EXPECT_EQ(KitLoadPNG(cut.c_str()), nullptr);
  EXPECT_TRUE(log.Contains("cut.png"));

  EXPECT_EQ(KitLoadPNG(nullptr), nullptr);
}

TEST(KitPNG, WritesWhatWasDrawn) {
  KitSysBitmap b(3, 1);
  b.SetPixel(0, 0, KitRGBA(1, 2, 3, 255));
  b.SetPixel(2, 0, KitRGBA(250, 128, 0, 64));
  const std::string path = TempPath("written.png");
  ASSERT_TRUE(KitWritePNG(&b, path.c_str()));
  int w = 0, h = 0;
  std::vector<testpng::RGBA> px = testpng::Read(path, &w, &h);
  ASSERT_EQ(w, 3);
  ASSERT_EQ(h, 1);
  EXPECT_EQ(px[0].r, 1);
  EXPECT_EQ(px[0].b, 3);
  EXPECT_EQ(px[2].r, 250);
  EXPECT_EQ(px[2].a, 64);

  LogCapture log;
  KitMemBitmap empty;
  EXPECT_FALSE(KitWritePNG(&empty, path.c_str()));
  EXPECT_FALSE(KitWritePNG(&b, (TempPath("no-such-dir") + "/x.png").c_str()));
  EXPECT_FALSE(log.lines.empty());
}

// The header alone must not decide how much memory is taken: a file of 66 bytes claiming 16384 x
// 16384 pixels would have the loader take and clear 1 GiB before its data ran out.
TEST(KitPNG, HeaderClaimingAHugeImageIsRefusedBeforeAnyPixelMemoryIsTaken) {
  struct Case {
    uint32_t width, height;
  };
  for (const Case c : {Case{16384, 16384}, Case{4097, 4096}, Case{16384, 1025}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::string path = TempPath("claims-huge.png");
    std::ofstream(path, std::ios::binary) << ClaimingPNG(c.width, c.height);
    LogCapture log;
    const long peakBefore = PeakResidentKB();
    EXPECT_EQ(KitLoadPNG(path.c_str()), nullptr);
    EXPECT_LT(PeakResidentKB() - peakBefore, 32 * 1024) << "kB taken for an image that was refused";
    EXPECT_TRUE(log.Contains("claims-huge.png") && log.Contains("refused") &&
                log.Contains(std::to_string(c.width) + "x" + std::to_string(c.height)));
  }
  // At the bound (64 MB of pixels) the header is accepted; this file's data then runs out.
  const std::string path = TempPath("claims-bound.png");
  std::ofstream(path, std::ios::binary) << ClaimingPNG(4096, 4096);
  LogCapture log;
  EXPECT_EQ(KitLoadPNG(path.c_str()), nullptr);
  EXPECT_FALSE(log.Contains("refused"));
  EXPECT_TRUE(log.Contains("cannot decode"));
}
