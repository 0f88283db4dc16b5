#pragma once
// The librarian's menu controls: the four bank browsers (upper and lower pane, singles and
// multis) and the category bank menu, on the bank menus' base (BankPopupMenu.h); the bank edit
// menu and the two slot context menus, on LibraryMenuControl. Each is an IControl over a small
// rectangle of the panel that keeps the plug-in and the librarian; the plug-in object appends the
// browsers and the two main menus to layers 70 to 75 of its own and makes a slot context menu at
// each right click in the slot view.
//
// Every menu is shown through IGraphics::CreateIPopupMenu; while it is open (and while a file
// dialog of one of its actions is open) library work asked for on other threads waits. A choice
// that starts a transfer job goes through the device manager's one start operation, so a choice
// made while a transfer runs does nothing. No item stays ticked after a choice or a cancel.
#include <string>
#include <vector>

#include "BankPopupMenu.h"
#include "IControl.h"
#include "IPopupMenu.h"
#include "IPopupMenuControlMultiLower.h"
#include "IPopupMenuControlMultiUpper.h"
#include "IPopupMenuControlPatchLower.h"
#include "IPopupMenuControlPatchUpper.h"

class IKitBase;
class Ravazed;
class PatchLibrarian;

// What the bank edit menu and the slot context menus keep. Draws nothing (the panel shows through).
class LibraryMenuControl : public IControl {
 public:
  LibraryMenuControl(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed);
  // Fills the rectangle with the transparent colour.
  bool Draw(IGraphics* graphics) override;

  Ravazed* mRavazed;           // the same object as mPlug
  PatchLibrarian* mLibrarian;  // not owned; not used by the menus
};

// ---- Lower pane, category banks (layer 75) ----
// The category banks of the library as a two-level tree: the root holds one entry per category
// (the banks' folder name), in list order, each with its folder menu of that category's banks
// (Leads 1, Leads 2, ...); a bank whose folder is "Patches" sits in the root itself. At most 22
// folder menus: the banks of any further folder are left out. A pick publishes the bank to the
// lower bank-list parameter, its control, the librarian's selected lower bank and the lower grid;
// a pick that names no bank of the list counts as a cancel (the current bank is published again).
constexpr int kCategoryFolderMenus = 22;

class RightCategoryPopupMenu : public BankPopupMenu {
 public:
  // Builds the tree at once from the lower singles pair and publishes (the refresh).
  RightCategoryPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, BankSelectionHost* ravazed);
  ~RightCategoryPopupMenu() override;

  std::vector<std::string> mFolderNames;  // element k names folder menu k
  IPopupMenu mRootMenu;
  IPopupMenu mFolderMenus[kCategoryFolderMenus];

 protected:
  // Rebuilds the 23 menus from the category list in list order and ticks the bank of (file,
  // folder); returns its index, or selection when no bank matches.
  int rebuildTree(int selection, const std::string& file, const std::string& folder) override;
  // The first bank of the list with the item's text and the folder of its menu.
  Pick resolvePick(IPopupMenu* menu, int item) override;
  IPopupMenu* rootMenu() override { return &mRootMenu; }
  void clearTicks() override;
};

