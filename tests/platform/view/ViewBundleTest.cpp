/*
 * Tests resource lookup and whole-file loading against a throw-away resource folder. The fixture
 * makes a temporary folder with an img subfolder, points RAVAZED_RESOURCES at it for the test's
 * lifetime, and Write drops files of a chosen size and fill into it. One test checks that a bundle
 * finds files in the root or in img by bare name and type, and refuses other forms of name. The
 * others check that LoadFileWhole hands back a caller-owned, zero-terminated copy of the whole
 * file, or null with a reason.
 */
#include "ViewBundle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ScopedEnv.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// A throw-away resource folder installed as RAVAZED_RESOURCES for one test.
class ResourceFolderTest : public ::testing::Test {
 protected:
  // Write can put files under img only because this folder exists; the stream does not create
  // directories.
  void SetUp() override { fs::create_directories(mRoot / "img"); }
  std::string Write(const std::string& rel, size_t bytes, char fill = 'x') {
    fs::path p = mRoot / rel;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(p, std::ios::binary) << std::string(bytes, fill);
    return p.string();
  }
  // Declaration order matters: mRoot reads mTmp and mResources reads mRoot, so each must come
  // after the one it uses; destruction runs in reverse, restoring the variable before the folder
  // goes.
  testsupport::TempDir mTmp{"ravazed-view-res"};
  fs::path mRoot = mTmp.path();
  testsupport::ScopedEnv mResources{"RAVAZED_RESOURCES", mRoot.c_str()};
};

TEST_F(ResourceFolderTest, LookupUsesTheFilesOwnNameOnly) {
  std::string bg = Write("img/main-bg.png", 10);
  std::string top = Write("panel.dat", 10);
  auto bundle = platform::Bundle::WithIdentifier("com.Duzidiri.audiounit.Ravazed Editor");
  ASSERT_TRUE(bundle);
  std::string name, type;
  platform::SplitResourceName("resources/img/main-bg.png", &name, &type);
  EXPECT_EQ(name, "main-bg");
  EXPECT_EQ(type, "png");
  EXPECT_EQ(bundle->PathForResource(name, type), bg);
  EXPECT_EQ(bundle->PathForResource("panel", "dat"), top);
  // A wrong extension, a name with a folder in it and a name of ".." all give an empty path rather
  // than a match.
  EXPECT_EQ(bundle->PathForResource("main-bg", "jpg"), "");
  EXPECT_EQ(bundle->PathForResource("img/main-bg", "png"), "") << "folders in the name are not followed";
  EXPECT_EQ(bundle->PathForResource("..", ""), "");
  EXPECT_EQ(platform::ResourceFolder(), mRoot.string());
  EXPECT_FALSE(platform::Bundle::WithIdentifier(""));
}

// Files at and beyond the old fixed buffer size of 4,096,000 bytes come back whole, and always
// with zero bytes after the data.
TEST_F(ResourceFolderTest, LoadsWholeFilesAndTerminatesThem) {
  for (size_t bytes : {size_t(0), size_t(100), size_t(4096000), size_t(5000000)}) {
    std::string p = Write("f.bin", bytes, 'A');
    // A nonzero start shows that the loader sets the size itself, even to 0 for an empty file.
    size_t size = 12345;
    std::string error;
    char* data = platform::LoadFileWhole(p, &size, &error);
    ASSERT_NE(data, nullptr) << bytes;
    EXPECT_EQ(size, bytes);
    if (bytes) {
      EXPECT_EQ(data[bytes - 1], 'A');
    }
    for (size_t i = 0; i < platform::kZeroTailBytes; ++i) EXPECT_EQ(data[bytes + i], 0) << bytes;
    // The string stops at the first zero byte, so this holds only if the data has none and a zero
    // follows it.
    EXPECT_EQ(std::string(data).size(), bytes);
    delete[] data;
  }
}

TEST_F(ResourceFolderTest, LoadRefusesMissingAndOversizedFilesWithAReason) {
  size_t size = 7;
  std::string error;
  EXPECT_EQ(platform::LoadFileWhole((mRoot / "none.txt").string(), &size, &error), nullptr);
  EXPECT_EQ(error, "failed to open file");
  EXPECT_EQ(size, 0u);
  std::string p = Write("big.bin", 2000);
  // The limit is inclusive: a 2000-byte file is refused at 1999 and accepted at 2000.
  EXPECT_EQ(platform::LoadFileWhole(p, &size, &error, 1999), nullptr);
  EXPECT_NE(error.find("larger than 1999 bytes"), std::string::npos) << error;
  char* ok = platform::LoadFileWhole(p, &size, &error, 2000);
  EXPECT_NE(ok, nullptr);
  delete[] ok;
}

}  // namespace
