// The shipped panel talks to the synthesizer: every sound parameter of the device tables, changed
// on the panel, sends its value at its device address (a control change on the part's channel, or
// F0 00 20 33 01 dd page part number value F7); one without an address sends nothing. Where each
// parameter's address comes from (its single-dump byte, or a fixed case) is the binding rule's,
// tested on its own; here the whole way from the page sources to the bytes at the port is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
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

// What the synthesizer must receive for the parameter of part at value v (its panel value).
Bytes Expected(const Editor& e, const panelsrc::SoundBinding& b, int part, int v) {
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

class ShippedPanelSends : public testing::TestWithParam<int> {};

// All sound parameters for parts 1, 8 and 16, at their minimum, middle and maximum, on a classic
// model and a TI.
TEST_P(ShippedPanelSends, EverySoundParameterAtItsDeviceAddress) {
  const int model = GetParam();
  Editor e;
  ASSERT_TRUE(e.OpenPorts());
  e.Show(2, model, 0);
  e.TakeSent();
  int sends = 0, silent = 0;
  for (const panelsrc::SoundRow& row : Tables().Sounds()) {
    if (row.rule == "raw dump byte") continue;  // kept for the dump, never shown
    const ParamSymbolRow* sym = FindParamSymbolRow(row.symbol.c_str());
    ASSERT_NE(sym, nullptr) << row.symbol;
    for (int part : {0, 7, 15}) {
      if (sym->count == 1 && part > 0) continue;  // one control for all parts
      panelsrc::SoundPlace place;
      place.inPartCopy = sym->count > 1;
      panelsrc::SoundBinding b;
      std::string why;
      ASSERT_TRUE(panelsrc::SoundRule(Tables(), row.symbol, place, &b, &why)) << why;
      const int idx = sym->index + (sym->count > 1 ? part : 0);
      e.plug->mEditedPart = part;  // the part whose page is shown
      e.plug->GetParam(RavazedParam::kQuickTab)->mValue = part;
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
        const Bytes want = Expected(e, b, part, v);
        const bool found = std::find(sent.begin(), sent.end(), want) != sent.end();
        std::string got;
        for (const Bytes& m : sent) got += "\n  " + Hex(m);
        EXPECT_TRUE(found) << "expected " << Hex(want) << "; sent:" << got;
        ++sends;
      }
    }
  }
  EXPECT_GT(sends, 3000);
  EXPECT_GT(silent, 0);
}

INSTANTIATE_TEST_SUITE_P(Models, ShippedPanelSends, testing::Values(3, 5),
                         [](const testing::TestParamInfo<int>& info) { return "Model" + std::to_string(info.param); });

// The two faults of the send rule, on the parts and values where they showed: a SysEx knob that
// starts above 0 took the template of its value (the oscillator 3 semitone knob of 16..112 sent
// its value plus 16, or nothing above 96); the link message 71 p 7A read 2 for "on" only in part 1
// (the other parts sent 1, which the synthesizer reads as another setting).
TEST(ShippedPanelSendFaults, KnobsAboveZeroAndTheLinkMessageOfEveryPart) {
  Editor e;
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
