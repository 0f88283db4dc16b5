// Jobs 0 to 4 called directly with the virtual clock: what reaches the "Virus In" port, the
// overlay, the sleeps in order, the hand-over to the librarian, and the end of a push.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DumpTestSupport.h"
#include "MIDIMessageManagerMulti.h"
#include "MIDIMessageManagerPatch.h"
#include "WaitUntil.h"

namespace {

using dumptest::Bytes;
using dumptest::CodecFixture;
using dumptest::Sym;
using Events = std::vector<std::string>;

// The host's own flag, the same one the jobs read and clear through flag(), so a test can set
// state before a job and check it afterwards.
std::atomic<bool>& Flag(CodecFixture& f, EditorFlag which) { return f.host.flags[size_t(which)]; }

// The 11-byte message that appears in the logs as "send 11", compared whole; the tests that expect
// it set kDeviceID to 5.
const Bytes kModeSwitch5 = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x05, 0x72, 0x00, 0x7A, 0x02, 0xF7};

// ---- Jobs 3 and 4 -----------------------------------------------------------------------------

TEST(PartDumpJobs, ToTheDeviceWithTheOverlayAndThePollInterval) {
  // Classic model 3 sends a 267-byte part dump and TI model 5 a 524-byte one, and both must log
  // the same steps.
  for (bool ti : {false, true}) {
    CodecFixture f(ti ? 5 : 3);
    f.host.timer = 300;
    f.host.edited = 2;
    // kCateg1 of part 2 is set to 2, which shows as "Bass" from this list; kCateg2 is left unset
    // and shows as "Off".
    f.host.lists["categoryList"] = {"Off", "Lead", "Bass"};
    f.Set("kCateg1", 2, 2);
    f.P(Sym("kPatchName") + 2)->SetDisplayText(0, "Lead Sound!");
    Flag(f, EditorFlag::kStateRecalled) = true;
    ti ? f.Job().sendTIPartToDevice(2, false, true) : f.Job().sendPartToDevice(2, false, true);

    const std::string size = ti ? "524" : "267";
    // The overlay comes before the send, and the one sleep is host.timer (300), the interval after
    // a part dump.
    EXPECT_EQ(f.host.Events(), (Events{"overlay", "send " + size, "sleep 300", "indicator off", "indicator off"}));
    const std::vector<Bytes> sent = f.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // The expected bytes come from the same builder and kept bytes the job uses, so this checks
    // that the job sends the built dump unchanged rather than checking fixed bytes.
    EXPECT_EQ(sent[0], SingleDump::buildPartDump(f.host, 2, ti, f.manager.mPartBytesKept));
    // Stored-name entries are the part plus one, so part 2 is entry 3; part 4 below is entry 5.
    EXPECT_EQ(f.host.names[3], "Lead Sound!");
    EXPECT_EQ(f.host.shown["patch"], "Lead Sound!");
    EXPECT_EQ(f.host.shown["categ1"], "Bass");
    EXPECT_EQ(f.host.shown["categ2"], "Off");
    // A single part push made outside an arrangement push ends the recalled state.
    EXPECT_FALSE(Flag(f, EditorFlag::kStateRecalled));
  }
}

TEST(PartDumpJobs, ToTheLibrarianThroughTheInputPath) {
  CodecFixture f(5);
  f.host.edited = 9;
  f.Job().sendTIPartToDevice(4, true, false);
  // Sent to the librarian, the dump is fed back through the input path instead of reaching the
  // port, and no sleep follows.
  EXPECT_EQ(f.host.Events(), (Events{"overlay", "librarian", "feed 524", "indicator off"}));
  EXPECT_TRUE(f.Sent().empty());
  ASSERT_EQ(f.host.fed.size(), 1u);
  EXPECT_EQ(f.host.fed[0], SingleDump::buildPartDump(f.host, 4, true, f.manager.mPartBytesKept));
  EXPECT_EQ(f.host.names[5], "Set Name");  // the empty name
  EXPECT_TRUE(f.host.shown.empty());       // not the edited part
}

// While an arrangement push runs, part jobs show no overlay and update no display, and 200 is the
// host's default timer. Only part 15 clears both flags, so part 7 leaves them set.
TEST(PartDumpJobs, InsideAPushOnlyPart15EndsIt) {
  for (int part : {7, 15}) {
    CodecFixture f(3);
    f.host.edited = part;
    Flag(f, EditorFlag::kArrangementPushActive) = true;
    Flag(f, EditorFlag::kStateRecalled) = true;
    f.Job().sendPartToDevice(part, false, true);
    EXPECT_EQ(f.host.Events(), (Events{"send 267", "sleep 200", "indicator off"})) << part;
    EXPECT_TRUE(f.host.shown.empty());
    EXPECT_EQ(Flag(f, EditorFlag::kArrangementPushActive).load(), part != 15);
    EXPECT_EQ(Flag(f, EditorFlag::kStateRecalled).load(), part != 15);
  }
}

