// The library's records and the readers that find dumps in the bytes of a bank file.
#include <gtest/gtest.h>

#include <memory>

#include "BankFixtures.h"
#include "PatchLibrarian.h"

using fixtures::Bytes;

namespace {

// Wraps the bytes in a ByteChunk and passes its size and a fresh PatchFile to loadFromChunk. The
// bank is returned whatever was found, so an unreadable input gives a bank with no records rather
// than an error.
std::unique_ptr<PatchFile> read(const Bytes& bytes) {
  PatchLibrarian lib;
  auto bank = std::make_unique<PatchFile>();
  ByteChunk chunk;
  chunk.mBytes = bytes;
  lib.loadFromChunk(&chunk, chunk.Size(), bank.get(), 0);
  return bank;
}

// Copies all n bytes, blanks and zero bytes included, so a 10-byte name field compares exactly.
std::string text(const uint8_t* bytes, size_t n) { return std::string(bytes, bytes + n); }

}  // namespace

// Both init records share the 9-byte header and have zero categories at 260 and 261. The classic
// record ends with F7 at 266, so it is 267 bytes long; the TI record ends at 523, so it is 524
// bytes long.
TEST(PatchLibrarianModel, InitRecordsAreDeviceSinglesWithTheirNames) {
  EXPECT_EQ(text(initPatchClassic + 249, 10), " - Init - ");
  EXPECT_EQ(text(initPatchTI + 249, 10), "Empty     ");
  for (const uint8_t* init : {initPatchClassic, initPatchTI}) {
    EXPECT_EQ(Bytes(init, init + 9), (Bytes{0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x10, 0x00, 0x00}));
    EXPECT_EQ(init[260], 0);
    EXPECT_EQ(init[261], 0);
  }
  EXPECT_EQ(initPatchClassic[266], 0xF7);
  EXPECT_EQ(initPatchTI[523], 0xF7);
  EXPECT_EQ(initPatchClassic[265], 0x26);  // the stored sums are kept as they are
  EXPECT_EQ(initPatchTI[522], 0x27);
}

// Records, flags and the file name are copied, while the folder name, folder chain and kind are
// left empty or zero. mIsTIBank is dropped only because mIsMulti is set.
TEST(PatchLibrarianModel, CloneCopiesRecordsAndNameButNoPlace) {
  PatchFile source;
  source.mIsMulti = 1;
  source.mIsTIBank = 1;
  source.mFileName = "Bank.mid";
  source.mFolderName = "Patches";
  source.mFolderChain = {"Patches"};
  source.mKind = 3;
  LibrarianPatch record;
  record.mName = "Multi 1   ";
  record.mMessages.push_back({fixtures::multi("Multi 1")});
  source.mPatches.push_back(record);

  std::unique_ptr<PatchFile> copy(source.clone());
  EXPECT_EQ(copy->mIsMulti, 1);
  EXPECT_EQ(copy->mIsTIBank, 0);  // a multis bank is never a TI bank
  EXPECT_EQ(copy->mFileName, "Bank.mid");
  EXPECT_TRUE(copy->mFolderName.empty());
  EXPECT_TRUE(copy->mFolderChain.empty());
  EXPECT_EQ(copy->mKind, 0);
  ASSERT_EQ(copy->mPatches.size(), 1u);
  EXPECT_EQ(copy->mPatches[0].mMessages[0].mBytes, source.mPatches[0].mMessages[0].mBytes);

  // Once mIsMulti is cleared, a second clone keeps the TI flag.
  source.mIsMulti = 0;
  copy.reset(source.clone());
  EXPECT_EQ(copy->mIsTIBank, 1);
}

// Each form yields one record per dump, in order. The name comes from bytes 249 to 258 and the
// categories from bytes 260 and 261. mIsTI is 1 only for 524-byte dumps, so the 267-byte classic
// dumps give 0.
TEST(PatchLibrarianRead, EachFileFormIsReadRecordForRecord) {
  const auto classic = fixtures::singles(5, false, "Cls", 1, 2);
  const auto ti = fixtures::singles(5, true, "Ti", 3, 0);
  struct Case {
    const char* form;
    Bytes bytes;
    const std::vector<Bytes>* dumps;
  } cases[] = {
      {"classic MIDI", fixtures::classicSmf(classic), &classic},
      {"TI MIDI", fixtures::tiSmf(ti), &ti},
      {"SysEx classic", fixtures::sysexBank(classic), &classic},
      {"SysEx TI", fixtures::sysexBank(ti), &ti},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    auto bank = read(c.bytes);
    ASSERT_EQ(bank->mPatches.size(), c.dumps->size());
    for (size_t i = 0; i < c.dumps->size(); ++i) {
      const LibrarianPatch& r = bank->mPatches[i];
      EXPECT_EQ(r.mMessages.size(), 1u);
      EXPECT_EQ(r.mMessages[0].mBytes, (*c.dumps)[i]);
      EXPECT_EQ(r.mName, text((*c.dumps)[i].data() + 249, 10));
      EXPECT_EQ(r.mCategory1, (*c.dumps)[i][260]);
      EXPECT_EQ(r.mCategory2, (*c.dumps)[i][261]);
      EXPECT_EQ(r.mIsTI, (*c.dumps)[i].size() == 524 ? 1 : 0);
    }
    EXPECT_EQ(bank->mIsMulti, 0);
  }
}

