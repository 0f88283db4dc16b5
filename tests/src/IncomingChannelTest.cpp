// Incoming channel messages: control changes from the device through the CC tables of both model
// families, what the device's messages light and pass on, the host's control and program changes,
// and SetParameterFromPlugin, which both sides use.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "DeviceInputTestSupport.h"
#include "LibrarianViewControl.h"
#include "PatchLibrarian.h"

namespace {

using namespace inputtest;
using roadtest::Sym;
using roadtest::Sx;

// The model numbers the tests store into mVirusModel to pick the TI or the classic table; each
// case sets the model before its message arrives.
constexpr int kTI = 6, kClassic = 3;

// A mode parameter to set before the message, by registry symbol; SetMode is called with part 0,
// so these modes belong to channel 0's part.
struct Mode {
  const char* symbol;
  double value;  // for the message's part (channel 0: part 0)
};
// One row of the device table: a control change with cc and value on channel 0, the modes set
// first, the families given probes, and the families expected to move, in order.
struct DeviceCase {
  const char* what;
  int model;
  int cc, value;
  std::vector<Mode> modes;
  // Each family gets a probe in CC row 1 at cc & 0x7F, so the controller 200 case places its knob
  // at 72 while the message still carries 200, and nothing moves.
  std::vector<F> placed;  // at row 1, the cc
  std::vector<F> moved;
  // Left at -1 to skip the check; in the classic 20 case the value 80 must reach the knob as 64.
  double movedValue = -1;  // of the last moved family, when checked
};

TEST(IncomingChannel, DeviceControlChangesReachTheirFamilyByModelAndMode) {
  const DeviceCase cases[] = {
      {"TI 54 with vocoder and input follower: second knob, third knob and the knob", kTI, 54, 40,
       {{"kVocMode", 1}, {"kInputFollowerMode", 1}}, {F::Knob, F::Knob2, F::Knob3}, {F::Knob, F::Knob2, F::Knob3}},
      {"TI 54 with the vocoder and no second knob: the trio", kTI, 54, 40, {{"kVocMode", 1}}, {F::Button}, {F::Button}},
      {"TI 17 with oscillator 1 mode 1: third knob", kTI, 17, 40, {{"kOsc1Mode", 1}}, {F::Knob, F::Knob2, F::Knob3},
       {F::Knob3}},
      {"TI 17 with mode 0: second knob", kTI, 17, 40, {}, {F::Knob, F::Knob2, F::Knob3}, {F::Knob2}},
      {"TI 23 with oscillator 2 mode 4: the trio", kTI, 23, 40, {{"kOsc2Mode", 4}}, {F::Menu, F::Knob2, F::Knob3},
       {F::Menu}},
      {"TI 27 with both modes 0: the trio", kTI, 27, 40, {}, {F::Knob, F::Knob3}, {F::Knob}},
      {"TI 27 with oscillator 1 mode 3: nothing", kTI, 27, 40, {{"kOsc1Mode", 3}}, {F::Knob, F::Knob3}, {}},
      {"TI 106 with chorus 6 and no second knob: second button", kTI, 106, 40, {{"kChorusMode", 6}},
       {F::Knob, F::Button2}, {F::Button2}},
      {"TI 106 with chorus 5: the trio", kTI, 106, 40, {{"kChorusMode", 5}}, {F::Knob, F::Knob3}, {F::Knob}},
      {"TI 107 with chorus 5: third knob", kTI, 107, 40, {{"kChorusMode", 5}}, {F::Knob, F::Knob3}, {F::Knob3}},
      {"TI 112: second menu, value lowered by one", kTI, 112, 3, {}, {F::Menu, F::Menu2}, {F::Menu2}, 2},
      {"TI 112 at 0 stays at 0", kTI, 112, 0, {}, {F::Menu2}, {}},
      {"TI 60 with the input follower: second knob", kTI, 60, 40, {{"kInputFollowerMode", 1}}, {F::Knob, F::Knob2},
       {F::Knob2}},
      {"classic 20 at 80: the knob from 64", kClassic, 20, 80, {}, {F::Knob}, {F::Knob}, 64},
      {"classic 25 at 10: lowered by 16 stops at 0", kClassic, 25, 10, {}, {F::Knob}, {}},
      {"classic 17: second knob", kClassic, 17, 40, {}, {F::Knob, F::Knob2}, {F::Knob2}},
      {"classic 41 without the vocoder: the trio", kClassic, 41, 40, {}, {F::Knob, F::Knob2}, {F::Knob}},
      {"classic 41 with the vocoder: second knob", kClassic, 41, 40, {{"kVocMode", 1}}, {F::Knob, F::Knob2},
       {F::Knob2}},
      {"a controller of 128 or more finds nothing", kClassic, 200, 40, {}, {F::Knob}, {}},
  };
  // Every case builds its own DeviceInput, so probes, modes and sent messages never carry over
  // between rows.
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceInput r;
    r.Start();
    r.plug->mVirusModel = c.model;
    for (const Mode& m : c.modes) r.SetMode(m.symbol, 0, m.value);
    for (F f : c.placed) r.PlaceCC(f, 1, c.cc & 0x7F);
    // Status 0xB0 is a control change on channel 0; the last argument is true for device input,
    // while the host tests below pass false.
    r.Channel(0xB0, static_cast<uint8_t>(c.cc), static_cast<uint8_t>(c.value), true);
    EXPECT_EQ(r.Moved(), c.moved);
    // Guarded, because back() on an empty moved list would be undefined.
    if (c.movedValue >= 0 && !c.moved.empty()) {
      EXPECT_EQ(r.ValueOf(c.moved.back()), c.movedValue);
    }
    EXPECT_TRUE(r.Sent().empty()) << "with kMIDIDestination 0 nothing goes back";
  }
}

