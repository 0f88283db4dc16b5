// Builds a panel like the editor's (1124 x 567, 16 part layers of 440 knobs with 128-frame strips,
// only one part shown, plus top-level controls; about 7,100 controls) and reports medians of:
//   - a full redraw of the panel,
//   - an idle redraw poll (nothing dirty),
//   - the poll and redraw after one knob changed,
//   - 260 SetParameterFromPlug calls (one single dump), and the same pushes done by walking the
//     whole control tree for each value, for comparison.
// Usage: bench_gui [repetitions] [png file to write the panel to]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ControlLayer.h"
#include "IControl.h"
#include "IGraphics.h"
#include "IKitBase.h"
#include "IParam.h"
#include "KitBitmap.h"

namespace {

constexpr int kWidth = 1124, kHeight = 567;
constexpr int kParts = 16;
constexpr int kKnobsPerPart = 440;
constexpr int kTopLevel = 60;
constexpr int kKnobSize = 40;
constexpr int kFrames = 128;
constexpr int kParams = kKnobsPerPart * kParts + kTopLevel;

class BenchPlug : public IKitBase {
 public:
  BenchPlug() : IKitBase(kParams, "2-2", 0, "Bench", "", "Maker", 0x10000, 1, 2, 0, true, true, true, kAPIAU) {
    initialize(0, kParams, "2-2", 0, "Bench", "", "Maker", 0x10000, 1, 2, 0, true, true, true);
    for (int i = 0; i < kParams; ++i) GetParam(i)->InitDouble("Knob", 0.5, 0.0, 1.0, 0.001);
  }
};

// Images come from memory instead of resource files.
class BenchGraphics : public IGraphics {
 public:
  explicit BenchGraphics(IKitBase* plug) : IGraphics(plug, kWidth, kHeight, 0) {}
  KitBitmap* OSLoadBitmap(int id, const char* name) override {
    if (id == 104) {
      auto* b = new KitMemBitmap(kWidth, kHeight);
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) b->SetPixel(x, y, KitRGBA(x & 0xff, y & 0xff, 40, 255));
      return b;
    }
    // A knob strip: 128 frames stacked vertically, a ring of anti-aliased looking alpha.
    auto* b = new KitMemBitmap(kKnobSize, kKnobSize * kFrames);
    for (int f = 0; f < kFrames; ++f)
      for (int y = 0; y < kKnobSize; ++y)
        for (int x = 0; x < kKnobSize; ++x) {
          const int dx = x - kKnobSize / 2, dy = y - kKnobSize / 2, d2 = dx * dx + dy * dy;
          const int a = d2 < 18 * 18 ? 255 : d2 < 20 * 20 ? 128 : 0;
          b->SetPixel(x, f * kKnobSize + y, KitRGBA(2 * f, 255 - 2 * f, 90, a));
        }
    return b;
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Median of reps runs of f in microseconds.
double Time(int reps, const std::function<void(int)>& f) {
  std::vector<double> us;
  for (int i = 0; i < reps; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f(i);
    const auto t1 = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  return Median(us);
}

int CountControls(ControlLayer* l) {
  int n = int(l->mControls.size());
  for (ControlLayer* s : l->mSubLayers) n += CountControls(s);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const int reps = argc > 1 ? std::max(3, std::atoi(argv[1])) : 51;
  BenchPlug plug;
  auto* gui = new BenchGraphics(&plug);
  IBitmap knob = gui->LoadIBitmap(200, "knob.png", kFrames);

  // Top-level controls: the panel's always-visible knobs.
  for (int i = 0; i < kTopLevel; ++i)
    gui->AttachControl(new IKnobMultiControl(&plug, 4 + (i % 28) * kKnobSize, 480 + (i / 28) * 42,
                                             kKnobsPerPart * kParts + i, &knob));
  // A tab layer with one sub-layer per part (ids 0 to 15); per-part parameters are blocks of 16.
  auto* tab = new ControlLayer(1, "SINGLE");
  for (int p = 0; p < kParts; ++p) {
    auto* part = new ControlLayer(p, "part" + std::to_string(p));
    for (int k = 0; k < kKnobsPerPart; ++k) {
      const int x = 4 + (k % 28) * kKnobSize, y = 4 + ((k / 28) % 11) * 43;
      part->mControls.push_back(new IKnobMultiControl(&plug, x, y, k * kParts + p, &knob));
    }
    tab->mSubLayers.push_back(part);
  }
  gui->AttachLayer(tab);
  tab->mSelectedId = 0;
  tab->Hide(true);
  tab->Hide(false);  // shows part 0 only
  gui->AttachBackground(104, "main-bg.png");
  plug.AttachGraphics(gui);

  const int nControls = gui->NControls() + CountControls(tab);
  IRECT all(0, 0, kWidth, kHeight);
  gui->Draw(&all);
  gui->Draw(&all);

  const double full = Time(reps, [&](int) { gui->Draw(&all); });
  const double idle = Time(reps, [&](int) {
    IRECT r;
    if (gui->IsDirty(&r)) gui->Draw(&r);
  });
  const double oneKnob = Time(reps, [&](int i) {
    gui->SetParameterFromPlug(5 * kParts, (i % 2) ? 0.25 : 0.75, true);  // knob 5 of part 0
    IRECT r;
    if (gui->IsDirty(&r)) gui->Draw(&r);
  });
  // The next poll draws the redraw request once more; clear it before the next figure.
  IRECT r;
  if (gui->IsDirty(&r)) gui->Draw(&r);

  // A single dump for part 3 (a hidden part): 260 parameters.
  const double dump = Time(reps, [&](int i) {
    const double v = (i % 2) ? 0.1 : 0.9;
    for (int k = 0; k < 260; ++k) gui->SetParameterFromPlug(k * kParts + 3, v, true);
  });
  const double walk = Time(reps, [&](int i) {
    const double v = (i % 2) ? 0.2 : 0.8;
    for (int k = 0; k < 260; ++k) {
      const int idx = k * kParts + 3;
      for (int c = 0; c < gui->NControls(); ++c)
        if (gui->GetControl(c)->mParamIdx == idx) gui->GetControl(c)->SetValueFromPlug(v);
      for (ControlLayer* l : gui->mLayers) l->SetParameterFromPlug(idx, v, true);
    }
  });

  std::printf("GUI panel %dx%d, %d controls (%d parts x %d knobs of %d frames, %d top-level), %d runs each\n",
              kWidth, kHeight, nControls, kParts, kKnobsPerPart, kFrames, kTopLevel, reps);
  std::printf("  full redraw                         median %10.1f us\n", full);
  std::printf("  idle redraw poll (nothing dirty)    median %10.1f us\n", idle);
  std::printf("  one knob changed: poll + redraw     median %10.1f us\n", oneKnob);
  std::printf("  260 x SetParameterFromPlug (index)  median %10.1f us\n", dump);
  std::printf("  260 x whole-tree walk (reference)   median %10.1f us\n", walk);
  if (argc > 2) std::printf("  panel written to %s: %s\n", argv[2], gui->WritePNG(argv[2]) ? "yes" : "no");
  return 0;
}
