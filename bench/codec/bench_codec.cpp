// The dump codecs on a plug-in with the editor's 10,465 parameters (whole-number knobs of 0..127)
// and bench/gui's panel of about 7,100 controls, bound to the parameters the single dump decoder
// writes (knob k of part p to the k-th of them, part p's block) and to the multi's and global's.
// Reports medians of:
//   - decoding one TI single dump,
//   - decoding a 16-part arrangement: 16 TI singles, the multi and the global dump (goal: 1 ms),
//   - building a TI single dump,
//   - one randomization (the table drawn, one part written).
// Usage: bench_codec [repetitions]
#include <cstdio>
#include <cstdlib>

#include "BenchPanel.h"
#include "DumpTestSupport.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerGlobal.h"
#include "MIDIMessageManagerHost.h"
#include "MIDIMessageManagerMulti.h"
#include "MIDIMessageManagerParams.h"
#include "MIDIMessageManagerPatch.h"

using namespace benchpanel;

namespace {

constexpr int kEditorParams = 10465;

using Bytes = std::vector<uint8_t>;

Bytes TISingle(int part, int seed) {
  Bytes data(512, 0);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t((i * 7 + size_t(seed) * 13) & 0x7F);
  Bytes d = VirusProtocol::singleDumpTI(0, 0, part, data.data());
  for (int i = 0; i < 10; ++i) d[size_t(249 + i)] = uint8_t('A' + (seed + i) % 26);
  VirusProtocol::writeChecksums(d);
  return d;
}

Bytes Dump(const std::array<uint8_t, 267>& image, int seed) {
  Bytes d(image.begin(), image.end());
  for (int w = 24; w < 265; ++w) d[size_t(w)] = uint8_t((w * 3 + seed) & 0x7F);
  d[5] = 0;
  VirusProtocol::writeChecksums(d);
  return d;
}

void Decode(MIDIMessageManager& m, const Bytes& d) {
  ISysEx msg(0, d.data(), int(d.size()));
  m.sysexPartPatchParse(&msg);
  m.sysexMultiParse(&msg);
  m.sysexSettingsParse(&msg);
}

}  // namespace

int main(int argc, char** argv) {
  const int reps = argc > 1 ? std::max(3, std::atoi(argv[1])) : 101;
  BenchPlug plug(kEditorParams);
  for (int i = 0; i < kEditorParams; ++i) plug.GetParam(i)->InitDouble("Knob", 0, 0, 127, 1);
  for (int i = 0; i < int(SectionLock::kCount); ++i)
    for (int p = 0; p < 16; ++p) plug.GetParam(sectionLockBase(SectionLock(i)) + p)->InitDouble("Lock", 0, 0, 1, 1);
  for (int p = 0; p < 16; ++p) plug.GetParam(DumpParam::kSectionLockPart + p)->InitDouble("Lock", 0, 0, 1, 1);

  // The knobs: the parameters the decoders write, part by part, then the multi's and global's.
  std::vector<int> perPart;
  for (const SingleDump::Row& r : SingleDump::byteMap())
    for (int w = r.first; w <= r.last; ++w)
      for (int pos = 0; pos < 4; ++pos)
        if (r.paramFor(pos, w) >= 0) perPart.push_back(r.paramFor(pos, w));
  std::vector<int> plain = MultiDump::decodedIndices();
  for (int idx : GlobalDump::decodedIndices()) plain.push_back(idx);

  auto* gui = new BenchGraphics(&plug);
  IBitmap knob = gui->LoadIBitmap(200, "knob.png", kFrames);
  ControlLayer* tab = BuildPanel(
      plug, gui, &knob, [&](int k, int p) { return perPart[size_t(k) % perPart.size()] + p; },
      [&](int i) { return plain[size_t(i) % plain.size()]; });
  gui->AttachBackground(104, "main-bg.png");
  plug.AttachGraphics(gui);
  const int nControls = gui->NControls() + CountControls(tab);

  dumptest::TestDumpHost host(plug);
  host.modelIndex = 5;
  host.lists["categoryList"] = std::vector<std::string>(22, "Category");
  MIDIMessageManager manager(nullptr, nullptr, nullptr, nullptr, nullptr);
  manager.setDumpHost(&host);
  manager.mRandomSeed = [] { return 42u; };

  const Bytes singles[2] = {TISingle(3, 1), TISingle(3, 2)};
  std::vector<Bytes> arrangement[2];
  for (int s = 0; s < 2; ++s) {
    for (int p = 0; p < 16; ++p) arrangement[s].push_back(TISingle(p, s * 16 + p));
    arrangement[s].push_back(Dump(MultiDump::dumpTemplate(), s));
    arrangement[s].push_back(Dump(GlobalDump::dumpTemplate(), s));
  }
  Decode(manager, singles[0]);  // the tables are made on first use

  const double single = Time(reps, [&](int i) { Decode(manager, singles[i % 2]); });
  const double whole = Time(reps, [&](int i) {
    for (const Bytes& d : arrangement[i % 2]) Decode(manager, d);
  });
  size_t sink = 0;
  const double build = Time(reps, [&](int i) {
    sink += SingleDump::buildPartDump(host, i % 16, true, manager.mPartBytesKept)[9];
  });
  const double randomize = Time(reps, [&](int i) {
    manager.randomGenerator();
    sink += manager.randomizePatchSettings(i % 16) ? 1 : 0;
  });

  std::printf("Dump codecs: %d parameters, %d controls, %d runs each\n", plug.NParams(), nControls, reps);
  std::printf("  decode one TI single                  median %10.1f us\n", single);
  std::printf("  decode a 16-part arrangement          median %10.1f us  (16 TI singles, multi, global)\n", whole);
  std::printf("  build a TI single                     median %10.1f us\n", build);
  std::printf("  one randomization                     median %10.1f us\n", randomize);
  return sink == size_t(-1) ? 1 : 0;
}
