// The librarian's main menu and the two slot context menus.
#include "IGraphics.h"
#include "IKitBase.h"
#include "IPopupMenuControl.h"
#include "LibrarianViewControl.h"
#include "MIDIMessageManager.h"
#include "Ravazed.h"

namespace {

using Action = BankEditPopupMenu::Action;

// One item of a submenu table: its text and the action recorded for it in mActions.
struct ItemRow {
  const char* text;
  Action action;
};

// The submenus of each mode, and the mode's texts of the two main items.
const ItemRow kRequestSingles[] = {
    {"from Active Slot to Plug-in GUI", Action::kPartToEditor},
    {"from Active Slot to Librarian", Action::kEditBufferToSlot},
    {"from Selected Program Slot", Action::kProgramToSlot},
    {"All Patches from Selected Bank", Action::kBankToLibrarian},
};
const ItemRow kRequestMultis[] = {
    {"from Temp Buffer to Plug-in GUI", Action::kMultiToEditor},
    {"from Temp Buffer to Librarian", Action::kMultiEditToSlot},
    {"from selected Program Slot", Action::kMultiProgramToSlot},
    {"All Multis from Selected Bank", Action::kMultiBankToLibrarian},
};
const ItemRow kStoreSingles[] = {
    {"To Currently Selected Slot & Bank", Action::kStoreSlot},
    {"All Patches from Current Bank", Action::kStoreBank},
};
const ItemRow kStoreMultis[] = {
    {"To Currently Selected Slot & Bank", Action::kStoreSlot},
    {"All Multis from Current Bank", Action::kStoreBank},
};
const ItemRow kSaveAs[] = {
    {"Standard MIDI (*.mid)", Action::kSaveAsMidi},
    {"Ravazed Singles (*.mvr)", Action::kSaveAsMvr},
};
const ItemRow kImport[] = {
    {"Standard MIDI (*.mid)", Action::kImportMidi},
    {"SysEx (*.syx / *.mvr)", Action::kImportSysEx},
};

// Holds one mode's two main item texts, the pointers-to-member naming the submenus they open, and
// those submenus' item tables. AddMenuItemsIn resolves the member pointers on this with ->*.
struct ModeRow {
  const char* requestText;
  IPopupMenu BankEditPopupMenu::*requestMenu;
  const ItemRow (&requests)[4];
  const char* storeText;
  IPopupMenu BankEditPopupMenu::*storeMenu;
  const ItemRow (&stores)[2];
};
// Index 0 is singles and 1 is multis, chosen by plug->mMultiMode.
const ModeRow kModes[2] = {
    {"Request Patch Data", &BankEditPopupMenu::mRequestSinglesMenu, kRequestSingles, "Store Patch Data",
     &BankEditPopupMenu::mStoreSinglesMenu, kStoreSingles},
    {"Request Multi Data", &BankEditPopupMenu::mRequestMultisMenu, kRequestMultis, "Store Multi Data",
     &BankEditPopupMenu::mStoreMultisMenu, kStoreMultis},
};

// Accepts 0 to kSlots - 1; any negative value counts as no selection.
bool slotInGrid(int slot) { return slot >= 0 && slot < LibrarianViewControl::kSlots; }

// Starts a transfer job through the manager's one start operation; nothing while the transfer
// thread is busy.
template <class Fill>
void startTransfer(Ravazed* plug, int job, Fill&& fill) {
  // With no manager nothing starts. Otherwise fill is passed to startJob.
  if (plug->mMidiManager) plug->mMidiManager->startJob(JobThread::kTransfer, job, fill);
}

}  // namespace

LibraryMenuControl::LibraryMenuControl(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed)
    : IControl(plug, rect, -1), mRavazed(ravazed), mLibrarian(librarian) {}

bool LibraryMenuControl::Draw(IGraphics* graphics) { return graphics->FillIRect(&COLOR_TRANSPARENT, &mRECT); }

// ---- Bank edit menu

BankEditPopupMenu::BankEditPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed)
    : LibraryMenuControl(plug, librarian, rect, ravazed) {
  // The tree follows the mode at construction time; a later mode change needs another
  // AddMenuItemsIn.
  AddMenuItemsIn(ravazed);
}

