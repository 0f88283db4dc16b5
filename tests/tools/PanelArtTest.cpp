/*
 * Tests the panel art tool and its caption pass. A suite fixture runs the tool once into a
 * temporary folder on caption sources written here, and its tests check the image files that run
 * leaves: that they are the same bytes on a second run, decode with the frame layout the art
 * registry gives each row, sweep their knob pointers and paint both button states. The caption
 * tests build the image plan, collect captions from small page sources and paint them. A last test
 * runs the tool on broken sources and expects it to fail, naming file and line.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ArtCaptions.h"
#include "ArtImages.h"
#include "ArtRegistry.h"
#include "KitBitmap.h"
#include "KitPNG.h"
#include "PanelSource.h"
#include "TempDir.h"
#include "ToolTestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using tooltest::Quote;
using tooltest::ReadFile;
using tooltest::WriteFile;

// A page source with captions, so that the runs paint them too.
void WriteCaptionSources(const fs::path& dir) {
  // panel.xml names its image with the image attribute and pulls osc.xml into the root layer,
  // while osc.xml's captions sit inside a background at 150,64 and take no image, so both ways of
  // placing a caption are exercised.
  WriteFile(dir / "panel.xml",
            "<panel>\n"
            "  <caption image=\"BG_ID_PLAIN\" bounds=\"154,36,140,20\" style=\"well\" text=\"MODEL\"/>\n"
            "  <layer name=\"root\"><include file=\"osc.xml\"/></layer>\n"
            "</panel>\n");
  WriteFile(dir / "osc.xml",
            "<page>\n"
            "  <background imageId=\"BG_ID_OSC\" position=\"150,64\">\n"
            "    <caption bounds=\"154,68,482,210\" text=\"FILTERS\"/>\n"
            "    <repeat count=\"4\"><caption bounds=\"{170+60*p},100,40,12\" style=\"label\" text=\"CUT {p+1}\"/></repeat>\n"
            "  </background>\n"
            "</page>\n");
}

// One run of the tool, shared by the tests that look at its images.
class PanelArtRun : public ::testing::Test {
 protected:
  // The tool runs once for the whole suite, so every test reads the same output. sDir is created
  // here and deleted in TearDownTestSuite, and TempDir's destructor removes the folder and
  // everything the run wrote. Each test first asserts sRun.status is 0, because a failed run
  // leaves no images to look at.
  static void SetUpTestSuite() {
    sDir = new TempDir("panel-art");
    WriteCaptionSources(sDir->path() / "src");
    sRun = tooltest::Run(std::string(PANEL_ART_EXE) + " --out " + Quote(sDir->path() / "img") + " --sources " +
               Quote(sDir->path() / "src"));
  }
  static void TearDownTestSuite() {
    delete sDir;
    sDir = nullptr;
  }
  static fs::path Img() { return sDir->path() / "img"; }
  // Takes ownership of the bitmap KitLoadPNG returns for the row's file; callers assert it is not
  // null before use.
  static std::unique_ptr<KitMemBitmap> Load(const art::ImageRow& row) {
    return std::unique_ptr<KitMemBitmap>(KitLoadPNG((Img() / art::FileName(row)).string().c_str()));
  }

  static TempDir* sDir;
  static tooltest::RunResult sRun;
};
TempDir* PanelArtRun::sDir = nullptr;
tooltest::RunResult PanelArtRun::sRun;

// An unknown name records a test failure but still returns a reference: a static placeholder row
// with one frame, so the caller's loop can go on.
const art::ImageRow& Row(const char* name) {
  const art::ImageRow* r = art::FindImage(name);
  EXPECT_NE(r, nullptr) << name;
  static const art::ImageRow none{0, "", "", 1, true};
  return r ? *r : none;
}

// Pixel (x, y) of frame f of a stacked strip.
uint32_t FramePixel(const KitMemBitmap& b, int frames, int f, int x, int y) {
  // Frames are stacked top to bottom, each getHeight() / frames rows high. For a 40-pixel knob,
  // frame 2's row y is at 80 + y.
  return b.GetPixel(x, f * (b.getHeight() / frames) + y);
}

// The mean of the three channels, 0 to 255; alpha is ignored.
int Brightness(uint32_t p) { return (KitGetR(p) + KitGetG(p) + KitGetB(p)) / 3; }

// The brightest pixel along the ray at angle deg (clockwise from twelve o'clock), between 35 and
// 60 per cent of the knob's radius: where the pointer lies, clear of the knob's centre text.
int RayBrightness(const KitMemBitmap& b, int frames, int f, double deg) {
  // The width serves as the knob's size, which holds because knob frames are square. x grows with
  // sin and y shrinks with cos, so 0 degrees points up and 90 degrees right on a y-down bitmap.
  // With a 40-pixel knob, half is 20 and r runs from 7 to 12 in half-pixel steps.
  const double size = b.getWidth(), half = size / 2;
  const double a = deg * 3.14159265358979 / 180;
  int best = 0;
  for (double r = 0.35 * half; r <= 0.6 * half; r += 0.5) {
    const int x = int(half + r * std::sin(a)), y = int(half - r * std::cos(a));
    best = std::max(best, Brightness(FramePixel(b, frames, f, x, y)));
  }
  return best;
}

// The angle whose ray holds the most light: where the pointer points.
double PointerAngle(const KitMemBitmap& b, int frames, int f) {
  const double half = b.getWidth() / 2.0;
  double best = 0, bestDeg = 0;
  // Scans from -180 up to 177.5 in 2.5-degree steps, summing brightness along each ray. Only a
  // strictly larger sum replaces the best, so a tie keeps the earlier angle. The 2.5-degree grid
  // stays within the 5-degree tolerance the tests allow.
  for (double deg = -180; deg < 180; deg += 2.5) {
    const double a = deg * 3.14159265358979 / 180;
    double sum = 0;
    for (double r = 0.35 * half; r <= 0.6 * half; r += 0.5)
      sum += Brightness(FramePixel(b, frames, f, int(half + r * std::sin(a)), int(half - r * std::cos(a))));
    if (sum > best) {
      best = sum;
      bestDeg = deg;
    }
  }
  return bestDeg;
}

TEST_F(PanelArtRun, TwoRunsGiveTheSameBytes) {
  ASSERT_EQ(sRun.status, 0) << sRun.output;
  const fs::path again = sDir->path() / "again";
  // The second run writes into its own folder from the same sources. Each file of the first run is
  // compared byte for byte with the file of the same name there, and the first run must hold 151
  // files.
  const auto second = tooltest::Run(std::string(PANEL_ART_EXE) + " --out " + Quote(again) + " --sources " +
                          Quote(sDir->path() / "src"));
  ASSERT_EQ(second.status, 0) << second.output;
  size_t files = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(Img())) {
    ++files;
    const std::string name = e.path().filename().string();
    EXPECT_EQ(ReadFile(e.path()), ReadFile(again / name)) << name;
  }
  EXPECT_EQ(files, 151u);
}

TEST_F(PanelArtRun, EveryImageDecodesWithItsFrameLayout) {
  ASSERT_EQ(sRun.status, 0) << sRun.output;
  std::map<std::string, int> layouts;  // frame count and orientation -> images
  std::set<int> ids;
  std::set<std::string> names, files;
  // Ids, names and file names are gathered into sets, so any duplicate makes that set smaller than
  // 151. The layout counts add up to 151 as well: 99 + 2 + 44 + 1 + 3 + 2.
  for (const art::ImageRow& row : art::ImageRows()) {
    ids.insert(row.id);
    names.insert(row.name);
    files.insert(art::FileName(row));
    ++layouts[std::to_string(row.frames) + (row.horizontal ? " side" : " stacked")];
    std::unique_ptr<KitMemBitmap> b = Load(row);
    ASSERT_NE(b, nullptr) << row.file;
    const int w = b->getWidth(), h = b->getHeight();
    EXPECT_LE(std::max(w, h), art::kMaxImageSide) << row.file;
    // The frames divide the dimension they lie along: the width when they are side by side, the
    // height when stacked. For more than two frames, the width equals the frame height, so each
    // frame is square.
    EXPECT_EQ((row.horizontal ? w : h) % row.frames, 0) << row.file;
    if (row.frames > 2) {
      EXPECT_EQ(w, h / row.frames) << row.file << ": knob frames are square";
    }
  }
  EXPECT_EQ(ids.size(), 151u);
  EXPECT_EQ(names.size(), 151u);
  EXPECT_EQ(files.size(), 151u);
  EXPECT_EQ(layouts["1 side"], 99);
  EXPECT_EQ(layouts["1 stacked"], 2);
  EXPECT_EQ(layouts["2 stacked"], 44);
  EXPECT_EQ(layouts["2 side"], 1);
  EXPECT_EQ(layouts["127 stacked"], 3);
  EXPECT_EQ(layouts["128 stacked"], 2);

  // The panel and the processing overlay cover the whole editor; the radio strips divide into their
  // buttons: 7 tabs in a row (frames stacked), 16 parts in a column (frames side by side).
  for (const char* full : {"BG_ID_PLAIN", "PROGRESS_INDICATOR_ID"}) {
    std::unique_ptr<KitMemBitmap> b = Load(Row(full));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getWidth(), 1124) << full;
    EXPECT_EQ(b->getHeight(), 567) << full;
  }
  std::unique_ptr<KitMemBitmap> tabs = Load(Row("BUTTON_TAB_TOPBAR_ID"));
  std::unique_ptr<KitMemBitmap> parts = Load(Row("BUTTON_TAB_SIDEBAR_ID"));
  ASSERT_TRUE(tabs && parts);
  EXPECT_EQ(tabs->getWidth() % 7, 0);
  EXPECT_EQ(parts->getHeight() % 16, 0);
  for (const char* knob : {"IKNOBROTATERCONTROL_ID2", "IKNOBROTATERCONTROL_ID3", "IKNOBROTATERCONTROL_ID4"})
    EXPECT_EQ(Row(knob).frames, 127) << knob;
  for (const char* knob : {"ROTATE_KEYRANGE", "ROTATE_OFFTO127"}) EXPECT_EQ(Row(knob).frames, 128) << knob;
}

TEST_F(PanelArtRun, KnobPointersSweepThreeHundredDegrees) {
  ASSERT_EQ(sRun.status, 0) << sRun.output;
  for (const char* name : {"IKNOBROTATERCONTROL_ID2", "IKNOBROTATERCONTROL_ID3", "IKNOBROTATERCONTROL_ID4",
                           "ROTATE_KEYRANGE", "ROTATE_OFFTO127"}) {
    const art::ImageRow& row = Row(name);
    std::unique_ptr<KitMemBitmap> b = Load(row);
    ASSERT_NE(b, nullptr) << name;
    // With 127 frames, last is 126 and mid is 63, exactly halfway, so the pointer should be at 0
    // degrees. With 128 frames, mid is 63 of 127, about -1.2 degrees, and the 0-degree ray still
    // catches it.
    const int n = row.frames, last = n - 1, mid = (n - 1) / 2;
    // First frame: the pointer at 150 degrees left of twelve o'clock; last frame: 150 degrees right.
    EXPECT_GT(RayBrightness(*b, n, 0, -150), RayBrightness(*b, n, 0, 150) + 40) << name;
    EXPECT_GT(RayBrightness(*b, n, last, 150), RayBrightness(*b, n, last, -150) + 40) << name;
    EXPECT_GT(RayBrightness(*b, n, last, 150), RayBrightness(*b, n, 0, 150) + 40) << name << ": first and last differ";
    EXPECT_GT(RayBrightness(*b, n, mid, 0), RayBrightness(*b, n, mid, -150) + 40) << name;
    // Frame 1 is one step of 300 / last degrees past -150. For last = 126 that gives about -147.6,
    // which the 2.5-degree scan can resolve within 5.
    EXPECT_NEAR(PointerAngle(*b, n, 1), -150 + 300.0 / last, 5) << name;
    EXPECT_NEAR(PointerAngle(*b, n, last), 150, 5) << name;
  }
  // The first frame of the off-to-127 knob reads OFF in its centre, in the lit colour.
  const art::ImageRow& off = Row("ROTATE_OFFTO127");
  std::unique_ptr<KitMemBitmap> b = Load(off);
  ASSERT_NE(b, nullptr);
  // Counts pixels in a 17 by 13 box at the frame's centre that are strongly red with little green
  // and blue. Frame 0 must have more than 10 of them, and frame 1, whose centre shows no OFF, must
  // have none.
  auto litInCentre = [&](int f) {
    int n = 0;
    const int c = b->getWidth() / 2;
    for (int y = c - 6; y <= c + 6; ++y)
      for (int x = c - 8; x <= c + 8; ++x) {
        const uint32_t p = FramePixel(*b, off.frames, f, x, y);
        if (KitGetR(p) > 170 && KitGetG(p) < 150 && KitGetB(p) < 110) ++n;
      }
    return n;
  };
  EXPECT_GT(litInCentre(0), 10);
  EXPECT_EQ(litInCentre(1), 0);
}

TEST_F(PanelArtRun, TwoFrameImagesPaintBothStatesAndRadioStripsEveryButton) {
  ASSERT_EQ(sRun.status, 0) << sRun.output;
  std::vector<art::ArtImage> plan;
  std::string error;
  // The plan is built again here only to learn which two-frame images it classes as ground, so
  // they can be skipped.
  ASSERT_TRUE(art::PlanImages(&plan, &error)) << error;
  for (const art::ImageRow& row : art::ImageRows()) {
    if (row.frames != 2) continue;
    // A background on a picture the editor registers with two frames shows the first: both alike.
    const bool ground = std::any_of(plan.begin(), plan.end(), [&](const art::ArtImage& im) {
      return im.row == &row && std::string(art::ImageClass(im)) == "ground";
    });
    if (ground) continue;
    std::unique_ptr<KitMemBitmap> b = Load(row);
    ASSERT_NE(b, nullptr) << row.file;
    const bool side = row.horizontal;
    // fw and fh are one frame's size. The second frame lies fw to the right when frames are side
    // by side, or fh below when they are stacked, and each pixel of frame 0 is compared with the
    // pixel at that offset.
    const int fw = side ? b->getWidth() / 2 : b->getWidth(), fh = side ? b->getHeight() : b->getHeight() / 2;
    // The buttons of a radio strip each show their own off and on state; other images are one button.
    const int across = std::string(row.name) == "BUTTON_TAB_TOPBAR_ID" ? 7 : 1;
    const int down = std::string(row.name) == "BUTTON_TAB_SIDEBAR_ID" ? 16 : 1;
    for (int i = 0; i < across; ++i)
      for (int j = 0; j < down; ++j) {
        const int bw = fw / across, bh = fh / down;
        int differ = 0;
        for (int y = j * bh; y < (j + 1) * bh; ++y)
          for (int x = i * bw; x < (i + 1) * bw; ++x)
            if (b->GetPixel(x, y) != b->GetPixel(side ? x + fw : x, side ? y : y + fh)) ++differ;
        // At least a twentieth of each button's pixels must change between the two frames. Only
        // one of i and j is ever above 0, so i + j is the button's index within its strip.
        EXPECT_GT(differ, bw * bh / 20) << row.file << " button " << i + j;
      }
  }
}

// ---- Captions ----

struct Plan {
  std::vector<art::ArtImage> images;
  // PlanImages runs in the constructor, and a failure is recorded but not thrown, so images may be
  // empty. Get then needs at least one image for its fallback front().
  Plan() {
    std::string error;
    EXPECT_TRUE(art::PlanImages(&images, &error)) << error;
  }
  const art::ArtImage& Get(const std::string& name) const {
    for (const art::ArtImage& im : images)
      if (name == im.row->name) return im;
    ADD_FAILURE() << name;
    return images.front();
  }
  art::ImageSize Size() const {
    // The returned callable captures this, so the Plan must outlive it; the one used by Captions
    // is static.
    return [this](const std::string& name, int* w, int* h, int* frames) {
      for (const art::ArtImage& im : images)
        if (name == im.row->name) {
          *w = im.width;
          *h = im.height;
          *frames = im.row->frames;
          return true;
        }
      return false;
    };
  }
};

// Loads the sources of one page and collects its captions.
bool Captions(const std::string& page, std::vector<art::Caption>* out, std::string* errors) {
  // page.xml is reached through an include from a one-line panel.xml, so messages name page.xml
  // with the page's own line numbers. Captions are still collected after a failed Load, and the
  // result is true only when neither step left a message.
  TempDir dir;
  WriteFile(dir.path() / "panel.xml", "<panel>\n<include file=\"page.xml\"/>\n</panel>\n");
  WriteFile(dir.path() / "page.xml", page);
  panelsrc::PanelSources sources;
  std::vector<panelsrc::Message> messages;
  if (!sources.Load(dir.path().string())) messages = sources.Errors();
  static Plan plan;
  art::CollectCaptions(sources, plan.Size(), out, &messages);
  errors->clear();
  for (const auto& m : messages) *errors += m.ToString() + "\n";
  return messages.empty();
}

std::unique_ptr<art::Canvas> Paint(const art::ArtImage& image, const std::vector<art::Caption>& captions) {
  std::vector<const art::Caption*> mine;
  // Only the captions whose image name matches this image are handed to PaintImage.
  for (const art::Caption& c : captions)
    if (c.image == image.row->name) mine.push_back(&c);
  return art::PaintImage(image, mine);
}

TEST(PanelArtCaptions, PanelCoordinatesLandOnTheBackgroundsImageAndRepeatsPaintOnce) {
  Plan plan;
  const art::ArtImage& osc = plan.Get("BG_ID_OSC");
  std::vector<art::Caption> once, twice;
  std::string errors;
  ASSERT_TRUE(Captions("<page>\n<background imageId=\"BG_ID_OSC\" position=\"150,64\">\n"
                       "<caption bounds=\"250,164,40,20\" style=\"well\"/>\n</background>\n</page>",
                       &once, &errors))
      << errors;
  ASSERT_EQ(once.size(), 1u);
  // The caption at panel point 250,164 inside a background placed at 150,64 lands at 250 - 150 =
  // 100 and 164 - 64 = 100 in the image.
  EXPECT_EQ(once[0].x, 100);
  EXPECT_EQ(once[0].y, 100);
  ASSERT_TRUE(Captions("<page>\n<repeat count=\"2\"><background imageId=\"BG_ID_OSC\" position=\"150,64\">\n"
                       "<caption bounds=\"250,164,40,20\" style=\"well\"/>\n</background></repeat>\n</page>",
                       &twice, &errors))
      << errors;
  // The same caption placed twice by the repeat is collected as one, so it is painted once.
  EXPECT_EQ(twice.size(), 1u);

  std::unique_ptr<art::Canvas> plain = Paint(osc, {});
  std::unique_ptr<art::Canvas> painted = Paint(osc, once);
  // Inside the field the page has turned dark; where the panel coordinates would fall, it is plain.
  EXPECT_LT(Brightness(painted->Bitmap().GetPixel(120, 110)), Brightness(plain->Bitmap().GetPixel(120, 110)));
  EXPECT_EQ(painted->Bitmap().GetPixel(260, 170), plain->Bitmap().GetPixel(260, 170));
  EXPECT_EQ(painted->Bitmap().GetPixel(99, 99), plain->Bitmap().GetPixel(99, 99));
}

TEST(PanelArtCaptions, MistakesAreNamedWithFileAndLine) {
  struct Case {
    const char* what;
    const char* page;
    const char* expected;
  };
  const Case cases[] = {
      {"no image outside a background", "<page>\n<caption bounds=\"0,0,5,5\"/>\n</page>",
       "page.xml:2: a caption outside <background> and <patchBrowser> needs image"},
      {"image inside a background",
       "<page><background imageId=\"BG_ID_OSC\" position=\"0,0\">\n<caption image=\"BG_ID_OSC\" bounds=\"0,0,5,5\"/>"
       "</background></page>",
       "page.xml:2: a caption inside"},
      {"unknown image", "<page>\n\n<caption image=\"BG_NONE\" bounds=\"0,0,5,5\"/></page>",
       "page.xml:3: caption on the unknown image \"BG_NONE\""},
      {"frames side by side", "<page><caption image=\"BUTTON_TAB_SIDEBAR_ID\" bounds=\"0,0,5,5\"/></page>",
       "an image whose 2 frames lie side by side"},
      {"outside a frame", "<page><caption image=\"IKNOBROTATERCONTROL_ID2\" bounds=\"0,30,5,20\"/></page>",
       "lies outside \"IKNOBROTATERCONTROL_ID2\" (40x40)"},
      {"outside the image", "<page><caption image=\"BG_ID_OSC\" bounds=\"900,400,100,50\"/></page>",
       "lies outside \"BG_ID_OSC\" (974x440)"},
      {"background without position",
       "<page>\n<background imageId=\"BG_ID_OSC\"><caption bounds=\"0,0,5,5\"/></background></page>",
       "page.xml:2: <background> with captions needs position"},
      {"bad bounds", "<page><caption image=\"BG_ID_OSC\" bounds=\"1,2,3\"/></page>", "needs bounds"},
      {"bad style", "<page><caption image=\"BG_ID_OSC\" bounds=\"1,2,3,4\" style=\"fancy\"/></page>",
       "style \"fancy\" is none of"},
      {"bad size", "<page><caption image=\"BG_ID_OSC\" bounds=\"1,2,3,4\" size=\"99\"/></page>", "size \"99\""},
      {"unknown attribute", "<page><caption image=\"BG_ID_OSC\" bounds=\"1,2,3,4\" colour=\"red\"/></page>",
       "<caption> has no attribute colour"},
  };
  for (const Case& c : cases) {
    std::vector<art::Caption> out;
    std::string errors;
    EXPECT_FALSE(Captions(c.page, &out, &errors)) << c.what;
    EXPECT_NE(errors.find(c.expected), std::string::npos) << c.what << ":\n" << errors;
  }
}

TEST(PanelArtTool, BadSourcesFailTheRunNamingFileAndLine) {
  TempDir dir;
  WriteFile(dir.path() / "src" / "panel.xml", "<panel>\n\n<caption image=\"BG_ID_PLAIN\" bounds=\"0,0\"/>\n</panel>\n");
  const auto r = tooltest::Run(std::string(PANEL_ART_EXE) + " --out " + Quote(dir.path() / "img") + " --sources " +
                     Quote(dir.path() / "src"));
  // The run must exit with 1, name the file and line, and leave main-bg.png unwritten.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("panel.xml:3: error: caption needs bounds"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(dir.path() / "img" / "main-bg.png"));
}

}  // namespace
