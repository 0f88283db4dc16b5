// Bank-file layouts, the record writer's conversions, and Save / Save As.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "BankFixtures.h"
#include "PatchLibrarian.h"

using fixtures::Bytes;

namespace {

// Builds a librarian record the way a loaded bank holds one. It wraps the dump as its only message
// and flags it as TI when it is longer than the 267-byte classic form. It takes the ten name
// characters from the position the dump's command byte calls for.
LibrarianPatch record(const Bytes& dump) {
  LibrarianPatch r;
  r.mMessages.push_back({dump});
  r.mIsTI = dump.size() > 267 ? 1 : 0;
  // Single dumps (command 0x10) carry the name at wire 249..258 and the two category bytes right
  // after it. Any other dump, such as a multi, has its name at 13..22.
  if (dump[6] == 0x10 && dump.size() >= 262) {
    r.mName.assign(dump.begin() + 249, dump.begin() + 259);
    r.mCategory1 = dump[260];
    r.mCategory2 = dump[261];
  } else {
    r.mName.assign(dump.begin() + 13, dump.begin() + 23);
  }
  return r;
}

std::vector<LibrarianPatch> records(const std::vector<Bytes>& dumps) {
  std::vector<LibrarianPatch> out;
  for (const Bytes& d : dumps) out.push_back(record(d));
  return out;
}

// Dumps as a bank writes them: bank 1, program = slot, device id 0, fresh sums.
std::vector<Bytes> addressed(std::vector<Bytes> dumps) {
  // Rewrites the address bytes the writer is expected to set: device id 0 at byte 5, bank 1 at
  // byte 7, and the slot index as program at byte 8.
  for (size_t i = 0; i < dumps.size(); ++i) {
    Bytes& d = dumps[i];
    d[5] = 0;
    d[7] = 1;
    d[8] = static_cast<uint8_t>(i);
    // The sum at 265 is taken first because a 524-byte dump's second sum at 522 covers 5..521,
    // which includes byte 265.
    d[265] = fixtures::sum7(d, 5, 264);
    if (d.size() == 524) d[522] = fixtures::sum7(d, 5, 521);
  }
  return dumps;
}

// Runs one message through PatchSysexMessage::save into a fresh chunk. A failed save is reported
// through EXPECT_TRUE, but whatever bytes were written are still returned so later checks can run.
Bytes saved(const Bytes& dump, bool midiFile, int index, bool multi, bool classic, bool first = true) {
  PatchSysexMessage message{dump};
  ByteChunk chunk;
  EXPECT_TRUE(message.save(&chunk, midiFile, index, multi, classic, first));
  return chunk.mBytes;
}

// Checks what every written record must satisfy: valid sums (the second one only for 524-byte
// records), a closing F7, and only 7-bit bytes between the first and last. ASSERT_LT stops at the
// first high byte.
void expectSumsValid(const Bytes& m) {
  EXPECT_EQ(m[265], fixtures::sum7(m, 5, 264));
  if (m.size() == 524) { EXPECT_EQ(m[522], fixtures::sum7(m, 5, 521)); }
  EXPECT_EQ(m.back(), 0xF7);
  for (size_t i = 1; i + 1 < m.size(); ++i) ASSERT_LT(m[i], 0x80) << "byte " << i;
}

// Stands in for the editor's save dialog. It records the name, folder and extension the librarian
// proposed and returns the preset answer. An empty answer acts as a cancelled dialog.
class FakeSaveDialog : public SaveFileDialog {
 public:
  std::string answer;
  std::string askedName, askedFolder, askedExtension;
  std::string promptForSavePath(const std::string& fileName, const std::string& startFolder,
                                const std::string& extension) override {
    askedName = fileName;
    askedFolder = startFolder;
    askedExtension = extension;
    return answer;
  }
};

}  // namespace

