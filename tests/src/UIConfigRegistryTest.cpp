// The parameter symbol registry and the image registry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KitBitmap.h"
#include "PanelTestSupport.h"

using paneltest::CountContaining;
using paneltest::PanelFixture;

// initParams must register 775 names. Each row of kParamSymbolRows must be found at its own start
// index, and the ranges the rows claim must tile the index space as listed below.
TEST(ParamRegistry, HoldsTheIndexSpaceLayout) {
  PanelFixture f;
  f.manager->initParams();
  ASSERT_EQ(f.manager->mParamNames.size(), 775u);

  // Every index belongs to exactly one symbol's range, but 3872 to two and 10457 to none.
  std::vector<int> owners(paneltest::kParamCount, 0);
  // A row claims the indices from index to index + count - 1. owners counts the claims on each
  // index, so an overlap shows as 2 and a gap as 0.
  for (const ParamSymbolRow& row : kParamSymbolRows) {
    ASSERT_EQ(f.manager->getParamByName(row.name), row.index) << row.name;
    for (int i = row.index; i < row.index + row.count; ++i) ++owners[size_t(i)];
  }
  // 3872 has two owners because both kNumAutomatedParams and kPatchFileDialog start there. 10457
  // has none because the row starting at 10456 has count 1.
  for (int i = 0; i < paneltest::kParamCount; ++i)
    EXPECT_EQ(owners[size_t(i)], i == 3872 ? 2 : i == 10457 ? 0 : 1) << "index " << i;

  // The runs of like symbols, in index order.
  struct Run {
    // In the first run, 242 symbols of 16 indices each give 242 × 16 = 3872, so it ends at 3871
    // and the next run starts at 3872. Likewise 58 × 16 = 928 takes the run from 3932 to 4859.
    int first, last, size, symbols;
    const char *firstSymbol, *lastSymbol;
  } runs[] = {
      {0, 3871, 16, 242, "kPartDetune", "kTIDelayModulation"},
      {3872, 3893, 1, 23, "kNumAutomatedParams", "kMultiName"},
      {3894, 3909, 16, 1, "kPatchName", "kPatchName"},
      {3910, 3931, 1, 22, "kSystemDelayEnable", "kMIDIDestination"},
      {3932, 4859, 16, 58, "kOsc1Mode", "kLfo1OscLinkSW"},
      {4860, 4866, 1, 7, "kGlobalTempo", "kEffectsOutput"},
      {4867, 5794, 16, 58, "kSlot1Dest2", "kTIChorusAmount"},
      {5795, 5796, 1, 2, "kTIInputPhonoBtn", "kTIInputDirect"},
      {5797, 5972, 16, 11, "kSoftKnob1NameTI", "kSoftKnob2Name"},
      {5973, 5973, 1, 1, "kDisableSynthData", "kDisableSynthData"},
      {5974, 7525, 16, 97, "kTIPtrnLength", "kTIPtrnStepOnOff32"},
      {7526, 7526, 1, 1, "kTIInputBoost", "kTIInputBoost"},
      {7527, 9718, 16, 137, "kTIosDefine", "kSmoothModeTI"},
      {9719, 9719, 1, 1, "kStorePatchToLib", "kStorePatchToLib"},
      {9720, 9751, 16, 2, "kTempoClassic", "kTempoTI"},
      {9752, 9780, 1, 29, "kGlobalLCDContrast", "kCategorySelection"},
      {9781, 10340, 16, 35, "kSectionLockPart", "kSectionLockSoftKnobs"},
      {10341, 10348, 1, 8, "kLibSyncFromHw", "kCurrentOpenPerfBankR"},
      {10349, 10380, 16, 2, "kCurrentOpenPatchBankL", "kCurrentOpenPatchBankR"},
      {10381, 10389, 1, 9, "kLibUpperPreviousBank", "kMemSlotTI"},
      {10390, 10437, 16, 3, "kMIDILed", "kPatchDown"},
      {10438, 10455, 1, 18, "kControlLibrary", "kPatchSelectionListUpper"},
      {10456, 10457, 1, 1, "kPatchSelectionListLower", "kPatchSelectionListLower"},
      {10458, 10464, 1, 7, "kFxCopyTrigger", "kRandomize"},
  };
  // A row belongs to a run when its start index lies between first and last. front and back are
  // taken in the table's own order, so the name checks also depend on the rows being listed in
  // index order.
  for (const Run& run : runs) {
    std::vector<const ParamSymbolRow*> in;
    for (const ParamSymbolRow& row : kParamSymbolRows)
      if (row.index >= run.first && row.index <= run.last) in.push_back(&row);
    ASSERT_EQ(int(in.size()), run.symbols) << run.firstSymbol;
    EXPECT_STREQ(in.front()->name, run.firstSymbol);
    EXPECT_STREQ(in.back()->name, run.lastSymbol);
    for (const ParamSymbolRow* row : in) EXPECT_EQ(row->count, run.size) << row->name;
  }
}

