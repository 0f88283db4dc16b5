// The librarian slot view: grids, hit tests, the mouse and key handlers, copy and paste, rename,
// drawing.
#include "LibrarianViewControl.h"

#include "ControlLayer.h"
#include "IGraphics.h"
#include "IParam.h"
#include "PatchLibrarian.h"
#include "Ravazed.h"

// Left edges of the eight columns, in pixels from mX; each column spans kCellWidth from its edge,
// and slot s sits in column s / kGridRows.
const int LibrarianViewControl::kColumnLeft[8] = {0, 85, 171, 256, 341, 426, 511, 596};

namespace {

constexpr int kPatchRename = 10452;
// Slots fill each column top to bottom: slot 35 lies in column 35 / 16 = 2, row 35 % 16 = 3.
constexpr int kGridRows = 16;
const IColor kHighlight(255, 225, 225, 225);

bool isSlot(int slot) { return slot >= 0 && slot < LibrarianViewControl::kSlots; }

// The column whose cells span dx (relative to the grids' left edge), or -1.
int columnAt(int dx) {
  for (int c = 0; c < 8; ++c) {
    const int left = LibrarianViewControl::kColumnLeft[c];
    if (dx >= left && dx < left + LibrarianViewControl::kCellWidth) return c;
  }
  return -1;
}

}  // namespace

LibrarianViewControl::LibrarianViewControl(Ravazed* plug, int x, int y, int paramIdx, IBitmap* bitmap,
                                           IRECT targetArea, PatchLibrarian* librarian)
    : CustomOverlayControl(plug, x, y, paramIdx, bitmap, targetArea),
      mLibrarian(librarian),
      mRavazed(plug),
      mX(x),
      mY(y) {
  mValue = 0.0;
  const IColor white(255, 255, 255, 255);
  IText style(11, &white, "Monaco", IText::kStyleNormal, IText::kAlignNear, 0);
  // The upper cells are made and filled before the lower cells exist; each refill touches only its
  // own grid's cells, so this order holds. The cells are owned here and deleted in the destructor.
  for (int s = 0; s < kSlots; ++s) {
    mUpperCells[s] = new ITextControl(plug, cellRect(false, s), &style, "");
    mUpperCells[s]->SetTextFromPlug("");
  }
  patchSelectionUpperChanged();
  for (int s = 0; s < kSlots; ++s) {
    mLowerCells[s] = new ITextControl(plug, cellRect(true, s), &style, "");
    mLowerCells[s]->SetTextFromPlug("");
  }
  patchSelectionLowerChanged();
}

LibrarianViewControl::~LibrarianViewControl() {
  for (int s = 0; s < kSlots; ++s) {
    delete mUpperCells[s];
    delete mLowerCells[s];
  }
}

IRECT LibrarianViewControl::cellRect(bool lowerGrid, int slot) const {
  // An out-of-range slot gives an empty rectangle. Example: lower slot 35 gives left = mX + 171
  // and top = mY + kLowerGridOffset + 3 * kCellHeight.
  if (!isSlot(slot)) return IRECT();
  const int left = mX + kColumnLeft[slot / kGridRows];
  const int top = mY + (lowerGrid ? kLowerGridOffset : 0) + kCellHeight * (slot % kGridRows);
  return IRECT(left, top, left + kCellWidth, top + kCellHeight);
}

ITextControl* LibrarianViewControl::cell(bool lowerGrid, int slot) const {
  if (!isSlot(slot)) return nullptr;
  return lowerGrid ? mLowerCells[slot] : mUpperCells[slot];
}

// ---- Banks shown

const std::vector<PatchFile*>* LibrarianViewControl::listOf(BankListKind kind) const {
  switch (kind) {
    case BankListKind::kSingles: return &mLibrarian->mSinglesFiles;
    case BankListKind::kMultis: return &mLibrarian->mMultisFiles;
    case BankListKind::kCategories: return &mLibrarian->mCategoryFiles;
  }
  return nullptr;
}

const std::vector<PatchFile*>* LibrarianViewControl::lowerList(BankListKind* kind) const {
  // Category mode wins over the patch type. A patch type other than 0 or 1 gives null and leaves
  // *kind unwritten.
  BankListKind k;
  if (mRavazed->mCategoryMode) k = BankListKind::kCategories;
  else if (mLibrarian->mPatchType == 0) k = BankListKind::kSingles;
  else if (mLibrarian->mPatchType == 1) k = BankListKind::kMultis;
  else return nullptr;
  if (kind) *kind = k;
  return listOf(k);
}

