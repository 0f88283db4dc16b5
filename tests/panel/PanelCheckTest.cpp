// The panel checker finds what is wrong with a panel: each case changes one thing in a copy of
// the built description or of the art tool's caption map (or leaves an image out), encrypts the
// description as the build does, and runs the checker on that copy. The shipped panel itself
// passes the checker (CTest's PanelCheck).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PanelCheck.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

struct Fault {
  const char* name;
  const char* from;      // a text of the built description, replaced at its first place
  const char* to;
  const char* leaveOut;  // or an image file left out
  const char* expected;  // a text the checker must report
  const char* from2 = nullptr;  // and a second replacement
  const char* to2 = nullptr;
  // In a copy of panel-art's caption map: the text of the caption moveInk ("image\tstyle\ttext")
  // painted where the caption onto has its text, or a caption line added.
  const char* moveInk = nullptr;
  const char* onto = nullptr;
  const char* addCaption = nullptr;
};

const Fault kFaults[] = {
    {"ModelRangeTooSmall", R"(paramId="kVirusModel" bounds="158,44,112,13" valueBounds="3,0,7")",
     R"(paramId="kVirusModel" bounds="158,44,112,13" valueBounds="0,0,2")", nullptr, "the model is 1"},
    {"SyncTimerRangeTooSmall", R"(paramId="kLibSyncTimer" bounds="918,530,72,13" valueBounds="1,0,4")",
     R"(paramId="kLibSyncTimer" bounds="918,530,72,13" valueBounds="1,0,2")", nullptr,
     "kLibSyncTimer has the range 0..1, which cannot hold 0..3"},
    {"LayerLookedUpIsMissing", R"(<layer name="delayOverRide")", R"(<layer name="delayOverRide2")", nullptr,
     "layer \"delayOverRide\", which the editor looks up, is missing"},
    {"ZoneOfAModeIsMissing", R"(<layer name="osc1Zone13" id="13">)", R"(<layer name="osc1Zone13" id="19">)", nullptr,
     "0 zones of the section 10"},
    {"ControlsOverlap", R"(paramId="kFilter1Reso" position="878,106")", R"(paramId="kFilter1Reso" position="840,110")",
     nullptr, "kFilter1Cutoff+0 (826,106 40x40) overlaps kFilter1Reso+0 (840,110 40x40)"},
    {"WrongControllerNumber", R"(paramId="kFilter1Cutoff" position="826,106" imageId="IKNOBROTATERCONTROL_ID2" valueBounds="0,0,127" ccNumber="40")",
     R"(paramId="kFilter1Cutoff" position="826,106" imageId="IKNOBROTATERCONTROL_ID2" valueBounds="0,0,127" ccNumber="41")",
     nullptr, "kFilter1Cutoff+0 does not send controller 40 of its part"},
    {"TwoParametersInOneCell", R"(paramId="kFilter1Reso" position="878,106" imageId="IKNOBROTATERCONTROL_ID2" valueBounds="0,0,127" ccNumber="42")",
     R"(paramId="kFilter1Reso" position="878,106" imageId="IKNOBROTATERCONTROL_ID2" valueBounds="0,0,127" ccNumber="40")",
     nullptr, "row 1 controller 40) holds kFilter1Reso+0"},
    {"ImageMissing", nullptr, nullptr, "about-exit.png", "does not decode"},
    // The vocoder's mode menu inside the zone it grays at Off: once off, never on again.
    {"ModeControlInTheZoneItGrays", R"(<menucontrol type="seMenu" name="Voc Mode" paramId="kVocMode" position="614,220,120" valueBounds="0,0,13" valueList="vocoderMode" sysexIndex="140" changingByte="9"/>)", "", nullptr,
     "kVocMode is grayed, so it takes no click to change it back", R"(<layer name="vocoderZone" id="40">)",
     R"(<layer name="vocoderZone" id="40"><menucontrol type="seMenu" name="Voc Mode" paramId="kVocMode" position="614,220,120" valueBounds="0,0,13" valueList="vocoderMode" sysexIndex="140" changingByte="9"/>)"},
    // The first global setting without its TI address: on a TI it sends the classic models' page.
    {"AddressOfTheOtherFamily", " sysexIndexTI=\"", " formerTI=\"", nullptr,
     "kKbdLocal sends page 72 number 64 on the TI models; the device tables give page 73 number 64"},
    // The vocoder's modulator input in a layer of its own over the vocoder: while the vocoder is
    // off, its section grays and the menu's value text stays lit.
    {"MenuBrightInAGrayedSection",
     R"(<multiFx type="Menu" name="Vocoder Modulator Input" paramId="kVocModInput" position="656,276,110,13" valueBounds="0,0,9" valueList="inputList" visible="1"/>)",
     "", nullptr, "kVocModInput+0 (656,276 110x13) stays bright on the grayed picture BG_ID_DIST6",
     R"(<layer name="classicInputs" id="0">)",
     R"(<layer name="classicInputs" id="0"><multiFx type="Menu" name="Vocoder Modulator Input" paramId="kVocModInput" position="656,276,110,13" valueBounds="0,0,9" valueList="inputList" visible="1"/>)"},
    // The chorus mode's chip (classic models) moved up across the section's top border.
    {"ChipCrossesItsBox", R"(<background imageId="ID_CHORUS_OVERLAY" position="332,71"/>)",
     R"(<background imageId="ID_CHORUS_OVERLAY" position="332,62"/>)", nullptr,
     "the cover ID_CHORUS_OVERLAY at (332,62 120x16) over kChorusMode+0 crosses the border of the section \"CHORUS\""},
    // A translucent cover over the chorus's shape menu alone.
    {"ChipLetsItsControlShowThrough", R"(<background imageId="ID_CHORUS_OVERLAY" position="332,71"/>)",
     R"(<background imageId="ID_LFOASSIGN_OVERLAY" position="166,160"/>)", nullptr,
     "over kChorusWaveform+0 lets it show through"},
    // Slot 4's lock back at the end of its row, beside the cover of the TI's destinations 2 and 3.
    {"LiveControlBesideACoverOfItsRow", R"(paramId="kSectionLockModSlot4" position="174,414")",
     R"(paramId="kSectionLockModSlot4" position="772,414")", nullptr,
     "kSectionLockModSlot4+0 (772,414 16x16) takes clicks beside the cover ID_S1D_OVERLAY at (458,410 312x24)"},
    {"CaptionsOverlap", nullptr, nullptr, nullptr, "painted over each other", nullptr, nullptr,
     "BG_ID_CLASSIC_ARP\tlabel\tPAN", "BG_ID_CLASSIC_ARP\tlabel\tVOLUME"},
    // A label in the empty right half of LFO 3 (tab 3): nothing there to label.
    {"CaptionWithNothingUnderIt", nullptr, nullptr, nullptr,
     "the label \"STRAY\" at (990,200 60x11) has no control under it", nullptr, nullptr, nullptr, nullptr,
     "caption\tBG_ID_LFO\tlabel\tSTRAY\t840,136,60,11\t845,138,875,145\t-"},
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class PanelCheckFinds : public testing::TestWithParam<Fault> {};

TEST_P(PanelCheckFinds, TheFault) {
  const Fault& f = GetParam();
  const fs::path built = RAVAZED_PANEL_RESOURCES;
  testsupport::TempDir dir("ravazed-panel-check");
  const fs::path res = dir.path() / "resources";
  fs::create_directories(res / "img");
  fs::copy_file(built / "sysex.tea", res / "sysex.tea");
  for (const auto& entry : fs::directory_iterator(built / "img"))
    if (!f.leaveOut || entry.path().filename() != f.leaveOut) fs::create_symlink(entry.path(), res / "img" / entry.path().filename());

  std::string xml = ReadFile(fs::path(RAVAZED_PANEL_RESOURCES).parent_path() / "panel" / "uiconfig.xml");
  ASSERT_FALSE(xml.empty());
  if (f.from) {
    const size_t at = xml.find(f.from);
    ASSERT_NE(at, std::string::npos) << "the built description has no " << f.from;
    xml.replace(at, std::string(f.from).size(), f.to);
  }
  if (f.from2) {
    const size_t at = xml.find(f.from2);
    ASSERT_NE(at, std::string::npos) << "the built description has no " << f.from2;
    xml.replace(at, std::string(f.from2).size(), f.to2);
  }
  std::ofstream(dir.path() / "uiconfig.xml", std::ios::binary) << xml;
  // The caption map, with the fault's change.
  std::istringstream map(ReadFile(RAVAZED_PANEL_CAPTIONS));
  std::vector<std::string> lines;
  for (std::string line; std::getline(map, line);) lines.push_back(line);
  ASSERT_GT(lines.size(), 100u) << "the caption map " RAVAZED_PANEL_CAPTIONS " is missing or short";
  auto fields = [](const std::string& line) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
    return f;
  };
  if (f.moveInk) {
    std::string ink;
    for (const std::string& line : lines)
      if (line.rfind(std::string("caption\t") + f.onto + "\t", 0) == 0) ink = fields(line).at(5);
    ASSERT_FALSE(ink.empty()) << "the caption map has no " << f.onto;
    bool moved = false;
    for (std::string& line : lines)
      if (!moved && line.rfind(std::string("caption\t") + f.moveInk + "\t", 0) == 0) {
        std::vector<std::string> c = fields(line);
        c.at(5) = ink;
        line = c[0];
        for (size_t i = 1; i < c.size(); ++i) line += "\t" + c[i];
        moved = true;
      }
    ASSERT_TRUE(moved) << "the caption map has no " << f.moveInk;
  }
  if (f.addCaption) lines.push_back(f.addCaption);
  {
    std::ofstream out(dir.path() / "captions.tsv", std::ios::binary);
    for (const std::string& line : lines) out << line << "\n";
  }
  const std::string encrypt = std::string("\"") + RAVAZED_ENCRYPT_TOOL + "\" \"" + (dir.path() / "uiconfig.xml").string() +
                              "\" \"" + (res / "uiconfig.tea").string() + "\" --key-file \"" RAVAZED_TEA_KEY_FILE "\"";
  ASSERT_EQ(std::system(encrypt.c_str()), 0);

  panelcheck::Options o;
  o.resources = res.string();
  o.device = std::string(RAVAZED_SOURCE_DIR) + "/resources/device";
  o.panelLists = std::string(RAVAZED_SOURCE_DIR) + "/resources/panel/lists.tsv";
  o.captions = (dir.path() / "captions.tsv").string();
  o.models = {3, 5};  // a classic model and a TI show every fault here; CTest's PanelCheck sees all seven
  const panelcheck::Report report = panelcheck::Check(o);
  std::string all;
  for (const std::string& e : report.errors) all += e + "\n";
  EXPECT_NE(all.find(f.expected), std::string::npos) << "expected \"" << f.expected << "\"; the checker said:\n" << all;
}

INSTANTIATE_TEST_SUITE_P(Shipped, PanelCheckFinds, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace
