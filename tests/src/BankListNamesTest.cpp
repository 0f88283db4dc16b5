// The bank-list naming rule and the range it gives the bank-name parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BankPopupMenu.h"
#include "IParam.h"
#include "PatchLibrarian.h"

namespace {

// Builds a librarian whose singles list holds banks with only a file name set; when renamed is
// given, it receives (original, new) pairs.
std::vector<std::string> namesOf(const std::vector<std::string>& files,
                                 std::vector<std::pair<std::string, std::string>>* renamed = nullptr) {
  PatchLibrarian lib;
  for (const std::string& f : files) {
    lib.mSinglesFiles.push_back(new PatchFile());
    lib.mSinglesFiles.back()->mFileName = f;
  }
  return bankListNames(lib.mSinglesFiles, renamed);
}

bool validUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length, for example 0xC3 gives 2; a stray continuation byte or a
    // longer form gives 0, which makes the string invalid.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

TEST(BankListNames, LongNamesAreShortenedAndNumberedPerFirstPart) {
  const std::string p48(48, 'a'), q48(48, 'q');
  std::vector<std::pair<std::string, std::string>> renamed;
  // Renaming keeps the first 48 characters and adds "~N" and the lowercased extension; N counts up
  // per first part and starts over when the first part differs from the previous entry's, as
  // names[4] shows.
  const auto names = namesOf({p48, p48 + "b.MID", p48 + "cc.Mid", q48 + "x.syx", p48 + "d.mid", p48 + "NoDot"}, &renamed);
  EXPECT_EQ(names[0], p48);  // 48 characters stay
  EXPECT_EQ(names[1], p48 + "~1.mid");
  EXPECT_EQ(names[2], p48 + "~2.mid");
  EXPECT_EQ(names[3], q48 + "~1.syx");
  EXPECT_EQ(names[4], p48 + "~1.mid");  // the first part changed in between
  // With no dot, the whole name, lowercased, is used as the extension.
  EXPECT_EQ(names[5], p48 + "~2." + p48 + "nodot");
  // Every name except the 48-character one is renamed.
  ASSERT_EQ(renamed.size(), 5u);
  EXPECT_EQ(renamed[0], std::make_pair(p48 + "b.MID", p48 + "~1.mid"));
}

TEST(BankListNames, CutsNeverSplitACharacter) {
  // A two-byte character across the 48-byte cut, and one across the 55 bytes a display text holds.
  const std::string a47(47, 'a'), x40(40, 'x');
  const auto names = namesOf({a47 + "éé.mid", x40 + ".cccäzzzzzzzz"});
  // A cut at 48 bytes would fall inside é, so the first part keeps only 47 bytes.
  EXPECT_EQ(names[0], a47 + "~1.mid");
  IParam param;
  setBankListNames(&param, names);
  EXPECT_STREQ(param.GetDisplayText(1), (x40 + ".cccäzz~1.ccc").c_str());
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(validUtf8(param.GetDisplayText(i))) << i;
}

TEST(BankListNames, ParameterRangeFollowsTheList) {
  IParam param;
  param.InitEnum("Bank Selection List 1", 0, 1);
  setBankListNames(&param, {"a", "b", "c"});
  EXPECT_EQ(param.mMin, 0);
  EXPECT_EQ(param.mMax, 2);
  EXPECT_STREQ(param.GetDisplayText(2), "c");
  param.mValue = 2;
  // An empty list must bring the range back to 0..0 and the value back to 0, leaving a single "No
  // bank" entry.
  setBankListNames(&param, {});  // an empty list after a rescan
  EXPECT_EQ(param.mMax, 0);
  EXPECT_EQ(param.mValue, 0);
  ASSERT_EQ(param.GetNDisplayTexts(), 1);
  EXPECT_STREQ(param.GetDisplayText(0), "No bank") << "an empty list's menu names no bank, not its index";
  // A null parameter must be accepted without failing.
  setBankListNames(nullptr, {"a"});
}

}  // namespace