// With kCopyDelay of part 0 at 3, a classic shared-effect controller is handled as part 3's:
// probes are placed in row 4 and the message is passed on with channel 3.
TEST(IncomingChannel, ClassicSharedEffectsBelongToThePartOfCopyDelay) {
  struct Case {
    int cc, sendType;
    std::vector<F> placed;
    F moved;
  };
  // Each row: the controller, part 3's send type, the families placed in row 4, and the one
  // expected to move; controller 115 with send type 3 picks the second menu.
  const Case cases[] = {
      {114, 0, {F::Knob, F::Knob2, F::Menu}, F::Knob},
      {115, 3, {F::Knob, F::Menu2}, F::Menu2},
      {103, 0, {F::Menu, F::Menu2}, F::Menu},  // the legacy path: the trio
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cc);
    DeviceInput r;
    r.Start();
    r.plug->mVirusModel = kClassic;
    // Device thru is turned on here, so the pass-on can be checked alongside the move.
    r.plug->mNoDeviceThru = false;  // kMIDIDestination 2
    r.SetMode("kCopyDelay", 0, 3);
    // The send type is read from the copy-delay part (3), not from the message's channel 0.
    r.SetMode("kSendType", 3, c.sendType);
    for (F f : c.placed) r.PlaceCC(f, 4, c.cc);
    r.Channel(0xB0, static_cast<uint8_t>(c.cc), 50, true);
    EXPECT_EQ(r.Moved(), std::vector<F>{c.moved});
    // The status is rewritten to the copy-delay part's channel: 0xB0 goes out as 0xB3.
    EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{0xB3, static_cast<uint8_t>(c.cc), 50}})) << "passed on with channel 3";
  }
  DeviceInput r;  // a copy-delay part outside 0 to 15 moves nothing and keeps the channel
  r.Start();
  r.plug->mVirusModel = kClassic;
  r.plug->mNoDeviceThru = false;
  // 40 lies outside parts 0 to 15, so the message keeps channel 0 (0xB0) and no probe in row 1
  // moves.
  r.SetMode("kCopyDelay", 0, 40);
  r.PlaceCC(F::Knob, 1, 114);
  r.Channel(0xB0, 114, 50, true);
  EXPECT_TRUE(r.Moved().empty());
  EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{0xB0, 114, 50}}));
}

