// Parameter-change dispatch: OnParamChange's rows as one table of (parameter, value, state) ->
// (members, texts, bytes, jobs), and OnParamChange2, which sends only for a forced re-send on the
// thread that runs it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "LibrarianViewControl.h"
#include "PatchLibrarian.h"
#include "RoadTestSupport.h"

namespace {

using namespace RavazedParam;
using roadtest::Bytes;
using roadtest::JobSeen;
using roadtest::Road;
using roadtest::RoadFixture;
using roadtest::Sx;
using roadtest::Sym;

// Reduces each recorded job to its (job, part) pair so that one EXPECT_EQ checks which jobs ran
// and for which part, in order; the cases check the other fields of a job through r.Jobs()
// directly.
std::vector<std::pair<int, int>> JobsAndParts(Road& r) {
  std::vector<std::pair<int, int>> out;
  for (const JobSeen& j : r.Jobs()) out.emplace_back(j.job, j.part);
  return out;
}

// Reads the whole file in binary mode, so line ends come back unchanged; a file that cannot be
// opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The settings file as the plug-in read it at start-up.
void WriteSettings(Road& r) {
  // Writes the settings file and sets the plug-in's three fields to the same values, so the
  // first-run rows start as if those lines had been read at start-up; the answer-1 row then
  // expects the third line to read yes.
  r.env.WriteSettings("first\nnormal\nno");
  r.plug->mSettingsLine1 = "first";
  r.plug->mUiSize = "normal";
  r.plug->mFirstRunDone = "no";
}

// One row of the dispatch table: an optional set-up (nullptr skips it), the changed parameter as a
// symbol plus a part offset, the value given to Change, and the checks that run afterwards.
struct Case {
  const char* what;
  std::function<void(Road&)> setup;
  const char* param;
  int part;
  double value;
  std::function<void(Road&)> check;
};

// Each row runs on a fresh Road, so no state from one row reaches the next.
TEST(ParamDispatch, OnParamChangeRows) {
  using J = std::vector<std::pair<int, int>>;
  // The rows cover one branch of OnParamChange each; where a row's set-up is nullptr, the branch
  // is taken from the Road's state after Start.
  const Case cases[] = {
      {"a part's tempo sets every other part's and the global tempo", [](Road& r) { r.Param(Sym("kTempoTI") + 3)->mValue = 7; },
       "kTempoClassic", 3, 40,
       [](Road& r) {
         // Every part except 3, the one changed, takes the new tempo in both its classic and its
         // TI tempo.
         for (int p = 0; p < 16; ++p) {
           if (p == 3) continue;
           EXPECT_EQ(r.Param(Sym("kTempoClassic") + p)->mValue, 40) << p;
           EXPECT_EQ(r.Param(Sym("kTempoTI") + p)->mValue, 40) << p;
         }
         // Part 3's own TI tempo keeps the 7 its set-up gave it, so the changed part is not
         // written again.
         EXPECT_EQ(r.Param(Sym("kTempoTI") + 3)->mValue, 7);
         EXPECT_EQ(r.Param(kGlobalTempo)->mValue, 40);
       }},
      {"the global tempo sets every part's", nullptr, "kGlobalTempo", 0, 57,
       [](Road& r) {
         // A change of the global tempo reaches all 16 parts' TI tempos, part 0 included.
         for (int p = 0; p < 16; ++p) EXPECT_EQ(r.Param(Sym("kTempoTI") + p)->mValue, 57) << p;
       }},
      {"push released: nothing, not even the control action", [](Road& r) { r.AddCCKnob(Sym("kPushArrangement"), 60, 0); },
       "kPushArrangement", 0, 0,
       [](Road& r) {
         // A value of 0 is the released push: no job starts and no message is sent, so the
         // control-action CC added in the set-up is not sent either.
         EXPECT_TRUE(r.Jobs().empty());
         EXPECT_TRUE(r.Sent().empty());
       }},
      {"push while playing", [](Road& r) { r.plug->mHostPlaying = true; }, "kPushArrangement", 0, 1,
       [](Road& r) {
         // While the host plays, the push is refused with a status text and no job starts.
         EXPECT_EQ(r.Line1(), "Stop playback and try again.");
         EXPECT_TRUE(r.Jobs().empty());
       }},
      {"classic push: job 1, global first, the whole arrangement", [](Road& r) { r.AddCCKnob(Sym("kPushArrangement"), 60, 0); },
       "kPushArrangement", 0, 1,
       [](Road& r) {
         // With the model left as Start sets it, the push is job 1 with the flags checked below.
         EXPECT_EQ(JobsAndParts(r), (J{{1, 0}}));
         EXPECT_TRUE(r.Jobs()[0].pushGlobalFirst);
         EXPECT_FALSE(r.Jobs()[0].pushMultiOnly);
         EXPECT_TRUE(r.Jobs()[0].arrangementPushActive);
         // Masking the status byte with 0xF0 matches a control change on any channel; CC 60 is the
         // number the set-up gave the push's control action.
         for (const Bytes& m : r.Sent())
           EXPECT_FALSE(m.size() == 3 && (m[0] & 0xF0) == 0xB0 && m[1] == 60) << "no control-action step";
       }},
      {"TI push: job 0", [](Road& r) { r.plug->mVirusModel = 5; }, "kPushArrangement", 0, 1,
       [](Road& r) {
         // Model 5 makes the push job 0 instead of job 1, and not to the librarian.
         EXPECT_EQ(JobsAndParts(r), (J{{0, 0}}));
         EXPECT_FALSE(r.Jobs()[0].toLibrarian);
         EXPECT_TRUE(r.Jobs()[0].arrangementPushActive);
         EXPECT_FALSE(r.Jobs()[0].replyComplete);
       }},
      {"multi name, classic: the multi alone", nullptr, "kMultiName", 0, 1,
       [](Road& r) {
         EXPECT_EQ(JobsAndParts(r), (J{{1, 0}}));
         EXPECT_TRUE(r.Jobs()[0].pushMultiOnly);
       }},
      {"a part's name: its single dump", [](Road& r) { r.plug->mMidiManager->mPatchRequest.mArmed = true; },
       "kPatchName", 5, 1,
       [](Road& r) {
         // Part 5's name change becomes job 3 for part 5, and the armed patch request is disarmed.
         EXPECT_EQ(JobsAndParts(r), (J{{3, 5}}));
         EXPECT_TRUE(r.Jobs()[0].toDevice);
         EXPECT_FALSE(r.plug->mMidiManager->mPatchRequest.mArmed);
       }},
      {"request the edit buffers", nullptr, "kRequestTempData", 0, 1,
       [](Road& r) {
         // The request of the edit buffers is job 7 to the editor and marks an editor request as
         // active.
         EXPECT_EQ(JobsAndParts(r), (J{{7, 0}}));
         EXPECT_TRUE(r.Jobs()[0].toEditor);
         EXPECT_TRUE(r.plug->mMidiManager->mEditorRequestActive);
       }},
      {"device ID on TI: the ID message to the old ID", [](Road& r) { r.plug->mVirusModel = 5; }, "kDeviceID", 0, 3,
       [](Road& r) {
         // On model 5 the change sends one SysEx message and then waits 50 ms on the test clock;
         // the clock counts were reset before the change.
         EXPECT_EQ(r.Sent(), (std::vector<Bytes>{Sx({0x00, 0x20, 0x33, 0x01, 0x00, 0x73, 0x00, 0x5D, 0x03})}));
         EXPECT_EQ(r.env.clock.SleptMs(), 50u);
         EXPECT_EQ(r.plug->mDeviceId, 3);
         // The old ID follows the new one, so the next change is addressed with 3.
         EXPECT_EQ(r.Param(kDeviceIDOld)->mValue, 3);
       }},
      {"device ID on classic models: the global dump to the old ID", [](Road& r) { r.Param(kDeviceIDOld)->mValue = 2; },
       "kDeviceID", 0, 6,
       [](Road& r) {
         // ASSERT and not EXPECT, because Jobs()[0] is read next; the dump goes to the old ID 2
         // from the set-up, not to the new 6.
         ASSERT_EQ(JobsAndParts(r), (J{{2, 0}}));
         EXPECT_EQ(r.Jobs()[0].deviceId, 2);
         EXPECT_EQ(r.plug->mDeviceId, 6);
         EXPECT_EQ(r.Param(kDeviceIDOld)->mValue, 6);
         // The classic path leaves the progress layer hidden.
         EXPECT_FALSE(r.plug->mProgressLayer->IsVisible());
       }},
      {"MIDI destination 2 passes device messages through", [](Road& r) { r.plug->mDeviceId = 4; }, "kMIDIDestination",
       0, 2,
       [](Road& r) {
         // Destination 2 clears mNoDeviceThru and starts the global dump (job 2) with the device
         // ID the set-up gave, 4.
         EXPECT_FALSE(r.plug->mNoDeviceThru);
         ASSERT_EQ(JobsAndParts(r), (J{{2, 0}}));
         EXPECT_EQ(r.Jobs()[0].deviceId, 4);
       }},
      {"the host note filter", nullptr, "kMIDIFilterDAWNotePassThrough", 0, 0,
       [](Road& r) { EXPECT_TRUE(r.plug->mDawFilterBlocked[2]); }},
      {"the device SysEx filter", nullptr, "kMIDIFilterHWSEPassThrough", 0, 0,
       [](Road& r) { EXPECT_TRUE(r.plug->mHwFilterBlocked[6]); }},
      {"LEDs follow the output", nullptr, "kMIDIFilterTrackIncomingMIDI", 0, 0,
       [](Road& r) { EXPECT_FALSE(r.plug->mLedsFollowInput); }},
      {"queue mode on switches direct sending off", nullptr, "kMIDIFilterToDAWBuffer", 0, 1,
       [](Road& r) {
         // Queue mode and direct sending are kept exclusive: switching one on writes 0 into the
         // other's parameter.
         EXPECT_TRUE(r.plug->mMidiQueueMode);
         EXPECT_EQ(r.Param(kMIDIFilterDirectToHardware)->mValue, 0.0);
       }},
      {"direct sending switches queue mode off", [](Road& r) { r.plug->mMidiQueueMode = true; },
       "kMIDIFilterDirectToHardware", 0, 1,
       [](Road& r) {
         // The mirror of the previous row: direct sending on clears queue mode and zeroes the
         // queue switch.
         EXPECT_FALSE(r.plug->mMidiQueueMode);
         EXPECT_EQ(r.Param(kMIDIFilterToDAWBuffer)->mValue, 0.0);
       }},
      {"the queue window", [](Road& r) { r.plug->SetBlockSize(256); }, "kAdjustDAWOffset", 0, 10,
       [](Road& r) { EXPECT_EQ(r.plug->mQueueDelay, 276); }},
      {"device parameter changes off", nullptr, "kDisableSynthData", 0, 1,
       [](Road& r) { EXPECT_FALSE(r.plug->mMidiManager->mAcceptParameterChanges); }},
      {"clock output on", [](Road& r) { r.plug->mClockJobStarted = true; }, "kSendMIDIClockInfo", 0, 1,
       [](Road& r) {
         // Clock output on sets both the tick flag and the running clock, and clears
         // mClockJobStarted, which the set-up had set.
         EXPECT_TRUE(r.plug->mSendClockTicks);
         EXPECT_TRUE(r.plug->mMidiManager->clockRunning);
         EXPECT_FALSE(r.plug->mClockJobStarted);
       }},
      {"a port that cannot be opened", [](Road& r) {
         // The clock runs and its job is marked started, so the row can check that both are
         // stopped when the port fails.
         r.plug->mMidiManager->clockRunning = true;
         r.plug->mClockJobStarted = true;
         // Only the third of the four failure flags is true; the row's name ties that to a port
         // that cannot be opened.
         r.env.midi.SetFailures({false, false, true, false});
       },
       "kDeviceOutSelection", 0, 1,
       [](Road& r) {
         // After the failure the output is not ready, the clock is stopped and nothing is sent.
         EXPECT_FALSE(r.plug->mMidiOutputReady);
         EXPECT_FALSE(r.plug->mMidiManager->clockRunning);
         // mClockJobStarted is cleared as well, so that a port chosen later starts its clock
         // again.
         EXPECT_FALSE(r.plug->mClockJobStarted) << "the next port gets its clock";
         EXPECT_TRUE(r.Sent().empty());
       }},
      {"TI arpeggiator mode into its dump byte", nullptr, "kArpModeTI", 2, 3,
       [](Road& r) { EXPECT_EQ(r.Param(Sym("kMDB87") + 2)->mValue, 3); }},
      {"TI pattern length: the length message of the edited part", [](Road& r) {
         // The edited part is 4 and the change below is to part 4, so the length message is the
         // edited part's.
         r.plug->mEditedPart = 4;
         r.plug->mDeviceId = 1;
       },
       "kTIPtrnLength", 4, 15,
       [](Road& r) {
         // One SysEx message for the pattern length of part 4 with device ID 1.
         EXPECT_EQ(r.Sent(), (std::vector<Bytes>{Sx({0x00, 0x20, 0x33, 0x01, 0x01, 0x6E, 0x04, 0x7F, 0x0F})}));
       }},
      {"program up in device mode wraps 127 to 0", [](Road& r) {
         // Program changes are switched on for part 2 (the row with them off leaves this parameter
         // unset), memory slot 2 is 4 and the program is 127, the top of the range.
         r.Param(Sym("kPartProgChange") + 2)->mValue = 1;
         r.Param(Sym("kMemSlot2"))->mValue = 4;
         r.plug->mProgramNumber = 127;
       },
       "kPatchUp", 2, 1,
       [](Road& r) {
         // A bank select carrying slot 4, then program 0 after the wrap from 127; the low nibble 2
         // of both status bytes matches part 2.
         EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{0xB2, 0x20, 0x04}, {0xC2, 0x00}}));
         ASSERT_EQ(JobsAndParts(r), (J{{8, 2}}));
         EXPECT_TRUE(r.Jobs()[0].toEditor);
         // The 100 ms pause comes before the request, so the job's time equals the clock's time
         // after the pause.
         EXPECT_EQ(r.env.clock.SleptMs(), 100u);
         EXPECT_EQ(r.Jobs()[0].atMs, r.env.clock.NowMs()) << "the request follows the pause";
         EXPECT_TRUE(r.plug->mMidiManager->mEditorRequestActive);
       }},
      {"program down in device mode wraps 0 to 127", [](Road& r) { r.Param(Sym("kPartProgChange") + 2)->mValue = 1; },
       "kPatchDown", 2, 1,
       [](Road& r) {
         // Only the second message is checked: program 0 stepped down becomes 0x7F, that is 127,
         // and the plug-in's program number follows.
         ASSERT_EQ(r.Sent().size(), 2u);
         EXPECT_EQ(r.Sent()[1], (Bytes{0xC2, 0x7F}));
         EXPECT_EQ(r.plug->mProgramNumber, 127);
       }},
      {"program step with program changes off", nullptr, "kPatchUp", 2, 1,
       [](Road& r) {
         // Without program changes enabled for the part, the step only shows a status text.
         EXPECT_EQ(r.Line1(), "Program Change Disabled.");
         EXPECT_TRUE(r.Sent().empty());
         EXPECT_TRUE(r.Jobs().empty());
       }},
      {"program up in library mode wraps slot 127 to 0", [](Road& r) {
         // One singles bank, library control on, the cursor on the last slot.
         r.AddSingleBanks(1);
         r.Param(Sym("kControlLibrary"))->mValue = 1;
         r.plug->mLibrarianView->mCursorSlot = 127;
       },
       "kPatchUp", 3, 1,
       [](Road& r) {
         LibrarianViewControl& view = *r.plug->mLibrarianView;
         // The cursor, the upper highlight and the librarian's upper selection all wrap to slot 0.
         EXPECT_EQ(view.mCursorSlot, 0);
         EXPECT_EQ(view.mHighlightedUpperSlot, 0);
         EXPECT_EQ(r.plug->mLibrarian->mSelectedUpperSlot, 0);
         EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{0xB3, 0x7B, 0x00}})) << "all sounds off first";
         // Job 5 for part 3 loads slot 0.
         ASSERT_EQ(JobsAndParts(r), (J{{5, 3}}));
         EXPECT_EQ(r.Jobs()[0].slot, 0);
         // A second step moves on from 0 to 1 without a wrap, and the newest job follows it.
         r.Change(Sym("kPatchUp") + 3, 1);
         EXPECT_EQ(view.mCursorSlot, 1);
         EXPECT_EQ(r.Jobs().back().slot, 1);
       }},
      {"program down in the lower grid wraps slot 0 to 127", [](Road& r) {
         // The lower grid is active, so the step acts on the lower selection.
         r.AddSingleBanks(1);
         r.Param(Sym("kControlLibrary"))->mValue = 1;
         r.plug->mLibrarianView->mCursorSlot = 0;
         r.plug->mLibrarianView->mLowerGridActive = 1;
       },
       "kPatchDown", 0, 1,
       [](Road& r) {
         // Slot 0 stepped down wraps to 127 in the lower highlight and the lower selection, with
         // one job for slot 127.
         EXPECT_EQ(r.plug->mLibrarianView->mHighlightedLowerSlot, 127);
         EXPECT_EQ(r.plug->mLibrarian->mSelectedLowerSlot, 127);
         ASSERT_EQ(r.Jobs().size(), 1u);
         EXPECT_EQ(r.Jobs()[0].slot, 127);
       }},
      {"upper bank step while the bank is unsaved", [](Road& r) {
         // Three banks, with the upper bank marked unsaved.
         r.AddSingleBanks(3);
         r.Param(Sym("kBankEditUnsaved"))->mValue = 1;
       },
       "kLibUpperNextBank", 0, 1,
       [](Road& r) {
         // The upper step is refused and the upper bank stays at 0.
         EXPECT_EQ(r.Line1(), "Save bank or Discard changes!");
         EXPECT_EQ(r.plug->mLibrarian->mSelectedUpperBank, 0);
         // Sets the lower list to 1 first, so the next bank step lands on 2.
         r.Change(kPatchSelectionListLower, 1);
         r.Change(Sym("kLibLowerNextBank"), 1);  // the lower pane is not blocked
         // The lower pane moves even while the upper bank is unsaved, and the list parameter
         // follows the bank.
         EXPECT_EQ(r.plug->mLibrarian->mSelectedLowerBank, 2);
         EXPECT_EQ(r.Param(kPatchSelectionListLower)->mValue, 2);
         // Bank 2's file and folder names, as AddSingleBanks gives them, become the lower pane's.
         EXPECT_EQ(r.plug->mLowerSinglesFile, "Bank 2.mid");
         EXPECT_EQ(r.plug->mLowerSinglesFolder, "Folder 2");
         EXPECT_EQ(r.Param(Sym("kCurrentOpenPatchBankR"))->mValue, 2);
         // With three banks, next from 2 wraps to 0 and previous from 0 wraps to 2.
         r.Change(Sym("kLibLowerNextBank"), 1);  // past the last bank: the first
         EXPECT_EQ(r.plug->mLibrarian->mSelectedLowerBank, 0);
         r.Change(Sym("kLibLowerPreviousBank"), 1);  // before the first: the last
         EXPECT_EQ(r.plug->mLibrarian->mSelectedLowerBank, 2);
       }},
      {"bank step with no banks", nullptr, "kLibUpperPreviousBank", 0, 1,
       [](Road& r) {
         // With no banks the step keeps bank 0 and chooses no file.
         EXPECT_EQ(r.plug->mLibrarian->mSelectedUpperBank, 0);
         EXPECT_TRUE(r.plug->mUpperSinglesFile.empty());
       }},
      {"first-run answer 1 writes yes", [](Road& r) { WriteSettings(r); }, "kFirstRunExit", 0, 1,
       [](Road& r) {
         // Answer 1 rewrites only the third line, asks for the model and hides the first-run
         // layer.
         EXPECT_EQ(ReadFile(r.env.DataFile("Ravazed Editor UI.txt")), "first\nnormal\nyes");
         EXPECT_EQ(r.Line1(), "Choose Virus Model");
         EXPECT_FALSE(r.plug->mFirstRunNotificationLayer->IsVisible());
       }},
      {"first-run answer 2 keeps the answer", [](Road& r) { WriteSettings(r); }, "kFirstRunExit",
       0, 2, [](Road& r) { EXPECT_EQ(ReadFile(r.env.DataFile("Ravazed Editor UI.txt")), "first\nnormal\nno"); }},
      {"first-run answer without a settings file", nullptr, "kFirstRunExit", 0, 1,
       [](Road& r) {
         // Without a settings file both status lines report it, and the file is not created.
         EXPECT_EQ(r.Line1(), "Ravazed Editor UI.txt MISSING!");
         EXPECT_EQ(r.plug->mStatusLine2->GetTextForPlug(), "Contact support");
       }},
      {"randomize on the librarian tab does nothing", [](Road& r) { r.Param(kMainTab)->mValue = 1; }, "kRandomize", 0,
       1,
       [](Road& r) {
         // Tab 1 is the librarian tab: no job and no randomize text.
         EXPECT_TRUE(r.Jobs().empty());
         EXPECT_NE(r.Line1(), "Part Randomized");
       }},
      {"randomize on a sound tab sends the edited part", [](Road& r) {
         // On tab 2 the randomized part is the edited part, 6, sent as job 3.
         r.Param(kMainTab)->mValue = 2;
         r.plug->mEditedPart = 6;
       },
       "kRandomize", 0, 1,
       [](Road& r) {
         EXPECT_EQ(JobsAndParts(r), (J{{3, 6}}));
         EXPECT_EQ(r.Line1(), "Part Randomized");
       }},
      {"the cancel button", nullptr, "kCancelDataRequest", 0, 1,
       [](Road& r) { EXPECT_TRUE(r.plug->mMidiManager->mSender->mCancel); }},
      {"the panel size", nullptr, "kUserInterfaceSize", 0, 2,
       [](Road& r) { EXPECT_EQ(r.Line1(), "Function coming later."); }},
  };
  // SCOPED_TRACE names the failing row; the sent messages, jobs and clock counts are cleared after
  // set-up, so each check sees only what the change caused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Road r;
    r.Start();
    if (c.setup) c.setup(r);
    r.ClearSent();
    r.ClearJobs();
    r.env.clock.ResetCounts();
    // The parameter index is the symbol's index plus the part, as the tempo and program rows need.
    r.Change(Sym(c.param) + c.part, c.value);
    c.check(r);
  }
}

