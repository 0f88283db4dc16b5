// The librarian's main menu and the slot context menus inside the plug-in object, shown through
// the GUI and answered by the scripted user: the trees of both modes, the jobs they start, the file
// actions (save, save as, import) and the folder rescan.
#include "LibrarianTestSupport.h"

namespace {

using namespace librariantest;
using namespace RavazedParam;

constexpr int kBankEditUnsaved = 10385;

// Item positions of the main menu.
enum Root { kRequest = 0, kStore = 2, kSync = 4, kPush = 5, kSave = 7, kSaveAs = 8, kImport = 10, kRefresh = 11 };

// Adds two banks named X.syx, each under a folder named Sub but in different parent folders (A and
// B), so a bank can only be told apart by its list index or folder chain, not by its file and
// folder names.
class BankMenus : public LibrarianFixture {
 protected:
  // Keeps the base fixture's Upper.syx and Lower.syx and adds the two X.syx banks, with record
  // names starting "Ax" and "Bx" so a test can see which one was read or written.
  std::map<std::string, Bytes> banks() const override {
    auto all = LibrarianFixture::banks();
    // Two banks of one file name in two folders of one name.
    all["A/Sub/X.syx"] = fixtures::sysexBank(fixtures::singles(128, false, "Ax"));
    all["B/Sub/X.syx"] = fixtures::sysexBank(fixtures::singles(128, false, "Bx"));
    return all;
  }
  // The bank edit menu layer is shown so that the click in choose() reaches the menu's control.
  void SetUp() override {
    LibrarianFixture::SetUp();
    ASSERT_NE(plug->mBankEditMenuLayer, nullptr);
    plug->mBankEditMenuLayer->Hide(false);
    menu = plug->mBankEditMenu;
  }
  // A click on the main menu answered with a path (empty: cancel); afterwards no item is ticked.
  void choose(std::vector<int> path) {
    // The answer is queued before the click because the scripted user answers the menu while the
    // click is being handled; an empty path queues a cancel.
    if (path.empty()) user.PushMenuCancel();
    else user.PushMenuChoice(path);
    leftClick(700, 74);
    // Each of the seven menus is checked item by item, so a choice that left its item ticked would
    // fail here, in whichever test made it.
    for (IPopupMenu* m : {&menu->mRootMenu, &menu->mRequestSinglesMenu, &menu->mRequestMultisMenu,
                          &menu->mStoreSinglesMenu, &menu->mStoreMultisMenu, &menu->mSaveAsMenu, &menu->mImportMenu})
      for (int i = 0; i < m->GetNItems(); ++i) EXPECT_FALSE(m->IsItemChecked(i));
  }
  // takeJobs() first waits for the transfer thread to go idle, so each code returned belongs to a
  // job that has already run its hook.
  std::vector<int> jobCodes() {
    std::vector<int> codes;
    for (const StartedJob& j : takeJobs()) codes.push_back(j.job);
    return codes;
  }
  std::string patches(const std::string& path) const { return (env.PatchesFolder() / path).string(); }
  // Finds the X.syx bank whose folder chain holds first ("A" or "B") as its second entry; the file
  // name and folder name ("Sub") are the same for both banks. Returns -1 when no bank matches.
  int upperChainBank(const std::string& first) const {
    const auto& list = lib->mSinglesFiles;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i]->mFileName == "X.syx" && list[i]->mFolderChain.size() > 1 && list[i]->mFolderChain[1] == first)
        return static_cast<int>(i);
    return -1;
  }
  // Puts the GUI into the unsaved-upper-bank state: flag parameter set to 1, Discard enabled, the
  // datatype control grayed out and the upper browser hidden. The Save tests check that each of
  // these is undone.
  void markUnsaved() {
    plug->GetParam(kBankEditUnsaved)->mValue = 1;
    plug->mDiscardBankControl->GrayOut(false);
    plug->mDatatypeControl->GrayOut(true);
    plug->mUpperSinglesBrowserLayer->Hide(true);
  }

  BankEditPopupMenu* menu = nullptr;
};

