/*
 * Checks how the data folder path is built from the environment. HOME is followed by a fixed
 * Documents tail, and a non-empty RAVAZED_DATA_DIR overrides it. When HOME and USER are both
 * unset, a fallback is used and one log line naming HOME is written. The settings file, log file
 * and patches folder sit directly inside the folder. The fixture's ScopedEnv members record HOME,
 * USER and RAVAZED_DATA_DIR, so each test's setenv and unsetenv calls are undone afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "RavazedDataFolder.h"
#include "ScopedEnv.h"

namespace {

// Saves and restores the variables the data folder depends on.
class DataFolderTest : public ::testing::Test {
 protected:
  testsupport::ScopedEnv home{"HOME", std::getenv("HOME")};
  testsupport::ScopedEnv user{"USER", std::getenv("USER")};
  // Starts each test with no override set.
  testsupport::ScopedEnv dataDir{"RAVAZED_DATA_DIR", nullptr};
};

const std::string kTail = "/Documents/Duzidiri/Zizadi Ravazed Editor/";

}  // namespace

TEST_F(DataFolderTest, HomeFolderFollowedByTheDocumentsTail) {
  setenv("HOME", "/home/studio", 1);
  setenv("USER", "studio", 1);
  EXPECT_EQ(RavazedDataFolder::getDataFolder(), "/home/studio" + kTail);
  // A trailing slash on HOME is dropped, so the tail is not joined with a doubled slash.
  setenv("HOME", "/home/studio/", 1);  // no doubled slash
  EXPECT_EQ(RavazedDataFolder::getDataFolder(), "/home/studio" + kTail);
}

TEST_F(DataFolderTest, OverrideVariableWinsAndGetsItsFinalSlash) {
  setenv("HOME", "/home/studio", 1);
  setenv("RAVAZED_DATA_DIR", "/tmp/ravazed-data", 1);
  EXPECT_EQ(RavazedDataFolder::getDataFolder(), "/tmp/ravazed-data/");
  setenv("RAVAZED_DATA_DIR", "/tmp/ravazed-data/", 1);
  EXPECT_EQ(RavazedDataFolder::getDataFolder(), "/tmp/ravazed-data/");
  setenv("RAVAZED_DATA_DIR", "", 1);  // empty counts as not set
  EXPECT_EQ(RavazedDataFolder::getDataFolder(), "/home/studio" + kTail);
}

TEST_F(DataFolderTest, MissingHomeAndUserFallBackAndAreReported) {
  unsetenv("HOME");
  unsetenv("USER");
  std::vector<std::string> lines;
  std::string folder;
  {
    testsupport::LogCapture log;
    folder = RavazedDataFolder::getDataFolder();
    lines = log.lines;
  }

  // The fallback folder still ends in the tail, so it is longer than the tail alone and contains
  // no "//".
  ASSERT_GT(folder.size(), kTail.size());
  EXPECT_EQ(folder.substr(folder.size() - kTail.size()), kTail);
  EXPECT_EQ(folder.find("//"), std::string::npos);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("HOME"), std::string::npos);
}

TEST_F(DataFolderTest, FilePathsInsideTheFolder) {
  const std::string d = "/x/";
  EXPECT_EQ(RavazedDataFolder::settingsFilePath(d), "/x/Ravazed Editor UI.txt");
  EXPECT_EQ(RavazedDataFolder::logFilePath(d), "/x/Ravazed Editor LOG.txt");
  EXPECT_EQ(RavazedDataFolder::patchesFolderPath(d), "/x/Patches");
}
