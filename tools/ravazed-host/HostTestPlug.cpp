/*
 * A minimal AU plug-in with the editor's identity: 10,465 parameters, all non-automated, each
 * ranging from 0 to 1. Its GUI holds a background, a header strip, a title, and eight bars with
 * captions bound to parameters 0 to 7. Its saved state is every parameter value. The entry and
 * description functions let a host register it and create instances through MakeTestPlug.
 */
#include "HostTestPlug.h"

#include <cstdio>

#include "IControl.h"
#include "IGraphicsMac.h"
#include "IKitAU.h"
#include "IParam.h"

namespace hostplug {

namespace {

// Fills its rectangle with one colour (the panel background).
class FillControl : public IControl {
 public:
  FillControl(IKitBase* plug, IRECT r, IColor c) : IControl(plug, r, -1), mColour(c) {}
  bool Draw(IGraphics* g) override { return g->FillIRect(&mColour, &mRECT); }

 private:
  IColor mColour;
};

// A vertical bar that shows its parameter's value and follows drags.
class BarControl : public IControl {
 public:
  BarControl(IKitBase* plug, IRECT r, int param) : IControl(plug, r, param) {}
  bool Draw(IGraphics* g) override {
    IColor frame(255, 60, 60, 70), fill(255, 230, 140, 40);
    g->FillIRect(&frame, &mRECT);
    // The bar fills the inner height, 300 - 4 = 296 pixels, in proportion to the value, rounded. A
    // value of 0.5 gives 148 pixels, and a value of 0 draws no fill.
    int h = static_cast<int>((mRECT.B - mRECT.T - 4) * mValue + 0.5);
    IRECT bar(mRECT.L + 2, mRECT.B - 2 - h, mRECT.R - 2, mRECT.B - 2);
    if (h > 0) g->FillIRect(&fill, &bar);
    return true;
  }
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override {
    // Dragging up (negative dY) raises the value, and 200 pixels of travel span the whole 0 to 1
    // range.
    SetValueFromUserInput(mValue - dY / 200.0);
  }
};

class HostTestPlug : public IKitAU {
 public:
  HostTestPlug()
      : IKitAU(Info(), kNumParams, "2-2", 0, "Ravazed Editor", "", "Duzidiri", 0x1050E, FourCC("2iko"),
               FourCC("Vlq1"), 128, true, true, true, 0) {
    initialize(Info(), 0, kNumParams, "2-2", 0, "Ravazed Editor", "", "Duzidiri", 0x1050E, FourCC("2iko"),
               FourCC("Vlq1"), 128, true, true, true, 0);
    // Every parameter is counted as non-automated, so none is offered to the host.
    addNonAutomateParamCount(kNumParams);
    for (int i = 0; i < kNumParams; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Param %d", i);
      // Each parameter is named "Param N", starts at 0, and ranges from 0 to 1 in steps of 0.001.
      GetParam(i)->InitDouble(name, 0.0, 0.0, 1.0, 0.001);
    }
    // The values run from 1/9 to 8/9, so each bar stands higher than the one before it.
    for (int i = 0; i < 8; ++i) GetParam(i)->mValue = (i + 1) / 9.0;  // the bars show a staircase
    SetLatency(128);

    IGraphicsMac* gui = new IGraphicsMac(this, kWidth, kHeight, 0);
    gui->SetBundleID(kBundleID);
    // A full-panel background comes first, then a darker 48-pixel header strip across the top.
    gui->AttachControl(new FillControl(this, IRECT(0, 0, kWidth, kHeight), IColor(255, 28, 32, 40)));
    gui->AttachControl(new FillControl(this, IRECT(0, 0, kWidth, 48), IColor(255, 50, 56, 70)));
    IText title(18, &COLOR_WHITE, nullptr, IText::kStyleBold, IText::kAlignNear);
    gui->AttachControl(new ITextControl(this, IRECT(16, 10, 600, 40), &title, "Ravazed Editor - framework test panel"));
    for (int i = 0; i < 8; ++i) {
      // The bars are 60 pixels wide and 130 apart, at x = 40, 170, ... 950, so the last one ends
      // at 1010, inside the 1124-pixel width.
      int x = 40 + i * 130;
      gui->AttachControl(new BarControl(this, IRECT(x, 120, x + 60, 420), i));
      IText caption(12, &COLOR_WHITE);
      // Each caption is 100 pixels wide, centred under its bar, and shows the same parameter.
      gui->AttachControl(new ICaptionControl(this, IRECT(x - 20, 430, x + 80, 450), i, &caption, false));
    }
    AttachGraphics(gui);
  }

  // The state is every parameter value.
  bool SerializeState(ByteChunk* chunk) override { return SerializeNonAutomatedParams(chunk, kNumParams); }
  // Reading starts at pos and takes the values SerializeState wrote, in the same order.
  int UnserializeState(ByteChunk* chunk, int pos) override {
    return UnserializeNonAutomatedParams(chunk, pos, kNumParams);
  }

 private:
  static IKitInstanceInfo Info() { return IKitInstanceInfo{kBundleID, kViewClass}; }
};

}  // namespace

IKitAU* MakeTestPlug() { return new HostTestPlug(); }

OSStatus TestPlugEntry(ComponentParameters* params, void* storage) {
  // The dispatcher gets MakeTestPlug as the factory it calls to create the plug-in.
  return IKitAU::IKitAUEntry(params, storage, MakeTestPlug);
}

ComponentDescription TestPlugDescription() {
  // A music device with subtype '2iko' and manufacturer 'Vlq1'; the flag fields are zero.
  return ComponentDescription{kAudioUnitType_MusicDevice, FourCC("2iko"), FourCC("Vlq1"), 0, 0};
}

}  // namespace hostplug
