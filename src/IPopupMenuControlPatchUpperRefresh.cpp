// The bank browser refresh: one walk of the list in list order.
//
// The walk relies on the library's scan order: folders depth first, each folder after its
// sub-folders, the Patches folder itself last. So folder banks come before the banks of the Patches
// folder itself, a first-level folder's banks follow one another, and the first second-level
// folder of a first-level folder has all its third-level folders met before those of the next.
#include <algorithm>

#include "IPopupMenuControlPatchUpper.h"
#include "PatchLibrarian.h"

namespace {

// A bank item that matched the stored pair: the bank and where its item stands.
struct Match {
  int bank = -1;
  int menu = -1;
  int item = -1;
};

template <typename T>
int indexOfName(const std::vector<T>& entries, const std::string& name) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].mName == name) return static_cast<int>(i);
  return -1;
}

int indexOfString(const std::vector<std::string>& names, const std::string& name) {
  auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

}  // namespace

int BankBrowserMenu::rebuildTree(int selection, const std::string& file, const std::string& folder) {
  for (int n = 0; n < kBrowserMenuCount; ++n) {
    menuAt(n)->Clear();
    mItemBanks[n].clear();  // keeps its storage, as the menus' item lists do
  }
  for (int& owner : mL1Owners) owner = -1;
  for (auto& row : mL3Owners)
    for (L3Owner& owner : row) owner = L3Owner();

  auto tree = std::make_unique<MainFolder>();
  // Per first-level entry of the mirror: its root position (-1: none), and for each of its
  // second-level entries, the third-level menu of each of its names (-1: none).
  struct Place {
    int root = -1;
    int l3Used = 0;
    std::vector<std::vector<int>> l3Menus;
  };
  std::vector<Place> places;
  std::vector<Match> matches;
  Match emptyPair;
  const bool pairEmpty = file.empty() && folder.empty();
  int rootCount = 0;

  auto addItem = [&](int number, const std::string& text, int bank) {
    IPopupMenu* menu = menuAt(number);
    const int item = menu->GetNItems();
    menu->AddItem(text.c_str(), -1, IPopupMenuItem::kNoFlags);
    mItemBanks[number].push_back(bank);
    return item;
  };
  auto addEntry = [&](int number, const std::string& text, IPopupMenu* submenu) {
    menuAt(number)->AddItem(text.c_str(), submenu);
    mItemBanks[number].push_back(-1);
  };
  auto placeBank = [&](int number, const std::string& fileName, const std::string& folderName, int bank) {
    const int item = addItem(number, fileName, bank);
    if (fileName == file && folderName == folder) matches.push_back(Match{bank, number, item});
    return item;
  };

  const std::vector<PatchFile*>& list = bankList();
  for (size_t i = 0; i < list.size(); ++i) {
    const PatchFile* bank = list[i];
    if (!bank) continue;
    const int index = static_cast<int>(i);
    const std::vector<std::string>& chain = bank->mFolderChain;
    const std::string& fileName = bank->mFileName;

    if (chain.size() <= 1) {
      placeBank(0, fileName, chain.empty() ? std::string("Patches") : chain[0], index);
      ++rootCount;
      continue;
    }

    // First level: a folder met for the first time takes the next root position.
    const std::string& l1Name = chain[1];
    int e = indexOfName(tree->mSubFolders, l1Name);
    const bool newFirstLevel = e < 0;
    if (newFirstLevel) {
      e = static_cast<int>(tree->mSubFolders.size());
      SubFoldersL1 record;
      record.mName = l1Name;
      tree->mSubFolders.push_back(record);
      places.push_back(Place());
      if (rootCount < kMaxL1Folders) {
        places.back().root = rootCount;
        mL1Owners[rootCount] = e;
        addEntry(0, l1Name, &mL1Menus[rootCount]);
      }
      ++rootCount;
    }
    SubFoldersL1& l1 = tree->mSubFolders[static_cast<size_t>(e)];
    Place& place = places[static_cast<size_t>(e)];
    const int p = place.root;

    if (chain.size() == 2) {
      // A folder first met through its own bank records an unnamed second-level entry, which
      // keeps the second-level positions in step with the mirror.
      if (newFirstLevel) {
        l1.mSubFolders.push_back(SubFoldersL2());
        place.l3Menus.emplace_back();
      }
      if (p < 0) continue;
      const int item = placeBank(1 + p, fileName, l1Name, index);
      if (pairEmpty && p == 0) emptyPair = Match{index, 1 + p, item};
      continue;
    }

    // Second level: positions count the mirror's entries of the first-level folder.
    const std::string& l2Name = chain[2];
    int j = indexOfName(l1.mSubFolders, l2Name);
    if (j < 0) {
      j = static_cast<int>(l1.mSubFolders.size());
      SubFoldersL2 record;
      record.mName = l2Name;
      l1.mSubFolders.push_back(record);
      place.l3Menus.emplace_back();
      if (p >= 0 && j < kMaxL2Folders) addEntry(1 + p, l2Name, &mL2Menus[p][j]);
    }
    const bool l2Shown = p >= 0 && j < kMaxL2Folders;
    const int l2Number = l2Shown ? 1 + kMaxL1Folders + p * kMaxL2Folders + j : -1;
    if (chain.size() == 3) {
      if (l2Shown) placeBank(l2Number, fileName, l2Name, index);
      continue;
    }
    if (chain.size() > 4) continue;  // deeper than three folders: no item

    // Third level: each third-level folder gets the next of its first-level folder's ten menus,
    // in order of first appearance, and its entry in its own second-level folder's menu.
    const std::string& l3Name = chain[3];
    SubFoldersL2& l2 = l1.mSubFolders[static_cast<size_t>(j)];
    std::vector<int>& l3Menus = place.l3Menus[static_cast<size_t>(j)];
    int q = indexOfString(l2.mSubFolders, l3Name);
    if (q < 0) {
      q = static_cast<int>(l2.mSubFolders.size());
      l2.mSubFolders.push_back(l3Name);
      int k = -1;
      if (l2Shown && place.l3Used < kMaxL3Folders) {
        k = place.l3Used++;
        mL3Owners[p][k] = L3Owner{j, q};
        addEntry(l2Number, l3Name, &mL3Menus[p][k]);
      }
      l3Menus.push_back(k);
    }
    const int k = l3Menus[static_cast<size_t>(q)];
    if (k >= 0) placeBank(1 + kMaxL1Folders * (1 + kMaxL2Folders) + p * kMaxL3Folders + k, fileName, l3Name, index);
  }

  // One bank is selected and ticked: with an empty pair the last bank placed in the first
  // first-level folder's menu; else, of several banks with the stored pair, the one noted for the
  // pane, else the one at the caller's index, else the first.
  const Match* chosen = nullptr;
  if (pairEmpty) {
    if (emptyPair.bank >= 0) chosen = &emptyPair;
  } else if (!matches.empty()) {
    if (const BankRef* noted = mRavazed->notedBank(binding().mPane)) {
      for (const Match& m : matches)
        if (noted->names(list[static_cast<size_t>(m.bank)])) {
          chosen = &m;
          break;
        }
    }
    for (size_t m = 0; !chosen && m < matches.size(); ++m)
      if (matches[m].bank == selection) chosen = &matches[m];
    if (!chosen) chosen = &matches.front();
  }
  int result = selection;
  if (chosen) {
    menuAt(chosen->menu)->CheckItemAlone(chosen->item);
    result = chosen->bank;
  }

  for (MainFolder* old : mFolderTrees) delete old;
  mFolderTrees.clear();
  mFolderTrees.push_back(tree.get());
  tree.release();
  return result;
}
