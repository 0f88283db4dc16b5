// bench_bank_browsers: times one refresh of each of the four bank browsers, and the menu refresh of
// the plug-in (the upper and the lower browser of a list kind, then both grid refills), on bank lists
// made in memory in the library's scan order: 25 first-level folders (five past the tree's limit of
// 20), each with 4 second-level folders of 3 third-level folders, banks at every level. Prints the
// median and the fastest time over the runs, the heap the four browsers hold after a refresh, and
// the peak resident memory of the process.
//
//   bench_bank_browsers [runs]     (default 51)
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "IKitBase.h"
#include "IParam.h"
#include "IPopupMenuControl.h"
#include "MainThreadQueue.h"
#include "PatchLibrarian.h"

namespace {

class BenchPlug : public IKitBase, public BankSelectionHost {
 public:
  static constexpr int kNumParams = 10465;
  BenchPlug() : IKitBase(kNumParams, "2-2", 0, "Bench", "", "Maker", 0x10000, 1, 2, 0, true, true, true, kAPIAU) {
    initialize(0, kNumParams, "2-2", 0, "Bench", "", "Maker", 0x10000, 1, 2, 0, true, true, true);
    for (int p = bankparams::kCurrentOpenPatchBankL; p < bankparams::kCurrentOpenPatchBankR + 16; ++p)
      GetParam(p)->InitEnum("Open Bank", 0, 1);
  }
  SelectionPair bankSelectionPair(BankPane pane, BankListKind kind) override {
    const int row = (pane == BankPane::kLower ? 2 : 0) + (kind == BankListKind::kMultis ? 1 : 0);
    return SelectionPair{&files[row], &folders[row]};
  }
  int bankEditedPart() override { return 0; }
  IControl* bankListControl(BankPane) override { return nullptr; }
  void refillBankGrid(BankPane) override { ++refills; }
  const BankRef* notedBank(BankPane) override { return nullptr; }
  MainThreadQueue* libraryWorkQueue() override { return &queue; }

  PatchLibrarian lib;
  std::string files[4], folders[4];
  int refills = 0;
  MainThreadQueue queue;
};

PatchFile* bank(std::vector<std::string> chain, const std::string& file) {
  PatchFile* b = new PatchFile();
  b->mFolderName = chain.back();
  b->mFolderChain = std::move(chain);
  b->mFileName = file;
  return b;
}

// n banks in scan order: per first-level folder three quarters in third-level folders, a fifth in
// second-level folders, the rest in the folder itself; 1 in 50 in the Patches folder itself.
std::vector<PatchFile*> makeList(int n) {
  std::vector<PatchFile*> list;
  const int root = n / 50, perL1 = (n - root) / 25;
  const int perL3 = perL1 * 3 / 4 / 12, perL2 = perL1 / 5 / 4;
  int made = 0;
  auto add = [&](std::vector<std::string> chain) { list.push_back(bank(std::move(chain), "Bank " + std::to_string(made++) + ".mid")); };
  for (int a = 0; a < 25; ++a) {
    const std::string l1 = "Folder " + std::to_string(a);
    const size_t start = list.size();
    for (int b = 0; b < 4; ++b) {
      const std::string l2 = "Sub " + std::to_string(b);
      for (int c = 0; c < 3; ++c)
        for (int i = 0; i < perL3; ++i) add({"Patches", l1, l2, "Leaf " + std::to_string(c)});
      for (int i = 0; i < perL2; ++i) add({"Patches", l1, l2});
    }
    while (static_cast<int>(list.size() - start) < perL1) add({"Patches", l1});
  }
  while (static_cast<int>(list.size()) < n) add({"Patches"});
  return list;
}

struct Timing {
  double median, fastest;
};

Timing time(int runs, const std::function<void()>& work) {
  std::vector<double> ms;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    work();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.front()};
}

long peakKB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 51;
  BenchPlug plug;
  std::printf("peak resident memory before the lists: %ld kB\n", peakKB());
  for (int n : {1000, 10000}) {
    plug.lib.clearLists();
    plug.lib.mSinglesFiles = makeList(n);
    plug.lib.mMultisFiles = makeList(n);
    for (int p : {bankparams::kPatchSelectionListUpper, bankparams::kPatchSelectionListLower})
      setBankListNames(plug.GetParam(p), bankListNames(plug.lib.mSinglesFiles, nullptr));
    // Each pane's pair names a bank deep in the list, so the walk ticks one.
    for (int row = 0; row < 4; ++row) {
      const PatchFile* target = plug.lib.mSinglesFiles[static_cast<size_t>(n / 2 + row)];
      plug.files[row] = target->mFileName;
      plug.folders[row] = target->mFolderName;
    }

    const size_t heapBefore = mallinfo2().uordblks;
    LeftPatchPopupMenu upperSingles(&plug, &plug.lib, kBankMenuBindings[kUpperSinglesRow].mRect, &plug);
    RightPatchPopupMenu lowerSingles(&plug, &plug.lib, kBankMenuBindings[kLowerSinglesRow].mRect, &plug);
    LeftPerfPopupMenu upperMultis(&plug, &plug.lib, kBankMenuBindings[kUpperMultisRow].mRect, &plug);
    RightPerfPopupMenu lowerMultis(&plug, &plug.lib, kBankMenuBindings[kLowerMultisRow].mRect, &plug);
    const size_t heapHeld = mallinfo2().uordblks - heapBefore;

    BankBrowserMenu* browsers[] = {&upperSingles, &lowerSingles, &upperMultis, &lowerMultis};
    auto refresh = [&](BankBrowserMenu* b) {
      const SelectionPair pair = plug.bankSelectionPair(b->binding().mPane, b->binding().mPairKind);
      b->refreshFolderStructure(&plug.lib, &plug, 0, 0, false, true, *pair.mFile, *pair.mFolder);
    };
    std::printf("\n%d banks per list (%d runs)\n", n, runs);
    for (BankBrowserMenu* b : browsers) {
      const Timing t = time(runs, [&] { refresh(b); });
      std::printf("  %-22s refresh: median %.3f ms, fastest %.3f ms\n", b->binding().mClassName, t.median, t.fastest);
    }
    for (int multis = 0; multis < 2; ++multis) {
      const Timing t = time(runs, [&] {
        refresh(browsers[multis * 2]);
        refresh(browsers[multis * 2 + 1]);
        plug.refillBankGrid(BankPane::kUpper);
        plug.refillBankGrid(BankPane::kLower);
      });
      std::printf("  refreshPopUpMenus (%s): median %.3f ms, fastest %.3f ms\n", multis ? "multis" : "singles",
                  t.median, t.fastest);
    }
    std::printf("  heap held by the four browsers: %.1f kB; peak resident memory so far: %ld kB\n",
                heapHeld / 1024.0, peakKB());
  }
  return 0;
}
