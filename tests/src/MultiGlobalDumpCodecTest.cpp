// The multi dump and the global dump: decoders, the dumps the pushes and job 2 build, the kept
// bytes and the decisions on points left open.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "DumpTestSupport.h"
#include "MIDIMessageManagerGlobal.h"
#include "MIDIMessageManagerMulti.h"

namespace {

using dumptest::Bytes;
using dumptest::CodecFixture;
using dumptest::Sym;

// A multi dump from the template with the given bytes and a correct checksum.
Bytes MultiDumpOf(const std::map<int, int>& bytes, const std::string& name = "Multi Name") {
  // Copies the template, then writes the name into bytes 13 to 22, cut at ten characters and
  // padded with spaces. Next it applies each index/value override and rewrites the checksums last,
  // so a decoder sees a consistent dump; setting bytes after the checksum would leave it stale.
  const auto& t = MultiDump::dumpTemplate();
  Bytes m(t.begin(), t.end());
  for (int i = 0; i < 10; ++i) m[size_t(13 + i)] = i < int(name.size()) ? uint8_t(name[size_t(i)]) : ' ';
  for (const auto& [w, v] : bytes) m[size_t(w)] = uint8_t(v);
  VirusProtocol::writeChecksums(m);
  return m;
}

// Same as MultiDumpOf without a name field. The overrides go in first and the checksums are
// recomputed after them.
Bytes GlobalDumpOf(const std::map<int, int>& bytes) {
  const auto& t = GlobalDump::dumpTemplate();
  Bytes m(t.begin(), t.end());
  for (const auto& [w, v] : bytes) m[size_t(w)] = uint8_t(v);
  VirusProtocol::writeChecksums(m);
  return m;
}

// Builds through the manager's mMultiBytesKept, so bytes an earlier decode stored go back out;
// classicPush picks the classic layout over the TI one.
Bytes BuildMulti(CodecFixture& f, bool classicPush, std::string* name = nullptr) {
  return MultiDump::buildMultiDump(f.host, classicPush, f.host.tempo, f.manager.mMultiBytesKept, name);
}

// ---- Multi ------------------------------------------------------------------------------------

TEST(MultiDump, TheTemplateIsTheDevicesMulti) {
  // The builders start from this template, so later expectations lean on these bytes, e.g. the
  // 0x3C at byte 26 that the TI push keeps and the 0x40 at byte 121.
  const auto& t = MultiDump::dumpTemplate();
  const Bytes head = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x11, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), t.begin()));
  EXPECT_EQ(t[24], 0x40);
  EXPECT_EQ(t[26], 0x3C);
  EXPECT_EQ(t[57 + 9], 9);
  EXPECT_EQ(t[105], 0x7F);
  EXPECT_EQ(t[121], 0x40);
  EXPECT_EQ(t[185], 0x01);
  EXPECT_EQ(t[217 + 15], 0x46);
  EXPECT_EQ(t[249], 0x47);
  EXPECT_EQ(t[266], 0xF7);
}

TEST(MultiDump, NamesAreCutToTenAndPaddedWithSpaces) {
  const struct {
    std::string text;
    std::string bytes;
  } cases[] = {{"Pad", "Pad       "}, {"Fourteen chars", "Fourteen c"}, {"", "          "}};
  // A short name is padded, a long one cut after ten characters, and an empty one gives ten
  // spaces. The name out-parameter always gets the full text unchanged.
  for (const auto& c : cases) {
    CodecFixture f(3);
    f.P(Sym("kMultiName"))->SetDisplayText(0, c.text.c_str());
    std::string name;
    const Bytes out = BuildMulti(f, true, &name);
    EXPECT_EQ(std::string(out.begin() + 13, out.begin() + 23), c.bytes);
    EXPECT_EQ(name, c.text);
  }
}