TEST(PatchLibrarianWrite, HeaderTablesHoldTheGoldenBytes) {
  const Bytes classicHeader = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0, 'M', 'T', 'r', 'k',
                               0, 0, 0, 0x13, 0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF,
                               0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00, 'M', 'T', 'r', 'k',
                               0x00, 0x00, 0x87, 0x83, 0x00, 0xF0, 0x82, 0x0A};
  const Bytes tiHeader = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
                          'M', 'T', 'r', 'k', 0x00, 0x01, 0x07, 0x84, 0x78, 0xF0, 0x84, 0x0B};
  // The classic singles header and the multi bank header are the same 53 bytes. Each ends with the
  // opening of the first SysEx event, so a record written after it starts at its second byte.
  EXPECT_EQ(Bytes(patchClassicHeader, patchClassicHeader + 53), classicHeader);
  EXPECT_EQ(Bytes(multiBankHeader, multiBankHeader + 53), classicHeader);
  EXPECT_EQ(Bytes(patchTIHeader, patchTIHeader + 26), tiHeader);
  EXPECT_EQ(Bytes(patchClassicInBetween, patchClassicInBetween + 5), (Bytes{0x83, 0x74, 0xF0, 0x82, 0x0A}));
  EXPECT_EQ(Bytes(multiBankInBetween, multiBankInBetween + 5), (Bytes{0x83, 0x74, 0xF0, 0x82, 0x0A}));
  EXPECT_EQ(Bytes(patchTIInBetween, patchTIInBetween + 4), (Bytes{0x78, 0xF0, 0x84, 0x0B}));
}

// For a full classic MIDI bank the size works out as 53 header bytes + 266 for the first record
// (its F0 is already in the header) + 127 × 271 (5 in-between bytes + 266) + 4 end-of-track bytes
// = 34740. For TI it is 26 + 523 + 127 × 527 + 4 = 67482.
TEST(PatchLibrarianWrite, FullBanksHaveTheDocumentedBytesAndSizes) {
  PatchLibrarian lib;
  const auto classic = fixtures::singles(128, false);
  const auto ti = fixtures::singles(128, true);

  // Positional arguments: records, MIDI file, multis, classic layout, and the delta byte written
  // before the end-of-track meta event.
  Bytes image = lib.buildBankImage(records(classic), true, false, true, 0x00);
  EXPECT_EQ(image.size(), 34740u);
  // The expected image is built from addressed dumps, so the writer must re-address every record
  // as it writes.
  EXPECT_EQ(image, fixtures::classicSmf(addressed(classic)));
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 53), Bytes(patchClassicHeader, patchClassicHeader + 53));
  EXPECT_EQ(Bytes(image.end() - 4, image.end()), (Bytes{0x00, 0xFF, 0x2F, 0x00}));

  image = lib.buildBankImage(records(ti), true, false, false, 0x00);
  EXPECT_EQ(image.size(), 67482u);
  EXPECT_EQ(image, fixtures::tiSmf(addressed(ti)));
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 26), Bytes(patchTIHeader, patchTIHeader + 26));

  std::vector<Bytes> multis;
  for (int i = 0; i < 128; ++i) multis.push_back(fixtures::multi("M" + std::to_string(i), 0, i));
  // The last argument shows up as the delta byte right before FF 2F 00: 0x78 here, 0x00 for the
  // singles banks above.
  image = lib.buildBankImage(records(multis), true, true, true, 0x78);
  EXPECT_EQ(image.size(), 34740u);
  EXPECT_EQ(Bytes(image.end() - 4, image.end()), (Bytes{0x78, 0xFF, 0x2F, 0x00}));

  // Without the MIDI wrapper a bank is just the records back to back, each 267 bytes in the
  // classic layout.
  EXPECT_EQ(lib.buildBankImage(records(classic), false, false, true, 0).size(), 128u * 267u);
  // A Ravazed Singles bank holds every single in the TI layout.
  EXPECT_EQ(lib.buildBankImage(records(classic), false, false, false, 0).size(), 128u * 524u);
  // A raw TI bank matches the fixture's SysEx bank of addressed dumps byte for byte.
  EXPECT_EQ(lib.buildBankImage(records(ti), false, false, false, 0), fixtures::sysexBank(addressed(ti)));
}

