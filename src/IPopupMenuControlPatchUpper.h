#pragma once
// The bank browser engine and the upper singles browser.
//
// A bank browser shows a bank list of the library as a tree of 421 popup menus that mirrors the
// folders under the Patches folder, numbered in declaration order:
//   0           mRootMenu         banks of the Patches folder itself and first-level folder entries
//   1..20       mL1Menus[p]       first-level folder at root position p: its banks, its second-level
//                                 folder entries
//   21..220     mL2Menus[p][j]    second-level folder j of that first-level folder: its banks, its
//                                 third-level folder entries
//   221..420    mL3Menus[p][k]    the k-th third-level folder met under that first-level folder
// Limits: 20 root positions hold folder entries (banks of the Patches folder itself take root
// positions too, and have no limit), 10 second-level and 10 third-level folders per first-level
// folder, three folder levels; what lies beyond is left out without a message. Items keep list
// order, never sorted.
//
// The four browsers (upper and lower pane, singles and multis) are one engine, BankBrowserMenu,
// behind four named classes, each with its row of the bindings table (BankPopupMenu.h).
#include <memory>
#include <string>
#include <vector>

#include "BankPopupMenu.h"
#include "IPopupMenu.h"

// ---- The folder mirror ----
// The folder names of one tree in the order the refresh met them, so that a menu can be turned
// back into a folder name: first-level entry e names the menu of root position e, its
// second-level entry j names mL2Menus[e][j], and its second-level entries list their third-level
// folder names. Entries are held by value and copied in.
struct SubFoldersL2 {
  SubFoldersL2() { mName = ""; }
  std::string mName;                     // empty for a first-level folder first met by its own bank
  std::vector<std::string> mSubFolders;  // third-level folder names
};

struct SubFoldersL1 {
  std::string mName;
  std::vector<SubFoldersL2> mSubFolders;
};

struct MainFolder {
  std::vector<SubFoldersL1> mSubFolders;
  std::string mName;  // always empty
};

constexpr int kMaxL1Folders = 20;
constexpr int kMaxL2Folders = 10;
constexpr int kMaxL3Folders = 10;
constexpr int kBrowserMenuCount = 1 + kMaxL1Folders * (1 + kMaxL2Folders + kMaxL3Folders);  // 421

class BankBrowserMenu : public BankPopupMenu {
 public:
  // Makes the 421 empty menus and builds the first tree at once from the stored pair of the
  // binding (refreshFolderStructure with mSelection 0, 0, false, true), which publishes.
  BankBrowserMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, BankSelectionHost* ravazed,
                  const BankMenuBinding& binding);
  // Deletes the mirror, then the menus with their items; publishes nothing.
  ~BankBrowserMenu() override;

  // Menu number n (0..420), or null outside.
  IPopupMenu* menuAt(int number);
  // The number of a member menu, or -1 for any other menu.
  int menuNumber(const IPopupMenu* menu) const;
  // The list index of the bank that item i of menu n stands for; -1 for a folder entry or an item
  // that does not exist.
  int itemBank(int number, int item) const;

  // The mirror of the tree now shown: exactly one from the first refresh on; owned.
  std::vector<MainFolder*> mFolderTrees;
  IPopupMenu mRootMenu;
  IPopupMenu mL1Menus[kMaxL1Folders];
  IPopupMenu mL2Menus[kMaxL1Folders][kMaxL2Folders];
  IPopupMenu mL3Menus[kMaxL1Folders][kMaxL3Folders];

 protected:
  // The refresh: one walk of the list (IPopupMenuControlPatchUpperRefresh.cpp).
  int rebuildTree(int selection, const std::string& file, const std::string& folder) override;
  Pick resolvePick(IPopupMenu* menu, int item) override;
  IPopupMenu* rootMenu() override { return &mRootMenu; }
  void clearTicks() override;

 private:
  // The name of the folder whose banks menu n lists, read from the mirror; false when the mirror
  // has no entry there.
  bool folderOfMenu(int number, std::string* folder) const;

  // Beside each menu's items: the list index of the bank of each item, -1 for folder entries.
  std::vector<int> mItemBanks[kBrowserMenuCount];
  // Mirror entry of the first-level folder at each root position, -1 for none.
  int mL1Owners[kMaxL1Folders];
  // Third-level menu k of root position p: second-level entry and name index in the mirror.
  struct L3Owner {
    int l2 = -1;
    int name = -1;
  };
  L3Owner mL3Owners[kMaxL1Folders][kMaxL3Folders];
};

// The browser of the upper pane's single banks: layer 70 "LeftPatchPopupMenu", rectangle (283, 68,
// 652, 82), PatchLibrarian::mSinglesFiles, the upper singles pair, publishing to
// kPatchSelectionListUpper, its control, PatchLibrarian::mSelectedUpperBank and, on a refresh,
// kCurrentOpenPatchBankL + the edited part.
class LeftPatchPopupMenu : public BankBrowserMenu {
 public:
  LeftPatchPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, BankSelectionHost* ravazed);
  ~LeftPatchPopupMenu() override;
};
