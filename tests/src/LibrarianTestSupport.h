#pragma once
// The plug-in object with a library of generated banks in its own data folder, its GUI open in the
// view back end, a scripted user, the in-process MIDI ports and the virtual clock; the librarian tab
// shown. The SysEx entry is watched: every message fed into it is recorded with the librarian's
// selected upper slot at that moment. Jobs are recorded with their arguments as they start.
//
// The fixture panel's slot view image is 8 x 8 pixels; the view is given the size of the real
// panel's image (682 x 407) so that all 256 cells lie inside it and the GUI's hit test reaches them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BankFixtures.h"
#include "ControlLayer.h"
#include "EditorTestSupport.h"
#include "IGraphicsMac.h"
#include "IParam.h"
#include "IPopupMenuControl.h"
#include "LibrarianViewControl.h"
#include "MIDIMessageManager.h"
#include "PatchLibrarian.h"
#include "ViewKit.h"
#include "ViewResponder.h"
#include "WaitUntil.h"

namespace librariantest {

using fixtures::Bytes;

// The plug-in object whose SysEx entry is watched.
class WatchedRavazed : public Ravazed {
 public:
  using Ravazed::Ravazed;
  struct Fed {
    Bytes bytes;
    bool fromPort;
    int selectedUpperSlot;
  };
  void ProcessSysEx(ISysEx* msg, bool fromPort) override {
    if (msg && msg->mData) {
      std::lock_guard<std::mutex> lock(mFedLock);
      fed.push_back({Bytes(msg->mData, msg->mData + msg->mSize), fromPort, mLibrarian->mSelectedUpperSlot});
    }
    Ravazed::ProcessSysEx(msg, fromPort);
  }
  std::vector<Fed> takeFed() {
    std::lock_guard<std::mutex> lock(mFedLock);
    std::vector<Fed> out;
    out.swap(fed);
    return out;
  }

 private:
  std::mutex mFedLock;
  std::vector<Fed> fed;  // guarded by mFedLock
};

// A job as it started: its code and the record's arguments.
struct StartedJob {
  int job;
  int part;
  bool toEditor, toLibrarian, fromActiveSlot, initToEditor;
  bool arrangementPushActive;  // as the starter left it (the push jobs clear it when they end)
  bool editorRequestActive;    // the same for the manager's flags, which the jobs clear at their end
  bool storeToBank;
};

class LibrarianFixture : public ::testing::Test {
 protected:
  static constexpr int kViewX = 20, kViewY = 90;  // the fixture panel's "patchBrowser" bounds

  // Banks written before the plug-in is made: a path under Patches and its records.
  virtual std::map<std::string, Bytes> banks() const {
    return {{"Upper.syx", fixtures::sysexBank(fixtures::singles(128, false, "Up"))},
            {"Lower.syx", fixtures::sysexBank(fixtures::singles(128, false, "Lo"))}};
  }

  void SetUp() override {
    for (const auto& [path, bytes] : banks()) {
      const auto file = env.PatchesFolder() / path;
      std::filesystem::create_directories(file.parent_path());
      fixtures::writeFile(file.string(), bytes);
    }
    platform::SetViewResponder(&user);
    IKitInstanceInfo info;
    info.mBundleID = Ravazed::kBundleID;
    info.mViewClassName = Ravazed::kViewClassName;
    plug.reset(new WatchedRavazed(info));
    gui = static_cast<IGraphicsMac*>(plug->GetGUI());
    gui->OpenWindow(nullptr);
    lib = plug->mLibrarian.get();
    view = plug->mLibrarianView;
    ASSERT_NE(view, nullptr);
    view->mRECT = view->mTargetRECT = IRECT(kViewX, kViewY, kViewX + 682, kViewY + 407);
    if (plug->mPatchLibrarianLayer) plug->mPatchLibrarianLayer->Hide(false);
    view->mDragEnabled = true;
    plug->mMidiManager->mJobHook = [this](MIDIMessageSender& r) {
      {
        std::lock_guard<std::mutex> lock(jobLock);
        jobs.push_back({r.mJob, r.mPart, r.mToEditor, r.mToLibrarian, r.mFromActiveSlot, r.mInitToEditor,
                        r.mManager->mPlug->mArrangementPushActive, r.mManager->mEditorRequestActive.load(),
                        r.mManager->mStoreToBank.load()});
      }
      if (r.mJob == holdJob)
        while (holding) std::this_thread::yield();
    };
    plug->mMidiManager->mJobHookReplacesJob = true;  // the jobs' own work is tested with the jobs
  }
  void TearDown() override {
    holding = false;
    plug.reset();
    platform::SetViewResponder(nullptr);
  }