// This fixed order (root, request singles, request multis, store singles, store multis, save as,
// import) is also the index into mActions, so the two must stay aligned. Any n outside 0..6 gives
// nullptr.
IPopupMenu* BankEditPopupMenu::menu(int n) {
  IPopupMenu* const menus[kMenus] = {&mRootMenu,       &mRequestSinglesMenu, &mRequestMultisMenu, &mStoreSinglesMenu,
                                     &mStoreMultisMenu, &mSaveAsMenu,         &mImportMenu};
  return n >= 0 && n < kMenus ? menus[n] : nullptr;
}

// Matches by identity; a menu not owned by this object gives -1.
int BankEditPopupMenu::menuIndex(const IPopupMenu* m) const {
  for (int n = 0; n < kMenus; ++n)
    if (const_cast<BankEditPopupMenu*>(this)->menu(n) == m) return n;
  return -1;
}

void BankEditPopupMenu::AddMenuItemsIn(Ravazed* plug) {
  // Clearing all seven menus and their action lists keeps items from a previous mode from
  // surviving a rebuild.
  for (int n = 0; n < kMenus; ++n) {
    menu(n)->Clear();
    mActions[n].clear();
  }
  auto add = [this](IPopupMenu& m, const char* text, Action action, IPopupMenu* submenu = nullptr) {
    if (submenu) m.AddItem(text, submenu);
    else m.AddItem(text);
    // Each added item appends exactly one action, so item k of menu n maps to mActions[n][k]. An
    // item added without its action would shift every later mapping.
    mActions[menuIndex(&m)].push_back(action);
  };
  auto separator = [this]() {
    // A separator takes an item index in the root. The kNone entry keeps the mapping aligned, e.g.
    // in singles mode item 4 is Sync and item 13 is About.
    mRootMenu.AddSeparator();
    mActions[0].push_back(Action::kNone);
  };
  auto fill = [&add](IPopupMenu& m, const ItemRow* rows, size_t n) {
    for (size_t i = 0; i < n; ++i) add(m, rows[i].text, rows[i].action);
  };

  // A null plug builds the singles tree.
  const ModeRow& mode = kModes[plug && plug->mMultiMode ? 1 : 0];
  IPopupMenu& requests = this->*mode.requestMenu;
  IPopupMenu& stores = this->*mode.storeMenu;
  fill(requests, mode.requests, 4);
  add(mRootMenu, mode.requestText, Action::kNone, &requests);
  separator();
  fill(stores, mode.stores, 2);
  add(mRootMenu, mode.storeText, Action::kNone, &stores);
  separator();
  add(mRootMenu, "Sync Current Data from HW", Action::kSync);
  add(mRootMenu, "Push Current Arrangement to HW", Action::kPush);
  separator();
  add(mRootMenu, "Save (Overwrite current bank)", Action::kSave);
  fill(mSaveAsMenu, kSaveAs, 2);
  add(mRootMenu, "Save As...", Action::kNone, &mSaveAsMenu);
  separator();
  fill(mImportMenu, kImport, 2);
  add(mRootMenu, "Import...", Action::kNone, &mImportMenu);
  add(mRootMenu, "Refresh Folders", Action::kRefreshFolders);
  separator();
  add(mRootMenu, "About...", Action::kAbout);
}

BankEditPopupMenu::Action BankEditPopupMenu::actionOf(const IPopupMenu* m, int item) const {
  const int n = menuIndex(m);
  // Returns kNone for an unknown menu or for an item outside the list, including a negative index
  // when nothing was chosen.
  if (n < 0 || item < 0 || static_cast<size_t>(item) >= mActions[n].size()) return Action::kNone;
  return mActions[n][static_cast<size_t>(item)];
}

void BankEditPopupMenu::OnMouseDown(int, int, IMouseMod*) {
  mRavazed->runLibraryWork();
  doPopupMenu(mRavazed);
  mRedraw = true;
  SetDirty();
}

void BankEditPopupMenu::doPopupMenu(Ravazed* plug) {
  IGraphics* gui = GetGUI();
  IPopupMenu* chosen = gui ? gui->CreateIPopupMenu(&mRootMenu, &mRECT) : nullptr;
  Action action = Action::kNone;
  if (chosen) {
    const bool multi = plug->mMultiMode;
    // In multi mode a pick from either singles submenu is dropped, and in singles mode a pick from
    // the multi store submenu is dropped. The multi request submenu is not filtered.
    const bool counts = (chosen != &mRequestSinglesMenu && chosen != &mStoreSinglesMenu) || !multi;
    if (counts && (chosen != &mStoreMultisMenu || multi)) action = actionOf(chosen, chosen->GetChosenItemIdx());
  }
  // A cancel reaches perform as kNone, which returns at once.
  perform(action);
  // Ticks are cleared on all seven menus after every outcome, a cancel included.
  for (int n = 0; n < kMenus; ++n) menu(n)->CheckItemAlone(-1);
}

