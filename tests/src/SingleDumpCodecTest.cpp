// The single dump decoder and the two encoders: round trips on both families and layouts, the bytes
// converted on purpose, the model and lock rules, and the faults mended.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DumpTestSupport.h"
#include "LogCapture.h"
#include "MIDIMessageManagerPatch.h"

namespace {

using dumptest::Bytes;
using dumptest::CodecFixture;
using dumptest::SingleDumpOf;
using dumptest::Sym;

// Encodes one part's parameters into a full single dump of the family chosen by ti. It passes the
// manager's mPartBytesKept so that bytes kept on decode (byte 101, for example) can be written
// back.
Bytes Encode(CodecFixture& f, int part, bool ti) {
  return SingleDump::buildPartDump(f.host, part, ti, f.manager.mPartBytesKept);
}

// A dump of non-zero bytes that lie in the ranges of every parameter each byte carries (from the
// device tables), with the bytes converted on purpose at values they keep and the layout bytes
// as the layout has them.
Bytes RoundTripDump(bool ti, int part, bool newLayout) {
  const auto& tables = dumptest::DeviceTables::Get();
  std::map<int, int> b;
  // Covers every data byte from 9 up to 264 (classic) or 521 (TI). Bytes 249..258 are skipped
  // because SingleDumpOf fills them from the name.
  for (int w = 9; w <= (ti ? 521 : 264); ++w) {
    if (w >= 249 && w <= 258) continue;
    // An empty range (hi below lo) is pinned to lo, which keeps the modulo below non-zero.
    auto [lo, hi] = tables.ByteRange(w, ti);
    if (hi < lo) hi = lo;
    // Spreads values over the byte's range. For w = 10 and a range of 0..127: (370 + 11) % 128 =
    // 125, so the byte becomes 125.
    int v = lo + (w * 37 + 11) % (hi - lo + 1);
    // A zero is raised to hi so that the byte is non-zero; only a range whose hi is 0 still gives
    // 0.
    if (v == 0) v = hi;
    b[w] = v;
  }
  b[37] = 0;   // sync on goes back as 127
  // Byte 41 always encodes as 0, so only 0 survives the round trip.
  b[41] = 0;
  auto zero = [&](std::initializer_list<int> ws) {
    for (int w : ws) b[w] = 0;
  };
  if (!ti) {
    // A classic filter link of 2 or more encodes as 2, so 2 is the one value above 1 that comes
    // back unchanged.
    b[13] = 2;   // linked
    b[259] = 2;  // the classic encoder writes the link there too
    // With send type 1 the encoder writes the delay feedback into byte 124; a reverb send type
    // would write 0 there.
    b[121] = 1;  // a delay: byte 124 is the delay's feedback
    // These classic bytes encode as 0 whatever was decoded, and byte 190 always encodes as 0x40,
    // as the conversion cases show.
    zero({59, 112, 113, 120, 152});
    b[190] = 0x40;
    // Any non-zero layout byte in a classic dump sets the old-layout flag, so the new-layout case
    // must clear them all.
    if (newLayout) zero({101, 106, 107, 108, 109, 110, 111});
  } else {
    // On TI, bytes 78 and 90 turn 1 into 127 and byte 266 always encodes as 0, so these start at
    // 0.
    zero({78, 90, 266});
    b[259] = 2;
    // The encoder picks a pre-delay view by reverb type, and each view has its own ceiling; a
    // value under every ceiling returns whichever view is chosen.
    b[273] = std::min(b[273], 53);  // every pre-delay view holds it
    // Each layout clears the other layout's places. A new-layout byte that is set in an old-layout
    // dump turns the flag back to 0, as the layout cases show.
    if (newLayout) zero({47, 101, 106, 107, 108, 109, 110, 111, 138});
    else zero({59, 112, 152, 514, 515, 516, 517, 518, 519});
  }
  return SingleDumpOf(ti, part, b, "Round Trip", 3);
}

struct RoundTripCase {
  int model;
  bool newLayout;
  int part;
};

class SingleDumpRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Models 5 and up are TI. The device ID is set both on the host and in kDeviceID so that the
// encoded header matches the dump's.
TEST_P(SingleDumpRoundTrip, DecodesAndEncodesToTheSameBytes) {
  const RoundTripCase c = GetParam();
  const bool ti = c.model >= 5;
  CodecFixture f(c.model);
  f.host.device = 3;
  f.Set("kDeviceID", 3);
  const Bytes dump = RoundTripDump(ti, c.part, c.newLayout);
  f.Decode(dump);
  EXPECT_EQ(f.V("kDefineTIOS", c.part), c.newLayout ? 0.0 : 1.0);
  const Bytes out = Encode(f, c.part, ti);
  ASSERT_EQ(out.size(), dump.size());
  // Compares byte by byte so that a failure names the index of each byte that changed.
  for (size_t w = 0; w < dump.size(); ++w) EXPECT_EQ(int(out[w]), int(dump[w])) << "byte " << w;
}

// Covers a classic and a TI model in each layout, plus the last part, 15, on model 6.
INSTANTIATE_TEST_SUITE_P(BothFamiliesAndLayouts, SingleDumpRoundTrip,
                         ::testing::Values(RoundTripCase{3, false, 5}, RoundTripCase{3, true, 0},
                                           RoundTripCase{5, false, 5}, RoundTripCase{5, true, 0},
                                           RoundTripCase{6, false, 15}));

// Bytes that come back other than they went: decoded on the model, encoded by the model's encoder.
struct Conversion {
  const char* what;
  int model;
  bool tiDump;
  std::map<int, int> others;
  int wire, in, out;
};

TEST(SingleDumpCodec, BytesConvertedOnPurpose) {
  // Each case is: label, model, dump family, extra bytes, the byte under test, its value in the
  // dump, and the byte the encoder writes back.
  const std::vector<Conversion> cases = {
      {"classic filter link from 2", 3, false, {}, 13, 5, 2},
      {"classic filter link below 2", 3, false, {}, 13, 1, 0},
      {"TI foot controller", 5, true, {}, 13, 5, 5},
      {"sync on, classic", 3, false, {}, 37, 1, 127},
      {"sync on, TI", 5, true, {}, 37, 1, 127},
      {"LFO 1 envelope mode on TI", 5, true, {}, 78, 1, 127},
      {"LFO 2 envelope mode on TI", 5, true, {}, 90, 1, 127},
      {"LFO 1 envelope mode on classic", 3, false, {}, 78, 1, 1},
      {"filter 1 mode on model 0", 0, false, {}, 60, 5, 0},
      {"filter 1 mode on model 2", 2, false, {}, 60, 5, 0},
      {"filter 1 mode on model 3", 3, false, {}, 60, 5, 5},
      {"unison above model 0's cap", 0, false, {}, 106, 15, 12},
      {"unison on model 1", 1, false, {}, 106, 15, 15},
      {"send type on model 0", 0, false, {}, 121, 5, 1},
      {"TI send type 0", 5, true, {}, 121, 0, 1},
      {"TI filter link below 2", 5, true, {}, 259, 1, 0},
      {"TI filter link from 2", 5, true, {}, 259, 3, 2},
      {"TI reverb mode 0", 5, true, {}, 267, 0, 1},
      {"delay feedback in reverb mode", 3, false, {{121, 3}}, 124, 50, 0},
      {"pre-delay, small room", 5, true, {{269, 1}}, 273, 92, 73},
      {"pre-delay, large room", 5, true, {{269, 2}}, 273, 80, 54},
      {"pre-delay, hall", 5, true, {{269, 3}}, 273, 60, 27},
      {"pre-delay, ambience", 5, true, {{269, 0}}, 273, 92, 92},
      {"byte 41", 3, false, {}, 41, 9, 0},
      {"byte 266 on TI", 5, true, {}, 266, 9, 0},
      {"ring modulation's second place on classic", 3, false, {}, 59, 9, 0},
      {"chorus mode on classic", 3, false, {}, 112, 3, 0},
      {"chorus cross-over on classic", 3, false, {}, 120, 3, 0},
      {"soft knob 3 on classic", 3, false, {}, 190, 9, 0x40},
      {"TI arpeggiator mode's second place on classic", 3, false, {}, 152, 5, 0},
      {"ring modulation in the new layout", 5, true, {}, 47, 5, 0},
      {"arpeggiator mode's second place in the old layout", 5, true, {{101, 1}}, 152, 5, 0},
  };
  // Each case sets only the byte under test (plus any extras) on part 2, decodes it, encodes part
  // 2 with the model's own encoder and reads the same byte. For example, "classic filter link from
  // 2" goes 5 → 2.
  for (const Conversion& c : cases) {
    CodecFixture f(c.model);
    std::map<int, int> bytes = c.others;
    bytes[c.wire] = c.in;
    f.Decode(SingleDumpOf(c.tiDump, 2, bytes));
    EXPECT_EQ(int(Encode(f, 2, c.model >= 5)[size_t(c.wire)]), c.out) << c.what;
  }
}

// Unison byte 106 holds 15. Model 0 caps it to 12, models 1 and 4 keep 15, and the TI models 5 and
// 6 cap kTIUnisonVoices to 8.
TEST(SingleDumpCodec, UnisonCapsByModel) {
  const struct {
    int model;
    int out;
  } cases[] = {{0, 12}, {1, 15}, {4, 15}, {5, 8}, {6, 8}};
  for (const auto& c : cases) {
    CodecFixture f(c.model);
    for (const char* p : {"kUnisonMode", "kTIUnisonVoices"})
      for (int part = 0; part < 16; ++part) f.P(Sym(p) + part)->mMax = 127;
    f.Decode(SingleDumpOf(c.model >= 5, 0, {{106, 15}}));
    EXPECT_EQ(f.V(c.model >= 5 ? "kTIUnisonVoices" : "kUnisonMode"), c.out) << "model " << c.model;
  }
}

// Byte 273 feeds all four pre-delay views. kTIRvbPreDly keeps the raw value, while each room view
// cuts it to its own ceiling: 100 becomes 73, 54 and 27, and 40 passes all of them.
TEST(SingleDumpCodec, ReverbPreDelayViews) {
  const struct {
    int in, sr, lr, hall;
  } cases[] = {{100, 73, 54, 27}, {80, 80, 54, 27}, {60, 60, 60, 27}, {40, 40, 40, 40}};
  for (const auto& c : cases) {
    CodecFixture f(5);
    for (const char* p : {"kTIRvbPreDly", "kTIRvbPreDlySR", "kTIRvbPreDlyLR", "kTIRvbPreDlyHall"})
      f.P(Sym(p))->mMax = 127;
    f.Decode(SingleDumpOf(true, 0, {{273, c.in}}));
    EXPECT_EQ(f.V("kTIRvbPreDly"), c.in);
    EXPECT_EQ(f.V("kTIRvbPreDlySR"), c.sr) << c.in;
    EXPECT_EQ(f.V("kTIRvbPreDlyLR"), c.lr) << c.in;
    EXPECT_EQ(f.V("kTIRvbPreDlyHall"), c.hall) << c.in;
  }
}

TEST(SingleDumpCodec, RingModulationTakesItsSecondPlaceOnlyWhenTheFirstIsEmpty) {
  const struct {
    int b47, b59, ringMod;
  } cases[] = {{5, 9, 5}, {0, 9, 9}, {0, 0, 0}};
  for (const auto& c : cases) {
    CodecFixture f(5);
    // The prior 77 shows that the parameter is overwritten even when both places are 0.
    f.Set("kTIOscRingMod", 77);
    f.Decode(SingleDumpOf(true, 0, {{47, c.b47}, {59, c.b59}}));
    EXPECT_EQ(f.V("kTIOscRingMod"), c.ringMod) << c.b47 << "/" << c.b59;
  }
}

// A classic dump on a TI model. Send types 3 and 4 fill the reverb parameters, and the other types
// fill the delay ones. Types 5 and 0 set kTISendType to 1 and type 7 sets it to 3, while the rest
// leave the preset 9 alone; kTIDelayMode is cleared to 0 in every case.
TEST(SingleDumpCodec, ClassicDumpOnTIModelRoutesEffectBytesBySendType) {
  const struct {
    int sendType;
    bool reverb;
    int tiSendType;  // -1: unchanged
  } cases[] = {{3, true, -1}, {4, true, -1}, {5, false, 1}, {1, false, -1}, {0, false, 1}, {7, false, 3}};
  for (const auto& c : cases) {
    CodecFixture f(5);
    f.Set("kTISendType", 9, 1);
    f.Set("kTIDelayMode", 2, 1);
    // Every effect byte is non-zero, so the "!= 0" checks below show which block, reverb or delay,
    // took the bytes.
    f.Decode(SingleDumpOf(false, 1, {{121, c.sendType}, {122, 11}, {123, 12}, {124, 13}, {125, 14}, {126, 2},
                                     {127, 16}, {128, 17}, {157, 8}}));
    const std::string why = "send type " + std::to_string(c.sendType);
    EXPECT_EQ(f.V("kSendType", 1), c.sendType) << why;
    EXPECT_EQ(f.V("kTIDelayMode", 1), 0) << why;
    EXPECT_EQ(f.V("kTISendType", 1), c.tiSendType < 0 ? 9 : c.tiSendType) << why;
    EXPECT_EQ(f.V("kDelayFeedback", 1), 13) << why;  // 124 always goes to the delay
    const std::vector<std::pair<const char*, const char*>> pairs = {
        {"kTIRvbSend", "kEffectSend"}, {"kTIRvbPreDly", "kDelayTime"}, {"kTIRvbTime", "kDelayRate"},
        {"kTIRvbType", "kDelayDepth"}, {"kTIRvbDamping", "kDelayWaveform"}, {"kTIRvbColor", "kDelayColor"},
        {"kTIRvbClock", "kDelayClock"}};
    for (const auto& [reverb, delay] : pairs) {
      EXPECT_EQ(f.V(reverb, 1) != 0, c.reverb) << why << " " << reverb;
      EXPECT_EQ(f.V(delay, 1) != 0, !c.reverb) << why << " " << delay;
    }
  }
}

// kCopyDelay names the part that owns the shared delay. Only a dump for that part (4) fills the
// multi delay and reverb parameters; owner 6 leaves them all at 0.
TEST(SingleDumpCodec, SharedDelayCopiesOnlyForTheDelayOwningPartOnClassicModels) {
  for (int owner : {4, 6}) {
    CodecFixture f(3);
    f.Set("kCopyDelay", owner);
    f.Decode(SingleDumpOf(false, 4, {{121, 2}, {123, 20}, {124, 21}, {125, 22}, {126, 3}, {127, 4}, {128, 25}}));
    const bool copies = owner == 4;
    // One byte feeds a delay parameter and its reverb counterpart: byte 123 gives both delay time
    // and reverb pre-delay, and 126 gives both delay depth and reverb type.
    const std::vector<std::pair<const char*, int>> expected = {
        {"kMultiDelayType", 2},   {"kMultiDelayTime", 20},    {"kMultiReverbPreDelay", 20},
        {"kMultiDelayFeedback", 21}, {"kMultiDelayRate", 22}, {"kMultiDelayDepth", 3},
        {"kMultiReverbType", 3},  {"kMultiDelayWaveform", 4}, {"kMultiReverbDamping", 4},
        {"kMultiDelayColor", 25}, {"kMultiReverbColor", 25}};
    for (const auto& [p, v] : expected) EXPECT_EQ(f.V(p), copies ? v : 0) << p << " owner " << owner;
  }
}

TEST(SingleDumpCodec, LayoutFlagByModelDumpAndLayoutBytes) {
  const struct {
    const char* what;
    int model;
    bool tiDump;
    std::map<int, int> bytes;
    double defineTIOS;
  } cases[] = {
      {"classic dump, layout bytes all 0", 3, false, {}, 0},
      {"classic dump, byte 101 set", 3, false, {{101, 1}}, 1},
      {"classic dump on a TI model, byte 108 set", 5, false, {{108, 1}}, 0},
      {"TI dump, all 0", 5, true, {}, 0},
      {"TI dump, byte 111 set", 5, true, {{111, 1}}, 1},
      {"TI dump, byte 106 set", 5, true, {{106, 1}}, 1},
      {"TI dump, old bytes and a new one", 5, true, {{101, 1}, {518, 1}}, 0},
      {"TI dump, old bytes and byte 514", 5, true, {{107, 3}, {514, 2}}, 0},
      {"classic dump on a TI model, all 0", 5, false, {}, 0},
  };
  for (const auto& c : cases) {
    CodecFixture f(c.model);
    // The preset 55 on part 7 proves that every case overwrites the flag, including the cases that
    // decode to 0.
    f.Set("kDefineTIOS", 55, 7);
    f.Decode(SingleDumpOf(c.tiDump, 7, c.bytes));
    EXPECT_EQ(f.V("kDefineTIOS", 7), c.defineTIOS) << c.what;
  }
}

TEST(SingleDumpCodec, ALockedPartChangesNothingButCompletesTheReply) {
  CodecFixture f(5);
  // Part 2 is both the edited part and the locked one.
  f.host.edited = 2;
  f.Set("kSectionLockPart", 1, 2);
  f.Set("kModWheel", 7, 2);
  f.manager.mReplyComplete = false;
  f.Decode(SingleDumpOf(true, 2, {{10, 99}, {26, 40}}, "Locked"));
  EXPECT_TRUE(f.manager.mReplyComplete);
  EXPECT_EQ(f.V("kModWheel", 2), 7);
  // The host's name slots are indexed by part + 1, so slot 3 is part 2, and it keeps its init
  // name.
  EXPECT_EQ(f.host.names[3], "- INIT -");
  EXPECT_TRUE(f.host.shown.empty());
}

TEST(SingleDumpCodec, ALockedSectionKeepsItsBytesButStillDecidesTheLayout) {
  CodecFixture f(5);
  f.Set("kSectionLockOscCommon", 1);
  f.Set("kTIUnisonDetune", 9);
  f.Set("kTIUnisonVoices", 4);
  f.Decode(SingleDumpOf(true, 0, {{107, 30}, {514, 3}, {10, 12}}));
  EXPECT_EQ(f.V("kTIUnisonDetune"), 9);
  EXPECT_EQ(f.V("kTIUnisonVoices"), 4);
  EXPECT_EQ(f.V("kModWheel"), 12);
  // Byte 107 marked the old layout; the locked 514 does not count for the new one.
  EXPECT_EQ(f.V("kDefineTIOS"), 1);
}

TEST(SingleDumpCodec, NameAndCategoriesOfTheEditedPart) {
  CodecFixture f(3);
  f.host.edited = 4;
  f.host.lists["categoryList"] = {"Off", "Lead", "Bass", "Pad"};
  // The name holds a NUL at its third byte. The parameter display stops there ("Ab"), while the
  // host's name slot keeps all ten bytes.
  f.Decode(SingleDumpOf(false, 4, {{260, 2}, {261, 3}}, std::string("Ab\0defghij", 10)));
  EXPECT_STREQ(f.P(Sym("kPatchName") + 4)->GetDisplayText(0), "Ab");
  EXPECT_EQ(f.host.names[5], std::string("Ab\0defghij", 10));
  EXPECT_EQ(f.host.shown["patch"], "Ab");
  // Category bytes index the host's categoryList, so 2 and 3 give "Bass" and "Pad".
  EXPECT_EQ(f.host.shown["categ1"], "Bass");
  EXPECT_EQ(f.host.shown["categ2"], "Pad");
  EXPECT_GE(f.host.librarianRedraws, 1);

  // Another part: no display changes.
  f.host.shown.clear();
  f.Decode(SingleDumpOf(false, 5, {{260, 1}}));
  EXPECT_TRUE(f.host.shown.empty());
}

TEST(SingleDumpCodec, ACategoryBeyondTheListOrAMissingListShowsNothing) {
  CodecFixture f(5);
  f.host.lists["categoryList"] = {"Off", "Lead"};
  // The second category, 9, lies past the end of the two-entry list, so it shows empty. Once the
  // list is removed, both categories show empty.
  f.Decode(SingleDumpOf(true, 0, {{260, 1}, {261, 9}}));
  EXPECT_EQ(f.host.shown["categ1"], "Lead");
  EXPECT_EQ(f.host.shown["categ2"], "");
  f.host.lists.clear();
  f.Decode(SingleDumpOf(true, 0, {{260, 1}, {261, 1}}));
  EXPECT_EQ(f.host.shown["categ1"], "");
  EXPECT_EQ(f.host.shown["categ2"], "");
}

TEST(SingleDumpCodec, OtherMessagesAreLeftAlone) {
  CodecFixture f(3);
  f.manager.mReplyComplete = true;
  Bytes stored = SingleDumpOf(false, 0, {{10, 5}});
  // The decoder takes only edit-buffer dumps of full length. Both messages leave the mod wheel at
  // 0 and the reply flag as it was.
  stored[7] = 1;  // a stored program, not an edit buffer
  const Bytes shortDump(200, 0x10);
  for (const Bytes& m : {stored, shortDump}) f.Decode(m);
  EXPECT_EQ(f.V("kModWheel"), 0);
  EXPECT_TRUE(f.manager.mReplyComplete);
}

// ---- Encoders -------------------------------------------------------------------------------

TEST(SingleDumpEncoders, ClassicEffectBytesFollowTheSendType) {
  // Send type 3 selects the reverb views, and 1 and 6 select the delay ones.
  for (int sendType : {1, 3, 6}) {
    CodecFixture f(3);
    f.Set("kSendType", sendType);
    const std::vector<std::tuple<int, const char*, const char*>> bytes = {
        {122, "kEffectSend", "kEffectSend"}, {123, "kDelayTime", "kReverbPredelay"},
        {125, "kDelayRate", "kReverbDecay"}, {126, "kDelayDepth", "kReverbType"},
        {127, "kDelayWaveform", "kReverbDamping"}, {128, "kDelayColor", "kReverbColor"},
        {157, "kDelayClock", "kReverbClock"}};
    int v = 1;
    for (const auto& [w, delay, reverb] : bytes) {
      f.Set(delay, v);
      // Each reverb value gets 40 added to differ from its delay twin, or falls to 0 where that
      // would exceed the parameter's maximum.
      if (std::string(reverb) != delay) f.Set(reverb, v + 40 > f.P(Sym(reverb))->mMax ? 0 : v + 40);
      ++v;
    }
    f.Set("kDelayFeedback", 60);
    const Bytes out = Encode(f, 0, false);
    const bool reverb = sendType == 3;
    for (const auto& [w, delay, reverb_] : bytes) {
      const char* expected = reverb ? reverb_ : delay;
      EXPECT_EQ(out[size_t(w)], int(f.V(expected))) << "byte " << w << " send type " << sendType;
    }
    // In reverb mode byte 124 carries no feedback and is written as 0.
    EXPECT_EQ(out[124], reverb ? 0 : 60) << "send type " << sendType;
  }
}

TEST(SingleDumpEncoders, TIChoosesViewsByModeAndType) {
  struct Case {
    const char* mode;
    int modeValue;
    int wire;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"kOsc1Mode", 0, 27, "kOscillator1PW"},  {"kOsc1Mode", 1, 27, "kOsc1LocalD"},
      {"kOsc1Mode", 2, 27, "kOsc1PulseWidth"}, {"kOsc1Mode", 0, 28, "kOscillator1Wave"},
      {"kOsc1Mode", 3, 28, "kOsc1Wavetable"},  {"kOsc2Mode", 1, 32, "kOsc2LocalD"},
      {"kOsc2Mode", 0, 33, "kOscillator2Wave"}, {"kFilterBType", 4, 289, "kFilterBShpL"},
      {"kFilterBType", 5, 289, "kFilterBTypeKnob"}, {"kFilterBType", 8, 290, "kFilterBShpR"},
      {"kFilterBType", 9, 290, "kFilterBSlope"}, {"kTIRvbType", 0, 273, "kTIRvbPreDly"},
      {"kTIRvbType", 2, 273, "kTIRvbPreDlyLR"}, {"kTIRvbType", 3, 273, "kTIRvbPreDlyHall"},
  };
  for (const Case& c : cases) {
    CodecFixture f(5);
    // Every view gets its own value from 10 upwards, so the encoded byte shows which view the mode
    // or type selected.
    int v = 10;
    for (const char* p : {"kOscillator1PW", "kOsc1LocalD", "kOsc1PulseWidth", "kOscillator1Wave", "kOsc1Wavetable",
                          "kOsc2LocalD", "kOscillator2Wave", "kOsc2Wavetable", "kOscillator2PW", "kOsc2PulseWidth",
                          "kFilterBShpL", "kFilterBPoles", "kFilterBTypeKnob", "kFilterBShpR", "kFilterBSlope",
                          "kTIRvbPreDly", "kTIRvbPreDlySR", "kTIRvbPreDlyLR", "kTIRvbPreDlyHall"})
      f.Set(p, v++);
    f.Set(c.mode, c.modeValue);
    EXPECT_EQ(Encode(f, 0, true)[size_t(c.wire)], int(f.V(c.expected))) << c.mode << " " << c.modeValue;
  }
  CodecFixture f(5);
  f.Set("kTIRvbType", 7);
  // A reverb type outside the listed views writes 0x01 to byte 273.
  EXPECT_EQ(Encode(f, 0, true)[273], 0x01);
}