namespace {

PatchFile* bankAt(const std::vector<PatchFile*>* list, int index) {
  if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) return nullptr;
  return (*list)[static_cast<size_t>(index)];
}

}  // namespace

PatchFile* LibrarianViewControl::upperBank() const {
  const int type = mLibrarian->mPatchType;
  // The upper pane shows only singles or multis, never categories; bankAt turns a stale or
  // negative mSelectedUpperBank into null.
  if (type != 0 && type != 1) return nullptr;
  return bankAt(listOf(type == 0 ? BankListKind::kSingles : BankListKind::kMultis), mLibrarian->mSelectedUpperBank);
}

PatchFile* LibrarianViewControl::lowerBank() const { return bankAt(lowerList(nullptr), mLibrarian->mSelectedLowerBank); }

void LibrarianViewControl::refill(ITextControl* const* cells, const PatchFile* bank) {
  SetDirty(true);
  // With no bank the view is still marked dirty, but the cells keep the text they had; slots past
  // the bank's record count are blanked.
  if (!bank) return;
  for (int s = 0; s < kSlots; ++s) {
    const bool filled = static_cast<size_t>(s) < bank->mPatches.size();
    cells[s]->SetTextFromPlug(filled ? bank->mPatches[static_cast<size_t>(s)].mName : std::string());
  }
}

void LibrarianViewControl::patchSelectionUpperChanged() { refill(mUpperCells, upperBank()); }

void LibrarianViewControl::patchSelectionLowerChanged() { refill(mLowerCells, lowerBank()); }

// ---- Hit tests

LibrarianViewControl::Hit LibrarianViewControl::cellsAt(int x, int y, bool upper, bool lower) const {
  Hit hit;
  // Both grids share the same columns and differ only in their vertical origin. Example: with x -
  // mX inside column 1 and dy = 5 * kCellHeight + 2, the upper slot is 1 * 16 + 5 = 21.
  const int column = columnAt(x - mX);
  if (column < 0) return hit;
  const int dy = y - mY;
  const int gridHeight = kGridRows * kCellHeight;
  if (upper && dy >= 0 && dy < gridHeight) hit.upper = column * kGridRows + dy / kCellHeight;
  const int lowerDy = dy - kLowerGridOffset;
  if (lower && lowerDy >= 0 && lowerDy < gridHeight) hit.lower = column * kGridRows + lowerDy / kCellHeight;
  return hit;
}

LibrarianViewControl::Hit LibrarianViewControl::hitAndHighlight(int x, int y) {
  // Both highlights are cleared first, so a miss leaves neither grid highlighted; mLowerGridActive
  // changes only when a grid is hit, and the lower grid wins if both are.
  mHighlightedUpperSlot = -1;
  mHighlightedLowerSlot = -1;
  const Hit hit = cellsAt(x, y, true, true);
  if (hit.upper >= 0) {
    mHighlightedUpperSlot = hit.upper;
    mLowerGridActive = 0;
  }
  if (hit.lower >= 0) {
    mHighlightedLowerSlot = hit.lower;
    mLowerGridActive = 1;
  }
  return hit;
}

// ---- Mouse and keys

void LibrarianViewControl::runWaitingLibraryWork() { mRavazed->runLibraryWork(); }

void LibrarianViewControl::sendSlot(int slot, int fromLower) {
  // The edited part is read at send time, so the slot goes to whichever part is being edited at
  // that moment.
  mRavazed->sendPatchToDeviceFromLibrarian(slot, fromLower, mRavazed->mEditedPart.load());
}

void LibrarianViewControl::OnMouseDown(int x, int y, IMouseMod* mod) {
  if (!mod) return;
  if (mod->R) {
    runWaitingLibraryWork();
    SetDirty(true);
    const Hit hit = hitAndHighlight(x, y);
    // A right click selects the slots under the pointer, or -1 for a grid that was missed, before
    // the menu opens; the edit menu is shown only for an upper slot.
    mLibrarian->mSelectedUpperSlot = hit.upper;
    mLibrarian->mSelectedLowerSlot = hit.lower;
    if (hit.upper >= 0) mRavazed->showFileEditMenu(x, y);
    else mRavazed->showFileCopyMenu(x, y);
  } else if (mod->L) {
    runWaitingLibraryWork();
    // A left click ends any rename and hides its entry layer; the cursor follows the upper slot,
    // becoming -1 when the click lands in the lower grid.
    mRavazed->mRenameDone = true;
    if (ControlLayer* rename = mRavazed->mPatchRenameLayer) rename->Hide(true);
    SetDirty(true);
    const Hit hit = hitAndHighlight(x, y);
    mLibrarian->mSelectedUpperSlot = hit.upper;
    mCursorSlot = hit.upper;
    mLibrarian->mSelectedLowerSlot = hit.lower;
  }
}

