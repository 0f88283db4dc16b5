#pragma once
// The librarian's menu controls: the four bank browsers (upper and lower pane, singles and
// multis) and the category bank menu, on the bank menus' base (BankPopupMenu.h); the bank edit
// menu and the two slot context menus, on LibraryMenuControl. Each is an IControl over a small
// rectangle of the panel that keeps the plug-in and the librarian; the plug-in object appends the
// browsers and the two main menus to layers 70 to 75 of its own.
//
// Still stand-ins, holding what the plug-in object calls: the category bank menu (an empty tree
// that publishes the caller's selection), the bank edit menu and the slot context menus.
#include <string>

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
  bool Draw(IGraphics* graphics) override { return true; }

  Ravazed* mRavazed;          // the same object as mPlug
  PatchLibrarian* mLibrarian;  // not owned
};

// Lower pane, category banks (layer 75): the bank menus' base with the category row. The stand-in
// shows an empty tree and publishes the caller's selection.
class RightCategoryPopupMenu : public BankPopupMenu {
 public:
  RightCategoryPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, BankSelectionHost* ravazed);

  IPopupMenu mRootMenu;

 protected:
  int rebuildTree(int selection, const std::string& file, const std::string& folder) override;
  Pick resolvePick(IPopupMenu* menu, int item) override { return Pick(); }
  IPopupMenu* rootMenu() override { return &mRootMenu; }
  void clearTicks() override { mRootMenu.CheckItemAlone(-1); }
};

// The librarian's main menu (layer 74); builds its items at once. The stand-in builds none.
class BankEditPopupMenu : public LibraryMenuControl {
 public:
  BankEditPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed);
  void AddMenuItemsIn(Ravazed* plug);
};

// The upper slot's context menu, made for one click. The stand-in shows nothing.
class FileEditPopupMenu : public LibraryMenuControl {
 public:
  FileEditPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed);
  void doPopupMenu(Ravazed* plug, int x, int y);
};

// The lower slot's context menu (Copy), made for one click. The stand-in shows nothing.
class FileCopyPopupMenu : public LibraryMenuControl {
 public:
  FileCopyPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed);
  void doPopupMenu(Ravazed* plug, int x, int y);
};