TEST(SingleDumpEncoders, TILayoutFlagChoosesOldOrNewPlaces) {
  // A flag of 1 writes each value to its old place and 0 to its new place; a flag of 0 does the
  // reverse.
  for (int define : {1, 0}) {
    CodecFixture f(5);
    f.Set("kDefineTIOS", define);
    f.Set("kTIUnisonVoices", 5);
    f.Set("kTIInputList", 2);
    f.Set("kChorusMode", 3);
    f.Set("kTIOscRingMod", 44);
    f.Set("kArpModeTI", 6);
    const Bytes out = Encode(f, 0, true);
    const bool old = define != 0;
    EXPECT_EQ(out[106], old ? 5 : 0);
    EXPECT_EQ(out[514], old ? 0 : 5);
    EXPECT_EQ(out[111], old ? 2 : 0);
    EXPECT_EQ(out[519], old ? 0 : 2);
    EXPECT_EQ(out[112], old ? 0 : 3);
    EXPECT_EQ(out[47], old ? 44 : 0);
    EXPECT_EQ(out[59], old ? 0 : 44);
    EXPECT_EQ(out[138], old ? 6 : 0);
    EXPECT_EQ(out[152], old ? 0 : 6);
  }
}

TEST(SingleDumpEncoders, NameTailAndChecksums) {
  for (bool ti : {false, true}) {
    CodecFixture f(ti ? 5 : 3);
    f.P(Sym("kPatchName") + 1)->SetDisplayText(0, "Bass");
    f.Set("kMDB30", 99, 1);
    const Bytes out = Encode(f, 1, ti);
    EXPECT_EQ(std::string(out.begin() + 249, out.begin() + 259), ti ? "Bassy     " : "Bass      ");
    // The classic checksum covers bytes 5..264 and goes in byte 265. A TI dump adds a second
    // checksum over 5..521 in byte 522.
    EXPECT_EQ(out[265], VirusProtocol::checksumOver(out.data(), int(out.size()), 5, 264));
    if (ti) {
      EXPECT_EQ(out[522], VirusProtocol::checksumOver(out.data(), int(out.size()), 5, 521));
    }
    EXPECT_EQ(out.back(), 0xF7);
    // Byte 8 carries the part number.
    EXPECT_EQ(out[8], 1);
    // A name of more than ten characters is cut.
    f.P(Sym("kPatchName") + 1)->SetDisplayText(0, "Twelve chars");
    const Bytes longName = Encode(f, 1, ti);
    // Names are padded with spaces to ten characters, and longer names are cut to ten.
    EXPECT_EQ(std::string(longName.begin() + 249, longName.begin() + 259), "Twelve cha");
  }
}

