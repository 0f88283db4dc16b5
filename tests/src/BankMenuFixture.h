#pragma once
// A plug-in of the editor's parameter count that is also the bank menus' host, with the GUI in the
// view back end (an open Cocoa view) and a scripted user. The bank menus are made on their layers
// as the plug-in object makes them; the banks come from lists made in memory or from a scan.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ControlLayer.h"
#include "IControl.h"
#include "IGraphicsMac.h"
#include "IKitBase.h"
#include "IParam.h"
#include "IPopupMenuControl.h"
#include "MainThreadQueue.h"
#include "PatchLibrarian.h"
#include "ViewKit.h"
#include "ViewResponder.h"

namespace banktest {

using Chain = std::vector<std::string>;

// The control of a bank-list parameter: records what the plug-in side tells it.
struct BankListControl : IControl {
  explicit BankListControl(IKitBase* plug) : IControl(plug, IRECT(0, 0, 10, 10), -1) {}
  void SetValueFromPlug(double value) override {
    told.push_back(value);
    IControl::SetValueFromPlug(value);
  }
  bool Draw(IGraphics*) override { return true; }
  std::vector<double> told;
};

class BankTestPlug : public IKitBase, public BankSelectionHost {
 public:
  static constexpr int kNumParams = 10465;

  BankTestPlug()
      : IKitBase(kNumParams, "2-2", 0, "Test", "", "Maker", 0x10000, 1, 2, 0, true, true, true, kAPIAU),
        queue([this] { return GetGUI() && GetGUI()->InModalLoop(); }) {
    initialize(0, kNumParams, "2-2", 0, "Test", "", "Maker", 0x10000, 1, 2, 0, true, true, true);
    addNonAutomateParamCount(kNumParams);
    for (int p = bankparams::kCurrentOpenPatchBankL; p < bankparams::kCurrentOpenPatchBankR + 16; ++p)
      GetParam(p)->InitEnum("Open Bank", 0, 1);
    GetParam(bankparams::kPatchSelectionListUpper)->InitEnum("Bank Selection List 1", 0, 1);
    GetParam(bankparams::kPatchSelectionListLower)->InitEnum("Bank Selection List 2", 0, 1);
    lib.mSelectedLowerBank = 0;
  }

  // ---- BankSelectionHost
  SelectionPair bankSelectionPair(BankPane pane, BankListKind kind) override {
    const int row = (pane == BankPane::kLower ? 2 : 0) + (kind == BankListKind::kMultis ? 1 : 0);
    return SelectionPair{&files[row], &folders[row]};
  }
  int bankEditedPart() override { return editedPart; }
  IControl* bankListControl(BankPane pane) override { return controls[static_cast<int>(pane)]; }
  void refillBankGrid(BankPane pane) override {
    refills.push_back({pane, pane == BankPane::kUpper ? lib.mSelectedUpperBank : lib.mSelectedLowerBank});
  }
  const BankRef* notedBank(BankPane pane) override {
    auto& note = noted[static_cast<int>(pane)];
    return note ? &*note : nullptr;
  }
  MainThreadQueue* libraryWorkQueue() override { return &queue; }

  void OnIdle() override { queue.runPending(); }

  // Both pairs of a pane and list kind, as the plug-in object keeps them.
  std::string& file(BankPane pane, BankListKind kind) { return *bankSelectionPair(pane, kind).mFile; }
  std::string& folder(BankPane pane, BankListKind kind) { return *bankSelectionPair(pane, kind).mFolder; }
  double value(int param) { return GetParam(param)->mValue; }

