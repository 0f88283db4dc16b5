// The two bank lists the plug-in object fills at start-up: display texts for long file names, the
// counter of shared prefixes, lists of 0 and 1 bank, and the selection pairs.
#include <gtest/gtest.h>

#include <cmath>

#include "BankFixtures.h"
#include "EditorTestSupport.h"
#include "IParam.h"
#include "PatchLibrarian.h"

namespace {

using namespace RavazedParam;

// The files are sized before any pointer is taken, so the pointers stay valid. Only the file names
// are set before the static display function sees them.
std::vector<std::string> Texts(const std::vector<std::string>& names,
                               std::vector<std::pair<std::string, std::string>>* renamed = nullptr) {
  std::vector<PatchFile> files(names.size());
  std::vector<PatchFile*> list;
  for (size_t i = 0; i < names.size(); ++i) {
    files[i].mFileName = names[i];
    list.push_back(&files[i]);
  }
  return Ravazed::bankListDisplayTexts(list, renamed);
}

TEST(RavazedBankListTest, LongNamesAreShortenedWithACounterPerSharedPrefix) {
  // 48 characters is the longest name shown whole. A 49-character name keeps its first 48
  // characters, then gets "~" and a counter, then the lower-cased extension, e.g. 45 a's + ".mi" +
  // "~1.mid".
  const std::string s48(48, 'a');
  const std::string prefix(48, 'P');
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"48 characters stay", {s48}, {s48}},
      {"49 characters are shortened", {std::string(45, 'a') + ".mid"}, {std::string(45, 'a') + ".mi~1.mid"}},
      {"the extension is lower-cased", {s48 + "xyz.MID"}, {s48 + "~1.mid"}},
      {"three shared prefixes with a short name between",
       {prefix + "1.syx", prefix + "2.syx", "Short.mid", prefix + "3.SYX"},
       {prefix + "~1.syx", prefix + "~2.syx", "Short.mid", prefix + "~3.syx"}},
      {"another prefix starts again at 1", {prefix + "1.syx", s48 + "1.mid"}, {prefix + "~1.syx", s48 + "~1.mid"}},
      {"no point: the whole name, lower-cased", {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvWXYZ"},
       {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuv~1.abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"}},
      {"an empty list", {}, {}},
  };
  // SCOPED_TRACE names the case in any failure inside the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Texts(c.names), c.texts);
  }
  // Only the shortened name just before counts: a different one in between starts the count again.
  EXPECT_EQ(Texts({prefix + "1.a", s48 + ".b", prefix + "2.c"}),
            (std::vector<std::string>{prefix + "~1.a", s48 + "~1.b", prefix + "~1.c"}));
}

// A data folder with bank files and the plug-in object made on it.
struct LibraryPlug {
  editortest::EditorEnvironment env;
  std::unique_ptr<Ravazed> plug;

  // Each file holds 128 singles. The log exists before Make, so the start-up lines are captured.
  explicit LibraryPlug(const std::vector<std::string>& files) {
    std::filesystem::create_directories(env.PatchesFolder());
    for (const std::string& f : files)
      fixtures::writeFile((env.PatchesFolder() / f).string(), fixtures::sysexBank(fixtures::singles(128, false)));
    env.CreateLog();
    plug = env.Make();
  }
};

TEST(RavazedBankListTest, OneLongBankShowsAlikeInBothListsAndTheSelectionKeepsItsFileName) {
  // 52 letters plus ".syx" is 56 characters, so the shown text is the first 48 letters followed by
  // "~1.syx".
  const std::string name = std::string(52, 'L') + ".syx";
  LibraryPlug lib({name});
  Ravazed& plug = *lib.plug;
  ASSERT_EQ(plug.mLibrarian->mSinglesFiles.size(), 1u);
  const std::string shown = std::string(48, 'L') + "~1.syx";
  for (int idx : {kPatchSelectionListUpper, kPatchSelectionListLower}) {
    const IParam* p = plug.GetParam(idx);
    EXPECT_EQ(p->GetNDisplayTexts(), 1);
    EXPECT_STREQ(p->GetDisplayText(0), shown.c_str());
    // With one bank, min and max are both 0, and the normalized value must be 0 rather than NaN.
    EXPECT_EQ(p->mMin, 0.0);
    EXPECT_EQ(p->mMax, 0.0);
    const double n = p->GetNormalized();
    EXPECT_FALSE(std::isnan(n));
    EXPECT_EQ(n, 0.0) << "a list of one bank has no width to divide by";
  }
  EXPECT_STREQ(plug.GetParam(kPatchSelectionListUpper)->GetNameForHost(), "Bank Selection List 1");
  EXPECT_STREQ(plug.GetParam(kPatchSelectionListLower)->GetNameForHost(), "Bank Selection List 2");
  // The pairs name the bank itself: the shortened text matches no bank.
  EXPECT_EQ(plug.mUpperSinglesFile, name);
  EXPECT_EQ(plug.mLowerSinglesFile, name);
  EXPECT_EQ(plug.mUpperSinglesFolder, "Patches");
  EXPECT_EQ(plug.mLowerSinglesFolder, "Patches");
  EXPECT_TRUE(plug.mUpperMultisFile.empty() && plug.mUpperMultisFolder.empty());

  const std::string line = "PATCH LIBRARIAN: Filename " + name + " RENAMED TO " + shown +
                           " Because the filename was too long to fit in plug-in display!";
  int count = 0;
  for (const std::string& l : lib.env.LogTexts()) count += l == line;
  // The rename is logged once for the upper list and once for the lower one.
  EXPECT_EQ(count, 2) << "once per list";
}

TEST(RavazedBankListTest, EmptyLibraryGivesEmptyListsAndPairs) {
  LibraryPlug lib({});
  Ravazed& plug = *lib.plug;
  for (int idx : {kPatchSelectionListUpper, kPatchSelectionListLower}) {
    // An empty library still shows one text, "No bank", in each list.
    EXPECT_EQ(plug.GetParam(idx)->GetNDisplayTexts(), 1);
    EXPECT_STREQ(plug.GetParam(idx)->GetDisplayText(0), "No bank");
    EXPECT_FALSE(std::isnan(plug.GetParam(idx)->GetNormalized()));
  }
  EXPECT_TRUE(plug.mUpperSinglesFile.empty() && plug.mUpperSinglesFolder.empty());
  EXPECT_TRUE(plug.mLowerSinglesFile.empty() && plug.mLowerSinglesFolder.empty());
}

TEST(RavazedBankListTest, RefillingAListClearsItsOldTexts) {
  LibraryPlug lib({"A.syx", "B.syx", "C.syx"});
  Ravazed& plug = *lib.plug;
  ASSERT_EQ(plug.GetParam(kPatchSelectionListUpper)->GetNDisplayTexts(), 3);
  // Only the first file of the three is passed, so the refill shrinks the list.
  std::vector<PatchFile*> one(plug.mLibrarian->mSinglesFiles.begin(), plug.mLibrarian->mSinglesFiles.begin() + 1);
  plug.fillBankListParam(kPatchSelectionListUpper, "Bank Selection List 1", one);
  const IParam* p = plug.GetParam(kPatchSelectionListUpper);
  EXPECT_EQ(p->GetNDisplayTexts(), 1);
  EXPECT_EQ(p->mMax, 0.0);
  // Index 1 belonged to the old list and now gives an empty text.
  EXPECT_STREQ(p->GetDisplayText(1), "");
}

}  // namespace
