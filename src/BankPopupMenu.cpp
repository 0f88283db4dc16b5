/*
 * Implements the shared side of the bank menus: the five-row binding table, the refresh, the
 * publishing of a bank index, the click path and the bank-list naming helpers. A refresh goes
 * refreshFolderStructure → refreshNow → the derived rebuildTree → publishRefresh. A click goes
 * OnMouseDown → doPopupMenu → the derived resolvePick → publishChoice. Both publish paths start
 * with publishIndex. Refreshes that cannot run yet are posted to the host's main-thread queue, and
 * the weak handle to mAlive lets a posted one outlive the menu harmlessly.
 */
#include "BankPopupMenu.h"

#include <algorithm>
#include <cctype>

#include "IGraphics.h"
#include "IKitBase.h"
#include "IParam.h"
#include "IPopupMenu.h"
#include "MainThreadQueue.h"
#include "PatchLibrarian.h"

using namespace bankparams;

// The category row shows mCategoryFiles but reads and writes the lower singles pair and writes the
// right open-bank parameters, so it shares state with the lower singles menu.
const BankMenuBinding kBankMenuBindings[kNumBankMenuRows] = {
    {"LeftPatchPopupMenu", 70, "LeftPatchPopupMenu", IRECT(283, 68, 652, 82), BankListKind::kSingles,
     BankListKind::kSingles, BankPane::kUpper, kPatchSelectionListUpper, kCurrentOpenPatchBankL},
    {"RightPatchPopupMenu", 71, "RightPatchPopupMenu", IRECT(283, 284, 652, 298), BankListKind::kSingles,
     BankListKind::kSingles, BankPane::kLower, kPatchSelectionListLower, kCurrentOpenPatchBankR},
    {"LeftPerfPopupMenu", 72, "LeftPerformancePopupMenu", IRECT(283, 68, 652, 82), BankListKind::kMultis,
     BankListKind::kMultis, BankPane::kUpper, kPatchSelectionListUpper, kNoParam},
    {"RightPerfPopupMenu", 73, "RightPerformancePopupMenu", IRECT(283, 284, 652, 298), BankListKind::kMultis,
     BankListKind::kMultis, BankPane::kLower, kPatchSelectionListLower, kNoParam},
    {"RightCategoryPopupMenu", 75, "RightPatchPopupMenu", IRECT(283, 284, 652, 298), BankListKind::kCategories,
     BankListKind::kSingles, BankPane::kLower, kPatchSelectionListLower, kCurrentOpenPatchBankR},
};

bool BankRef::names(const PatchFile* bank) const {
  // Both the chain and the file name must match, so equal file names in equally named folders at
  // different places stay apart.
  return bank && bank->mFileName == mFileName && bank->mFolderChain == mFolderChain;
}

BankRef BankRef::of(const PatchFile* bank) {
  BankRef ref;
  if (bank) {
    ref.mFolderChain = bank->mFolderChain;
    ref.mFileName = bank->mFileName;
  }
  return ref;
}

BankPopupMenu::BankPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, BankSelectionHost* ravazed,
                             const BankMenuBinding& binding)
    : IControl(plug, rect, -1), mLibrarian(librarian), mRavazed(ravazed), mBinding(binding) {}

BankPopupMenu::~BankPopupMenu() = default;

const std::vector<PatchFile*>& BankPopupMenu::bankList() const {
  // A function-local static, so the returned reference stays valid when there is no librarian.
  static const std::vector<PatchFile*> kNone;
  if (!mLibrarian) return kNone;
  switch (mBinding.mList) {
    case BankListKind::kSingles:
      return mLibrarian->mSinglesFiles;
    case BankListKind::kMultis:
      return mLibrarian->mMultisFiles;
    case BankListKind::kCategories:
      return mLibrarian->mCategoryFiles;
  }
  // Reached only for a value outside the three enumerators.
  return kNone;
}

SelectionPair BankPopupMenu::pair() const { return mRavazed->bankSelectionPair(mBinding.mPane, mBinding.mPairKind); }

// Returns a reference so publishIndex can assign through it; unlike bankList it needs a non-null
// mLibrarian.
int& BankPopupMenu::selectedBank() {
  return mBinding.mPane == BankPane::kUpper ? mLibrarian->mSelectedUpperBank : mLibrarian->mSelectedLowerBank;
}

IParam* BankPopupMenu::param(int index) const {
  if (!mPlug || index < 0 || index >= mPlug->NParams()) return nullptr;
  return mPlug->GetParam(index);
}

namespace {

void setClamped(IParam* p, int index) {
  if (!p) return;
  double v = static_cast<double>(index);
  // Clamps to [mMin, mMax]: with range 0..4, index 7 gives 4 and -1 gives 0. It writes the field
  // directly, so no change notification is made here.
  p->mValue = v < p->mMin ? p->mMin : std::min(p->mMax, v);
}

}  // namespace

bool BankPopupMenu::refreshFolderStructure(PatchLibrarian*, BankSelectionHost*, int selection, int, bool, bool,
                                           std::string file, std::string folder) {
  // Without a queue the refresh always runs at once, on whatever thread asked.
  MainThreadQueue* queue = mRavazed ? mRavazed->libraryWorkQueue() : nullptr;
  if (queue && !queue->canRunNow()) {
    // Running now would rebuild a tree that is open, or race the main thread's reads of it.
    std::weak_ptr<int> alive = mAlive;
    queue->post(
        [this, alive, selection, file, folder] {
          // The lambda copies the strings, and the lock fails once the menu and its mAlive are
          // gone.
          if (alive.lock()) refreshNow(selection, file, folder);
        },
        this);
    return true;
  }
  refreshNow(selection, file, folder);
  return true;
}

