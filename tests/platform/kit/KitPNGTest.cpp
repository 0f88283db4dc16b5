#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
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

// ---- Images opened for drawing: the header when opened, the pixels at the first use ----

namespace {

// A w x h image whose pixel (x, y) is red x, green y, blue 7, alpha 200 + x % 50.
bool WriteCoordinates(const std::string& path, int w, int h) {
  std::vector<testpng::RGBA> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px.push_back({uint8_t(x), uint8_t(y), 7, uint8_t(200 + x % 50)});
  return testpng::Write(path, w, h, px);
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void PutFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Where the first pixel data chunk's contents start.
size_t DataOffset(const std::string& png) { return png.find("IDAT") + 4; }

}  // namespace

TEST(KitPNG, AnOpenedImageIsDecodedFromTheBytesReadWhenOpenedOnItsFirstUse) {
  const std::string path = TempPath("opened.png"), copy = TempPath("opened-copy.png");
  ASSERT_TRUE(WriteCoordinates(path, 37, 23));
  PutFile(copy, FileBytes(path));
  LogCapture log;
  std::unique_ptr<KitBitmap> opened(KitOpenPNG(path.c_str()));
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->getWidth(), 37);
  EXPECT_EQ(opened->getHeight(), 23);
  // The file is not read again: gone before the first use, the image still has its pixels.
  std::remove(path.c_str());
  std::unique_ptr<KitMemBitmap> loaded(KitLoadPNG(copy.c_str()));
  ASSERT_NE(loaded, nullptr);
  const uint32_t* bits = opened->getBits();
  ASSERT_NE(bits, nullptr);
  EXPECT_TRUE(std::equal(bits, bits + 37 * 23, loaded->getBits())) << "the same pixels as a whole load";
  EXPECT_EQ(opened->getBits(), bits) << "decoded once";
  EXPECT_EQ(opened->GetPixel(36, 22), KitRGBA(36, 22, 7, 236));
  EXPECT_TRUE(log.lines.empty());
}

// What the header shows is reported when the image is opened, in the very lines a whole load gives.
TEST(KitPNG, AMissingFileOrABadHeaderIsReportedWhenOpenedAsByALoad) {
  const std::string good = TempPath("header-source.png");
  ASSERT_TRUE(WriteCoordinates(good, 16, 16));
  std::string badCrc = FileBytes(good);
  badCrc[29] ^= 0x55;  // inside the header chunk's check sum
  struct Case {
    const char* name;
    std::string bytes;  // empty: no file
    const char* reason;
  } cases[] = {
      {"missing", "", "No such file"},
      {"not a PNG", "this is not an image at all", ""},
      {"header check sum", badCrc, "CRC"},
      {"cut in the header", FileBytes(good).substr(0, 20), ""},
      {"huge claim", ClaimingPNG(16384, 16384), "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath("header-case.png");
    std::remove(path.c_str());
    if (!c.bytes.empty()) PutFile(path, c.bytes);
    std::vector<std::string> opening, loading;
    {
      LogCapture log;
      EXPECT_EQ(KitOpenPNG(path.c_str()), nullptr);
      opening = log.lines;
    }
    {
      LogCapture log;
      EXPECT_EQ(KitLoadPNG(path.c_str()), nullptr);
      loading = log.lines;
    }
    ASSERT_EQ(opening.size(), 1u);
    EXPECT_EQ(opening, loading);
    EXPECT_NE(opening[0].find("header-case.png"), std::string::npos) << opening[0];
    EXPECT_NE(opening[0].find(c.reason), std::string::npos) << opening[0];
  }
}

// An opened image keeps its file's bytes until it is drawn: a file far larger than any image that
// may be decoded is refused when opened, before it is read, though its header is acceptable.
TEST(KitPNG, AFileTooLargeToKeepIsRefusedWhenOpenedBeforeItIsRead) {
  const std::string path = TempPath("large-file.png");
  std::ofstream(path, std::ios::binary) << ClaimingPNG(64, 64);
  ASSERT_EQ(::truncate(path.c_str(), 200l * 1024 * 1024), 0);  // a sparse tail: no disk taken
  LogCapture log;
  const long peakBefore = PeakResidentKB();
  EXPECT_EQ(KitOpenPNG(path.c_str()), nullptr);
  EXPECT_LT(PeakResidentKB() - peakBefore, 32 * 1024) << "kB taken for a file that was refused";
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("large-file.png\" refused: the file takes 200 MB"), std::string::npos) << log.lines[0];
  std::remove(path.c_str());
}

