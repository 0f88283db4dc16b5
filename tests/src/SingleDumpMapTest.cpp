// The single dump's byte map as data: one row per byte, every symbol registered, the raw bytes
// where they belong, the named indices held against the registry.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "DumpTestSupport.h"
#include "MIDIMessageManagerMulti.h"
#include "MIDIMessageManagerGlobal.h"
#include "MIDIMessageManagerParams.h"
#include "MIDIMessageManagerPatch.h"
#include "MIDIMessageManagerRandomizer.h"

namespace {

using dumptest::Sym;

// Each row covers the inclusive byte range first..last. The loop counts how many rows claim every
// byte, so an overlap shows up as a count of 2 and a gap as 0.
TEST(SingleDumpMap, EveryByteFrom5To523HasExactlyOneRow) {
  std::map<int, int> rowsOfByte;
  for (const SingleDump::Row& r : SingleDump::byteMap()) {
    ASSERT_LE(r.first, r.last);
    for (int w = r.first; w <= r.last; ++w) ++rowsOfByte[w];
  }
  // operator[] inserts a zero entry for any byte in 5..523 that no row claims. That lets the size
  // check below fail on a byte outside the range without hiding a gap.
  for (int w = 5; w <= 523; ++w) EXPECT_EQ(rowsOfByte[w], 1) << "byte " << w;
  // 519 is 523 - 5 + 1. Any larger size means some row reaches below byte 5 or above byte 523.
  EXPECT_EQ(rowsOfByte.size(), 519u);
  // Bytes that carry no parameter, and the name.
  for (int w : {41, 266, 522, 523}) EXPECT_EQ(SingleDump::rowOf(w)->decode, SingleDump::Decode::kNotRead) << w;
  // The ten bytes 249..258 are all decoded as the name.
  for (int w = 249; w <= 258; ++w) EXPECT_EQ(SingleDump::rowOf(w)->decode, SingleDump::Decode::kName);
}

// A symbol is a parameter name in the tables. It counts as registered when its resolved index is
// not negative.
TEST(SingleDumpMap, EverySymbolOfTheCodecTablesIsRegistered) {
  // A null name marks an unused slot and is passed over. Only a named slot whose index stayed
  // negative fails.
  auto check = [](const char* name, int index, const std::string& where) {
    if (name) {
      EXPECT_GE(index, 0) << name << " in " << where;
    }
  };
  for (const SingleDump::Row& r : SingleDump::byteMap()) {
    const std::string where = "byte " + std::to_string(r.first);
    // A row can name up to four parameters, each paired with its own index.
    for (int k = 0; k < 4; ++k) check(r.params[k], r.param[k], where);
    check(r.classicOnly, r.classicParam, where);
    check(r.tiOnly, r.tiParam, where);
    check(r.classic.param, r.classic.paramIndex, where);
    check(r.ti.param, r.ti.paramIndex, where);
    check(r.ti.mode, r.ti.modeIndex, where);
    // A row bound to a section lock must also carry that lock's base index, which must be
    // positive.
    if (r.lock != SectionLock::kNone) {
      EXPECT_GT(r.lockBase, 0) << where;
    }
  }
  // These are the bytes that have an effect row. Each must resolve, and every name in it must have
  // an index.
  for (int w : {122, 123, 124, 125, 126, 127, 128, 157}) {
    const SingleDump::EffectRow* e = SingleDump::effectRowOf(w);
    ASSERT_NE(e, nullptr) << w;
    check(e->delay, e->delayIndex, "effect");
    check(e->classicReverb, e->classicReverbIndex, "effect");
    check(e->classicAlso, e->classicAlsoIndex, "effect");
    check(e->tiReverb, e->tiReverbIndex, "effect");
    for (int k = 0; k < 2; ++k) check(e->multiCopy[k], e->multiCopyIndex[k], "effect");
  }
  for (const auto& r : MultiDump::partSettings()) check(r.param, r.index, "multi");
  for (const auto& r : MultiDump::flagBits()) check(r.param, r.index, "multi flags");
  for (const auto& r : MultiDump::sharedEffects()) check(r.multiDelay, r.multiDelayIndex, "multi effects");
  for (const auto& r : GlobalDump::settings()) check(r.param, r.index, "global");
  // The TI resend blocks are plain numbers, so they are only checked for being non-negative.
  for (int block : MultiDump::tiResendBlocks()) EXPECT_GE(block, 0);
}

// Only kRaw rows are checked. The count below must match the total number of raw bytes.
TEST(SingleDumpMap, RawBytesLieWhereTheirNumbersSay) {
  // kMDBk is 7767 + 16 k; the table of raw bytes in wire order.
  const std::vector<std::pair<int, int>> runs = {
      {9, 0},    {73, 1},   {104, 4},  {129, 6},  {151, 15}, {153, 16}, {159, 17}, {166, 20}, {174, 21},
      {177, 22}, {196, 23}, {220, 24}, {228, 25}, {239, 26}, {262, 27}, {277, 31}, {281, 32}, {284, 34},
      {293, 35}, {295, 36}, {298, 37}, {302, 40}, {311, 46}, {324, 58}, {331, 62}, {341, 67}, {374, 72},
      {490, 91}, {520, 115}};
  int count = 0;
  for (const SingleDump::Row& r : SingleDump::byteMap()) {
    if (r.decode != SingleDump::Decode::kRaw) continue;
    // count advances once per raw byte, across every raw row in map order.
    for (int w = r.first; w <= r.last; ++w, ++count) {
      int k = -1;
      // runs is in ascending byte order, so the last start at or below w wins. For byte 75 the
      // starts 9 and 73 match, giving k = 1 + (75 - 73) = 3 and an expected index of 7767 + 48 =
      // 7815.
      for (const auto& [first, firstK] : runs)
        if (w >= first) k = firstK + (w - first);
      EXPECT_EQ(r.paramFor(0, w), 7767 + 16 * k) << "byte " << w;
    }
  }
  // By the runs table, byte 265 falls in the run starting at 262 with k 27, so 27 + 3 = 30.
  EXPECT_EQ(count, 117);  // kMDB0 to kMDB116 (kMDB30 is byte 265, which the encoders overwrite with the checksum)
  // These four checks pin run starts against the registry by symbol, not by the 7767 + 16 k
  // formula.
  EXPECT_EQ(SingleDump::rowOf(104)->paramFor(0, 104), Sym("kMDB4"));
  EXPECT_EQ(SingleDump::rowOf(105)->paramFor(0, 105), Sym("kMDB5"));
  EXPECT_EQ(SingleDump::rowOf(73)->paramFor(0, 73), Sym("kMDB1"));
  EXPECT_EQ(SingleDump::rowOf(74)->paramFor(0, 74), Sym("kMDB2"));
}

// One row spans all 32 steps at three bytes per step, in the order length, velocity, on/off. Step
// 32 starts at 394 + 3 * 31 = 487 and ends with its on/off at 489.
TEST(SingleDumpMap, ArpeggiatorStepsTakeTheirThreeParametersInTurn) {
  const SingleDump::Row* r = SingleDump::rowOf(394);
  EXPECT_EQ(r->paramFor(0, 394), Sym("kTIPtrnStepLngth01"));
  EXPECT_EQ(r->paramFor(0, 395), Sym("kTIPtrnStepVel01"));
  EXPECT_EQ(r->paramFor(0, 396), Sym("kTIPtrnStepOnOff01"));
  EXPECT_EQ(r->paramFor(0, 487), Sym("kTIPtrnStepLngth32"));
  EXPECT_EQ(r->paramFor(0, 489), Sym("kTIPtrnStepOnOff32"));
}

// Each DumpParam constant must equal the index the symbol registry gives for the listed name. Two
// of the names differ in spelling from their constant.
TEST(SingleDumpMap, NamedIndicesAreTheRegistrys) {
  const std::vector<std::pair<const char*, int>> named = {
      {"kPartDetune", DumpParam::kPartDetune},     {"kEffectSend", DumpParam::kEffectSend},
      {"kSendType", DumpParam::kSendType},         {"kTIRvbType", DumpParam::kTIRvbType},
      {"kTIRvbPreDly", DumpParam::kTIRvbPreDly},   {"kOsc1Mode", DumpParam::kOsc1Mode},
      {"kOsc2Mode", DumpParam::kOsc2Mode},         {"kFilter1n2AdjLink", DumpParam::kFilter1n2AdjLink},
      {"kGlobalMIDIch", DumpParam::kGlobalMIDIch}, {"kOverrideTempo", DumpParam::kOverrideTempo},
      {"kMultiName", DumpParam::kMultiName},       {"kPatchName", DumpParam::kPatchName},
      {"kCopyDelay", DumpParam::kCopyDelay},       {"kMultiDelayType", DumpParam::kMultiDelayType},
      {"kVirusModel", DumpParam::kVirusModel},     {"kDeviceID", DumpParam::kDeviceID},
      {"kDeviceID_old", DumpParam::kDeviceIDOld},  {"kMIDIDestination", DumpParam::kMIDIDestination},
      {"kPartNoteLow", DumpParam::kPartNoteLow},   {"kPartEnable", DumpParam::kPartEnable},
      {"kCateg1", DumpParam::kCateg1},             {"kCateg2", DumpParam::kCateg2},
      {"kGlobalTempo", DumpParam::kGlobalTempo},   {"kSecondaryOutBal", DumpParam::kSecondaryOutBal},
      {"kEffectsOutput", DumpParam::kEffectsOutput}, {"kFilterBType", DumpParam::kFilterBType},
      {"kTIDelayMode", DumpParam::kTIDelayMode},   {"kTISendType", DumpParam::kTISendType},
      {"kTIosDefine", DumpParam::kTIosDefine},     {"kDefineTIOS", DumpParam::kDefineTIOS},
      {"kTIRvbPreDlySR", DumpParam::kTIRvbPreDlySR}, {"kTIRvbPreDlyLR", DumpParam::kTIRvbPreDlyLR},
      {"kTIRvbPreDlyHall", DumpParam::kTIRvbPreDlyHall}, {"kTempoClassic", DumpParam::kTempoClassic},
      {"kTempoTI", DumpParam::kTempoTI},           {"kSectionLockPart", DumpParam::kSectionLockPart},
      {"kSectionLockOscCommon", DumpParam::kSectionLockOscCommon},
      {"kSectionLockSettings2", DumpParam::kSectionLockSettings2}, {"kMainTab", DumpParam::kMainTab},
  };
  for (const auto& [name, index] : named) EXPECT_EQ(Sym(name), index) << name;
  // The 30 section locks, in their order.
  const char* locks[] = {"kSectionLockOscillators", "kSectionLockOscCommon", "kSectionLockMixer",
                         "kSectionLockFilters", "kSectionLockFilterEnv", "kSectionLockAmpEnv", "kSectionLockEnv3",
                         "kSectionLockEnv4", "kSectionLockLFO1", "kSectionLockLFO2", "kSectionLockLFO3",
                         "kSectionLockModSlot1", "kSectionLockModSlot2", "kSectionLockModSlot3",
                         "kSectionLockModSlot4", "kSectionLockModSlot5", "kSectionLockModSlot6",
                         "kSectionLockVelAmount", "kSectionLockSettings1", "kSectionLockFXCharacter",
                         "kSectionLockFXPatchDist", "kSectionLockFXChorus", "kSectionLockFXDelay",
                         "kSectionLockFXPhaser", "kSectionLockFXPunch", "kSectionLockFXEQ", "kSectionLockFXReverb",
                         "kSectionLockFXFilterBank", "kSectionLockArp", "kSectionLockSoftKnobs"};
  // This walks every SectionLock value from 0 to kCount - 1 and indexes locks[] with it, so kCount
  // must stay at the array's 30 entries. The order of the array is the enum's order.
  for (int i = 0; i < int(SectionLock::kCount); ++i) EXPECT_EQ(sectionLockBase(SectionLock(i)), Sym(locks[i])) << locks[i];
  // kSecondaryOutBal is a single index: the next one is another symbol's.
  EXPECT_EQ(FindParamSymbolRow("kSecondaryOutBal")->count, 1);
}

// The table is checked as a whole: every target has a valid index and none is written twice. The
// per-part and shared counts and the set of slots used must all match.
TEST(RandomizerTable, HoldsItsParametersAndSlots) {
  int perPart = 0, shared = 0;
  std::set<int> slots;
  std::set<int> written;
  for (const Randomizer::Section& s : Randomizer::sections())
    for (const Randomizer::Target& t : s.targets) {
      EXPECT_GE(t.index, 0);
      (t.shared ? shared : perPart)++;
      slots.insert(t.slot);
      // Shared and per-part indices are kept apart by adding 100000 to per-part ones, so the same
      // index in both spaces is not a clash. A false .second means the index was already inserted.
      EXPECT_TRUE(written.insert(t.shared ? t.index : t.index + 100000).second) << "written twice: " << t.index;
    }
  EXPECT_EQ(perPart, 413);
  EXPECT_EQ(shared, 11);
  std::set<int> expected;
  // The expected slots are 0..374 minus 267, 322, 323 and 350..354. That leaves 375 - 8 = 367
  // slots for 424 targets, so some slots hold more than one target.
  for (int s = 0; s <= 374; ++s)
    if (s != 267 && s != 322 && s != 323 && (s < 350 || s > 354)) expected.insert(s);
  EXPECT_EQ(slots, expected);
  EXPECT_EQ(Randomizer::sections().size(), 30u);
}

}  // namespace