  PatchLibrarian lib;
  std::string files[4], folders[4];  // upper singles, upper multis, lower singles, lower multis
  int editedPart = 0;
  BankListControl* controls[2] = {nullptr, nullptr};
  struct Refill {
    BankPane pane;
    int bank;
  };
  std::vector<Refill> refills;
  std::optional<BankRef> noted[2];
  MainThreadQueue queue;
};

// A bank of the list made in memory: its chain from the Patches folder ("Patches" first) and its
// file name; the folder name is the chain's last element.
inline PatchFile* makeBank(const Chain& chain, const std::string& file) {
  PatchFile* bank = new PatchFile();
  bank->mFolderChain = chain;
  bank->mFileName = file;
  bank->mFolderName = chain.empty() ? "Patches" : chain.back();
  return bank;
}

// "A/B/x.mid" -> chain Patches, A, B and file x.mid; "x.mid" lies in the Patches folder itself.
inline PatchFile* makeBank(const std::string& path) {
  Chain chain{"Patches"};
  std::string rest = path;
  for (size_t slash; (slash = rest.find('/')) != std::string::npos; rest = rest.substr(slash + 1))
    chain.push_back(rest.substr(0, slash));
  return makeBank(chain, rest);
}

// The tree of a browser, one line per menu with items: "n: text, text>m, *ticked" where >m names
// the submenu's menu number.
inline std::string dumpTree(BankBrowserMenu& menu) {
  std::ostringstream out;
  for (int n = 0; n < kBrowserMenuCount; ++n) {
    IPopupMenu* m = menu.menuAt(n);
    if (m->GetNItems() == 0) continue;
    out << n << ":";
    for (int i = 0; i < m->GetNItems(); ++i) {
      out << (i ? ", " : " ") << (m->IsItemChecked(i) ? "*" : "") << m->GetItemText(i);
      if (IPopupMenu* sub = m->GetItem(i)->GetSubmenu()) out << ">" << menu.menuNumber(sub);
    }
    out << "\n";
  }
  return out.str();
}

// "Drums[Kits], Pads[]" with third-level names in braces: "A[B{C, D}, E{F}]".
inline std::string dumpMirror(const BankBrowserMenu& menu) {
  if (menu.mFolderTrees.size() != 1) return "mirrors: " + std::to_string(menu.mFolderTrees.size());
  std::ostringstream out;
  const auto& l1 = menu.mFolderTrees.front()->mSubFolders;
  for (size_t e = 0; e < l1.size(); ++e) {
    out << (e ? ", " : "") << l1[e].mName << "[";
    for (size_t j = 0; j < l1[e].mSubFolders.size(); ++j) {
      const SubFoldersL2& l2 = l1[e].mSubFolders[j];
      out << (j ? ", " : "") << l2.mName;
      if (!l2.mSubFolders.empty()) {
        out << "{";
        for (size_t q = 0; q < l2.mSubFolders.size(); ++q) out << (q ? ", " : "") << l2.mSubFolders[q];
        out << "}";
      }
    }
    out << "]";
  }
  return out.str();
}

inline int countTicks(BankBrowserMenu& menu) {
  int ticks = 0;
  for (int n = 0; n < kBrowserMenuCount; ++n)
    for (int i = 0; i < menu.menuAt(n)->GetNItems(); ++i) ticks += menu.menuAt(n)->IsItemChecked(i);
  return ticks;
}

// The plug-in with its GUI open in a Cocoa view, the two bank-list controls attached, a scripted
// user, and the four browsers made on their layers on demand.
class BankMenuFixture {
 public:
  BankMenuFixture() {
    platform::SetViewResponder(&user);
    plug = new BankTestPlug();
    gui = new IGraphicsMac(plug, 1124, 567, 0);
    gui->SetBundleID("com.Duzidiri.audiounit.Ravazed Editor");
    for (auto*& control : plug->controls) {
      control = new BankListControl(plug);
      gui->AttachControl(control);
    }
    plug->AttachGraphics(gui);
    gui->OpenWindow(nullptr);
  }
  ~BankMenuFixture() {
    delete plug;  // the GUI, its layers and the menus go with it
    platform::SetViewResponder(nullptr);
  }

  std::vector<PatchFile*>& list(BankListKind kind) {
    return kind == BankListKind::kSingles ? plug->lib.mSinglesFiles
           : kind == BankListKind::kMultis ? plug->lib.mMultisFiles
                                           : plug->lib.mCategoryFiles;
  }
  // Replaces the banks of a list with banks made from paths (see makeBank).
  void setList(BankListKind kind, const std::vector<std::string>& paths) {
    for (PatchFile* bank : list(kind)) delete bank;
    list(kind).clear();
    for (const std::string& path : paths) list(kind).push_back(makeBank(path));
  }
  // Gives both bank-list parameters the range 0..max.
  void setBankRange(int max) {
    for (int p : {bankparams::kPatchSelectionListUpper, bankparams::kPatchSelectionListLower})
      plug->GetParam(p)->mMax = max;
  }

  // Makes the browser of a row on a layer of its own, attached and hidden, as the plug-in does.
  BankBrowserMenu* make(BankMenuRow row) {
    const BankMenuBinding& b = kBankMenuBindings[row];
    ControlLayer* layer = new ControlLayer(b.mLayerId, b.mLayerName);
    BankBrowserMenu* menu = nullptr;
    switch (row) {
      case kUpperSinglesRow: menu = new LeftPatchPopupMenu(plug, &plug->lib, b.mRect, plug); break;
      case kLowerSinglesRow: menu = new RightPatchPopupMenu(plug, &plug->lib, b.mRect, plug); break;
      case kUpperMultisRow: menu = new LeftPerfPopupMenu(plug, &plug->lib, b.mRect, plug); break;
      default: menu = new RightPerfPopupMenu(plug, &plug->lib, b.mRect, plug); break;
    }
    layer->mControls.push_back(menu);
    gui->AttachLayer(layer);
    layer->Hide(true);
    layers[row] = layer;
    return menu;
  }

  // A click on the browser, answered by the scripted user with a pick (a path of item indexes)
  // or, with an empty path, a cancel.
  void click(BankBrowserMenu* menu, std::vector<int> path) {
    if (path.empty()) user.PushMenuCancel();
    else user.PushMenuChoice(path);
    IMouseMod mod;
    menu->OnMouseDown(menu->mRECT.L + 1, menu->mRECT.T + 1, &mod);
  }

  platform::ScriptedResponder user;
  BankTestPlug* plug = nullptr;
  IGraphicsMac* gui = nullptr;
  ControlLayer* layers[kNumBankMenuRows] = {};
};

}  // namespace banktest