TEST_F(BankMenus, TreesOfBothModes) {
  const std::vector<std::string> common = {"",   "Sync Current Data from HW", "Push Current Arrangement to HW", "",
                                           "Save (Overwrite current bank)", "Save As...", "", "Import...",
                                           "Refresh Folders", "", "About..."};
  auto rootOf = [&](const char* request, const char* store) {
    std::vector<std::string> root = {request, "", store};
    root.insert(root.end(), common.begin(), common.end());
    return root;
  };
  const std::vector<std::string> saveAs = {"Standard MIDI (*.mid)", "Ravazed Singles (*.mvr)"};
  const std::vector<std::string> import = {"Standard MIDI (*.mid)", "SysEx (*.syx / *.mvr)"};

  // A cancel still records every menu tree that was shown: the root and its four submenus, in this
  // order.
  choose({});
  ASSERT_EQ(user.shownMenus.size(), 5u);
  EXPECT_EQ(user.shownMenus[0], rootOf("Request Patch Data", "Store Patch Data"));
  EXPECT_EQ(user.shownMenus[1], (std::vector<std::string>{"from Active Slot to Plug-in GUI", "from Active Slot to Librarian",
                                                          "from Selected Program Slot", "All Patches from Selected Bank"}));
  EXPECT_EQ(user.shownMenus[2], (std::vector<std::string>{"To Currently Selected Slot & Bank", "All Patches from Current Bank"}));
  EXPECT_EQ(user.shownMenus[3], saveAs);
  EXPECT_EQ(user.shownMenus[4], import);

  // Switching to multi mode does not change the menus by itself; AddMenuItemsIn rebuilds them,
  // after which the singles submenus are empty.
  plug->mMultiMode = true;
  menu->AddMenuItemsIn(plug.get());
  choose({});
  ASSERT_EQ(user.shownMenus.size(), 5u);
  EXPECT_EQ(user.shownMenus[0], rootOf("Request Multi Data", "Store Multi Data"));
  EXPECT_EQ(user.shownMenus[1], (std::vector<std::string>{"from Temp Buffer to Plug-in GUI", "from Temp Buffer to Librarian",
                                                          "from selected Program Slot", "All Multis from Selected Bank"}));
  EXPECT_EQ(user.shownMenus[2], (std::vector<std::string>{"To Currently Selected Slot & Bank", "All Multis from Current Bank"}));
  EXPECT_EQ(menu->mRequestSinglesMenu.GetNItems(), 0);
  EXPECT_EQ(menu->mStoreSinglesMenu.GetNItems(), 0);
}

TEST_F(BankMenus, DeviceChoicesStartTheirJobsOnceAndNoneWhileATransferRuns) {
  // No output port is open yet, so Push starts nothing.
  choose({kPush});
  EXPECT_TRUE(jobCodes().empty()) << "no output port";
  editortest::EditorEnvironment::OpenPorts(*plug, editortest::kSynthIn, editortest::kSynthOut);
  choose({kPush});
  std::vector<StartedJob> started = takeJobs();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].job, 1);  // a classic model
  EXPECT_FALSE(started[0].toLibrarian);
  EXPECT_TRUE(started[0].arrangementPushActive);
  // With mVirusModel set to 5, the push starts job 0 instead of the job 1 that model 3 starts.
  plug->mVirusModel = 5;
  choose({kPush});
  EXPECT_EQ(jobCodes(), std::vector<int>{0});

  // The edited part is passed to the job as its part argument.
  plug->mEditedPart = 3;
  choose({kRequest, 0});
  started = takeJobs();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].job, 8);
  EXPECT_EQ(started[0].part, 3);
  EXPECT_TRUE(started[0].toEditor);
  EXPECT_TRUE(plug->mMidiManager->mEditorRequestActive);

  // The store of the selected slot needs one.
  lib->mSelectedUpperSlot = -1;
  // With no upper slot selected (-1), the store starts no job.
  choose({kStore, 0});
  EXPECT_TRUE(jobCodes().empty());
  lib->mSelectedUpperSlot = 4;
  choose({kStore, 0});
  started = takeJobs();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].job, 5);
  EXPECT_TRUE(plug->mMidiManager->mStoreToBank);

  // Requests into the selected upper slot need one.
  lib->mSelectedUpperSlot = -1;
  choose({kRequest, 1});
  choose({kRequest, 2});
  EXPECT_TRUE(jobCodes().empty());
  lib->mSelectedUpperSlot = 12;
  choose({kRequest, 1});
  started = takeJobs();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].job, 11);
  EXPECT_TRUE(started[0].fromActiveSlot);
  choose({kSync});
  EXPECT_EQ(jobCodes(), std::vector<int>{7});
  choose({kRequest, 3});
  EXPECT_EQ(jobCodes(), std::vector<int>{12});

  // While another job holds the transfer thread, neither choice starts a job, so the count stays
  // at the one held job.
  occupyTransferThread();
  choose({kRequest, 3});
  choose({kSync});
  EXPECT_EQ(jobsStartedNow(), 1u) << "only the job that holds the thread";
  release();

  // Multi mode: the multi requests; a choice in a singles submenu of an older tree does nothing.
  plug->mMultiMode = true;
  // The menus were not rebuilt after the switch to multi mode, so this choice lands in the old
  // singles submenu.
  choose({kRequest, 3});
  EXPECT_TRUE(jobCodes().empty());
  menu->AddMenuItemsIn(plug.get());
  choose({kRequest, 1});
  started = takeJobs();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].job, 7);
  EXPECT_FALSE(started[0].toEditor);
  // Each remaining multi request item starts its own job code: items 0, 2 and 3 start jobs 7, 9
  // and 10.
  for (auto [item, job] : {std::pair<int, int>{0, 7}, {2, 9}, {3, 10}}) {
    choose({kRequest, item});
    EXPECT_EQ(jobCodes(), std::vector<int>{job});
  }
}

