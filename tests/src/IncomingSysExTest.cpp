// Incoming SysEx from the device: the parameter-change routing of both model families as tables,
// the program-change notification, the mirrors, the librarian capture and the dump path, and bad
// input swept over every byte value.
#include <gtest/gtest.h>

#include <tuple>

#include "DeviceInputTestSupport.h"
#include "MIDIMessageManagerInput.h"
#include "LibrarianViewControl.h"
#include "PatchLibrarian.h"

namespace {

using namespace inputtest;
using roadtest::Sym;

// The model numbers stored into mVirusModel for the TI and classic tables.
constexpr int kTI = 6, kClassic = 3;

// Every index the SysEx input code uses for a mode parameter must equal the registry's own symbol
// lookup, so a change on either side fails here by name.
TEST(IncomingSysEx, TheParametersReadByIndexAreTheRegistrysOwn) {
  const std::pair<const char*, int> rows[] = {
      {"kSendType", InputParam::kSendType},         {"kTIRvbType", InputParam::kTIRvbType},
      {"kTIRvbPreDly", InputParam::kTIRvbPreDly},   {"kCopyDelay", InputParam::kCopyDelay},
      {"kOsc1Mode", InputParam::kOsc1Mode},         {"kOsc2Mode", InputParam::kOsc2Mode},
      {"kPartProgChange", InputParam::kPartProgChange}, {"kInputFollowerMode", InputParam::kInputFollowerMode},
      {"kVocMode", InputParam::kVocMode},           {"kChorusMode", InputParam::kChorusMode},
      {"kFilterBType", InputParam::kFilterBType},   {"kTIDelayMode", InputParam::kTIDelayMode},
      {"kTIRvbPreDlySR", InputParam::kTIRvbPreDlySR}, {"kTIRvbPreDlyLR", InputParam::kTIRvbPreDlyLR},
      {"kTIRvbPreDlyHall", InputParam::kTIRvbPreDlyHall}, {"kTempoClassic", InputParam::kTempoClassic},
      {"kTempoTI", InputParam::kTempoTI},           {"kMIDILed", InputParam::kMIDILed},
      {"kControlLibrary", InputParam::kControlLibrary},
  };
  for (const auto& [name, index] : rows) EXPECT_EQ(Sym(name), index) << name;
}

// A mode to set before the message, on an explicit part, since the routing reads modes of the
// message's part, of part 0 or of the edited part depending on the case.
struct Mode {
  const char* symbol;
  int part;
  double value;
};
// A probe in the SysEx tables at the case's page and param; its part may differ from the
// message's, as in the rows where part 0's control is found for a message of part 5.
struct Placed {
  F family;
  int part;  // the part the probe is registered for
};
// page, part, param and value make up the parameter change that SendParam builds and delivers.
struct RouteCase {
  const char* what;
  int model;
  int page, part, param, value;
  std::vector<Mode> modes;
  std::vector<Placed> placed;
  std::vector<F> moved;
  double movedValue = -1;  // the moved probe's parameter value, when checked
};

// A probe of every family on one part, so a case shows which single family the routing picks from
// all of them.
std::vector<Placed> Everywhere(int part) {
  std::vector<Placed> all;
  for (F f : kAllFamilies) all.push_back({f, part});
  return all;
}

TEST(IncomingSysEx, ParameterChangesReachTheirFamilyByModelPageAndMode) {
  const RouteCase cases[] = {
      // TI models.
      {"TI 6E 10: second menu", kTI, 0x6E, 0, 10, 3, {}, {{F::Menu, 0}, {F::Menu2, 0}}, {F::Menu2}, 3},
      {"TI 6E 1: menu, value lowered by one", kTI, 0x6E, 0, 1, 5, {}, {{F::Menu, 0}, {F::Menu2, 0}}, {F::Menu}, 4},
      {"TI 6E 94: second menu", kTI, 0x6E, 1, 94, 2, {}, Everywhere(1), {F::Menu2}},
      {"TI 6E 7: reverb type 2 of the message's part gives the third knob", kTI, 0x6E, 4, 7, 9,
       {{"kTIRvbType", 4, 2}}, Everywhere(4), {F::Knob3}, 9},
      {"TI 6E 7: reverb type 3 gives the slider", kTI, 0x6E, 4, 7, 9, {{"kTIRvbType", 4, 3}}, Everywhere(4),
       {F::Slider}},
      {"TI 6E 7: reverb type 5 gives nothing", kTI, 0x6E, 4, 7, 9, {{"kTIRvbType", 4, 5}}, Everywhere(4), {}},
      {"TI 6E 23: filter bank type 9 of part 0 gives the second knob", kTI, 0x6E, 2, 23, 8,
       {{"kFilterBType", 0, 9}, {"kFilterBType", 2, 2}}, Everywhere(2), {F::Knob2}},
      {"TI 6E 23: filter bank type 2 gives the third knob", kTI, 0x6E, 2, 23, 8, {{"kFilterBType", 0, 2}},
       Everywhere(2), {F::Knob3}},
      {"TI 6E 21: filter bank type 2 gives the knob", kTI, 0x6E, 2, 21, 8, {{"kFilterBType", 0, 2}}, Everywhere(2),
       {F::Knob}},
      {"TI 6F 5: the TI lookup first", kTI, 0x6F, 0, 5, 7, {}, {{F::Knob, 0}, {F::Button2, 0}}, {F::Button2}},
      {"TI 70 5: no TI family, the fallback finds the knob", kTI, 0x70, 3, 5, 7, {}, {{F::Knob, 3}}, {F::Knob}, 7},
      {"TI 6E 50: no normal family, the fallback's TI lookup finds the second menu", kTI, 0x6E, 0, 50, 7, {},
       {{F::Menu2, 0}}, {F::Menu2}},
      {"TI 71 34: oscillator 2 mode 1 gives the second menu", kTI, 0x71, 0, 34, 1, {{"kOsc2Mode", 0, 1}},
       Everywhere(0), {F::Menu2}},
      {"TI 71 34: oscillator 2 mode 0 gives the menu", kTI, 0x71, 0, 34, 1, {}, Everywhere(0), {F::Menu}},
      {"TI 71 58: the knob of part 0", kTI, 0x71, 5, 58, 33, {}, {{F::Knob, 0}}, {F::Knob}},
      {"TI 71 16: looked up for part 0", kTI, 0x71, 5, 16, 33, {}, {{F::Slider, 0}}, {F::Slider}},
      {"TI 71 16: part 0 in the fallback too", kTI, 0x71, 5, 16, 33, {}, {{F::Knob2, 0}}, {F::Knob2}},
      {"TI 71 122: vocoder on, value 2 turns the second button on", kTI, 0x71, 0, 122, 2, {{"kVocMode", 0, 1}},
       Everywhere(0), {F::Button2}, 127},
      {"TI 73 45: the fallback takes the menu of part 0", kTI, 0x73, 2, 45, 4, {}, {{F::Menu, 0}}, {F::Menu}},
      {"TI 73 16 part 40 value 1 is ignored", kTI, 0x73, 0x40, 16, 1, {}, Everywhere(0), {}},
      {"TI 72 5: the first lookup", kTI, 0x72, 0, 5, 9, {}, Everywhere(0), {F::Knob}},
      // Classic models.
      {"classic 6E 10: menu", kClassic, 0x6E, 0, 10, 3, {}, Everywhere(0), {F::Menu}},
      {"classic 6E 11: ignored, no fallback", kClassic, 0x6E, 0, 11, 3, {}, Everywhere(0), {}},
      {"classic 71 20: send type 3 of the edited part gives the second menu", kClassic, 0x71, 0, 20, 2,
       {{"kSendType", 2, 3}}, Everywhere(0), {F::Menu2}},
      {"classic 71 20: send type 1 gives the menu", kClassic, 0x71, 0, 20, 2, {{"kSendType", 2, 1}}, Everywhere(0),
       {F::Menu}},
      {"classic 71 34: menu", kClassic, 0x71, 0, 34, 2, {{"kOsc2Mode", 0, 1}}, Everywhere(0), {F::Menu}},
      {"classic 71 122: vocoder off, value 2 turns the button on", kClassic, 0x71, 0, 122, 2, {}, Everywhere(0),
       {F::Button}, 127},
      {"classic 71 122: value 1 leaves it off", kClassic, 0x71, 0, 122, 1, {}, Everywhere(0), {}},
      {"classic 6F 5: slider before button", kClassic, 0x6F, 1, 5, 6, {}, {{F::Slider, 1}, {F::Button, 1}},
       {F::Slider}},
      {"classic 70 5: only a second knob, found by the fallback's TI lookup", kClassic, 0x70, 1, 5, 6, {},
       {{F::Knob2, 1}}, {F::Knob2}},
      {"a part byte of 40 finds no control", kClassic, 0x70, 0x40, 5, 6, {}, Everywhere(0), {}},
  };
  // A fresh DeviceInput per row, as in the channel tests.
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceInput r;
    r.Start();
    r.plug->mVirusModel = c.model;
    // The edited part is 2, so rows such as classic 71 20 read kSendType of part 2 rather than the
    // message's part 0.
    r.plug->mEditedPart = 2;
    for (const Mode& m : c.modes) r.SetMode(m.symbol, m.part, m.value);
    // Each probe is registered at the case's page and param for its own part.
    for (const Placed& p : c.placed) r.PlaceSysEx(p.family, c.page, p.part, c.param);
    r.SendParam(c.page, c.part, c.param, c.value);
    EXPECT_EQ(r.Moved(), c.moved);
    if (c.movedValue >= 0 && !c.moved.empty()) {
      EXPECT_EQ(r.ValueOf(c.moved[0]), c.movedValue);
    }
    // Parameter changes from the device never go back out, whatever they move.
    EXPECT_TRUE(r.Sent().empty()) << "a device change went back to the device";
  }
}

