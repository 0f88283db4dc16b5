#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "IGraphicsTestSupport.h"
#include "KitPNGImage.h"
#include "TestPNG.h"

namespace {

// Every test uses image ids of its own: the image cache lives for the whole process.
class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = GfxTempPath("res");
    std::filesystem::create_directories(dir);
    gui.SetResourceDir(dir);
    gui.PrepDraw();
    Clear(0xff000000u);
    all = IRECT(0, 0, gui.Width(), gui.Height());
    gui.mDrawRECT = all;
  }
  void Clear(uint32_t p) {
    KitBitmap* b = gui.GetDrawBitmap();
    for (int y = 0; y < b->getHeight(); ++y)
      for (int x = 0; x < b->getWidth(); ++x) b->SetPixel(x, y, p);
  }
  // A w x h image whose pixel (x, y) is red x, green y, blue 7, alpha a.
  IBitmap Coordinates(int id, int w, int h, int frames = 1, bool horizontal = false, uint8_t a = 255) {
    std::vector<testpng::RGBA> px;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px.push_back({uint8_t(x), uint8_t(y), 7, a});
    const std::string name = "img" + std::to_string(id) + ".png";
    EXPECT_TRUE(testpng::Write(dir + "/" + name, w, h, px));
    return gui.LoadIBitmap(id, ("resources/img/" + name).c_str(), frames, horizontal);
  }
  uint32_t Pixel(int x, int y) { return gui.GetDrawBitmap()->GetPixel(x, y); }
  // The image pixel (sx, sy) of a Coordinates image drawn opaque.
  static uint32_t Src(int sx, int sy) { return KitRGBA(sx, sy, 7, 255); }

  GfxTestPlug plug;
  GfxTestGraphics gui{&plug, 40, 30};
  std::string dir;
  IRECT all;
};

}  // namespace

TEST_F(DrawTest, ClippedBitmapTakesTheMatchingPartOfTheImage) {
  IBitmap img = Coordinates(9101, 10, 10);
  ASSERT_NE(img.mData, nullptr);
  IRECT dest(5, 5, 15, 15);
  gui.mDrawRECT = IRECT(8, 9, 30, 30);  // cuts 3 columns on the left and 4 rows on the top
  EXPECT_TRUE(gui.DrawBitmap(&img, &dest, 0, 0, nullptr));
  EXPECT_EQ(Pixel(8, 9), Src(3, 4));
  EXPECT_EQ(Pixel(14, 14), Src(9, 9));
  EXPECT_EQ(Pixel(7, 9), 0xff000000u);
  EXPECT_EQ(Pixel(8, 8), 0xff000000u);

  // A source point that is not the origin is shifted the same way.
  Clear(0xff000000u);
  IRECT small(5, 5, 8, 8);
  gui.mDrawRECT = IRECT(6, 5, 30, 30);
  gui.DrawBitmap(&img, &small, 2, 3, nullptr);
  EXPECT_EQ(Pixel(6, 5), Src(3, 3));
  EXPECT_EQ(Pixel(7, 7), Src(4, 5));
  EXPECT_EQ(Pixel(5, 5), 0xff000000u);

  // Outside the area being drawn: nothing.
  Clear(0xff000000u);
  gui.mDrawRECT = IRECT(20, 20, 30, 30);
  EXPECT_TRUE(gui.DrawBitmap(&img, &dest, 0, 0, nullptr));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(Pixel(x, y), 0xff000000u);
}

TEST_F(DrawTest, FramesOfVerticalAndHorizontalStrips) {
  IBitmap vertical = Coordinates(9102, 4, 12, 3);  // frames of 4 rows
  IRECT dest(0, 0, 4, 4);
  for (int frame : {0, 1}) {
    Clear(0xff000000u);
    gui.DrawBitmap(&vertical, &dest, frame, nullptr);
    EXPECT_EQ(Pixel(0, 0), Src(0, 0)) << "frame " << frame;
  }
  gui.DrawBitmap(&vertical, &dest, 3, nullptr);
  EXPECT_EQ(Pixel(1, 0), Src(1, 8));

  IBitmap horizontal = Coordinates(9103, 12, 4, 3, true);
  gui.DrawBitmap(&horizontal, &dest, 2, nullptr);
  EXPECT_EQ(Pixel(0, 1), Src(4, 1));

  // The six-argument form replaces only the coordinate along the frames.
  gui.DrawBitmap(&vertical, &dest, 2, 1, 2, nullptr);
  EXPECT_EQ(Pixel(0, 0), Src(1, 4));
  gui.DrawBitmap(&horizontal, &dest, 3, 1, 2, nullptr);
  EXPECT_EQ(Pixel(0, 0), Src(8, 2));
  gui.DrawBitmap(&horizontal, &dest, 1, 1, 2, nullptr);  // frame 1: the source point unchanged
  EXPECT_EQ(Pixel(0, 0), Src(1, 2));
}

