// The librarian slot view inside the plug-in object, driven through the GUI and the scripted user:
// hit tests, arrow keys, drag and drop, Copy and Paste through the slot menus, rename, refills.
#include "KitBitmap.h"
#include "LibrarianTestSupport.h"

namespace {

using namespace librariantest;
using namespace RavazedParam;

class SlotView : public LibrarianFixture {
 protected:
  void SetUp() override {
    LibrarianFixture::SetUp();
    showBanks("Upper.syx", "Lower.syx");
  }
};

// The panes as the editor opened them, before anything chose a bank.
class SlotViewAtOpen : public LibrarianFixture {};

// The bank files are read while the panel is built, after the slot view was made: the view still
// shows the banks the editor opened with, in both grids, with nothing updating it afterwards.
TEST_F(SlotViewAtOpen, GridsShowTheBanksTheEditorOpenedWith) {
  ASSERT_EQ(lib->mSinglesFiles.size(), 2u);
  const PatchFile* first = lib->mSinglesFiles[0];
  ASSERT_EQ(first->mPatches.size(), 128u);
  for (int slot : {0, 1, 64, 127}) {
    SCOPED_TRACE(slot);
    const std::string& name = first->mPatches[static_cast<size_t>(slot)].mName;
    EXPECT_EQ(view->mUpperCells[slot]->GetTextForPlug(), name);
    EXPECT_EQ(view->mLowerCells[slot]->GetTextForPlug(), name);
  }
}

TEST_F(SlotView, CornerPixelsOfCellsHitTheirSlotAndGapsHitNone) {
  struct Corner {
    int dx, dy;  // from the cell's left and top edge
  };
  const Corner corners[] = {{0, 0}, {61, 0}, {0, 11}, {61, 11}};
  for (bool lower : {false, true}) {
    for (int slot : {0, 17, 100, 127}) {
      const IRECT r = cellOf(lower, slot);
      for (const Corner& c : corners) {
        SCOPED_TRACE(testing::Message() << (lower ? "lower " : "upper ") << slot << " +" << c.dx << "," << c.dy);
        leftClick(r.L + c.dx, r.T + c.dy);
        EXPECT_EQ(view->mHighlightedUpperSlot, lower ? -1 : slot);
        EXPECT_EQ(view->mHighlightedLowerSlot, lower ? slot : -1);
        EXPECT_EQ(view->mLowerGridActive, lower ? 1 : 0);
        EXPECT_EQ(lib->mSelectedUpperSlot, lower ? -1 : slot);
        EXPECT_EQ(lib->mSelectedLowerSlot, lower ? slot : -1);
        EXPECT_EQ(view->mCursorSlot, lower ? -1 : slot);
      }
    }
  }
  // The cell's geometry: column 2 starts 86 pixels after column 1; the lower grid 215 lower.
  EXPECT_EQ(cellOf(false, 17), IRECT(kViewX + 85, kViewY + 12, kViewX + 147, kViewY + 24));
  EXPECT_EQ(cellOf(true, 127), IRECT(kViewX + 596, kViewY + 215 + 180, kViewX + 658, kViewY + 215 + 192));

  // Just outside a cell: the gap between columns and the space between the grids hit nothing.
  const IRECT upper16 = cellOf(false, 16);
  const IRECT lower0 = cellOf(true, 0);
  for (auto [x, y] : {std::pair<int, int>{upper16.L - 1, upper16.T}, {upper16.R, upper16.T},
                      {lower0.L, lower0.T - 1}, {lower0.L + 5, cellOf(false, 15).B}}) {
    leftClick(x, y);
    EXPECT_EQ(view->mHighlightedUpperSlot, -1) << x << "," << y;
    EXPECT_EQ(view->mHighlightedLowerSlot, -1) << x << "," << y;
  }
}

TEST_F(SlotView, RightClickOpensTheEditMenuOnUpperCellsAndTheCopyMenuElsewhere) {
  const std::vector<std::string> editMenu = {"Paste", "", "Rename", "", "Initialize", "Request"};
  rightClickCell(false, 100, {});
  ASSERT_FALSE(user.shownMenus.empty());
  EXPECT_EQ(user.shownMenus[0], editMenu);
  EXPECT_EQ(user.shownMenus.at(1), (std::vector<std::string>{"Temp from Hardware", "Program by Slot"}));
  EXPECT_EQ(lib->mSelectedUpperSlot, 100);
  EXPECT_EQ(lib->mSelectedLowerSlot, -1);
  FileEditPopupMenu* first = plug->mFileEditMenu.get();
  EXPECT_EQ(first->mRECT, IRECT(cellOf(false, 100).MidX(), cellOf(false, 100).MidY(), cellOf(false, 100).MidX(),
                               cellOf(false, 100).MidY()));

  const std::vector<std::string> copyMenu = {"Copy"};
  rightClickCell(true, 3, {});
  EXPECT_EQ(user.shownMenus.at(0), copyMenu);
  EXPECT_EQ(lib->mSelectedUpperSlot, -1);
  EXPECT_EQ(lib->mSelectedLowerSlot, 3);
  const IRECT r = cellOf(false, 16);
  user.PushMenuCancel();
  rightClick(r.L - 3, r.T);  // the gap between two upper columns
  EXPECT_EQ(user.shownMenus.at(0), copyMenu);
  EXPECT_EQ(view->mHighlightedUpperSlot, -1);

  rightClickCell(false, 101, {});
  EXPECT_NE(plug->mFileEditMenu.get(), nullptr);
  for (IPopupMenu* m : {&plug->mFileEditMenu->mRootMenu, &plug->mFileEditMenu->mRequestMenu})
    for (int i = 0; i < m->GetNItems(); ++i) EXPECT_FALSE(m->IsItemChecked(i));
}

TEST_F(SlotView, ArrowKeysMoveTheCursorAndWrap) {
  struct Case {
    int cursor, key, expected;
  };
  const Case cases[] = {
      {0, 1, 127},   {5, 1, 4},     {127, 2, 0},   {15, 2, 16},  {0, 3, 112},  {15, 3, 127},
      {16, 3, 0},    {112, 4, 0},   {127, 4, 15},  {111, 4, 127},
  };
  const IRECT home = cellOf(false, 0);
  for (const Case& c : cases) {
    leftClickCell(false, c.cursor);
    EXPECT_TRUE(gui->OnKeyDown(home.MidX(), home.MidY(), c.key)) << c.cursor << " key " << c.key;
    EXPECT_EQ(view->mCursorSlot, c.expected) << c.cursor << " key " << c.key;
    EXPECT_EQ(view->mHighlightedUpperSlot, c.expected);
  }
  // After a click on a lower cell there is no upper cursor: the keys start from -1, in the lower grid.
  const int lowerAfter[] = {0, 127, 0, 111, 15};
  for (int key = 1; key <= 4; ++key) {
    leftClickCell(true, 40);
    EXPECT_TRUE(gui->OnKeyDown(home.MidX(), home.MidY(), key));
    EXPECT_EQ(view->mHighlightedLowerSlot, lowerAfter[key]) << "key " << key;
    EXPECT_EQ(view->mHighlightedUpperSlot, -1);
  }
  // Other keys pass to the host; a cursor set from elsewhere outside the grid counts as none.
  EXPECT_FALSE(gui->OnKeyDown(home.MidX(), home.MidY(), 0));
  EXPECT_FALSE(gui->OnKeyDown(home.MidX(), home.MidY(), 7));
  leftClickCell(false, 9);
  view->mCursorSlot = 300;
  EXPECT_TRUE(gui->OnKeyDown(home.MidX(), home.MidY(), 2));
  EXPECT_EQ(view->mCursorSlot, 0);
}

TEST_F(SlotView, DropFeedsTheLowerRecordThroughTheCapture) {
  const IRECT from = cellOf(true, 5), to = cellOf(false, 9);
  drag(from.MidX(), from.MidY(), to.MidX(), to.MidY());
  const auto fed = plug->takeFed();
  ASSERT_EQ(fed.size(), 1u);
  EXPECT_EQ(fed[0].bytes, recordBytes("Lower.syx", 5));
  EXPECT_TRUE(fed[0].fromPort);
  EXPECT_EQ(fed[0].selectedUpperSlot, 9);
  EXPECT_EQ(lib->mPasteTargetSlot, 9);
  EXPECT_FALSE(view->mDragging);

  // Released outside the upper grid: nothing is fed; the target is -1 and the lower cell under the
  // mouse is highlighted.
  const IRECT lower7 = cellOf(true, 7);
  drag(from.MidX(), from.MidY(), lower7.MidX(), lower7.MidY());
  EXPECT_TRUE(plug->takeFed().empty());
  EXPECT_EQ(lib->mPasteTargetSlot, -1);
  EXPECT_EQ(lib->mSelectedUpperSlot, -1);
  EXPECT_EQ(view->mHighlightedLowerSlot, 7);

  // A drag that starts on an upper cell begins over the first lower cell it meets.
  IMouseMod mod(true, false);
  const IRECT up3 = cellOf(false, 3), lower12 = cellOf(true, 12), up20 = cellOf(false, 20);
  gui->OnMouseDown(up3.MidX(), up3.MidY(), &mod);
  gui->OnMouseDrag(up3.MidX() + 1, up3.MidY(), &mod);
  EXPECT_FALSE(view->mDragging);
  gui->OnMouseDrag(lower12.MidX(), lower12.MidY(), &mod);
  EXPECT_TRUE(view->mDragging);
  EXPECT_EQ(view->mDragRect, IRECT(lower12.MidX() - 31, lower12.MidY() - 6, lower12.MidX() + 31, lower12.MidY() + 6));
  gui->OnMouseDrag(up20.MidX(), up20.MidY(), &mod);
  gui->OnMouseUp(up20.MidX(), up20.MidY(), &mod);
  const auto second = plug->takeFed();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].bytes, recordBytes("Lower.syx", 12));
  EXPECT_EQ(second[0].selectedUpperSlot, 20);

  // Without drags enabled (the librarian tab never shown) nothing starts.
  view->mDragEnabled = false;
  drag(from.MidX(), from.MidY(), to.MidX(), to.MidY());
  EXPECT_TRUE(plug->takeFed().empty());
}