TEST(IncomingChannel, DeviceMessagesLightTheirPartAndPassOnByKindAndFilter) {
  struct Case {
    const char* what;
    Bytes msg;
    int filter;  // the device filter entry set, or -1
    bool lit, passed;
  };
  const Case cases[] = {
      {"a note lights and passes on", {0x94, 60, 100}, -1, true, true},
      {"a filtered note lights nothing", {0x94, 60, 100}, 2, false, false},
      {"a filtered pitch bend", {0xE4, 0, 64}, 3, false, false},
      {"poly pressure passes", {0xA4, 60, 10}, -1, true, true},
      {"a program change is dropped", {0xC4, 5, 0}, -1, false, false},
      {"a control change lights and passes on", {0xB4, 70, 5}, -1, true, true},
      {"a note with a data byte of 80 is no message", {0x94, 0x80, 100}, -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceInput r;
    r.Start();
    r.plug->mNoDeviceThru = false;
    // Each part first listens on its own channel; the two overrides below then leave part 7 as the
    // only part on channel 4, where every 0x94, 0xE4, 0xA4, 0xC4 and 0xB4 case arrives.
    for (int part = 0; part < 16; ++part) r.SetMode("kPartMidiChannel", part, part);
    r.SetMode("kPartMidiChannel", 4, 11);
    r.SetMode("kPartMidiChannel", 7, 4);  // part 7 is the first on channel 4
    // The case's entry of the device filter set is blocked before the message arrives; the
    // filtered rows expect neither a lit LED nor a pass-on.
    if (c.filter >= 0) r.plug->mHwFilterBlocked[static_cast<size_t>(c.filter)] = true;
    r.Channel(c.msg[0], c.msg[1], c.msg[2], true);
    // Both the internal lit flag and part 7's kMIDILed parameter must agree with the case.
    EXPECT_EQ(r.plug->mMidiLedLit[7] != 0, c.lit);
    EXPECT_EQ(r.Param(Sym("kMIDILed") + 7)->mValue, c.lit ? 1.0 : 0.0);
    std::vector<Bytes> sent = r.Sent();
    EXPECT_EQ(!sent.empty(), c.passed);
    if (c.passed && !sent.empty()) {
      // A passed message keeps its status byte, since part 7's channel is the message's own
      // channel 4.
      EXPECT_EQ(sent[0][0], c.msg[0]);
    }
  }
}

TEST(IncomingChannel, HostControlChangesDriveBoundControlsAsPanelChanges) {
  DeviceInput r;
  r.Start();
  // The test panel's CC knob (controller 74 of part 2, whose channel is 5), as the host finds it.
  int row = -1;
  // Scans the 16 CC rows for a knob at controller 74; the last row found wins, and row r stands
  // for channel r - 1.
  for (int i = 1; i <= 16; ++i)
    if (r.plug->getCCKnob(i, 74)) row = i;
  ASSERT_GT(row, 0);
  // Built from the row found: a knob in row 6 gives status 0xB5.
  const uint8_t status = static_cast<uint8_t>(0xB0 | (row - 1));
  r.Channel(status, 74, 64, false);
  EXPECT_EQ(r.Param(r.panel.ccKnob)->mValue, 64);
  EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{0xB5, 74, 64}})) << "its action sends; the message itself is not passed on";
  r.ClearSent();
  r.Channel(status, 75, 64, false);  // unbound: passed on
  EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{status, 75, 64}}));
  r.ClearSent();
  // A bank select LSB (controller 32) followed by controller 0 sends nothing, while a later lone
  // controller 32 is passed on with its status.
  r.Channel(status, 32, 80, false);  // a bank select LSB the host sends around program changes
  r.Channel(status, 0, 0, false);
  EXPECT_TRUE(r.Sent().empty());
  r.Channel(status, 32, 81, false);
  EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{status, 32, 81}}));
  r.ClearSent();
  // Entry 0 of the host filter set blocks this control change; the second send has no filter but
  // the output is marked not ready.
  r.plug->mDawFilterBlocked[0] = true;
  r.Channel(status, 75, 64, false);
  r.plug->mMidiOutputReady = false;
  r.plug->mDawFilterBlocked[0] = false;
  r.Channel(status, 75, 64, false);
  EXPECT_TRUE(r.Sent().empty()) << "filtered, then no output port";
}

// A program change for part 2 on part 2's channel while part 2 follows program changes.
TEST(IncomingChannel, AHostProgramChangeChangesTheDeviceProgramAndReadsThePartBack) {
  DeviceInput r;
  r.Start();
  r.SetMode("kPartMidiChannel", 2, 5);
  r.SetMode("kPartProgChange", 2, 1);
  // The device ID 0x10 set here is expected inside the part request SysEx below.
  r.plug->mDeviceId = 0x10;
  // The pause and the steps after it run on a thread of their own, not on the host's.
  static std::mutex sleepersLock;
  // The sleep hook is a captureless lambda with a null context, so its record lives in statics,
  // cleared first because statics outlive each run.
  static std::vector<std::thread::id> sleepers;
  sleepers.clear();
  r.env.clock.SetOnSleep(
      [](void*, uint32_t) {
        std::lock_guard<std::mutex> lock(sleepersLock);
        sleepers.push_back(std::this_thread::get_id());
      },
      nullptr);
  // Program 5 on channel 5, the channel given to part 2 above.
  r.Channel(0xC5, 5, 0, false);
  // Waits for the program-change thread to finish its pause and sends before anything is checked.
  r.plug->mMidiManager->waitForHostProgramChanges();
  // The hook is removed before the statics are read, so no later sleep writes to them.
  r.env.clock.SetOnSleep(nullptr, nullptr);
  EXPECT_EQ(r.env.clock.SleptMs(), 300u);
  ASSERT_EQ(sleepers.size(), 1u);
  // Exactly one sleep of 300 ms in all, and not on the thread that delivered the message.
  EXPECT_NE(sleepers[0], std::this_thread::get_id());
  EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{0xB5, 0x7B, 0x00},  // all sounds off for part 2
                                          {0xC2, 5},           // the program on channel number 2
                                          {0xC5, 5},           // the received one, passed on
                                          Sx({0x00, 0x20, 0x33, 0x01, 0x10, 0x72, 0x02, 0x4E, 0x00})}));
  const std::vector<roadtest::JobSeen> jobs = r.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  // The read-back of part 2 goes to the editor as one part request job.
  EXPECT_EQ(jobs[0].job, MIDIMessageSender::kJobPartRequest);
  EXPECT_EQ(jobs[0].part, 2);
  EXPECT_TRUE(jobs[0].toEditor);
  EXPECT_EQ(r.plug->mLibrarian->mSelectedUpperSlot, 5);
}