TEST(PatchLibrarianWrite, TrackLengthFollowsTheRecordsWritten) {
  PatchLibrarian lib;
  auto recs = records(fixtures::singles(3, false));
  // The empty record at slot 0 must add no bytes and no in-between event. The next record
  // therefore opens the track, even though its program byte is still set from its slot.
  recs.insert(recs.begin(), LibrarianPatch());  // an empty slot 0 writes nothing
  Bytes image = lib.buildBankImage(recs, true, false, true, 0x00);
  // Bytes 45..48 hold the second track's length, big-endian. It must cover everything after them:
  // the header's 4-byte event start plus all records and the end of track.
  const uint32_t length = (image[45] << 24) | (image[46] << 16) | (image[47] << 8) | image[48];
  EXPECT_EQ(length, image.size() - 49);
  // One empty slot and three records: 53 + 266 + 2 × 271 + 4 = 865 bytes.
  EXPECT_EQ(image.size(), 53u + 266 + 2 * 271 + 4);
  // The first record written opens the track with the header's event start, the rest follow.
  EXPECT_EQ(Bytes(image.begin() + 49, image.begin() + 57), (Bytes{0x00, 0xF0, 0x82, 0x0A, 0x00, 0x20, 0x33, 0x01}));
  EXPECT_EQ(Bytes(image.begin() + 53 + 266, image.begin() + 53 + 271), (Bytes{0x83, 0x74, 0xF0, 0x82, 0x0A}));

  image = lib.buildBankImage(records(fixtures::singles(2, true)), true, false, false, 0x78);
  // The TI file has a single track, so its length field sits at 18..21 and counts everything after
  // byte 21.
  const uint32_t tiLength = (image[18] << 24) | (image[19] << 16) | (image[20] << 8) | image[21];
  EXPECT_EQ(tiLength, image.size() - 22);

  // With no record, the header's trailing event start is dropped. That leaves 49 bytes plus the
  // 4-byte end of track, and a track length of 4.
  image = lib.buildBankImage({}, true, false, true, 0x00);  // no record: no dangling event start
  EXPECT_EQ(image.size(), 49u + 4);
  EXPECT_EQ(Bytes(image.begin() + 45, image.end()), (Bytes{0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00}));
}

TEST(PatchLibrarianWrite, ClassicSingleBecomesATISingle) {
  // Bank byte 7 is cleared first, so the check that the writer sets it to 1 means something.
  Bytes dump = fixtures::single("Convert", 4, 5, false, 9, 3, 0x07);
  dump[7] = 0x00;
  // Byte 101 decides whether the six bytes at 106..111 move into the TI tail at 514..519 and are
  // cleared in place (value 1). With value 0 they stay put and the tail takes the init patch's
  // values.
  for (uint8_t byte101 : {0, 1}) {
    SCOPED_TRACE(byte101);
    dump[101] = byte101;
    const Bytes out = saved(dump, false, 5, false, false);
    ASSERT_EQ(out.size(), 524u);
    for (int i = 0; i < 265; ++i) {
      // Bytes 5, 7 and 8 are the address and are rewritten, so they are checked separately below.
      if (i == 5 || i == 7 || i == 8) continue;
      if (byte101 == 1 && i >= 106 && i <= 111) continue;
      EXPECT_EQ(out[i], dump[i]) << "byte " << i;
    }
    EXPECT_EQ(out[5], 0x00);
    EXPECT_EQ(out[7], 0x01);
    EXPECT_EQ(out[8], 0x05);
    // Everything the classic layout lacks, from 266 on, comes from initPatchTI, apart from the
    // moved six bytes.
    for (int i = 266; i < 514; ++i) EXPECT_EQ(out[i], initPatchTI[i]) << "byte " << i;
    for (int i = 514; i < 520; ++i) EXPECT_EQ(out[i], byte101 == 1 ? dump[106 + i - 514] : initPatchTI[i]);
    for (int i = 520; i < 522; ++i) EXPECT_EQ(out[i], initPatchTI[i]);
    if (byte101 == 1) {
      for (int i = 106; i < 112; ++i) EXPECT_EQ(out[i], 0);
    }
    expectSumsValid(out);  // the first sum is taken after the move, the second includes it
  }
}