TEST_F(BankMenus, SaveWritesTheUpperBankOverItsOwnFileAndEndsTheUnsavedState) {
  const int b = upperChainBank("B");
  ASSERT_GE(b, 0);
  lib->mSelectedUpperBank = b;
  // The stored pair names the other folder's bank of the same names: the save must not follow it.
  plug->mUpperSinglesFile = "X.syx";
  plug->mUpperSinglesFolder = "Sub";
  const Bytes aBefore = fixtures::readFile(patches("A/Sub/X.syx"));
  // B's file is removed, so its existence after the save shows that the save wrote it.
  std::filesystem::remove(patches("B/Sub/X.syx"));
  markUnsaved();

  occupyTransferThread();
  choose({kSave});
  EXPECT_FALSE(std::filesystem::exists(patches("B/Sub/X.syx"))) << "nothing while a transfer runs";
  release();

  choose({kSave});
  ASSERT_TRUE(std::filesystem::exists(patches("B/Sub/X.syx")));
  // The A bank that has the same stored pair is left byte for byte unchanged.
  EXPECT_EQ(fixtures::readFile(patches("A/Sub/X.syx")), aBefore);
  // A fresh librarian that reads only folder B must find exactly one bank, and its record names
  // must start with "Bx".
  PatchLibrarian reread;
  reread.mDataFolder = env.dataDir.path().string();
  reread.loadPatchesFromFilesystem(patches("B"));
  ASSERT_EQ(reread.mSinglesFiles.size(), 1u);
  EXPECT_EQ(reread.mSinglesFiles[0]->mPatches[77].mName, "Bx077     ");

  // A successful save reverses every step of markUnsaved() and shows a status message.
  EXPECT_EQ(statusLine1(), "Bank saved!");
  EXPECT_EQ(plug->GetParam(kBankEditUnsaved)->mValue, 0);
  EXPECT_TRUE(plug->mDiscardBankControl->IsGrayed());
  EXPECT_FALSE(plug->mDatatypeControl->IsGrayed());
  EXPECT_TRUE(plug->mUpperSinglesBrowserLayer->IsVisible());
}