// ---- Faults mended ----------------------------------------------------------------------------

TEST(SingleDumpFaults, APartByteOf16OrMoreIsIgnoredWithALogLine) {
  CodecFixture f(5);
  testsupport::LogCapture log;
  f.manager.mReplyComplete = false;
  // Part 16's "kModWheel" would be kBreathControl of part 0.
  f.Decode(SingleDumpOf(true, 16, {{10, 55}}, "Nowhere"));
  // Part 16's mod wheel byte is ignored, so part 0's breath control stays at 0.
  EXPECT_EQ(f.V("kBreathControl"), 0);
  // A rejected dump neither completes the reply nor redraws the librarian.
  EXPECT_FALSE(f.manager.mReplyComplete);
  EXPECT_EQ(f.host.librarianRedraws, 0);
  EXPECT_TRUE(log.Contains("part byte is 16"));
}

TEST(SingleDumpFaults, SecondaryOutBalanceIsKeptPerPart) {
  // kSecondaryOutBal is one index; base + part would be kEffectsOutput for part 1 and the
  // kSlot1Dest2 block for parts 2 and up.
  CodecFixture f(5);
  // A known value in kEffectsOutput reveals any stray write made through base + part.
  f.Set("kEffectsOutput", 6);
  f.Decode(SingleDumpOf(true, 1, {{195, 55}}));
  f.Decode(SingleDumpOf(true, 3, {{195, 77}}));
  f.Decode(SingleDumpOf(true, 0, {{195, 21}}));
  EXPECT_EQ(f.V("kEffectsOutput"), 6);
  EXPECT_EQ(f.V("kSlot1Dest2", 1), 0);
  EXPECT_EQ(f.V("kSecondaryOutBal"), 21);
  // Each part's balance is kept separately, so each encode returns the byte that part's own dump
  // carried.
  EXPECT_EQ(Encode(f, 1, true)[195], 55);
  EXPECT_EQ(Encode(f, 3, true)[195], 77);
  EXPECT_EQ(Encode(f, 0, true)[195], 21);
  EXPECT_EQ(Encode(f, 4, false)[195], initPatchClassic[195]);  // never read: the init sound's
}

