// The plug-in object's start-up and teardown on the fixture panel: the start values, the log lines
// in order, the settings file, the layers and controls it drives, and what it must not do (start a
// thread, open a port, send anything, take device input before it is ready).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "ControlLayer.h"
#include "EditorTestSupport.h"
#include "IControl.h"
#include "IGraphics.h"
#include "IParam.h"
#include "LibrarianViewControl.h"
#include "LogCapture.h"
#include "MIDIMessageManager.h"
#include "PatchLibrarian.h"
#include "ProgressIndicator.h"
#include "RavazedTotalRecall.h"
#include "WaitUntil.h"

namespace {

using namespace RavazedParam;
using editortest::EditorEnvironment;

// The editor core's own start-up lines (the configuration reader and the librarian add theirs).
std::vector<std::string> StartupLines(const std::vector<std::string>& log) {
  std::vector<std::string> own;
  for (const std::string& l : log)
    if (l.rfind("CONFIG READER: ", 0) != 0 && l.rfind("PATCH LIBRARIAN: ", 0) != 0) own.push_back(l);
  return own;
}

TEST(RavazedStartupTest, StartsInItsFixedOrderWithTheStartValues) {
  EditorEnvironment env;
  env.CreateLog();
  { std::ofstream(env.LogPath()) << "left over from the last session\n"; }
  auto plug = env.Make();
  ASSERT_TRUE(plug);

  const std::string folder = env.dataDir.path().string() + "/";
  const std::vector<std::string> expected = {
      "INITIALIZATION STARTED!",
      "Data folder located at " + folder,
      "PATCH MANAGER INITIALIZED...",
      "PATCH LIBRARIAN INITIALIZED...",
      "PATCH LIBRARIAN COMPLETED FILE LOADING...",
      "STARTING USER INTERFACE CONFIGURATION...",
      "USER INTERFACE CONFIGURATION COMPLETED... BUILDING UI",
      "Layers attached...",
      "Control set 1 attached",
      "Librarian menus attached",
      "Control set 2 attached... Resetting",
      "Plug-in is ready to load!",
  };
  const std::vector<std::string> log = env.LogTexts();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "INITIALIZATION STARTED!") << "the log is emptied at start-up";
  EXPECT_EQ(StartupLines(log), expected);
  for (const std::string& l : log) EXPECT_EQ(l.find("MISSING"), std::string::npos) << l;

  EXPECT_TRUE(plug->mPanelReady);
  EXPECT_EQ(plug->mVirusModel, 3);
  EXPECT_EQ(plug->GetParam(kVirusModel)->mValue, 3.0);
  EXPECT_EQ(plug->mEditedPart, 0);
  EXPECT_FALSE(plug->mRenameDone);
  EXPECT_FALSE(plug->mMultiMode);
  EXPECT_TRUE(plug->mNoDeviceThru);
  EXPECT_TRUE(plug->mLedsFollowInput);
  EXPECT_FALSE(plug->mMidiOutputReady);
  for (int k = 0; k < 7; ++k) {
    EXPECT_FALSE(plug->mDawFilterBlocked[k]);
    EXPECT_FALSE(plug->mHwFilterBlocked[k]);
    EXPECT_EQ(plug->GetParam(kMIDIFilterDAWCCPassThrough + k)->mValue, 1.0);
  }
  EXPECT_EQ(plug->GetParam(kMIDIFilterToDAWBuffer)->mValue, 0.0);
  EXPECT_EQ(plug->GetParam(kLibSyncTimer)->mValue, 1.0);
  EXPECT_EQ(plug->getTimerValue(), 300);
  EXPECT_EQ(plug->GetParam(kOverrideTempo)->mValue, 1.0);
  EXPECT_EQ(plug->GetParam(kProgramRx)->mValue, 1.0);
  for (int p = 0; p < 16; ++p) EXPECT_EQ(plug->GetParam(kPartMidiChannel + p)->mValue, p) << "part " << p;
  EXPECT_EQ(plug->mRandomTable.size(), 524u);
  EXPECT_EQ(plug->mMidiQueue.Capacity(), 1024);
  EXPECT_EQ(plug->mPatchManager->getNames(), std::vector<std::string>(19, "- INIT -"));
  EXPECT_EQ(plug->mPatchManager->getData().Size(), 78204) << "the snapshot is the short form";