// ---- Job 1 ----------------------------------------------------------------------------------------

TEST(ArrangementPush, ClassicSendsGlobalModeSwitchMultiAndTheEnabledParts) {
  CodecFixture f(3);
  f.host.device = 5;
  f.host.timer = 300;
  f.Set("kDeviceID", 5);
  f.Set("kDeviceID_old", 2);
  f.Set("kPartEnable", 1, 0);
  f.Set("kPartEnable", 1, 15);
  Flag(f, EditorFlag::kPushGlobalFirst) = true;
  Flag(f, EditorFlag::kArrangementPushActive) = true;
  Flag(f, EditorFlag::kStateRecalled) = true;
  f.Job().sendArrangementToDevice(false);

  // Global dump then 800 ms; mode switch then 500 ms; multi, its indicator off, then 500 ms. After
  // that each part gets an indicator, and only the enabled parts 0 and 15 send and sleep the 300
  // ms timer.
  Events expected = {"indicator on", "indicator on", "send 267", "sleep 800", "indicator off",  // global first
                     "send 11", "sleep 500", "send 267", "indicator off", "sleep 500"};
  for (int p = 0; p < 16; ++p) {
    expected.push_back("indicator on");
    if (p == 0 || p == 15) expected.insert(expected.end(), {"send 267", "sleep 300", "indicator off"});
  }
  expected.push_back("indicator off");
  EXPECT_EQ(f.host.Events(), expected);

  const std::vector<Bytes> sent = f.Sent();
  // Five sends in all: the global dump, the mode switch, the multi, part 0 and part 15.
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0][6], 0x12);
  EXPECT_EQ(sent[0][5], 2);    // addressed to the previous ID
  EXPECT_EQ(sent[0][102], 5);  // carrying the new one
  EXPECT_EQ(sent[1], kModeSwitch5);
  // The multi is built with the host's tempo, which defaults to 120.
  EXPECT_EQ(sent[2], MultiDump::buildMultiDump(f.host, true, f.host.tempo, f.manager.mMultiBytesKept));
  EXPECT_EQ(sent[3][8], 0);
  EXPECT_EQ(sent[4][8], 15);
  for (EditorFlag flag : {EditorFlag::kPushGlobalFirst, EditorFlag::kPushMultiOnly, EditorFlag::kArrangementPushActive,
                          EditorFlag::kStateRecalled})
    EXPECT_FALSE(Flag(f, flag)) << int(flag);
  // kInitMessageSent stays set after the push, and that is what drops the mode switch on the
  // second call below.
  EXPECT_TRUE(Flag(f, EditorFlag::kInitMessageSent));
  EXPECT_EQ(f.host.names[0], "Set Name");

  // The mode switch goes out once.
  f.midi.ClearReceived(dumptest::kSynthIn);
  f.Job().sendArrangementToDevice(false);
  // With the mode switch gone, the multi (0x11) is the first send.
  EXPECT_EQ(f.Sent()[0][6], 0x11);
}

// Because the init message is already marked sent and multi only is set, the librarian gets the
// multi alone and the port gets nothing.
TEST(ArrangementPush, ClassicToTheLibrarian) {
  CodecFixture f(3);
  Flag(f, EditorFlag::kInitMessageSent) = true;
  Flag(f, EditorFlag::kPushMultiOnly) = true;
  f.Job().sendArrangementToDevice(true);
  EXPECT_EQ(f.host.Events(), (Events{"indicator on", "librarian", "feed 267", "indicator off"}));
  ASSERT_EQ(f.host.fed.size(), 1u);
  EXPECT_EQ(f.host.fed[0][6], 0x11);
  EXPECT_TRUE(f.Sent().empty());
}

// ---- Job 0 ----------------------------------------------------------------------------------------

