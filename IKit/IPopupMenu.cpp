/*
 * Implements the popup-menu model: each item keeps its own copy of its text and a flag word
 * changed one bit at a time, and the menu owns its item pointers and deletes them in Clear and in
 * its destructor. Every index lookup goes through GetItem, which returns null outside the list, so
 * the text and check helpers fall back to "" or false.
 */
#include "IPopupMenu.h"

#include <cstdio>

IPopupMenuItem::IPopupMenuItem(const char* text, int flags, IPopupMenu* submenu)
    : mText(text ? text : ""), mSubmenu(submenu), mFlags(flags) {}

IPopupMenuItem::IPopupMenuItem(const char* text, IPopupMenu* submenu)
    : IPopupMenuItem(text, kNoFlags, submenu) {}

// Sets or clears one flag bit and keeps the others; SetEnabled passes the inverse because the
// stored bit marks an item as disabled.
static int SetFlag(int flags, int flag, bool on) { return on ? (flags | flag) : (flags & ~flag); }

void IPopupMenuItem::SetChecked(bool checked) { mFlags = SetFlag(mFlags, kChecked, checked); }
void IPopupMenuItem::SetEnabled(bool enabled) { mFlags = SetFlag(mFlags, kDisabled, !enabled); }
void IPopupMenuItem::SetTitle(bool title) { mFlags = SetFlag(mFlags, kTitle, title); }

IPopupMenu::IPopupMenu() : mPrefix(kNoPrefix), mChosenItemIdx(-1) {}

IPopupMenu::~IPopupMenu() { Clear(); }

void IPopupMenu::Clear() {
  // Each item is deleted before its pointer leaves the vector; submenu pointers are not followed,
  // so a submenu outlives this menu.
  while (!mItems.empty()) {
    delete mItems.back();
    mItems.pop_back();
  }
}

IPopupMenuItem* IPopupMenu::AddItem(IPopupMenuItem* item, int index) {
  const int n = GetNItems();
  // With three items, index -1 or 5 appends, -2 puts the item first, and 1 places it before the
  // old second item.
  if (index == -1 || index >= n) {
    mItems.push_back(item);
  } else if (index < 0) {
    mItems.insert(mItems.begin(), item);
  } else {
    mItems.insert(mItems.begin() + index, item);
  }
  return item;
}

IPopupMenuItem* IPopupMenu::AddItem(const char* text, int index, int flags) {
  return AddItem(new IPopupMenuItem(text, flags), index);
}

IPopupMenuItem* IPopupMenu::AddItem(const char* text, int index, IPopupMenu* submenu) {
  return AddItem(new IPopupMenuItem(text, submenu), index);
}

IPopupMenuItem* IPopupMenu::AddItem(const char* text, IPopupMenu* submenu) {
  return AddItem(new IPopupMenuItem(text, submenu), -1);
}

IPopupMenuItem* IPopupMenu::AddSeparator(int index) {
  return AddItem(new IPopupMenuItem("", IPopupMenuItem::kSeparator), index);
}

IPopupMenuItem* IPopupMenu::GetItem(int index) const {
  if (index < 0 || index >= GetNItems()) return nullptr;
  return mItems[index];
}

const char* IPopupMenu::GetItemText(int index) const {
  IPopupMenuItem* item = GetItem(index);
  return item ? item->GetText() : "";
}

void IPopupMenu::SetPrefix(int prefix) {
  // The range check keeps mPrefix a valid index into the format table of GetShownItemText.
  if (prefix >= kNoPrefix && prefix <= kPrefix003) mPrefix = prefix;
}

std::string IPopupMenu::GetShownItemText(int index) const {
  static const char* const kFormats[] = {"", "%1d: ", "%02d: ", "%03d: "};
  std::string shown;
  if (mPrefix > kNoPrefix && mPrefix <= kPrefix003) {
    char number[32];
    // Numbering counts from 1: with kPrefix02, index 4 gives "05: " before the item text.
    std::snprintf(number, sizeof(number), kFormats[mPrefix], index + 1);
    shown = number;
  }
  return shown + GetItemText(index);
}

bool IPopupMenu::CheckItem(int index, bool checked) {
  IPopupMenuItem* item = GetItem(index);
  if (!item) return false;
  item->SetChecked(checked);
  return true;
}

void IPopupMenu::CheckItemAlone(int index) {
  // Every item is rewritten, so an index outside the list unticks them all.
  for (int i = 0; i < GetNItems(); ++i) mItems[i]->SetChecked(i == index);
}

bool IPopupMenu::IsItemChecked(int index) const {
  IPopupMenuItem* item = GetItem(index);
  return item && item->GetChecked();
}