  // Layers: "root" shown, the classic form of the MIDI volume section, everything else as fetched.
  EXPECT_TRUE(plug->mRootLayer->IsVisible());
  EXPECT_TRUE(plug->mMidivolrxcLayer->IsVisible());
  EXPECT_FALSE(plug->mMidivolrxtiLayer->IsVisible());
  EXPECT_TRUE(plug->mMidiSettingsButtonLayer->IsVisible());
  EXPECT_FALSE(plug->mFirstRunNotificationLayer->IsVisible());
  EXPECT_EQ(plug->mMultiModeMixerLayer->mSelectedId, -1);
  for (ControlLayer* sub : plug->mMultiModeMixerLayer->mSubLayers) EXPECT_EQ(sub->IsVisible(), sub->mId == -1);
  for (ControlLayer* l : {plug->mUpperSinglesBrowserLayer, plug->mLowerSinglesBrowserLayer,
                          plug->mUpperMultiBrowserLayer, plug->mLowerMultiBrowserLayer, plug->mBankEditMenuLayer,
                          plug->mCategoryBrowserLayer}) {
    ASSERT_TRUE(l);
    EXPECT_FALSE(l->IsVisible()) << l->mName;
  }
  EXPECT_EQ(plug->mCategoryBrowserLayer->mId, 75);
  EXPECT_EQ(plug->mCategoryBrowserLayer->mName, "RightPatchPopupMenu");
  EXPECT_EQ(plug->mUpperMultiBrowser, plug->mUpperMultisMenu);

  // The progress overlay is the last layer attached, hidden, with its cancel button.
  IGraphics* gui = plug->GetGUI();
  ASSERT_FALSE(gui->mLayers.empty());
  EXPECT_EQ(gui->mLayers.back(), plug->mProgressLayer);
  EXPECT_EQ(plug->mProgressLayer->mName, "PROGRESS");
  EXPECT_FALSE(plug->mProgressLayer->IsVisible());
  ASSERT_TRUE(plug->mProgressIndicator && plug->mCancelRequestButton);
  EXPECT_TRUE(plug->mProgressIndicator->IsHidden());
  EXPECT_EQ(plug->mCancelRequestButton->mParamIdx, kCancelDataRequest);
  EXPECT_STREQ(plug->GetParam(kCancelDataRequest)->GetNameForHost(), "Cancel Data Request");
  EXPECT_STREQ(plug->GetParam(kCancelDataRequest)->GetParamGroupForHost(), "Part 1:Global");

  // Controls fetched through their parameters.
  for (IControl* c : std::initializer_list<IControl*>{plug->mStatusLine1, plug->mStatusLine2, plug->mStatusLine3, plug->mModelDisplay,
                      plug->mCategory1Display, plug->mCategory2Display, plug->mPatchNameDisplay, plug->mDelayDisplay,
                      plug->mMidiOutDelayDisplay, plug->mMidiInSelector, plug->mMidiOutSelector,
                      plug->mPatchRenameControl, plug->mDatatypeControl, plug->mDiscardBankControl,
                      plug->mMultiSettingsControl, plug->mUpperBankListControl, plug->mLowerBankListControl})
    EXPECT_TRUE(c);
  EXPECT_TRUE(plug->mDiscardBankControl->IsGrayed());
  EXPECT_EQ(plug->mDelayDisplay->GetTextForPlug(), "Master: Part 1");
  EXPECT_EQ(plug->mModelDisplay->GetTextForPlug(), "MULTI SETTINGS!");
  ASSERT_TRUE(plug->mLibrarianView);
  EXPECT_EQ(plug->mLibrarianView->mParamIdx, kLibrarianArea);
  EXPECT_FALSE(plug->mLibrarianView->mDragEnabled);
  EXPECT_EQ(plug->mLibrarian->mPlug, plug.get());
  EXPECT_EQ(plug->mLibrarian->mSelectedUpperBank, 0);
  EXPECT_EQ(plug->mLibrarian->mSelectedLowerBank, 0);