void LibrarianViewControl::OnMouseDblClick(int x, int y, IMouseMod*) {
  runWaitingLibraryWork();
  mRavazed->mRenameDone = true;
  SetDirty(true);
  IParam* out = mRavazed->GetParam(RavazedParam::kDeviceOutSelection);
  // Nothing is sent while the device output selection is missing or zero. An upper hit takes
  // precedence over a lower one.
  if (!out || out->mValue == 0.0) return;
  const Hit hit = hitAndHighlight(x, y);
  if (hit.upper >= 0) {
    mCursorSlot = hit.upper;
    sendSlot(hit.upper, 0);
  } else if (hit.lower >= 0) {
    sendSlot(hit.lower, 1);
  }
}

bool LibrarianViewControl::OnKeyDown(int, int, int key) {
  mRavazed->mRenameDone = true;
  int c = mCursorSlot;
  // Keys 1 and 2 step to the previous or next slot and wrap at the ends. Key 3 steps one column
  // back, and from the first column jumps seven columns forward: slot 5 gives 5 + 112 = 117. Key 4
  // steps one column forward, and from the last column jumps back to the first.
  if (c < -1 || c >= kSlots) c = -1;  // a cursor from elsewhere outside the grid: none
  int n;
  switch (key) {
    case 1: n = c > 0 ? c - 1 : kSlots - 1; break;
    case 2: n = c < kSlots - 1 ? c + 1 : 0; break;
    case 3: n = c >= kGridRows ? c - kGridRows : c + 112; break;
    case 4: n = c + kGridRows <= kSlots - 1 ? c + kGridRows : c - 112; break;
    default: return false;
  }
  runWaitingLibraryWork();
  mCursorSlot = n;
  // The new cursor moves the highlight of the grid that was last active, and that grid's slot is
  // sent.
  const int lowerActive = mLowerGridActive != 0 ? 1 : 0;
  if (lowerActive) mHighlightedLowerSlot = n;
  else mHighlightedUpperSlot = n;
  SetDirty(true);
  if (mHighlightedUpperSlot < 0 && mHighlightedLowerSlot < 0) return false;
  sendSlot(n, lowerActive);
  return true;
}

void LibrarianViewControl::OnMouseDrag(int x, int y, int, int, IMouseMod*) {
  SetDirty(true);
  if (!mDragEnabled) return;
  // The drag rectangle is centred on the pointer and sized by mCellWidth and mCellHeight.
  mDragRect.L = x - mCellWidth / 2;
  mDragRect.T = y - mCellHeight / 2;
  mDragRect.R = mDragRect.L + mCellWidth;
  mDragRect.B = mDragRect.T + mCellHeight;
  // Once a drag is under way, the hit test is skipped so the source highlight stays put; a drag
  // can start only from a lower-grid cell.
  if (mDragging) return;
  const Hit hit = hitAndHighlight(x, y);
  if (hit.lower < 0) return;
  mDragging = true;
  noteCopySource(hit.lower);
}

void LibrarianViewControl::OnMouseUp(int x, int y, IMouseMod*) {
  SetDirty(true);
  if (!mDragging) return;
  mDragging = false;
  const Hit hit = hitAndHighlight(x, y);
  // A drop outside the upper grid sets the paste target and the selected upper slot to -1 and
  // feeds nothing.
  mLibrarian->mPasteTargetSlot = hit.upper;
  mLibrarian->mSelectedUpperSlot = hit.upper;
  if (hit.upper < 0) return;
  feedCopiedRecord();
}

// ---- Copy, paste, rename

void LibrarianViewControl::noteCopySource(int lowerSlot) {
  // Stores the list kind and bank index at copy time, so a later change of the lower selection
  // does not change the source. A miss or an absent lower list leaves mCopiedBank at -1, and
  // feedCopiedRecord then does nothing.
  mCopiedSlot = lowerSlot;
  mCopiedBank = -1;
  BankListKind kind;
  if (lowerSlot >= 0 && lowerList(&kind)) {
    mCopiedList = kind;
    mCopiedBank = mLibrarian->mSelectedLowerBank;
  }
}

void LibrarianViewControl::forgetCopySource() {
  mCopiedBank = -1;
  mCopiedSlot = -1;
}