void BankPopupMenu::buildFirstTree() {
  // Copies: the refresh takes the strings by value.
  const SelectionPair stored = pair();
  // Dereferences the pair's pointers, which the host promises are never null.
  refreshFolderStructure(mLibrarian, mRavazed, mSelection, mSecondIndex, mFirstFlag, mSecondFlag, *stored.mFile,
                         *stored.mFolder);
}

void BankPopupMenu::refreshNow(int selection, const std::string& file, const std::string& folder) {
  publishRefresh(rebuildTree(selection, file, folder));
}

void BankPopupMenu::publishIndex(int index) {
  setClamped(param(mBinding.mBankListParam), index);
  if (IControl* control = mRavazed->bankListControl(mBinding.mPane)) control->SetValueFromPlug(index);
  selectedBank() = index;
}

void BankPopupMenu::publishRefresh(int index) {
  publishIndex(index);
  if (mBinding.mOpenBankParam == kNoParam) return;
  // Device data can move the edited part anywhere; only the 16 parts have a parameter.
  int part = mRavazed->bankEditedPart();
  // For example, part 3 on an upper singles row writes 10349 + 3 = 10352; the multis rows returned
  // before this.
  if (part >= 0 && part <= 15) setClamped(param(mBinding.mOpenBankParam + part), index);
}

void BankPopupMenu::publishChoice(int index) {
  publishIndex(index);
  mRavazed->refillBankGrid(mBinding.mPane);
  mRedraw = true;
  SetDirty(true);
}

int BankPopupMenu::doPopupMenu(BankSelectionHost*, int& selection) {
  IGraphics* graphics = GetGUI();
  if (!graphics) return 0;
  IPopupMenu* chosen = nullptr;
  {
    // The hold is scoped to the menu's display and ends before the pick is checked against the
    // list.
    MainThreadQueue::Hold hold(mRavazed->libraryWorkQueue());
    chosen = graphics->CreateIPopupMenu(rootMenu(), &mRECT);
  }
  if (!chosen) return 0;
  const int item = chosen->GetChosenItemIdx();
  if (item < 0 || item >= chosen->GetNItems()) return 0;
  const Pick pick = resolvePick(chosen, item);
  const std::vector<PatchFile*>& list = bankList();
  // A Pick of -1 (no bank) fails here, as does an index left behind by a shorter list.
  if (pick.bank < 0 || pick.bank >= static_cast<int>(list.size())) return 0;
  const PatchFile* bank = list[static_cast<size_t>(pick.bank)];
  // The tree is older than the list when the bank there no longer carries the item's names.
  if (!bank || bank->mFileName != chosen->GetItemText(item) || bank->mFolderName != pick.folder) return 0;

  // Ticks change only after validation, so a cancel or stale pick keeps the old tick.
  clearTicks();
  chosen->CheckItemAlone(item);
  SelectionPair stored = pair();
  *stored.mFile = bank->mFileName;
  *stored.mFolder = bank->mFolderName;
  // On any early return selection is untouched, so OnMouseDown republishes the bank it started
  // from.
  selection = pick.bank;
  return pick.bank;
}

void BankPopupMenu::OnMouseDown(int, int, IMouseMod*) {
  // Pending library work runs first so the tree shown reflects the latest refresh.
  if (MainThreadQueue* queue = mRavazed->libraryWorkQueue()) queue->runPending();
  mSelection = selectedBank();
  doPopupMenu(mRavazed, mSelection);
  publishChoice(mSelection);
}

bool BankPopupMenu::Draw(IGraphics* graphics) { return graphics->FillIRect(&COLOR_TRANSPARENT, &mRECT, nullptr); }

// ---- Bank-list names

namespace {

constexpr size_t kLongName = 48;
constexpr size_t kDisplayBytes = 55;

// The longest start of text of at most n bytes that ends on a UTF-8 character boundary.
std::string utf8Prefix(const std::string& text, size_t n) {
  if (text.size() <= n) return text;
  size_t end = n;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::vector<std::string> bankListNames(const std::vector<PatchFile*>& list,
                                       std::vector<std::pair<std::string, std::string>>* renamed) {
  std::vector<std::string> names;
  names.reserve(list.size());
  std::string previous;
  int counter = 0;
  for (const PatchFile* bank : list) {
    const std::string name = bank ? bank->mFileName : std::string();
    // A short name leaves counter and previous untouched, so long names with equal heads separated
    // by short ones keep counting.
    if (name.size() <= kLongName) {
      names.push_back(name);
      continue;
    }
    const std::string head = utf8Prefix(name, kLongName);
    // counter > 0 stops the first long name from matching the initial empty previous.
    if (counter > 0 && head == previous) {
      ++counter;
    } else {
      counter = 1;
      previous = head;
    }
    const size_t dot = name.find_last_of('.');
    // A name with no dot uses itself lower-cased as the extension: a 60-byte "…Bank.SYX" becomes
    // its first 48 bytes + "~1.syx".
    const std::string extension = lowerCase(dot == std::string::npos ? name : name.substr(dot + 1));
    names.push_back(head + "~" + std::to_string(counter) + "." + extension);
    if (renamed) renamed->emplace_back(name, names.back());
  }
  return names;
}

void setBankListNames(IParam* param, const std::vector<std::string>& names) {
  if (!param) return;
  param->ResetDisplayTexts();
  // Range and value are reset before the texts are added, so an earlier, longer list leaves
  // nothing behind.
  param->mMin = 0.0;
  param->mMax = 0.0;
  param->mValue = 0.0;
  for (size_t i = 0; i < names.size(); ++i)
    param->SetDisplayText(static_cast<int>(i), utf8Prefix(names[i], kDisplayBytes).c_str());
  // An empty list still gets one text at index 0 instead of the bare number.
  if (names.empty()) param->SetDisplayText(0, kNoBankText);
}
