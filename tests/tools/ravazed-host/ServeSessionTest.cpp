// The serve mode's commands on the editor in process (fixture panel, simulated synthesizer, virtual
// clock): one answer line per command, the panel change path, modal menus and panels, the refusal
// of commands while a menu is open or a transfer runs.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "ControlAction.h"
#include "ControlLayer.h"
#include "IControl.h"
#include "IGraphics.h"
#include "IParam.h"
#include "KitBitmap.h"
#include "KitPNG.h"
#include "MIDIMessageManager.h"
#include "ProgressIndicator.h"
#include "ServeTestSupport.h"

namespace {

using namespace servetest;
using namespace RavazedParam;

class ServeSessionTest : public ServeFixture {};

// The end of a transfer the editor started: its job runs on its own thread, as long as it may take
// on a busy machine.
const std::string kWaitIdle = "wait-idle " + std::to_string(testsupport::kHungAfter.count());

// Every command line gets exactly one answer, "ok" or "error" with a reason; blank lines and
// comments get none; the end of input closes the editor like quit.
TEST_F(ServeSessionTest, EveryCommandGetsOneLineAndBadOnesAReason) {
  struct Case {
    const char* command;
    const char* answer;  // the start of the answer line
  } cases[] = {
      {"help", "ok commands: set "},
      {"bogus 1 2", "error unknown command \"bogus\""},
      {"set", "error usage: set "},
      {"set kNoSuchThing 1", "error no parameter named \"kNoSuchThing\""},
      {"set kPartVolume+16 1", "error kPartVolume has parts +0 to +15"},
      {"set kVirusModel+1 1", "error kVirusModel has no parts"},
      {"set 99999 1", "error no parameter 99999"},
      {"set kVirusModel 9", "error kVirusModel: 9 is outside 0 to 6"},
      {"set kVirusModel loud", "error \"loud\" is not a value of kVirusModel"},
      {"set kPatchName+1 3", "error kPatchName+1 is a name: type kPatchName+1 TEXT enters it"},
      {"set kSendMIDIClockInfo 1", "ok kSendMIDIClockInfo = 1"},
      {"get kSendMIDIClockInfo", "ok kSendMIDIClockInfo = 1"},
      {"get kPatchName+16", "error kPatchName has parts +0 to +15"},
      {"type kVirusModel x", "error kVirusModel takes its value from a menu"},
      {"click 5000 10", "error outside the panel"},
      {"click 10 10 triple", "error usage: click X Y [right|double]"},
      {"drag 1 2 3", "error usage: drag X1 Y1 X2 Y2"},
      {"key f1", "error usage: key "},
      {"menu 1/x", "error not a menu path: 1/x"},
      {"message later", "error usage: message ok|cancel|N"},
      {"render 0", "error usage: render N"},
      {"render 2 tempo -3", "error the tempo is a number above 0"},
      {"hostmidi 90 40", "error status 90 takes 3 bytes"},
      {"hostmidi 40 40", "error the message starts with no status byte"},
      {"hostmidi F0 00 20 33", "error a SysEx message ends with F7"},
      {"hostmidi F0 00 99 F7", "error byte 3 is not a data byte"},
      {"hostmidi zz", "error usage: hostmidi HEX"},
      {"load", "error usage: load FILE"},
      {"trace texts maybe", "error usage: trace texts on|off"},
      {"idle soon", "error usage: idle MS"},
      {"wait-idle 1 2", "error usage: wait-idle [MS]"},
      {"clock -5", "error usage: clock MS"},
      {"sim quit", "error the simulator ends with the session"},
      {"sim bogus", "error "},
  };
  std::vector<std::string> script = {"", "# a comment"};
  for (const Case& c : cases) script.push_back(c.command);
  const std::vector<std::string> answers = Serve(script);
  ASSERT_EQ(answers.size(), std::size(cases) + 1) << "one line per command, then the close's";
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_TRUE(StartsWith(answers[i], cases[i].answer)) << cases[i].command << "\n  gave: " << answers[i];
  EXPECT_TRUE(StartsWith(answers.back(), "ok closed in ")) << answers.back();
  EXPECT_EQ(closes, 1);
}

// set moves the parameter's control and takes the panel's change path: the host hears of the
// change, as it does of a click, and the control shows the value. Values by number or by text.
TEST_F(ServeSessionTest, SetTakesThePanelChangePath) {
  ASSERT_EQ(host->ListenToParameters(), noErr);
  EXPECT_EQ(Ask("set kVirusModel Virus TI"), "ok kVirusModel = 5 \"Virus TI\"");
  EXPECT_EQ(Ask("set kPartMidiChannel+3 7"), "ok kPartMidiChannel+3 = 7 \"8\"");
  EXPECT_EQ(Ask("set 3927 2"), "ok 3927 = 2 \"Virus C\"") << "by index";
  EXPECT_EQ(plug->GetParam(kVirusModel)->Value(), 2.0);
  EXPECT_EQ(plug->GetParam(kPartMidiChannel + 3)->Value(), 7.0);
  IControl* menu = plug->GetParam(kVirusModel)->mControlAction->mControls.front();
  EXPECT_DOUBLE_EQ(menu->GetValue(), plug->GetParam(kVirusModel)->GetNormalized());
  int informed = 0;
  for (const testhost::ParameterEvent& e : host->ParameterEvents())
    if (e.id == static_cast<AudioUnitParameterID>(kVirusModel)) ++informed;
  EXPECT_GE(informed, 2) << "the host is told of panel changes";
}

// type enters a name as the user does in the display's text entry: the old name typed over, the
// entry's length limit and character filter applied. A new name goes to the synth: the next command
// that would change the sound waits for that transfer.
TEST_F(ServeSessionTest, TypeEntersANameThroughTheTextEntry) {
  const std::vector<std::string> a =
      Serve({"type kPatchName+2 Bass 1", kWaitIdle, "type kMultiName Tenletters+", kWaitIdle, "texts"}, true);
  EXPECT_EQ(a[0], "ok kPatchName+2 = \"Bass 1\"");
  EXPECT_EQ(a[2], "ok kMultiName = \"Tenletters\" (the entry took 10 of 11 characters)");
  EXPECT_TRUE(Has(a[4], "part3=\"Bass 1\"")) << a[4];
  EXPECT_TRUE(Has(a[4], "multi=\"Tenletters\"")) << a[4];
}

// A menu answer queued before the click is taken, and the menu is printed in the click's line:
// items with their numbers and the tick on the current value.
TEST_F(ServeSessionTest, QueuedMenuAnswerIsTakenAndTheMenuPrinted) {
  const std::vector<std::string> a = Serve({"set kVirusModel 3", "menu 6", "click 740 16", "menu 9", "click 740 16"}, true);
  EXPECT_EQ(a[1], "ok 1 menu answer waiting");
  EXPECT_EQ(a[2],
            "ok on kVirusModel | menu [0 \"Virus A\", 1 \"Virus B\", 2 \"Virus C\", 3 *\"Virus KB\", 4 \"Virus Rack XL\", "
            "5 \"Virus TI\", 6 \"Virus TI Snow\"] chose 6 \"Virus TI Snow\"");
  // A pick that names no item dismisses the menu; nothing changes.
  EXPECT_TRUE(Has(a[4], "] dismissed: no item 9")) << a[4];
  EXPECT_EQ(plug->GetParam(kVirusModel)->Value(), 6.0);
}

// A menu that opens with no answer waiting stays open: the click is answered at once, every other
// command is refused as busy until the answer comes, and the answer's line says what it chose.
TEST_F(ServeSessionTest, CommandsWhileAMenuIsOpenAreRefusedAsBusy) {
  const std::vector<std::string> a =
      Serve({"click 740 16", "set kVirusModel 1", "idle 100", "file /tmp/x.mid", "texts", "menu 12", "menu 2", "texts"},
            true);
  ASSERT_EQ(a.size(), 9u);
  EXPECT_TRUE(StartsWith(a[0], "ok on kVirusModel | menu [0 \"Virus A\"")) << a[0];
  EXPECT_TRUE(Has(a[0], "] open")) << a[0];
  EXPECT_EQ(a[1], "error busy: a menu is open; answer it with menu PATH|cancel (or quit)");
  EXPECT_EQ(a[2], a[1]);
  EXPECT_EQ(a[3], "ok 1 file answer waiting") << "answers for other panels may be queued";
  EXPECT_TRUE(StartsWith(a[4], "ok status1=")) << "texts only reads";
  EXPECT_EQ(a[5], "error no item 12 (the menu stays open)");
  EXPECT_EQ(a[6], "ok menu chose 2 \"Virus C\"");
  EXPECT_TRUE(StartsWith(a[7], "ok status1="));
  EXPECT_EQ(plug->GetParam(kVirusModel)->Value(), 2.0) << "only the answer changed the model";
}

// The end of input while a menu is open cancels it and closes the editor.
TEST_F(ServeSessionTest, EndOfInputWhileAMenuIsOpenCancelsItAndCloses) {
  const double before = plug->GetParam(kVirusModel)->Value();
  const std::vector<std::string> a = Serve({"click 740 16"}, true);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_TRUE(StartsWith(a[1], "ok closed in ")) << a[1];
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(plug->GetParam(kVirusModel)->Value(), before);
}

// While a transfer job runs, commands that would change the sound behind the editor's back are
// refused; reading, waiting and queueing answers go on. wait-idle says when the job has ended.
TEST_F(ServeSessionTest, CommandsThatChangeTheSoundAreRefusedWhileATransferRuns) {
  MIDIMessageManager& manager = *plug->mMidiManager;
  // A job that runs until the test opens the gate. The gate outlives the test body (the hook stays
  // in place for the jobs the editor starts later, which pass at once) and opens whatever happens.
  struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    void Open() {
      {
        std::lock_guard<std::mutex> hold(lock);
        open = true;
      }
      changed.notify_all();
    }
  };
  auto gate = std::make_shared<Gate>();
  struct OpenAtEnd {
    std::shared_ptr<Gate> gate;
    ~OpenAtEnd() { gate->Open(); }
  } openAtEnd{gate};
  manager.mJobHook = [gate](MIDIMessageSender&) {
    std::unique_lock<std::mutex> hold(gate->lock);
    gate->changed.wait(hold, [&] { return gate->open; });
  };
  ASSERT_TRUE(manager.startJob(JobThread::kTransfer, 17));  // a job number with no body of its own
  const std::vector<std::string> busy = Serve(
      {"set kVirusModel 1", "type kPatchName+0 X", "click 740 16", "drag 740 16 740 40", "key up", "hostmidi B0 07 64",
       "load /nonexistent", "texts", "menu cancel", "wait-idle 0", "render 1", "idle 40"},
      true);
  ASSERT_EQ(busy.size(), 13u);
  for (size_t i = 0; i < 7; ++i) EXPECT_TRUE(StartsWith(busy[i], "error busy: a transfer runs")) << i << ": " << busy[i];
  EXPECT_TRUE(StartsWith(busy[7], "ok status1="));
  EXPECT_EQ(busy[8], "ok 1 menu answer waiting");
  EXPECT_EQ(busy[9], "error busy: the transfer still runs after 0 ms");
  EXPECT_TRUE(StartsWith(busy[10], "ok rendered 1 buffers")) << "the host renders all the time";
  EXPECT_EQ(busy[11], "ok 1 ticks");
  gate->Open();
  const std::vector<std::string> after = Serve({kWaitIdle, "set kVirusModel 1"}, true);
  EXPECT_EQ(after[0], "ok idle");
  EXPECT_EQ(after[1], "ok kVirusModel = 1 \"Virus B\"");
}