TEST_F(DrawTest, ClobberCopiesWhileMethodZeroBlendsAndGrayedHalves) {
  IBitmap half = Coordinates(9104, 2, 2, 1, false, 128);
  IRECT dest(0, 0, 2, 2);
  Clear(KitRGBA(200, 200, 200, 255));
  IChannelBlend clobber(IChannelBlend::kBlendClobber);
  gui.DrawBitmap(&half, &dest, 0, 0, &clobber);
  EXPECT_EQ(Pixel(1, 1), KitRGBA(1, 1, 7, 128));  // the source unchanged, alpha included

  Clear(KitRGBA(200, 200, 200, 255));
  IChannelBlend normal;
  gui.DrawBitmap(&half, &dest, 0, 0, &normal);
  EXPECT_NEAR(KitGetR(Pixel(0, 0)), 100, 2);
  EXPECT_EQ(KitGetA(Pixel(0, 0)), 255);

  // A grayed control draws an opaque image at weight 0.5.
  IBitmap opaque = Coordinates(9105, 2, 2);
  Clear(KitRGBA(200, 200, 200, 255));
  IChannelBlend grayed(IChannelBlend::kBlendNone, 0.5f);
  gui.DrawBitmap(&opaque, &dest, 0, 0, &grayed);
  EXPECT_NEAR(KitGetR(Pixel(0, 0)), 100, 2);
  EXPECT_NEAR(KitGetB(Pixel(0, 0)), 103, 2);
}

TEST_F(DrawTest, FillIsNotClippedToTheDrawAreaAndTransparentChangesNothing) {
  gui.mDrawRECT = IRECT(0, 0, 5, 5);
  IRECT r(10, 10, 20, 20);
  gui.FillIRect(&COLOR_RED, &r);
  EXPECT_EQ(Pixel(15, 15), 0xffff0000u);
  IRECT whole(0, 0, 40, 30);
  EXPECT_TRUE(gui.FillIRect(&COLOR_TRANSPARENT, &whole, nullptr));
  EXPECT_EQ(Pixel(15, 15), 0xffff0000u);
  EXPECT_EQ(Pixel(0, 0), 0xff000000u);
  IRECT off(35, 25, 60, 60);
  gui.FillIRect(&COLOR_BLUE, &off);  // clipped to the bitmap
  EXPECT_EQ(Pixel(39, 29), 0xff0000ffu);
}

TEST_F(DrawTest, ImagesAreLoadedOncePerIdAndShared) {
  IBitmap first = Coordinates(9106, 3, 6, 2);
  EXPECT_EQ(first.W, 3);
  EXPECT_EQ(first.H, 6);
  EXPECT_EQ(first.N, 2);
  // The same id under another name comes from the cache, also for another GUI.
  GfxTestGraphics other(&plug);
  IBitmap again = other.LoadIBitmap(9106, "never-loaded.png", 3, true);
  EXPECT_EQ(again.mData, first.mData);
  EXPECT_EQ(again.N, 3);
  EXPECT_TRUE(again.mFramesAreHorizontal);
  IBitmap byId = other.getImageById(9106, 2, false);
  EXPECT_EQ(byId.mData, first.mData);
  EXPECT_EQ(byId.H, 6);
}

TEST_F(DrawTest, AnImageThatCannotBeLoadedIsLoggedAndDrawsNothing) {
  LogCapture log;
  IBitmap missing = gui.LoadIBitmap(9107, "resources/img/missing.png");
  EXPECT_EQ(missing.mData, nullptr);
  EXPECT_EQ(missing.W, 0);
  EXPECT_EQ(log.Count("missing.png"), 2);  // the kit's reason and the GUI's line

  std::ofstream(dir + "/broken.png", std::ios::binary) << "\x89PNG\r\n\x1a\nbroken";
  IBitmap broken = gui.LoadIBitmap(9108, "broken.png");
  EXPECT_EQ(broken.mData, nullptr);
  EXPECT_GE(log.Count("broken.png"), 1);

  IBitmap unknown = gui.getImageById(9199, 1, false);
  EXPECT_EQ(unknown.mData, nullptr);
  EXPECT_EQ(log.Count("9199"), 1);

  // Not a PNG name, or a name reaching out of the resource folder: not loaded.
  EXPECT_EQ(gui.LoadIBitmap(9109, "notes.txt").mData, nullptr);
  testpng::Write(GfxTempPath("outside.png"), 1, 1, {{1, 2, 3, 255}});
  EXPECT_EQ(gui.LoadIBitmap(9110, "../gfx_outside.png").mData, nullptr);

  IRECT dest(0, 0, 10, 10);
  EXPECT_TRUE(gui.DrawBitmap(&missing, &dest, 1, nullptr));
  EXPECT_EQ(Pixel(0, 0), 0xff000000u);

  // A background whose image is missing draws nothing and does not crash the pass.
  gui.AttachBackground(9107, "resources/img/missing.png");
  EXPECT_TRUE(gui.Draw(&all));
}