// Lookups compare the whole name, case and spaces included. "kpartvolume", a trailing space and
// the empty name each give -1 and log one NOT FOUND line, and both names that share 3872 resolve
// to it.
TEST(ParamRegistry, LookupsAreExactAndLogged) {
  PanelFixture f;
  f.manager->initParams();
  struct Case {
    const char* symbol;
    int index;
  } cases[] = {{"kPartVolume", 16},           {"kRandomize", 10464},  {"kPartDetune", 0},
               {"kNumAutomatedParams", 3872}, {"kPatchFileDialog", 3872}, {"kpartvolume", -1},
               {"kPartVolume ", -1},          {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(f.manager->getParamByName(c.symbol), c.index) << c.symbol;
  // initParams' start and end lines are the first two entries, so the misses are logged after
  // them. No ALREADY EXISTS line means the table registers no name twice.
  const auto log = f.Log();
  EXPECT_EQ(CountContaining(log, "NOT FOUND!"), 3);
  EXPECT_EQ(CountContaining(log, "CONFIG READER: parameter kpartvolume NOT FOUND!"), 1);
  EXPECT_EQ(CountContaining(log, "ALREADY EXISTS!"), 0);
  EXPECT_EQ(log.front(), "CONFIG READER: Started to initialize parameters...");
  EXPECT_EQ(log[1], "CONFIG READER: Completed!");
}

// mapParamToString keeps a name's first index and logs the repeat. A second name on an index
// already in use is accepted without a line, so kOne stays at 7 and kTwo is 7 too.
TEST(ParamRegistry, TheFirstRegistrationWinsAndARepeatIsLoggedOnlyWithTheLogOn) {
  PanelFixture f;
  f.manager->mapParamToString("kOne", 7);
  f.manager->mapParamToString("kOne", 9);
  f.manager->mapParamToString("kTwo", 7);
  EXPECT_EQ(f.manager->getParamByName("kOne"), 7);
  EXPECT_EQ(f.manager->getParamByName("kTwo"), 7);
  EXPECT_EQ(f.Log(), (std::vector<std::string>{"CONFIG READER: parameter kOne ALREADY EXISTS!"}));

  // With mDebugLogEnabled false, neither the repeated registration nor the miss adds a line, so
  // only the earlier ALREADY EXISTS entry remains.
  f.manager->mDebugLogEnabled = false;
  f.manager->mapParamToString("kOne", 11);
  f.manager->getParamByName("kNone");
  EXPECT_EQ(f.Log().size(), 1u);
}

// initImages must register 151 entries and log only its start and end lines. The cases then check
// each entry's id, frame count and orientation, and the bitmap its name loads.
TEST(ImageRegistry, RegistersTheTableBetweenTwoLogLines) {
  PanelFixture f;
  f.manager->initImages(f.gui, "unread");
  EXPECT_EQ(f.manager->mImages.size(), 151u);
  EXPECT_EQ(f.Log(), (std::vector<std::string>{"CONFIG READER: Started to read image resources...",
                                               "CONFIG READER: Completed!"}));

  struct Case {
    const char* name;
    int id, frames;
    bool horizontal;
    int w, h;
  } cases[] = {
      {"IKNOBROTATERCONTROL_ID2", 113, 127, false, 8, 8 * 127},
      {"BUTTON_TAB_SIDEBAR_ID", 133, 2, true, 80, 120},
      {"SLIDER_PYSTY", 168, 1, false, 8, 8},
      {"BG_ID_PLAIN", 104, 1, true, 8, 8},
  };
  // The knob has 127 stacked frames of 8 by 8, so it loads 8 wide and 8 × 127 = 1016 high. The
  // side-by-side tab strip loads as 80 by 120.
  for (const Case& c : cases) {
    const ImageInfo& info = f.manager->mImages.at(c.name);
    EXPECT_EQ(info.id, c.id) << c.name;
    EXPECT_EQ(info.nStates, c.frames) << c.name;
    EXPECT_EQ(info.framesHorizontal, c.horizontal) << c.name;
    const IBitmap b = f.manager->getImageByName(f.gui, c.name);
    ASSERT_NE(b.mData, nullptr) << c.name;
    EXPECT_EQ(b.N, c.frames) << c.name;
    EXPECT_EQ(b.mFramesAreHorizontal, c.horizontal) << c.name;
    EXPECT_EQ(b.W, c.w) << c.name;
    EXPECT_EQ(b.H, c.h) << c.name;
    // The test's images carry the low byte of their id in the blue channel of their first pixel,
    // which tells which file was loaded: 168 & 0xff is 168.
    EXPECT_EQ(KitGetB(b.mData->GetPixel(0, 0)), uint32_t(c.id) & 0xff) << c.name << ": the picture of its own file";
  }
}

// An unknown name yields the empty bitmap: no data, 0 by 0, one frame, frames not side by side. It
// also logs one NOT FOUND line naming it.
TEST(ImageRegistry, UnknownNamesAndMissingFilesGiveAnEmptyBitmap) {
  PanelFixture f;
  f.manager->initImages(f.gui, "");
  const IBitmap none = f.manager->getImageByName(f.gui, "NO_SUCH_IMAGE");
  EXPECT_EQ(none.mData, nullptr);
  EXPECT_EQ(none.W, 0);
  EXPECT_EQ(none.H, 0);
  EXPECT_EQ(none.N, 1);
  EXPECT_FALSE(none.mFramesAreHorizontal);
  EXPECT_EQ(CountContaining(f.Log(), "CONFIG READER: Image NO_SUCH_IMAGE NOT FOUND!"), 1);

  // A file that is not there: the entry exists, its lookups give no image, and the GUI says why.
  testsupport::LogCapture log;
  // The entry is added even though the file is absent. Its lookup gives no data, and the captured
  // log holds a line naming the file.
  f.manager->preloadImage(f.gui, 9001, "MISSING_ID", "resources/img/not-there.png", 2, true);
  const IBitmap missing = f.manager->getImageByName(f.gui, "MISSING_ID");
  EXPECT_EQ(missing.mData, nullptr);
  EXPECT_EQ(missing.W, 0);
  EXPECT_TRUE(log.Contains("not-there"));

  // The cache is keyed by id alone: id 104 under another file is still main-bg.
  f.manager->preloadImage(f.gui, 104, "OTHER_BG", "resources/img/mvr-arp-bg.png", 1, false);
  const IBitmap other = f.manager->getImageByName(f.gui, "OTHER_BG");
  ASSERT_NE(other.mData, nullptr);
  EXPECT_EQ(KitGetB(other.mData->GetPixel(0, 0)), 104u);
}

// Registering reads each file's header: a missing file or an unreadable header is reported then,
// while the panel is being built. Damage further in shows when the image is first drawn: reported
// once, and the image draws nothing, with either blend the panel uses.
TEST(ImageRegistry, AMissingFileOrBadHeaderIsReportedWhenRegisteredDamageFurtherInWhenFirstDrawn) {
  PanelFixture f;
  // The files written here are named below as resources/img/..., so that is where the fixture
  // resolves those paths.
  const std::filesystem::path img = f.dir.path();
  std::vector<testpng::RGBA> px(size_t(20 * 10), testpng::RGBA{200, 100, 50, 255});
  for (size_t i = 0; i < px.size(); ++i) px[i].g = uint8_t(i * 13);  // data that does not compress away
  ASSERT_TRUE(testpng::Write((img / "good.png").string(), 20, 10, px));
  std::ifstream in(img / "good.png", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string badHeader = bytes;
  badHeader[20] = '\x7f';  // the header's height, against its check sum
  std::ofstream(img / "bad-header.png", std::ios::binary) << badHeader;
  // Dropping the last 30 bytes removes the 12-byte PNG end chunk and the tail of the compressed
  // data. The header still reads, and only decoding fails.
  std::ofstream(img / "cut-data.png", std::ios::binary) << bytes.substr(0, bytes.size() - 30);

  testsupport::LogCapture log;
  f.manager->preloadImage(f.gui, 9011, "GONE_ID", "resources/img/gone.png", 1, true);
  f.manager->preloadImage(f.gui, 9012, "BAD_HEADER_ID", "resources/img/bad-header.png", 1, true);
  f.manager->preloadImage(f.gui, 9013, "CUT_DATA_ID", "resources/img/cut-data.png", 2, false);
  EXPECT_EQ(log.Count("gone.png"), 2) << "the kit's reason and the GUI's line";
  EXPECT_EQ(log.Count("bad-header.png"), 2);
  EXPECT_EQ(log.Count("cut-data.png"), 0) << "its header is sound";
  // The absent file and the bad header both yield 0 width, while the cut file keeps its header's
  // 20 by 10.
  EXPECT_EQ(f.manager->getImageByName(f.gui, "GONE_ID").W, 0);
  EXPECT_EQ(f.manager->getImageByName(f.gui, "BAD_HEADER_ID").W, 0);
  IBitmap cut = f.manager->getImageByName(f.gui, "CUT_DATA_ID");
  ASSERT_NE(cut.mData, nullptr);
  EXPECT_EQ(cut.W, 20);
  EXPECT_EQ(cut.H, 10);

  // The draw area covers the whole 1124 by 567 editor. dest is one frame, since the 10 rows split
  // into 2 stacked frames of 5, and it is filled blue first.
  f.gui->PrepDraw();
  f.gui->mDrawRECT = IRECT(0, 0, 1124, 567);
  IRECT dest(0, 0, 20, 5);
  const IChannelBlend clobber(IChannelBlend::kBlendClobber);
  f.gui->FillIRect(&COLOR_BLUE, &dest);
  // Both draws report success, and the pixel at 3,3 stays blue: the default blend and clobber
  // alike draw nothing. The decode failure is logged only once across the two draws.
  EXPECT_TRUE(f.gui->DrawBitmap(&cut, &dest, 2, nullptr));
  EXPECT_TRUE(f.gui->DrawBitmap(&cut, &dest, 1, &clobber));
  EXPECT_EQ(f.gui->GetDrawBitmap()->GetPixel(3, 3), COLOR_BLUE.Packed());
  EXPECT_EQ(log.Count("cannot decode PNG image"), 1);
  EXPECT_EQ(log.Count("cut-data.png"), 1);
}
