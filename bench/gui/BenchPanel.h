#pragma once
// The benchmarks' panel: a plug-in with knob parameters, a GUI whose images come from memory, and a
// panel like the editor's (1124 x 567, 16 part layers of 440 knobs with 128-frame strips, only one
// part shown, plus top-level controls; about 7,100 controls); and the timing helpers.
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

namespace benchpanel {

constexpr int kWidth = 1124, kHeight = 567;
constexpr int kParts = 16;
constexpr int kKnobsPerPart = 440;
constexpr int kTopLevel = 60;
constexpr int kKnobSize = 40;
constexpr int kFrames = 128;
constexpr int kParams = kKnobsPerPart * kParts + kTopLevel;

// nParams parameters, each a knob of 0..1 in steps of 0.001 until the caller says otherwise.
class BenchPlug : public IKitBase {
 public:
  explicit BenchPlug(int nParams = kParams)
      : IKitBase(nParams, "2-2", 0, "Bench", "", "Maker", 0x10000, 1, 2, 0, true, true, true, kAPIAU) {
    initialize(0, nParams, "2-2", 0, "Bench", "", "Maker", 0x10000, 1, 2, 0, true, true, true);
    for (int i = 0; i < nParams; ++i) GetParam(i)->InitDouble("Knob", 0.5, 0.0, 1.0, 0.001);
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

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Median of reps runs of f in microseconds.
inline double Time(int reps, const std::function<void(int)>& f) {
  std::vector<double> us;
  for (int i = 0; i < reps; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f(i);
    const auto t1 = std::chrono::steady_clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  return Median(us);
}

inline int CountControls(ControlLayer* l) {
  int n = int(l->mControls.size());
  for (ControlLayer* s : l->mSubLayers) n += CountControls(s);
  return n;
}

// The panel: kTopLevel always-visible knobs bound to topParam(i), and a tab layer with one
// sub-layer per part (ids 0 to 15) of kKnobsPerPart knobs, knob k of part p bound to
// partParam(k, p); only part 0 is shown. Returns the tab layer (owned by the GUI).
inline ControlLayer* BuildPanel(IKitBase& plug, IGraphics* gui, IBitmap* knob,
                                const std::function<int(int k, int part)>& partParam,
                                const std::function<int(int i)>& topParam) {
  for (int i = 0; i < kTopLevel; ++i)
    gui->AttachControl(new IKnobMultiControl(&plug, 4 + (i % 28) * kKnobSize, 480 + (i / 28) * 42, topParam(i), knob));
  auto* tab = new ControlLayer(1, "SINGLE");
  for (int p = 0; p < kParts; ++p) {
    auto* part = new ControlLayer(p, "part" + std::to_string(p));
    for (int k = 0; k < kKnobsPerPart; ++k) {
      const int x = 4 + (k % 28) * kKnobSize, y = 4 + ((k / 28) % 11) * 43;
      part->mControls.push_back(new IKnobMultiControl(&plug, x, y, partParam(k, p), knob));
    }
    tab->mSubLayers.push_back(part);
  }
  gui->AttachLayer(tab);
  tab->mSelectedId = 0;
  tab->Hide(true);
  tab->Hide(false);  // shows part 0 only
  return tab;
}

}  // namespace benchpanel