TEST(SingleDumpFaults, ArpeggiatorModeSeenCountsForOneDumpOnly) {
  CodecFixture f(5);
  // The first dump, in the old layout with byte 138 set, must not change how the next dump, in the
  // new layout, reads byte 152 for part 1.
  f.Decode(SingleDumpOf(true, 0, {{101, 1}, {138, 3}}));  // old layout, byte 138 set
  f.Decode(SingleDumpOf(true, 1, {{152, 5}}));            // new layout
  EXPECT_EQ(f.V("kArpModeTI", 1), 5);
  EXPECT_EQ(Encode(f, 1, true)[152], 5);
}

TEST(SingleDumpFaults, Byte101IsKeptAndSentBack) {
  for (bool ti : {false, true}) {
    CodecFixture f(ti ? 5 : 3);
    f.Decode(SingleDumpOf(ti, 2, {{101, 0x22}}));
    // Byte 101 is kept in kTIosDefine on both families and written back as it came.
    EXPECT_EQ(f.V("kTIosDefine", 2), 0x22);
    EXPECT_EQ(Encode(f, 2, ti)[101], 0x22);
  }
}

TEST(SingleDumpFaults, EveryByteIsADataByte) {
  for (bool ti : {false, true}) {
    CodecFixture f(ti ? 5 : 3);
    for (const char* p : {"kModWheel", "kTIosDefine", "kMDB0", "kCateg1"}) {
      // With the maximum raised, 200 reaches the encoder. It is clamped to 127, and the -5 below
      // is clamped to 0.
      f.P(Sym(p))->mMax = 1000;
      f.Set(p, 200);
    }
    f.Set("kBreathControl", -5);
    f.P(Sym("kPatchName"))->SetDisplayText(0, "Caf\xE9 \xFF");
    const Bytes out = Encode(f, 0, ti);
    // Every byte between F0 and F7 must stay below 0x80.
    for (size_t i = 1; i + 1 < out.size(); ++i) EXPECT_LT(out[i], 0x80) << "byte " << i;
    EXPECT_EQ(out[10], 127);
    EXPECT_EQ(out[11], 0);
    // Name characters at 0x80 or above are written as spaces, so "Caf\xE9 \xFF" becomes "Caf"
    // followed by three spaces.
    EXPECT_EQ(std::string(out.begin() + 249, out.begin() + 255), "Caf   ");
  }
}