TEST(PatchLibrarianWrite, TISingleBecomesAClassicSingle) {
  // Bytes 112 and 113 are set to non-zero values so the check that the classic layout clears them
  // can fail.
  Bytes dump = fixtures::single("Back", 0, 0, true);
  dump[112] = 0x33;
  dump[113] = 0x44;
  for (bool tail : {false, true}) {
    SCOPED_TRACE(tail);
    // A tail of all zeros means nothing was moved out, so 106..111 keep their own values. A
    // non-zero tail is copied back over them.
    for (int i = 514; i < 522; ++i) dump[i] = tail ? static_cast<uint8_t>(i - 500) : 0;
    Bytes out = saved(dump, false, 0, false, true);
    ASSERT_EQ(out.size(), 267u);
    EXPECT_EQ(out[112], 0);
    EXPECT_EQ(out[113], 0);
    for (int i = 106; i < 112; ++i) EXPECT_EQ(out[i], tail ? dump[514 + i - 106] : dump[i]);
    expectSumsValid(out);
  }
}

TEST(PatchLibrarianWrite, EveryWrittenRecordHasFreshSumsAndSevenBitData) {
  // Address bytes change on every record written, so the sums are always taken again; bytes that
  // left 7 bits (a name character, a damaged data byte) are brought back.
  Bytes classic = fixtures::single("Stale");
  // A stale program byte, a zeroed sum, a high name byte (250 lies in the name at 249..258) and a
  // high data byte. All of them must be put right on save.
  classic[8] = 0x30;
  classic[265] = 0x00;
  classic[250] = 0xE9;
  classic[120] = 0x90;
  Bytes ti = fixtures::single("StaleTI", 0, 0, true);
  ti[400] = 0xC3;
  ti[522] = 0x00;
  for (const Bytes& out : {saved(classic, false, 7, false, true), saved(ti, false, 127, false, false)}) {
    expectSumsValid(out);
  }
  const Bytes out = saved(classic, false, 7, false, true);
  // A name byte outside 7 bits becomes a blank, and the program byte becomes the save index.
  EXPECT_EQ(out[250], 0x20);
  EXPECT_EQ(out[8], 7);
}

TEST(PatchLibrarianWrite, MultisAreBroughtToDeviceSize) {
  // A multi cut down to 40 bytes must be padded to the 267-byte device form. The 0x05 replaces the
  // name's second character.
  Bytes shortMulti = fixtures::multi("Ab");
  shortMulti[14] = 0x05;  // a control character becomes a blank
  shortMulti.resize(40);
  shortMulti.back() = 0xF7;
  Bytes out = saved(shortMulti, false, 3, true, true);
  ASSERT_EQ(out.size(), 267u);
  EXPECT_EQ(out[6], 0x11);
  EXPECT_EQ(out[8], 3);
  EXPECT_EQ(std::string(out.begin() + 13, out.begin() + 23), "A         ");
  // The short message's F7 at 39 lies inside the padded body now, and is written as 0.
  EXPECT_EQ(out[39], 0x00);  // the old end is data now
  expectSumsValid(out);
}

// Five records of sizes that match no dump form are inserted at slot 1. The bank must still hold
// exactly the three good singles.
TEST(PatchLibrarianWrite, OddRecordsAreSkippedNotWrittenOutOfBounds) {
  PatchLibrarian lib;
  std::vector<LibrarianPatch> recs = records(fixtures::singles(3, false));
  for (size_t size : {10, 100, 266, 300, 523}) {
    LibrarianPatch odd;
    odd.mMessages.push_back({Bytes(size, 0x01)});
    recs.insert(recs.begin() + 1, odd);
  }
  LibrarianPatch tinyMulti;
  tinyMulti.mMessages.push_back({Bytes(12, 0x01)});
  // A 12-byte message is refused in both single and multi mode, and the chunk is left empty.
  for (bool multi : {false, true}) {
    PatchSysexMessage message{Bytes(12, 0x01)};
    ByteChunk chunk;
    EXPECT_FALSE(message.save(&chunk, true, 0, multi, true, false));
    EXPECT_EQ(chunk.Size(), 0);
  }
  Bytes image = lib.buildBankImage(recs, false, false, true, 0);
  EXPECT_EQ(image.size(), 3u * 267u);
}

