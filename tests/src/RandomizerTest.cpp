// The part randomizer: the reduction into a parameter's range, the locks, the delay-owning part,
// the pre-delay views, the seed, and the two faults mended (a step of 0, kSecondaryOutBal).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DumpTestSupport.h"
#include "MIDIMessageManagerRandomizer.h"

namespace {

using dumptest::CodecFixture;
using dumptest::Sym;

// The random table entry that kPortamento of a randomized part reads; the tests set it directly to
// choose the value that gets reduced.
constexpr int kPortamentoSlot = 32;  // kPortamento, section OscCommon

// Locks every section but OscCommon, so a randomization writes only that section.
void OnlyOscCommon(CodecFixture& f, int part) {
  // Sets the lock of every other section to 1 for this part, so only OscCommon of that part may be
  // written.
  for (int i = 0; i < int(SectionLock::kCount); ++i)
    if (SectionLock(i) != SectionLock::kOscCommon) f.P(sectionLockBase(SectionLock(i)) + part)->mValue = 1;
}

// Each row is (min, max, entry, written). For example, in the range 0..127 an entry of 200 is
// written as 73 and 254 as 127, while 255 in 0..2 gives 1.
TEST(Randomizer, ReducesAnEntryIntoTheRange) {
  const struct {
    double min, max;
    int entry;
    double written;
  } cases[] = {
      {0, 1, 200, 0},   {0, 1, 37, 1},     {0, 2, 3, 1},     {0, 2, 4, 2},       {0, 2, 255, 1},
      {0, 2, 0, 0},     {0, 127, 0, 0},    {0, 127, 127, 127}, {0, 127, 128, 1}, {0, 127, 200, 73},
      {0, 127, 254, 127}, {0, 127, 255, 1}, {-64, 63, 37, 37}, {-64, 63, 100, 63}, {-64, 63, 128, 63},
      {-64, 63, 200, 63}, {1, 127, 0, 1},   {1, 127, 127, 1},  {1, 127, 254, 1},   {1, 127, 126, 126},
  };
  // A fresh fixture per row, so no row starts from a value an earlier row wrote.
  for (const auto& c : cases) {
    CodecFixture f(3);
    OnlyOscCommon(f, 2);
    // Part 2's Portamento is given the row's range with a step of 1, and its default is the row's
    // minimum.
    f.P(Sym("kPortamento") + 2)->InitDouble("Portamento", c.min, c.min, c.max, 1);
    f.host.table[kPortamentoSlot] = c.entry;
    f.manager.randomizePatchSettings(2);
    // The message names the range and the entry, so a failing row can be told apart from the
    // others.
    EXPECT_EQ(f.V("kPortamento", 2), c.written) << c.min << ".." << c.max << " entry " << c.entry;
  }
}

// Covers whole and fractional maxima: 0.5 truncates to 0, the same as the maxima 0 and -3.
TEST(Randomizer, AMaximumOfZeroOrBelowGivesTheMinimum) {
  // The reduction would step by the truncated maximum, 0 or less, and never end.
  const struct {
    double min, max;
  } cases[] = {{-10, 0}, {-10, -3}, {-1, 0.5}};
  for (const auto& c : cases) {
    CodecFixture f(3);
    OnlyOscCommon(f, 0);
    // The default is the maximum and the step 0.5, so a minimum result cannot come from the
    // default alone.
    f.P(Sym("kPortamento"))->InitDouble("Portamento", c.max, c.min, c.max, 0.5);
    // 200 lies above every maximum here, so the reduction path is taken in each case.
    f.host.table[kPortamentoSlot] = 200;
    f.manager.randomizePatchSettings(0);
    EXPECT_EQ(f.V("kPortamento"), c.min) << c.min << ".." << c.max;
  }
}

// Covers lock values other than 0 and 1, and shows that opening one section touches nothing else.
TEST(Randomizer, LockedSectionsKeepEveryParameter) {
  CodecFixture f(5);
  // Values spread over 0..255 in all 524 entries, so any open section would produce writes.
  for (int i = 0; i < 524; ++i) f.host.table[size_t(i)] = (i * 53 + 7) % 256;
  for (int i = 0; i < int(SectionLock::kCount); ++i) f.P(sectionLockBase(SectionLock(i)) + 3)->mValue = 1;
  f.P(sectionLockBase(SectionLock::kLFO1) + 3)->mValue = 0.5;  // not exactly 0: locked too
  // Writes are recorded from here on, so both randomizations below are checked by what they wrote.
  f.host.recordWrites = true;
  f.manager.randomizePatchSettings(3);
  EXPECT_TRUE(f.host.writes.empty());

  // One open section: only its parameters change.
  f.P(sectionLockBase(SectionLock::kFXPhaser) + 3)->mValue = 0;
  f.manager.randomizePatchSettings(3);
  std::set<int> written;
  // Only the written indices are compared, not their values.
  for (const auto& [idx, v] : f.host.writes) written.insert(idx);
  std::set<int> phaser;
  for (const char* p : {"kPhaserStages", "kPhaserMix", "kPhaserRate", "kPhaserDepth", "kPhaserFreq", "kPhaserFB",
                        "kPhaserSpread"})
    phaser.insert(Sym(p) + 3);
  // Equality needs all seven phaser parameters of part 3 written and no other index.
  EXPECT_EQ(written, phaser);
}

TEST(Randomizer, TheDelayOwningPart) {
  const struct {
    int model;
    bool delayLocked;
    bool result;
    bool sharedWritten;
  } cases[] = {{3, false, true, true}, {3, true, true, false}, {5, false, false, true}};
  for (const auto& c : cases) {
    CodecFixture f(c.model);
    // Every entry is 3, so a shared parameter reads 3 when written and stays 0 when not.
    for (int i = 0; i < 524; ++i) f.host.table[size_t(i)] = 3;
    // kCopyDelay names part 4 as the delay owner.
    f.Set("kCopyDelay", 4);
    f.P(sectionLockBase(SectionLock::kFXDelay) + 4)->mValue = c.delayLocked ? 1 : 0;
    EXPECT_EQ(f.manager.randomizePatchSettings(4), c.result) << c.model;
    for (const char* p : {"kMultiDelayType", "kMultiDelayTime", "kMultiReverbPreDelay", "kMultiDelayFeedback",
                          "kMultiDelayRate", "kMultiDelayDepth", "kMultiReverbType", "kMultiDelayWaveform",
                          "kMultiReverbDamping", "kMultiDelayColor", "kMultiReverbColor"})
      EXPECT_EQ(f.V(p), c.sharedWritten ? 3 : 0) << p << " model " << c.model;
    // The delay clock is never written, in any case.
    EXPECT_EQ(f.V("kMultiDelayClock"), 0);
    // Another part owns nothing.
    EXPECT_FALSE(f.manager.randomizePatchSettings(2));
  }
}

TEST(Randomizer, ReverbPreDelayViewsFollowTheReducedValue) {
  const struct {
    int v, sr, lr, hall;
  } cases[] = {{95, 73, 54, 27}, {90, 90, 54, 27}, {60, 60, 60, 27}, {53, 53, 53, 53}};
  for (const auto& c : cases) {
    CodecFixture f(5);
    // All four pre-delays get 0..127 with a step of 1, so the main one keeps the entry unchanged.
    for (const char* p : {"kTIRvbPreDly", "kTIRvbPreDlySR", "kTIRvbPreDlyLR", "kTIRvbPreDlyHall"})
      f.P(Sym(p) + 1)->InitDouble(p, 0, 0, 127, 1);
    // The checks below expect entry 337 to come out unchanged as part 1's main pre-delay.
    f.host.table[337] = c.v;
    f.manager.randomizePatchSettings(1);
    EXPECT_EQ(f.V("kTIRvbPreDly", 1), c.v);
    EXPECT_EQ(f.V("kTIRvbPreDlySR", 1), c.sr) << c.v;
    EXPECT_EQ(f.V("kTIRvbPreDlyLR", 1), c.lr) << c.v;
    EXPECT_EQ(f.V("kTIRvbPreDlyHall", 1), c.hall) << c.v;
  }
}

TEST(Randomizer, TheSameSeedGivesTheSameSound) {
  CodecFixture f(5);
  // The seed source is replaced by a constant, so every generator run starts the same way.
  f.manager.mRandomSeed = [] { return 1234u; };
  auto randomize = [&] {
    // The table is regenerated before each randomization, so runs with the same seed start from
    // the same table.
    f.manager.randomGenerator();
    f.manager.randomizePatchSettings(6);
    std::vector<double> values;
    for (int i = 6; i < 10465; i += 16) values.push_back(f.P(i)->mValue);
    return values;
  };
  const std::vector<double> first = randomize();
  // The table of the first run is kept, so later runs cannot change what is checked here.
  const std::vector<int> table = f.host.table;
  EXPECT_EQ(randomize(), first);
  EXPECT_EQ(table.size(), 524u);
  // The last two of the 524 entries stay 0, and the other entries are single bytes.
  EXPECT_EQ(table[522], 0);
  EXPECT_EQ(table[523], 0);
  for (int i = 0; i < 522; ++i) ASSERT_TRUE(table[size_t(i)] >= 0 && table[size_t(i)] < 256);
  // Alternatives with equal ranges get equal values.
  EXPECT_EQ(f.V("kDelayTime", 6), f.V("kReverbPredelay", 6));
  // Another seed, another sound.
  f.manager.mRandomSeed = [] { return 99u; };
  // A different seed must change at least one sampled value.
  EXPECT_NE(randomize(), first);
}

TEST(Randomizer, SecondaryOutBalanceWritesNoOtherIndex) {
  CodecFixture f(3);
  // Every entry is 40, so a kept byte of 40 shows where the value came from.
  for (int i = 0; i < 524; ++i) f.host.table[size_t(i)] = 40;
  f.Set("kEffectsOutput", 6);
  f.Set("kSecondaryOutBal", 9);
  // Randomizing parts 1 and 3 leaves part 0's output and balance and part 1's kSlot1Dest2
  // untouched. The balance byte of each part is stored in mPartBytesKept instead.
  f.manager.randomizePatchSettings(1);
  f.manager.randomizePatchSettings(3);
  EXPECT_EQ(f.V("kEffectsOutput"), 6);
  EXPECT_EQ(f.V("kSecondaryOutBal"), 9);
  EXPECT_EQ(f.V("kSlot1Dest2", 1), 0);
  EXPECT_EQ(f.manager.mPartBytesKept.secondaryOutBalance[1], 40);
  EXPECT_EQ(f.manager.mPartBytesKept.secondaryOutBalance[3], 40);
  f.manager.randomizePatchSettings(0);
  // Only randomizing part 0 writes the balance parameter itself.
  EXPECT_EQ(f.V("kSecondaryOutBal"), 40);
}

}  // namespace