TEST_F(SlotView, OneCopyPastesTheSameRecordIntoSeveralSlots) {
  rightClickCell(true, 5, {0});  // Copy
  EXPECT_EQ(view->mCopiedSlot, 5);
  rightClickCell(false, 9, {0});  // Paste
  rightClickCell(false, 30, {0});
  const auto fed = plug->takeFed();
  ASSERT_EQ(fed.size(), 2u);
  EXPECT_EQ(fed[0].bytes, recordBytes("Lower.syx", 5));
  EXPECT_EQ(fed[1].bytes, fed[0].bytes);
  EXPECT_EQ(fed[0].selectedUpperSlot, 9);
  EXPECT_EQ(fed[1].selectedUpperSlot, 30);
  EXPECT_EQ(lib->mPasteTargetSlot, 30);
  EXPECT_EQ(view->mHighlightedUpperSlot, 30);

  // The record comes from the bank the Copy was made in, also after the lower pane moved on.
  lib->mSelectedLowerBank = indexOf(lib->mSinglesFiles, "Upper.syx");
  plug->updatePatchLibrarianView(1);
  rightClickCell(false, 31, {0});
  const auto later = plug->takeFed();
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].bytes, recordBytes("Lower.syx", 5));
}

TEST_F(SlotView, PastedAndDroppedRecordsLandInTheirSlotsAndFlagTheBankUnsaved) {
  rightClickCell(true, 5, {0});   // Copy
  rightClickCell(false, 9, {0});  // Paste
  rightClickCell(false, 30, {0});
  const IRECT from = cellOf(true, 6), to = cellOf(false, 31);
  drag(from.MidX(), from.MidY(), to.MidX(), to.MidY());
  const PatchFile& upper = *lib->mSinglesFiles.at(static_cast<size_t>(lib->mSelectedUpperBank));
  for (auto [slot, source] : {std::pair<int, int>{9, 5}, {30, 5}, {31, 6}}) {
    ASSERT_EQ(upper.mPatches.at(static_cast<size_t>(slot)).mMessages.size(), 1u) << slot;
    EXPECT_EQ(upper.mPatches[static_cast<size_t>(slot)].mMessages[0].mBytes, recordBytes("Lower.syx", source)) << slot;
    EXPECT_EQ(view->mUpperCells[slot]->GetTextForPlug(), view->mLowerCells[source]->GetTextForPlug());
  }
  EXPECT_EQ(upper.mPatches[10].mName, "Up010     ");
  EXPECT_EQ(plug->GetParam(10385)->mValue, 1) << "the upper bank has unsaved edits";
  EXPECT_EQ(statusLine1(), "Processing, please wait...");
  EXPECT_FALSE(plug->mMidiManager->mPatchRequest.mArmed);
}

