#pragma once
// Menus of the view toolkit stand-in. A context menu is "shown" by asking the view responder
// (ViewResponder.h) which item the user picks; the pick is sent to the item's target.
#include <string>
#include <vector>

#include "ViewKit.h"

namespace platform {

class Menu;
class MenuItem;

// Receives the item that the user chose.
class MenuTarget {
 public:
  virtual ~MenuTarget() = default;
  virtual void MenuItemChosen(MenuItem* item) = 0;
};

class MenuItem : public Object {
 public:
  static MenuItem* Separator();
  MenuItem(const std::string& title, MenuTarget* target);

  const std::string& Title() const { return mTitle; }
  bool IsSeparator() const { return mSeparator; }
  bool IsEnabled() const { return mEnabled; }
  void SetEnabled(bool on) { mEnabled = on; }
  int IndentationLevel() const { return mIndent; }
  void SetIndentationLevel(int level) { mIndent = level; }
  bool IsOn() const { return mOn; }
  void SetOn(bool on) { mOn = on; }
  bool IsSectionHeader() const { return mHeader; }
  void SetSectionHeader(bool on) { mHeader = on; }
  MenuTarget* Target() const { return mTarget; }
  void SetTarget(MenuTarget* t) { mTarget = t; }
  // The submenu is retained.
  Menu* Submenu() const { return mSubmenu; }
  void SetSubmenu(Menu* submenu);
  Menu* ParentMenu() const { return mParent; }

 protected:
  ~MenuItem() override;

 private:
  friend class Menu;
  std::string mTitle;
  bool mSeparator = false, mEnabled = true, mOn = false, mHeader = false;
  int mIndent = 0;
  MenuTarget* mTarget = nullptr;
  Menu* mSubmenu = nullptr;
  Menu* mParent = nullptr;
};

class Menu : public Object {
 public:
  explicit Menu(const std::string& title = "");
  const std::string& Title() const { return mTitle; }
  void SetAutoenablesItems(bool on) { mAutoenables = on; }
  bool AutoenablesItems() const { return mAutoenables; }
  int MenuID() const { return mID; }
  void SetMenuID(int id) { mID = id; }
  // The menu retains its items.
  void AddItem(MenuItem* item);
  int NumberOfItems() const { return static_cast<int>(mItems.size()); }
  MenuItem* ItemAt(int index) const;
  int IndexOfItem(const MenuItem* item) const;

  // Shows the menu modally at a point (view coordinates of the view, or screen coordinates when
  // the view is null) and returns the chosen item, or null when the menu was dismissed or the pick
  // named a separator, a disabled item or an item with a submenu. The chosen item's target is told
  // before this returns.
  static MenuItem* PopUpContextMenu(Menu* menu, const Point& where, View* view);
  // The last position at which a menu was shown (for tests).
  static Point LastPopUpPoint();

 protected:
  ~Menu() override;

 private:
  std::string mTitle;
  bool mAutoenables = true;
  int mID = 0;
  std::vector<MenuItem*> mItems;
};

}  // namespace platform
