// The category bank menu on the bank menus' base: its tree, the refresh's tick and publishing, picks
// and cancels through the view and the scripted user.
#include "BankMenuFixture.h"

namespace {

using namespace banktest;
using namespace bankparams;

// Each helper works on plug->lib.mCategoryFiles, from which the menu's tree is built; clicks go
// through the fixture's GUI and scripted user, so a pick takes the same path as a real press and
// release.
class CategoryMenu : public ::testing::Test, protected BankMenuFixture {
 protected:
  // A category bank: (file, folder) as the category builder names them.
  void setCategories(const std::vector<std::pair<std::string, std::string>>& banks) {
    // The list holds owning raw pointers here, so each old bank is deleted before the list is
    // cleared; the banks are made from an empty Chain and carry only their file name.
    for (PatchFile* bank : plug->lib.mCategoryFiles) delete bank;
    plug->lib.mCategoryFiles.clear();
    for (const auto& [file, folder] : banks) plug->lib.mCategoryFiles.push_back(makeBank(Chain{}, file));
    // Folder names are set in a second pass by index, so banks[i] gives both the file and the
    // folder of mCategoryFiles[i].
    for (size_t i = 0; i < banks.size(); ++i) plug->lib.mCategoryFiles[i]->mFolderName = banks[i].second;
  }
  RightCategoryPopupMenu* make() {
    const BankMenuBinding& b = kBankMenuBindings[kCategoryRow];
    ControlLayer* layer = new ControlLayer(b.mLayerId, b.mLayerName);
    // The constructor already builds the tree and publishes the selection, which the first test
    // checks without calling refreshFolderStructure.
    auto* menu = new RightCategoryPopupMenu(plug, &plug->lib, b.mRect, plug);
    layer->mControls.push_back(menu);
    // The layer is attached and shown so that a mouse event inside the menu's rectangle reaches
    // the menu in click().
    gui->AttachLayer(layer);
    layer->Hide(false);
    return menu;
  }
  static std::vector<std::string> texts(const IPopupMenu& menu) {
    std::vector<std::string> out;
    for (int i = 0; i < menu.GetNItems(); ++i) out.push_back(menu.GetItemText(i));
    return out;
  }
  // An empty path queues a cancel; otherwise the path holds item indices from the root, so {1, 0}
  // is the second folder's first bank. The queued answer is taken when the press and release open
  // the menu.
  void click(RightCategoryPopupMenu* menu, std::vector<int> path) {
    if (path.empty()) user.PushMenuCancel();
    else user.PushMenuChoice(path);
    IMouseMod mod;
    gui->OnMouseDown(menu->mRECT.L + 1, menu->mRECT.T + 1, &mod);
    gui->OnMouseUp(menu->mRECT.L + 1, menu->mRECT.T + 1, &mod);
  }
  // References, so a test can store the lower pane's file and folder before make() and read what a
  // pick wrote.
  std::string& lowerFile() { return plug->file(BankPane::kLower, BankListKind::kSingles); }
  std::string& lowerFolder() { return plug->folder(BankPane::kLower, BankListKind::kSingles); }
};

TEST_F(CategoryMenu, OneEntryPerCategoryAndTheRefreshTicksAndPublishesTheStoredBank) {
  setCategories({{"Leads 1", "Leads"}, {"Leads 2", "Leads"}, {"Bass 1", "Bass"}});
  setBankRange(2);
  plug->editedPart = 4;
  lowerFile() = "Leads 2";
  lowerFolder() = "Leads";
  RightCategoryPopupMenu* menu = make();

  // Folders appear in the order their first bank appears in the list, not sorted: Leads before
  // Bass.
  EXPECT_EQ(texts(menu->mRootMenu), (std::vector<std::string>{"Leads", "Bass"}));
  EXPECT_EQ(menu->mRootMenu.GetItem(0)->GetSubmenu(), &menu->mFolderMenus[0]);
  EXPECT_EQ(menu->mRootMenu.GetItem(1)->GetSubmenu(), &menu->mFolderMenus[1]);
  EXPECT_EQ(texts(menu->mFolderMenus[0]), (std::vector<std::string>{"Leads 1", "Leads 2"}));
  EXPECT_EQ(texts(menu->mFolderMenus[1]), (std::vector<std::string>{"Bass 1"}));
  EXPECT_TRUE(menu->mFolderMenus[0].IsItemChecked(1));
  EXPECT_FALSE(menu->mFolderMenus[0].IsItemChecked(0));
  // The stored pair Leads 2/Leads matches mCategoryFiles[1], so 1 reaches the selection parameter,
  // control 1, the lower bank and, since part 4 is edited, that part's open-bank parameter.
  EXPECT_EQ(plug->value(kPatchSelectionListLower), 1);
  EXPECT_EQ(plug->controls[1]->told.back(), 1);
  EXPECT_EQ(plug->lib.mSelectedLowerBank, 1);
  EXPECT_EQ(plug->value(kCurrentOpenPatchBankR + 4), 1);

  // A pair that names no bank: nothing ticked, the caller's selection published.
  menu->refreshFolderStructure(&plug->lib, plug, 2, 0, false, true, "Pads 1", "Pad");
  // The root items are checked too, so no folder is marked either.
  for (const IPopupMenu* m : {&menu->mRootMenu, &menu->mFolderMenus[0], &menu->mFolderMenus[1]})
    for (int i = 0; i < m->GetNItems(); ++i) EXPECT_FALSE(m->IsItemChecked(i));
  EXPECT_EQ(plug->lib.mSelectedLowerBank, 2);

  // A refresh after the categories changed shows the new ones only; the per-part copy only for an
  // edited part 0..15.
  setCategories({{"Bass 1", "Bass"}, {"Bass 2", "Bass"}, {"Pad 1", "Pad"}});
  plug->editedPart = 40;
  // Pad 1/Pad matches mCategoryFiles[2], so 2 is kept even though 0 is passed; with part 40 the
  // part's parameter keeps the 1 it had.
  menu->refreshFolderStructure(&plug->lib, plug, 0, 0, false, true, "Pad 1", "Pad");
  EXPECT_EQ(texts(menu->mRootMenu), (std::vector<std::string>{"Bass", "Pad"}));
  EXPECT_EQ(texts(menu->mFolderMenus[0]), (std::vector<std::string>{"Bass 1", "Bass 2"}));
  EXPECT_EQ(texts(menu->mFolderMenus[1]), (std::vector<std::string>{"Pad 1"}));
  EXPECT_TRUE(menu->mFolderMenus[1].IsItemChecked(0));
  EXPECT_EQ(menu->mFolderNames, (std::vector<std::string>{"Bass", "Pad"}));
  EXPECT_EQ(plug->lib.mSelectedLowerBank, 2);
  EXPECT_EQ(plug->value(kCurrentOpenPatchBankR + 4), 1);
}

TEST_F(CategoryMenu, APickBecomesTheLowerBankAndACancelOrAStaleItemRepublishesTheCurrentOne) {
  setCategories({{"Leads 1", "Leads"}, {"Leads 2", "Leads"}, {"Bass 1", "Bass"}});
  setBankRange(2);
  RightCategoryPopupMenu* menu = make();
  // Cleared after make() so that only the clicks' refills are counted.
  plug->refills.clear();

  click(menu, {1, 0});  // Bass > Bass 1
  EXPECT_EQ(lowerFile(), "Bass 1");
  EXPECT_EQ(lowerFolder(), "Bass");
  EXPECT_EQ(plug->lib.mSelectedLowerBank, 2);
  EXPECT_EQ(plug->value(kPatchSelectionListLower), 2);
  EXPECT_EQ(plug->controls[1]->told.back(), 2);
  ASSERT_EQ(plug->refills.size(), 1u);
  EXPECT_EQ(plug->refills[0].bank, 2);
  EXPECT_TRUE(menu->mFolderMenus[1].IsItemChecked(0));
  EXPECT_EQ(user.shownMenus.at(0), (std::vector<std::string>{"Leads", "Bass"}));

  // A cancel still asks for one refill and leaves bank 2 selected.
  click(menu, {});
  EXPECT_EQ(plug->lib.mSelectedLowerBank, 2);
  EXPECT_EQ(plug->refills.size(), 2u);

  // The list changed since the tree was built: the item names no bank, which counts as a cancel
  // (the item's own index, 1, is never published).
  setCategories({{"Leads 1", "Leads"}, {"Bass 1", "Bass"}, {"Bass 2", "Bass"}});
  click(menu, {0, 1});  // Leads > Leads 2
  EXPECT_EQ(plug->lib.mSelectedLowerBank, 2);
  EXPECT_EQ(lowerFile(), "Bass 1");
  EXPECT_TRUE(menu->mFolderMenus[1].IsItemChecked(0));
}

// 25 categories plus one bank whose folder is Patches, which goes straight into the root instead
// of a folder menu.
TEST_F(CategoryMenu, AtMost22FolderMenusAndRootBanksInTheRoot) {
  std::vector<std::pair<std::string, std::string>> banks;
  for (int c = 0; c < 25; ++c) banks.push_back({"Cat" + std::to_string(c) + " 1", "Cat" + std::to_string(c)});
  banks.push_back({"Loose.syx", "Patches"});
  setCategories(banks);
  setBankRange(30);
  lowerFile() = "Cat24 1";
  lowerFolder() = "Cat24";
  RightCategoryPopupMenu* menu = make();
  // Only Cat0 to Cat21 get folder menus; the root holds those 22 folders and then Loose.syx at
  // index 22.
  EXPECT_EQ(menu->mFolderNames.size(), 22u);
  EXPECT_EQ(menu->mRootMenu.GetNItems(), 23);
  EXPECT_STREQ(menu->mRootMenu.GetItemText(22), "Loose.syx");
  EXPECT_EQ(plug->lib.mSelectedLowerBank, 0);  // the bank left out is not selected

  // Item 22 is Loose.syx, the bank at list index 25.
  click(menu, {22});
  EXPECT_EQ(plug->lib.mSelectedLowerBank, 25);
  EXPECT_EQ(lowerFolder(), "Patches");
}

}  // namespace
