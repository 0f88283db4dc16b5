// Category banks gathered from the singles banks.
#include <gtest/gtest.h>

#include "BankFixtures.h"
#include "PatchLibrarian.h"

using fixtures::Bytes;

namespace {

// Adds banks of up to 128 singles (categories cat1, cat2) to the singles list, then fills each with
// init records as the scan does.
void addSingles(PatchLibrarian& lib, int count, int cat1, int cat2, const std::string& prefix, bool ti = false) {
  // Makes count single dumps and splits them into banks of 128: with 200 dumps, L0.mid gets 128
  // and L128.mid 72, the second filled up afterwards.
  const auto dumps = fixtures::singles(count, ti, prefix, cat1, cat2);
  for (size_t start = 0; start < dumps.size(); start += 128) {
    auto* bank = new PatchFile();
    bank->mFileName = prefix + std::to_string(start) + ".mid";
    for (size_t i = start; i < std::min(dumps.size(), start + 128); ++i) {
      LibrarianPatch r;
      r.mMessages.push_back({dumps[i]});
      // The name is ten bytes from offset 249 of the dump, as the 10-character name in the
      // record-copy test shows.
      r.mName.assign(dumps[i].begin() + 249, dumps[i].begin() + 259);
      r.mCategory1 = cat1;
      r.mCategory2 = cat2;
      r.mIsTI = ti ? 1 : 0;
      bank->mPatches.push_back(r);
    }
    // Each bank is filled up before it joins the singles list, as the scan does.
    lib.fillUncompletedBankFiles(bank, true);
    lib.mSinglesFiles.push_back(bank);
  }
}

// Each category bank as "name:record count", in the order of mCategoryFiles.
std::vector<std::string> bankNames(const PatchLibrarian& lib) {
  std::vector<std::string> out;
  for (const PatchFile* bank : lib.mCategoryFiles) out.push_back(bank->mFileName + ":" + std::to_string(bank->mPatches.size()));
  return out;
}

}  // namespace

// By these rows, 127 gathered singles make no bank, 128 make a full bank and an empty second, and
// 200 make 128 plus 72.
TEST(PatchLibrarianCategories, BanksOfOneHundredTwentyEightFromTheGatheredSingles) {
  struct Case {
    int count;
    std::vector<std::string> banks;
  } cases[] = {
      {127, {}},
      {128, {"Leads 1:128", "Leads 2:0"}},
      {200, {"Leads 1:128", "Leads 2:72"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    PatchLibrarian lib;
    addSingles(lib, c.count, 1, 0, "L");
    lib.createNewCategoryPatchFiles();
    EXPECT_EQ(bankNames(lib), c.banks);
  }
}

// The second category bank starts at the 129th single, which is record 0 of the second singles
// bank, named L128.
TEST(PatchLibrarianCategories, RecordsAreFreshCopiesInLibraryOrder) {
  PatchLibrarian lib;
  addSingles(lib, 200, 1, 0, "L", true);
  lib.createNewCategoryPatchFiles();
  ASSERT_EQ(lib.mCategoryFiles.size(), 2u);
  const PatchFile* second = lib.mCategoryFiles[1];
  EXPECT_EQ(second->mFolderName, "Leads");
  EXPECT_EQ(second->mKind, 1);
  EXPECT_EQ(second->mIsMulti, 0);
  EXPECT_EQ(second->mIsTIBank, 0);
  EXPECT_TRUE(second->mFolderChain.empty());
  const LibrarianPatch& r = second->mPatches[0];
  // The copy keeps the name and the TI flag but has both categories zeroed.
  EXPECT_EQ(r.mName, "L128      ");
  EXPECT_EQ(r.mIsTI, 1);
  EXPECT_EQ(r.mCategory1, 0);
  EXPECT_EQ(r.mCategory2, 0);
  // The message bytes equal those of the source record in the singles bank.
  EXPECT_EQ(r.mMessages[0].mBytes, lib.mSinglesFiles[1]->mPatches[0].mMessages[0].mBytes);
}

TEST(PatchLibrarianCategories, EachCategoryOnceAndOnlySinglesCount) {
  PatchLibrarian lib;
  // Pad is in both of the record's categories and still makes one set of banks.
  addSingles(lib, 128, 3, 3, "Pad");   // both categories Pad: taken once
  addSingles(lib, 128, 1, 2, "LB");    // Leads and Bass
  addSingles(lib, 128, 21, 22, "Dig");  // 22 names no category
  // The multis have category 5, yet no category bank comes from them.
  auto* multis = new PatchFile();       // multis banks are not looked at
  for (int i = 0; i < 128; ++i) {
    LibrarianPatch r;
    r.mMessages.push_back({fixtures::multi("M")});
    r.mCategory1 = 5;
    multis->mPatches.push_back(r);
  }
  lib.mMultisFiles.push_back(multis);
  lib.createNewCategoryPatchFiles();
  // Banks come in category order 1, 2, 3, 21, each a full bank and an empty second.
  EXPECT_EQ(bankNames(lib), (std::vector<std::string>{"Leads 1:128", "Leads 2:0", "Bass 1:128", "Bass 2:0",
                                                       "Pad 1:128", "Pad 2:0", "Digital 1:128", "Digital 2:0"}));
}

TEST(PatchLibrarianCategories, CategoryNames) {
  // Category numbers 1 to 21 have names; 0 and 22 give an empty string.
  EXPECT_EQ(PatchLibrarian::categoryName(1), "Leads");
  EXPECT_EQ(PatchLibrarian::categoryName(7), "Classic");
  EXPECT_EQ(PatchLibrarian::categoryName(14), "Fav 1");
  EXPECT_EQ(PatchLibrarian::categoryName(19), "String");
  EXPECT_EQ(PatchLibrarian::categoryName(21), "Digital");
  EXPECT_EQ(PatchLibrarian::categoryName(0), "");
  EXPECT_EQ(PatchLibrarian::categoryName(22), "");
}
