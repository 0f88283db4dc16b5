#pragma once
// What the bank menus (the four bank browsers and the category menu) need of the plug-in object:
// the stored selection pair of each pane and list kind, the edited part, the control of each
// pane's bank-list parameter, the grid refill of the slot view, the bank noted before a rescan and
// the main-thread work queue. The plug-in object implements it; tests implement it without one.
// The bank-list parameters themselves are reached through the plug-in base (IKitBase::GetParam).
#include <string>
#include <vector>

class IControl;
class MainThreadQueue;
struct PatchFile;

enum class BankPane { kUpper = 0, kLower = 1 };
// The list a menu shows: PatchLibrarian::mSinglesFiles, mMultisFiles or mCategoryFiles.
enum class BankListKind { kSingles = 0, kMultis = 1, kCategories = 2 };

// A bank named by its place: the folder chain from the Patches folder and the file name. It tells
// apart banks of equal (file, folder) pairs in folders of one name at different places.
struct BankRef {
  std::vector<std::string> mFolderChain;
  std::string mFileName;

  // False for a null bank.
  bool names(const PatchFile* bank) const;
  // The bank's chain and file name; empty for a null bank.
  static BankRef of(const PatchFile* bank);
};

// A pane's stored (file name, folder name) pair: two strings of the plug-in object.
struct SelectionPair {
  std::string* mFile;
  std::string* mFolder;
};

class BankSelectionHost {
 public:
  virtual ~BankSelectionHost() = default;

  // ---- Main thread ----
  // The stored pair of a pane for a list kind; the category list shares the lower singles pair.
  // Both pointers are never null.
  virtual SelectionPair bankSelectionPair(BankPane pane, BankListKind kind) = 0;
  // The part being edited. Device data can set it to any value: callers use it only for 0..15.
  virtual int bankEditedPart() = 0;
  // The first control bound to the pane's bank-list parameter, or null when there is none.
  virtual IControl* bankListControl(BankPane pane) = 0;
  // Flags the librarian slot view for redraw, then refills the pane's grid from the librarian's
  // selected bank of that pane. Does nothing while there is no slot view.
  virtual void refillBankGrid(BankPane pane) = 0;
  // The pane's bank as it was before the lists were last switched or rescanned, noted for the
  // refreshes that follow; null when nothing is noted.
  virtual const BankRef* notedBank(BankPane pane) = 0;

  // ---- Any thread ----
  // The queue that brings library work to the main thread; null: work runs where it is asked for.
  virtual MainThreadQueue* libraryWorkQueue() = 0;
};
