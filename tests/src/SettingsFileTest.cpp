/*
 * Checks the three-line settings file, whose first, second and third lines land in mSettingsLine1,
 * mUiSize and mFirstRunDone. Reading strips trailing blanks, tabs and CRs, and a missing file
 * empties all three fields. Writing builds a sibling ".tmp" file before the real file is replaced.
 * leaveFirstRunNotification rewrites the third line as "yes" only for choice 1, and only when the
 * file already exists. Each fixture test gets its own temporary directory and uses the fixed file
 * name, which the missing-file status text repeats.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "RavazedSettings.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps any CR bytes, so the expectations compare exactly what the writer put on disk.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Binary mode writes "\r\n" unchanged on every platform, so stripping the CR is left to the reader
// alone.
void writeAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

class SettingsFileTest : public ::testing::Test {
 protected:
  testsupport::TempDir tmp{"ravazed-settings"};
  fs::path dir = tmp.path();
  std::string path = (dir / "Ravazed Editor UI.txt").string();
};

}  // namespace

TEST_F(SettingsFileTest, LinesLoseTrailingBlanksTabsAndLineEnds) {
  // Only the trailing blank, tab and CR are stripped: "licence 42 \t\r" becomes "licence 42",
  // while inner blanks stay.
  writeAll(path, "licence 42 \t\r\nlarge \r\nno\r\n");
  RavazedSettings s;
  ASSERT_TRUE(RavazedSettingsFile::read(path, s));
  EXPECT_EQ(s.mSettingsLine1, "licence 42");
  EXPECT_EQ(s.mUiSize, "large");
  EXPECT_EQ(s.mFirstRunDone, "no");
  // "large" is the third of small, normal and large, so its index is 2; a third line of "no" makes
  // the notification show.
  EXPECT_EQ(s.uiSizeIndex(), 2);
  EXPECT_TRUE(s.showFirstRunNotification());
}

TEST_F(SettingsFileTest, ShortOrMissingFileLeavesTheRestEmpty) {
  // Leading blanks survive, the second line is blanks only, and there is no third line at all.
  writeAll(path, "  leading kept\n \t \n");
  RavazedSettings s;
  ASSERT_TRUE(RavazedSettingsFile::read(path, s));
  EXPECT_EQ(s.mSettingsLine1, "  leading kept");
  EXPECT_EQ(s.mUiSize, "");  // a line of blanks only becomes empty
  EXPECT_EQ(s.mFirstRunDone, "");
  EXPECT_EQ(s.uiSizeIndex(), -1);
  EXPECT_FALSE(s.showFirstRunNotification());

  s.mUiSize = "normal";
  // A failed read still clears every field, including the "normal" set just before, which the
  // joined string checks.
  EXPECT_FALSE(RavazedSettingsFile::read((dir / "absent.txt").string(), s));
  EXPECT_EQ(s.mSettingsLine1 + s.mUiSize + s.mFirstRunDone, "");
}

TEST(SettingsSizeTest, SizeWordsCompareExactly) {
  const struct {
    const char* word;
    int index;
  } cases[] = {{"small", 0}, {"normal", 1}, {"large", 2}, {"Normal", -1}, {"", -1}};
  for (const auto& c : cases) {
    RavazedSettings s;
    s.mUiSize = c.word;
    EXPECT_EQ(s.uiSizeIndex(), c.index) << c.word;
  }
}

TEST_F(SettingsFileTest, LeavingTheNotificationWithOneWritesYes) {
  // The rewrite normalises line ends to bare LF, trims "large " and adds no newline after the last
  // line.
  writeAll(path, "line one\r\nlarge \nno\n");
  RavazedSettings s;
  ASSERT_TRUE(RavazedSettingsFile::read(path, s));
  RavazedSettingsFile::FirstRunExitResult r = RavazedSettingsFile::leaveFirstRunNotification(path, s, 1);
  EXPECT_TRUE(r.fileFound);
  EXPECT_TRUE(r.written);
  EXPECT_EQ(r.statusLine1, "Choose Virus Model");
  EXPECT_EQ(r.statusLine2, "");
  EXPECT_EQ(readAll(path), "line one\nlarge\nyes");
  // After a successful replace, no temporary file may be left behind.
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(SettingsFileTest, LeavingWithAnotherValueKeepsTheThirdLine) {
  writeAll(path, "a\nsmall\nno");
  RavazedSettings s;
  ASSERT_TRUE(RavazedSettingsFile::read(path, s));
  // A choice other than 1 still reports written, but the third line stays "no".
  EXPECT_TRUE(RavazedSettingsFile::leaveFirstRunNotification(path, s, 2).written);
  EXPECT_EQ(readAll(path), "a\nsmall\nno");
}

TEST_F(SettingsFileTest, MissingFileIsReportedAndNotCreated) {
  RavazedSettings s;
  s.mFirstRunDone = "no";
  RavazedSettingsFile::FirstRunExitResult r = RavazedSettingsFile::leaveFirstRunNotification(path, s, 1);
  EXPECT_FALSE(r.fileFound);
  EXPECT_FALSE(r.written);
  EXPECT_EQ(r.statusLine1, "Ravazed Editor UI.txt MISSING!");
  EXPECT_EQ(r.statusLine2, "Contact support");
  EXPECT_EQ(s.mFirstRunDone, "no");
  EXPECT_FALSE(fs::exists(path));
}

// The file is replaced only once the new contents are complete: a write that fails loses nothing.
TEST_F(SettingsFileTest, FailedWriteKeepsTheOldFile) {
  writeAll(path, "keep me\nnormal\nno");
  // A directory at the temporary name means the new contents cannot be written, so write must fail
  // before the target is touched.
  fs::create_directory(path + ".tmp");  // the temporary file cannot be made
  RavazedSettings s{"new", "large", "yes"};
  EXPECT_FALSE(RavazedSettingsFile::write(path, s));
  EXPECT_EQ(readAll(path), "keep me\nnormal\nno");

  RavazedSettings read;
  ASSERT_TRUE(RavazedSettingsFile::read(path, read));
  // The file exists but cannot be rewritten, so fileFound is true while written is false, and the
  // old contents stay.
  RavazedSettingsFile::FirstRunExitResult r = RavazedSettingsFile::leaveFirstRunNotification(path, read, 1);
  EXPECT_TRUE(r.fileFound);
  EXPECT_FALSE(r.written);
  EXPECT_EQ(readAll(path), "keep me\nnormal\nno");
}