TEST(IncomingChannel, AHostMessageOnAChannelNoPartListensToIsForPart0) {
  DeviceInput r;
  r.Start();
  // Part 0 listens on channel 3 and every other part on 15, so the program change on channel 9
  // finds no part and is handled for part 0.
  for (int part = 0; part < 16; ++part) r.SetMode("kPartMidiChannel", part, part == 0 ? 3 : 15);
  r.SetMode("kPartProgChange", 0, 1);
  r.Channel(0xC9, 4, 0, false);
  r.plug->mMidiManager->waitForHostProgramChanges();
  // Element 1 is checked: as in the previous test, the program is sent after the first message,
  // here on part 0's channel number, 0xC0.
  EXPECT_EQ(r.Sent()[1], (Bytes{0xC0, 4})) << "the program on part 0's channel number";
}

TEST(IncomingChannel, AHostProgramChangeInLibraryModeSendsTheRecordAfter200ms) {
  DeviceInput r;
  r.Start();
  // One singles bank, so slot 9 exists when library mode selects it.
  r.AddSingleBanks(1);
  r.SetMode("kControlLibrary", 0, 1);
  r.Channel(0xC0, 9, 0, false);
  // The selection and the cursor change at once; the record is sent only after the 200 ms pause,
  // on the program-change thread.
  EXPECT_EQ(r.plug->mLibrarian->mSelectedUpperSlot, 9);
  EXPECT_EQ(r.plug->mLibrarianView->mCursorSlot, 9);
  r.plug->mMidiManager->waitForHostProgramChanges();
  EXPECT_EQ(r.env.clock.SleptMs(), 200u);
  const std::vector<roadtest::JobSeen> jobs = r.Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].job, MIDIMessageSender::kJobLibraryRecordOut);
  EXPECT_EQ(jobs[0].slot, 9);
  EXPECT_EQ(r.Sent().front(), (Bytes{0xC0, 9})) << "passed on at once";
}

// ---- SetParameterFromPlugin ----

TEST(IncomingChannel, SetParameterFromPluginLimitsTheValueAndSendsNoDeviceValueBack) {
  DeviceInput r;
  r.Start();
  // The panel entry's first control receives the values.
  IControl* menu = r.Action(r.panel.ccMenu)->mControls[0];  // a CC menu of 6 values, CC 94 on part 1
  r.SetMode("kPartMidiChannel", 1, 1);
  // The menu has 6 values, 0 to 5, so 200 is limited to 5, which goes out as 6.
  r.plug->SetParameterFromPlugin(menu, 200, false, false);  // a host value past the range
  EXPECT_EQ(r.Param(r.panel.ccMenu)->mValue, 5);
  // kTISendType goes out one higher.
  EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{0xB1, 94, 6}, {0xB1, 94, 6}}))
      << "the panel change and the action of the limited value (a menu sends each time)";
  r.ClearSent();
  r.plug->mMidiManager->mMidiSource = 0;  // as the device's channel messages set it
  // The last argument marks a value from the device; with device thru off and the source set to 0,
  // the value changes but nothing is sent.
  r.plug->SetParameterFromPlugin(menu, 2, false, true);  // kMIDIDestination 0
  EXPECT_EQ(r.Param(r.panel.ccMenu)->mValue, 2);
  EXPECT_TRUE(r.Sent().empty());
  r.plug->mNoDeviceThru = false;  // kMIDIDestination 2: device data goes through
  r.plug->SetParameterFromPlugin(menu, 3, false, true);
  // Value 3 goes out as 4, once, as device thru is now on.
  EXPECT_EQ(r.Sent(), (std::vector<Bytes>{{0xB1, 94, 4}}));

  // A parameter of one value takes 0, and null does nothing.
  Probe* flat = r.AddProbe(Sym("kMDB1") + 3);
  // The range becomes 4 to 4 once mMax is forced, a single value, and the probe must then read 0.
  r.Param(Sym("kMDB1") + 3)->InitDouble("Flat", 4, 4, 5, 1);
  r.Param(Sym("kMDB1") + 3)->mMax = 4;
  r.plug->SetParameterFromPlugin(flat, 4, false, true);
  EXPECT_EQ(flat->GetValue(), 0.0);
  // A null control must return without touching anything.
  r.plug->SetParameterFromPlugin(nullptr, 4, true, true);
}

}  // namespace
