#pragma once
// The librarian slot view: two grids of 128 record names, the upper one for the bank of the upper
// pane (the bank being edited) and the lower one for the bank of the lower pane (the source; a
// category bank in category mode). In it the user highlights records, sends one to the edited
// part (double click, arrow keys), opens the slot context menus (right click), copies a lower record
// into an upper slot (drag and drop, or Copy and Paste) and starts a rename. The panel builder makes
// it for the description's "patchBrowser" element; the layer that holds it owns it and the plug-in
// object keeps a pointer. The records live in the library; the view holds only their names.
//
// Geometry, from the constructor's (x, y): cells 62 x 12; slot s in column s / 16 and row s % 16;
// column left edges x + 0, 85, 171, 256, 341, 426, 511, 596; upper rows from y, lower rows from
// y + 215. A cell holds a point when left <= px < right and top <= py < bottom.
//
// A record pasted or dropped into an upper slot goes the way a dump from the device goes: the
// librarian capture is armed and the record's messages are fed into the plug-in's SysEx entry
// (port flag true), which stores the completed record into the selected upper slot; then the bank
// is flagged unsaved. Nothing is fed without a usable source: a Copy or drag start on a lower cell
// of a bank that still holds a record with messages at that slot.
#include <atomic>

#include "BankSelectionHost.h"
#include "CustomOverlayControl.h"

class Ravazed;
class PatchLibrarian;
class ITextControl;
struct LibrarianPatch;

// An int field of the view that the main thread and the MIDI input thread both read and write:
// each read and write is atomic. It reads and assigns like a plain int.
class SlotField {
 public:
  explicit SlotField(int value) : mValue(value) {}
  SlotField(const SlotField&) = delete;
  operator int() const { return mValue.load(); }
  int load() const { return mValue.load(); }
  SlotField& operator=(int value) {
    mValue.store(value);
    return *this;
  }
  SlotField& operator=(const SlotField& other) { return *this = other.load(); }

 private:
  std::atomic<int> mValue;
};

class LibrarianViewControl : public CustomOverlayControl {
 public:
  static constexpr int kSlots = 128;
  static constexpr int kCellWidth = 62;
  static constexpr int kCellHeight = 12;
  static constexpr int kLowerGridOffset = 215;
  static const int kColumnLeft[8];

  // The view over one frame of bitmap at (x, y), bound to paramIdx; targetArea is kept by the
  // overlay base and has no effect. Makes the 256 cells (white 11-point "Monaco", left aligned,
  // empty) and fills both grids from the banks the panes show. The first upper slot is
  // highlighted. plug and librarian may not be null.
  LibrarianViewControl(Ravazed* plug, int x, int y, int paramIdx, IBitmap* bitmap, IRECT targetArea,
                       PatchLibrarian* librarian);
  // Deletes the 256 cells.
  ~LibrarianViewControl() override;

  // ---- Main thread ----
  // Flag the view for redraw (and pass its value to the plug-in) and refill one grid from the bank
  // its pane shows: cell i gets record i's name, "" past the bank's last record. Without a bank at
  // the pane's index (or with no list for the list kind) the cells keep their texts.
  void patchSelectionUpperChanged();
  void patchSelectionLowerChanged();
  // Starts the rename of the highlighted upper record: the rename entry (the "patchRename" layer)
  // opens with the record's name. Nothing opens, and no rename stays pending, without a
  // highlighted upper slot, without an upper bank or for an empty record. The arguments are unused.
  void renameSlot(int x, int y);
  // The lower cell at (x, y) becomes the copy source (none when the point is on no lower cell),
  // with the lower pane's bank and its list.
  void CopySlotData(int x, int y);
  // The upper cell at (x, y) becomes the paste target (the librarian's mPasteTargetSlot and
  // mSelectedUpperSlot; -1 on no cell) and the copy source's record is fed into it.
  void PasteSlotData(int x, int y);
  // The library was scanned again: the copy source is forgotten.
  void forgetCopySource();

  // The GUI's events (main thread).
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseUp(int x, int y, IMouseMod* mod) override;
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override;
  // Arrow keys (1 up, 2 down, 3 left, 4 right) move the cursor and send the record there; any
  // other key is not handled (false).
  bool OnKeyDown(int x, int y, int key) override;
  // The bitmap, then each grid's highlight and cells, then the drag rectangle while dragging.
  bool Draw(IGraphics* graphics) override;
  bool IsDirty() override;
  void SetClean() override;

  // The rectangle of a cell in editor coordinates; empty for a slot outside 0..127.
  IRECT cellRect(bool lowerGrid, int slot) const;
  ITextControl* cell(bool lowerGrid, int slot) const;

  // ---- Any thread ----
  // Asks for a redraw at the next drawing pass; passes nothing to the plug-in.
  void requestRedraw() { mRedrawRequested = true; }

  // ---- Fields ----
  PatchLibrarian* mLibrarian;  // not owned
  ITextControl* mUpperCells[kSlots];  // owned; never attached to the GUI
  ITextControl* mLowerCells[kSlots];
  bool mDragEnabled = false;  // set when the librarian tab is shown, never cleared
  IRECT mDragRect;            // follows the mouse while drags are enabled; drawn while dragging
  bool mDragging = false;
  int mCellWidth = kCellWidth;
  int mCellHeight = kCellHeight;
  // The copy source noted by Copy and drag start: the lower pane's bank then (its list and index)
  // and the lower slot; bank and slot -1 for none.
  BankListKind mCopiedList = BankListKind::kSingles;
  int mCopiedBank = -1;
  int mCopiedSlot = -1;
  Ravazed* mRavazed;  // the same object as mPlug
  // The four slot fields are written on the main thread and, for program changes, on the MIDI
  // input thread. Slots outside 0..127 (-1: none) highlight nothing and send nothing.
  SlotField mHighlightedUpperSlot{0};
  SlotField mHighlightedLowerSlot{-1};
  SlotField mLowerGridActive{0};  // 1: the arrow keys move in the lower grid
  SlotField mCursorSlot{0};

 private:
  struct Hit {
    int upper = -1;
    int lower = -1;
  };
  // The cells at a point, of the grids asked for.
  Hit cellsAt(int x, int y, bool upper, bool lower) const;
  // The hit test of the handlers: both highlights -1, then each grid's hit highlighted and the
  // arrow keys' grid set to the grid hit.
  Hit hitAndHighlight(int x, int y);
  // The bank a pane shows (lower: the category list in category mode), or null.
  PatchFile* upperBank() const;
  PatchFile* lowerBank() const;
  // The list of the lower pane as it is now, and a list by kind; null for none.
  const std::vector<PatchFile*>* lowerList(BankListKind* kind) const;
  const std::vector<PatchFile*>* listOf(BankListKind kind) const;
  void refill(ITextControl* const* cells, const PatchFile* bank);
  // Notes the lower pane's bank and the slot as the copy source.
  void noteCopySource(int lowerSlot);
  // Feeds the copy source's record into the librarian's selected upper slot; nothing without a
  // usable source, a target slot 0..127 and an upper bank.
  void feedCopiedRecord();
  void sendSlot(int slot, int fromLower);
  void runWaitingLibraryWork();

  int mX, mY;  // the constructor's origin of the grids
  // Set on any thread by requestRedraw, cleared by SetClean.
  std::atomic<bool> mRedrawRequested{false};
};
