// The browsers on a scanned library: clicks through the GUI on the shown layer, picks by the user,
// and a rescan that adds a folder before the others.
#include <gtest/gtest.h>

#include <filesystem>

#include "BankFixtures.h"
#include "BankMenuFixture.h"

using namespace banktest;

namespace {

class BankBrowserLibrary : public ::testing::Test, public BankMenuFixture {
 protected:
  void SetUp() override {
    plug->lib.mDataFolder = data.path();
    for (const char* path : {"Drums/Kits/k1.syx", "Drums/a.syx", "Drums/b.syx", "Pads/c.syx", "d.syx"})
      put(path, fixtures::sysexBank(fixtures::singles(8, false)));
    for (const char* path : {"Multis/Live/m1.syx", "Multis/m2.syx", "m3.syx"})
      put(path, fixtures::sysexBank(std::vector<fixtures::Bytes>(8, fixtures::multi("M"))));
    scan();
    ASSERT_EQ(plug->lib.mSinglesFiles.size(), 5u);
    ASSERT_EQ(plug->lib.mMultisFiles.size(), 3u);
  }
  void put(const std::string& relative, const fixtures::Bytes& bytes) {
    const std::filesystem::path path = std::filesystem::path(data.patches()) / relative;
    std::filesystem::create_directories(path.parent_path());
    fixtures::writeFile(path.string(), bytes);
  }
  void scan() {
    plug->lib.clearLists();
    plug->lib.loadPatchesFromFilesystem(data.patches());
  }
  int indexOf(BankListKind kind, const std::string& fileName) {
    const auto& banks = list(kind);
    for (size_t i = 0; i < banks.size(); ++i)
      if (banks[i]->mFileName == fileName) return static_cast<int>(i);
    return -1;
  }
  // The item indexes that lead to the named folders and bank (the directory listing decides the
  // order of the banks of one folder).
  static std::vector<int> pathTo(BankBrowserMenu* browser, const std::vector<std::string>& names) {
    std::vector<int> path;
    IPopupMenu* menu = &browser->mRootMenu;
    for (const std::string& name : names) {
      int found = -1;
      for (int i = 0; menu && i < menu->GetNItems(); ++i)
        if (name == menu->GetItemText(i)) found = i;
      EXPECT_GE(found, 0) << name;
      if (found < 0) return {};
      path.push_back(found);
      menu = menu->GetItem(found)->GetSubmenu();
    }
    return path;
  }
  // A click through the GUI at a point of the pane's bank name, with a pick by names.
  void clickAt(int x, int y, BankBrowserMenu* browser, const std::vector<std::string>& names) {
    user.PushMenuChoice(pathTo(browser, names));
    IMouseMod mod;
    gui->OnMouseDown(x, y, &mod);
    gui->OnMouseUp(x, y, &mod);
  }

  fixtures::TempDataFolder data;
};

TEST_F(BankBrowserLibrary, ShownBrowsersPickFromTheScannedTree) {
  plug->file(BankPane::kUpper, BankListKind::kSingles) = "b.syx";
  plug->folder(BankPane::kUpper, BankListKind::kSingles) = "Drums";
  BankBrowserMenu* menus[kNumBankMenuRows] = {};
  menus[kUpperSinglesRow] = make(kUpperSinglesRow);
  EXPECT_EQ(plug->lib.mSelectedUpperBank, indexOf(BankListKind::kSingles, "b.syx"));
  // Each browser publishes when it is made, as at start-up: the multi browsers last.
  for (BankMenuRow row : {kLowerSinglesRow, kUpperMultisRow, kLowerMultisRow}) menus[row] = make(row);

  // Singles shown: layers 70 and 71; a click on the upper bank name reaches the upper browser.
  layers[kUpperSinglesRow]->Hide(false);
  layers[kLowerSinglesRow]->Hide(false);
  clickAt(300, 75, menus[kUpperSinglesRow], {"Pads", "c.syx"});
  EXPECT_EQ(plug->file(BankPane::kUpper, BankListKind::kSingles), "c.syx");
  EXPECT_EQ(plug->folder(BankPane::kUpper, BankListKind::kSingles), "Pads");
  EXPECT_EQ(plug->lib.mSelectedUpperBank, indexOf(BankListKind::kSingles, "c.syx"));

  // Multis shown instead: the lower multi browser takes the click on the lower bank name.
  layers[kUpperSinglesRow]->Hide(true);
  layers[kLowerSinglesRow]->Hide(true);
  layers[kUpperMultisRow]->Hide(false);
  layers[kLowerMultisRow]->Hide(false);
  clickAt(300, 290, menus[kLowerMultisRow], {"Multis", "Live", "m1.syx"});
  EXPECT_EQ(plug->file(BankPane::kLower, BankListKind::kMultis), "m1.syx");
  EXPECT_EQ(plug->folder(BankPane::kLower, BankListKind::kMultis), "Live");
  EXPECT_EQ(plug->lib.mSelectedLowerBank, indexOf(BankListKind::kMultis, "m1.syx"));
  EXPECT_EQ(plug->file(BankPane::kUpper, BankListKind::kSingles), "c.syx");
  EXPECT_EQ(plug->refills.back().pane, BankPane::kLower);
}

TEST_F(BankBrowserLibrary, RescanWithANewFirstFolderKeepsTheBankAndNamesTheNewTree) {
  BankBrowserMenu* upper = make(kUpperSinglesRow);
  layers[kUpperSinglesRow]->Hide(false);
  clickAt(300, 75, upper, {"Pads", "c.syx"});

  // A rescan as the plug-in does it: the pane's bank noted, the lists rebuilt, the menus refreshed
  // with 0 and the stored pair.
  plug->noted[0] = BankRef::of(list(BankListKind::kSingles)[static_cast<size_t>(plug->lib.mSelectedUpperBank)]);
  put("Bass/e.syx", fixtures::sysexBank(fixtures::singles(8, false)));
  scan();
  upper->refreshFolderStructure(&plug->lib, plug, 0, 0, false, true, "c.syx", "Pads");
  EXPECT_EQ(plug->lib.mSelectedUpperBank, indexOf(BankListKind::kSingles, "c.syx"));
  EXPECT_EQ(countTicks(*upper), 1);

  clickAt(300, 75, upper, {"Bass", "e.syx"});
  EXPECT_EQ(plug->folder(BankPane::kUpper, BankListKind::kSingles), "Bass");
  EXPECT_EQ(plug->lib.mSelectedUpperBank, indexOf(BankListKind::kSingles, "e.syx"));
}

}  // namespace
