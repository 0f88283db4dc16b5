// The plug-in object's library selection glue: the bank names each list kind gives, the rescan
// (new banks, ranges, each pane kept on its bank among banks of equal names), and library work asked
// for on other threads or during a transfer, run on the main thread when it may.
#include <functional>

#include "LibrarianTestSupport.h"

namespace {

using namespace librariantest;
using namespace RavazedParam;

constexpr int kUpper = kPatchSelectionListUpper, kLower = kPatchSelectionListLower;
// The test uses kOpenBankL and kOpenBankR as the first of two runs of sixteen ids (offsets up to
// 15 appear below); kPerfL and kPerfR are single ids.
constexpr int kOpenBankL = 10349, kOpenBankR = 10365, kPerfL = 10347, kPerfR = 10348;

// Reads every display text of a parameter in index order, so a list parameter can be compared with
// a whole list of bank names at once.
std::vector<std::string> textsOf(Ravazed& plug, int param) {
  IParam* p = plug.GetParam(param);
  std::vector<std::string> out;
  for (int i = 0; i < p->GetNDisplayTexts(); ++i) out.push_back(p->GetDisplayText(i));
  return out;
}

// Keeps only mFileName, without folders, so two banks of equal names in different folders give
// equal entries.
std::vector<std::string> namesOf(const std::vector<PatchFile*>& list) {
  std::vector<std::string> out;
  for (const PatchFile* bank : list) out.push_back(bank->mFileName);
  return out;
}

// A user who, while a menu is open, lets something happen before answering.
struct BusyUser : platform::ScriptedResponder {
  std::function<void()> whileOpen;
  // Runs whileOpen before answering, so the callback runs while the menu still counts as open and
  // the scripted answer comes only afterwards.
  platform::MenuItem* TrackMenu(platform::Menu* menu, const platform::Point& where, platform::View* view) override {
    if (whileOpen) whileOpen();
    return ScriptedResponder::TrackMenu(menu, where, view);
  }
};

class LibrarySelection : public LibrarianFixture {
 protected:
  // Adds four banks to the base set: Leads.syx, a 128-multi Arr.mid in its own folder, and two
  // X.syx files whose file names and nearest folders ("Sub") are both equal, so only the full
  // folder chain tells them apart.
  std::map<std::string, Bytes> banks() const override {
    auto all = LibrarianFixture::banks();
    all["Leads.syx"] = fixtures::sysexBank(fixtures::singles(128, false, "Ld", 1));
    all["Multis/Arr.mid"] = fixtures::classicSmf([] {
      std::vector<Bytes> dumps;
      // Each multi dump is named "M" plus its index, so the fourth one reads "M3".
      for (int i = 0; i < 128; ++i) dumps.push_back(fixtures::multi("M" + std::to_string(i), i, i));
      return dumps;
    }());
    all["A/Sub/X.syx"] = fixtures::sysexBank(fixtures::singles(128, false, "Ax"));
    all["B/Sub/X.syx"] = fixtures::sysexBank(fixtures::singles(128, false, "Bx"));
    return all;
  }
  // Writes a 128-single bank under the patches folder, creating missing folders first so nested
  // paths work; the library sees it only after a rescan.
  void addBankFile(const std::string& path) {
    const auto file = env.PatchesFolder() / path;
    std::filesystem::create_directories(file.parent_path());
    fixtures::writeFile(file.string(), fixtures::sysexBank(fixtures::singles(128, false, "Nw")));
  }
};

TEST_F(LibrarySelection, EachListKindNamesItsParameters) {
  // With (0, 0), both selection lists and the open-bank runs show the same singles names.
  plug->patchTypeChanged(0, 0, false);
  const std::vector<std::string> singles = bankListNames(lib->mSinglesFiles, nullptr);
  for (int p : {kUpper, kLower, kOpenBankL, kOpenBankL + 15, kOpenBankR + 7})
    EXPECT_EQ(textsOf(*plug, p), singles) << p;

  // With (1, 2), mPatchType becomes 1 and the selection and perf lists name the one multis bank,
  // while the open-bank parameters keep the singles names.
  plug->patchTypeChanged(1, 2, false);
  const std::vector<std::string> multis = {"Arr.mid"};
  for (int p : {kUpper, kLower, kPerfL, kPerfR}) EXPECT_EQ(textsOf(*plug, p), multis) << p;
  for (int p : {kOpenBankL, kOpenBankR + 15}) EXPECT_EQ(textsOf(*plug, p), singles) << p;
  EXPECT_EQ(lib->mPatchType, 1);
  // Cell texts are padded to ten characters, so the fourth multi reads "M3" followed by eight
  // spaces.
  EXPECT_EQ(view->mUpperCells[3]->GetTextForPlug(), "M3        ");

  plug->patchTypeChanged(0, 0, false);
  plug->patchTypeChanged(0, 1, false);
  const std::vector<std::string> categories = {"Leads 1", "Leads 2"};
  EXPECT_EQ(namesOf(lib->mCategoryFiles), categories);
  for (int p : {kLower, kOpenBankR, kOpenBankR + 15}) EXPECT_EQ(textsOf(*plug, p), categories) << p;
  for (int p : {kUpper, kOpenBankL}) EXPECT_EQ(textsOf(*plug, p), singles) << p;
  for (int p : {kPerfL, kPerfR}) EXPECT_EQ(textsOf(*plug, p), std::vector<std::string>{"No bank"}) << p;
  // mMax is the entry count minus one: two categories give 0..1.
  EXPECT_EQ(plug->GetParam(kPatchSelectionListLower)->mMax, 1);

  // Another list kind resets the selection and names nothing.
  lib->mSelectedUpperBank = 2;
  // A list kind outside those above resets mSelectedUpperBank from 2 to 0 and leaves the lower
  // list's names as they were.
  plug->patchTypeChanged(0, 7, false);
  EXPECT_EQ(lib->mSelectedUpperBank, 0);
  EXPECT_EQ(textsOf(*plug, kPatchSelectionListLower), categories);
}

TEST_F(LibrarySelection, RescanShowsNewBanksSetsRangesAndKeepsEachPaneOnItsBank) {
  // The upper pane shows the second of two banks of equal names in folders of equal names.
  std::vector<int> xs;
  for (size_t i = 0; i < lib->mSinglesFiles.size(); ++i)
    if (lib->mSinglesFiles[i]->mFileName == "X.syx") xs.push_back(static_cast<int>(i));
  ASSERT_EQ(xs.size(), 2u);
  // The chain is copied before the rescan, because adding New.syx can move this bank to another
  // index.
  const std::vector<std::string> chain = lib->mSinglesFiles[static_cast<size_t>(xs[1])]->mFolderChain;
  // The remembered file name "X.syx" and folder "Sub" fit both X.syx banks, so only the folder
  // chain can keep the pane on the second one.
  lib->mSelectedUpperBank = xs[1];
  plug->mUpperSinglesFile = "X.syx";
  plug->mUpperSinglesFolder = "Sub";

  addBankFile("New.syx");
  plug->mRenameDone = false;  // a rename pending
  plug->mPatchRenameLayer->Hide(false);
  // A true third argument asks for a rescan along with the list switch.
  plug->patchTypeChanged(0, 0, true);
  EXPECT_TRUE(plug->mRenameDone) << "the rescan cancels the rename";
  EXPECT_FALSE(plug->mPatchRenameLayer->IsVisible());
  EXPECT_GE(indexOf(lib->mSinglesFiles, "New.syx"), 0);
  const int n = static_cast<int>(lib->mSinglesFiles.size());
  // The upper range and the lower list length both follow the new count n: range 0..n-1, n texts.
  EXPECT_EQ(plug->GetParam(kPatchSelectionListUpper)->mMax, n - 1);
  EXPECT_EQ(textsOf(*plug, kPatchSelectionListLower).size(), static_cast<size_t>(n));
  ASSERT_GE(lib->mSelectedUpperBank, 0);
  // The index is checked through the folder chain, not by value, since the rescan may have shifted
  // it.
  EXPECT_EQ(lib->mSinglesFiles[static_cast<size_t>(lib->mSelectedUpperBank)]->mFolderChain, chain);
  EXPECT_FALSE(plug->mNotedBanks[0].has_value());

  // Banks gone from disk: the ranges shrink, to 0..0 for none.
  std::filesystem::remove_all(env.PatchesFolder());
  std::filesystem::create_directories(env.PatchesFolder());
  addBankFile("Only.syx");
  plug->patchTypeChanged(0, 0, true);
  // One bank left gives the range 0..0.
  EXPECT_EQ(plug->GetParam(kPatchSelectionListUpper)->mMax, 0);
  EXPECT_EQ(textsOf(*plug, kPatchSelectionListUpper), std::vector<std::string>{"Only.syx"});
  plug->patchTypeChanged(1, 2, true);
  EXPECT_EQ(plug->GetParam(kPatchSelectionListUpper)->mMax, 0);
  // With no multis at all, the list holds the single "No bank" entry and the range stays 0..0
  // rather than going negative.
  EXPECT_EQ(textsOf(*plug, kPatchSelectionListUpper), std::vector<std::string>{"No bank"});
}

TEST_F(LibrarySelection, LongFileNamesAreShortenedInTheListsAndLogged) {
  // name49 is 44 'n' plus "9.syx", 49 characters; name48 is 44 'n' plus ".syx", 48 characters, and
  // it stays unshortened.
  const std::string name49 = std::string(44, 'n') + "9.syx";
  const std::string name48 = std::string(44, 'n') + ".syx";
  addBankFile(name49);
  addBankFile(name48);
  // The plug-in is rebuilt after the log is created, so its start-up scan is logged; lib is
  // fetched again because the old pointer belonged to the destroyed plug-in.
  plug.reset();
  env.CreateLog();
  IKitInstanceInfo info;
  plug.reset(new WatchedRavazed(info));
  lib = plug->mLibrarian.get();
  plug->patchTypeChanged(0, 0, true);
  const std::vector<std::string> texts = textsOf(*plug, kPatchSelectionListUpper);
  // The first 48 characters of name49 (44 'n' plus "9.sy") followed by "~1.syx".
  const std::string shortened = name49.substr(0, 48) + "~1.syx";
  EXPECT_NE(std::find(texts.begin(), texts.end(), shortened), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), name48), texts.end());
  const std::string line = "PATCH LIBRARIAN: Filename " + name49 + " RENAMED TO " + shortened +
                           " Because the filename was too long to fit in plug-in display!";
  const auto log = env.LogTexts();
  EXPECT_EQ(std::count(log.begin(), log.end(), line), 3) << "start-up (two lists) and the rescan";
}