  // The list index of a bank by file name (and folder name when given); -1 when none.
  static int indexOf(const std::vector<PatchFile*>& list, const std::string& file, const std::string& folder = "") {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i]->mFileName == file && (folder.empty() || list[i]->mFolderName == folder)) return static_cast<int>(i);
    return -1;
  }
  // Shows singles banks in the two panes and refills the grids.
  void showBanks(const std::string& upper, const std::string& lower) {
    lib->mSelectedUpperBank = indexOf(lib->mSinglesFiles, upper);
    lib->mSelectedLowerBank = indexOf(lib->mSinglesFiles, lower);
    plug->updatePatchLibrarianView(2);
  }
  // The record bytes of a slot of a singles bank.
  Bytes recordBytes(const std::string& bank, int slot) const {
    const SysexBytes& bytes = lib->mSinglesFiles.at(static_cast<size_t>(indexOf(lib->mSinglesFiles, bank)))
                                  ->mPatches.at(static_cast<size_t>(slot))
                                  .mMessages.at(0)
                                  .mBytes;
    return Bytes(bytes.begin(), bytes.end());
  }

  // The middle of a cell.
  IRECT cellOf(bool lower, int slot) const { return view->cellRect(lower, slot); }
  void press(int x, int y, IMouseMod mod) {
    gui->OnMouseDown(x, y, &mod);
    gui->OnMouseUp(x, y, &mod);
  }
  void leftClick(int x, int y) { press(x, y, IMouseMod(true, false)); }
  void rightClick(int x, int y) { press(x, y, IMouseMod(false, true)); }
  void leftClickCell(bool lower, int slot) {
    const IRECT r = cellOf(lower, slot);
    leftClick(r.MidX(), r.MidY());
  }
  // A right click on a cell answered with a menu path (empty: cancel).
  void rightClickCell(bool lower, int slot, std::vector<int> path) {
    if (path.empty()) user.PushMenuCancel();
    else user.PushMenuChoice(path);
    const IRECT r = cellOf(lower, slot);
    rightClick(r.MidX(), r.MidY());
  }
  // A drag from one point to another through the GUI: a first move inside the start cell, then
  // one halfway, then the drop.
  void drag(int x0, int y0, int x1, int y1) {
    IMouseMod mod(true, false);
    gui->OnMouseDown(x0, y0, &mod);
    gui->OnMouseDrag(x0 + 1, y0, &mod);
    gui->OnMouseDrag((x0 + x1) / 2, (y0 + y1) / 2 + 1, &mod);
    gui->OnMouseDrag(x1, y1, &mod);
    gui->OnMouseUp(x1, y1, &mod);
  }

  // Waits until no job runs on the transfer thread; false when one never ends.
  bool waitForTransferIdle() {
    return testsupport::WaitUntil([&] { return plug->mMidiManager->isIdle(JobThread::kTransfer); });
  }
  std::vector<StartedJob> takeJobs() {
    EXPECT_TRUE(waitForTransferIdle()) << "a job never ended";
    std::lock_guard<std::mutex> lock(jobLock);
    std::vector<StartedJob> out;
    out.swap(jobs);
    return out;
  }
  // The jobs started so far, without waiting.
  size_t jobsStartedNow() {
    std::lock_guard<std::mutex> lock(jobLock);
    return jobs.size();
  }
  // Starts a job that keeps the transfer thread busy until release().
  void occupyTransferThread() {
    ASSERT_TRUE(waitForTransferIdle());
    takeJobs();
    holdJob = MIDIMessageSender::kJobDeviceIdEnquiry;
    holding = true;
    ASSERT_TRUE(plug->mMidiManager->startJob(JobThread::kTransfer, holdJob));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return jobsStartedNow() > 0; })) << "the job never ran";
  }
  void release() {
    holding = false;
    EXPECT_TRUE(waitForTransferIdle()) << "the job never ended";
    std::lock_guard<std::mutex> lock(jobLock);
    jobs.clear();
  }

  std::string statusLine1() const { return plug->mStatusLine1 ? plug->mStatusLine1->GetTextForPlug() : ""; }

  editortest::EditorEnvironment env;
  platform::ScriptedResponder user;
  std::unique_ptr<WatchedRavazed> plug;
  IGraphicsMac* gui = nullptr;
  PatchLibrarian* lib = nullptr;
  LibrarianViewControl* view = nullptr;

  std::mutex jobLock;
  std::vector<StartedJob> jobs;  // guarded by jobLock
  std::atomic<int> holdJob{-1};
  std::atomic<bool> holding{false};
};

}  // namespace librariantest
