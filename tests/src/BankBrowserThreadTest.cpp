// Refreshes asked for on another thread reach the browsers only on the main thread, at the next
// redraw poll of the view, and never while a tree is open.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "BankMenuFixture.h"

using namespace banktest;

namespace {

// A user who, while the menu is open, lets something happen before answering.
struct BusyUser : platform::ScriptedResponder {
  std::function<void()> whileOpen;
  platform::MenuItem* TrackMenu(platform::Menu* menu, const platform::Point& where, platform::View* view) override {
    if (whileOpen) whileOpen();
    return ScriptedResponder::TrackMenu(menu, where, view);
  }
};

class BankBrowserThreads : public ::testing::Test, public BankMenuFixture {
 protected:
  void SetUp() override {
    setList(BankListKind::kSingles, {"A/x.mid", "A/y.mid"});
    plug->file(BankPane::kUpper, BankListKind::kSingles) = "x.mid";
    plug->folder(BankPane::kUpper, BankListKind::kSingles) = "A";
    menu = make(kUpperSinglesRow);
  }
  void refreshFromAWorker(const std::string& file) {
    std::thread worker([&] { menu->refreshFolderStructure(&plug->lib, plug, 0, 0, false, true, file, "A"); });
    worker.join();
  }
  static void redrawPoll() { platform::RunLoop::Main().Tick(); }

  BankBrowserMenu* menu = nullptr;
};

TEST_F(BankBrowserThreads, RefreshFromAnotherThreadRunsAtTheNextRedrawPoll) {
  refreshFromAWorker("y.mid");
  EXPECT_EQ(plug->queue.pendingCount(), 1u);
  EXPECT_TRUE(menu->mL1Menus[0].IsItemChecked(0));
  redrawPoll();
  EXPECT_EQ(plug->queue.pendingCount(), 0u);
  EXPECT_TRUE(menu->mL1Menus[0].IsItemChecked(1));
  EXPECT_EQ(plug->lib.mSelectedUpperBank, 1);
}

TEST_F(BankBrowserThreads, RefreshAskedWhileTheTreeIsOpenRunsAfterItCloses) {
  BusyUser busy;
  platform::SetViewResponder(&busy);
  std::string treeWhileOpen;
  busy.whileOpen = [&] {
    refreshFromAWorker("y.mid");
    menu->refreshFolderStructure(&plug->lib, plug, 0, 0, false, true, "y.mid", "A");  // main thread, tree open
    redrawPoll();  // the view's timer fires during menu tracking
    treeWhileOpen = dumpTree(*menu);
  };
  busy.PushMenuCancel();
  IMouseMod mod;
  menu->OnMouseDown(290, 70, &mod);
  platform::SetViewResponder(&user);

  EXPECT_EQ(treeWhileOpen, "0: A>1\n1: *x.mid, y.mid\n");
  EXPECT_EQ(plug->queue.pendingCount(), 1u);  // both asks became one waiting refresh
  redrawPoll();
  EXPECT_EQ(dumpTree(*menu), "0: A>1\n1: x.mid, *y.mid\n");
}

TEST_F(BankBrowserThreads, WaitingWorkRunsBeforeTheNextClick) {
  refreshFromAWorker("y.mid");
  user.PushMenuCancel();
  IMouseMod mod;
  menu->OnMouseDown(290, 70, &mod);
  EXPECT_EQ(plug->queue.pendingCount(), 0u);
  EXPECT_EQ(user.shownMenus.at(1), (std::vector<std::string>{"x.mid", "y.mid"}));
  EXPECT_EQ(plug->lib.mSelectedUpperBank, 1);
}

TEST_F(BankBrowserThreads, RefreshWaitingWhenTheMenuIsDestroyedDoesNothing) {
  refreshFromAWorker("y.mid");
  ControlLayer* layer = layers[kUpperSinglesRow];
  gui->mLayers.erase(std::find(gui->mLayers.begin(), gui->mLayers.end(), layer));
  delete layer;  // deletes the menu
  plug->lib.mSelectedUpperBank = 5;
  redrawPoll();
  EXPECT_EQ(plug->queue.pendingCount(), 0u);
  EXPECT_EQ(plug->lib.mSelectedUpperBank, 5);
}

}  // namespace
