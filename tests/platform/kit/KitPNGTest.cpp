#include <gtest/gtest.h>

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
