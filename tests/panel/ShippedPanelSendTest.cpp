// The shipped panel talks to the synthesizer: every sound parameter of the device tables, changed
// on the panel, sends its value at its device address (a control change on the part's channel, or
// F0 00 20 33 01 dd page part number value F7), and that message coming from the synthesizer
// brings the parameter back to the value; one without an address sends nothing. Where each
// parameter's address comes from (its single-dump byte, or a fixed case) is the binding rule's,
// tested on its own; here the whole way from the page sources to the bytes at the port is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "PanelDevice.h"
#include "ShippedPanel.h"

namespace {

using Bytes = std::vector<unsigned char>;
using shipped::Editor;
using shipped::Index;

std::string Hex(const Bytes& m) {
  std::string s;
  char b[4];
  for (unsigned char c : m) {
    std::snprintf(b, sizeof b, "%02X ", c);
    s += b;
  }
  return s;
}

const panelsrc::DeviceTables& Tables() {
  static panelsrc::DeviceTables tables;
  static bool loaded = false;
  if (!loaded) {
    std::vector<panelsrc::Message> errors;
    loaded = tables.Load(RAVAZED_SOURCE_DIR "/resources/device", RAVAZED_SOURCE_DIR "/resources/panel/lists.tsv", &errors);
    EXPECT_TRUE(loaded && errors.empty());
  }
  return tables;
}

// What the synthesizer must receive for the parameter of part at value v (its panel value), at the
// address of the model's family.
Bytes Expected(const Editor& e, panelsrc::SoundBinding b, int part, int v, int model) {
  if (model >= 5 && b.tiCC >= 0) b.ccNumber = b.tiCC;
  if (model >= 5 && b.tiPage >= 0) b.page = b.tiPage, b.number = b.tiNumber;
  const int device = b.kind == panelsrc::SoundBinding::kMenu ? b.min + v : v;  // a menu's entry 0 is lo
  if (b.ccNumber >= 0) {
    const int channel = e.plug->GetParam(RavazedParam::kPartMidiChannel + part)->Int();
    const int data = b.kind == panelsrc::SoundBinding::kButton ? (v ? 127 : 0) : device;
    return {static_cast<unsigned char>(0xB0 | channel), static_cast<unsigned char>(b.ccNumber),
            static_cast<unsigned char>(data)};
  }
  int value = device;
  if (b.kind == panelsrc::SoundBinding::kButton && b.page == 0x71 && b.number == 0x7A && v == 1) value = 2;
  return {0xF0, 0x00, 0x20, 0x33, 0x01, static_cast<unsigned char>(e.plug->mDeviceId.load()),
          static_cast<unsigned char>(b.page), static_cast<unsigned char>(part), static_cast<unsigned char>(b.number),
          static_cast<unsigned char>(value), 0xF7};
}

// Whether a control of the parameter is shown and live: it and every layer above it visible, and
// the control not grayed.
bool Shown(const Editor& e, int idx) {
  std::function<bool(const ControlLayer*)> visit = [&](const ControlLayer* l) {
    if (!l->mVisible) return false;
    for (const IControl* c : l->mControls)
      if (c->ParamIdx() == idx && !c->IsHidden() && !c->IsGrayed()) return true;
    for (const ControlLayer* sub : l->mSubLayers)
      if (visit(sub)) return true;
    return false;
  };
  for (const ControlLayer* l : e.plug->GetGUI()->mLayers)
    if (visit(l)) return true;
  return false;
}

// The parameters that choose what a part's pages show.
const char* const kModes[] = {"kOsc1Mode",  "kOsc2Mode",   "kEnvelopeView", "kOscComPage", "kVocMode",
                              "kInputFollowerMode", "kChorusMode", "kTIDelayMode", "kSendType", "kTIRvbMode",
                              "kTIRvbType", "kFilterBType", "kCharacterMode", "kDistPage", "kArpPattern",
                              "kOscillator3Waveform"};

// Shows the page of the parameter's control with a mode setting that shows the control live (none
// when it does as the part starts): the mode's index and value, {-1, 0} for none, {-2, 0} when no
// mode shows it, {-3, 0} for a control on no page (the values the editor keeps unshown); and the
// mode's value before.
struct ModeSet {
  int index = -1, value = 0;
  double before = 0;
};
ModeSet ShowControl(Editor& e, int idx, int model, int part) {
  for (const char* mode : kModes) {  // from the modes' first values (earlier changes left others)
    IParam* m = e.plug->GetParam(Index(mode) + part);
    m->mValue = m->mMin;
  }
  for (int tab = 2; tab <= 6; ++tab) {
    if (!Editor::Holds(e.plug->mRootLayer->mSubLayers.at(size_t(tab)), idx)) continue;
    e.Show(tab, model, part);
    if (Shown(e, idx)) return {};
    for (const char* mode : kModes) {
      IParam* m = e.plug->GetParam(Index(mode) + part);
      const double before = m->mValue;
      for (int v = int(m->mMin); v <= int(m->mMax); ++v) {
        m->mValue = v;
        e.Show(tab, model, part);
        if (Shown(e, idx)) return {Index(mode) + part, v, before};
      }
      m->mValue = before;
    }
  }
  bool onAPage = false;
  for (int tab = 2; tab <= 6; ++tab) onAPage = onAPage || Editor::Holds(e.plug->mRootLayer->mSubLayers.at(size_t(tab)), idx);
  return {onAPage ? -2 : -3, 0, 0};
}

// Whether the device tables give the parameter to the model's family.
bool OfFamily(const panelsrc::SoundRow& row, int model) {
  return row.families == "both" || (row.families == "TI") == (model >= 5);
}

class ShippedPanelSends : public testing::TestWithParam<std::pair<int, int>> {};  // model, part

// All sound parameters for parts 1, 8 and 16 (a test each), at their minimum, middle and maximum,
// on a classic model and a TI. A parameter of the model's family comes back from the synthesizer with the page
// showing its control (the mode that shows it set), and with the part owning the shared effects.
TEST_P(ShippedPanelSends, EverySoundParameterAtItsDeviceAddress) {
  const int model = GetParam().first, part = GetParam().second;
  Editor& e = shipped::SharedEditor();
  ASSERT_TRUE(e.OpenPorts());
  e.Show(2, model, 0);
  e.TakeSent();
  int sends = 0, silent = 0, received = 0;
  for (const panelsrc::SoundRow& row : Tables().Sounds()) {
    if (row.rule == "raw dump byte") continue;  // kept for the dump, never shown
    const ParamSymbolRow* sym = FindParamSymbolRow(row.symbol.c_str());
    ASSERT_NE(sym, nullptr) << row.symbol;
    {
      if (sym->count == 1 && part > 0) continue;  // one control for all parts
      panelsrc::SoundPlace place;
      place.inPartCopy = sym->count > 1;
      panelsrc::SoundBinding b;
      std::string why;
      ASSERT_TRUE(panelsrc::SoundRule(Tables(), row.symbol, place, &b, &why)) << why;
      const int idx = sym->index + (sym->count > 1 ? part : 0);
      e.plug->GetParam(Index("kCopyDelay"))->mValue = part;  // the part owns the shared effects
      // A user pattern of 32 steps, all on: every step live.
      e.plug->GetParam(Index("kTIPtrnLength") + part)->mValue = 31;
      for (int k = 0; k < 32; ++k) e.plug->GetParam(Index("kTIPtrnStepOnOff01") + 16 * k + part)->mValue = 1;
      ModeSet mode;
      if (OfFamily(row, model)) {
        mode = ShowControl(e, idx, model, part);
        EXPECT_NE(mode.index, -2) << row.symbol << "+" << part << " is shown on no page of model " << model;
      } else {
        e.Show(2, model, part);
      }
      const IParam* p = e.plug->GetParam(idx);
      const int lo = int(p->mMin), hi = int(p->mMax);
      for (int v : {lo, (lo + hi + 1) / 2, hi}) {
        SCOPED_TRACE(row.symbol + "+" + std::to_string(part) + " at " + std::to_string(v) + " (" + b.type + ")");
        if (int(p->mValue) == v) {  // a change it is: from another value (a linked partner may have set it)
          e.Turn(idx, v == lo ? hi : lo);
          e.TakeSent();
        }
        e.Turn(idx, v);
        const std::vector<Bytes> sent = e.TakeSent();
        if (row.symbol == "kTIPtrnLength") {
          // The length strip sends nothing of its own; the editor sends it for the edited part.
          b.kind = panelsrc::SoundBinding::kKnob;
          b.page = 0x6E;
          b.number = 0x7F;
        } else if (b.type.empty()) {
          EXPECT_TRUE(sent.empty()) << "sent " << (sent.empty() ? "" : Hex(sent[0])) << "without an address";
          ++silent;
          continue;
        }
        const Bytes want = Expected(e, b, part, v, model);
        const bool found = std::find(sent.begin(), sent.end(), want) != sent.end();
        std::string got;
        for (const Bytes& m : sent) got += "\n  " + Hex(m);
        EXPECT_TRUE(found) << "expected " << Hex(want) << "; sent:" << got;
        ++sends;
        // The length strip is a radio strip, which has no lookup cell: the synthesizer's length
        // arrives with its single dumps only. The classic models read the envelope follower's
        // controllers (59 to 61, while it is on) in the second knob table, and its knobs sit in
        // the third, where the TI models read theirs (54 to 58): on a classic model the
        // synthesizer's follower settings do not reach them.
        const bool classicFollower = model < 5 && (row.symbol == "kEnvFA" || row.symbol == "kEnvFR" || row.symbol == "kEnvFG");
        if (!OfFamily(row, model) || mode.index < -1 || row.symbol == "kTIPtrnLength" || classicFollower) continue;
        // The same message from the synthesizer brings the parameter back to v.
        e.Turn(idx, v == lo ? hi : lo);
        e.TakeSent();
        e.FromDevice(want);
        EXPECT_EQ(p->mValue, v) << "after " << Hex(want) << "from the synthesizer"
                                << (mode.index >= 0 ? " with a mode set" : "");
        ++received;
      }
      if (mode.index >= 0) e.plug->GetParam(mode.index)->mValue = mode.before;
    }
  }
  EXPECT_GT(sends, 1000);
  EXPECT_GT(received, 500);
  EXPECT_GT(silent, 0);
}

INSTANTIATE_TEST_SUITE_P(ModelsAndParts, ShippedPanelSends,
                         testing::Values(std::make_pair(3, 0), std::make_pair(3, 7), std::make_pair(3, 15),
                                         std::make_pair(5, 0), std::make_pair(5, 7), std::make_pair(5, 15)),
                         [](const testing::TestParamInfo<std::pair<int, int>>& info) {
                           return "Model" + std::to_string(info.param.first) + "Part" +
                                  std::to_string(info.param.second + 1);
                         });

// The two faults of the send rule, on the parts and values where they showed: a SysEx knob that
// starts above 0 took the template of its value (the oscillator 3 semitone knob of 16..112 sent
// its value plus 16, or nothing above 96); the link message 71 p 7A read 2 for "on" only in part 1
// (the other parts sent 1, which the synthesizer reads as another setting).
TEST(ShippedPanelSendFaults, KnobsAboveZeroAndTheLinkMessageOfEveryPart) {
  Editor& e = shipped::SharedEditor();
  ASSERT_TRUE(e.OpenPorts());
  e.Show(2, 3, 7);
  e.TakeSent();
  const unsigned char dd = static_cast<unsigned char>(e.plug->mDeviceId.load());
  const struct {
    const char* symbol;
    int part, value;
    Bytes sent;
  } cases[] = {
      {"kOscillator3Semi", 7, 16, {0xF0, 0x00, 0x20, 0x33, 0x01, dd, 0x71, 0x07, 0x2B, 0x10, 0xF7}},
      {"kOscillator3Semi", 7, 112, {0xF0, 0x00, 0x20, 0x33, 0x01, dd, 0x71, 0x07, 0x2B, 0x70, 0xF7}},
      {"kFilter1n2AdjLink", 7, 1, {0xF0, 0x00, 0x20, 0x33, 0x01, dd, 0x71, 0x07, 0x7A, 0x02, 0xF7}},
      {"kFilter1n2AdjLink", 15, 1, {0xF0, 0x00, 0x20, 0x33, 0x01, dd, 0x71, 0x0F, 0x7A, 0x02, 0xF7}},
      {"kFilter1n2AdjLink", 15, 0, {0xF0, 0x00, 0x20, 0x33, 0x01, dd, 0x71, 0x0F, 0x7A, 0x00, 0xF7}},
      {"kVocCtrlLink", 3, 1, {0xF0, 0x00, 0x20, 0x33, 0x01, dd, 0x71, 0x03, 0x7A, 0x02, 0xF7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + "+" + std::to_string(c.part) + " at " + std::to_string(c.value));
    e.Turn(Index(c.symbol) + c.part, c.value);
    const std::vector<Bytes> sent = e.TakeSent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(Hex(sent.front()), Hex(c.sent));
  }
}

}  // namespace

// The ways in which a value from outside did not reach its control, each where it showed:
// - a host's controller was mapped as value / (max - min): the semitone knob of 16..112 took 80
//   for 64 (only the device's controllers 20 and 25 were lowered by 16);
// - the classic chorus depth (controller 107) sits in the third knob table, where neither the
//   classic models nor the TI's first chorus modes look;
// - the TI's soft knob names (71 51, 71 52) went to the classic models' menus at the same address;
// - the filter bank's shapes, the oscillator 2 FM menu and the filter/vocoder link followed the
//   modes of part 1 whatever the message's part.
TEST(ShippedPanelReceiveFaults, ValuesFromHostAndSynthesizerReachTheirControls) {
  struct Case {
    const char* what;
    int model;
    std::vector<std::pair<const char*, int>> modes;  // symbol+part := value
    Bytes message;
    bool fromHost;
    const char* symbol;
    int part;
    double value;
  };
  const Case cases[] = {
      {"host controller 20 at 64", 3, {}, {0xB0, 0x14, 0x40}, true, "kOscillator1Semi", 0, 64},
      {"host controller 25 at 64", 5, {}, {0xB3, 0x19, 0x40}, true, "kOscillator2Semi", 3, 64},
      {"device controller 20 at 16", 3, {}, {0xB0, 0x14, 0x10}, false, "kOscillator1Semi", 0, 16},
      {"classic chorus depth", 3, {}, {0xB0, 0x6B, 0x50}, false, "kChorusDepth", 0, 80},
      {"TI chorus depth, classic chorus", 5, {{"kChorusMode+0", 1}}, {0xB0, 0x6B, 0x51}, false, "kChorusDepth", 0, 81},
      {"TI soft knob 1 name", 5, {}, {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x71, 0x00, 0x33, 0x41, 0xF7}, false,
       "kSoftKnob1NameTI", 0, 0x41},
      {"TI soft knob 2 name", 5, {}, {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x71, 0x00, 0x34, 0x05, 0xF7}, false,
       "kSoftKnob2NameTI", 0, 5},
      {"filter bank shape of part 8", 5, {{"kFilterBType+7", 2}, {"kFilterBType+0", 0}},
       {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x6E, 0x07, 0x17, 0x30, 0xF7}, false, "kFilterBShpL", 7, 0x30},
      {"oscillator 2 FM menu of part 8", 5, {{"kOsc2Mode+7", 4}, {"kOsc2Mode+0", 0}},
       {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x71, 0x07, 0x22, 0x01, 0xF7}, false, "kFmMode2", 7, 1},
      {"vocoder link of part 8", 5, {{"kVocMode+7", 1}, {"kVocMode+0", 0}},
       {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x71, 0x07, 0x7A, 0x02, 0xF7}, false, "kVocCtrlLink", 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Editor& e = shipped::SharedEditor();
    ASSERT_TRUE(e.OpenPorts());
    e.Show(2, c.model, 0);
    for (const auto& [mode, value] : c.modes) {
      const std::string s(mode);
      const size_t plus = s.find('+');
      e.plug->GetParam(Index(s.substr(0, plus).c_str()) + std::stoi(s.substr(plus + 1)))->mValue = value;
    }
    if (c.fromHost) {
      IMidiMsg msg(0, c.message[0], c.message[1], c.message[2]);
      e.plug->ProcessMidiMsg(&msg, false);
    } else {
      e.FromDevice(c.message);
    }
    EXPECT_EQ(e.plug->GetParam(Index(c.symbol) + c.part)->mValue, c.value);
  }
}
