// The sound controls of the page sources: the binding rule from the device tables, their expansion
// into the description's control elements, and the build-only forms around them (text lists in
// repeats, canvases and controls on backgrounds, labels and wells).
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ArtCaptions.h"
#include "PanelBuild.h"
#include "PanelDevice.h"
#include "PanelSource.h"
#include "TempDir.h"
#include "ToolTestSupport.h"

namespace {

namespace fs = std::filesystem;
using panelsrc::SoundBinding;
using testsupport::TempDir;
using tooltest::WriteFile;

const fs::path kDevice = fs::path(RAVAZED_SOURCE_DIR) / "resources" / "device";
const fs::path kPanelLists = fs::path(RAVAZED_SOURCE_DIR) / "resources" / "panel" / "lists.tsv";

const panelsrc::DeviceTables& Tables() {
  static panelsrc::DeviceTables* tables = [] {
    auto* t = new panelsrc::DeviceTables;
    std::vector<panelsrc::Message> errors;
    EXPECT_TRUE(t->Load(kDevice.string(), kPanelLists.string(), &errors));
    for (const auto& e : errors) ADD_FAILURE() << e.ToString();
    return t;
  }();
  return *tables;
}

std::string Text(const std::vector<panelsrc::Message>& messages) {
  std::string all;
  for (const auto& m : messages) all += m.ToString() + "\n";
  return all;
}

// The rule over symbols of each address range, each kind and each special case the editor fixes.
TEST(SoundRule, AddressKindAndRangeFollowTheByteTheRuleAndTheFixedCases) {
  struct Case {
    const char* symbol;
    bool inCopy;
    int part;
    const char* type;
    int cc, page, number;
    int min, max;  // for a menu: lo and hi
    const char* list;
    int tiCC = -1, tiPage = -1, tiNumber = -1;  // the TI address, where the TI models' differs
  };
  const Case cases[] = {
      {"kFilter1Cutoff", true, 0, "ccKnob", 40, -1, -1, 0, 127, ""},        // byte 49: CC w - 9
      {"kOscillator1Semi", true, 0, "ccKnob", 20, -1, -1, 16, 112, ""},     // its device range
      {"kFilter1Type", true, 0, "ccMenu", 51, -1, -1, 0, 8, "filter1Type"}, // a list: a menu
      {"kOscillator1Wave", true, 0, "ccKnob", 19, -1, -1, 0, 63, ""},  // list A: a knob (status text)
      {"kOscillator3Semi", true, 0, "seKnob", -1, 0x71, 43, 16, 112, ""},   // byte 180: page 71
      {"kTIRvbMode", true, 0, "seMenu", -1, 0x6E, 1, 1, 4, "reverbMode"},   // byte 267: from 1
      {"kTISendType", true, 0, "ccMenu", 112, -1, -1, 1, 23, "tiDelays"},   // from device value 1
      {"kTIPtrnStepOnOff01", true, 0, "seButton", -1, 0x6F, 2, 0, 1, ""},    // byte 396: page 6F
      {"kTIOscRingMod", true, 0, "ccKnob", 50, -1, -1, 0, 127, ""},         // the new layout's 59
      {"kArpModeTI", true, 0, "seMenu", -1, 0x71, 15, 0, 8, "arpModeTI"},   // and its 152
      {"kTIUnisonVoices", true, 0, "seMenu", -1, 0x6F, 120, 0, 9, "unisonModeTI"},  // 514, read up to 8
      {"kEnvFA", true, 0, "ccKnob", 59, -1, -1, 0, 127, "", 54},            // classic 68; TI 63, the filter envelope's
      {"kReverbClock", true, 0, "seMenu", -1, 0x71, 20, 0, 17, "delayClock"},  // list C: a SysEx menu
      {"kChorusSpeed", true, 0, "ccButton", 106, -1, -1, 0, 1, ""},
      {"kFilter1n2AdjLink", true, 0, "seButton", -1, 0x71, 122, 0, 1, ""},  // the two-state message
      {"kVocCtrlLink", true, 0, "seButton", -1, 0x71, 122, 0, 1, ""},
      {"kFmMode2", true, 0, "seMenu", -1, 0x71, 34, 0, 2, "fmMode2"},
      {"kTempoTI", true, 0, "seKnob", -1, 0x72, 15, 0, 127, ""},
      {"kReverbFeedback", true, 0, "ccKnob", 115, -1, -1, 0, 127, ""},
      {"kVocModInput", true, 0, "", -1, -1, -1, 0, 9, "inputList"},          // no address: no MIDI
      {"kPartVolume", false, 3, "seKnob", -1, 0x72, 39, 0, 127, ""},        // a part setting of the multi
      {"kPartMidiChannel", false, 0, "seKnob", -1, 0x72, 34, 0, 15, ""},
      {"kKbdLocal", false, 0, "seButton", -1, 0x72, 64, 0, 1, "", -1, 0x73, 64},  // global: byte - 9, page 72 / 73
      {"kLedMode", false, 0, "seMenu", -1, 0x72, 125, 0, 3, "ledMode", -1, 0x73, 125},  // the classic range
      {"kArpOnOffSW", false, 0, "seButton", -1, 0x73, 26, 0, 1, ""},        // TI only: its one address
      {"kPartPan", false, 0, "seKnob", -1, 0x72, 43, 0, 127, ""},           // marked: both families
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    panelsrc::SoundPlace place;
    place.inPartCopy = c.inCopy;
    place.part = c.part;
    SoundBinding b;
    std::string error;
    ASSERT_TRUE(panelsrc::SoundRule(Tables(), c.symbol, place, &b, &error)) << error;
    EXPECT_EQ(b.type, c.type);
    EXPECT_EQ(b.ccNumber, c.cc);
    EXPECT_EQ(b.page, c.page);
    EXPECT_EQ(b.number, c.number);
    EXPECT_EQ(b.min, c.min);
    EXPECT_EQ(b.max, c.max);
    EXPECT_EQ(b.list, c.list);
    EXPECT_EQ(b.tiCC, c.tiCC);
    EXPECT_EQ(b.tiPage, c.tiPage);
    EXPECT_EQ(b.tiNumber, c.tiNumber);
  }
}

// Each family's own address, none where the family lacks the parameter: what the panel check holds
// a control to on the models of each family.
TEST(SoundRule, GivesEachFamilyItsOwnAddress) {
  struct Case {
    const char* symbol;
    const char* classic;
    const char* ti;
  };
  const Case cases[] = {
      {"kFilter1Cutoff", "controller 40", "controller 40"},
      {"kEnvFA", "controller 59", "controller 54"},
      {"kMasterTune", "page 72 number 92", "page 73 number 92"},
      {"kReverbFeedback", "controller 115", "none"},           // the classic shared reverb
      {"kTIDelayMode", "none", "page 6E number 10"},
      {"kArpOnOffSW", "none", "page 73 number 26"},            // TI (classic unconfirmed)
      {"kVocModInput", "none", "none"},                        // the editor's own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    panelsrc::SoundPlace place;
    place.inPartCopy = Tables().Sound(c.symbol) != nullptr || std::string(c.symbol) == "kReverbFeedback" ||
                       std::string(c.symbol) == "kVocModInput";
    SoundBinding b;
    std::string error;
    ASSERT_TRUE(panelsrc::SoundRule(Tables(), c.symbol, place, &b, &error)) << error;
    EXPECT_EQ(b.classic.ToString(), c.classic);
    EXPECT_EQ(b.ti.ToString(), c.ti);
  }
}

TEST(SoundRule, RefusesWhatWouldChangeWhereTheDeviceFindsTheControl) {
  struct Case {
    const char* symbol;
    bool inCopy;
    const char* kind;
    const char* reason;
  };
  const Case cases[] = {
      {"kNoSuchSound", true, "", "know no sound parameter"},
      {"kOscillator1Wave", true, "menu", "lookup list A fixes it"},   // a menu would leave the knob table
      {"kReverbClock", true, "knob", "lookup list C fixes it"},
      {"kFilter1Cutoff", true, "button", "does not suit"},
      {"kFilter1Cutoff", true, "dial", "none of"},
      {"kMDB0", true, "", "raw dump byte"},
      {"kPartVolume", true, "", "outside the part copies"},
      {"kFilterEA", true, "vslider", "never follow the synthesizer's changes"},  // CC 54
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " " + c.kind);
    panelsrc::SoundPlace place;
    place.inPartCopy = c.inCopy;
    place.kind = c.kind;
    SoundBinding b;
    std::string error;
    EXPECT_FALSE(panelsrc::SoundRule(Tables(), c.symbol, place, &b, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// Loads a folder of sources and binds its sounds; errors as "file:line: text" lines.
bool LoadBound(const fs::path& dir, panelsrc::PanelSources* s, std::string* errors) {
  std::vector<panelsrc::Message> messages;
  if (!s->Load(dir.string())) messages = s->Errors();
  if (messages.empty()) panelsrc::BindSounds(s->MutableTree(), Tables(), &messages);
  *errors = Text(messages);
  return messages.empty();
}

TEST(SoundExpansion, SoundsBecomeControlElementsInsideAndOutsidePartCopies) {
  TempDir dir;
  WriteFile(dir.path() / "panel.xml",
            "<panel>\n"
            "  <multilayer name=\"part\" create=\"16\">\n"
            "    <sound paramId=\"kFilter1Type\" position=\"10,20\" width=\"80\" label=\"MODE\"/>\n"
            "    <sound paramId=\"kOscillator3Semi\" position=\"10,40\" kind=\"small\"/>\n"
            "  </multilayer>\n"
            "  <repeat count=\"2\" let-s=\"kPartVolume|kPartPan\" let-l=\"VOL|PAN\">\n"
            "    <sound paramId=\"{s}+4\" position=\"{100+50*p},200\" label=\"{l}\"/>\n"
            "  </repeat>\n"
            "  <sound paramId=\"kNoSuchSound\" position=\"0,0\"/>\n"
            "</panel>\n");
  panelsrc::PanelSources s;
  std::string errors;
  EXPECT_FALSE(LoadBound(dir.path(), &s, &errors));
  EXPECT_NE(errors.find("panel.xml:9: the device tables know no sound parameter"), std::string::npos) << errors;
  const std::vector<panelsrc::Node>& copies = s.Tree()[0].children;
  const panelsrc::Node& menu = copies[0];
  EXPECT_EQ(menu.name, "menucontrol");
  EXPECT_EQ(menu.GetOr("type", ""), "ccMenu");
  EXPECT_EQ(menu.GetOr("ccNumber", ""), "51");
  EXPECT_EQ(menu.GetOr("position", ""), "10,20,80");
  EXPECT_EQ(menu.GetOr("valueBounds", ""), "0,0,8");
  EXPECT_EQ(menu.GetOr("valueList", ""), "filter1Type");
  EXPECT_EQ(menu.GetOr("label", ""), "MODE");
  EXPECT_EQ(menu.Get("channel"), nullptr) << "the copy gives the channel";
  const panelsrc::Node& knob = copies[1];
  EXPECT_EQ(knob.GetOr("type", ""), "seKnob");
  EXPECT_EQ(knob.GetOr("sysex", ""), "71 00 2B");
  EXPECT_EQ(knob.GetOr("valueBounds", ""), "64,16,112");
  EXPECT_EQ(knob.GetOr("imageId", ""), "IKNOBROTATERCONTROL_ID3");
  const panelsrc::Node& volume = s.Tree()[1];
  EXPECT_EQ(volume.GetOr("sysex", ""), "72 04 27");
  EXPECT_EQ(volume.GetOr("channel", ""), "5");
  EXPECT_EQ(volume.GetOr("name", ""), "[5] Part Volume");
  EXPECT_EQ(volume.GetOr("label", ""), "VOL");
  EXPECT_EQ(s.Tree()[2].GetOr("paramId", ""), "kPartPan+4");
  EXPECT_EQ(s.Tree()[2].GetOr("position", ""), "150,200");
}

TEST(SoundExpansion, TextListsOfARepeatMustMatchItsCount) {
  TempDir dir;
  WriteFile(dir.path() / "panel.xml",
            "<panel>\n"
            "  <repeat count=\"3\" let-s=\"a|b\"><layer name=\"{s}\"/></repeat>\n"
            "</panel>\n");
  panelsrc::PanelSources s;
  EXPECT_FALSE(s.Load(dir.path().string()));
  EXPECT_NE(Text(s.Errors()).find("panel.xml:2: <repeat> let-s has 2 texts for a count of 3"), std::string::npos)
      << Text(s.Errors());
}

// A background carries its section's controls: the build writes them after it, in its layer, and
// leaves the art's attributes out; the art paints their labels and wells on its image.
TEST(SoundExpansion, ControlsOnABackgroundFollowItAndTheirLabelsArePaintedOnIt) {
  TempDir dir;
  WriteFile(dir.path() / "panel.xml",
            "<panel>\n"
            "  <layer name=\"root\">\n"
            "    <background imageId=\"BG_ID_OSC\" position=\"150,64\">\n"
            "      <caption bounds=\"158,70,300,100\" text=\"FILTER\"/>\n"
            "      <sound paramId=\"kFilter1Type\" position=\"200,120\" width=\"80\" label=\"MODE\"/>\n"
            "    </background>\n"
            "    <canvas image=\"BG_ID_OSC\" position=\"150,64\">\n"
            "      <sound paramId=\"kFilter1Cutoff+2\" position=\"300,120\" label=\"CUTOFF\"/>\n"
            "    </canvas>\n"
            "  </layer>\n"
            "</panel>\n");
  panelsrc::PanelSources s;
  std::string errors;
  ASSERT_TRUE(LoadBound(dir.path(), &s, &errors)) << errors;
  panelbuild::Result r;
  std::vector<panelsrc::Message> messages;
  ASSERT_TRUE(panelbuild::Build(s, Tables().Lists(), &r, &messages)) << Text(messages);
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(r.uiconfig.c_str()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* root = doc.RootElement()->FirstChildElement("layer");
  std::vector<std::string> order;
  for (const tinyxml2::XMLElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
    order.push_back(e->Name());
    EXPECT_EQ(e->FirstChildElement(), nullptr);
    EXPECT_EQ(e->Attribute("label"), nullptr);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"background", "menucontrol", "knobcontrol"}));

  std::vector<art::Caption> captions;
  const auto size = [](const std::string& name, int* w, int* h, int* frames) {
    if (name == "BG_ID_OSC") *w = 974, *h = 440, *frames = 1;
    else if (name == "IKNOBROTATERCONTROL_ID2") *w = 40, *h = 40 * 127, *frames = 127;
    else return false;
    return true;
  };
  ASSERT_TRUE(art::CollectCaptions(s, size, &captions, &messages)) << Text(messages);
  ASSERT_EQ(captions.size(), 4u);  // the section, the menu's well and label, the knob's label
  EXPECT_EQ(captions[1].style, art::CaptionStyle::Well);
  EXPECT_EQ(captions[1].x, 200 - 3 - 150);
  EXPECT_EQ(captions[2].text, "MODE");
  EXPECT_LT(captions[2].y, 120 - 64) << "a menu's label lies above it";
  EXPECT_EQ(captions[3].text, "CUTOFF");
  EXPECT_EQ(captions[3].y, 120 + 40 - 64) << "a knob's label lies below it";
}

}  // namespace
