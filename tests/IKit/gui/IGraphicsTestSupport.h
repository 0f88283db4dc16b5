#pragma once
// Fixtures for the GUI core, layer and drawing tests: a plug-in that records host notifications, a
// GUI whose menu answer and font handle can be set, and a control that records what it is asked
// to do and paints its rectangle in its own colour.
#include <memory>
#include <string>
#include <vector>

#include "ControlLayer.h"
#include "IControl.h"
#include "IGraphics.h"
#include "IKitBase.h"
#include "IParam.h"
#include "IPopupMenu.h"
#include "KitBitmap.h"
#include "KitFont.h"
#include "LogCapture.h"
#include "PlatformLog.h"

class GfxTestPlug : public IKitBase {
 public:
  enum { kNumParams = 12 };
  // 0..7 doubles 0..1; 8 enum "off"/"on"/"auto"; 9 double -50..50 with negated display;
  // 10 a text parameter; 11 double 0..100.
  GfxTestPlug() : IKitBase(kNumParams, "2-2", 0, "Test", "", "Maker", 0x10000, 1, 2, 0, true, true, true, kAPIAU) {
    initialize(0, kNumParams, "2-2", 0, "Test", "", "Maker", 0x10000, 1, 2, 0, true, true, true);
    for (int i = 0; i < 8; ++i) GetParam(i)->InitDouble("Level", 0.0, 0.0, 1.0, 0.001);
    IParam* mode = GetParam(8);
    mode->InitEnum("Mode", 0, 3);
    mode->SetDisplayText(0, "off");
    mode->SetDisplayText(1, "on");
    mode->SetDisplayText(2, "auto");
    GetParam(9)->InitDouble("Offset", 0.0, -50.0, 50.0, 1.0);
    GetParam(9)->mNegateDisplay = true;
    GetParam(10)->InitText();
    GetParam(11)->InitDouble("Rate", 0.0, 0.0, 100.0, 1.0);
  }
  void BeginInformHostOfParamChange(int idx) override { begun.push_back(idx); }
  void EndInformHostOfParamChange(int idx) override { ended.push_back(idx); }
  void OnParamChange(int idx) override { changed.push_back(idx); }

  std::vector<int> begun, ended, changed;
};

class GfxTestGraphics : public IGraphics {
 public:
  explicit GfxTestGraphics(IKitBase* plug, int w = 100, int h = 60) : IGraphics(plug, w, h, 0) {}

  // Keeps the item texts and the last checked index, or -1 if no item is checked. Mouse capture is
  // released first. A negative choose counts as a dismissed menu and returns nullptr. Otherwise
  // choose is written into mChosenItemIdx and the same menu is returned, so choose = 2 makes the
  // caller see item 2 picked.
  IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, IRECT* r) override {
    ReleaseMouseCapture();
    ++menusShown;
    menuTexts.clear();
    checked = -1;
    for (int i = 0; i < menu->GetNItems(); ++i) {
      menuTexts.push_back(menu->GetItemText(i));
      if (menu->IsItemChecked(i)) checked = i;
    }
    if (choose < 0) return nullptr;
    menu->mChosenItemIdx = choose;
    return menu;
  }
  // Only counts the request and copies the starting text, storing an empty string for null. No
  // entry is shown and nothing is written back.
  void CreateTextEntry(IControl* control, IText* style, IRECT* r, const char* text, IParam* param) override {
    ++entriesOpened;
    entryText = text ? text : "";
  }
  bool DrawScreen(IRECT* r) override {
    ++screens;
    return true;
  }
  // Every requested height is logged. With fontFile empty the base class builds the handle;
  // otherwise the file is loaded at that height with normal weight.
  KitFontHandle* CreateFontHandle(const IText* style, int height) override {
    heightsAsked.push_back(height);
    if (!fontFile.empty()) return KitCreateFontFromFile(fontFile.c_str(), 0, height, FW_NORMAL, false, 0);
    return IGraphics::CreateFontHandle(style, height);
  }

  int choose = -1;
  int menusShown = 0, entriesOpened = 0, screens = 0, checked = -1;
  std::vector<std::string> menuTexts;
  std::string entryText;
  std::string fontFile;  // when set, every font comes from this file
  std::vector<int> heightsAsked;
};

// Records the calls it gets into a shared journal and paints its rectangle in its colour.
class RecControl : public IControl {
 public:
  RecControl(IKitBase* plug, IRECT r, int paramIdx, std::string name, std::vector<std::string>* journal,
             uint32_t colour = 0xff000000u)
      : IControl(plug, r, paramIdx), mName(std::move(name)), mJournal(journal), mColour(colour) {}

  // Splits the packed colour into alpha, red, green and blue for IColor and fills exactly mRECT
  // with the control's blend, so a test can tell which control painted a pixel by its colour.
  bool Draw(IGraphics* g) override {
    Note("draw");
    IColor c(KitGetA(mColour), KitGetR(mColour), KitGetG(mColour), KitGetB(mColour));
    return g->FillIRect(&c, &mRECT, &mBlend);
  }
  void OnMouseDown(int x, int y, IMouseMod* mod) override { Note("down"); }
  void OnMouseUp(int x, int y, IMouseMod* mod) override { Note("up"); }
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override {
    Note("drag " + std::to_string(dX) + "," + std::to_string(dY));
  }
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override { Note("dbl"); }
  void OnMouseWheel(int x, int y, IMouseMod* mod, int d) override { Note("wheel"); }
  bool OnKeyDown(int x, int y, int key) override {
    Note("key");
    return true;
  }
  void SetValueFromPlug(double value) override {
    Note("value");
    IControl::SetValueFromPlug(value);
  }
  void SetAuxParamValueFromPlug(int auxIdx, double value) override { Note("aux" + std::to_string(auxIdx)); }

  // Entries read as name then event, for example "knob drag 3,-2". With a null journal, calls are
  // ignored.
  void Note(const std::string& what) {
    if (mJournal) mJournal->push_back(mName + " " + what);
  }

  std::string mName;
  std::vector<std::string>* mJournal;
  uint32_t mColour;
};

using testsupport::LogCapture;

// Joins the parts by plain concatenation, so it relies on TempDir ending in a path separator.
inline std::string GfxTempPath(const std::string& name) { return ::testing::TempDir() + "gfx_" + name; }
