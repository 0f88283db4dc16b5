// The bank browsers inside the plug-in object: made on their layers at start-up, a pick through its
// open view, and library work from another thread brought to the main thread by the view's redraw
// poll, never while a menu is open.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "BankFixtures.h"
#include "ControlLayer.h"
#include "EditorTestSupport.h"
#include "IGraphicsMac.h"
#include "IPopupMenuControl.h"
#include "PatchLibrarian.h"
#include "ViewKit.h"
#include "ViewResponder.h"

namespace {

using namespace RavazedParam;

// A user who, while a menu is open, lets something happen before answering.
struct BusyUser : platform::ScriptedResponder {
  // When set, it runs inside TrackMenu before the scripted answer, so a test can act while a menu
  // is open.
  std::function<void()> whileOpen;
  platform::MenuItem* TrackMenu(platform::Menu* menu, const platform::Point& where, platform::View* view) override {
    if (whileOpen) whileOpen();
    return ScriptedResponder::TrackMenu(menu, where, view);
  }
};

class RavazedBankBrowser : public ::testing::Test {
 protected:
  // Three banks of 128 singles each, in two folders, exist before the plug-in starts and its
  // librarian reads them.
  void SetUp() override {
    std::filesystem::create_directories(env.PatchesFolder());
    for (const char* path : {"Drums/a.syx", "Drums/b.syx", "Pads/c.syx"}) {
      const auto file = env.PatchesFolder() / path;
      std::filesystem::create_directories(file.parent_path());
      fixtures::writeFile(file.string(), fixtures::sysexBank(fixtures::singles(128, false)));
    }
    // The responder is installed before Make, so every menu the plug-in opens is answered from the
    // script.
    platform::SetViewResponder(&user);
    plug = env.Make();
    gui = static_cast<IGraphicsMac*>(plug->GetGUI());
    gui->OpenWindow(nullptr);
  }
  // Runs in the reverse order of SetUp, so the plug-in is destroyed while the responder is still
  // installed.
  void TearDown() override {
    plug.reset();
    platform::SetViewResponder(nullptr);
  }
  // Gives the file's position in the librarian's singles list, or -1 when no file has that name.
  int indexOf(const std::string& fileName) const {
    const auto& list = plug->mLibrarian->mSinglesFiles;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i]->mFileName == fileName) return static_cast<int>(i);
    return -1;
  }
  // The item path to a folder and a bank of the upper singles tree.
  std::vector<int> pathTo(const std::string& folder, const std::string& file) const {
    BankBrowserMenu* menu = plug->mUpperSinglesMenu;
    std::vector<int> path;
    for (int i = 0; i < menu->mRootMenu.GetNItems(); ++i)
      if (folder == menu->mRootMenu.GetItemText(i)) path.push_back(i);
    IPopupMenu* sub = menu->mRootMenu.GetItem(path.at(0))->GetSubmenu();
    for (int i = 0; i < sub->GetNItems(); ++i)
      if (file == sub->GetItemText(i)) path.push_back(i);
    return path;
  }
  // A press and release at the point the tests use for the upper bank name, which opens the upper
  // singles menu.
  void clickUpperBankName() {
    IMouseMod mod;
    gui->OnMouseDown(300, 75, &mod);
    gui->OnMouseUp(300, 75, &mod);
  }

  editortest::EditorEnvironment env;
  platform::ScriptedResponder user;
  std::unique_ptr<Ravazed> plug;
  IGraphicsMac* gui = nullptr;
};