// ---- The librarian's main menu (layer 74) ----
// Device transfers (requests into the editor or the librarian, stores, sync, push), file actions
// on the upper pane's bank (save, save as, import), the folder rescan and the about window. The
// tree depends on the singles/multis mode of its last build:
//   "Request Patch Data" / "Request Multi Data" >, separator, "Store Patch Data" / "Store Multi
//   Data" >, separator, "Sync Current Data from HW", "Push Current Arrangement to HW", separator,
//   "Save (Overwrite current bank)", "Save As..." >, separator, "Import..." >, "Refresh Folders",
//   separator, "About...".
// Requests and stores into the selected upper slot do nothing while no upper slot is selected
// (0..127). The file actions and "Refresh Folders" do nothing while a transfer runs; "Refresh
// Folders" shows "Save bank or Discard changes!" and does nothing while the upper bank has unsaved
// edits.
class BankEditPopupMenu : public LibraryMenuControl {
 public:
  enum class Action {
    kNone,                // a separator or an entry that only opens a submenu
    kPartToEditor,        // "from Active Slot to Plug-in GUI": job 8, the edited part
    kEditBufferToSlot,    // "from Active Slot to Librarian": job 11 from the edit buffer
    kProgramToSlot,       // "from Selected Program Slot": job 11 from a device program
    kBankToLibrarian,     // "All Patches from Selected Bank": job 12
    kMultiToEditor,       // "from Temp Buffer to Plug-in GUI": job 7 into the editor
    kMultiEditToSlot,     // "from Temp Buffer to Librarian": job 7 into the librarian
    kMultiProgramToSlot,  // "from selected Program Slot": job 9
    kMultiBankToLibrarian,  // "All Multis from Selected Bank": job 10
    kStoreSlot,           // "To Currently Selected Slot & Bank"
    kStoreBank,           // "All Patches / Multis from Current Bank"
    kSync,                // job 7 into the editor
    kPush,                // job 0 (TI) or 1 (classic), only with an output port
    kSave,
    kSaveAsMidi,
    kSaveAsMvr,
    kImportMidi,
    kImportSysEx,
    kRefreshFolders,
    kAbout,
  };

  // Covers rect; builds the items at once for the plug-in's mode.
  BankEditPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed);
  // Empties the seven menus and builds the tree for plug's current mMultiMode; the other mode's
  // two submenus stay empty.
  void AddMenuItemsIn(Ravazed* plug);
  // Shows the tree at the control rectangle and carries out the choice. A choice in a singles
  // submenu counts only in singles mode, one in the multi store submenu only in multi mode.
  void doPopupMenu(Ravazed* plug);
  // Any button: the library work that waits runs, then the menu.
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  // The action of item i of one of the seven menus; kNone for anything else.
  Action actionOf(const IPopupMenu* menu, int item) const;
  // Carries out one action as a choice of it does.
  void perform(Action action);

  IPopupMenu mRootMenu;
  IPopupMenu mRequestSinglesMenu;
  IPopupMenu mRequestMultisMenu;
  IPopupMenu mStoreSinglesMenu;
  IPopupMenu mStoreMultisMenu;
  IPopupMenu mSaveAsMenu;
  IPopupMenu mImportMenu;

 private:
  static constexpr int kMenus = 7;
  IPopupMenu* menu(int n);
  int menuIndex(const IPopupMenu* menu) const;
  // Beside each menu's items: what each does.
  std::vector<Action> mActions[kMenus];
};

// ---- The slot context menus: one object per right click in the slot view ----
// The upper slot's menu: "Paste", separator, "Rename", separator, "Initialize", "Request" >
// ("Temp from Hardware", "Program by Slot"). Initialize and the requests fill the librarian's
// selected upper slot and do nothing while it is outside 0..127 or a transfer runs.
class FileEditPopupMenu : public LibraryMenuControl {
 public:
  // rect is the click point; the items are made at once.
  FileEditPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed);
  // Shows the menu at the click point and carries out the choice; (x, y) is where Paste lands.
  void doPopupMenu(Ravazed* plug, int x, int y);
  void OnMouseDown(int x, int y, IMouseMod* mod) override { doPopupMenu(mRavazed, x, y); }

  IPopupMenu mRootMenu;
  IPopupMenu mRequestMenu;
};

// The lower slot's (or no slot's) menu: "Copy".
class FileCopyPopupMenu : public LibraryMenuControl {
 public:
  FileCopyPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed);
  // Shows the menu at the click point; Copy makes the lower cell at (x, y) the copy source.
  void doPopupMenu(Ravazed* plug, int x, int y);
  void OnMouseDown(int x, int y, IMouseMod* mod) override { doPopupMenu(mRavazed, x, y); }

  IPopupMenu mRootMenu;
};