// wait-idle answers when the panel shows the end of the job: the main-thread work the job left
// (hiding the processing overlay) has run and been drawn, also when the job had ended before.
TEST_F(ServeSessionTest, WaitIdleAnswersWhenTheOverlayIsGone) {
  MIDIMessageManager& manager = *plug->mMidiManager;
  auto gate = std::make_shared<std::promise<void>>();
  std::shared_future<void> opened = gate->get_future().share();
  struct OpenAtEnd {
    std::shared_ptr<std::promise<void>> gate;
    bool open = false;
    ~OpenAtEnd() {
      if (!open) gate->set_value();
    }
  } openAtEnd{gate};
  Ravazed* editorPlug = plug;
  manager.mJobHook = [editorPlug, opened](MIDIMessageSender&) {
    editorPlug->DisplayProcessingIndicator(true);
    opened.wait();
    editorPlug->DisplayProcessingIndicator(false);
  };
  manager.mJobHookReplacesJob = true;
  // Pictures of the panel before, during and after the job, compared where the overlay's picture
  // is drawn (its top left corner: the buttons it hides come back at its end).
  const std::string before = Path("before.png"), during = Path("during.png"), after = Path("after.png");
  ASSERT_EQ(Ask("png " + before).rfind("ok ", 0), 0u);
  ASSERT_TRUE(manager.startJob(JobThread::kTransfer, 17));
  for (int i = 0; i < 5000 && plug->mProgressIndicator->IsHidden(); ++i) {
    Serve({"idle 0"}, true);  // the job's request to show the overlay runs at a tick
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(plug->mProgressIndicator->IsHidden());
  ASSERT_EQ(Ask("png " + during).rfind("ok ", 0), 0u);

  gate->set_value();
  openAtEnd.open = true;
  for (int i = 0; i < 5000 && !manager.isIdle(JobThread::kTransfer); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(manager.isIdle(JobThread::kTransfer));
  EXPECT_EQ(Ask("wait-idle"), "ok idle");
  EXPECT_TRUE(plug->mProgressIndicator->IsHidden());
  ASSERT_EQ(Ask("png " + after).rfind("ok ", 0), 0u);
  std::unique_ptr<KitMemBitmap> a(KitLoadPNG(before.c_str())), b(KitLoadPNG(during.c_str())),
      c(KitLoadPNG(after.c_str()));
  ASSERT_TRUE(a && b && c);
  const int w = std::min(plug->mProgressIndicator->mOverlayBitmap.W, 1124);
  const int h = std::min(plug->mProgressIndicator->mOverlayBitmap.H, 567);
  auto differing = [w, h](const KitMemBitmap& x, const KitMemBitmap& y) {
    int n = 0;
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) n += x.GetPixel(col, row) != y.GetPixel(col, row);
    return n;
  };
  EXPECT_GT(differing(*a, *b), 0) << "the overlay showed";
  EXPECT_EQ(differing(*a, *c), 0) << "the overlay has gone from the picture";
}

// The state round trip through files, and a file that is not a state refused with the reason.
// Away from the synth (no output port), so the restore pushes nothing.
class ServeAwayFromTheSynthTest : public ServeFixture {
  bool OpenOutput() const override { return false; }
};
TEST_F(ServeAwayFromTheSynthTest, SaveAndLoadTheStateAsAPresetFile) {
  const std::string preset = Path("state.aupreset");
  const std::vector<std::string> a = Serve({"set kQuickTab 4", "save " + preset, "set kQuickTab 9", "load " + preset,
                                            "load " + Path("missing.aupreset")},
                                           true);
  EXPECT_EQ(a[1], "ok saved \"" + preset + "\"");
  EXPECT_EQ(a[3], "ok restored \"" + preset + "\"");
  EXPECT_TRUE(StartsWith(a[4], "error \"" + Path("missing.aupreset") + "\" refused: cannot open")) << a[4];
  EXPECT_EQ(plug->GetParam(kQuickTab)->Value(), 4.0);
}

// png writes the panel as it shows now; a name typed in shows in it.
TEST_F(ServeSessionTest, PngWritesThePanelAsShown) {
  const std::string before = Path("before.png"), after = Path("after.png");
  const std::vector<std::string> a =
      Serve({"png " + before, "type kPatchName+0 WWWWWWWWWW", "idle 40", "png " + after}, true);
  EXPECT_EQ(a[0], "ok \"" + before + "\" 1124 x 567");
  std::unique_ptr<KitMemBitmap> one(KitLoadPNG(before.c_str())), two(KitLoadPNG(after.c_str()));
  ASSERT_TRUE(one && two);
  int changed = 0;
  for (int y = 20; y < 33; ++y)  // the part 1 name display
    for (int x = 20; x < 100; ++x) changed += one->GetPixel(x, y) != two->GetPixel(x, y);
  EXPECT_GT(changed, 0);
}

// While tracing, every change of the editor's texts is added to the line of the command during
// which it showed, with the session's time.
TEST_F(ServeSessionTest, TraceAddsEveryTextChangeToTheLineOfItsCommand) {
  const std::vector<std::string> a =
      Serve({"trace texts on", "type kMultiName Evening", kWaitIdle, "trace texts off", "type kMultiName Morning"}, true);
  EXPECT_EQ(a[0], "ok tracing texts");
  EXPECT_TRUE(StartsWith(a[1], "ok kMultiName = \"Evening\" | trace ")) << a[1];
  EXPECT_TRUE(Has(a[1], " multi=\"Evening\"")) << a[1];
  EXPECT_EQ(a[4], "ok kMultiName = \"Morning\"") << "no trace when off";
}

// Host MIDI through the dispatcher, render calls with the host's transport, the virtual clock,
// and the simulator's own commands with their extra lines folded into the one answer.
TEST_F(ServeSessionTest, HostCommandsClockAndSimulator) {
  const std::vector<std::string> a = Serve({"hostmidi B0 07 64", "hostmidi F0 7E 7F 06 01 F7", "render 3 tempo 98.5 playing 1",
                                            "clock 250", "clock 1000", "sim model", "sim send raw F0 7D 01 F7",
                                            "sim sent"},
                                           true);
  EXPECT_EQ(a[0], "ok sent 3 bytes");
  EXPECT_EQ(a[1], "ok sent 6 bytes");
  EXPECT_EQ(a[2], "ok rendered 3 buffers of 512 frames, tempo 98.5, playing");
  ASSERT_TRUE(StartsWith(a[3], "ok clock ") && StartsWith(a[4], "ok clock "));
  EXPECT_EQ(std::stoul(a[4].substr(9)) - std::stoul(a[3].substr(9)), 1000u);
  EXPECT_EQ(a[5], "ok model 0 classic");
  EXPECT_TRUE(StartsWith(a[7], "ok 1 | ")) << a[7];
  EXPECT_TRUE(Has(a[7], " F0 7D 01 F7")) << a[7];
  EXPECT_EQ(host->HostTransport().tempo, 98.5);
}

}  // namespace