// Each character listed in chars is removed wherever it occurs. An empty list leaves the string
// unchanged.
TEST(PatchLibrarianWrite, RemoveCharsFromString) {
  struct Case {
    std::string in;
    const char* chars;
    std::string out;
  } cases[] = {
      {"/Patches\\", "/\\", "Patches"},
      {"a/b\\c//", "/\\", "abc"},
      {"keep", "", "keep"},
      {"aXbYc", "XY", "abc"},
  };
  for (Case c : cases) {
    removeCharsFromString(c.in, c.chars);
    EXPECT_EQ(c.in, c.out);
  }
}

class PatchLibrarianSave : public ::testing::Test {
 protected:
  // Points the librarian at a temporary data folder and the fake dialog. It captures the last
  // status text, and it captures the upper selection as "multis:" or "singles:" plus folder|file,
  // so tests can see what was reported and selected.
  void SetUp() override {
    lib.mDataFolder = data.path();
    lib.mSaveDialog = &dialog;
    lib.mStatusCallback = [this](const std::string& text) { status = text; };
    lib.mUpperSelectionCallback = [this](bool multis, const std::string& folder, const std::string& file) {
      selection = (multis ? "multis:" : "singles:") + folder + "|" + file;
    };
  }
  // Adds a heap-allocated bank to the given list, with fixed file and folder names. tiBank is
  // stored as the bank's TI flag.
  PatchFile* addBank(std::vector<PatchFile*>& list, const std::vector<Bytes>& dumps, int tiBank = 0) {
    auto* bank = new PatchFile();
    bank->mPatches = records(dumps);
    bank->mIsTIBank = tiBank;
    bank->mFileName = "Bank.mid";
    bank->mFolderName = "Patches";
    list.push_back(bank);
    return bank;
  }
  // Builds a second librarian that reads the data folder from scratch. Tests use it to see what
  // was really written to disk.
  std::unique_ptr<PatchLibrarian> rescan() {
    auto fresh = std::make_unique<PatchLibrarian>();
    fresh->mDataFolder = data.path();
    fresh->loadPatchesFromFilesystem(data.patches());
    return fresh;
  }

  fixtures::TempDataFolder data;
  PatchLibrarian lib;
  FakeSaveDialog dialog;
  std::string status, selection;
};

TEST_F(PatchLibrarianSave, SaveAsCancelledWritesNothing) {
  addBank(lib.mSinglesFiles, fixtures::singles(3, false));
  dialog.answer = "";
  EXPECT_FALSE(lib.savePatchAs("New.mid", "", true));
  EXPECT_EQ(dialog.askedName, "New.mid");
  EXPECT_EQ(dialog.askedExtension, "mid");
  EXPECT_TRUE(selection.empty());
  // With no dialog set there is nothing to ask, so Save As fails at once.
  lib.mSaveDialog = nullptr;  // no editor window: no dialog
  EXPECT_FALSE(lib.savePatchAs("New.mid", "", true));
}