TEST(MultiDump, ClassicSharedEffectSources) {
  const struct {
    const char* what;
    int copyDelay, multiType, partSendType;
    int b25, b26, b27, b28, b31;
  } cases[] = {
      {"multi delay", 0, 1, 0, 1, 20, 21, 22, 5},
      {"multi reverb", 0, 3, 0, 3, 30, 0, 32, 5},
      {"part 2's delay", 2, 3, 6, 6, 40, 41, 42, 5},
      {"part 2's reverb", 2, 1, 4, 4, 50, 0, 52, 5},
  };
  // With copyDelay 0, byte 25 comes from the multi delay type and bytes 26 to 28 from the multi
  // values. With 2 they come from part 2's send type and values. Reverb cases leave byte 27 at 0,
  // and byte 31 is the effects output 5 in every case.
  for (const auto& c : cases) {
    CodecFixture f(3);
    f.Set("kCopyDelay", c.copyDelay);
    f.Set("kMultiDelayType", c.multiType);
    f.Set("kEffectsOutput", 5);
    f.Set("kMultiDelayTime", 20);
    f.Set("kMultiDelayFeedback", 21);
    f.Set("kMultiDelayRate", 22);
    f.Set("kMultiReverbPreDelay", 30);
    f.Set("kMultiReverbDecay", 32);
    f.Set("kSendType", c.partSendType, 2);
    f.Set("kDelayTime", 40, 2);
    f.Set("kDelayFeedback", 41, 2);
    f.Set("kDelayRate", 42, 2);
    f.Set("kReverbPredelay", 50, 2);
    f.Set("kReverbDecay", 52, 2);
    const Bytes out = BuildMulti(f, true);
    EXPECT_EQ(out[25], c.b25) << c.what;
    EXPECT_EQ(out[26], c.b26) << c.what;
    EXPECT_EQ(out[27], c.b27) << c.what;
    EXPECT_EQ(out[28], c.b28) << c.what;
    EXPECT_EQ(out[31], c.b31) << c.what;
    // The TI push keeps the template there.
    EXPECT_EQ(BuildMulti(f, false)[26], 0x3C) << c.what;
  }
}

// With the override on, the built tempo byte comes from the host tempo, not from the parameters.
TEST(MultiDump, TempoFromTheHostWhileOverriding) {
  CodecFixture f(5);
  f.Set("kOverrideTempo", 1);
  f.host.tempo = 120.7;
  EXPECT_EQ(BuildMulti(f, false)[24], 0x39);
  f.host.recordWrites = true;
  // Decoding a dump whose tempo byte is 0x10 still writes 57, the host-derived value, to every
  // tempo parameter.
  f.DecodeMulti(MultiDumpOf({{24, 0x10}}));
  int tempoWrites = 0;
  for (const auto& [idx, v] : f.host.writes) {
    const bool tempo = idx == Sym("kGlobalTempo") || (idx >= Sym("kTempoClassic") && idx < Sym("kTempoClassic") + 16) ||
                       (idx >= Sym("kTempoTI") && idx < Sym("kTempoTI") + 16);
    if (tempo) {
      ++tempoWrites;
      EXPECT_EQ(v, 57);
    }
  }
  // 33 writes: the global tempo plus 16 classic and 16 TI part tempos.
  EXPECT_EQ(tempoWrites, 33);
  EXPECT_EQ(f.host.writes.back().first, Sym("kPartProgChange") + 15);  // the flags come last
  // Without the override the dump's tempo stands; the host's tempo outside 63..190 BPM is limited.
  f.Set("kOverrideTempo", 0);
  f.DecodeMulti(MultiDumpOf({{24, 0x10}}));
  // Override off: the dump's own 0x10 reaches the part tempo.
  EXPECT_EQ(f.V("kTempoTI", 7), 0x10);
  f.Set("kOverrideTempo", 1);
  f.host.tempo = 250;
  // 250 BPM is clamped to 127 and 40 BPM to 0.
  EXPECT_EQ(BuildMulti(f, false)[24], 127);
  f.host.tempo = 40;
  EXPECT_EQ(BuildMulti(f, false)[24], 0);
}

TEST(MultiDump, FlagBytes) {
  const struct {
    int flags;
    int enable, receiveVol, hold, priority, progChange;
  } cases[] = {{0x25, 1, 0, 1, 1, 0}, {0x4A, 0, 1, 0, 0, 1}, {0x35, 1, 0, 1, 1, 0}, {0x00, 0, 0, 0, 0, 0}};
  // Every flag parameter of part 6 starts at 1, so an expected 0 proves the decode cleared it.
  // 0x35 differs from 0x25 only in bit 0x10 and decodes the same. Both receive-volume parameters
  // follow one bit.
  for (const auto& c : cases) {
    CodecFixture f(5);
    for (const char* p : {"kPartEnable", "kPartReceiveVol", "kTIPartMidiVolRx", "kPartHoldPdlEnable", "kPartPriority",
                          "kPartProgChange"})
      f.Set(p, 1, 6);
    f.DecodeMulti(MultiDumpOf({{249 + 6, c.flags}}));
    EXPECT_EQ(f.V("kPartEnable", 6), c.enable) << c.flags;
    EXPECT_EQ(f.V("kPartReceiveVol", 6), c.receiveVol) << c.flags;
    EXPECT_EQ(f.V("kTIPartMidiVolRx", 6), c.receiveVol) << c.flags;
    EXPECT_EQ(f.V("kPartHoldPdlEnable", 6), c.hold) << c.flags;
    EXPECT_EQ(f.V("kPartPriority", 6), c.priority) << c.flags;
    EXPECT_EQ(f.V("kPartProgChange", 6), c.progChange) << c.flags;
  }
}