TEST_F(SlotView, PasteWithoutAUsableSourceFeedsNothing) {
  auto pasteFeedsNothing = [&](const char* what) {
    const uint64_t sleeps = env.clock.SleepCount();
    rightClickCell(false, 9, {0});
    EXPECT_EQ(env.clock.SleepCount(), sleeps) << what << ": nothing waited for";
    EXPECT_TRUE(plug->takeFed().empty()) << what;
    EXPECT_FALSE(plug->mMidiManager->mPatchRequest.mArmed) << what;
    EXPECT_FALSE(plug->mMidiManager->mPerformanceRequest.mArmed) << what;
  };
  pasteFeedsNothing("no Copy yet");

  user.PushMenuChoice({0});
  const IRECT gap = cellOf(true, 16);
  rightClick(gap.L - 2, gap.T);  // Copy between two lower columns
  EXPECT_EQ(view->mCopiedSlot, -1);
  pasteFeedsNothing("a Copy outside the grid");

  // An empty record of a padded bank.
  lib->mSinglesFiles[static_cast<size_t>(lib->mSelectedLowerBank)]->mPatches[6] = LibrarianPatch();
  rightClickCell(true, 6, {0});
  pasteFeedsNothing("an empty record");

  // A category bank shorter than the copied slot: the pane in category mode.
  PatchFile* category = new PatchFile();
  category->mFileName = "Leads 1";
  category->mFolderName = "Leads";
  category->mPatches.resize(3, lib->mSinglesFiles[0]->mPatches[0]);
  lib->mCategoryFiles.push_back(category);
  plug->mCategoryMode = true;
  lib->mSelectedLowerBank = static_cast<int>(lib->mCategoryFiles.size()) - 1;
  plug->updatePatchLibrarianView(1);
  EXPECT_EQ(view->mLowerCells[2]->GetTextForPlug(), lib->mSinglesFiles[0]->mPatches[0].mName);
  EXPECT_EQ(view->mLowerCells[3]->GetTextForPlug(), "");  // past the bank's last record
  rightClickCell(true, 2, {0});
  category->mPatches.resize(2);  // the bank holds fewer records by the time of the Paste
  pasteFeedsNothing("a slot past the category bank's end");

  // A rescan forgets the source.
  rightClickCell(true, 1, {0});
  plug->mCategoryMode = false;
  plug->patchTypeChanged(0, 0, true);
  pasteFeedsNothing("a source from before the rescan");
}