TEST_F(RavazedBankBrowser, MadeOnTheirLayersAndPickedThroughTheView) {
  ASSERT_NE(plug->mUpperSinglesMenu, nullptr);
  // Each browser is the first control on its own layer.
  EXPECT_EQ(plug->mUpperSinglesBrowserLayer->mControls.at(0), plug->mUpperSinglesMenu);
  EXPECT_EQ(plug->mLowerMultiBrowserLayer->mControls.at(0), plug->mLowerMultisMenu);
  EXPECT_EQ(plug->mCategoryBrowserLayer->mControls.at(0), plug->mCategoryMenu);
  EXPECT_EQ(plug->mUpperSinglesMenu->mFolderTrees.size(), 1u);

  // Shows the upper browser layer, so the click reaches its view.
  plug->mUpperSinglesBrowserLayer->Hide(false);
  user.PushMenuChoice(pathTo("Pads", "c.syx"));
  clickUpperBankName();
  EXPECT_EQ(plug->mUpperSinglesFile, "c.syx");
  EXPECT_EQ(plug->mUpperSinglesFolder, "Pads");
  EXPECT_EQ(plug->mLibrarian->mSelectedUpperBank, indexOf("c.syx"));
  // The file, the folder, the librarian's selection and the selection parameter all name the same
  // bank.
  EXPECT_EQ(plug->GetParam(kPatchSelectionListUpper)->mValue, indexOf("c.syx"));
}

TEST_F(RavazedBankBrowser, RefreshFromAnotherThreadRunsAtTheRedrawPollNotWhileAMenuIsOpen) {
  plug->mUpperSinglesBrowserLayer->Hide(false);
  auto refreshFromAWorker = [&](const std::string& file) {
    // The refresh is requested on another thread and joined, so it can only be queued for the main
    // thread.
    std::thread worker([&] {
      plug->mUpperSinglesMenu->refreshFolderStructure(plug->mLibrarian.get(), plug.get(), 0, 0, false, true, file,
                                                      "Drums");
    });
    worker.join();
  };
  BusyUser busy;
  platform::SetViewResponder(&busy);
  int selectedWhileOpen = -1;
  // While the menu is open, a refresh to b.syx is queued and a poll runs. The selection read then
  // must not have moved.
  busy.whileOpen = [&] {
    refreshFromAWorker("b.syx");
    platform::RunLoop::Main().Tick();  // the view's redraw poll fires while the menu is tracked
    selectedWhileOpen = plug->mLibrarian->mSelectedUpperBank;
  };
  busy.PushMenuChoice(pathTo("Drums", "a.syx"));
  const int before = plug->mLibrarian->mSelectedUpperBank;
  clickUpperBankName();
  platform::SetViewResponder(&user);
  EXPECT_EQ(selectedWhileOpen, before);
  EXPECT_EQ(plug->mLibrarian->mSelectedUpperBank, indexOf("a.syx"));
  // The menu pick is applied, and the refresh queued during the menu is still waiting.
  EXPECT_EQ(plug->mLibraryQueue.pendingCount(), 1u);

  // The first poll after the menu closes runs the refresh, so b.syx replaces the menu's pick.
  platform::RunLoop::Main().Tick();
  EXPECT_EQ(plug->mLibraryQueue.pendingCount(), 0u);
  EXPECT_EQ(plug->mLibrarian->mSelectedUpperBank, indexOf("b.syx"));
}

TEST_F(RavazedBankBrowser, MenuRefreshOfTheListKindShownWaitsForTheMainThreadAndPassesOverMissingMenus) {
  plug->mUpperSinglesFile = "b.syx";
  plug->mUpperSinglesFolder = "Drums";
  plug->mLowerMultisFile = "none";
  plug->mLibrarian->mSelectedLowerBank = 7;
  // Called from a worker thread, the refresh is only queued, and one entry is pending afterwards.
  std::thread worker([&] { plug->refreshPopUpMenus(); });
  worker.join();
  EXPECT_EQ(plug->mLibraryQueue.pendingCount(), 1u);
  platform::RunLoop::Main().Tick();
  EXPECT_EQ(plug->mLibrarian->mSelectedUpperBank, indexOf("b.syx"));
  EXPECT_EQ(plug->mLibrarian->mSelectedLowerBank, 0);  // the lower singles browser, from 0

  // In multi mode with the upper multis menu set to null, the refresh called on the main thread
  // skips that menu. It still resets the lower selection and keeps the upper one.
  plug->mMultiMode = true;
  plug->mUpperMultisMenu = nullptr;
  plug->mLibrarian->mSelectedLowerBank = 7;
  plug->refreshPopUpMenus();
  EXPECT_EQ(plug->mLibrarian->mSelectedLowerBank, 0);  // the lower multi browser: no multis
  EXPECT_EQ(plug->mLibrarian->mSelectedUpperBank, indexOf("b.syx"));
}

}  // namespace
