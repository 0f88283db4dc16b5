// The host program draws the shipped panel as a synth player sees it: the multi and library tabs
// differ between a classic model and a TI, and each tab looks like itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "KitBitmap.h"
#include "KitPNG.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

class ShippedPanelPicture : public testing::Test {
 protected:
  // The panel drawn by the host program for a tab and a model.
  std::unique_ptr<KitMemBitmap> Draw(int tab, int model) {
    const fs::path png = dir.path() / ("tab" + std::to_string(tab) + "-model" + std::to_string(model) + ".png");
    const std::string cmd = "cd '" + dir.path().string() + "' && RAVAZED_RESOURCES='" RAVAZED_PANEL_RESOURCES
                            "' RAVAZED_DATA_DIR='" + dir.path().string() + "' '" RAVAZED_HOST_EXE "' --tab " +
                            std::to_string(tab) + " --model " + std::to_string(model) + " --buffers 1 --png '" +
                            png.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return std::unique_ptr<KitMemBitmap>(KitLoadPNG(png.c_str()));
  }
  static long Differing(KitMemBitmap& a, KitMemBitmap& b) {
    long n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
      for (int x = 0; x < a.getWidth(); ++x) n += a.GetPixel(x, y) != b.GetPixel(x, y);
    return n;
  }
  testsupport::TempDir dir{"ravazed-shipped-picture"};
};

TEST_F(ShippedPanelPicture, MultiAndLibraryTabsDifferBetweenAClassicModelAndATI) {
  std::map<std::pair<int, int>, std::unique_ptr<KitMemBitmap>> pictures;
  auto at = [&](int tab, int model) -> KitMemBitmap& { return *pictures.at(std::make_pair(tab, model)); };
  // Each picture is a run of the host program: only those compared below.
  for (const auto& [tab, model] : {std::make_pair(0, 3), std::make_pair(0, 5), std::make_pair(1, 3),
                                   std::make_pair(1, 5), std::make_pair(2, 3)}) {
    std::unique_ptr<KitMemBitmap> picture = Draw(tab, model);
    ASSERT_TRUE(picture) << "tab " << tab << ", model " << model;
    EXPECT_EQ(picture->getWidth(), 1124);
    EXPECT_EQ(picture->getHeight(), 567);
    pictures[std::make_pair(tab, model)] = std::move(picture);
  }
  // The multi: the classic receive-volume strip and global settings against the TI's; the
  // library: the classic banks against the TI's bank range.
  EXPECT_GT(Differing(at(0, 3), at(0, 5)), 500);
  EXPECT_GT(Differing(at(1, 3), at(1, 5)), 500);
  // Each tab is its own page.
  EXPECT_GT(Differing(at(0, 3), at(1, 3)), 50000);
  EXPECT_GT(Differing(at(1, 3), at(2, 3)), 50000);
  // A page of a panel, not a blank: many colours.
  std::set<uint32_t> colours;
  for (int y = 0; y < 567; y += 2)
    for (int x = 0; x < 1124; x += 2) colours.insert(at(2, 3).GetPixel(x, y));
  EXPECT_GT(colours.size(), 200u);
}

}  // namespace
