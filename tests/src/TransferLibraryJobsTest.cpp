// The librarian's transfers: one record to an edit buffer or a device bank slot (job 5), a whole bank
// stored (job 6), the record as it goes out, the init records into a slot (jobs 13 to 15), and the
// capture that takes only the awaited answer.
#include <gtest/gtest.h>

#include "BankFixtures.h"
#include "MIDIMessageManagerMulti.h"
#include "TransferJobsFixture.h"

namespace {

using jobtest::Bytes;
using jobtest::JobFixture;
using Job = MIDIMessageSender::Job;

LibrarianPatch RecordOf(const Bytes& message) {
  LibrarianPatch r;
  r.mMessages.push_back(PatchSysexMessage{message});
  return r;
}

uint8_t Sum(const Bytes& m, size_t first, size_t last) { return fixtures::sum7(m, first, last); }

// A bank of singles in the library's upper singles list: count records, the rest empty.
PatchFile* AddBank(PatchLibrarian& lib, std::vector<PatchFile*>& list, int count, bool ti = false, int size = 128) {
  auto* bank = new PatchFile;
  for (int i = 0; i < size; ++i)
    bank->mPatches.push_back(i < count ? RecordOf(fixtures::single("Sound " + std::to_string(i), 0, 0, ti, i, i))
                                       : LibrarianPatch());
  list.push_back(bank);
  return bank;
}

TEST(TransferLibraryJobsTest, TheRecordGoesOutAddressedWithItsNameCleanedAndFreshChecksums) {
  const Bytes classic = fixtures::single("AB\0CDEFGH", 0, 0, false, 9, 1);
  const Bytes ti = fixtures::single("TI Sound", 0, 0, true, 9, 2);
  const Bytes multi = fixtures::multi("Multi", 3, 4);
  Bytes out;
  std::string why;

  // A classic single stored into slot 5 of bank 2 (kStorePatchToBank 1).
  ASSERT_TRUE(MIDIMessageSender::prepareRecord(RecordOf(classic), false, 3, 0, 0x10, 2, 5, &out, &why));
  ASSERT_EQ(out.size(), 267u);
  EXPECT_EQ((Bytes{out[6], out[7], out[8]}), (Bytes{0x10, 0x02, 0x05}));
  EXPECT_EQ(out[264], 0x7F);
  EXPECT_EQ(out[265], Sum(out, 5, 264));
  EXPECT_EQ(Bytes(out.begin() + 249, out.begin() + 259), Bytes({'A', 'B', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}));
  EXPECT_EQ(Bytes(out.begin() + 9, out.begin() + 249), Bytes(classic.begin() + 9, classic.begin() + 249));

  // A TI single on a TI model: both sums, the second over the first; the device ID at 5.
  ASSERT_TRUE(MIDIMessageSender::prepareRecord(RecordOf(ti), false, 5, 3, 0x10, 0, 2, &out, &why));
  ASSERT_EQ(out.size(), 524u);
  EXPECT_EQ(out[5], 3);
  EXPECT_NE(out[264], 0x7F);
  EXPECT_EQ(out[265], Sum(out, 5, 264));
  EXPECT_EQ(out[522], Sum(out, 5, 521));

  // A classic single stays one on a TI model; a TI single goes to a classic model in classic form.
  ASSERT_TRUE(MIDIMessageSender::prepareRecord(RecordOf(classic), false, 5, 0, 0x10, 0, 0, &out, &why));
  EXPECT_EQ(out.size(), 267u);
  EXPECT_EQ(out[265], Sum(out, 5, 264));
  ASSERT_TRUE(MIDIMessageSender::prepareRecord(RecordOf(ti), false, 3, 0, 0x10, 0, 0, &out, &why));
  Bytes converted = ti;
  convertTISingleToClassic(converted);
  ASSERT_EQ(out.size(), 267u);
  EXPECT_EQ(Bytes(out.begin() + 9, out.begin() + 249), Bytes(converted.begin() + 9, converted.begin() + 249));
  EXPECT_EQ(out[265], Sum(out, 5, 264));
  EXPECT_EQ(out.back(), 0xF7);

  // A multi into the multi edit buffer: its name is its own.
  ASSERT_TRUE(MIDIMessageSender::prepareRecord(RecordOf(multi), true, 3, 0, 0x11, 0, 0, &out, &why));
  EXPECT_EQ((Bytes{out[6], out[7], out[8]}), (Bytes{0x11, 0x00, 0x00}));
  EXPECT_EQ(Bytes(out.begin() + 9, out.begin() + 265 - 1), Bytes(multi.begin() + 9, multi.begin() + 264));

  // What is not a single (single mode) or a 267-byte multi (multi mode) is refused, whole.
  const Bytes eleven = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x70, 0x00, 0x28, 0x40, 0xF7};
  Bytes longer = classic;
  longer.insert(longer.begin() + 100, 0x00);
  for (const auto& [record, multiMode] : std::vector<std::pair<LibrarianPatch, bool>>{
           {RecordOf(eleven), false}, {RecordOf(longer), false}, {RecordOf(ti), true}, {LibrarianPatch(), false}}) {
    out.clear();
    EXPECT_FALSE(MIDIMessageSender::prepareRecord(record, multiMode, 3, 0, 0x10, 0, 0, &out, &why));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(why.empty());
  }
}