// The first draw decodes the images it is about to draw on a few threads beforehand: exactly
// those, so the images it does not draw stay undecoded, and a damaged one is reported once, by
// the draw.
TEST_F(DrawTest, TheFirstDrawDecodesAheadOnlyTheImagesItDraws) {
  auto decoded = [](const IBitmap& b) { return static_cast<KitPNGImage*>(b.mData)->decoded(); };
  IBitmap background = Coordinates(9120, 40, 30);
  gui.AttachBackground(9120, "resources/img/img9120.png");
  IBitmap shown = Coordinates(9121, 4, 4), knobStrip = Coordinates(9122, 4, 8, 2);
  IBitmap hidden = Coordinates(9123, 4, 4), outside = Coordinates(9124, 4, 4), off = Coordinates(9125, 4, 4),
          inHiddenLayer = Coordinates(9126, 4, 4);
  gui.AttachControl(new IBitmapControl(&plug, 2, 2, &shown));
  IControl* hiddenControl = new IBitmapControl(&plug, 8, 2, &hidden);
  hiddenControl->Hide(true);
  gui.AttachControl(hiddenControl);
  gui.AttachControl(new IBitmapControl(&plug, 100, 100, &outside));
  gui.AttachControl(new IBitmapOverlayControl(&plug, 14, 2, -1, &off, IRECT(14, 2, 18, 6)));
  ControlLayer* shownLayer = new ControlLayer(1, "shown");
  shownLayer->Hide(false);
  shownLayer->mControls.push_back(new IKnobMultiControl(&plug, 20, 2, -1, &knobStrip));
  gui.AttachLayer(shownLayer);
  ControlLayer* hiddenLayer = new ControlLayer(2, "hidden");
  hiddenLayer->Hide(true);
  hiddenLayer->mControls.push_back(new IBitmapControl(&plug, 26, 2, &inHiddenLayer));
  gui.AttachLayer(hiddenLayer);

  // A damaged image drawn by a control of the framework.
  const std::string whole = dir + "/img9121.png";
  std::ifstream in(whole, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(dir + "/cut.png", std::ios::binary) << bytes.substr(0, bytes.size() - 20);
  IBitmap cut = gui.LoadIBitmap(9127, "resources/img/cut.png");
  ASSERT_NE(cut.mData, nullptr);
  gui.AttachControl(new IBitmapControl(&plug, 32, 2, &cut));

  LogCapture log;
  ASSERT_TRUE(gui.Draw(&all));
  for (const IBitmap* b : {&background, &shown, &knobStrip}) EXPECT_TRUE(decoded(*b));
  for (const IBitmap* b : {&hidden, &outside, &off, &inHiddenLayer}) EXPECT_FALSE(decoded(*b));
  EXPECT_EQ(Pixel(3, 3), Src(1, 1));
  EXPECT_EQ(log.Count("cut.png"), 1) << "the damaged image is reported once, by the draw";
  ASSERT_TRUE(gui.Draw(&all));
  EXPECT_EQ(log.Count("cut.png"), 1);
}

TEST_F(DrawTest, ResourceFilesAreReadWholeByBaseName) {
  std::ofstream(dir + "/panel.xml", std::ios::binary) << "<panel/>";
  char* data = gui.LoadFile(0, "resources/panel.xml");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(gui.mLoadedFileSize, 8);
  EXPECT_STREQ(data, "<panel/>");
  delete[] data;
  LogCapture log;
  EXPECT_EQ(gui.LoadFile(0, "absent.xml"), nullptr);
  EXPECT_EQ(log.Count("failed to open file"), 1);
}

TEST_F(DrawTest, TextInkStaysInsideItsRectangle) {
  Clear(0xffffffffu);
  IText style(14, &COLOR_BLACK, "Consolas", IText::kStyleNormal, IText::kAlignCenter);
  IRECT r(4, 5, 36, 25);
  EXPECT_TRUE(gui.DrawIText(&style, "Ab1", &r));
  int ink = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      if (Pixel(x, y) != 0xffffffffu) {
        ++ink;
        EXPECT_TRUE(r.Contains(x, y)) << x << "," << y;
      }
  EXPECT_GT(ink, 10);

  // An empty text draws nothing and succeeds.
  Clear(0xffffffffu);
  EXPECT_TRUE(gui.DrawIText(&style, "", &r));
  EXPECT_TRUE(gui.DrawIText(&style, nullptr, &r));
  EXPECT_EQ(Pixel(20, 15), 0xffffffffu);
}

TEST_F(DrawTest, MeasuringGivesTheAlignedRectangle) {
  IText near(12, &COLOR_BLACK, "Consolas", IText::kStyleNormal, IText::kAlignNear);
  IText centre = near, far = near;
  centre.mAlign = IText::kAlignCenter;
  far.mAlign = IText::kAlignFar;
  IRECT base(0, 0, 0, 0);
  ASSERT_TRUE(gui.MeasureIText(&near, "Cutoff", &base));
  const int w = base.R, h = base.B;
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);

  IRECT n(10, 4, 90, 20), c(10, 4, 91, 20), f(10, 4, 90, 20);
  gui.DrawIText(&near, "Cutoff", &n, true);
  gui.DrawIText(&centre, "Cutoff", &c, true);
  gui.DrawIText(&far, "Cutoff", &f, true);
  EXPECT_EQ(n, IRECT(10, 4, w, 4 + h));  // near: only the right edge becomes the width
  EXPECT_EQ(c, IRECT(50 - w / 2, 4, 50 - w / 2 + w, 4 + h));
  EXPECT_EQ(f, IRECT(90 - w, 4, 90, 4 + h));
}

