// The value display: the status lines for a changed parameter, by rule, value list and special
// case, the playback filter, and what is never shown.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ControlDisplay.h"
#include "EditorTestSupport.h"
#include "IControl.h"
#include "IParam.h"
#include "UIConfigManager.h"
#include "UIConfigManagerInitParams.h"

namespace {

// Gives the first parameter index of a symbol's row; a per-part parameter is addressed as this
// index plus its part number, as every test below does.
int Sym(const char* symbol) { return FindParamSymbolRow(symbol)->index; }

class ControlDisplayTest : public ::testing::Test {
 protected:
  // Each test gets a fresh plug from the environment, with value lists and two marked status lines
  // that tell a line left untouched from one that was written.
  void SetUp() override {
    plug = env.Make();
    auto& lists = plug->mUIConfig->mValueLists;
    // fxSendLevels gets 128 entries: indices 0 to 2 are set here, the rest start as "x", and 64
    // and 127 are then set. This gives the send cases real text at 0, 64 and 127.
    lists["fxSendLevels"] = {"OFF", "1", "2"};
    lists["fxSendLevels"].resize(128, "x");
    lists["fxSendLevels"][64] = "-6.0";
    lists["fxSendLevels"][127] = "0.0";
    // Only entries 10 and 80 of the predelay list hold millisecond text, so any other index shows
    // "p".
    lists["reverbPredelay"] = std::vector<std::string>(128, "p");
    lists["reverbPredelay"][80] = "80 ms";
    lists["reverbPredelay"][10] = "10 ms";
    // Only three entries, so kFilter1Type at value 3 reads past the end and shows an empty text.
    lists["filter1Type"] = {"LP", "HP", "BP"};
    plug->mStatusLine1->SetTextFromPlug("line 1 before");
    plug->mStatusLine2->SetTextFromPlug("line 2 before");
  }
  // Names a parameter as the panel does: per-part parameters start "[part + 1] ".
  void Name(int idx, const std::string& name) { plug->GetParam(idx)->InitDouble(name.c_str(), 0, 0, 127, 1); }
  // Writes the raw value straight into the parameter without showing it. The tests use it to set
  // up state that a display rule reads, such as a link switch or a reverb mode.
  void Set(int idx, double v) { plug->GetParam(idx)->mValue = v; }
  std::string Line1() const { return plug->mStatusLine1->GetTextForPlug(); }
  std::string Line2() const { return plug->mStatusLine2->GetTextForPlug(); }
  // playing defaults to false, so the playback filter only applies where a test passes true.
  void Show(int idx, double value, bool playing = false) {
    ControlDisplay::controlDisplay(plug.get(), idx, value, playing);
  }

  editortest::EditorEnvironment env;
  std::unique_ptr<Ravazed> plug;
};

TEST_F(ControlDisplayTest, RulesGiveTheTextOfBothLines) {
  struct Case {
    const char* symbol;
    int part;
    double value;
    const char* line2;
  };
  const Case cases[] = {
      {"kPartDetune", 5, 64, "0 [64]"},
      {"kPartDetune", 0, 0, "-64 [0]"},
      {"kPartDetune", 15, 127, "+63 [127]"},
      {"kOscillator1KeyF", 0, 96, "NORMAL [96]"},
      {"kOscillator1KeyF", 0, 97, "+33 [97]"},
      {"kLfo1Amount", 0, 64, "0 % [64]"},
      {"kLfo1Amount", 0, 1, "-99% [1]"},
      {"kLfo1Amount", 0, 126, "96% [126]"},
      {"kPunchIntensity", 0, 64, "50% [64]"},
      {"kOscillator1PW", 0, 32, "62% [32]"},
      {"kEQLowGain", 0, 65, "0.25 dB [65]"},
      {"kEQLowGain", 0, 0, "-16 dB [0]"},
      {"kPanorama", 0, 96, "RIGHT 49% [96]"},
      {"kPartPan", 0, 0, "OFF [0]"},
      {"kPartPan", 0, 1, "LEFT 100% [1]"},
      {"kPartPan", 0, 32, "LEFT 49% [32]"},
      {"kOsc1n2Balance", 0, 32, "-49% [32]"},
      {"kOscillator1Shape", 0, 32, "WAVE 50%:SAW 50% [32]"},
      {"kOscillator1Shape", 0, 96, "SAW 50%:PLS 50% [96]"},
      {"kFilterBalance", 0, 100, "F1 22% : F2 78% [100]"},
      {"kFilterBTypeKnob", 0, 126, "BP 4% : HP 96% [126]"},
      {"kVocSrcBalance", 0, 32, "CARR 50%:VOC 50% [32]"},
      {"kInputRingMod", 0, 96, "RING 50%:IN 50% [96]"},
      {"kChorusMic", 0, 32, "-90\xC2\xB0 [32]"},
      {"kChorusMic", 0, 64, "0 \xC2\xB0 [64]"},
      {"kOscillator3Detune", 0, 5, "-5 [5]"},
      {"kTempoClassic", 0, 57, "120 BPM [57]"},
      {"kPartMidiChannel", 0, 0, "1 [0]"},
      {"kPartPriority", 0, 1, "HIGH NOTES [1]"},
      {"kLfo1Mode", 0, 0, "POLYPHONIC [0]"},
      {"kChorusSpeed", 0, 3, "Fast [3]"},
      {"kArpNoteHold", 0, 1, "ON [1]"},
      {"kArpNoteHold", 3, 1, "1"},  // the on/off rule is part 1's only
      {"kSectionLockArp", 7, 1, "ON [1]"},
      {"kOscillator3Volume", 0, 37, "37"},
      {"kFilter1Type", 0, 2, "BP [2]"},
      {"kFilter1Type", 0, 3, " [3]"},  // past the end of its list
      {"kArpMode", 0, 1, " [1]"},      // a list the description lacks
      {"kEffectSend", 0, 0, "OFF [0]"},
      {"kEffectSend", 0, 64, "-6.0 dB [64]"},
      {"kTIRvbSend", 2, 127, "0.0 [127]"},
      {"kPartVolume", 0, 200, " [200]"},  // outside every case of its rule
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " part " + std::to_string(c.part) + " at " + std::to_string(c.value));
    // For example, kPartDetune for part 5 is the row index + 5, and its name starts with "[6] ".
    const int idx = Sym(c.symbol) + c.part;
    Name(idx, "[" + std::to_string(c.part + 1) + "] " + c.symbol);
    Show(idx, c.value);
    EXPECT_EQ(Line1(), "[" + std::to_string(c.part + 1) + "] " + c.symbol);
    EXPECT_EQ(Line2(), c.line2);
  }
}