  // Nothing runs, nothing is open, nothing was sent.
  for (JobThread t : {JobThread::kTransfer, JobThread::kClockStartStop, JobThread::kContinuousClock})
    EXPECT_TRUE(plug->mMidiManager->isIdle(t));
  EXPECT_EQ(env.midi.OpenOutputCount(editortest::kSynthIn), 0);
  EXPECT_EQ(env.midi.OpenInputCount(editortest::kSynthOut), 0);
  EXPECT_TRUE(env.midi.Received(editortest::kSynthIn).empty());
}

// Hosts may open several instances at once from different threads: they are made one at a time.
TEST(RavazedStartupTest, InstancesOpenedAtOnceAreMadeOneAtATime) {
  EditorEnvironment env;
  std::vector<std::unique_ptr<editortest::HostedEditor>> hosts(3);
  std::vector<std::thread> threads;
  for (auto& h : hosts) threads.emplace_back([&h] { h = std::make_unique<editortest::HostedEditor>(); });
  for (auto& t : threads) t.join();
  for (auto& h : hosts) {
    ASSERT_TRUE(h->plug);
    EXPECT_TRUE(h->plug->mPanelReady);
    EXPECT_EQ(h->plug->GetParam(kPartMidiChannel + 15)->mValue, 15.0);
  }
}

// The items a port menu shows when a click opens it.
std::vector<std::string> PortMenu(Ravazed& plug, int selector) { return editortest::ClickPortMenu(plug, selector); }

bool Has(const std::vector<std::string>& menu, const std::string& port) {
  return std::find(menu.begin(), menu.end(), port) != menu.end();
}

TEST(RavazedStartupTest, APortThatAppearsAfterTheFirstEditorOpenedIsInTheNextEditorsPortMenus) {
  EditorEnvironment env;
  editortest::HostedEditor first;
  const auto has = [](const std::vector<std::string>& menu, const char* port) { return Has(menu, port); };
  ASSERT_TRUE(has(PortMenu(*first.plug, kDeviceOutSelection), editortest::kSynthIn));
  EXPECT_FALSE(has(PortMenu(*first.plug, kDeviceOutSelection), "Late Synth In"));
  env.midi.AddOutputPort("Late Synth In");
  env.midi.AddInputPort("Late Synth Out");
  editortest::HostedEditor second;
  const std::vector<std::string> outs = PortMenu(*second.plug, kDeviceOutSelection);
  const std::vector<std::string> ins = PortMenu(*second.plug, kDeviceInSelection);
  EXPECT_TRUE(has(outs, "Late Synth In"));
  EXPECT_TRUE(has(outs, editortest::kSynthIn));
  EXPECT_TRUE(has(ins, "Late Synth Out"));
  EXPECT_TRUE(has(ins, editortest::kSynthOut));
  EXPECT_FALSE(has(outs, "Late Synth Out")) << "an input is never offered as an output";
  ASSERT_FALSE(outs.empty());
  EXPECT_EQ(outs[0], "Reset MIDI Device");
}