void LibrarianViewControl::CopySlotData(int x, int y) {
  mHighlightedLowerSlot = -1;
  // Only the lower grid can be a copy source.
  const Hit hit = cellsAt(x, y, false, true);
  if (hit.lower >= 0) mHighlightedLowerSlot = hit.lower;
  noteCopySource(hit.lower);
}

void LibrarianViewControl::PasteSlotData(int x, int y) {
  SetDirty(true);
  mHighlightedUpperSlot = -1;
  const Hit hit = cellsAt(x, y, true, false);
  if (hit.upper >= 0) {
    mHighlightedUpperSlot = hit.upper;
    mLowerGridActive = 0;
  }
  // A miss still calls feedCopiedRecord, which returns at once because the selected upper slot is
  // then -1.
  mLibrarian->mPasteTargetSlot = hit.upper;
  mLibrarian->mSelectedUpperSlot = hit.upper;
  feedCopiedRecord();
}

void LibrarianViewControl::feedCopiedRecord() {
  const PatchFile* source = bankAt(listOf(mCopiedList), mCopiedBank);
  if (!source || mCopiedSlot < 0 || static_cast<size_t>(mCopiedSlot) >= source->mPatches.size()) return;
  if (!isSlot(mLibrarian->mSelectedUpperSlot) || !upperBank()) return;
  // A copy: the capture may store into the very bank the record comes from.
  const LibrarianPatch record = source->mPatches[static_cast<size_t>(mCopiedSlot)];
  if (record.mMessages.empty()) return;

  // Each non-empty message is run through ProcessSysEx as if it had arrived from the device, with
  // the librarian request flag raised first; the bank is marked unsaved afterwards.
  mRavazed->SetLibrarianRequestActive(true);
  for (const PatchSysexMessage& message : record.mMessages) {
    if (message.mBytes.empty()) continue;
    ISysEx sysex(0, message.mBytes.data(), static_cast<int>(message.mBytes.size()));
    mRavazed->ProcessSysEx(&sysex, true);
  }
  mRavazed->SetLibrarianStatusUnsaved(true);
}

void LibrarianViewControl::renameSlot(int, int) {
  mRavazed->mRenameDone = false;
  const int slot = mHighlightedUpperSlot;
  PatchFile* bank = isSlot(slot) ? upperBank() : nullptr;
  if (bank) {
    mLowerGridActive = 0;
    // Pads the bank to kSlots records so that any slot index is valid. The entry opens only for a
    // slot whose record holds messages.
    if (bank->mPatches.size() < static_cast<size_t>(kSlots)) bank->mPatches.resize(kSlots);
    const LibrarianPatch& record = bank->mPatches[static_cast<size_t>(slot)];
    IParam* entry = mRavazed->GetParam(kPatchRename);
    if (!record.mMessages.empty() && entry) {
      entry->SetDisplayText(0, record.mName.c_str());
      if (ControlLayer* layer = mRavazed->mPatchRenameLayer) layer->Hide(false);
      return;
    }
  }
  // No entry opens, so no rename is pending.
  mRavazed->mRenameDone = true;
}

// ---- Drawing

bool LibrarianViewControl::IsDirty() { return IControl::IsDirty() || mRedrawRequested.load(); }

void LibrarianViewControl::SetClean() {
  // The requested-redraw flag is cleared before the base clean, so a request set while the frame
  // is being drawn is seen again by IsDirty.
  mRedrawRequested = false;
  IControl::SetClean();
}

bool LibrarianViewControl::Draw(IGraphics* graphics) {
  IBitmapControl::Draw(graphics);
  // For each grid, the highlight fill is drawn under the cells.
  for (bool lowerGrid : {false, true}) {
    const int highlighted = lowerGrid ? mHighlightedLowerSlot.load() : mHighlightedUpperSlot.load();
    if (isSlot(highlighted)) {
      IRECT r = cellRect(lowerGrid, highlighted);
      graphics->FillIRect(&kHighlight, &r);
    }
    for (int s = 0; s < kSlots; ++s) {
      ITextControl* c = cell(lowerGrid, s);
      if (s != highlighted) {
        c->Draw(graphics);
        continue;
      }
      // The highlighted cell's text is drawn in black on the light fill and then set back to
      // white, the colour every cell is made with.
      IColor& color = c->mText.mColor;
      color.R = color.G = color.B = 0;
      c->Draw(graphics);
      color.R = color.G = color.B = 255;
    }
  }
  // The dragged cell's rectangle is drawn last, above both grids.
  if (mDragging) graphics->FillIRect(&kHighlight, &mDragRect);
  return true;
}
