/*
 * Tests how the GUI finds its resource files and folders, using a temporary "Ravazed
 * Editor.component/Resources" folder that RAVAZED_RESOURCES points to. SetUp first runs the base
 * view fixture and then creates the folder and sets the variable. TearDown restores the variable
 * before the base fixture deletes the GUI. Each test writes its files into the folder, asks the
 * GUI for them by name, and checks which requests are refused.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "KitBitmap.h"
#include "KitPNG.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "ViewTestSupport.h"

namespace fs = std::filesystem;

namespace {

class ResourceFixture : public ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    fs::create_directories(root / "img");
    // Held in an optional so TearDown can restore the variable at a chosen point, before the GUI
    // is destroyed.
    resources.emplace("RAVAZED_RESOURCES", root.c_str());
  }
  void TearDown() override {
    resources.reset();
    ViewFixture::TearDown();
  }
  void Write(const std::string& rel, size_t bytes, char fill) {
    std::ofstream(root / rel, std::ios::binary) << std::string(bytes, fill);
  }
  testsupport::TempDir tmp{"ravazed-ikit-view"};
  fs::path top = tmp.path();
  fs::path root = top / "Ravazed Editor.component" / "Resources";
  std::optional<testsupport::ScopedEnv> resources;
};

TEST_F(ResourceFixture, LoadFileReadsWholeFilesByTheirOwnNameAndTerminatesThem) {
  // The panel description readers take the buffer as text: it must end, even when the file is
  // exactly as large as the old fixed buffer, and larger files must not be cut.
  for (size_t bytes : {size_t(100), size_t(4096000), size_t(4096001), size_t(6000000)}) {
    // Each size overwrites the same file, so the loop also shows that a second load does not keep
    // data from the first.
    Write("panel.enc", bytes, 'Q');
    // Only "panel.enc" is in Resources, so the "resources/" prefix in the request is not used to
    // find the file.
    char* data = gui->LoadFile(1, "resources/panel.enc");
    ASSERT_NE(data, nullptr) << bytes;
    EXPECT_EQ(gui->mLoadedFileSize, static_cast<int>(bytes));
    EXPECT_EQ(data[bytes - 1], 'Q');
    EXPECT_EQ(std::string(data).size(), bytes);
    // For 100 bytes this reads data[100] to data[107], so the buffer has at least 8 zero bytes
    // past the content.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(data[bytes + i], 0) << "a last 8-byte block is completed with zeros";
    delete[] data;
  }
  EXPECT_EQ(gui->LoadFile(1, "missing.enc"), nullptr);
  // Clearing the bundle ID makes even an existing file unreachable.
  gui->SetBundleID("");
  EXPECT_EQ(gui->LoadFile(1, "panel.enc"), nullptr) << "no bundle, no resource";
}

TEST_F(ResourceFixture, LoadBitmapTakesPngNamesOnlyAndIgnoresFolders) {
  KitMemBitmap img(7, 5);
  img.SetPixel(0, 0, KitRGBA(1, 2, 3, 255));
  ASSERT_TRUE(KitWritePNG(&img, (root / "img" / "main-bg.png").c_str()));
  Write("notes.txt", 10, 'x');

  KitBitmap* b = gui->OSLoadBitmap(104, "resources/img/main-bg.png");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->getWidth(), 7);
  EXPECT_EQ(b->getHeight(), 5);
  delete b;
  // The "elsewhere/" folder part does not decide the lookup, so the null result comes only from
  // the changed case of the name.
  b = gui->OSLoadBitmap(104, "elsewhere/MAIN-BG.PNG");
  EXPECT_EQ(b, nullptr) << "the resource name keeps its case";
  // notes.txt exists, so the refusal comes from the name not being a PNG.
  EXPECT_EQ(gui->OSLoadBitmap(1, "notes.txt"), nullptr);
  EXPECT_EQ(gui->OSLoadBitmap(1, "nothing.png"), nullptr);
}

TEST_F(ResourceFixture, PathsOfTheBundleAndTheDesktop) {
  std::string p;
  gui->PluginPath(p);
  // The fixture bundle sits in top, so the expected path is top with a trailing slash.
  EXPECT_EQ(p, top.string() + "/") << "the folder that holds the bundle";
  gui->HostPath(p);
  EXPECT_FALSE(p.empty());
  const char* home = std::getenv("HOME");
  gui->DesktopPath(p);
  // With HOME unset the expected path is just "/Desktop/".
  EXPECT_EQ(p, std::string(home ? home : "") + "/Desktop/");
}

TEST_F(ViewFixture, OpenURLMakesWebOrFileURLs) {
  EXPECT_TRUE(gui->OpenURL("https://example.org/x"));
  EXPECT_TRUE(gui->OpenURL("/tmp/readme.txt"));
  user.SetOpenURLResult(false);
  EXPECT_FALSE(gui->OpenURL("http://a"));
  // An empty URL gives true, but it is not in the list below, so it never reaches the responder.
  EXPECT_TRUE(gui->OpenURL(""));
  EXPECT_EQ(user.openedURLs, (std::vector<std::string>{"https://example.org/x", "file:///tmp/readme.txt", "http://a"}));
  IColor c;
  EXPECT_FALSE(gui->PromptForColor(&c, "colour"));
}

}  // namespace