// Damage past the header shows only when the pixels are decoded: reported then, once, and the
// image draws nothing, as a missing one does.
TEST(KitPNG, DamageBeyondTheHeaderIsReportedOnceAtTheFirstUseAndDrawsNothing) {
  const std::string good = TempPath("damage-source.png");
  ASSERT_TRUE(WriteCoordinates(good, 64, 48));
  const std::string bytes = FileBytes(good);
  std::string garbled = bytes;
  for (size_t i = DataOffset(bytes) + 20; i < DataOffset(bytes) + 40; ++i) garbled[i] = char(~garbled[i]);
  struct Case {
    const char* name;
    std::string bytes;
    int w, h;
  } cases[] = {
      {"data cut off", bytes.substr(0, bytes.size() / 2), 64, 48},
      {"data garbled", garbled, 64, 48},
      {"largest size accepted, data far too short", ClaimingPNG(4096, 4096), 4096, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath("damaged.png");
    PutFile(path, c.bytes);
    LogCapture log;
    std::unique_ptr<KitBitmap> opened(KitOpenPNG(path.c_str()));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->getWidth(), c.w);
    EXPECT_EQ(opened->getHeight(), c.h);
    EXPECT_TRUE(log.lines.empty()) << "nothing to report while only the header was read";

    KitMemBitmap dest(8, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) dest.SetPixel(x, y, KitRGBA(1, 2, 3, 255));
    KitBlit(&dest, opened.get(), 0, 0, 0, 0, 8, 8, 1.0f, KIT_BLIT_MODE_COPY);
    KitBlit(&dest, opened.get(), 0, 0, 0, 0, 8, 8, 1.0f, KIT_BLIT_MODE_COPY | KIT_BLIT_USE_ALPHA);
    EXPECT_EQ(dest.GetPixel(0, 0), KitRGBA(1, 2, 3, 255));
    EXPECT_EQ(dest.GetPixel(7, 7), KitRGBA(1, 2, 3, 255));
    EXPECT_EQ(opened->getBits(), nullptr);
    EXPECT_EQ(opened->GetPixel(0, 0), 0u);
    ASSERT_EQ(log.lines.size(), 1u) << "reported once";
    EXPECT_NE(log.lines[0].find("cannot decode PNG image \"" + path + "\""), std::string::npos) << log.lines[0];
  }
}

// A decode ahead on another thread says nothing itself: the first use reports the damage, once,
// on its own thread; a sound image decoded ahead has the pixels a decode at first use gives.
TEST(KitPNG, ADecodeAheadKeepsItsReportForTheFirstUse) {
  const std::string good = TempPath("ahead-source.png");
  ASSERT_TRUE(WriteCoordinates(good, 64, 48));
  const std::string bytes = FileBytes(good);
  const std::string path = TempPath("ahead-damaged.png");
  PutFile(path, bytes.substr(0, bytes.size() / 2));
  LogCapture log;
  std::unique_ptr<KitBitmap> damaged(KitOpenPNG(path.c_str()));
  std::unique_ptr<KitBitmap> sound(KitOpenPNG(good.c_str()));
  std::unique_ptr<KitBitmap> atFirstUse(KitOpenPNG(good.c_str()));
  ASSERT_TRUE(damaged && sound && atFirstUse);
  std::thread([&] {
    damaged->decodeAhead();
    sound->decodeAhead();
  }).join();
  EXPECT_TRUE(log.lines.empty()) << "the decode ahead says nothing";

  EXPECT_EQ(damaged->getBits(), nullptr);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("cannot decode PNG image \"" + path + "\""), std::string::npos) << log.lines[0];
  EXPECT_EQ(damaged->getBits(), nullptr);
  EXPECT_EQ(log.lines.size(), 1u) << "reported once";

  ASSERT_NE(sound->getBits(), nullptr);
  ASSERT_NE(atFirstUse->getBits(), nullptr);
  EXPECT_TRUE(std::equal(sound->getBits(), sound->getBits() + 64 * 48, atFirstUse->getBits()));
  EXPECT_EQ(log.lines.size(), 1u);
}

// The first use may come from any thread, and from several at once: one decode, one report.
TEST(KitPNG, ThreadsUsingAnOpenedImageAtOnceShareOneDecode) {
  const std::string good = TempPath("shared.png"), cut = TempPath("shared-cut.png");
  ASSERT_TRUE(WriteCoordinates(good, 120, 90));
  PutFile(cut, FileBytes(good).substr(0, FileBytes(good).size() / 2));
  constexpr int kThreads = 8;
  for (const std::string& path : {good, cut}) {
    SCOPED_TRACE(path);
    LogCapture log;
    std::unique_ptr<KitBitmap> opened(KitOpenPNG(path.c_str()));
    ASSERT_NE(opened, nullptr);
    std::atomic<bool> go{false};
    std::vector<const uint32_t*> seen(kThreads, nullptr);
    std::vector<uint32_t> corner(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] {
        while (!go.load()) std::this_thread::yield();
        seen[size_t(i)] = opened->getBits();
        corner[size_t(i)] = opened->GetPixel(119, 89);
      });
    go = true;
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
      EXPECT_EQ(seen[size_t(i)], seen[0]);
      EXPECT_EQ(corner[size_t(i)], path == good ? KitRGBA(119, 89, 7, 219) : 0u);
    }
    EXPECT_EQ(seen[0] != nullptr, path == good);
    EXPECT_EQ(log.lines.size(), path == good ? 0u : 1u);
  }
}