TEST_F(ControlDisplayTest, SpecialCasesWriteTheirOwnLines) {
  // Model: the model display, the first line as usual, the second line untouched.
  plug->mModelDisplay->SetTextFromPlug("");
  Name(Sym("kVirusModel"), "Virus Model");
  Show(Sym("kVirusModel"), 5);
  EXPECT_EQ(plug->mModelDisplay->GetTextForPlug(), "Virus TI");
  EXPECT_EQ(Line1(), "Virus Model");
  EXPECT_EQ(Line2(), "line 2 before");
  Show(Sym("kVirusModel"), 9);
  // A value past the end of the model list empties the model display instead of failing.
  EXPECT_EQ(plug->mModelDisplay->GetTextForPlug(), "") << "past the model list";

  // FX master: the first line only.
  Show(Sym("kCopyDelay"), 2);
  // The part number shown is the value + 1: value 2 gives "Part 3".
  EXPECT_EQ(Line1(), "Part 3 used as FX Master");
  EXPECT_EQ(Line2(), "line 2 before");

  // Filter-2 offset with the cutoff link of the same part on and off.
  const int cutoff = Sym("kFilter2Cutoff") + 4;
  Name(cutoff, "[5] Cutoff 2");
  Set(Sym("kFilter1n2CutLink") + 4, 1);
  for (const auto& [v, text] : std::vector<std::pair<int, std::string>>{{64, "0 [64]"}, {10, "-54 [10]"}, {100, "36 [100]"}}) {
    Show(cutoff, v);
    EXPECT_EQ(Line1(), "Filter 2 Offset");
    EXPECT_EQ(Line2(), text);
  }
  // With the link off, the usual name and the bare value come back.
  Set(Sym("kFilter1n2CutLink") + 4, 0);
  Show(cutoff, 100);
  EXPECT_EQ(Line1(), "[5] Cutoff 2");
  EXPECT_EQ(Line2(), "100");
}

