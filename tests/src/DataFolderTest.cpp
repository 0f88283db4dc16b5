#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PlatformLog.h"
#include "RavazedDataFolder.h"

namespace {

// Saves and restores the variables the data folder depends on.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "USER", "RAVAZED_DATA_DIR"}) {
      const char* v = std::getenv(name);
      saved.push_back({name, v != nullptr, v ? v : ""});
    }
    unsetenv("RAVAZED_DATA_DIR");
  }
  void TearDown() override {
    for (const Saved& s : saved) {
      if (s.set) setenv(s.name, s.value.c_str(), 1); else unsetenv(s.name);
    }
  }
  struct Saved {
    const char* name;
    bool set;
    std::string value;
  };
  std::vector<Saved> saved;
};

const std::string kTail = "/Documents/Duzidiri/Zizadi Ravazed Editor/";

}  // namespace

TEST_F(DataFolderTest, HomeFolderFollowedByTheDocumentsTail) {
  setenv("HOME", "/home/studio", 1);
  setenv("USER", "studio", 1);
  EXPECT_EQ(RavazedDataFolder::getDataFolder(), "/home/studio" + kTail);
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
  platform::LogSink old = platform::SetLogSink([&](const std::string& l) { lines.push_back(l); });
  std::string folder = RavazedDataFolder::getDataFolder();
  platform::SetLogSink(old);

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
