/*
 * Menus and items here are reference counted: a menu retains each item added to it and releases
 * them all when deleted, and an item retains its submenu. A context menu pop-up records the point,
 * asks the view responder in force for a pick, and sends an accepted pick to the item's target.
 */
#include "ViewMenu.h"

#include "ViewResponder.h"

namespace platform {

namespace {
Point gLastPopUp;
}

MenuItem* MenuItem::Separator() {
  MenuItem* m = new MenuItem("", nullptr);
  m->mSeparator = true;
  m->mEnabled = false;
  return m;
}

MenuItem::MenuItem(const std::string& title, MenuTarget* target) : mTitle(title), mTarget(target) {}

MenuItem::~MenuItem() {
  if (mSubmenu) mSubmenu->Release();
}

void MenuItem::SetSubmenu(Menu* submenu) {
  // Retaining the new submenu before releasing the old one keeps a repeated set of the same
  // submenu from freeing it.
  if (submenu) submenu->Retain();
  if (mSubmenu) mSubmenu->Release();
  mSubmenu = submenu;
}

Menu::Menu(const std::string& title) : mTitle(title) {}

Menu::~Menu() {
  for (MenuItem* i : mItems) i->Release();
}

void Menu::AddItem(MenuItem* item) {
  if (!item) return;
  item->Retain();
  item->mParent = this;
  mItems.push_back(item);
}

MenuItem* Menu::ItemAt(int index) const {
  if (index < 0 || index >= static_cast<int>(mItems.size())) return nullptr;
  return mItems[index];
}

int Menu::IndexOfItem(const MenuItem* item) const {
  for (size_t i = 0; i < mItems.size(); ++i)
    if (mItems[i] == item) return static_cast<int>(i);
  return -1;
}

MenuItem* Menu::PopUpContextMenu(Menu* menu, const Point& where, View* view) {
  // Recorded even for a null menu, so tests see every attempt.
  gLastPopUp = where;
  if (!menu) return nullptr;
  MenuItem* item = GetViewResponder().TrackMenu(menu, where, view);
  // Such picks count as dismissal and their target is not told.
  if (!item || item->IsSeparator() || !item->IsEnabled() || item->Submenu()) return nullptr;
  if (item->Target()) item->Target()->MenuItemChosen(item);
  return item;
}

Point Menu::LastPopUpPoint() { return gLastPopUp; }

}  // namespace platform
