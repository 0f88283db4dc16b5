/*
 * Checks IPopupMenu through its public calls and fields. It covers where AddItem places items for
 * each index, and how flags, separators and submenu links are stored. It also covers the range and
 * single-check rules of CheckItemAlone, CheckItem and IsItemChecked, and the numbering prefixes in
 * shown text. Finally it checks that clearing or destroying a menu leaves a linked submenu
 * untouched. Two helpers build menus from literal texts and read the texts back, so a whole
 * ordering can be compared in one expectation.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "IPopupMenu.h"

namespace {

// Reads the texts in index order, so two results compare equal only when both the count and the
// order match.
std::vector<std::string> Texts(const IPopupMenu& menu) {
  std::vector<std::string> texts;
  for (int i = 0; i < menu.GetNItems(); ++i) texts.push_back(menu.GetItemText(i));
  return texts;
}

// Returns a heap menu that the caller must delete; the tests wrap it in unique_ptr.
IPopupMenu* MenuOf(std::initializer_list<const char*> texts) {
  auto* menu = new IPopupMenu;
  for (const char* t : texts) menu->AddItem(t);
  return menu;
}

}  // namespace

TEST(IPopupMenuTest, NewMenuIsEmptyWithoutPrefixOrChoice) {
  IPopupMenu menu;
  EXPECT_EQ(menu.GetNItems(), 0);
  EXPECT_EQ(menu.mPrefix, 0);
  EXPECT_EQ(menu.mChosenItemIdx, -1);
  EXPECT_EQ(menu.GetItem(0), nullptr);
}

TEST(IPopupMenuTest, InsertionIndexRules) {
  struct Case {
    int index;
    std::vector<std::string> expected;
  } cases[] = {
      {-1, {"a", "b", "c", "x"}},  // append
      {5, {"a", "b", "c", "x"}},   // beyond the end appends
      {3, {"a", "b", "c", "x"}},   // at the end appends
      {-2, {"x", "a", "b", "c"}},  // other negatives go first
      {0, {"x", "a", "b", "c"}},
      {1, {"a", "x", "b", "c"}},
  };
  // Each case starts again from a, b, c. An index of -1, or any index at or past the count,
  // appends. Other negatives put the item first, and 0..count-1 insert before the item now at that
  // index.
  for (const Case& c : cases) {
    std::unique_ptr<IPopupMenu> menu(MenuOf({"a", "b", "c"}));
    IPopupMenuItem* item = menu->AddItem("x", c.index);
    EXPECT_EQ(Texts(*menu), c.expected) << "index " << c.index;
    EXPECT_STREQ(item->GetText(), "x");
    EXPECT_EQ(item->mFlags, 0);
    EXPECT_EQ(item->mSubmenu, nullptr);
  }
  // A caller-made item handed over at an index follows the same rules.
  std::unique_ptr<IPopupMenu> menu(MenuOf({"a", "b"}));
  // The flags set on the item survive insertion, so index 0 reads as checked.
  menu->AddItem(new IPopupMenuItem("x", IPopupMenuItem::kChecked), -7);
  EXPECT_EQ(Texts(*menu), (std::vector<std::string>{"x", "a", "b"}));
  EXPECT_TRUE(menu->IsItemChecked(0));
}

TEST(IPopupMenuTest, FlagsSeparatorsAndSubmenus) {
  IPopupMenu sub;
  sub.AddItem("inner");
  IPopupMenu menu;
  menu.AddItem("plain");
  menu.AddItem("off", -1, IPopupMenuItem::kDisabled);
  menu.AddSeparator();
  // The two-argument submenu form stores the link and leaves the flags at 0, so a submenu entry
  // carries no flag of its own.
  menu.AddItem("folder", &sub);
  menu.AddItem("title", -1, IPopupMenuItem::kTitle);

  ASSERT_EQ(menu.GetNItems(), 5);
  EXPECT_TRUE(menu.GetItem(0)->GetEnabled());
  EXPECT_FALSE(menu.GetItem(1)->GetEnabled());
  EXPECT_TRUE(menu.GetItem(2)->GetIsSeparator());
  EXPECT_EQ(menu.GetItem(2)->mFlags, IPopupMenuItem::kSeparator);
  EXPECT_STREQ(menu.GetItemText(2), "");
  EXPECT_EQ(menu.GetItem(3)->mSubmenu, &sub);
  EXPECT_EQ(menu.GetItem(3)->mFlags, 0);
  EXPECT_TRUE(menu.GetItem(4)->GetIsTitle());

  // The three-argument submenu form inserts like the others.
  menu.AddItem("first", -3, &sub);
  // Index -3 sends the submenu item to the front, just as negatives other than -1 do for plain
  // items.
  EXPECT_STREQ(menu.GetItemText(0), "first");
  EXPECT_EQ(menu.GetItem(0)->mSubmenu, &sub);
}

TEST(IPopupMenuTest, CheckItemAloneTicksOneItemOfThisMenuOnly) {
  IPopupMenu sub;
  sub.AddItem("s0");
  sub.CheckItemAlone(0);
  std::unique_ptr<IPopupMenu> menu(MenuOf({"a", "b", "c"}));
  menu->AddItem("folder", &sub);

  // Every other item of this menu is cleared, including the folder at index 3, while the check
  // inside sub stays set.
  menu->CheckItemAlone(1);
  EXPECT_FALSE(menu->IsItemChecked(0));
  EXPECT_TRUE(menu->IsItemChecked(1));
  menu->CheckItemAlone(2);
  EXPECT_FALSE(menu->IsItemChecked(1));
  EXPECT_TRUE(menu->IsItemChecked(2));
  EXPECT_TRUE(sub.IsItemChecked(0));  // submenus are left alone

  // An index outside 0..count-1 still clears every check and sets none. For example, -1 after item
  // 2 was checked leaves all four items unchecked. An empty menu takes the call without change.
  for (int outside : {-1, 4, 100}) {
    menu->CheckItemAlone(2);
    menu->CheckItemAlone(outside);
    for (int i = 0; i < menu->GetNItems(); ++i) EXPECT_FALSE(menu->IsItemChecked(i)) << outside;
  }
  IPopupMenu empty;
  empty.CheckItemAlone(0);
  EXPECT_EQ(empty.GetNItems(), 0);
}

TEST(IPopupMenuTest, CheckItemAndIsItemCheckedRejectIndicesOutsideTheList) {
  std::unique_ptr<IPopupMenu> menu(MenuOf({"a", "b"}));
  // CheckItem returns whether the index was in range. IsItemChecked answers false for an
  // out-of-range index rather than failing.
  EXPECT_TRUE(menu->CheckItem(1, true));
  EXPECT_TRUE(menu->IsItemChecked(1));
  EXPECT_FALSE(menu->CheckItem(-1, true));
  EXPECT_FALSE(menu->CheckItem(2, true));
  EXPECT_FALSE(menu->IsItemChecked(-1));
  EXPECT_FALSE(menu->IsItemChecked(2));
  EXPECT_FALSE(menu->IsItemChecked(0));
  EXPECT_TRUE(menu->CheckItem(1, false));
  EXPECT_FALSE(menu->IsItemChecked(1));
  // The check flag leaves the other flags alone.
  menu->AddItem("d", -1, IPopupMenuItem::kDisabled);
  menu->GetItem(2)->SetChecked(true);
  EXPECT_EQ(menu->GetItem(2)->mFlags, IPopupMenuItem::kDisabled | IPopupMenuItem::kChecked);
  menu->GetItem(2)->SetChecked(false);
  EXPECT_EQ(menu->GetItem(2)->mFlags, IPopupMenuItem::kDisabled);
}

TEST(IPopupMenuTest, PrefixTakesOnlyKnownModesAndNumbersFromOne) {
  std::unique_ptr<IPopupMenu> menu(MenuOf({"a", "b"}));
  // SetPrefix keeps only modes 0..3, so 4 and -1 leave mode 2 in place. Mode n pads the one-based
  // number to n digits: item 1 under mode 2 shows "02: b" and item 0 under mode 3 shows "001: a".
  // Mode 0 shows the bare text.
  menu->SetPrefix(2);
  EXPECT_EQ(menu->mPrefix, 2);
  menu->SetPrefix(4);
  EXPECT_EQ(menu->mPrefix, 2);
  menu->SetPrefix(-1);
  EXPECT_EQ(menu->mPrefix, 2);
  EXPECT_EQ(menu->GetShownItemText(1), "02: b");
  menu->SetPrefix(1);
  EXPECT_EQ(menu->GetShownItemText(0), "1: a");
  menu->SetPrefix(3);
  EXPECT_EQ(menu->GetShownItemText(0), "001: a");
  menu->SetPrefix(0);
  EXPECT_EQ(menu->GetShownItemText(0), "a");
}

TEST(IPopupMenuTest, DestroyingOrClearingAMenuLeavesItsSubmenusIntact) {
  IPopupMenu sub;
  sub.AddItem("kept");
  {
    IPopupMenu menu;
    menu.AddItem("folder", &sub);
    menu.mChosenItemIdx = 0;
    // Clear removes the items but keeps the chosen index. Linking sub again means the destructor
    // at the closing brace also meets it.
    menu.Clear();
    EXPECT_EQ(menu.GetNItems(), 0);
    EXPECT_EQ(menu.mChosenItemIdx, 0);
    menu.AddItem("again", &sub);
  }
  // sub still holds its one item, so neither Clear nor the destructor emptied or deleted it.
  ASSERT_EQ(sub.GetNItems(), 1);
  EXPECT_STREQ(sub.GetItemText(0), "kept");
}

TEST(IPopupMenuTest, ChosenIndexIsAPlainFieldOfEachMenu) {
  IPopupMenu root, sub;
  root.AddItem("folder", &sub);
  sub.AddItem("x");
  sub.mChosenItemIdx = 0;  // what the back end writes into the menu that held the choice
  // Setting the choice on sub leaves root at -1. Nothing passes the choice upward, so a caller has
  // to look in the submenu the item was picked from.
  EXPECT_EQ(root.mChosenItemIdx, -1);
  EXPECT_EQ(sub.GetChosenItemIdx(), 0);
  EXPECT_STREQ(sub.GetItemText(sub.mChosenItemIdx), "x");
}