TEST(PatchLibrarianRead, DeviceIdBecomesZeroAndChecksumStays) {
  // The fixture writes 0x05 into byte 5. The reader zeroes that byte but leaves the sum at 265 as
  // stored.
  Bytes dump = fixtures::single("Dev5", 0, 0, false, 0, 0, 0x05);
  const uint8_t checksum = dump[265];
  auto bank = read(fixtures::sysexBank({dump, dump}));
  ASSERT_EQ(bank->mPatches.size(), 2u);
  EXPECT_EQ(bank->mPatches[0].mMessages[0].mBytes[5], 0x00);
  EXPECT_EQ(bank->mPatches[0].mMessages[0].mBytes[265], checksum);
}

TEST(PatchLibrarianRead, NameIsBlankFromTheFirstControlCharacter) {
  Bytes dump = fixtures::single("ABxCDEFGHI");
  // Byte 251 is the third name character. A 0x01 there blanks it and everything after it, both in
  // mName and in the stored dump.
  dump[251] = 0x01;
  auto bank = read(fixtures::sysexBank({dump}));
  ASSERT_EQ(bank->mPatches.size(), 1u);
  EXPECT_EQ(bank->mPatches[0].mName, "AB        ");
  EXPECT_EQ(text(bank->mPatches[0].mMessages[0].mBytes.data() + 249, 10), "AB        ");
}

TEST(PatchLibrarianRead, MultiNameKeepsItsBytes) {
  // A multi's name is bytes 13 to 22, and the control byte at 15 is kept as it is.
  Bytes dump = fixtures::multi("Mu");
  dump[15] = 0x03;
  auto bank = read(fixtures::sysexBank({dump}));
  ASSERT_EQ(bank->mPatches.size(), 1u);
  EXPECT_EQ(bank->mPatches[0].mName, text(dump.data() + 13, 10));
  EXPECT_EQ(bank->mIsMulti, 1);
  EXPECT_EQ(bank->mPatches[0].mIsTI, 0);
}

TEST(PatchLibrarianRead, ShortAndOddSizedDumpsAreSkipped) {
  // Dumps of every size that lacks name, category or address bytes, or that no device sends, are
  // passed over; the good dumps around them are read.
  const Bytes good = fixtures::single("Good");
  Bytes stream;
  for (size_t size : {20, 99, 150, 255, 261, 266, 268, 300, 523, 525}) {
    // Each odd dump keeps the good prefix, is cut or padded with 0x11, and ends in F7, so only its
    // size differs. For example, size 20 gives 19 bytes of the good dump plus F7, and size 300
    // gives 266 good bytes, 33 pad bytes and F7.
    Bytes odd = good;
    odd.pop_back();
    odd.resize(size - 1, 0x11);
    odd.push_back(0xF7);
    stream.insert(stream.end(), odd.begin(), odd.end());
    stream.insert(stream.end(), good.begin(), good.end());
  }
  Bytes shortMulti = fixtures::multi("Short");
  // The multi becomes 30 bytes long, too short for its name.
  shortMulti.resize(29);
  shortMulti.push_back(0xF7);
  stream.insert(stream.end(), shortMulti.begin(), shortMulti.end());
  Bytes truncated(good.begin(), good.begin() + 200);  // the file ends inside the dump
  stream.insert(stream.end(), truncated.begin(), truncated.end());

  for (bool midi : {false, true}) {
    SCOPED_TRACE(midi ? "MIDI" : "SysEx");
    // The 14-byte MThd header comes first, so the same dumps are also read from a file that starts
    // as a MIDI file.
    Bytes file = midi ? Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 1, 0xE0} : Bytes{};
    file.insert(file.end(), stream.begin(), stream.end());
    auto bank = read(file);
    ASSERT_EQ(bank->mPatches.size(), 10u);
    for (const LibrarianPatch& r : bank->mPatches) EXPECT_EQ(r.mMessages[0].mBytes, good);
  }
}