using ParamDispatch2 = RoadFixture;

TEST_F(ParamDispatch2, ADeviceChangeMovesTheControlsAndSendsNothing) {
  // A change from the device moves the panel and its control but sends nothing back.
  FromDevice(panel.ccKnob, 20);
  EXPECT_TRUE(Sent().empty());
  // The third status line names the control as CC|74.
  EXPECT_EQ(Line3(), "CC|74");
  EXPECT_EQ(Action(panel.ccKnob)->mLastValue.load(), 20.0);
  // The control holds the value scaled to 0..1: 20 / 127.
  EXPECT_DOUBLE_EQ(Action(panel.ccKnob)->mControls.front()->GetValue(), 20.0 / 127.0);
  // The device-change flag is cleared again after the change.
  EXPECT_FALSE(plug->mChangeFromDevice);
  EXPECT_FALSE(plug->mMidiManager->mEditorRequestActive);
  // The next panel change of another value is sent again.
  Turn(panel.ccKnob, 21);
  // 21 differs from the device's 20, so it is sent, 0x15 being 21.
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xB5, 0x4A, 0x15}}));
}

// A forced re-send sends every parameter from the thread that runs it, also an unchanged value; a
// device change on another thread meanwhile still sends nothing.
TEST_F(ParamDispatch2, AForcedReSendSendsOnlyOnItsOwnThread) {
  // The device change first makes 20 the action's last value, so a normal send of 20 would be
  // dropped as unchanged.
  FromDevice(panel.ccKnob, 20);
  std::atomic<int> step{0};
  Ravazed* p = plug.get();  // the jobs use the object, not the fixture's owner of it
  // The hook runs on the transfer job's thread: it forces a send of the unchanged value, then
  // holds there until the main thread has made its own change.
  plug->mMidiManager->mJobHook = [&, p](MIDIMessageSender&) {
    p->mForceParamSend = true;
    p->OnParamChange2(panel.ccKnob);
    step = 1;
    while (step != 2) std::this_thread::yield();
    p->DisplayProcessingIndicator(false);  // the job's end clears the flag
  };
  // Starting the job runs the hook on the transfer thread.
  ASSERT_TRUE(plug->mMidiManager->startJob(JobThread::kTransfer, MIDIMessageSender::kJobNone));
  while (step != 1) std::this_thread::yield();
  // While the force flag is on, the main thread's device change and its own OnParamChange2 must
  // send nothing.
  FromDevice(panel.seKnob, 5);
  plug->OnParamChange2(panel.ccKnob);
  // Releases the job so that it can end and clear the flag.
  step = 2;
  WaitIdle();
  // Only the job thread's forced send arrived: 0x14 is 20, the unchanged value.
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xB5, 0x4A, 0x14}}));
  EXPECT_FALSE(plug->mForceParamSend);

  // A forced SysEx with no output chosen asks for one.
  plug->GetParam(kDeviceOutSelection)->mValue = 0;
  // Clears the messages so that the second check sees only this job's.
  ClearSent();
  // This hook clears the flag itself, and no output is chosen, so the forced SysEx has nowhere to
  // go.
  plug->mMidiManager->mJobHook = [&, p](MIDIMessageSender&) {
    p->mForceParamSend = true;
    p->OnParamChange2(panel.seKnob);
    p->mForceParamSend = false;
  };
  ASSERT_TRUE(plug->mMidiManager->startJob(JobThread::kTransfer, MIDIMessageSender::kJobNone));
  WaitIdle();
  // Nothing is sent; the first status line asks for the MIDI ports instead.
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Line1(), "Set MIDI I/O First!");
}

}  // namespace