TEST_F(BankMenus, SaveAsProposesTheBanksNameAndAFileInTheLibraryBecomesTheUpperBank) {
  lib->mSelectedUpperBank = upperChainBank("B");
  plug->mUpperSinglesFile = "X.syx";
  plug->mUpperSinglesFolder = "Sub";
  markUnsaved();

  // The cancelled panel still shows the proposal: the bank's file name with the chosen type's
  // extension (X.mid), inside the bank's own folder B/Sub/.
  user.PushFileCancel();
  choose({kSaveAs, 0});
  EXPECT_EQ(user.lastPanelName, "X.mid");
  EXPECT_EQ(user.lastPanelDirectory, patches("B/Sub/"));
  EXPECT_EQ(plug->GetParam(kBankEditUnsaved)->mValue, 1) << "a cancel changes nothing";

  // A target inside the library makes the librarian rescan; the new file becomes the upper bank,
  // and its file and folder pair is updated. Cell 5 shows "Bx" because the content came from the B
  // bank.
  user.PushFile(patches("A/Sub/New.mid"));
  choose({kSaveAs, 0});
  ASSERT_TRUE(std::filesystem::exists(patches("A/Sub/New.mid")));
  const int index = indexOf(lib->mSinglesFiles, "New.mid");
  ASSERT_GE(index, 0) << "the library was scanned again";
  EXPECT_EQ(lib->mSelectedUpperBank, index);
  EXPECT_EQ(plug->mUpperSinglesFile, "New.mid");
  EXPECT_EQ(plug->mUpperSinglesFolder, "Sub");
  EXPECT_EQ(view->mUpperCells[5]->GetTextForPlug(), "Bx005     ");
  EXPECT_EQ(plug->GetParam(kBankEditUnsaved)->mValue, 0);

  // Outside the library: written, but the upper pane keeps its bank and its pair.
  const size_t banksBefore = lib->mSinglesFiles.size();
  testsupport::TempDir elsewhere{"ravazed-saveas"};
  const std::string outside = (elsewhere.path() / "Copy.mvr").string();
  user.PushFile(outside);
  // The .mvr item proposes the current upper bank's name, which is now New.mid, so the proposal is
  // New.mvr; a target outside the library causes no rescan.
  choose({kSaveAs, 1});
  EXPECT_EQ(user.lastPanelName, "New.mvr");
  EXPECT_TRUE(std::filesystem::exists(outside));
  EXPECT_EQ(lib->mSinglesFiles.size(), banksBefore);
  EXPECT_EQ(lib->mSelectedUpperBank, index);
  EXPECT_EQ(plug->mUpperSinglesFile, "New.mid");
}

TEST_F(BankMenus, RefreshFoldersRescansUnlessTheUpperBankIsUnsaved) {
  // This bank is written after start-up, so only a rescan can add it to the list.
  fixtures::writeFile(patches("Fresh.syx"), fixtures::sysexBank(fixtures::singles(128, false, "Fr")));
  markUnsaved();
  choose({kRefresh});
  EXPECT_EQ(statusLine1(), "Save bank or Discard changes!");
  EXPECT_EQ(indexOf(lib->mSinglesFiles, "Fresh.syx"), -1);
  // Only the flag is cleared; the rescan follows that flag alone.
  plug->GetParam(kBankEditUnsaved)->mValue = 0;
  choose({kRefresh});
  EXPECT_GE(indexOf(lib->mSinglesFiles, "Fresh.syx"), 0);
  // After the rescan, the upper selection list's range covers every bank: its maximum is the bank
  // count minus 1.
  EXPECT_EQ(static_cast<size_t>(plug->GetParam(kPatchSelectionListUpper)->mMax) + 1, lib->mSinglesFiles.size());

  // Even with the bank unsaved, no warning appears while a transfer runs, so the transfer check
  // comes before the unsaved check.
  markUnsaved();
  choose({kRefresh});
  plug->mStatusLine1->SetTextFromPlug("");
  occupyTransferThread();
  choose({kRefresh});
  EXPECT_EQ(statusLine1(), "") << "nothing at all while a transfer runs";
  release();
}