TEST(PatchLibrarianRead, StatusByteEndsADamagedDump) {
  // A dump whose F7 is missing is ended by the next F0; the next dump is still found.
  const Bytes a = fixtures::single("First");
  const Bytes b = fixtures::single("Second", 0, 0, false, 1, 1);
  // Without F7, the first dump runs straight into the F0 of the second.
  Bytes file(a.begin(), a.end() - 1);
  file.insert(file.end(), b.begin(), b.end());
  auto bank = read(file);
  ASSERT_EQ(bank->mPatches.size(), 2u);
  EXPECT_EQ(bank->mPatches[0].mMessages[0].mBytes, a);
  EXPECT_EQ(bank->mPatches[1].mMessages[0].mBytes, b);
}

TEST(PatchLibrarianRead, TIBankNeedsSixtyFourRecordsAndATIRecordZero) {
  // A TI bank needs at least 64 records: 63 TI records are not enough, 64 are, and 100 records
  // fail when record zero is classic.
  EXPECT_EQ(read(fixtures::tiSmf(fixtures::singles(63, true)))->mIsTIBank, 0);
  EXPECT_EQ(read(fixtures::tiSmf(fixtures::singles(64, true)))->mIsTIBank, 1);
  auto mixed = fixtures::singles(100, true);
  mixed[0] = fixtures::single("Classic");
  EXPECT_EQ(read(fixtures::sysexBank(mixed))->mIsTIBank, 0);
}

TEST(PatchLibrarianRead, MixedBankTakesTheKindOfItsLastRecord) {
  // mIsMulti follows the last record read, not the majority.
  EXPECT_EQ(read(fixtures::sysexBank({fixtures::single("S"), fixtures::multi("M")}))->mIsMulti, 1);
  EXPECT_EQ(read(fixtures::sysexBank({fixtures::multi("M"), fixtures::single("S")}))->mIsMulti, 0);
}

TEST(PatchLibrarianRead, UnknownContentGivesNoRecord) {
  Bytes noise(4000);
  // The bytes follow a fixed formula, so the outcome is the same on every run.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 37 + 11);
  EXPECT_TRUE(read(noise)->mPatches.empty());
  // Fourteen zero bytes, the length of the MIDI header, give no record.
  EXPECT_TRUE(read(Bytes(14, 0))->mPatches.empty());
  // Dumps of other kinds (a global dump) and of other makers are passed over.
  Bytes global = fixtures::multi("G");
  global[6] = 0x12;
  Bytes other = fixtures::single("Other");
  other[2] = 0x21;
  // Only A and B are kept, so B is the second record.
  auto bank = read(fixtures::sysexBank({fixtures::single("A"), global, other, fixtures::single("B")}));
  ASSERT_EQ(bank->mPatches.size(), 2u);
  EXPECT_EQ(bank->mPatches[1].mName, "B         ");
}

// Banks under 128 records are padded to 128 with an init record. True chooses the classic record
// and false the TI one: 127 records gain one classic init at slot 127, and an empty bank gets 128
// TI inits.
TEST(PatchLibrarianRead, FillingUsesTheInitRecordOfTheBanksLayout) {
  PatchLibrarian lib;
  PatchFile classic;
  classic.mPatches.resize(127);
  lib.fillUncompletedBankFiles(&classic, true);
  ASSERT_EQ(classic.mPatches.size(), 128u);
  EXPECT_EQ(classic.mPatches[127].mName, " - Init - ");
  EXPECT_EQ(classic.mPatches[127].mIsTI, 0);
  EXPECT_EQ(classic.mPatches[127].mMessages[0].mBytes, Bytes(initPatchClassic, initPatchClassic + 267));

  PatchFile ti;
  lib.fillUncompletedBankFiles(&ti, false);
  ASSERT_EQ(ti.mPatches.size(), 128u);
  EXPECT_EQ(ti.mPatches[0].mName, "Empty     ");
  EXPECT_EQ(ti.mPatches[0].mIsTI, 1);
  EXPECT_EQ(ti.mPatches[0].mMessages[0].mBytes.size(), 524u);

  PatchFile full;
  full.mPatches.resize(130);
  // A bank already over 128 records is left as it is, not cut down.
  lib.fillUncompletedBankFiles(&full, true);
  EXPECT_EQ(full.mPatches.size(), 130u);
}