TEST(TransferLibraryJobsTest, OneRecordIsStoredWithItsPauseOrPlayedAndReadBack) {
  struct Case {
    const char* name;
    int model;
    bool ti, multiMode, store;
    uint64_t sleptMs;                       // the job's pauses (and its read-back's)
    std::vector<std::vector<int>> requests;  // the read-back
  };
  const Case cases[] = {
      {"classic store", 3, false, false, true, 475, {}},
      {"TI store", 5, true, false, true, 675, {}},
      {"classic single on a TI model, stored", 5, false, false, true, 475, {}},
      {"TI single on a classic model, stored", 3, true, false, true, 475, {}},
      {"single played on part 2", 3, false, false, false, 0, {{0, 0x30, 0, 2}}},
      {"multi played", 3, false, true, false, 0, {{0, 0x31, 0, 0}, {0, 0x35}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobFixture f(c.model);
    f.host.multi = c.multiMode;
    f.SetParam(JobParam::kStorePatchToBank, 1);
    f.SetParam(JobParam::kStorePatchToBankTI, 1);
    f.manager.mStoreToBank = c.store;
    const Bytes record = c.multiMode ? fixtures::multi("Multi", 0, 1) : fixtures::single("Stored", 0, 0, c.ti, 0, 3);
    LibrarianPatch original = RecordOf(record);
    ASSERT_TRUE(f.manager.sendPatchToDeviceFromLibrarian(original, 2, 5));
    original.mMessages.clear();  // the job works on its own copy
    f.WaitIdle(JobThread::kTransfer);

    const std::vector<Bytes> got = f.SimGot();
    ASSERT_FALSE(got.empty());
    const Bytes& sent = got[0];
    EXPECT_EQ(sent.size(), c.model < 5 ? 267u : record.size());
    const int bank = c.store ? (c.multiMode ? 1 : 2) : 0;
    const int program = c.store ? 5 : (c.multiMode ? 0 : 2);
    EXPECT_EQ((Bytes{sent[6], sent[7], sent[8]}), (Bytes{uint8_t(c.multiMode ? 0x11 : 0x10), uint8_t(bank), uint8_t(program)}));
    EXPECT_TRUE(f.sim->Refusals().empty()) << f.sim->Refusals()[0];
    if (c.store) {
      EXPECT_EQ(f.sim->WithDevice([&](virussim::VirusDevice& d) { return d.SingleDump(2, 5); })[249], 'S');
      EXPECT_EQ(f.clock.SleptMs(), c.sleptMs);
    }
    std::vector<std::vector<int>> readBack = f.Requests();
    EXPECT_EQ(readBack, c.requests);
    EXPECT_FALSE(f.manager.mStoreToBank);
    EXPECT_EQ(f.host.Events().back(), "indicator off");
  }
}

TEST(TransferLibraryJobsTest, ARecordThatIsNoDumpIsNotSent) {
  JobFixture f;
  f.manager.mStoreToBank = true;
  const Bytes eleven = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x70, 0x00, 0x28, 0x40, 0xF7};
  ASSERT_TRUE(f.manager.sendPatchToDeviceFromLibrarian(RecordOf(eleven), 0, 0));
  f.WaitIdle(JobThread::kTransfer);
  EXPECT_TRUE(f.SimGot().empty());
  EXPECT_FALSE(f.manager.mStoreToBank);
  EXPECT_EQ(f.host.Events(), (std::vector<std::string>{"indicator on", "indicator off"}));
}

TEST(TransferLibraryJobsTest, BankStoreWritesUpToTheFirstEmptyRecordFromItsOwnCopy) {
  JobFixture f;
  f.SetParam(JobParam::kStorePatchToBank, 1);  // device bank 2
  AddBank(f.librarian, f.librarian.mSinglesFiles, 40);
  f.host.setSelectedUpperSlot(9);
  f.Job().mCancel = true;  // left over from an earlier job
  // A rescan frees the bank while the store runs.
  f.sim->SetPollObserver([&](uint32_t) {
    if (f.clock.SleepCount() == 1) f.librarian.clearLists();
  });
  ASSERT_TRUE(f.manager.storeAllPatchesToDeviceFromLibrarian(0, 0));
  f.WaitIdle(JobThread::kTransfer);

  const std::vector<Bytes> got = f.SimGot();
  ASSERT_EQ(got.size(), 41u);
  EXPECT_EQ(got[0], (Bytes{0xB0, 0x7B, 0x00}));
  for (int n = 0; n < 40; ++n) {
    EXPECT_EQ((Bytes{got[size_t(n + 1)][6], got[size_t(n + 1)][7], got[size_t(n + 1)][8]}), (Bytes{0x10, 2, uint8_t(n)}));
  }
  EXPECT_TRUE(f.sim->Refusals().empty());
  EXPECT_EQ(f.sim->WithDevice([](virussim::VirusDevice& d) { return d.SingleName(2, 39); }), "Sound 39  ");
  EXPECT_EQ(f.clock.SleptMs(), 50u + 40u * 475u);
  const std::vector<std::string> texts = f.host.TextStrings();
  ASSERT_EQ(texts.size(), 41u);
  EXPECT_EQ(texts[0], "Writing 0%, please wait..");
  EXPECT_EQ(texts[39], "Writing 30%, please wait..");
  EXPECT_EQ(texts.back(), "Data write completed!");
  EXPECT_EQ(f.host.selectedUpperSlot(), 0);
  EXPECT_FALSE(f.manager.mStoreToBank);
}

TEST(TransferLibraryJobsTest, BankStoreEndsWithAShortCategoryBankSkipsBrokenRecordsAndStopsOnCancel) {
  {  // A category bank of 10 records, the lower pane in category mode, from record 4 on.
    JobFixture f;
    f.host.category = true;
    f.librarian.mSelectedLowerBank = 0;
    AddBank(f.librarian, f.librarian.mCategoryFiles, 10, false, 10);
    ASSERT_TRUE(f.manager.storeAllPatchesToDeviceFromLibrarian(1, 4));
    f.WaitIdle(JobThread::kTransfer);
    EXPECT_EQ(f.SimGot().size(), 1u + 6u);
    EXPECT_EQ(f.host.LastText(), "Data write completed!");
  }
  {  // Record 0 is no dump: skipped, the others go to their own slots.
    JobFixture f;
    PatchFile* bank = AddBank(f.librarian, f.librarian.mSinglesFiles, 3);
    bank->mPatches[0] = RecordOf(Bytes(100, 0x01));
    ASSERT_TRUE(f.manager.storeAllPatchesToDeviceFromLibrarian(0, 0));
    f.WaitIdle(JobThread::kTransfer);
    const std::vector<Bytes> got = f.SimGot();
    ASSERT_EQ(got.size(), 1u + 2u);
    EXPECT_EQ(got[1][8], 1);
    EXPECT_EQ(got[2][8], 2);
  }
  {  // A TI bank on a TI model, cancelled while record 3 is written.
    JobFixture f(5);
    AddBank(f.librarian, f.librarian.mSinglesFiles, 128, true);
    f.sim->SetPollObserver([&](uint32_t) {
      if (f.SimGot().size() == 1u + 4u) f.Job().mCancel = true;
    });
    ASSERT_TRUE(f.manager.storeAllPatchesToDeviceFromLibrarian(0, 0));
    f.WaitIdle(JobThread::kTransfer);
    EXPECT_EQ(f.SimGot().size(), 1u + 4u);
    EXPECT_EQ(f.clock.SleptMs(), 50u + 4u * 675u);
    EXPECT_EQ(f.host.LastText(), "Data write CANCELLED!");
  }
  {  // No bank: nothing written, the overlay closed.
    JobFixture f;
    ASSERT_TRUE(f.manager.storeAllPatchesToDeviceFromLibrarian(0, 0));
    f.WaitIdle(JobThread::kTransfer);
    EXPECT_EQ(f.SimGot().size(), 1u);
    EXPECT_TRUE(f.host.TextStrings().empty());
    EXPECT_EQ(f.host.Events().back(), "indicator off");
  }
}

TEST(TransferLibraryJobsTest, InitRecordsLandInTheSelectedSlotAndNothingIsSent) {
  struct Case {
    int job;
    bool multiMode;
    Bytes record;
  };
  const auto& multi = MultiDump::dumpTemplate();
  const Case cases[] = {
      {Job::kJobInitMulti, true, Bytes(multi.begin(), multi.end())},
      {Job::kJobInitClassicSingle, false, Bytes(initPatchClassic, initPatchClassic + sizeof(initPatchClassic))},
      {Job::kJobInitTISingle, false, Bytes(initPatchTI, initPatchTI + sizeof(initPatchTI))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job);
    JobFixture f;
    f.host.multi = c.multiMode;
    f.host.setSelectedUpperSlot(3);
    ASSERT_TRUE(f.Run(c.job));
    ASSERT_EQ(f.host.slots[3].mMessages.size(), 1u);
    EXPECT_EQ(f.host.slots[3].mMessages[0].mBytes, c.record);
    EXPECT_TRUE(f.sim->ReceivedMessages().empty());
    EXPECT_EQ(f.host.Events(), (std::vector<std::string>{"indicator on", "librarian",
                                                         "feed " + std::to_string(c.record.size()), "stored 3",
                                                         "indicator off"}));
  }
}

TEST(TransferLibraryJobsTest, AnArmedRequestCaptureTakesOnlyTheAwaitedDump) {
  const Bytes single = fixtures::single("One", 0, 0, false, 7);  // 10 01 07
  struct Case {
    int expected;
    bool takes;
  };
  const Case cases[] = {
      {-1, true},                                  // armed by anything but a request: any dump
      {CaptureAddress::pack(0x10, 1, 7), true},    // the answer
      {CaptureAddress::pack(0x10, 1, 8), false},   // the answer to another program
      {CaptureAddress::pack(0x10, 2, 7), false},   // another bank
      {CaptureAddress::pack(0x11, 1, 7), false},   // a multi was asked for
  };
  for (const Case& c : cases) {
    CaptureAddress a;
    a.mExpected = c.expected;
    EXPECT_EQ(a.takesDump(single.data(), int(single.size())), c.takes) << c.expected;
  }
  CaptureAddress a;
  a.mExpected = CaptureAddress::pack(0x10, 1, 8);
  const uint8_t parameterChange[] = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x70, 0xF7};
  EXPECT_TRUE(a.takesDump(parameterChange, 8));  // too short to be addressed: the input path decides
}

}  // namespace