TEST_F(PatchLibrarianSave, SaveAsThenRescanGivesTheSameRecords) {
  std::filesystem::create_directories(data.patches() + "/Mine");
  struct Case {
    const char* what;
    bool midi, multiMode, ti;
    const char* file;
    size_t size;
    Bytes tail;
  } cases[] = {
      {"classic MIDI", true, false, false, "/Mine/C.mid", 34740, {0x00, 0xFF, 0x2F, 0x00}},
      {"TI MIDI", true, false, true, "/Mine/T.mid", 67482, {0x78, 0xFF, 0x2F, 0x00}},
      {"Ravazed Singles", false, false, false, "/Mine/S.mvr", 128 * 524, {}},
      {"multis MIDI", true, true, false, "/Mine/M.mid", 34740, {0x78, 0xFF, 0x2F, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lists are cleared each round, so only one source bank exists. That lets the name check below
    // pick it from whichever list is filled.
    lib.clearLists();
    lib.mMultiMode = c.multiMode;
    lib.mPatchType = c.multiMode ? 1 : 0;
    std::vector<Bytes> dumps;
    if (c.multiMode) {
      for (int i = 0; i < 128; ++i) dumps.push_back(fixtures::multi("Mu" + std::to_string(i), 0, i));
      addBank(lib.mMultisFiles, dumps);
    } else {
      dumps = fixtures::singles(128, c.ti, "Rt", 2, 9);
      addBank(lib.mSinglesFiles, dumps, c.ti ? 1 : 0);
    }
    dialog.answer = data.patches() + c.file;
    ASSERT_TRUE(lib.savePatchAs("Proposed", "", c.midi));
    EXPECT_EQ(dialog.askedExtension, c.midi ? "mid" : "mvr");
    // Drops the leading "/Mine/" to keep the bare file name.
    const std::string name = std::string(c.file).substr(6);
    EXPECT_EQ(selection, std::string(c.multiMode ? "multis:" : "singles:") + "Mine|" + name);
    const Bytes file = fixtures::readFile(dialog.answer);
    EXPECT_EQ(file.size(), c.size);
    if (!c.tail.empty()) { EXPECT_EQ(Bytes(file.end() - 4, file.end()), c.tail); }

    auto again = rescan();
    const auto& list = c.multiMode ? again->mMultisFiles : again->mSinglesFiles;
    const PatchFile* bank = nullptr;
    for (const PatchFile* b : list) if (b->mFileName == name) bank = b;
    ASSERT_NE(bank, nullptr);
    ASSERT_EQ(bank->mPatches.size(), 128u);
    EXPECT_EQ(bank->mFolderChain, (std::vector<std::string>{"Patches", "Mine"}));
    for (size_t i = 0; i < 128; ++i) {
      EXPECT_EQ(bank->mPatches[i].mName, lib.mSinglesFiles.empty() ? lib.mMultisFiles[0]->mPatches[i].mName
                                                                   : lib.mSinglesFiles[0]->mPatches[i].mName);
      // Every record read back has its slot index as program byte.
      EXPECT_EQ(bank->mPatches[i].mMessages[0].mBytes[8], i);
    }
    if (!c.multiMode) { EXPECT_EQ(bank->mPatches[0].mCategory2, 9); }
    // A singles bank comes back as TI when it was TI already or was written as a Ravazed Singles
    // file, since that file keeps every single in the TI layout.
    EXPECT_EQ(bank->mIsTIBank, (!c.multiMode && (c.ti || !c.midi)) ? 1 : 0);
  }
}

TEST_F(PatchLibrarianSave, ClassicAndTIConversionRoundTrip) {
  // A classic bank saved as a Ravazed Singles bank comes back in the TI layout, and saved again as
  // a classic MIDI bank comes back with its original data.
  const auto dumps = fixtures::singles(128, false, "Cv");
  addBank(lib.mSinglesFiles, dumps);
  dialog.answer = data.patches() + "/Ti.mvr";
  ASSERT_TRUE(lib.savePatchAs("Ti", "", false));
  auto ti = rescan();
  ASSERT_EQ(ti->mSinglesFiles.size(), 1u);
  ASSERT_EQ(ti->mSinglesFiles[0]->mIsTIBank, 1);
  // The .mvr file is removed, so the next rescan finds only the file about to be written.
  std::filesystem::remove(dialog.answer);

  ti->mSaveDialog = &dialog;
  ti->mSelectedUpperBank = 0;
  dialog.answer = data.patches() + "/Classic.mid";
  ASSERT_TRUE(ti->savePatchAs("Classic", "", true));  // the bank is a TI bank: TI MIDI form
  EXPECT_EQ(fixtures::readFile(dialog.answer).size(), 67482u);
  // The file name's extension, not the path, picks the format. Here a raw TI bank is written to
  // Classic.mid.
  ASSERT_TRUE(ti->saveEditedPatch(data.patches() + "/Classic.mid", "Classic.syx"));  // raw TI
  ti->mSinglesFiles[0]->mIsTIBank = 0;
  // With the TI flag cleared, the same bank is written as classic MIDI, converting each record
  // back.
  ASSERT_TRUE(ti->saveEditedPatch(data.patches() + "/Classic.mid", "Classic.mid"));  // classic MIDI
  auto classic = rescan();
  ASSERT_EQ(classic->mSinglesFiles.size(), 1u);
  const PatchFile* bank = classic->mSinglesFiles[0];
  EXPECT_EQ(bank->mIsTIBank, 0);
  // Back in the classic layout the data is the original but for bytes 112 and 113, which the
  // classic layout clears.
  auto original = dumps;
  // Classic records come out with 112 and 113 cleared, so the expected data clears them too before
  // addressing.
  for (Bytes& d : original) d[112] = d[113] = 0;
  const auto expected = addressed(original);
  for (size_t i = 0; i < 128; ++i) ASSERT_EQ(bank->mPatches[i].mMessages[0].mBytes, expected[i]) << i;
}

TEST_F(PatchLibrarianSave, FailedSaveKeepsTheOldFileAndIsReported) {
  const std::string path = data.patches() + "/Keep.mid";
  const Bytes old = fixtures::classicSmf(fixtures::singles(10, false));
  fixtures::writeFile(path, old);

  // No bank at the selected index: nothing written, the old file is whole.
  lib.mSelectedUpperBank = 4;
  dialog.answer = path;
  EXPECT_FALSE(lib.savePatchAs("Keep", "", true));
  EXPECT_EQ(fixtures::readFile(path), old);
  EXPECT_EQ(status, "Bank could not be saved!");
  EXPECT_FALSE(lib.saveEditedPatch(path, "Keep.mid"));
  EXPECT_EQ(fixtures::readFile(path), old);

  // A folder that does not exist: the write fails and is reported.
  lib.mSelectedUpperBank = 0;
  addBank(lib.mSinglesFiles, fixtures::singles(3, false));
  status.clear();
  dialog.answer = data.patches() + "/Missing/New.mid";
  EXPECT_FALSE(lib.savePatchAs("New", "", true));
  EXPECT_EQ(status, "Bank could not be saved!");
  EXPECT_TRUE(selection.empty());

  // A directory in the way of the new file: not replaced, no temporary file left behind.
  std::filesystem::create_directories(data.patches() + "/Dir.mid");
  // The directory must survive, and the only entries left in the folder are Keep.mid and Dir.mid.
  EXPECT_FALSE(lib.saveEditedPatch(data.patches() + "/Dir.mid", "Dir.mid"));
  EXPECT_TRUE(std::filesystem::is_directory(data.patches() + "/Dir.mid"));
  size_t entries = 0;
  for (auto& e : std::filesystem::directory_iterator(data.patches())) (void)e, ++entries;
  EXPECT_EQ(entries, 2u);

  // Overwriting works and replaces the old content.
  EXPECT_TRUE(lib.saveEditedPatch(path, "Keep.mid"));
  // The bank with three singles replaced the ten-record file: 53 + 266 + 2 × 271 + 4 bytes.
  EXPECT_EQ(fixtures::readFile(path).size(), 53u + 266 + 2 * 271 + 4);
}

// Save and Save As write through a temporary file that is renamed over the bank: a write-protected
// bank must still be refused, and a replaced bank keeps its permission bits.
TEST_F(PatchLibrarianSave, WriteProtectionAndPermissionsOfTheBankAreKept) {
  namespace fs = std::filesystem;
  addBank(lib.mSinglesFiles, fixtures::singles(3, false));
  const Bytes old = fixtures::classicSmf(fixtures::singles(10, false));
  // Keeps only the permission bits, so the mode can be compared with the case's expected one.
  auto mode = [](const std::string& p) { return fs::status(p).permissions() & fs::perms::mask; };
  struct Case {
    const char* what;
    bool saveAs;
    fs::perms before;
    bool written;
  };
  const Case cases[] = {
      {"Save over a file of mode 444", false, fs::perms(0444), false},
      {"Save As over a file of mode 444", true, fs::perms(0444), false},
      {"Save over a file of mode 555", false, fs::perms(0555), false},
      {"Save over a file of mode 640", false, fs::perms(0640), true},
      {"Save As over a file of mode 600", true, fs::perms(0600), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = data.patches() + "/Guarded.mid";
    std::error_code none;
    // Gives the owner write permission back after a read-only case, so the file can be written
    // again. The error_code form keeps the first round, with no file yet, from throwing.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, none);  // left by the case before
    fixtures::writeFile(path, old);
    fs::permissions(path, c.before);
    status.clear();
    dialog.answer = path;
    // A mode without owner write (444, 555) must make both Save and Save As fail and leave the
    // file untouched. Writable modes must survive the replacement.
    const bool saved = c.saveAs ? lib.savePatchAs("Guarded", "", true) : lib.saveEditedPatch(path, "Guarded.mid");
    EXPECT_EQ(saved, c.written);
    EXPECT_EQ(fixtures::readFile(path) == old, !c.written);
    EXPECT_EQ(status, c.written ? "" : "Bank could not be saved!");
    EXPECT_EQ(mode(path), c.before);
    size_t entries = 0;
    for (auto& e : fs::directory_iterator(data.patches())) (void)e, ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";
  }
}

TEST_F(PatchLibrarianSave, SaveOverwriteOfMultisEndsWithDeltaZero) {
  std::vector<Bytes> dumps;
  for (int i = 0; i < 5; ++i) dumps.push_back(fixtures::multi("M" + std::to_string(i)));
  addBank(lib.mMultisFiles, dumps);
  lib.mPatchType = 1;
  lib.mMultiMode = true;
  // The upper-case extension still gives a MIDI file: a 53-byte header and 271 bytes for each
  // later record.
  const std::string path = data.patches() + "/Multis.MID";
  ASSERT_TRUE(lib.saveEditedPatch(path, "Multis.MID"));
  const Bytes file = fixtures::readFile(path);
  EXPECT_EQ(file.size(), 53u + 266 + 4 * 271 + 4);
  // Save over a multis bank ends with delta 0x00, while Save As of multis ends with 0x78.
  EXPECT_EQ(Bytes(file.end() - 4, file.end()), (Bytes{0x00, 0xFF, 0x2F, 0x00}));
  // The header takes the first record's F0, so record byte 6 lands at 53 + 5.
  EXPECT_EQ(file[53 + 5], 0x11);  // byte 6 of record 0
}

TEST_F(PatchLibrarianSave, SaveToASysExBankThenRescan) {
  // Save writes what the file name's extension asks for: anything but "mid" is a SysEx bank, with
  // singles in the TI layout.
  const auto dumps = fixtures::singles(128, false, "Sx", 6, 7);
  addBank(lib.mSinglesFiles, dumps);
  const std::string path = data.patches() + "/Raw.syx";
  ASSERT_TRUE(lib.saveEditedPatch(path, "Raw.syx"));
  EXPECT_EQ(fixtures::readFile(path).size(), 128u * 524u);
  auto again = rescan();
  ASSERT_EQ(again->mSinglesFiles.size(), 1u);
  const PatchFile* bank = again->mSinglesFiles[0];
  EXPECT_EQ(bank->mIsTIBank, 1);
  for (size_t i = 0; i < 128; ++i) {
    EXPECT_EQ(bank->mPatches[i].mName, lib.mSinglesFiles[0]->mPatches[i].mName);
    EXPECT_EQ(bank->mPatches[i].mCategory1, 6);
    EXPECT_EQ(bank->mPatches[i].mCategory2, 7);
  }
  // Saving the bank read back gives the same bytes again.
  again->mSelectedUpperBank = 0;
  ASSERT_TRUE(again->saveEditedPatch(data.patches() + "/Again.syx", "Again.syx"));
  // Writing the bank that was read back gives the same bytes, so reading and writing agree.
  EXPECT_EQ(fixtures::readFile(data.patches() + "/Again.syx"), fixtures::readFile(path));
}