TEST(SingleDumpFaults, AKnobValueARoundingErrorBelowAWholeNumberIsSentAsThatNumber) {
  CodecFixture f(3);
  // A knob of 0 to 22 stores 15 as 14.999999999999998 through its normalised value.
  f.P(Sym("kModWheel"))->InitDouble("knob", 0, 0, 22, 1);
  f.Decode(SingleDumpOf(false, 0, {{10, 15}}));
  // The encoder must round the near-whole value to 15 instead of truncating it to 14.
  EXPECT_EQ(Encode(f, 0, false)[10], 15);
}

TEST(SingleDumpFaults, VocoderViewsSitOnTheDevicesBytes) {
  CodecFixture f(5);
  // The vocoder views read the same device bytes as other parameters: bytes 53, 54 and 65 also
  // give kFilter1EnvAmnt, kFilter2EnvAmnt and kFilterES.
  f.Decode(SingleDumpOf(true, 0, {{49, 11}, {50, 12}, {51, 13}, {52, 14}, {53, 15}, {54, 16}, {55, 17},
                                  {56, 18}, {65, 19}, {66, 20}}));
  const std::vector<std::pair<const char*, int>> expected = {
      {"kVocCarFreq", 11}, {"kVocModOffset", 12}, {"kVocCarQFac", 13}, {"kVocModQFac", 14},
      {"kVocCarSprd", 17}, {"kVocModSprd", 18},   {"kVocSpecBalance", 20}, {"kFilter1EnvAmnt", 15},
      {"kFilter2EnvAmnt", 16}, {"kFilterES", 19}};
  for (const auto& [p, v] : expected) EXPECT_EQ(f.V(p), v) << p;
}

