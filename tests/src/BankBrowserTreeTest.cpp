// The bank browser refresh, for each of the four browsers: the tree, the mirror, the tick, and
// where the result is published.
#include <gtest/gtest.h>

#include "BankMenuFixture.h"

using namespace banktest;
using namespace bankparams;

namespace {

// Gives each instantiation its test-name suffix from the binding's class name, so a failure names
// the browser it came from.
const char* rowName(BankMenuRow row) { return kBankMenuBindings[row].mClassName; }

// Each instantiation runs every test against one of the four browsers; everything below is derived
// from that browser's binding.
class BankBrowserTree : public ::testing::TestWithParam<BankMenuRow>, public BankMenuFixture {
 protected:
  const BankMenuBinding& row() const { return kBankMenuBindings[GetParam()]; }
  BankListKind kind() const { return row().mList; }
  BankPane pane() const { return row().mPane; }
  // Used only to check that a refresh leaves the other pane's parameter, control and selection
  // untouched.
  BankPane otherPane() const { return pane() == BankPane::kUpper ? BankPane::kLower : BankPane::kUpper; }
  bool singles() const { return kind() == BankListKind::kSingles; }
  int listParam(BankPane p) const { return p == BankPane::kUpper ? kPatchSelectionListUpper : kPatchSelectionListLower; }
  // A reference into the librarian, so markParams can write the 77 mark and expectPublished can
  // read what the refresh stored.
  int& selected(BankPane p) { return p == BankPane::kUpper ? plug->lib.mSelectedUpperBank : plug->lib.mSelectedLowerBank; }