TEST(IncomingSysEx, PartSelectOnlyMovesTheEditedPartOnClassicModels) {
  for (int model : {kClassic, kTI}) {
    SCOPED_TRACE(model);
    DeviceInput r;
    r.Start();
    r.plug->mVirusModel = model;
    r.plug->mMidiManager->mEditorRequestActive = true;
    // The part select is page 0x72, param 0x1D on TI and 0x7B on classic, value 3; both set
    // kQuickTab to 3, but only the classic model also moves the edited part.
    r.SendParam(0x72, 0, model == kTI ? 0x1D : 0x7B, 3);
    EXPECT_EQ(r.Param(RavazedParam::kQuickTab)->Int(), 3);
    EXPECT_EQ(r.plug->mEditedPart, model == kTI ? 0 : 3);
    // The select clears the editor's request flag set above.
    EXPECT_FALSE(r.plug->mMidiManager->mEditorRequestActive);
    // 0x50 names no part, so kQuickTab and the edited part keep what the first select gave them.
    r.SendParam(0x72, 0, model == kTI ? 0x1D : 0x7B, 0x50);  // no such part: nothing moves
    EXPECT_EQ(r.Param(RavazedParam::kQuickTab)->Int(), 3);
    EXPECT_EQ(r.plug->mEditedPart, model == kTI ? 0 : 3);
  }
}