void BankEditPopupMenu::perform(Action action) {
  Ravazed* plug = mRavazed;
  MIDIMessageManager* manager = plug->mMidiManager.get();
  // Read once here; only the actions that fill the selected upper slot check it.
  const bool slotSelected = slotInGrid(plug->mLibrarian->mSelectedUpperSlot);
  switch (action) {
    case Action::kNone:
      return;
    case Action::kPartToEditor:
      // The lambda dereferences manager, which is the object startTransfer found set before
      // calling startJob.
      startTransfer(plug, MIDIMessageSender::kJobPartRequest, [&](MIDIMessageSender& r) {
        manager->mEditorRequestActive = true;
        r.mPart = plug->mEditedPart.load();
        r.mToEditor = true;
      });
      return;
    case Action::kEditBufferToSlot:
    case Action::kProgramToSlot:
      // true asks for the edit buffer, false for the device program slot.
      if (manager && slotSelected) manager->sendSinglePatchRequestSysexFromLibrarian(action == Action::kEditBufferToSlot);
      return;
    case Action::kBankToLibrarian:
      if (manager) manager->sendAllPatchRequestSysexFromLibrarian();
      return;
    case Action::kMultiToEditor:
    case Action::kSync:
      // Multi to editor and Sync share this one request, made with true.
      if (manager) manager->sendActiveArrangementRequestSysex(true);
      return;
    case Action::kMultiEditToSlot:
      if (slotSelected)
        startTransfer(plug, MIDIMessageSender::kJobArrangementRequest, [](MIDIMessageSender& r) { r.mToEditor = false; });
      return;
    case Action::kMultiProgramToSlot:
      if (manager && slotSelected) manager->sendSingleMultiRequestSysexFromLibrarian();
      return;
    case Action::kMultiBankToLibrarian:
      startTransfer(plug, MIDIMessageSender::kJobAllMultisToLibrary, [](MIDIMessageSender&) {});
      return;
    case Action::kStoreSlot:
      if (slotSelected) plug->SendSingleProgramFromLibrarian(true, plug->mEditedPart.load());
      return;
    case Action::kStoreBank:
      plug->SendAllProgramsFromLibrarian();
      return;
    case Action::kPush:
      // Without an output port nothing starts. mVirusModel above 4 picks the TI push job,
      // otherwise the classic one.
      if (!plug->mMidiOutputReady) return;
      startTransfer(plug,
                    plug->mVirusModel > 4 ? MIDIMessageSender::kJobTIArrangementPush
                                          : MIDIMessageSender::kJobArrangementPush,
                    [&](MIDIMessageSender& r) {
                      plug->mArrangementPushActive = true;
                      r.mToLibrarian = false;
                      manager->mReplyComplete = false;
                    });
      return;
    case Action::kAbout:
      if (plug->mAboutWindowLayer) plug->mAboutWindowLayer->Hide(false);
      return;
    // Only the file actions and the rescan fall through to the idle check below.
    default:
      break;
  }

  // The file actions and the rescan read or replace the banks a transfer job works on.
  if (!plug->transferIdle()) return;
  switch (action) {
    case Action::kSave: plug->saveUpperBank(); break;
    case Action::kSaveAsMidi: plug->saveUpperBankAs(true); break;
    case Action::kSaveAsMvr: plug->saveUpperBankAs(false); break;
    case Action::kImportMidi: plug->saveImportedFile(true); break;
    case Action::kImportSysEx: plug->saveImportedFile(false); break;
    case Action::kRefreshFolders:
      // Unsaved upper-bank edits block the rescan and show a status line instead.
      if (plug->bankEditUnsaved()) {
        plug->showLibraryStatus("Save bank or Discard changes!");
        break;
      }
      {
        // The parameter change runs while the plug's mutex is held for the whole call.
        IKitMutexLock lock(plug->mMutex);
        plug->OnParamChange(10454);  // kRefreshFolders; its value is not changed
      }
      break;
    default:
      break;
  }
}

// ---- Slot context menus

namespace {

// The slot context actions; kNone covers separators, the submenu entry and a cancel.
enum class SlotAction { kNone, kPaste, kRename, kInitialize, kTempFromHardware, kProgramBySlot };

}  // namespace

