#pragma once
// The librarian's menu controls: the four bank browsers (upper and lower pane, singles and
// multis), the category bank menu, the bank edit menu and the two slot context menus. Each is an
// IControl over a small rectangle of the panel that keeps the plug-in and the librarian; the
// plug-in object appends the browsers and the two main menus to layers 70 to 75 of its own.
//
// For now these are stand-ins holding what the plug-in object calls: the constructors and fields,
// and a refresh and an item build that do nothing. The bank browsers and the librarian menus
// replace them.
#include <string>

#include "IControl.h"

class IKitBase;
class Ravazed;
class PatchLibrarian;

// What every library menu control keeps. Draws nothing (the panel shows through).
class LibraryMenuControl : public IControl {
 public:
  LibraryMenuControl(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed);
  bool Draw(IGraphics* graphics) override { return true; }

  Ravazed* mRavazed;          // the same object as mPlug
  PatchLibrarian* mLibrarian;  // not owned
};

// A bank browser or the category menu: rebuilds itself from the librarian's lists, selects the
// bank of (fileName, folderName) and publishes its index. The stand-in does nothing and returns
// true.
class BankBrowserControl : public LibraryMenuControl {
 public:
  using LibraryMenuControl::LibraryMenuControl;
  bool refreshFolderStructure(PatchLibrarian* librarian, Ravazed* plug, int selection, int, bool, bool,
                              std::string fileName, std::string folderName);
};

// Upper pane, singles (layer 70).
class LeftPatchPopupMenu : public BankBrowserControl {
 public:
  LeftPatchPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed);
};

// Lower pane, singles (layer 71).
class RightPatchPopupMenu : public BankBrowserControl {
 public:
  RightPatchPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed);
};

// Upper pane, multis (layer 72).
class LeftPerfPopupMenu : public BankBrowserControl {
 public:
  LeftPerfPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed);
};

// Lower pane, multis (layer 73).
class RightPerfPopupMenu : public BankBrowserControl {
 public:
  RightPerfPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed);
};

// Lower pane, category banks (layer 75).
class RightCategoryPopupMenu : public BankBrowserControl {
 public:
  RightCategoryPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed);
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
