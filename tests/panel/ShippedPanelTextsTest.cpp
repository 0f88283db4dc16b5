// The status lines on the shipped panel: the value display reads the device's own lists from the
// built description, so a change shows the same text as the menu's entry, followed by the raw value.
#include <gtest/gtest.h>

#include <string>

#include "ControlDisplay.h"
#include "ShippedPanel.h"

namespace {

using shipped::Editor;
using shipped::Index;

struct TextCase {
  const char* symbol;
  int part;
  int value;
  const char* line1;
  const char* line2;
  bool menu;  // a menu: its entry for the value is the same text
};

const TextCase kTexts[] = {
    {"kFilter1Type", 0, 3, "[1] Filter1 Mode", "Band Stop [3]", true},
    {"kFilter1Type", 15, 7, "[16] Filter1 Mode", "Analog 4 Pole [7]", true},
    {"kTIRvbMode", 0, 0, "[1] Reverb Mode", "Reverb [0]", true},  // entry 0 is the device's value 1
    {"kTISendType", 4, 1, "[5] Delay Mode", "Ping Pong 2:1 [1]", true},
    {"kPartOutput", 0, 12, "[1] Part Output", "Aux2/USB2 L [12]", true},  // the extended list
    {"kTIUnisonVoices", 0, 8, "[1] Unison Mode", "9 [8]", true},         // 9 voices, past the row's 7
    {"kKeyMode", 2, 5, "[3] Key Mode", "Hold [5]", true},
    {"kLfo1Shape", 0, 67, "[1] Lfo1 Shape", "Wave 64 [67]", false},       // a long list on a knob
    {"kOscillator3Semi", 7, 16, "[8] Osc3 Semitone", "-48 [16]", false},
    {"kOscillator3Semi", 7, 112, "[8] Osc3 Semitone", "+48 [112]", false},
    {"kPanorama", 0, 0, "[1] Panorama", "LEFT 100% [0]", false},
};

TEST(ShippedPanelTexts, AChangeShowsTheDeviceListsTextAndTheRawValue) {
  Editor& e = shipped::SharedEditor();
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(std::string(c.symbol) + "+" + std::to_string(c.part) + " at " + std::to_string(c.value));
    const int index = Index(c.symbol) + c.part;
    const IParam* p = e.plug->GetParam(index);
    ASSERT_LE(p->mMin, c.value);
    ASSERT_GE(p->mMax, c.value);
    const ControlDisplay::Texts t = ControlDisplay::format(e.plug.get(), index, c.value, false);
    EXPECT_EQ(t.line1, c.line1);
    EXPECT_EQ(t.line2, c.line2);
    if (c.menu) {
      ASSERT_NE(p->GetDisplayText(c.value), nullptr);
      EXPECT_EQ(std::string(p->GetDisplayText(c.value)) + " [" + std::to_string(c.value) + "]", c.line2);
    }
  }
  const ControlDisplay::Texts model = ControlDisplay::format(e.plug.get(), Index("kVirusModel"), 5, false);
  EXPECT_EQ(model.model, "Virus TI");
}

}  // namespace
