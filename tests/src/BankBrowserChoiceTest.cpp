// Choosing a bank in each of the four browsers: the tree shown through the GUI's popup menu and
// answered by the scripted user; what is stored, published and ticked; cancels and stale trees.
#include <gtest/gtest.h>

#include "BankMenuFixture.h"

using namespace banktest;
using namespace bankparams;

namespace {

class BankBrowserChoice : public ::testing::TestWithParam<BankMenuRow>, public BankMenuFixture {
 protected:
  const BankMenuBinding& row() const { return kBankMenuBindings[GetParam()]; }
  BankListKind kind() const { return row().mList; }
  BankPane pane() const { return row().mPane; }
  BankPane otherPane() const { return pane() == BankPane::kUpper ? BankPane::kLower : BankPane::kUpper; }
  int listParam(BankPane p) const { return p == BankPane::kUpper ? kPatchSelectionListUpper : kPatchSelectionListLower; }
  int& selected(BankPane p) { return p == BankPane::kUpper ? plug->lib.mSelectedUpperBank : plug->lib.mSelectedLowerBank; }
  std::string& file() { return plug->file(pane(), kind()); }
  std::string& folder() { return plug->folder(pane(), kind()); }

  BankBrowserMenu* makeWith(const std::vector<std::string>& paths) {
    setList(kind(), paths);
    setBankRange(static_cast<int>(paths.size()) - 1);
    menu = make(GetParam());
    return menu;
  }
  void refresh(int selection = 0) {
    menu->refreshFolderStructure(&plug->lib, plug, selection, 0, false, true, file(), folder());
  }
  // What a pick must leave: the pair, the index everywhere in the row, the grid refilled once
  // more, exactly one tick, and nothing of the other pane or the per-part parameters touched.
  void expectChosen(const std::string& f, const std::string& d, int index) {
    EXPECT_EQ(file(), f);
    EXPECT_EQ(folder(), d);
    EXPECT_EQ(menu->mSelection, index);
    EXPECT_EQ(selected(pane()), index);
    EXPECT_EQ(plug->value(listParam(pane())), index);
    EXPECT_EQ(plug->controls[static_cast<int>(pane())]->told.back(), index);
    ASSERT_FALSE(plug->refills.empty());
    EXPECT_EQ(plug->refills.back().pane, pane());
    EXPECT_EQ(plug->refills.back().bank, index);
    EXPECT_EQ(countTicks(*menu), 1);
  }