TEST(MultiDump, ReceiveVolumeIsPackedFromTheModelsParameter) {
  // The classic model packs kPartReceiveVol and the TI model packs kTIPartMidiVolRx. The builder
  // and the job's decryptMultiSettings1Values must agree on 0x43 for both.
  for (int model : {3, 5}) {
    CodecFixture f(model);
    f.Set("kPartEnable", 1, 1);
    f.Set(model < 5 ? "kPartReceiveVol" : "kTIPartMidiVolRx", 1, 1);
    f.Set("kPartProgChange", 1, 1);
    EXPECT_EQ(BuildMulti(f, model < 5)[249 + 1], 0x43) << model;
    EXPECT_EQ(f.Job().decryptMultiSettings1Values(1), 0x43) << model;
  }
}

TEST(MultiDump, ClassicModelsReadTheSharedDelayAndEffectSends) {
  // The TI model (5) skips the shared delay, effects output and effect send bytes, leaving them 0.
  // The part channel is read on both models.
  for (int model : {3, 5}) {
    CodecFixture f(model);
    f.DecodeMulti(MultiDumpOf({{25, 2}, {26, 33}, {31, 4}, {201 + 3, 77}, {73 + 3, 9}}));
    const bool classic = model < 5;
    EXPECT_EQ(f.V("kMultiDelayType"), classic ? 2 : 0) << model;
    EXPECT_EQ(f.V("kMultiDelayTime"), classic ? 33 : 0) << model;
    EXPECT_EQ(f.V("kEffectsOutput"), classic ? 4 : 0) << model;
    EXPECT_EQ(f.V("kEffectSend", 3), classic ? 77 : 0) << model;
    EXPECT_EQ(f.V("kPartMidiChannel", 3), 9) << model;
  }
}

TEST(MultiDump, PartSettingsRoundTrip) {
  CodecFixture f(3);
  std::map<int, int> bytes;
  // Each part gets a distinct value in every per-part field, so a byte written to the wrong part
  // or field shows up in the comparison.
  for (int p = 0; p < 16; ++p) {
    bytes[73 + p] = p;           // channel
    bytes[89 + p] = 20 + p;      // lowest key
    bytes[105 + p] = 100 + p;    // highest key
    bytes[137 + p] = 50 + p;     // detune
    bytes[153 + p] = 60 + p;     // volume
    bytes[169 + p] = 70 + p;     // initial MIDI volume
    bytes[185 + p] = p % 15;     // output
    bytes[201 + p] = 80 + p;     // effect send
    bytes[217 + p] = 30 + p;     // pan
    bytes[249 + p] = (p * 37) & 0x6F;  // bit 4 never comes back
  }
  // The name also has to reach host.names[0] and the kMultiName display text.
  const Bytes in = MultiDumpOf(bytes);
  f.DecodeMulti(in);
  const Bytes out = BuildMulti(f, true);
  for (int w = 73; w <= 264; ++w) {
    if (w >= 233 && w <= 248) continue;  // template zeros
    EXPECT_EQ(out[size_t(w)], in[size_t(w)]) << "byte " << w;
  }
  EXPECT_EQ(std::string(out.begin() + 13, out.begin() + 23), "Multi Name");
  EXPECT_EQ(f.host.names[0], "Multi Name");
  EXPECT_STREQ(f.P(Sym("kMultiName"))->GetDisplayText(0), "Multi Name");
}