FileEditPopupMenu::FileEditPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed)
    : LibraryMenuControl(plug, librarian, rect, ravazed) {
  // Item indices are Paste 0, separator 1, Rename 2, separator 3, Initialize 4 and Request 5. The
  // root table further down relies on this order.
  mRootMenu.AddItem("Paste");
  mRootMenu.AddSeparator();
  mRootMenu.AddItem("Rename");
  mRootMenu.AddSeparator();
  mRootMenu.AddItem("Initialize");
  mRootMenu.AddItem("Request", &mRequestMenu);
  mRequestMenu.AddItem("Temp from Hardware");
  mRequestMenu.AddItem("Program by Slot");
}

void FileEditPopupMenu::doPopupMenu(Ravazed* plug, int x, int y) {
  IGraphics* gui = GetGUI();
  IPopupMenu* chosen = gui ? gui->CreateIPopupMenu(&mRootMenu, &mRECT) : nullptr;
  SlotAction action = SlotAction::kNone;
  if (chosen == &mRootMenu) {
    // Maps a root item index to its action; for example item 4 gives kInitialize, and item 5 (the
    // Request entry that opens the submenu) gives kNone.
    const SlotAction root[] = {SlotAction::kPaste, SlotAction::kNone, SlotAction::kRename, SlotAction::kNone,
                               SlotAction::kInitialize, SlotAction::kNone};
    const int item = chosen->GetChosenItemIdx();
    if (item >= 0 && item < 6) action = root[item];
  } else if (chosen == &mRequestMenu) {
    const int item = chosen->GetChosenItemIdx();
    if (item == 0) action = SlotAction::kTempFromHardware;
    if (item == 1) action = SlotAction::kProgramBySlot;
  }

  LibrarianViewControl* view = plug->mLibrarianView;
  MIDIMessageManager* manager = plug->mMidiManager.get();
  // Initialize and the requests fill the selected upper slot.
  const bool slotSelected = slotInGrid(plug->mLibrarian->mSelectedUpperSlot);
  switch (action) {
    case SlotAction::kPaste:
      if (view) view->PasteSlotData(x, y);
      break;
    case SlotAction::kRename:
      if (view) view->renameSlot(x, y);
      break;
    case SlotAction::kInitialize:
      if (!slotSelected) break;
      // Multi mode picks the multi init job; otherwise mVirusModel above 4 picks the TI single job
      // and anything else the classic one. Clearing mInitToEditor sends the result to the
      // librarian.
      startTransfer(plug,
                    plug->mMultiMode        ? MIDIMessageSender::kJobInitMulti
                    : plug->mVirusModel > 4 ? MIDIMessageSender::kJobInitTISingle
                                            : MIDIMessageSender::kJobInitClassicSingle,
                    [](MIDIMessageSender& r) { r.mInitToEditor = false; });
      break;
    case SlotAction::kTempFromHardware:
      if (!slotSelected || !manager) break;
      // Multi mode requests the arrangement into the librarian; singles mode requests the edit
      // buffer (true).
      if (plug->mMultiMode)
        startTransfer(plug, MIDIMessageSender::kJobArrangementRequest, [](MIDIMessageSender& r) { r.mToEditor = false; });
      else
        manager->sendSinglePatchRequestSysexFromLibrarian(true);
      break;
    case SlotAction::kProgramBySlot:
      if (!slotSelected || !manager) break;
      // Multi mode requests one multi; singles mode requests the program slot (false).
      if (plug->mMultiMode) manager->sendSingleMultiRequestSysexFromLibrarian();
      else manager->sendSinglePatchRequestSysexFromLibrarian(false);
      break;
    case SlotAction::kNone:
      break;
  }
  // Clears ticks on both menus after any outcome.
  mRootMenu.CheckItemAlone(-1);
  mRequestMenu.CheckItemAlone(-1);
}

FileCopyPopupMenu::FileCopyPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed)
    : LibraryMenuControl(plug, librarian, rect, ravazed) {
  mRootMenu.AddItem("Copy");
}

void FileCopyPopupMenu::doPopupMenu(Ravazed* plug, int x, int y) {
  IGraphics* gui = GetGUI();
  IPopupMenu* chosen = gui ? gui->CreateIPopupMenu(&mRootMenu, &mRECT) : nullptr;
  // Only item 0 of the root counts, and only when a librarian view exists.
  if (chosen == &mRootMenu && chosen->GetChosenItemIdx() == 0 && plug->mLibrarianView)
    plug->mLibrarianView->CopySlotData(x, y);
  mRootMenu.CheckItemAlone(-1);
}