TEST_F(SlotView, RenameOpensTheEntryForTheHighlightedRecordAndAClickCancelsIt) {
  ASSERT_NE(plug->mPatchRenameLayer, nullptr);
  rightClickCell(false, 3, {2});  // Rename
  EXPECT_FALSE(plug->mRenameDone);
  EXPECT_TRUE(plug->mPatchRenameLayer->IsVisible());
  EXPECT_STREQ(plug->GetParam(kPatchRename)->GetDisplayText(0), "Up003     ");
  leftClickCell(true, 0);
  EXPECT_TRUE(plug->mRenameDone);
  EXPECT_FALSE(plug->mPatchRenameLayer->IsVisible());

  // An empty record opens no entry and leaves no rename pending.
  lib->mSinglesFiles[static_cast<size_t>(lib->mSelectedUpperBank)]->mPatches.resize(10);
  rightClickCell(false, 50, {2});
  EXPECT_EQ(lib->mSinglesFiles[static_cast<size_t>(lib->mSelectedUpperBank)]->mPatches.size(), 128u);
  EXPECT_TRUE(plug->mRenameDone);
  EXPECT_FALSE(plug->mPatchRenameLayer->IsVisible());
}

TEST_F(SlotView, GridsShowTheBanksOfTheirPanesAndKeepTheirNamesWithoutABank) {
  EXPECT_EQ(view->mUpperCells[0]->GetTextForPlug(), "Up000     ");
  EXPECT_EQ(view->mUpperCells[127]->GetTextForPlug(), "Up127     ");
  EXPECT_EQ(view->mLowerCells[64]->GetTextForPlug(), "Lo064     ");
  lib->mSelectedLowerBank = 7;  // no such bank
  plug->updatePatchLibrarianView(1);
  EXPECT_EQ(view->mLowerCells[64]->GetTextForPlug(), "Lo064     ");

  // A double click without an output port highlights nothing.
  leftClickCell(false, 4);
  IMouseMod mod(true, false);
  const IRECT r = cellOf(false, 40);
  gui->OnMouseDblClick(r.MidX(), r.MidY(), &mod);
  EXPECT_EQ(view->mHighlightedUpperSlot, 4);
}

