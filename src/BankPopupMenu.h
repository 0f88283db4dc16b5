#pragma once
// The base of the five bank menus: the four bank browsers (upper and lower pane, singles and
// multis) and the lower pane's category menu. Each is an invisible click zone over a pane's bank
// name; a click shows a tree of popup menus and the bank picked there becomes the pane's bank.
// Everything they share is here, driven by one row of the bindings table per menu: the refresh
// signature, the publish step, the click and the resolution of a pick. A derived menu builds its
// tree and tells which bank an item stands for.
//
// Publishing a bank index (a refresh, a pick, a cancel):
//   1. the pane's bank-list parameter (10455 / 10456), written directly, clamped to its range;
//   2. the control of that parameter: SetValueFromPlug with the raw index;
//   3. the librarian's selected bank of the pane: the raw index;
//   then after a refresh (singles and category rows only): the edited part's open-bank parameter,
//      clamped, and only for a part 0..15;
//   or after a pick or cancel: the slot view's redraw flag and the pane's grid refill, then the
//      menu's own redraw.
// A missing parameter, control or slot view is passed over; nothing tells the host.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BankSelectionHost.h"
#include "IControl.h"

class IKitBase;
class IParam;
class IPopupMenu;
class PatchLibrarian;

// The parameters the bank menus publish to.
namespace bankparams {
constexpr int kCurrentOpenPatchBankL = 10349;  // + part 0..15
constexpr int kCurrentOpenPatchBankR = 10365;  // + part 0..15
constexpr int kPatchSelectionListUpper = 10455;
constexpr int kPatchSelectionListLower = 10456;
constexpr int kNoParam = -1;
}  // namespace bankparams

// What one bank menu shows and where it publishes.
struct BankMenuBinding {
  const char* mClassName;
  int mLayerId;
  const char* mLayerName;
  IRECT mRect;
  BankListKind mList;      // the list shown and searched
  BankListKind mPairKind;  // whose stored pair it reads and writes
  BankPane mPane;          // bank-list parameter and control, librarian's selected bank, grid
  int mBankListParam;      // kPatchSelectionListUpper or kPatchSelectionListLower
  int mOpenBankParam;      // first of the 16 per-part parameters a refresh writes, or kNoParam
};

enum BankMenuRow {
  kUpperSinglesRow,
  kLowerSinglesRow,
  kUpperMultisRow,
  kLowerMultisRow,
  kCategoryRow,
  kNumBankMenuRows
};
// The table; rows in the order the plug-in constructor makes the menus.
extern const BankMenuBinding kBankMenuBindings[kNumBankMenuRows];

class BankPopupMenu : public IControl {
 public:
  // Keeps the plug-in, the library and the host; bound to no parameter. Builds no tree: the
  // derived constructor makes its menus and then runs the first refresh.
  BankPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, BankSelectionHost* ravazed,
                const BankMenuBinding& binding);
  ~BankPopupMenu() override;

  // ---- Main thread (any thread for refreshFolderStructure) ----
  // Rebuilds the tree from the list, ticks the bank of the (file, folder) pair and publishes the
  // result (the refresh's publishing); the caller's selection is published when no bank
  // matches. Called off the main thread or while a librarian menu or dialog is open, it is posted
  // to the main-thread queue with its arguments (a later call for the same menu replaces a waiting
  // one) and runs there. The pointers, the second int and the two flags are not read: every caller
  // passes the menu's own, 0, false and true. Always true.
  virtual bool refreshFolderStructure(PatchLibrarian* librarian, BankSelectionHost* ravazed, int selection, int,
                                      bool, bool, std::string file, std::string folder);
  // Shows the tree. On a pick: every tick cleared, the picked item ticked alone, the picked bank's
  // own file and folder names stored as the pane's pair, selection := its index, which is
  // returned. A cancel, no GUI, or a pick that stands for no bank of the list (a tree older than
  // the list, a folder the tree cannot name): 0, nothing written, the ticks stay.
  virtual int doPopupMenu(BankSelectionHost* ravazed, int& selection);
  // Runs the library work that waits, takes the librarian's selected bank of the pane, shows the
  // tree and publishes the result, also after a cancel (the current bank once more).
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  // Fills the rectangle with the transparent colour: nothing visible. The result of the fill.
  bool Draw(IGraphics* graphics) override;

  const BankMenuBinding& binding() const { return mBinding; }
  // The list of the binding's kind; an empty list without a library.
  const std::vector<PatchFile*>& bankList() const;

  int mSelection = 0;     // the bank index a click works on
  int mSecondIndex = 0;   // the stored refresh arguments the constructor passes; never read
  bool mFirstFlag = false;
  bool mSecondFlag = true;
  PatchLibrarian* mLibrarian;  // not owned
  BankSelectionHost* mRavazed;  // the plug-in object; not owned

 protected:
  // A picked item resolved to a bank: its list index and the name of the folder whose menu
  // held it, or bank -1 when the item stands for no bank.
  struct Pick {
    int bank = -1;
    std::string folder;
  };
  // Empties and refills the tree from bankList(), ticks the bank of (file, folder) and returns
  // the index to publish. The folder mirror and the item records are the derived class's.
  virtual int rebuildTree(int selection, const std::string& file, const std::string& folder) = 0;
  virtual Pick resolvePick(IPopupMenu* menu, int item) = 0;
  virtual IPopupMenu* rootMenu() = 0;
  // Clears the tick of every item of every menu of the tree.
  virtual void clearTicks() = 0;

  // The first refresh, from a derived constructor: the binding's stored pair, mSelection and the
  // stored arguments.
  void buildFirstTree();
  // The refresh without the thread check.
  void refreshNow(int selection, const std::string& file, const std::string& folder);
  // Steps 1 to 3 of publishing; the refresh and the pick add their own last steps.
  void publishIndex(int index);
  void publishRefresh(int index);
  void publishChoice(int index);
  SelectionPair pair() const;
  // The librarian's selected bank of the binding's pane.
  int& selectedBank();
  IParam* param(int index) const;

 private:
  const BankMenuBinding& mBinding;
  // Posted refreshes hold it weakly, so that one waiting after the menu was destroyed does nothing.
  std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};

// ---- Bank-list names ----
// The bank-list naming rule, the one the plug-in object's bank-name parameters use: a file name of
// at most 48 bytes stays as it is; a longer one becomes its first 48 bytes (cut back to the start of
// a UTF-8 character), "~", a running number, "." and the lower-cased text after its last "." (the
// whole name, lower-cased, when it has no "."). The number counts long names in a row with equal
// first parts: 1, 2, 3 ...; it restarts at 1 when the first part changes. renamed, when given,
// receives (file name, display name) for each shortened name. A null bank gives "".
std::vector<std::string> bankListNames(const std::vector<PatchFile*>& list,
                                       std::vector<std::pair<std::string, std::string>>* renamed);
// Gives a bank-name parameter these display texts, each cut to the 55 bytes a display text holds
// on a character boundary, the range 0..n-1 and the value 0; no names give the range 0..0 and the
// one text kNoBankText, so that a bank menu never shows its index. Nothing for a null parameter.
void setBankListNames(IParam* param, const std::vector<std::string>& names);
constexpr const char* kNoBankText = "No bank";
