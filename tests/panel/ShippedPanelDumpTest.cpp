// The shipped panel with the dump codecs and the randomizer: a TI single dump whose bytes lie in
// the device's ranges decodes into every control of the part and encodes back byte for byte (the
// raw bytes included, which the panel's hidden knobs keep at 0..127); a randomization of every
// section ends in the ranges of the panel's controls, with a value text for each value.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "../src/DumpTestSupport.h"
#include "ControlDisplay.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerPatch.h"
#include "MIDIMessageManagerRandomizer.h"
#include "ShippedPanel.h"

namespace {

using dumptest::Bytes;
using shipped::Editor;
using shipped::Index;

// A TI dump of non-zero bytes inside the ranges of every parameter each byte carries (from the
// device tables), with the bytes the codec converts on purpose at values it keeps: the sync switch
// at 0 (on goes back as 127), byte 41 unused, bytes 78, 90 and 266 the classic models', the
// filter link at 2 and a pre-delay every view holds; the layout's own bytes as the layout has them.
Bytes TIDump(int part, bool newLayout) {
  const auto& tables = dumptest::DeviceTables::Get();
  std::map<int, int> b;
  for (int w = 9; w <= 521; ++w) {
    if (w >= 249 && w <= 258) continue;  // the name
    auto [lo, hi] = tables.ByteRange(w, true);
    if (hi < lo) hi = lo;
    int v = lo + (w * 37 + 11) % (hi - lo + 1);
    if (v == 0) v = hi;
    b[w] = v;
  }
  for (int w : {37, 41, 78, 90, 266}) b[w] = 0;
  b[259] = 2;
  b[273] = std::min(b[273], 53);
  const std::initializer_list<int> oldPlaces = {47, 101, 106, 107, 108, 109, 110, 111, 138};
  const std::initializer_list<int> newPlaces = {59, 112, 152, 514, 515, 516, 517, 518, 519};
  for (int w : newLayout ? oldPlaces : newPlaces) b[w] = 0;
  return dumptest::SingleDumpOf(true, part, b, "Shipped   ", 0);
}

struct DumpCase {
  int model, part;
  bool newLayout;
};

class ShippedPanelTIDump : public testing::TestWithParam<DumpCase> {};

TEST_P(ShippedPanelTIDump, DecodesIntoEveryControlAndEncodesBackByteForByte) {
  const DumpCase c = GetParam();
  Editor& e = shipped::SharedEditor();
  e.Show(2, c.model, c.part);
  MIDIMessageManager& manager = *e.plug->mMidiManager;
  const Bytes dump = TIDump(c.part, c.newLayout);
  ISysEx msg(0, dump.data(), int(dump.size()));
  manager.sysexPartPatchParse(&msg);

  // Every control of a parameter the dump carries shows the decoded value.
  long checked = 0;
  for (const auto& [symbol, range] : dumptest::DeviceTables::Get().All(true)) {
    if (range.bytes.empty()) continue;
    const ParamSymbolRow* row = FindParamSymbolRow(symbol.c_str());
    if (!row) continue;
    const int idx = row->index + (row->count > 1 ? c.part : 0);
    const IParam* p = e.plug->GetParam(idx);
    EXPECT_GE(p->mValue, p->mMin) << symbol;
    EXPECT_LE(p->mValue, p->mMax) << symbol;
    ControlAction* action = p->mControlAction;
    if (!action) continue;
    for (IControl* control : action->mControls) {
      if (control->ParamIdx() != idx) continue;
      EXPECT_NEAR(control->GetValue(), p->GetNormalized(), 1e-9) << symbol << " does not show its decoded value";
      ++checked;
    }
  }
  EXPECT_GT(checked, 300);
  // The raw bytes keep what the dump held, whatever it was.
  int raw = 0;
  for (const SingleDump::Row& row : SingleDump::byteMap()) {
    if (row.decode != SingleDump::Decode::kRaw) continue;
    for (int w = row.first; w <= row.last; ++w, ++raw)
      EXPECT_EQ(e.plug->GetParam(row.paramFor(0, w) + c.part)->mValue, dump[size_t(w)]) << "raw byte " << w;
  }
  EXPECT_GT(raw, 50);

  const Bytes out = SingleDump::buildPartDump(*manager.dumpHost(), c.part, true, manager.mPartBytesKept);
  ASSERT_EQ(out.size(), dump.size());
  for (size_t w = 0; w < dump.size(); ++w) EXPECT_EQ(int(out[w]), int(dump[w])) << "byte " << w;
}

INSTANTIATE_TEST_SUITE_P(Parts, ShippedPanelTIDump,
                         testing::Values(DumpCase{5, 0, true}, DumpCase{5, 7, false}, DumpCase{6, 15, true}),
                         [](const testing::TestParamInfo<DumpCase>& info) {
                           return "Model" + std::to_string(info.param.model) + "Part" +
                                  std::to_string(info.param.part + 1) + (info.param.newLayout ? "New" : "Old");
                         });

// Every section the randomizer writes, for three parts, three seeds and both families: each value
// lies in its control's range and shows a value text; and the values vary between seeds.
TEST(ShippedPanelRandomizer, EverySectionEndsInRangeWithAValueText) {
  Editor& e = shipped::SharedEditor();
  for (int model : {3, 5}) {
    std::map<int, std::set<int>> seen;  // parameter -> values written
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
      e.Show(2, model, 0);
      MIDIMessageManager& manager = *e.plug->mMidiManager;
      manager.mRandomSeed = [seed] { return seed; };
      for (int part : {0, 7, 15}) {
        manager.randomGenerator();
        manager.randomizePatchSettings(part);
        const bool ownsDelay = part == e.plug->GetParam(Index("kCopyDelay"))->Int();
        for (const Randomizer::Section& section : Randomizer::sections())
          for (const Randomizer::Target& t : section.targets) {
            if (t.shared && !ownsDelay) continue;
            const bool single = t.shared || t.index == Index("kSecondaryOutBal");
            const int idx = single ? t.index : t.index + part;
            const IParam* p = e.plug->GetParam(idx);
            SCOPED_TRACE("model " + std::to_string(model) + ", part " + std::to_string(part + 1) + ", parameter " +
                         std::to_string(idx));
            ASSERT_GE(p->mValue, p->mMin);
            ASSERT_LE(p->mValue, p->mMax);
            const ControlDisplay::Texts text = ControlDisplay::format(e.plug.get(), idx, p->mValue, false);
            if (text.shown && text.line2Written) {
              EXPECT_NE(text.line2, " [" + std::to_string(p->Int()) + "]") << "no value text";
            }
            seen[idx].insert(p->Int());
          }
      }
    }
    int varied = 0;
    for (const auto& [idx, values] : seen) varied += values.size() > 1;
    EXPECT_GT(varied, int(seen.size()) * 9 / 10) << "model " << model << ": most values differ between seeds";
  }
}

}  // namespace