TEST(ArrangementPush, TIResendsTwelveBlocksThenTheEnabledParts) {
  // Model 6 honours kPushGlobalFirst and sends 4 parts; model 5 skips the global dump and sends
  // all 16.
  for (int model : {5, 6}) {
    CodecFixture f(model);
    f.host.timer = 600;
    f.Set("kDeviceID", 5);
    for (int p = 0; p < 16; ++p) f.Set("kPartEnable", 1, p);
    Flag(f, EditorFlag::kPushGlobalFirst) = true;  // not on model 5
    Flag(f, EditorFlag::kArrangementPushActive) = true;  // as the starters set it
    f.Job().sendTIArrangementToDevice(false);

    const int parts = model == 6 ? 4 : 16;
    Events expected = {"indicator on"};
    if (model == 6) expected.insert(expected.end(), {"indicator on", "send 267", "sleep 800", "indicator off"});
    expected.insert(expected.end(), {"send 11", "sleep 600", "send 267", "sleep 500"});
    // Twelve blocks of 16 re-sends, with 5 ms after each part and 10 ms after each block, give 12
    // × 16 = 192 re-sends.
    for (int b = 0; b < 12; ++b) {
      for (int p = 0; p < 16; ++p) expected.push_back("sleep 5");
      expected.push_back("sleep 10");
    }
    for (int p = 0; p < parts; ++p) expected.insert(expected.end(), {"indicator on", "send 524", "sleep 600", "indicator off"});
    expected.push_back("indicator off");
    EXPECT_EQ(f.host.EventsWithoutResends(), expected) << model;

    // 192 forced re-sends, block by block, part by part.
    std::vector<std::string> resends;
    for (const auto& e : f.host.Events())
      if (e.rfind("resend", 0) == 0) resends.push_back(e);
    ASSERT_EQ(resends.size(), 192u);
    const std::vector<int>& blocks = MultiDump::tiResendBlocks();
    EXPECT_EQ(resends[0], "resend " + std::to_string(Sym("kPartMidiChannel")) + " forced");
    // Index 17 is block 1, part 1, hence blocks[1] + 1; index 191 is block 11, part 15.
    EXPECT_EQ(resends[17], "resend " + std::to_string(blocks[1] + 1) + " forced");
    EXPECT_EQ(resends[191], "resend " + std::to_string(Sym("kPartProgChange") + 15) + " forced");
    EXPECT_EQ(blocks[5], Sym("kTIPartMidiVolRx"));

    const std::vector<Bytes> sent = f.Sent();
    const size_t first = model == 6 ? 1 : 0;
    // Model 6 has one extra send for the global dump; byte 8 of the last send is the last part,
    // which is 3 or 15.
    ASSERT_EQ(sent.size(), first + 2 + size_t(parts));
    EXPECT_EQ(sent[first], kModeSwitch5);
    EXPECT_EQ(sent[first + 1].size(), 267u);
    EXPECT_EQ(sent.back()[8], parts - 1);
    // Every re-send logs "forced" because kForceParamSend is set while they run, and the push
    // clears it when it ends.
    EXPECT_FALSE(Flag(f, EditorFlag::kForceParamSend));
  }
}

TEST(ArrangementPush, EveryPushEndsTheRecallStateAndThePushFlag) {
  // Part 15's dump, which the part jobs end a push with, is not sent in any of these.
  const struct {
    const char* what;
    int model;
    bool multiOnly;
    bool part15;
  } cases[] = {{"part 15 off, classic", 3, false, false},
               {"part 15 off, TI", 5, false, false},
               {"four-part model", 6, false, true},
               {"multi only", 5, true, true},
               {"multi only, classic", 3, true, true}};
  // Each case leaves part 15 unsent: it is disabled, lies beyond model 6's four parts, or is
  // skipped by multi only. The push itself must therefore clear the flags.
  for (const auto& c : cases) {
    CodecFixture f(c.model);
    for (int p = 0; p < 15; ++p) f.Set("kPartEnable", 1, p);
    f.Set("kPartEnable", c.part15 ? 1 : 0, 15);
    Flag(f, EditorFlag::kPushMultiOnly) = c.multiOnly;
    Flag(f, EditorFlag::kArrangementPushActive) = true;
    Flag(f, EditorFlag::kStateRecalled) = true;
    // Here models 5 and up take the TI push.
    c.model >= 5 ? f.Job().sendTIArrangementToDevice(false) : f.Job().sendArrangementToDevice(false);
    EXPECT_FALSE(Flag(f, EditorFlag::kArrangementPushActive)) << c.what;
    EXPECT_FALSE(Flag(f, EditorFlag::kStateRecalled)) << c.what;
    EXPECT_FALSE(Flag(f, EditorFlag::kPushMultiOnly)) << c.what;
  }
}

// The manager's entry point starts the job on the transfer thread, so the test waits for that
// thread to go idle before reading the port; otherwise Sent could still be empty.
TEST(ArrangementPush, RunsOnTheTransferThreadWhenStarted) {
  CodecFixture f(3);
  Flag(f, EditorFlag::kInitMessageSent) = true;
  Flag(f, EditorFlag::kPushMultiOnly) = true;
  f.manager.sendArrangementToDevice(nullptr, false);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return f.manager.isIdle(JobThread::kTransfer); }));
  ASSERT_EQ(f.Sent().size(), 1u);
  EXPECT_EQ(f.Sent()[0][6], 0x11);
}

}  // namespace