// The system's ports are read once for every editor of the process, and afresh when a port menu
// opens: the open editor's menu then shows the ports as they are, its selector keeps the open port
// by name at its new position, and a pick from the new menu opens the port it names.
TEST(RavazedStartupTest, APortMenuShowsThePortsAsTheyAreWhenItOpens) {
  EditorEnvironment env;
  env.midi.AddOutputPort("Old Synth In");
  editortest::HostedEditor first;
  Ravazed& plug = *first.plug;
  const int clients = env.midi.CreatedOutCount() + env.midi.CreatedInCount();
  {
    editortest::HostedEditor second;
    EXPECT_EQ(env.midi.CreatedOutCount() + env.midi.CreatedInCount(), clients)
        << "a further editor lists the ports read for the first";
    EXPECT_EQ(second.plug->mMidiOut, nullptr) << "no client of its own before a port opens";
    EXPECT_EQ(second.plug->mMidiIn, nullptr);
  }

  const std::vector<std::string> before = {"Reset MIDI Device", editortest::kSynthIn, "Old Synth In"};
  EXPECT_EQ(editortest::ClickPortMenu(plug, kDeviceOutSelection, 2), before);
  EXPECT_EQ(env.midi.OpenOutputCount("Old Synth In"), 1);
  EXPECT_TRUE(plug.mMidiOutputReady);

  ASSERT_TRUE(env.midi.RemoveOutputPort(editortest::kSynthIn));
  env.midi.AddOutputPort("Late Synth In");
  ASSERT_TRUE(env.midi.RemoveInputPort(editortest::kSynthOut));
  env.midi.AddInputPort("Late Synth Out");
  const std::vector<std::string> after = {"Reset MIDI Device", "Old Synth In", "Late Synth In"};
  EXPECT_EQ(editortest::ClickPortMenu(plug, kDeviceOutSelection), after);
  EXPECT_STREQ(plug.GetParam(kDeviceOutSelection)->GetDisplayText(plug.GetParam(kDeviceOutSelection)->Int()),
               "Old Synth In")
      << "the selector shows the open port at its new position";
  EXPECT_EQ(env.midi.OpenOutputCount("Old Synth In"), 1) << "opening the menu changes no port";
  EXPECT_EQ(editortest::ClickPortMenu(plug, kDeviceInSelection),
            (std::vector<std::string>{"Reset MIDI Device", "Late Synth Out"}));

  EXPECT_EQ(editortest::ClickPortMenu(plug, kDeviceOutSelection, 2), after);
  EXPECT_EQ(env.midi.OpenOutputCount("Late Synth In"), 1);
  EXPECT_EQ(env.midi.OpenOutputCount("Old Synth In"), 0);
  EXPECT_EQ(plug.GetParam(kDeviceOutSelection)->Int(), 2);

  // The open port vanishes: the next menu offers it no more and the selector shows no port.
  ASSERT_TRUE(env.midi.RemoveOutputPort("Late Synth In"));
  EXPECT_EQ(editortest::ClickPortMenu(plug, kDeviceOutSelection),
            (std::vector<std::string>{"Reset MIDI Device", "Old Synth In"}));
  EXPECT_EQ(plug.GetParam(kDeviceOutSelection)->Int(), 0);
}

