// Two builds of the panel give the same panel: the art tool and the description builder run again,
// as the build runs them, into a folder of the test's own, and the host program draws tabs 0 to 6 for
// models 0, 3, 5 and 6 from the build's resources and from the second build's; every picture is the
// same, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int RunTool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

constexpr int kModels[] = {0, 3, 5, 6};

// The pictures' file names, in the order the session draws them.
std::vector<std::string> PictureNames() {
  std::vector<std::string> names;
  for (int model : kModels)
    for (int tab : {1, 2, 3, 4, 5, 6, 0}) names.push_back("model" + std::to_string(model) + "-tab" + std::to_string(tab) + ".png");
  return names;
}

// One session of the host program on a resource folder draws every picture into out; false when it
// ended early. The tab is switched after the model, so that each tab shows that model's covers.
bool Draw(const fs::path& resources, const fs::path& data, const fs::path& out) {
  fs::create_directories(data);
  fs::create_directories(out);
  setenv("RAVAZED_RESOURCES", resources.c_str(), 1);
  setenv("RAVAZED_DATA_DIR", data.c_str(), 1);
  testsupport::ChildProcess host(RAVAZED_HOST_EXE, {"--serve", "--sim", "--virtual-clock", "--log", (data / "host.log").string()},
                                 (data / "err.txt").string());
  unsetenv("RAVAZED_RESOURCES");
  unsetenv("RAVAZED_DATA_DIR");
  std::vector<std::string> script;
  size_t picture = 0;
  const std::vector<std::string> names = PictureNames();
  for (int model : kModels) {
    script.push_back("set kVirusModel " + std::to_string(model));
    for (int tab : {1, 2, 3, 4, 5, 6, 0}) {
      script.push_back("set kMainTab " + std::to_string(tab));
      script.push_back("png " + (out / names[picture++]).string());
    }
  }
  script.push_back("quit");
  bool first = true;
  for (const std::string& line : script) {
    if (!host.WriteLine(line)) return false;
    // The first answer waits for the whole panel to be built (minutes under the sanitizers).
    const std::optional<std::string> answer = host.ReadLine(first ? 300000 : 60000);
    first = false;
    if (!answer || answer->rfind("ok", 0) != 0) {
      ADD_FAILURE() << line << ": " << answer.value_or("(no answer)") << "\n" << ReadFile(data / "err.txt");
      return false;
    }
  }
  return host.Wait(30000) == 0;
}

TEST(ShippedPanelBuild, TwoBuildsDrawTheSamePanels) {
  testsupport::TempDir dir("ravazed-second-build");
  const fs::path source = RAVAZED_SOURCE_DIR;
  const fs::path second = dir.path() / "resources";
  ASSERT_EQ(RunTool(Quote(RAVAZED_PANEL_ART_EXE) + " --out " + Quote(second / "img") + " --sources " +
                Quote(source / "resources" / "panel") + " --device " + Quote(source / "resources" / "device")),
            0);
  ASSERT_EQ(RunTool(Quote(RAVAZED_PANEL_BUILD_EXE) + " --sources " + Quote(source / "resources" / "panel") + " --device " +
                Quote(source / "resources" / "device") + " --out " + Quote(dir.path() / "panel")),
            0);
  for (const char* name : {"uiconfig", "sysex"})
    ASSERT_EQ(RunTool(Quote(RAVAZED_ENCRYPT_TOOL) + " " + Quote(dir.path() / "panel" / (std::string(name) + ".xml")) + " " +
                  Quote(second / (std::string(name) + ".tea")) + " --key-file " + Quote(RAVAZED_TEA_KEY_FILE)),
              0)
        << name;

  ASSERT_TRUE(Draw(RAVAZED_PANEL_RESOURCES, dir.path() / "data-first", dir.path() / "first"));
  ASSERT_TRUE(Draw(second, dir.path() / "data-second", dir.path() / "second"));
  for (const std::string& name : PictureNames()) {
    const std::string a = ReadFile(dir.path() / "first" / name), b = ReadFile(dir.path() / "second" / name);
    ASSERT_FALSE(a.empty()) << name;
    EXPECT_TRUE(a == b) << name << " differs between the two builds";
  }
}

}  // namespace
