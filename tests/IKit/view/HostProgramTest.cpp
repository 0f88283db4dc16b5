#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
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

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class HostProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = HostProgram();
    if (!fs::exists(host)) GTEST_SKIP() << "host program not built: " << host;
  }
  // Runs the program with the arguments on the fixture panel and a data folder of the test;
  // returns its exit status and keeps its standard output and standard error.
  int Run(const std::string& args) {
    std::string cmd = "cd '" + dir.string() + "' && RAVAZED_RESOURCES='" RAVAZED_FIXTURE_PANEL_DIR
                      "' RAVAZED_DATA_DIR='" + dir.string() + "' '" + host.string() + "' " + args + " >'" +
                      (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
    int status = std::system(cmd.c_str());
    output = ReadAll(dir / "out.txt");
    errors = ReadAll(dir / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  testsupport::TempDir tmp{"ravazed-host-test"};
  fs::path host, dir = tmp.path();
  std::string output, errors;
};

TEST_F(HostProgramTest, HostsTheEditorWritesThePanelAndRestoresTheState) {
  fs::path png = dir / "panel.png", preset = dir / "state.aupreset";
  ASSERT_EQ(Run("--png '" + png.string() + "' --preset '" + preset.string() +
                "' --buffers 3 --frames 256 --midi-out 'No Such Port'"),
            0)
      << output;
  std::unique_ptr<KitMemBitmap> image(KitLoadPNG(png.c_str()));
  ASSERT_TRUE(image) << output;
  EXPECT_EQ(image->getWidth(), 1124);
  EXPECT_EQ(image->getHeight(), 567);
  std::set<uint32_t> colours;
  for (int y = 0; y < 567; y += 3)
    for (int x = 0; x < 1124; x += 3) colours.insert(image->GetPixel(x, y));
  EXPECT_GT(colours.size(), 2u) << "the panel was drawn";
  for (const char* line : {"Plug-in: Ravazed Editor v1.5.14 by Duzidiri, 10465 parameters",
                           "Render: 3 buffers of 256 frames", "Cocoa gui, 1124 x 567", "MIDI: ",
                           "edited part: 4, as saved", "synth model: 5, as saved", "Log: "})
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  EXPECT_EQ(output.find("NOT as saved"), std::string::npos) << output;
  EXPECT_TRUE(fs::exists(preset));
  // The editor's and the MIDI libraries' diagnostics go to the log file, not to the terminal.
  EXPECT_EQ(errors, "");
  EXPECT_TRUE(fs::exists(dir / "ravazed-host.log"));
}

TEST_F(HostProgramTest, HelpSaysWhatItDoesAndBadOptionsAreRefused) {
  EXPECT_EQ(Run("--help"), 0);
  for (const char* words : {"Audio Unit dispatcher", "PNG", "MIDI", ".aupreset", "--midi-out", "--log", "renders"})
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