// 72 pp 21 nn in library, device and off modes.
TEST(IncomingSysEx, ProgramChangeNotificationFollowsTheLibraryOrTheDevice) {
  struct Case {
    const char* what;
    int library, progChange;
    bool handled;
    std::vector<int> jobs;
  };
  const Case cases[] = {
      {"library: the record goes to the part", 1, 0, true, {MIDIMessageSender::kJobLibraryRecordOut}},
      {"device: the edited part is read back after 200 ms", 0, 1, true, {MIDIMessageSender::kJobPartRequest}},
      {"off: nothing", 0, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceInput r;
    r.Start();
    // Slot 1 is selected and highlighted first, so a handled notification shows as a move to 17.
    r.AddSingleBanks(1);
    r.plug->mEditedPart = 4;
    r.SetMode("kControlLibrary", 0, c.library);
    r.SetMode("kPartProgChange", 4, c.progChange);
    r.plug->mLibrarianView->mHighlightedUpperSlot = 1;
    r.plug->mLibrarian->mSelectedUpperSlot = 1;
    // Counters are reset after setup, so SleptMs counts only this message's pause.
    r.env.clock.ResetCounts();
    // Page 0x72, part 2, param 0x21, value 17: program 17 on part 2.
    r.SendParam(0x72, 2, 0x21, 17);
    std::vector<int> jobs;
    for (const roadtest::JobSeen& j : r.Jobs()) jobs.push_back(j.job);
    EXPECT_EQ(jobs, c.jobs);
    EXPECT_EQ(r.plug->mLibrarian->mSelectedUpperSlot, c.handled ? 17 : 1);
    EXPECT_EQ(r.plug->mLibrarianView->mHighlightedUpperSlot, c.handled ? 17 : 1);
    EXPECT_EQ(r.plug->mMidiManager->mRefreshMainTab, c.handled);
    // Device mode reads back the edited part 4, not the message's part 2, after a 200 ms pause,
    // and leaves the editor request active.
    if (c.progChange) {
      EXPECT_EQ(r.env.clock.SleptMs(), 200u);
      EXPECT_EQ(r.Jobs()[0].part, 4);
      EXPECT_TRUE(r.Jobs()[0].toEditor);
      EXPECT_TRUE(r.plug->mMidiManager->mEditorRequestActive);
    }
    // Library mode sends slot 17's record to the message's part 2.
    if (c.library) {
      EXPECT_EQ(r.Jobs()[0].part, 2);
      EXPECT_EQ(r.Jobs()[0].slot, 17);
    }
  }
}

TEST(IncomingSysEx, PreDelayMirrorsStayWithinTheirRanges) {
  DeviceInput r;
  r.Start();
  const int part = 3;
  const int preDly = Sym("kTIRvbPreDly") + part, sr = Sym("kTIRvbPreDlySR") + part;
  const int lr = Sym("kTIRvbPreDlyLR") + part, hall = Sym("kTIRvbPreDlyHall") + part;
  // Each mirror gets its own range, 127, 73, 54 and 20, so one value shows each limit.
  r.plug->GetParam(preDly)->InitDouble("Pre", 0, 0, 127, 1);
  r.plug->GetParam(sr)->InitDouble("SR", 0, 0, 73, 1);
  r.plug->GetParam(lr)->InitDouble("LR", 0, 0, 54, 1);
  r.plug->GetParam(hall)->InitDouble("Hall", 0, 0, 20, 1);  // narrower than its mirror limit
  Probe* knob = r.AddProbe(preDly);
  // The knob is registered directly in the knob table for part 3, page 0x70, param 90.
  r.Config().mSysexKnobTable.set(part, 0x70, 90, knob);
  // 60 is stored as is in the pre-delay and its 0 to 73 mirror, but becomes 54 and 20 in the
  // narrower ones.
  r.SendParam(0x70, part, 90, 60);
  EXPECT_EQ(r.Param(preDly)->mValue, 60);
  EXPECT_EQ(r.Param(sr)->mValue, 60);
  EXPECT_EQ(r.Param(lr)->mValue, 54);
  EXPECT_EQ(r.Param(hall)->mValue, 20);
}

TEST(IncomingSysEx, ATempoOfOnePartSetsEveryOtherPartAndIsNotSentBack) {
  DeviceInput r;
  r.Start();
  r.plug->mVirusModel = kTI;
  const int tempoTI = Sym("kTempoTI"), tempoClassic = Sym("kTempoClassic");
  // The classic tempos start at 5, so a copy into them shows as 57.
  for (int p = 0; p < 16; ++p) r.Param(tempoClassic + p)->mValue = 5;
  Probe* knob = r.AddProbe(tempoTI + 2);
  // The TI tempo of part 2 is registered in the second-knob table at page 0x72, param 0x0F.
  r.Config().mSysexKnob2Table.set(2, 0x72, 0x0F, knob);
  r.SendParam(0x72, 2, 0x0F, 57);
  for (int p = 0; p < 16; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(r.Param(tempoTI + p)->mValue, 57);
    // Part 2's own classic tempo keeps 5; every other part's classic tempo takes the value.
    EXPECT_EQ(r.Param(tempoClassic + p)->mValue, p == 2 ? 5 : 57);
  }
  EXPECT_EQ(r.Param(RavazedParam::kGlobalTempo)->mValue, 57);
  // The audio callback sends kGlobalTempo only when it differs from the last value it sent.
  r.Param(RavazedParam::kOverrideTempo)->mValue = 0;
  r.InstallTransport();
  r.Render();
  for (const Bytes& m : r.Sent()) EXPECT_NE(m[0], 0xF0) << "a SysEx went to the device";
}

TEST(IncomingSysEx, TheEntryLightsThePartOfTheMessageAndKeepsItsFilters) {
  struct Case {
    const char* what;
    Bytes msg;
    int lit;  // the part whose LED goes on, or -1
  };
  const Case cases[] = {
      {"a part select lights the part in byte 9", VirusProtocol::parameterChange(0, 0x72, 0x40, 0x7B, 5), 5},
      {"another 11-byte message lights the part in byte 7", VirusProtocol::parameterChange(0, 0x70, 3, 0x1F, 9), 3},
      {"a 9-byte message lights the part in byte 7", {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x31, 0x06, 0xF7}, 6},
      {"a dump lights none", Single("Dump"), -1},
      {"a part byte of 40 lights none", VirusProtocol::parameterChange(0, 0x73, 0x40, 0x10, 1), -1},
      {"another maker's message lights none", {0xF0, 0x7D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xF7}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceInput r;
    r.Start();
    // LEDs follow device input, so FromPort lights the part the message names.
    r.plug->mLedsFollowInput = true;
    r.FromPort(c.msg);
    // At most one LED may be lit: the case's part, or none for -1.
    for (int part = 0; part < 16; ++part) EXPECT_EQ(r.plug->mMidiLedLit[part] != 0, part == c.lit) << part;
  }
  DeviceInput r;  // the SysEx filters of both sources, and a state just recalled
  r.Start();
  r.PlaceSysEx(F::Knob, 0x70, 0, 9);
  // Entry 6 of the device filter set blocks the first change; the second is dropped because a
  // state was just recalled.
  r.plug->mHwFilterBlocked[6] = true;
  r.SendParam(0x70, 0, 9, 20);
  r.plug->mHwFilterBlocked[6] = false;
  r.plug->mStateRecalled = true;
  r.SendParam(0x70, 0, 9, 20);
  // Neither of the first two sends moves the probe; only the third, with both cleared, does.
  EXPECT_TRUE(r.Moved().empty());
  r.plug->mStateRecalled = false;
  r.SendParam(0x70, 0, 9, 20);
  EXPECT_EQ(r.Moved(), std::vector<F>{F::Knob});
  // Host SysEx reaches no interpreter.
  r.Of(F::Knob)->SetValueFromPlug(0.0);
  Bytes host = VirusProtocol::parameterChange(0, 0x70, 0, 9, 30);
  ISysEx sysex(0, host.data(), static_cast<int>(host.size()));
  r.plug->ProcessSysEx(&sysex, false);
  EXPECT_TRUE(r.Moved().empty());
}

TEST(IncomingSysEx, TheLookupAccessorsGiveNothingOutsideTheirTables) {
  DeviceInput r;
  r.Start();
  // Probes sit at the table edges, page 127, param 127 and CC row 16 controller 127, so the
  // accessors are shown to reach the last entries before the misses are checked.
  for (int part = 0; part < 16; ++part) r.PlaceSysEx(F::Knob, 127, part, 127);
  for (F f : {F::Knob, F::Menu}) r.PlaceCC(f, 16, 127);
  EXPECT_TRUE(r.plug->getSysexKnob(127, 15, 127));
  EXPECT_TRUE(r.plug->getCCKnob(16, 127));
  // Page 128, part 16, part 0x40, param 128 and negative indices must each give nothing.
  for (auto [page, part, param] : {std::tuple{128, 0, 0}, {0, 16, 0}, {0, 0x40, 0}, {0, 0, 128}, {-1, 0, 0}, {0, -1, 0}}) {
    EXPECT_FALSE(r.plug->getSysexKnob(page, part, param));
    EXPECT_FALSE(r.plug->getSysexMenu2(page, part, param));
  }
  // CC rows run 1 to 16, so row 17, row 0, row -1 and controllers 128, -1 and 255 are all misses.
  for (auto [row, cc] : {std::pair{17, 0}, {0, 128}, {-1, 5}, {5, -1}, {255, 255}}) {
    EXPECT_FALSE(r.plug->getCCKnob(row, cc));
    EXPECT_FALSE(r.plug->getRvbMenu(row, cc));
  }
}

// ---- Captures and the dump path ----

struct CaptureFixture : ::testing::Test, DeviceInput {
  // One singles bank and one multis bank of 128 empty records, with slot 5 selected, so every
  // completed capture lands in slot 5.
  void SetUp() override {
    DeviceInput::Start();
    AddSingleBanks(1);
    auto* multis = new PatchFile;
    multis->mPatches.resize(128);
    plug->mLibrarian->mMultisFiles.push_back(multis);
    plug->mLibrarian->mSelectedUpperSlot = 5;
  }
  void TearDown() override { Stop(); }
  // Type 1 gives the first multis file, any other type the first singles file.
  PatchFile& Bank(int type) {
    PatchLibrarian& lib = *plug->mLibrarian;
    return *(type == 1 ? lib.mMultisFiles : lib.mSinglesFiles)[0];
  }
  // Sets multi mode and the librarian's patch type together, then arms the librarian request.
  void Arm(bool multi) {
    plug->mMultiMode = multi;
    plug->mLibrarian->mPatchType = multi ? 1 : 0;
    plug->SetLibrarianRequestActive(true);
  }
};

TEST_F(CaptureFixture, OnlyDumpsEnterACaptureAParameterChangeMovesItsControl) {
  PlaceSysEx(F::Knob, 0x70, 0, 40);
  Arm(false);
  // During an armed capture a parameter change still moves its control and leaves the record empty
  // and armed.
  SendParam(0x70, 0, 40, 99);
  EXPECT_EQ(Moved(), std::vector<F>{F::Knob});
  EXPECT_TRUE(plug->mMidiManager->mPatchRequest.mArmed);
  EXPECT_TRUE(plug->mMidiManager->mPatchRequest.mRecord.mMessages.empty());
  // The dump ends the capture and is stored as slot 5's only message.
  FromPort(Single("Lead One"));
  EXPECT_FALSE(plug->mMidiManager->mPatchRequest.mArmed);
  EXPECT_TRUE(plug->mReplyReceived);
  const LibrarianPatch& slot = Bank(0).mPatches[5];
  ASSERT_EQ(slot.mMessages.size(), 1u);
  EXPECT_EQ(slot.mMessages[0].mBytes, Single("Lead One"));
  // The stored name is padded to ten characters.
  EXPECT_EQ(slot.mName, "Lead One  ");
  EXPECT_EQ(slot.mIsTI, 0);
}

TEST_F(CaptureFixture, CapturesCompleteOnLengthAlone) {
  struct Case {
    const char* what;
    bool multiCapture;
    Bytes dump;
    bool completes;
    int isTI;
    std::string name;
  };
  const Case cases[] = {
      {"a TI single sets the TI flag", false, Single("Ti Pad", 524), true, 1, "Ti Pad    "},
      {"a multi dump completes a single capture", false, Multi("Multi A"), true, 0, std::string(10, 0x11)},
      {"a single dump completes a multi capture", true, Single("Solo"), true, 0, std::string(10, 0x11)},
      {"a TI single does not complete a multi capture", true, Single("Solo", 524), false, 0, ""},
      {"a 200-byte dump stays in the record", false, Dump(200, 0x10, 0, 0, "Odd", 249), false, 0, ""},
  };
  // The cases share one fixture: the 200-byte dump of the last row stays in the armed single
  // record, and the tail's single completes it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Arm(c.multiCapture);
    FromPort(c.dump);
    MIDIMessageManager& m = *plug->mMidiManager;
    // The armed flag of whichever capture the row used is cleared exactly when the dump completes
    // it.
    EXPECT_EQ(!(c.multiCapture ? m.mPerformanceRequest.mArmed : m.mPatchRequest.mArmed), c.completes);
    if (!c.completes) continue;
    const LibrarianPatch& slot = Bank(c.multiCapture ? 1 : 0).mPatches[5];
    EXPECT_EQ(slot.mIsTI, c.isTI);
    EXPECT_EQ(slot.mName, c.name);
  }
  // The odd dump stays, and the next single completes the record with both.
  FromPort(Single("Second"));
  const LibrarianPatch& slot = Bank(0).mPatches[5];
  ASSERT_EQ(slot.mMessages.size(), 2u);
  EXPECT_EQ(slot.mMessages[0].mBytes.size(), 200u);
  EXPECT_EQ(slot.mName, "");  // the first message is too short for the name
}

TEST_F(CaptureFixture, ACompletedCaptureBringsTheBankToExactly128Records) {
  // Starting with 130 records, a completed capture leaves exactly 128.
  Bank(0).mPatches.resize(130);
  Arm(false);
  FromPort(Single("Full"));
  EXPECT_EQ(Bank(0).mPatches.size(), 128u);
  // No bank or a slot outside the bank: nothing stored, nothing else changed.
  plug->mLibrarian->mSelectedUpperBank = 3;
  Arm(false);
  FromPort(Single("Nowhere"));
  EXPECT_EQ(Bank(0).mPatches[5].mName, "Full      ");
}

TEST_F(CaptureFixture, DumpsReachTheDecodersOnlyWhileTheEditorAskedAndTakeTheirDeviceId) {
  MIDIMessageManager& m = *plug->mMidiManager;
  // The device ID starts at 0, and byte 5 of the dump is set to 9 with its checksums rewritten, so
  // only the ID differs.
  plug->mDeviceId = 0;
  Bytes dump = Single("Edit");
  dump[5] = 0x09;
  VirusProtocol::writeChecksums(dump);

  m.mEditorRequestActive = false;
  FromPort(dump);
  EXPECT_EQ(plug->mDeviceId, 0) << "a dump nobody asked for changes nothing";

  Arm(false);  // a capture never takes its device ID from the dump
  FromPort(dump);
  EXPECT_EQ(plug->mDeviceId, 0);

  m.mEditorRequestActive = true;
  // With the editor's request active, the dump's ID 9 reaches both the field and kDeviceID.
  FromPort(dump);
  EXPECT_EQ(plug->mDeviceId, 9);
  EXPECT_EQ(Param(RavazedParam::kDeviceID)->Int(), 9);
  EXPECT_FALSE(m.mEditorRequestActive) << "every dump decoded ends the editor's readiness";

  dump[5] = 0x7F;  // beyond kDeviceID's range: the limited value
  m.mEditorRequestActive = true;
  FromPort(dump);
  EXPECT_EQ(plug->mDeviceId, Param(RavazedParam::kDeviceID)->Int());
  // 0x7F is limited by kDeviceID's range, and the field matches the limited parameter.
  EXPECT_LE(plug->mDeviceId, Param(RavazedParam::kDeviceID)->mMax);
}

// ---- Bad input ----

TEST(IncomingSysEx, EveryByteValueInEveryPositionMovesNothingOutOfRange) {
  DeviceInput r;
  r.Start();
  // Every family on every part at page 0x70, param 7, so any value a stray byte could route is
  // caught.
  for (F f : kAllFamilies)
    for (int part = 0; part < 16; ++part) r.PlaceSysEx(f, 0x70, part, 7);
  r.AddSingleBanks(1);
  // Library mode is on, so the program-change notifications below take the library path.
  r.SetMode("kControlLibrary", 0, 1);
  for (int model : {kClassic, kTI}) {
    r.plug->mVirusModel = model;
    // Bytes 6 to 9 of the parameter change are each swept over all 256 values, including those
    // above 0x7F.
    for (int position = 6; position <= 9; ++position) {
      for (int v = 0; v < 256; ++v) {
        Bytes m = VirusProtocol::parameterChange(0, 0x70, 1, 7, 5);
        m[static_cast<size_t>(position)] = static_cast<unsigned char>(v);
        r.FromPort(m);
        for (F f : kAllFamilies) {
          // Every probe must stay within 0 to 127 after each message, on both models.
          ASSERT_GE(r.ValueOf(f), 0.0);
          ASSERT_LE(r.ValueOf(f), 127.0);
        }
        ASSERT_GE(r.plug->mEditedPart, 0);
        ASSERT_LT(r.plug->mEditedPart, 16);
        ASSERT_LT(r.plug->mLibrarian->mSelectedUpperSlot, 128);
      }
      // The program-change notification and the part selects with every part and value byte.
      for (int v = 0; v < 256; ++v) {
        for (Bytes m : {VirusProtocol::parameterChange(0, 0x72, 1, 0x21, 5),
                        VirusProtocol::parameterChange(0, 0x72, 0, 0x7B, 5),
                        VirusProtocol::parameterChange(0, 0x72, 0, 0x1D, 5)}) {
          // Position 6 sweeps byte 7, the part byte; positions 7 to 9 sweep byte 9, the value
          // byte, of the notification and of both part selects.
          m[static_cast<size_t>(position == 6 ? 7 : 9)] = static_cast<unsigned char>(v);
          r.FromPort(m);
        }
        ASSERT_LT(r.plug->mEditedPart, 16);
        ASSERT_LT(r.plug->mLibrarian->mSelectedUpperSlot, 128);
      }
    }
  }
  // Short and empty messages, and host SysEx without data.
  for (int n = 0; n <= 12; ++n) r.FromPort(Bytes(static_cast<size_t>(n), 0x00));
  for (int n = 0; n <= 12; ++n) r.FromPort(Bytes(static_cast<size_t>(n), 0xF0));
  // An empty host and device SysEx with a null buffer, and a size of -5, must each be ignored.
  ISysEx empty(0, nullptr, 0);
  r.plug->ProcessSysEx(&empty, false);
  r.plug->ProcessSysEx(&empty, true);
  ISysEx negative(0, nullptr, -5);
  r.plug->ProcessSysEx(&negative, true);
  r.Jobs();  // the library sends started on the way have ended
}

}  // namespace