TEST_F(LibrarySelection, WorkFromOtherThreadsRunsAtTheNextRedrawPollNeverWhileAMenuIsOpen) {
  addBankFile("Late.syx");
  BusyUser busy;
  // The menu answers come from busy until the fixture's own responder is put back below.
  platform::SetViewResponder(&busy);
  // Starts true, so it turns false only if the callback ran and found no Late.syx during the open
  // menu.
  bool scannedWhileOpen = true;
  busy.whileOpen = [&] {
    // The rescan is asked for from another thread and joined, so the request is queued before the
    // tick below.
    std::thread([&] { plug->patchTypeChanged(0, 0, true); }).join();
    platform::RunLoop::Main().Tick();  // the view's redraw poll while the menu is tracked
    scannedWhileOpen = indexOf(lib->mSinglesFiles, "Late.syx") >= 0;
  };
  busy.PushMenuCancel();
  const IRECT r = cellOf(true, 0);
  // A right click on the first upper cell opens the menu, which busy then cancels.
  rightClick(r.MidX(), r.MidY());
  platform::SetViewResponder(&user);
  EXPECT_FALSE(scannedWhileOpen);
  EXPECT_EQ(indexOf(lib->mSinglesFiles, "Late.syx"), -1);
  // With the menu closed, the next main-loop tick runs the queued rescan.
  platform::RunLoop::Main().Tick();
  EXPECT_GE(indexOf(lib->mSinglesFiles, "Late.syx"), 0);

  // A burst runs once, scanning when any call of it asked for it, with the last list kind.
  addBankFile("Later.syx");
  // Two calls in one burst: the first asks for the scan, the second sets the list kind; a single
  // pending entry shows they were merged.
  std::thread([&] {
    plug->patchTypeChanged(0, 0, true);
    plug->patchTypeChanged(1, 2, false);
  }).join();
  EXPECT_EQ(plug->mLibraryQueue.pendingCount(), 1u);
  platform::RunLoop::Main().Tick();
  EXPECT_GE(indexOf(lib->mSinglesFiles, "Later.syx"), 0);
  EXPECT_EQ(lib->mPatchType, 1);

  // A grid refill asked for on another thread reads the library on the main thread.
  plug->patchTypeChanged(0, 0, false);
  lib->mSelectedLowerBank = indexOf(lib->mSinglesFiles, "Leads.syx");
  // The refill targets the lower grid, which the expectations below check.
  std::thread([&] { plug->updatePatchLibrarianView(1); }).join();
  EXPECT_NE(view->mLowerCells[0]->GetTextForPlug(), "Ld000     ");
  platform::RunLoop::Main().Tick();
  // After the tick, the first Leads single shows in the lower grid, padded to ten characters.
  EXPECT_EQ(view->mLowerCells[0]->GetTextForPlug(), "Ld000     ");
}