TEST(RavazedStartupTest, SettingsFileChoosesPanelSizeAndFirstRunNotification) {
  struct Case {
    const char* what;
    const char* file;  // null: no settings file
    double size;       // kUserInterfaceSize afterwards (the fixture's default is 1)
    bool firstRunShown;
  };
  const Case cases[] = {
      {"no file", nullptr, 1, false},
      {"no with a trailing blank", "line one\nlarge \nno ", 2, true},
      {"yes", "line one\nnormal\nyes", 1, false},
      {"Normal is not normal", "line one\nNormal\nno", 1, true},
      {"small, lines ending in CR LF", "line one\r\nsmall\r\nyes\r\n", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorEnvironment env;
    if (c.file) env.WriteSettings(c.file);
    env.CreateLog();
    auto plug = env.Make();
    EXPECT_EQ(plug->GetParam(kUserInterfaceSize)->mValue, c.size);
    EXPECT_EQ(plug->mFirstRunNotificationLayer->IsVisible(), c.firstRunShown);
    EXPECT_EQ(plug->mSettingsLine1, c.file ? "line one" : "");
  }
}

TEST(RavazedStartupTest, MissingPanelPartsAreLoggedOnceAndSkipped) {
  EditorEnvironment env;
  testsupport::ScopedEnv noPanel("RAVAZED_RESOURCES", env.dataDir.path().c_str());  // no descriptions here
  testsupport::LogCapture log;
  auto plug = env.Make();
  ASSERT_TRUE(plug);
  EXPECT_TRUE(plug->mPanelReady);
  EXPECT_FALSE(plug->mRootLayer);
  EXPECT_FALSE(plug->mStatusLine1);
  EXPECT_FALSE(plug->mLibrarianView);
  EXPECT_EQ(log.Count("no layer \"root\""), 1);
  EXPECT_EQ(log.Count("no control for status line 1"), 1);
  EXPECT_EQ(log.Count("no librarian slot view"), 1);
  // What the missing parts would have received is skipped, and the rest still happens.
  plug->displayModel("Virus TI");
  plug->displayCateg1("Lead");
  plug->setLibrarianViewDirty();
  plug->updatePatchLibrarianView(2);
  EXPECT_EQ(log.Count("no control for a part MIDI channel menu"), 16);
  EXPECT_FALSE(plug->mProgressLayer->IsVisible());
}

TEST(RavazedStartupTest, DisplaySettersWriteTheirDisplaysFromAnyThread) {
  EditorEnvironment env;
  auto plug = env.Make();
  std::thread other([&] {
    plug->displayCateg1("Lead");
    plug->displayCateg2("Pad");
  });
  plug->displayPatchName("Init Sound");
  plug->displayModel("Virus TI");
  other.join();
  EXPECT_EQ(plug->mCategory1Display->GetTextForPlug(), "Lead");
  EXPECT_EQ(plug->mCategory2Display->GetTextForPlug(), "Pad");
  EXPECT_EQ(plug->mPatchNameDisplay->GetTextForPlug(), "Init Sound");
  EXPECT_EQ(plug->mModelDisplay->GetTextForPlug(), "Virus TI");

  plug->mLibrarianView->SetClean();
  plug->mLibrarianView->SetClean();
  plug->updatePatchLibrarianView(3);
  EXPECT_FALSE(plug->mLibrarianView->IsDirty()) << "3 names no grid";
  plug->setLibrarianViewDirty();
  EXPECT_TRUE(plug->mLibrarianView->IsDirty());
}

// Teardown with a job that waits for its cancel request and a device streaming into the open input
// port: the ports close first, the job is stopped and joined, and nothing reaches a part that has
// gone.
TEST(RavazedStartupTest, TeardownStopsJobsAndInputWhileMessagesStream) {
  EditorEnvironment env;
  auto plug = env.Make();
  std::vector<std::string>& ins = plug->getExternalMIDIInNames();
  int in = static_cast<int>(std::find(ins.begin(), ins.end(), editortest::kSynthOut) - ins.begin());
  ASSERT_GT(plug->setExternalMIDIIn(in, editortest::kSynthOut), 0);

  std::atomic<bool> jobWaiting{false};
  plug->mMidiManager->mJobHook = [&](MIDIMessageSender& r) {
    jobWaiting = true;
    while (!r.stopRequested()) Sleep(200);  // a wait loop on the (virtual) poll interval
  };
  ASSERT_TRUE(plug->mMidiManager->startJob(JobThread::kTransfer, MIDIMessageSender::kJobAllSinglesToLibrary));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return jobWaiting.load(); })) << "the job never ran";

  std::atomic<bool> streaming{true};
  std::atomic<int> delivered{0};
  std::thread device([&] {
    const std::vector<unsigned char> cc = {0xB0, 0x07, 0x40};
    const std::vector<unsigned char> sysex = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x72, 0x00, 0x7B, 0x03, 0xF7};
    while (streaming) {
      delivered += env.midi.Inject(editortest::kSynthOut, cc);
      delivered += env.midi.Inject(editortest::kSynthOut, sysex);
    }
  });
  // The teardown begins while the stream reaches the editor.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return delivered >= 100; })) << "nothing reached the editor";
  plug.reset();
  streaming = false;
  device.join();
  EXPECT_EQ(env.midi.OpenInputCount(editortest::kSynthOut), 0);
}

}  // namespace