TEST(SingleDumpFaults, ClassicFilterLinkOfTheSystemsOwnDumpReadsBackLinked) {
  CodecFixture f(3);
  f.Set("kFilter1n2AdjLink", 1);
  // A linked classic filter encodes as 2, and decoding that 2 on the same model gives back 1.
  const Bytes out = Encode(f, 0, false);
  EXPECT_EQ(out[13], 2);
  f.Set("kFilter1n2AdjLink", 0);
  f.Decode(out);
  EXPECT_EQ(f.V("kFilter1n2AdjLink"), 1);
}

TEST(SingleDumpFaults, RawBytesKeepTheirValuesOnAFreshPanel) {
  // No control made these parameters: their range is the decoders' 0..127, not 0..1.
  CodecFixture f(5);
  // Byte 9 is the first data byte, 101 is the kept layout byte and 520 is a TI byte; each keeps
  // 87, where a 0..1 range would have clamped it.
  f.Decode(SingleDumpOf(true, 0, {{9, 87}, {101, 87}, {520, 87}}));
  EXPECT_EQ(f.V("kMDB0"), 87);
  EXPECT_EQ(f.V("kTIosDefine"), 87);
  EXPECT_EQ(f.V("kMDB115"), 87);
  EXPECT_EQ(f.P(Sym("kDefineTIOS"))->mMax, 127);
}

}  // namespace