  BankBrowserMenu* menu = nullptr;
};

TEST_P(BankBrowserChoice, PickStoresTheClickedBanksOwnNamesAndPublishes) {
  makeWith({"A/B/C/x.mid", "A/E/F/y.mid", "A/a.mid", "r.mid"});
  file() = "x.mid";
  folder() = "C";
  refresh();
  plug->editedPart = 3;
  for (int p = kCurrentOpenPatchBankL; p < kCurrentOpenPatchBankR + 16; ++p) plug->GetParam(p)->mValue = 0;
  const std::string otherFile = plug->file(otherPane(), kind());
  const int otherSelected = selected(otherPane());
  const double otherParam = plug->value(listParam(otherPane()));
  plug->controls[static_cast<int>(otherPane())]->told.clear();

  // A, then E, then F, then y.mid: the third-level folder of the second second-level folder.
  click(menu, {0, 1, 0, 0});
  expectChosen("y.mid", "F", 1);
  EXPECT_TRUE(menu->mL3Menus[0][1].IsItemChecked(0));
  // The root menu showed, ticks and all, with the root bank after the folder entry.
  ASSERT_FALSE(user.shownMenus.empty());
  EXPECT_EQ(user.shownMenus.front(), (std::vector<std::string>{"A", "r.mid"}));

  click(menu, {1});
  expectChosen("r.mid", "Patches", 3);
  click(menu, {0, 2});
  expectChosen("a.mid", "A", 2);

  // No per-part write on a choice; the other pane untouched.
  for (int p = kCurrentOpenPatchBankL; p < kCurrentOpenPatchBankR + 16; ++p) EXPECT_EQ(plug->value(p), 0) << p;
  EXPECT_EQ(plug->file(otherPane(), kind()), otherFile);
  EXPECT_EQ(selected(otherPane()), otherSelected);
  EXPECT_EQ(plug->value(listParam(otherPane())), otherParam);
  EXPECT_TRUE(plug->controls[static_cast<int>(otherPane())]->told.empty());
  for (const auto& refill : plug->refills) EXPECT_EQ(refill.pane, pane());
}

TEST_P(BankBrowserChoice, CancelKeepsTicksAndPairAndRepublishes) {
  makeWith({"A/x.mid", "A/y.mid", "r.mid"});
  click(menu, {0, 1});
  expectChosen("y.mid", "A", 1);
  const std::string tree = dumpTree(*menu);
  const size_t refills = plug->refills.size();
  plug->GetParam(listParam(pane()))->mValue = 0;

  click(menu, {});
  EXPECT_EQ(dumpTree(*menu), tree);
  expectChosen("y.mid", "A", 1);
  EXPECT_EQ(plug->refills.size(), refills + 1);

  // A folder entry cannot be picked: as a cancel.
  click(menu, {0});
  EXPECT_EQ(dumpTree(*menu), tree);
  expectChosen("y.mid", "A", 1);
}

TEST_P(BankBrowserChoice, PickInAStaleTreeIsACancel) {
  makeWith({"B/x.mid", "y.mid"});
  click(menu, {1});
  expectChosen("y.mid", "Patches", 1);
  const std::string tree = dumpTree(*menu);
  // The list changes under the tree: the bank at the item's index carries other names now.
  setList(kind(), {"C/q.mid", "z.mid"});
  click(menu, {0, 0});
  EXPECT_EQ(dumpTree(*menu), tree);
  expectChosen("y.mid", "Patches", 1);
  // The list shrinks under the tree: no bank at the item's index.
  setList(kind(), {"z.mid"});
  click(menu, {1});
  expectChosen("y.mid", "Patches", 1);
}

TEST_P(BankBrowserChoice, AfterARescanThePickIsNamedByTheNewTree) {
  makeWith({"B/x.mid", "y.mid"});
  setList(kind(), {"A/z.mid", "B/x.mid", "y.mid"});
  refresh();
  click(menu, {1, 0});
  expectChosen("x.mid", "B", 1);
}

struct NameCase {
  const char* name;
  std::vector<std::string> paths;
  std::vector<int> pick;
  const char* file;
  const char* folder;
  int index;
};

const std::string kLong(196, 'n');
const NameCase kNameCases[] = {
    {"non-ASCII", {"Pads/a.mid", "Pädß Ümlaut/Ünïcode ✓.mid"}, {1, 0}, "Ünïcode ✓.mid", "Pädß Ümlaut", 1},
    {"200 characters", {"L/x.mid", "L/" + kLong + ".mid"}, {0, 1}, "", "L", 1},
    {"backslash", {"Back\\slash/a\\b.mid", "a\\b.mid"}, {0, 0}, "a\\b.mid", "Back\\slash", 0},
    {"first-level folder Patches, its bank", {"Patches/a.mid", "a.mid"}, {0, 0}, "a.mid", "Patches", 0},
    {"first-level folder Patches, the root bank", {"Patches/a.mid", "a.mid"}, {1}, "a.mid", "Patches", 1},
    {"two Sub folders, the second", {"A/Sub/x.mid", "B/Sub/x.mid"}, {1, 0, 0}, "x.mid", "Sub", 1},
    {"two Sub folders, the first", {"A/Sub/x.mid", "B/Sub/x.mid"}, {0, 0, 0}, "x.mid", "Sub", 0},
};

TEST_P(BankBrowserChoice, NamesAreTakenWholeAndTheClickedBankKept) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.name);
    makeWith(c.paths);
    click(menu, c.pick);
    const std::string expectedFile = *c.file ? c.file : kLong + ".mid";
    expectChosen(expectedFile, c.folder, c.index);
    // The next refresh, started after a rescan with the pane's bank noted, keeps the clicked bank.
    plug->noted[static_cast<int>(pane())] = BankRef::of(list(kind())[static_cast<size_t>(c.index)]);
    refresh(0);
    EXPECT_EQ(selected(pane()), c.index);
    EXPECT_EQ(countTicks(*menu), 1);
    plug->noted[static_cast<int>(pane())].reset();
  }
}

INSTANTIATE_TEST_SUITE_P(FourBrowsers, BankBrowserChoice,
                         ::testing::Values(kUpperSinglesRow, kLowerSinglesRow, kUpperMultisRow, kLowerMultisRow),
                         [](const ::testing::TestParamInfo<BankMenuRow>& info) {
                           return kBankMenuBindings[info.param].mClassName;
                         });

}  // namespace