TEST_F(LibrarySelection, RescanWaitsForTheTransferThreadAndFollowsLaterListSwitches) {
  addBankFile("Late.syx");
  // Keeps a transfer job running until release() is called.
  occupyTransferThread();
  plug->patchTypeChanged(0, 0, true);
  // While the transfer thread is busy, the tick leaves the queued rescan waiting.
  platform::RunLoop::Main().Tick();
  EXPECT_EQ(indexOf(lib->mSinglesFiles, "Late.syx"), -1);
  plug->patchTypeChanged(1, 2, false);  // runs at once
  EXPECT_EQ(lib->mPatchType, 1);
  EXPECT_EQ(textsOf(*plug, kPatchSelectionListUpper), std::vector<std::string>{"Arr.mid"});
  release();
  platform::RunLoop::Main().Tick();
  EXPECT_GE(indexOf(lib->mSinglesFiles, "Late.syx"), 0);
  // The deferred rescan uses the list kind current when it runs, (1, 2), not the (0, 0) it was
  // asked with.
  EXPECT_EQ(lib->mPatchType, 1) << "the rescan keeps the list kind switched to meanwhile";
  EXPECT_EQ(textsOf(*plug, kPatchSelectionListUpper), std::vector<std::string>{"Arr.mid"});
}

TEST_F(LibrarySelection, ARescanAskedForByTheTransferThreadRunsOnTheMainThreadOnceTheJobHasEnded) {
  // What a cancelled bank request does at its end: the rescan through the parameter handler, from
  // the transfer thread, while its job still runs.
  addBankFile("Late.syx");
  std::atomic<bool> asked{false};
  std::atomic<bool> finish{false};
  // Only the all-singles job reacts: it asks for the rescan from the transfer thread, then spins
  // until finish is set, keeping the job running.
  plug->mMidiManager->mJobHook = [&](MIDIMessageSender& r) {
    if (r.mJob != MIDIMessageSender::kJobAllSinglesToLibrary) return;
    plug->OnParamChange(10454);  // kRefreshFolders
    asked = true;
    while (!finish) std::this_thread::yield();
  };
  ASSERT_TRUE(plug->mMidiManager->startJob(JobThread::kTransfer, MIDIMessageSender::kJobAllSinglesToLibrary));
  while (!asked) std::this_thread::yield();
  // asked is set only after OnParamChange returns, so this shows the rescan was not run inline on
  // the calling thread.
  EXPECT_EQ(indexOf(lib->mSinglesFiles, "Late.syx"), -1) << "not on the transfer thread";
  platform::RunLoop::Main().Tick();
  EXPECT_EQ(indexOf(lib->mSinglesFiles, "Late.syx"), -1) << "not while the job runs";
  finish = true;
  // The rescan may run only once the transfer thread is idle; the following tick then performs it.
  ASSERT_TRUE(waitForTransferIdle());
  platform::RunLoop::Main().Tick();
  EXPECT_GE(indexOf(lib->mSinglesFiles, "Late.syx"), 0);
}

}  // namespace
