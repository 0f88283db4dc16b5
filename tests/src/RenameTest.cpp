// The rename of a library record (kPatchRename): the name goes into the record's dump, which reaches
// the slot through the librarian capture like a dump from the device.
#include <gtest/gtest.h>

#include <functional>

#include "ControlLayer.h"
#include "DeviceInputTestSupport.h"
#include "LibrarianViewControl.h"
#include "PatchLibrarian.h"

namespace {

using namespace inputtest;
using roadtest::Sym;

// Adds the bytes from first to last, both included, and keeps the low seven bits: a sum of 0x1A3
// gives 0x23. The tests compare each checksum byte of a dump with this sum over the bytes that
// checksum covers.
unsigned char SevenBitSum(const SysexBytes& m, size_t first, size_t last) {
  unsigned sum = 0;
  for (size_t i = first; i <= last; ++i) sum += m[i];
  return static_cast<unsigned char>(sum & 0x7F);
}

// Starts the device input with one bank of singles, then highlights and selects upper slot 3 and
// shows the rename layer, so every rename acts on record 3 of the first singles file.
struct RenameFixture : ::testing::Test, DeviceInput {
  void SetUp() override {
    DeviceInput::Start();
    AddSingleBanks(1);
    plug->mLibrarianView->mHighlightedUpperSlot = 3;
    plug->mLibrarian->mSelectedUpperSlot = 3;
    plug->mPatchRenameLayer->Hide(false);
  }
  void TearDown() override { Stop(); }
  PatchFile& Singles() { return *plug->mLibrarian->mSinglesFiles[0]; }
  // Clears mRenameDone before calling OnParamChange directly, so ExpectEnded shows whether this
  // one call ended the rename.
  void Rename(const std::string& text) {
    IParam* param = Param(RavazedParam::kPatchRename);
    param->SetDisplayText(param->Int(), text.c_str());
    plug->mRenameDone = false;
    plug->OnParamChange(RavazedParam::kPatchRename);
  }
  void ExpectEnded() {
    EXPECT_TRUE(plug->mRenameDone);
    EXPECT_FALSE(plug->mPatchRenameLayer->IsVisible());
  }
};

// A 524-byte dump keeps its length. The ten name bytes at 249 get the text padded with spaces, and
// both checksums, at 265 and 522, are computed again over the bytes from 5 up to each checksum.
TEST_F(RenameFixture, TheNameGoesIntoTheDumpWithItsChecksums) {
  Singles().mPatches[3].mMessages[0].mBytes = Single("Old Name", 524);
  Rename("ABCD");
  const LibrarianPatch& record = Singles().mPatches[3];
  ASSERT_EQ(record.mMessages.size(), 1u);
  const SysexBytes& m = record.mMessages[0].mBytes;
  ASSERT_EQ(m.size(), 524u);
  EXPECT_EQ(std::string(m.begin() + 249, m.begin() + 259), "ABCD      ");
  EXPECT_EQ(m[265], SevenBitSum(m, 5, 264));
  EXPECT_EQ(m[522], SevenBitSum(m, 5, 521));
  EXPECT_EQ(record.mName, "ABCD      ");
  EXPECT_EQ(record.mIsTI, 1);
  EXPECT_EQ(Param(Sym("kBankEditUnsaved"))->mValue, 1.0);
  EXPECT_FALSE(plug->mMidiManager->mPatchRequest.mArmed);
  ExpectEnded();
}

TEST_F(RenameFixture, ALongOrEightBitNameIsCutToTenCharactersOfSevenBitText) {
  Singles().mPatches[3].mMessages[0].mBytes = Single("Old Name");
  // The byte 0xE9 is above seven bits and comes out as a space. The text is then cut after ten
  // characters, which gives "Long name ".
  Rename("Long\xE9name is long");
  const SysexBytes& m = Singles().mPatches[3].mMessages[0].mBytes;
  ASSERT_EQ(m.size(), 267u);
  EXPECT_EQ(std::string(m.begin() + 249, m.begin() + 259), "Long name ");
  EXPECT_EQ(m[265], SevenBitSum(m, 5, 264));
  EXPECT_EQ(m.back(), 0xF7);
}

TEST_F(RenameFixture, AMultiTakesItsNameAtItsOwnPosition) {
  auto* multis = new PatchFile;
  multis->mPatches.resize(128);
  multis->mPatches[3].mMessages.push_back(PatchSysexMessage{Multi("Old Multi")});
  plug->mLibrarian->mMultisFiles.push_back(multis);
  plug->mLibrarian->mPatchType = 1;
  plug->mMultiMode = true;
  Rename("Stack");
  const SysexBytes& m = multis->mPatches[3].mMessages[0].mBytes;
  // A multi's name lies at bytes 13 to 22, and only its first checksum at 265 is checked. Bytes
  // 249 to 258, where a single's name would go, stay 0x11.
  EXPECT_EQ(std::string(m.begin() + 13, m.begin() + 23), "Stack     ");
  EXPECT_EQ(std::string(m.begin() + 249, m.begin() + 259), std::string(10, 0x11)) << "a single's name position";
  EXPECT_EQ(m[265], SevenBitSum(m, 5, 264));
  EXPECT_EQ(multis->mPatches[3].mName, "Stack     ");
  ExpectEnded();
}

TEST_F(RenameFixture, NothingToRenameEndsTheRenameAndChangesNothing) {
  struct Case {
    const char* what;
    std::function<void(RenameFixture&)> setup;
  };
  const Case cases[] = {
      {"no highlighted slot", [](RenameFixture& f) { f.plug->mLibrarianView->mHighlightedUpperSlot = -1; }},
      {"an empty record", [](RenameFixture& f) { f.Singles().mPatches[3].mMessages.clear(); }},
      {"no bank", [](RenameFixture& f) { f.plug->mLibrarian->mSelectedUpperBank = 4; }},
      {"a record too short for a name", [](RenameFixture& f) { f.Singles().mPatches[3].mMessages[0].mBytes.resize(120); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the same record named Keep, in bank 0 and slot 3, with the layer
    // shown. It then breaks one of these before the rename.
    Singles().mPatches[3].mMessages.assign(1, PatchSysexMessage{Single("Keep")});
    Singles().mPatches[3].mName = "Keep";
    plug->mLibrarian->mSelectedUpperBank = 0;
    plug->mLibrarianView->mHighlightedUpperSlot = 3;
    plug->mPatchRenameLayer->Hide(false);
    c.setup(*this);
    const std::vector<PatchSysexMessage> before = Singles().mPatches[3].mMessages;
    Rename("Other");
    EXPECT_EQ(Singles().mPatches[3].mName, "Keep");
    ASSERT_EQ(Singles().mPatches[3].mMessages.size(), before.size());
    if (!before.empty()) {
      EXPECT_EQ(Singles().mPatches[3].mMessages[0].mBytes, before[0].mBytes);
    }
    // A refused rename leaves the bank unmarked as edited, yet it still ends the rename.
    EXPECT_EQ(Param(Sym("kBankEditUnsaved"))->mValue, 0.0);
    ExpectEnded();
  }
}

}  // namespace
