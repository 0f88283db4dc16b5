// Builds a panel like the editor's (1124 x 567, 16 part layers of 440 knobs with 128-frame strips,
// only one part shown, plus top-level controls; about 7,100 controls) and reports medians of:
//   - a full redraw of the panel,
//   - an idle redraw poll (nothing dirty),
//   - the poll and redraw after one knob changed,
//   - 260 SetParameterFromPlug calls (one single dump), and the same pushes done by walking the
//     whole control tree for each value, for comparison.
// Usage: bench_gui [repetitions] [png file to write the panel to]
#include <cstdio>
#include <cstdlib>

#include "BenchPanel.h"

using namespace benchpanel;

int main(int argc, char** argv) {
  const int reps = argc > 1 ? std::max(3, std::atoi(argv[1])) : 51;
  BenchPlug plug;
  auto* gui = new BenchGraphics(&plug);
  IBitmap knob = gui->LoadIBitmap(200, "knob.png", kFrames);
  // Per-part parameters are blocks of 16.
  ControlLayer* tab = BuildPanel(plug, gui, &knob, [](int k, int p) { return k * kParts + p; },
                                 [](int i) { return kKnobsPerPart * kParts + i; });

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