// The TI Snow's parts 5 to 16 are never edited: a host's change of the part selector to one of
// them is put back, with nothing sent and the status lines left alone; the TI takes it.
TEST_F(ParamDispatch2, AHostsPartSelectOfAPartTheSnowLacksIsPutBack) {
  // Model 6 is the one whose change to part 7 is put back; model 5 takes the same change.
  for (int model : {6, 5}) {
    SCOPED_TRACE("model " + std::to_string(model));
    // Selects the model and part 1 through the panel, then remembers the first status line and
    // clears the sent messages.
    Turn(kVirusModel, model);
    Turn(kQuickTab, 1);
    ASSERT_EQ(plug->mEditedPart, 1);
    const std::string line1 = Line1();
    ClearSent();
    // Sets the part selector to 7 through the AU parameter entry, as a host would.
    ASSERT_EQ(IKitAU::SetParamProc(plug.get(), kQuickTab, kAudioUnitScope_Global, 0, 7.0f, 0), noErr);
    if (model == 6) {
      // For model 6 the value, the edited part and the status line stay as before, and nothing is
      // sent.
      EXPECT_EQ(Param(kQuickTab)->mValue, 1.0);
      EXPECT_EQ(plug->mEditedPart, 1);
      EXPECT_TRUE(Sent().empty());
      EXPECT_EQ(Line1(), line1);
    } else {
      // For model 5 the value 7 is kept and becomes the edited part.
      EXPECT_EQ(Param(kQuickTab)->mValue, 7.0);
      EXPECT_EQ(plug->mEditedPart, 7);
    }
  }
}