TEST_F(ControlDisplayTest, PredelayFollowsTheReverbModeOfModelAndPart) {
  struct Case {
    const char* what;
    int model;
    const char* symbol;  // the predelay (part 2)
    const char* modeSymbol;  // where the mode comes from (part 2, or the multi's)
    int mode;
    int value;
    const char* line2;
  };
  // The cases show that some reverb modes take the predelay list entry ("80 ms", "10 ms") and
  // others a computed millisecond figure. Multi mode 7 gives an empty text. A TI predelay on model
  // 3 follows the classic reverb type, and the classic predelay on TI models shows its list entry.
  const Case cases[] = {
      {"multi, mode 1 above", 3, "kMultiReverbPreDelay", "kMultiReverbType", 1, 80, "400.0 ms [80]"},
      {"multi, mode 7", 3, "kMultiReverbPreDelay", "kMultiReverbType", 7, 80, " [80]"},
      {"classic, mode 0", 3, "kReverbPredelay", "kReverbType", 0, 80, "80 ms [80]"},
      {"classic, mode 1 below", 3, "kReverbPredelay", "kReverbType", 1, 10, "10 ms [10]"},
      {"classic, mode 2", 3, "kReverbPredelay", "kReverbType", 2, 55, "300.0 ms [55]"},
      {"classic, mode 3", 3, "kReverbPredelay", "kReverbType", 3, 28, "150.0 ms [28]"},
      {"classic, a TI predelay takes the reverb type", 3, "kTIRvbPreDlyHall", "kReverbType", 2, 60, "300.0 ms [60]"},
      {"TI, the classic predelay shows its entry", 5, "kReverbPredelay", "kTIRvbMode", 3, 80, "80 ms [80]"},
      {"TI, mode 3", 5, "kTIRvbPreDly", "kTIRvbMode", 3, 80, "150.0 ms [80]"},
      {"TI, mode 0", 6, "kTIRvbPreDlySR", "kTIRvbMode", 0, 80, "80 ms [80]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The model is set before each show, because the same predelay parameter is formatted
    // differently per model.
    plug->mVirusModel = c.model;
    const bool multi = std::string(c.symbol) == "kMultiReverbPreDelay";
    // All three mode parameters are first cleared at the case's offset, so a mode left by an
    // earlier case cannot decide this one. The multi parameters sit at offset 0, the per-part ones
    // at part 2 (+1).
    for (const char* s : {"kMultiReverbType", "kReverbType", "kTIRvbMode"}) Set(Sym(s) + (multi ? 0 : 1), 0);
    Set(Sym(c.modeSymbol) + (multi ? 0 : 1), c.mode);
    Show(Sym(c.symbol) + (multi ? 0 : 1), c.value);
    EXPECT_EQ(Line2(), c.line2);
  }
}

TEST_F(ControlDisplayTest, WhileThePlayingHostOnlyTheEditedPartIsShown) {
  const int part10 = Sym("kPartVolume") + 9, part1 = Sym("kPartVolume");
  Name(part10, "[10] Volume");
  Name(part1, "[1] Volume");
  Name(Sym("kGlobalTempo"), "Tempo");
  // Part 10 (index 9) is the edited part.
  plug->mEditedPart = 9;
  // While playing, neither another part's parameter nor a global parameter reaches the status
  // lines.
  Show(part1, 64, true);
  Show(Sym("kGlobalTempo"), 64, true);
  EXPECT_EQ(Line1(), "line 1 before");
  Show(part10, 64, true);
  EXPECT_EQ(Line1(), "[10] Volume");
  EXPECT_EQ(Line2(), "0 [64]");
  // With playing false the filter is off, so part 1 and the global tempo are shown again.
  Show(part1, 65, false);
  EXPECT_EQ(Line1(), "[1] Volume");
  Show(Sym("kGlobalTempo"), 3, false);
  EXPECT_EQ(Line1(), "Tempo");
}

TEST_F(ControlDisplayTest, SomeParametersAndEveryChangeBeforeStartUpEndsAreNeverShown) {
  // The display ignores each of these symbols. kPatchDown + 15 shows that its other parts are
  // ignored too.
  for (const char* s : {"kMultiName", "kPatchName", "kDeviceOutSelection", "kLibSyncTimer", "kPatchDown",
                        "kControlDisplayName", "kStoreSingleData", "kMainTab", "kLibrarianArea", "kRandomize",
                        "kFirstRunExit", "kLibLowerNextBank"}) {
    Show(Sym(s), 1);
    EXPECT_EQ(Line1(), "line 1 before") << s;
  }
  Show(Sym("kPatchDown") + 15, 1);
  // -1 and kNumParams fall outside the parameter range, and the lines stay unchanged.
  Show(-1, 1);
  Show(RavazedParam::kNumParams, 1);
  EXPECT_EQ(Line1(), "line 1 before");
  Show(Sym("kUserInterfaceSize"), 1);
  EXPECT_NE(Line1(), "line 1 before") << "the panel size is shown";

  plug->mStatusLine1->SetTextFromPlug("line 1 before");
  plug->mStatusLine2->SetTextFromPlug("line 2 before");
  // While mPanelReady is false, no change touches either line.
  plug->mPanelReady = false;  // as while the constructor runs
  Show(Sym("kPartVolume"), 64);
  EXPECT_EQ(Line1(), "line 1 before");
  EXPECT_EQ(Line2(), "line 2 before");
}

// There are no expectations here: the test passes if the three shows run with every display
// pointer null.
TEST_F(ControlDisplayTest, AMissingDisplayIsPassedOver) {
  plug->mStatusLine1 = nullptr;
  plug->mStatusLine2 = nullptr;
  plug->mModelDisplay = nullptr;
  Show(Sym("kPartVolume"), 64);
  Show(Sym("kVirusModel"), 1);
  Show(Sym("kOscillator3Volume"), 3);
}

// Values are rounded to the nearest whole number: -2.6 gives "-3" and 0.4 gives "0". Huge
// magnitudes are cut to 49 characters, and NaN prints as "nan".
TEST(ControlDisplayValueStringTest, WholeNumbersWithoutADecimalPointNeverLongerThan49) {
  EXPECT_EQ(ControlDisplay::getValueString(37.0), "37");
  EXPECT_EQ(ControlDisplay::getValueString(-2.6), "-3");
  EXPECT_EQ(ControlDisplay::getValueString(0.4), "0");
  EXPECT_EQ(ControlDisplay::getValueString(1e300).size(), 49u);
  EXPECT_EQ(ControlDisplay::getValueString(-1e300).size(), 49u);
  EXPECT_EQ(ControlDisplay::getValueString(std::numeric_limits<double>::quiet_NaN()), "nan");
}

}  // namespace