  // The row's list holds the banks; the other list kind holds a decoy the browser must not show.
  void setBanks(const std::vector<std::string>& paths) {
    setList(kind(), paths);
    // If the browser read the wrong list kind, "decoy.mid" would show up in the tree dump and the
    // case would fail.
    setList(singles() ? BankListKind::kMultis : BankListKind::kSingles, {"decoy.mid"});
  }
  void setPair(const std::string& file, const std::string& folder) {
    // Writes through the host's own storage, which is what the browser reads at construction and
    // at refresh.
    plug->file(pane(), kind()) = file;
    plug->folder(pane(), kind()) = folder;
  }
  // Every bank-name parameter gets the range 0..max and the value 77 as a mark of "not written".
  void markParams(int max) {
    // The bank-name parameters get a range of 0..100 so that the 77 mark and the published index
    // both fit.
    for (int p = kCurrentOpenPatchBankL; p < kCurrentOpenPatchBankR + 16; ++p) plug->GetParam(p)->mMax = 100;
    for (int p = kCurrentOpenPatchBankL; p < kCurrentOpenPatchBankR + 16; ++p) plug->GetParam(p)->mValue = 77;
    // Runs after the loops, so the two list parameters end with max whatever the loops gave them.
    setBankRange(max);
    plug->GetParam(kPatchSelectionListUpper)->mValue = 77;
    plug->GetParam(kPatchSelectionListLower)->mValue = 77;
    selected(BankPane::kUpper) = selected(BankPane::kLower) = 77;
    // Clears what each control has been told, so expectPublished sees only this refresh; the null
    // check is there because one test removes a control.
    for (BankListControl* control : plug->controls)
      if (control) control->told.clear();
  }
  void refresh(BankBrowserMenu* menu, int selection) {
    // Reads the row's pair afresh, so a case that has just called setPair is refreshed with the
    // new pair.
    const SelectionPair pair = plug->bankSelectionPair(pane(), kind());
    menu->refreshFolderStructure(&plug->lib, plug, selection, 0, false, true, *pair.mFile, *pair.mFolder);
  }
  // The row's bindings hold the index (the parameters clamped to max), the other pane's are untouched.
  void expectPublished(int index, int max) {
    // With index 7 and max 3, the list parameter holds 3, while the control and the librarian's
    // selection both hold 7.
    const double clamped = std::min<double>(index, max);
    EXPECT_EQ(plug->value(listParam(pane())), clamped);
    // ASSERT rather than EXPECT, so back() is never called on an empty vector.
    ASSERT_FALSE(plug->controls[static_cast<int>(pane())]->told.empty());
    EXPECT_EQ(plug->controls[static_cast<int>(pane())]->told.back(), index);
    EXPECT_EQ(selected(pane()), index);
    for (int part = 0; part < 16; ++part) {
      const int own = (pane() == BankPane::kUpper ? kCurrentOpenPatchBankL : kCurrentOpenPatchBankR) + part;
      const int other = (pane() == BankPane::kUpper ? kCurrentOpenPatchBankR : kCurrentOpenPatchBankL) + part;
      // Only singles browsers write a bank-name parameter, and only the one for the edited part in
      // their own pane's block; every other entry keeps 77.
      EXPECT_EQ(plug->value(own), singles() && part == plug->editedPart ? std::min(index, 100) : 77) << part;
      EXPECT_EQ(plug->value(other), 77) << part;
    }
    EXPECT_EQ(plug->value(listParam(otherPane())), 77);
    EXPECT_TRUE(plug->controls[static_cast<int>(otherPane())]->told.empty());
    EXPECT_EQ(selected(otherPane()), 77);
  }
};

// One refresh scenario, checked against the tree, the mirror and the published index.
struct TreeCase {
  const char* name;
  std::vector<std::string> paths;
  std::string file, folder;  // the stored pair
  int selection;             // the caller's index
  // In dumpTree's format: menu number, items, "*" for the tick and ">n" for a submenu.
  const char* tree;
  const char* mirror;
  int published;
};

// In the worked example the list indexes run 0..4; the pair b.mid in Drums matches index 2, which
// is ticked and published. Where nothing matches, as in "third level", "four folders deep" and
// "empty list", the caller's index is published unchanged. "names differing in case" shows that
// the match is case-sensitive.
const TreeCase kTreeCases[] = {
    {"worked example",
     {"Drums/Kits/k1.mid", "Drums/a.mid", "Drums/b.mid", "Pads/c.mid", "d.mid"}, "b.mid", "Drums", 0,
     "0: Drums>1, Pads>2, d.mid\n1: Kits>21, a.mid, *b.mid\n2: c.mid\n21: k1.mid\n", "Drums[Kits], Pads[]", 2},
    {"third level", {"A/B/C/x.mid"}, "", "-", 3,
     "0: A>1\n1: B>21\n21: C>221\n221: x.mid\n", "A[B{C}]", 3},
    {"two third-level folders", {"A/B/C/x.mid", "A/B/C/w.mid", "A/B/D/y.mid"}, "w.mid", "C", 0,
     "0: A>1\n1: B>21\n21: C>221, D>222\n221: x.mid, *w.mid\n222: y.mid\n", "A[B{C, D}]", 1},
    {"third level under the second second-level folder", {"A/B/C/x.mid", "A/E/F/y.mid"}, "y.mid", "F", 0,
     "0: A>1\n1: B>21, E>22\n21: C>221\n22: F>222\n221: x.mid\n222: *y.mid\n", "A[B{C}, E{F}]", 1},
    {"four folders deep", {"A/B/C/D/x.mid"}, "x.mid", "D", 4, "0: A>1\n1: B>21\n", "A[B]", 4},
    {"empty list", {}, "x.mid", "A", 5, "", "", 5},
    {"empty pair", {"A/a.mid", "A/b.mid", "B/c.mid"}, "", "", 0,
     "0: A>1, B>2\n1: a.mid, *b.mid\n2: c.mid\n", "A[], B[]", 1},
    {"empty pair without a bank in the first folder", {"A/S/a.mid", "b.mid"}, "", "", 1,
     "0: A>1, b.mid\n1: S>21\n21: a.mid\n", "A[S]", 1},
    {"root bank matches Patches", {"A/x.mid", "x.mid"}, "x.mid", "Patches", 0,
     "0: A>1, *x.mid\n1: x.mid\n", "A[]", 1},
    {"names differing in case", {"A/x.mid", "A/X.mid"}, "X.mid", "A", 0, "0: A>1\n1: x.mid, *X.mid\n", "A[]", 1},
    {"folder first met by its own bank", {"A/a.mid", "A/S/b.mid"}, "b.mid", "S", 0,
     "0: A>1\n1: a.mid, S>22\n22: *b.mid\n", "A[, S]", 1},
    {"equal pairs: the first", {"A/Sub/x.mid", "B/Sub/x.mid"}, "x.mid", "Sub", 0,
     "0: A>1, B>2\n1: Sub>21\n2: Sub>31\n21: *x.mid\n31: x.mid\n", "A[Sub], B[Sub]", 0},
    {"equal pairs: the one at the caller's index", {"A/Sub/x.mid", "B/Sub/x.mid"}, "x.mid", "Sub", 1,
     "0: A>1, B>2\n1: Sub>21\n2: Sub>31\n21: x.mid\n31: *x.mid\n", "A[Sub], B[Sub]", 1},
    {"first-level folder named Patches", {"Patches/a.mid", "a.mid"}, "a.mid", "Patches", 1,
     "0: Patches>1, *a.mid\n1: a.mid\n", "Patches[]", 1},
};

TEST_P(BankBrowserTree, BuildsTheTreeAndPublishesToItsRow) {
  BankBrowserMenu* menu = make(GetParam());
  // All cases share one menu, so each refresh also has to clear what the previous case built.
  for (const TreeCase& c : kTreeCases) {
    SCOPED_TRACE(c.name);
    setBanks(c.paths);
    setPair(c.file, c.folder);
    markParams(50);
    refresh(menu, c.selection);
    EXPECT_EQ(dumpTree(*menu), c.tree);
    EXPECT_EQ(dumpMirror(*menu), c.mirror);
    expectPublished(c.published, 50);
  }
}

// No refresh is called here, so the tick and the published values must come from construction
// alone.
TEST_P(BankBrowserTree, ConstructionBuildsFromTheRowsStoredPair) {
  setBanks({"A/x.mid", "A/y.mid", "z.mid"});
  setPair("y.mid", "A");
  // The pairs of the other rows name another bank; only the row's own pair counts.
  for (BankPane p : {BankPane::kUpper, BankPane::kLower})
    for (BankListKind k : {BankListKind::kSingles, BankListKind::kMultis})
      if (p != pane() || k != kind()) {
        // If the browser read another row's pair, z.mid would be ticked instead of y.mid.
        plug->file(p, k) = "z.mid";
        plug->folder(p, k) = "Patches";
      }
  markParams(50);
  BankBrowserMenu* menu = make(GetParam());
  EXPECT_EQ(dumpTree(*menu), "0: A>1, z.mid\n1: x.mid, *y.mid\n");
  expectPublished(1, 50);
  // The layer holds only the browser, and the browser is hidden, as make() leaves it.
  EXPECT_TRUE(layers[GetParam()]->mControls.size() == 1 && menu->IsHidden());
  EXPECT_EQ(menu->mParamIdx, -1);
}

TEST_P(BankBrowserTree, IndexAboveTheParameterRangeIsClampedOnlyInTheParameters) {
  setBanks({"A/x.mid"});
  // none.mid matches no bank, so the caller's index 7 is what gets published, above the range of
  // 3.
  setPair("none.mid", "A");
  BankBrowserMenu* menu = make(GetParam());
  markParams(3);
  refresh(menu, 7);
  expectPublished(7, 3);
}

TEST_P(BankBrowserTree, PerPartParameterOnlyForParts0To15AndMissingControlPassedOver) {
  setBanks({"A/x.mid"});
  setPair("x.mid", "A");
  BankBrowserMenu* menu = make(GetParam());
  // Part 15 is the highest part that still gets a bank-name parameter.
  plug->editedPart = 15;
  markParams(50);
  refresh(menu, 0);
  expectPublished(0, 50);

  for (int part : {16, -1, 1000}) {
    plug->editedPart = part;
    markParams(50);
    // Set after markParams, so the refresh has no control to tell and has to pass over it.
    plug->controls[static_cast<int>(pane())] = nullptr;  // no control: passed over
    refresh(menu, 0);
    for (int p = kCurrentOpenPatchBankL; p < kCurrentOpenPatchBankR + 16; ++p) EXPECT_EQ(plug->value(p), 77) << part;
    // The list parameter and the selection are still written without a control; the pair x.mid in
    // A matches index 0.
    EXPECT_EQ(plug->value(listParam(pane())), 0);
    EXPECT_EQ(selected(pane()), 0);
  }
}

TEST_P(BankBrowserTree, EqualPairsSelectTheBankNotedForThePane) {
  setBanks({"A/Sub/x.mid", "B/Sub/x.mid", "C/Sub/x.mid"});
  setPair("x.mid", "Sub");
  BankBrowserMenu* menu = make(GetParam());
  // Neither the other pane's note (index 2) nor the caller's index 2 may win over this pane's note
  // (index 1).
  plug->noted[static_cast<int>(otherPane())] = BankRef::of(list(kind())[2]);  // another pane's note
  plug->noted[static_cast<int>(pane())] = BankRef::of(list(kind())[1]);
  markParams(50);
  refresh(menu, 2);
  EXPECT_EQ(countTicks(*menu), 1);
  // The Sub menu under B holds the only tick.
  EXPECT_TRUE(menu->mL2Menus[1][0].IsItemChecked(0));
  expectPublished(1, 50);
}

TEST_P(BankBrowserTree, LimitsLeaveFoldersOutSilently) {
  // 21 first-level folders, then banks of the Patches folder itself.
  std::vector<std::string> paths;
  // f1..f21 take list indexes 0..20; r1.mid is 21 and r2.mid is 22.
  for (int f = 1; f <= 21; ++f) paths.push_back("F" + std::to_string(f) + "/f" + std::to_string(f) + ".mid");
  paths.push_back("r1.mid");
  paths.push_back("r2.mid");
  setBanks(paths);
  setPair("r2.mid", "Patches");
  BankBrowserMenu* menu = make(GetParam());
  // The root shows 20 folders and then the two root banks, so F21 and its bank are left out.
  ASSERT_EQ(menu->mRootMenu.GetNItems(), 22);
  EXPECT_STREQ(menu->mRootMenu.GetItemText(19), "F20");
  EXPECT_STREQ(menu->mRootMenu.GetItemText(20), "r1.mid");
  EXPECT_TRUE(menu->mRootMenu.IsItemChecked(21));
  EXPECT_EQ(dumpTree(*menu).find("f21.mid"), std::string::npos);
  // The published value is the list index 22, not the tick's menu position 21.
  EXPECT_EQ(selected(pane()), 22);

  // The eleventh second-level folder, and third-level folders past the ten of a first-level
  // folder (counted over all its second-level folders), get no entry and their banks no item.
  paths.clear();
  // S0..S10 make eleven second-level folders under A; only ten get entries.
  for (int s = 0; s <= 10; ++s) paths.push_back("A/S" + std::to_string(s) + "/s" + std::to_string(s) + ".mid");
  // X's six third-level folders and Y's six share one limit of ten for B, so X keeps 6 and Y keeps
  // 4.
  for (int t = 0; t < 6; ++t) paths.push_back("B/X/T" + std::to_string(t) + "/t" + std::to_string(t) + ".mid");
  for (int u = 0; u < 6; ++u) paths.push_back("B/Y/U" + std::to_string(u) + "/u" + std::to_string(u) + ".mid");
  setBanks(paths);
  refresh(menu, 0);
  EXPECT_EQ(menu->mL1Menus[0].GetNItems(), 10);
  EXPECT_EQ(dumpTree(*menu).find("s10.mid"), std::string::npos);
  EXPECT_EQ(menu->mL2Menus[1][0].GetNItems(), 6);
  EXPECT_EQ(menu->mL2Menus[1][1].GetNItems(), 4);
  // u3.mid belongs to B's tenth third-level folder, which is the last one that gets a menu.
  EXPECT_STREQ(menu->mL3Menus[1][9].GetItemText(0), "u3.mid");
  EXPECT_EQ(dumpTree(*menu).find("u4.mid"), std::string::npos);
  EXPECT_NE(dumpMirror(*menu).find("S10"), std::string::npos);  // recorded all the same
  EXPECT_NE(dumpMirror(*menu).find("U5"), std::string::npos);
}

TEST_P(BankBrowserTree, ManyRefreshesKeepOneMirrorAndTheMenusInPlace) {
  BankBrowserMenu* menu = make(GetParam());
  // Taken before the refreshes, to prove that they fill the same menu objects again rather than
  // making new ones.
  IPopupMenu* l3 = &menu->mL3Menus[0][0];
  for (int round = 0; round < 200; ++round) {
    setBanks({"A/B/C/x" + std::to_string(round % 7) + ".mid", "A/y.mid", "r.mid"});
    refresh(menu, round % 3);
    // Each refresh has to replace the mirror, not add a second one next to it.
    ASSERT_EQ(menu->mFolderTrees.size(), 1u);
  }
  EXPECT_EQ(menu->mL2Menus[0][0].GetItem(0)->GetSubmenu(), l3);
  // Destroying the plug-in destroys the GUI, the layer and the menu with its mirror: the leak
  // checker of a sanitizer build sees nothing left.
}

// The four rows cover both panes and both list kinds.
INSTANTIATE_TEST_SUITE_P(FourBrowsers, BankBrowserTree,
                         ::testing::Values(kUpperSinglesRow, kLowerSinglesRow, kUpperMultisRow, kLowerMultisRow),
                         [](const ::testing::TestParamInfo<BankMenuRow>& info) { return rowName(info.param); });

}  // namespace