TEST_F(BankMenus, ImportCopiesABankFileUnderAFreeNameAndRefusesShortOnes) {
  testsupport::TempDir outside{"ravazed-import"};
  const std::string bank = (outside.path() / "Bank.syx").string();
  const Bytes bytes = fixtures::sysexBank(fixtures::singles(128, false, "Imp"));
  // The import checks below depend on a full 128-record bank file having this size.
  ASSERT_EQ(bytes.size(), 34176u);
  fixtures::writeFile(bank, bytes);

  const size_t banksBefore = lib->mSinglesFiles.size();
  user.PushFile(bank);
  // The SysEx item offers syx and mvr, copies the file into the Patches root under its own name
  // and does not rescan.
  choose({kImport, 1});
  EXPECT_EQ(user.lastPanelTypes, (std::vector<std::string>{"syx", "mvr"}));
  EXPECT_EQ(fixtures::readFile(patches("Bank.syx")), bytes);
  EXPECT_EQ(lib->mSinglesFiles.size(), banksBefore) << "no rescan";
  // A second import of the same name gets the suffix " (2)", and the first copy is left as it was.
  user.PushFile(bank);
  choose({kImport, 1});
  EXPECT_EQ(fixtures::readFile(patches("Bank (2).syx")), bytes);
  EXPECT_EQ(fixtures::readFile(patches("Bank.syx")), bytes);

  const std::string small = (outside.path() / "Small.mid").string();
  // A .mid file this short is refused with a message and is not copied.
  fixtures::writeFile(small, Bytes(14499, 0x42));
  user.PushFile(small);
  choose({kImport, 0});
  EXPECT_EQ(user.lastPanelTypes, std::vector<std::string>{"mid"});
  EXPECT_EQ(statusLine1(), "File does not contain Bank info.");
  EXPECT_FALSE(std::filesystem::exists(patches("Small.mid")));

  // A Patches folder that cannot take the file: the failure is shown.
  std::filesystem::rename(env.PatchesFolder(), env.dataDir.path() / "Moved");
  fixtures::writeFile(env.PatchesFolder().string(), Bytes{1});
  user.PushFile(bank);
  choose({kImport, 1});
  EXPECT_EQ(statusLine1(), "File could not be imported!");

  // While a transfer runs, the file panel is not even shown.
  occupyTransferThread();
  user.sawFilePanel = false;
  choose({kImport, 1});
  EXPECT_FALSE(user.sawFilePanel);
  release();
}

// Shows Upper.syx in the upper pane and Lower.syx in the lower pane before each test.
class SlotMenus : public LibrarianFixture {
 protected:
  void SetUp() override {
    LibrarianFixture::SetUp();
    showBanks("Upper.syx", "Lower.syx");
  }
};

TEST_F(SlotMenus, InitializeAndRequestsFillTheSelectedSlotByModeAndModel) {
  struct Case {
    bool multi;
    int model;
    std::vector<int> path;
    int job;
    bool flag;  // toEditor for job 7, fromActiveSlot for job 11
  };
  // Path {4} is Initialize; {5, 0} and {5, 1} are the two Request submenu items. The job started
  // depends on the mode and on mVirusModel: for example, Initialize starts 13 in multi mode, and
  // in singles mode 14 with model 3 or 15 with model 5.
  const Case cases[] = {
      {true, 3, {4}, 13, false},    {false, 5, {4}, 15, false},   {false, 3, {4}, 14, false},
      {true, 3, {5, 0}, 7, false},  {false, 3, {5, 0}, 11, true}, {true, 5, {5, 1}, 9, false},
      {false, 5, {5, 1}, 11, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "multi " << c.multi << " model " << c.model << " job " << c.job);
    plug->mMultiMode = c.multi;
    plug->mVirusModel = c.model;
    // The right click on upper slot 21 selects that slot before the chosen job starts, as the
    // check on mSelectedUpperSlot confirms.
    rightClickCell(false, 21, c.path);
    const std::vector<StartedJob> started = takeJobs();
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].job, c.job);
    EXPECT_FALSE(started[0].initToEditor);
    if (c.job == 7) EXPECT_EQ(started[0].toEditor, c.flag);
    if (c.job == 11) EXPECT_EQ(started[0].fromActiveSlot, c.flag);
    EXPECT_EQ(lib->mSelectedUpperSlot, 21);
  }
  // While a transfer runs, the slot menu's choice starts no second job.
  occupyTransferThread();
  rightClickCell(false, 22, {4});
  EXPECT_EQ(jobsStartedNow(), 1u) << "only the job that holds the thread";
  release();
}

}  // namespace