TEST(MultiDump, TransposesAndTheKeyboardBitGoBackAsTheyCame) {
  CodecFixture f(5);
  // Before any multi dump: the template's transposes and no keyboard bit.
  f.Set("kPartEnable", 1, 2);
  // Before any decode there are no kept bytes, so transposes come from the template and part 2's
  // flag byte holds only its enable bit.
  Bytes out = BuildMulti(f, false);
  for (int p = 0; p < 16; ++p) EXPECT_EQ(out[size_t(121 + p)], 0x40);
  EXPECT_EQ(out[249 + 2], 0x01);

  std::map<int, int> bytes;
  for (int p = 0; p < 16; ++p) bytes[121 + p] = 0x30 + p;
  bytes[249 + 2] = 0x09;  // enabled, keyboard to MIDI on
  // After the decode, the transposes and the keyboard bit come back from the kept bytes, not from
  // parameters.
  f.DecodeMulti(MultiDumpOf(bytes));
  out = BuildMulti(f, false);
  for (int p = 0; p < 16; ++p) EXPECT_EQ(out[size_t(121 + p)], 0x30 + p);
  EXPECT_EQ(out[249 + 2], 0x09);
}

// While the start-up is pending, the first multi dump is swallowed. It makes no writes and the
// name stays "- INIT -", but it marks the reply complete and clears the pending flag.
TEST(MultiDump, SwallowedWhileTheDeviceStartUpIsPending) {
  CodecFixture f(3);
  f.host.flags[size_t(EditorFlag::kDeviceInitPending)] = true;
  f.manager.mReplyComplete = false;
  f.host.recordWrites = true;
  f.DecodeMulti(MultiDumpOf({{73, 5}}, "Swallowed"));
  EXPECT_TRUE(f.host.writes.empty());
  EXPECT_EQ(f.host.names[0], "- INIT -");
  EXPECT_TRUE(f.manager.mReplyComplete);
  EXPECT_FALSE(f.host.flags[size_t(EditorFlag::kDeviceInitPending)]);
  // The next one is the editor's.
  f.DecodeMulti(MultiDumpOf({{73, 5}}, "Next"));
  EXPECT_EQ(f.V("kPartMidiChannel"), 5);
}

TEST(MultiDump, OtherMessagesAreLeftAlone) {
  CodecFixture f(3);
  // Changing byte 7 after the checksum, and a 267-byte run of 0x11, both fail the decoder's
  // checks. The channel stays 0 and mReplyComplete is left untouched.
  Bytes stored = MultiDumpOf({{73, 5}});
  stored[7] = 1;
  f.manager.mReplyComplete = true;
  f.DecodeMulti(stored);
  f.DecodeMulti(Bytes(267, 0x11));
  EXPECT_EQ(f.V("kPartMidiChannel"), 0);
  EXPECT_TRUE(f.manager.mReplyComplete);
}

// ---- Global -----------------------------------------------------------------------------------

TEST(GlobalDump, TheLockKeepsTheKeyboardTuneAndClockSettings) {
  // Lock 1 leaves the keyboard, tune and clock-source values at 0; lock 0 takes the dump's values.
  // Knob mode, global channel and master volume follow the dump either way.
  for (double lock : {1.0, 0.0}) {
    CodecFixture f(3);
    f.Set("kSectionLockSettings2", lock);
    f.DecodeGlobal(GlobalDumpOf({{73, 0}, {74, 1}, {76, 5}, {77, 6}, {78, 7}, {79, 8}, {101, 9}, {115, 2}, {94, 0},
                                 {126, 1}, {133, 11}, {136, 99}}));
    const bool locked = lock == 1.0;
    EXPECT_EQ(f.V("kKdbMode"), locked ? 0 : 1);
    EXPECT_EQ(f.V("kKbdAssignModwheel"), locked ? 0 : 5);
    EXPECT_EQ(f.V("kKbdAftertouchSens"), locked ? 0 : 8);
    EXPECT_EQ(f.V("kMasterTune"), locked ? 0 : 9);
    EXPECT_EQ(f.V("kClockSource"), locked ? 0 : 2);
    EXPECT_EQ(f.V("kKnobMode"), 1);
    EXPECT_EQ(f.V("kGlobalMIDIch"), 11);
    EXPECT_EQ(f.V("kGlobalMasterVolume"), 99);
  }
}

TEST(GlobalDump, MidiDestinationDecidesTheDevicePassThrough) {
  const struct {
    int destination;
    bool noThru;
  } cases[] = {{2, false}, {1, true}, {0, true}};
  // The flag starts opposite to the expected result, so each case proves the decode wrote it.
  // Destination 2 allows the pass-through; 1 and 0 block it.
  for (const auto& c : cases) {
    CodecFixture f(3);
    f.host.flags[size_t(EditorFlag::kNoDeviceThru)] = !c.noThru;
    f.DecodeGlobal(GlobalDumpOf({{130, c.destination}}));
    EXPECT_EQ(f.host.flags[size_t(EditorFlag::kNoDeviceThru)].load(), c.noThru) << c.destination;
    EXPECT_EQ(f.V("kMIDIDestination"), c.destination);
  }
}

