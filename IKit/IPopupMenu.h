#pragma once
// The popup-menu model: a list of items with texts, flags and optional submenus, independent of the
// windowing system. The back end shows it modally and writes the chosen index into the menu that
// held the chosen item.
#include <string>
#include <vector>

class IPopupMenu;

class IPopupMenuItem {
 public:
  enum Flags {
    kNoFlags = 0,
    kDisabled = 1,   // cannot be chosen
    kTitle = 2,      // shown indented
    kChecked = 4,    // shown with a tick
    kSeparator = 8,  // a separator line whatever its text
  };

  IPopupMenuItem(const char* text, int flags = kNoFlags, IPopupMenu* submenu = nullptr);
  IPopupMenuItem(const char* text, IPopupMenu* submenu);

  // Empty for a separator or an item made without text.
  const char* GetText() const { return mText.c_str(); }
  void SetText(const char* text) { mText = text ? text : ""; }

  // Not owned by the item.
  IPopupMenu* GetSubmenu() const { return mSubmenu; }
  void SetSubmenu(IPopupMenu* submenu) { mSubmenu = submenu; }

  int GetFlags() const { return mFlags; }
  bool GetEnabled() const { return !(mFlags & kDisabled); }
  bool GetChecked() const { return (mFlags & kChecked) != 0; }
  bool GetIsTitle() const { return (mFlags & kTitle) != 0; }
  bool GetIsSeparator() const { return (mFlags & kSeparator) != 0; }

  void SetChecked(bool checked);
  void SetEnabled(bool enabled);
  void SetTitle(bool title);

  std::string mText;
  IPopupMenu* mSubmenu;
  int mFlags;
};

class IPopupMenu {
 public:
  // Numbering of the shown item texts, applied by the back end to the position counted from 1.
  enum Prefix { kNoPrefix = 0, kPrefix1 = 1, kPrefix02 = 2, kPrefix003 = 3 };

  IPopupMenu();
  // Deletes the items, last to first; never a submenu (whoever made it keeps it).
  ~IPopupMenu();
  IPopupMenu(const IPopupMenu&) = delete;
  IPopupMenu& operator=(const IPopupMenu&) = delete;

  // Insertion: -1 or an index at or beyond the item count appends, any other negative index puts
  // the item first, otherwise the items from index on move back by one. The menu takes the item.
  IPopupMenuItem* AddItem(IPopupMenuItem* item, int index = -1);
  IPopupMenuItem* AddItem(const char* text, int index = -1, int flags = IPopupMenuItem::kNoFlags);
  IPopupMenuItem* AddItem(const char* text, int index, IPopupMenu* submenu);
  IPopupMenuItem* AddItem(const char* text, IPopupMenu* submenu);
  IPopupMenuItem* AddSeparator(int index = -1);

  // Deletes every item, last to first; the submenus stay. The chosen index and prefix are kept.
  void Clear();

  int GetNItems() const { return static_cast<int>(mItems.size()); }
  // None when the index is outside the list.
  IPopupMenuItem* GetItem(int index) const;
  // "" for an item without text. The index must name an item; an index outside the list also
  // gives "" rather than reading past the list.
  const char* GetItemText(int index) const;

  int GetPrefix() const { return mPrefix; }
  // Only 0 to 3 are taken; any other value leaves the prefix unchanged.
  void SetPrefix(int prefix);
  // The shown text of the item: the prefix numbering followed by the item's text.
  std::string GetShownItemText(int index) const;

  int GetChosenItemIdx() const { return mChosenItemIdx; }
  void SetChosenItemIdx(int index) { mChosenItemIdx = index; }

  // False when the index is outside the list.
  bool CheckItem(int index, bool checked);
  // Ticks the item at index and unticks every other item of this menu (not of its submenus); an
  // index outside the list unticks every item.
  void CheckItemAlone(int index);
  bool IsItemChecked(int index) const;

  std::vector<IPopupMenuItem*> mItems;  // owned, in display order
  int mPrefix;
  int mChosenItemIdx;
};