TEST_F(SlotView, DrawsTheHighlightedCellOfEachGridAndTheDragRectangle) {
  const uint32_t highlight = KitRGBA(225, 225, 225, 255);
  // The fixture panel's slot view image covers 8 x 8 pixels: the bitmap is cleared first, as the
  // real image, which covers the whole view, does.
  auto drawnAt = [&](int x, int y) {
    IRECT all(0, 0, gui->Width(), gui->Height());
    KitBitmap* bitmap = gui->GetDrawBitmap();
    for (int py = 0; py < bitmap->getHeight(); ++py)
      for (int px = 0; px < bitmap->getWidth(); ++px) bitmap->SetPixel(px, py, 0);
    gui->Draw(&all);
    return gui->GetDrawBitmap()->GetPixel(x, y);
  };
  // A corner of a cell, away from its text.
  auto corner = [&](bool lower, int slot) {
    const IRECT r = cellOf(lower, slot);
    return drawnAt(r.R - 2, r.B - 2);
  };
  EXPECT_EQ(corner(false, 0), highlight) << "the first upper cell, highlighted from the start";
  EXPECT_NE(corner(true, 3), highlight);
  leftClickCell(true, 3);
  EXPECT_EQ(corner(true, 3), highlight);
  EXPECT_NE(corner(false, 0), highlight);

  IMouseMod mod(true, false);
  const IRECT lower5 = cellOf(true, 5);
  gui->OnMouseDown(lower5.MidX(), lower5.MidY(), &mod);
  gui->OnMouseDrag(lower5.MidX() + 1, lower5.MidY(), &mod);
  gui->OnMouseDrag(600, 320, &mod);  // between the grids
  EXPECT_EQ(drawnAt(600, 320), highlight) << "the drag rectangle";
  gui->OnMouseUp(600, 320, &mod);
  EXPECT_NE(drawnAt(600, 320), highlight);
}

}  // namespace