TEST_F(DrawTest, StylesDifferingOnlyInColourAlignmentOrQualityShareOneFont) {
  IText a(13, &COLOR_BLACK, "Monaco");
  IText b(13, &COLOR_RED, "Monaco", IText::kStyleNormal, IText::kAlignFar, 0, IText::kQualityNonAntiAliased);
  IText bold(13, &COLOR_BLACK, "Monaco", IText::kStyleBold);
  IText bigger(14, &COLOR_BLACK, "Monaco");
  KitCachedFont* fa = gui.CacheFont(&a);
  ASSERT_NE(fa, nullptr);
  EXPECT_EQ(a.mCached, fa);
  EXPECT_EQ(gui.CacheFont(&b), fa);
  EXPECT_NE(gui.CacheFont(&bold), fa);
  EXPECT_NE(gui.CacheFont(&bigger), fa);
  // A copied style carries the font along.
  IText copy = a;
  EXPECT_EQ(copy.mCached, fa);
  EXPECT_NEAR(fa->GetLineHeight(), 13, 1);
}

TEST_F(DrawTest, AFontWithLineHeightZeroIsLoggedOnceAndDrawsNothing) {
  const std::string bad = GfxTempPath("bad-font.ttf");
  std::ofstream(bad, std::ios::binary) << "no font here";
  gui.fontFile = bad;
  Clear(0xffffffffu);
  LogCapture log;
  IText style(11, &COLOR_BLACK, "NoSuchFace");
  IRECT r(0, 0, 40, 30);
  EXPECT_FALSE(gui.DrawIText(&style, "text", &r));
  EXPECT_FALSE(gui.DrawIText(&style, "text", &r));  // the next draw tries again
  EXPECT_EQ(style.mCached, nullptr);
  EXPECT_EQ(log.Count("line height 0"), 1);
  EXPECT_EQ(Pixel(20, 15), 0xffffffffu);
  IRECT m(0, 0, 10, 10);
  EXPECT_FALSE(gui.DrawIText(&style, "text", &m, true));
  EXPECT_EQ(m, IRECT(0, 0, 10, 10));
}

TEST_F(DrawTest, PanelCanBeWrittenToAPNGFile) {
  IRECT r(0, 0, 10, 10);
  gui.FillIRect(&COLOR_GREEN, &r);
  const std::string path = GfxTempPath("panel.png");
  ASSERT_TRUE(gui.WritePNG(path.c_str()));
  int w = 0, h = 0;
  auto px = testpng::Read(path, &w, &h);
  ASSERT_EQ(w, 40);
  ASSERT_EQ(h, 30);
  EXPECT_EQ(px[0].g, 255);
  EXPECT_EQ(px[0].r, 0);
  EXPECT_EQ(px[39].g, 0);
}
