#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "KitBitmap.h"
#include "CraftedPlist.h"
#include "KitPNG.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

// The host program sits in the build tree next to the tests: <build>/tools/ravazed-host/.
fs::path HostProgram() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return self.parent_path().parent_path() / "tools" / "ravazed-host" / "ravazed-host";
}

class HostProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = HostProgram();
    if (!fs::exists(host)) GTEST_SKIP() << "host program not built: " << host;
  }
  // Runs the program with the arguments; returns its exit status and keeps its standard output.
  int Run(const std::string& args) {
    std::string cmd = "'" + host.string() + "' " + args + " >'" + (dir / "out.txt").string() + "' 2>/dev/null";
    int status = std::system(cmd.c_str());
    std::ifstream in(dir / "out.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    output = ss.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  testsupport::TempDir tmp{"ravazed-host-test"};
  fs::path host, dir = tmp.path();
  std::string output;
};

TEST_F(HostProgramTest, WritesThePanelAtItsSizeAndRestoresTheState) {
  fs::path png = dir / "panel.png", preset = dir / "state.aupreset";
  ASSERT_EQ(Run("--png '" + png.string() + "' --preset '" + preset.string() + "' --buffers 3 --frames 256 --midi-out 'No Such Port'"),
            0)
      << output;
  std::unique_ptr<KitMemBitmap> image(KitLoadPNG(png.c_str()));
  ASSERT_TRUE(image) << output;
  EXPECT_EQ(image->getWidth(), 1124);
  EXPECT_EQ(image->getHeight(), 567);
  EXPECT_EQ(image->GetPixel(600, 520), KitRGBA(28, 32, 40, 255)) << "the panel background was drawn";
  EXPECT_NE(output.find("Render: 3 buffers of 256 frames"), std::string::npos) << output;
  EXPECT_NE(output.find("Cocoa gui, 1124 x 567"), std::string::npos) << output;
  EXPECT_NE(output.find("MIDI: "), std::string::npos) << output;
  EXPECT_NE(output.find("parameter 3 is 0.250 (as saved)"), std::string::npos) << output;
  EXPECT_TRUE(fs::exists(preset));
}

TEST_F(HostProgramTest, HelpSaysWhatItDoesAndBadOptionsAreRefused) {
  EXPECT_EQ(Run("--help"), 0);
  for (const char* words : {"Audio Unit dispatcher", "PNG", "MIDI", ".aupreset", "--midi-out", "renders"})
    EXPECT_NE(output.find(words), std::string::npos) << words;
  EXPECT_EQ(Run("--frames 0"), 2);
  EXPECT_EQ(Run("--bogus"), 2);
}

// --load restores a given preset without saving first; a preset file that the property-list
// library could not read safely (a zero inside a string used to end the process) is refused
// cleanly, with the reason on one line.
TEST_F(HostProgramTest, LoadRestoresAPresetAndRefusesACraftedOneCleanly) {
  const std::string png = "--png '" + (dir / "panel.png").string() + "' --buffers 1 ";
  const fs::path saved = dir / "saved.aupreset";
  ASSERT_EQ(Run(png + "--preset '" + saved.string() + "'"), 0) << output;
  EXPECT_EQ(Run(png + "--load '" + saved.string() + "'"), 0) << output;
  EXPECT_NE(output.find("State restored from " + saved.string()), std::string::npos) << output;
  EXPECT_EQ(output.find("State saved"), std::string::npos) << "nothing is saved before loading";

  const fs::path crafted = dir / "crafted.aupreset";
  std::ofstream(crafted, std::ios::binary) << testsupport::PlistWithZeroInValue();
  EXPECT_EQ(Run(png + "--load '" + crafted.string() + "'"), 1) << output;
  const std::string line = "State: " + crafted.string() + " refused: ";
  const size_t at = output.find(line);
  ASSERT_NE(at, std::string::npos) << output;
  const std::string reason = output.substr(at + line.size(), output.find('\n', at) - at - line.size());
  EXPECT_NE(reason.find("zero byte"), std::string::npos) << reason;

  EXPECT_EQ(Run(png + "--load '" + (dir / "missing.aupreset").string() + "'"), 1) << output;
  EXPECT_NE(output.find("refused: cannot open"), std::string::npos) << output;
}

}  // namespace
