#pragma once
// A small plug-in and GUI for control tests: the plug-in records which change handler ran for which
// parameter; the GUI records the popup menus it was asked to show and answers with a chosen item.
#include <mutex>
#include <string>
#include <vector>

#include "IControl.h"
#include "IGraphics.h"
#include "IKitBase.h"
#include "IParam.h"
#include "IPopupMenu.h"

class IControlTestPlug : public IKitBase {
 public:
  enum { kNumParams = 8 };
  // Parameters: 0..5 doubles 0..1, 6 an enum "saw", "square", "noise", 7 a double 0..100 "Hz".
  IControlTestPlug()
      : IKitBase(kNumParams, "2-2", 0, "Test", "", "Maker", 0x10000, 1, 2, 0, true, true, true, kAPIAU) {
    initialize(0, kNumParams, "2-2", 0, "Test", "", "Maker", 0x10000, 1, 2, 0, true, true, true);
    addNonAutomateParamCount(kNumParams);
    for (int i = 0; i < 6; ++i) GetParam(i)->InitDouble("Level", 0.0, 0.0, 1.0, 0.001);
    IParam* wave = GetParam(6);
    wave->InitEnum("Wave", 0, 3);
    wave->SetDisplayText(0, "saw");
    wave->SetDisplayText(1, "square");
    wave->SetDisplayText(2, "noise");
    GetParam(7)->InitDouble("Rate", 10.0, 0.0, 100.0, 1.0, "Hz");
  }

  void OnParamChange(int idx) override {
    std::lock_guard<std::mutex> lock(mLog);
    mPanel.push_back(idx);
  }
  void OnParamChange2(int idx) override {
    std::lock_guard<std::mutex> lock(mLog);
    mDevice.push_back(idx);
  }

  std::mutex mLog;
  std::vector<int> mPanel;   // OnParamChange calls
  std::vector<int> mDevice;  // OnParamChange2 calls
};

class IControlTestGraphics : public IGraphics {
 public:
  explicit IControlTestGraphics(IKitBase* plug) : IGraphics(plug, 200, 120, 0) {}

  IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, IRECT* r) override {
    ReleaseMouseCapture();
    ++mMenusShown;
    mMenuRECT = r ? *r : IRECT();
    mMenuTexts.clear();
    mCheckedItem = -1;
    for (int i = 0; i < menu->GetNItems(); ++i) {
      mMenuTexts.push_back(menu->GetItemText(i));
      if (menu->IsItemChecked(i)) mCheckedItem = i;
    }
    if (mChoose < 0) return nullptr;
    menu->mChosenItemIdx = mChoose;
    return menu;
  }
  void CreateTextEntry(IControl* control, IText* style, IRECT* r, const char* text, IParam* param) override {
    ++mEntriesOpened;
    mEntryRECT = r ? *r : IRECT();
  }

  int mChoose = -1;  // the item the "user" picks; -1 cancels
  int mMenusShown = 0;
  int mEntriesOpened = 0;
  IRECT mMenuRECT, mEntryRECT;
  std::vector<std::string> mMenuTexts;
  int mCheckedItem = -1;
};

// A bitmap handle without image data: geometry and frame choice need only its size.
inline IBitmap TestBitmap(int w, int h, int frames) { return IBitmap(nullptr, w, h, frames); }