TEST(GlobalDump, DeviceIdFromTheHeaderOnlyWhileTheStartUpIsPending) {
  // Byte 5 is changed after the checksum. While pending, the decode writes the header's 4 first
  // and then byte 102's 7. Otherwise only 7 is written, and 7 is the final value both ways.
  for (bool pending : {true, false}) {
    CodecFixture f(3);
    f.host.flags[size_t(EditorFlag::kDeviceInitPending)] = pending;
    f.host.recordWrites = true;
    Bytes dump = GlobalDumpOf({{102, 7}});
    dump[5] = 4;
    f.DecodeGlobal(dump);
    std::vector<double> ids;
    for (const auto& [idx, v] : f.host.writes)
      if (idx == Sym("kDeviceID")) ids.push_back(v);
    EXPECT_EQ(ids, pending ? std::vector<double>({4, 7}) : std::vector<double>({7})) << pending;
    EXPECT_EQ(f.V("kDeviceID"), 7);
  }
  // Addressed to ID 0, carrying 3 as the device's new ID.
  CodecFixture f(3);
  f.DecodeGlobal(GlobalDumpOf({{102, 3}}));
  EXPECT_EQ(f.V("kDeviceID"), 3);
}

// Each pass re-arms the request and clears mReplyComplete. A global, single or multi dump fed to
// the global decoder each ends the editor request.
TEST(GlobalDump, EveryDumpEndsTheEditorRequest) {
  CodecFixture f(3);
  for (const Bytes& m : {GlobalDumpOf({}), dumptest::SingleDumpOf(false, 0, {}), MultiDumpOf({})}) {
    f.manager.mEditorRequestActive = true;
    f.manager.mReplyComplete = false;
    f.DecodeGlobal(m);
    EXPECT_FALSE(f.manager.mEditorRequestActive);
  }
  EXPECT_FALSE(f.manager.mReplyComplete);  // a multi dump is not the global decoder's reply
}

TEST(GlobalDump, TheDumpJob2Sends) {
  CodecFixture f(3);
  f.Set("kDeviceID", 3);
  f.Set("kArpOnOffSW", 1);
  f.Set("kSystemDelayEnable", 1);
  f.Set("kMIDIDestination", 2);
  f.Set("kGlobalMasterVolume", 100);
  // Job 2 sends one 267-byte dump with the device ID at byte 102. It brackets the send with the
  // indicator and an 800 ms sleep.
  f.Job().sendGlobalToDevice(0);
  const std::vector<Bytes> sent = f.Sent();
  ASSERT_EQ(sent.size(), 1u);
  const Bytes& d = sent[0];
  ASSERT_EQ(d.size(), 267u);
  EXPECT_EQ(d[0], 0xF0);
  EXPECT_EQ(d[5], 0x00);
  EXPECT_EQ(d[102], 0x03);
  EXPECT_EQ(d[6], 0x12);
  EXPECT_EQ(d[7], 0x01);
  EXPECT_EQ(d[8], 0x66);
  // The arpeggiator and delay switches where the decoder reads them; 37 stays the template's.
  EXPECT_EQ(d[35], 1);
  EXPECT_EQ(d[36], 1);
  EXPECT_EQ(d[37], 0);
  EXPECT_EQ(d[130], 2);
  EXPECT_EQ(d[136], 100);
  // Bytes 138 to 263 carry 1 to 126 in order.
  for (int k = 1; k <= 126; ++k) EXPECT_EQ(d[size_t(137 + k)], k);
  // Byte 265 must match a checksum recomputed over bytes 5 to 264.
  EXPECT_EQ(d[265], VirusProtocol::checksumOver(d.data(), 267, 5, 264));
  EXPECT_EQ(d[266], 0xF7);
  EXPECT_EQ(f.host.Events(), (std::vector<std::string>{"indicator on", "send 267", "sleep 800", "indicator off"}));

  // What job 2 sends, the decoder reads back.
  CodecFixture g(3);
  // Decoding the sent dump in a fresh fixture must give back the values set on f.
  g.DecodeGlobal(d);
  for (const char* p : {"kArpOnOffSW", "kSystemDelayEnable", "kMIDIDestination", "kGlobalMasterVolume"})
    EXPECT_EQ(g.V(p), f.V(p)) << p;
}

}  // namespace
