// ravazed-host --serve as a program on pipes: standard output carries nothing but the answer lines,
// whatever the editor and the libraries write; a crash ends it non-zero with the last command named
// on standard error; the end of input closes the editor.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "ChildProcess.h"
#include "ScopedEnv.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// Waits for the program: as long as it may take on a busy machine.
constexpr int kHung = static_cast<int>(testsupport::kHungAfter.count());

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ServeProgramTest : public ::testing::Test {
 protected:
  std::unique_ptr<testsupport::ChildProcess> Start(std::vector<std::string> args) {
    args.insert(args.begin(), {"--serve", "--sim", "--virtual-clock", "--log", (dir.path() / "host.log").string()});
    return std::make_unique<testsupport::ChildProcess>(RAVAZED_HOST_PROGRAM, args, (dir.path() / "err.txt").string());
  }
  std::string Errors() const { return ReadAll(dir.path() / "err.txt"); }

  testsupport::TempDir dir{"ravazed-serve-program"};
  testsupport::ScopedEnv data{"RAVAZED_DATA_DIR", dir.path().string().c_str()};
  testsupport::ScopedEnv resources{"RAVAZED_RESOURCES", RAVAZED_FIXTURE_PANEL_DIR};
};

// Lines for standard output come from everywhere: the editor says "Unable to open file" there
// while its debug log is off, the program reports its start there, the MIDI libraries and the
// simulator log. Standard output still holds exactly one line per command, and nothing else.
TEST_F(ServeProgramTest, StandardOutputHoldsOnlyOneAnswerPerCommand) {
  auto host = Start({});
  const std::vector<std::string> script = {"set kVirusModel 5", "texts", "sim send global", "idle 200", "bogus", "quit"};
  for (const std::string& line : script) EXPECT_TRUE(host->WriteLine(line));
  std::vector<std::string> lines;
  while (std::optional<std::string> line = host->ReadLine(kHung)) lines.push_back(*line);
  EXPECT_EQ(host->Wait(kHung), 0);
  ASSERT_EQ(lines.size(), script.size()) << Errors();
  EXPECT_EQ(lines[0], "ok kVirusModel = 5 \"Virus TI\"");
  for (const std::string& line : lines) EXPECT_TRUE(line.rfind("ok", 0) == 0 || line.rfind("error ", 0) == 0) << line;
  EXPECT_EQ(lines.back().rfind("ok closed in ", 0), 0u) << lines.back();
  const std::string errors = Errors();
  for (const char* report : {"Unable to open file", "View: Cocoa gui, 1124 x 567", "Serving: "})
    EXPECT_NE(errors.find(report), std::string::npos) << "the report goes to standard error: " << report << "\n" << errors;
}

// A folder given as the preset is refused with the reason, in the steps mode (one line, exit 1)
// and in a serve session (an error answer, and the session goes on); a folder is no target of save
// or file either. The editor's "Unable to open file" (its debug log is off) is a line of its own.
TEST_F(ServeProgramTest, AFolderAsThePresetIsRefusedAndTheProgramGoesOn) {
  const std::string folder = (dir.path() / "presets").string();
  fs::create_directories(folder);
  {
    testsupport::ChildProcess steps(RAVAZED_HOST_PROGRAM,
                                    {"--load", folder, "--buffers", "1", "--png", (dir.path() / "p.png").string(), "--log",
                                     (dir.path() / "host.log").string()},
                                    (dir.path() / "err.txt").string());
    steps.CloseInput();
    std::vector<std::string> lines;
    while (std::optional<std::string> line = steps.ReadLine(20000)) lines.push_back(*line);
    EXPECT_EQ(steps.Wait(20000), 1) << Errors();
    auto has = [&](const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); };
    EXPECT_TRUE(has("Unable to open file")) << "a line of its own";
    EXPECT_TRUE(has("Debug log: off (the editor keeps one only while its log file exists)"));
    EXPECT_TRUE(has("State: " + folder + " refused: cannot open " + folder + ": it is a folder, not a file"));
  }
  auto host = Start({});
  const std::vector<std::string> script = {"load " + folder, "save " + folder, "file " + folder, "texts", "quit"};
  for (const std::string& line : script) EXPECT_TRUE(host->WriteLine(line));
  std::vector<std::string> lines;
  while (std::optional<std::string> line = host->ReadLine(20000)) lines.push_back(*line);
  EXPECT_EQ(host->Wait(10000), 0) << Errors();
  ASSERT_EQ(lines.size(), script.size()) << Errors();
  EXPECT_EQ(lines[0], "error \"" + folder + "\" refused: cannot open " + folder + ": it is a folder, not a file");
  EXPECT_EQ(lines[1], "error cannot save \"" + folder + "\": cannot write " + folder + ": it is a folder, not a file");
  EXPECT_EQ(lines[2], "error \"" + folder + "\" is no file to choose: it is a folder, not a file");
  EXPECT_EQ(lines[3].rfind("ok status1=", 0), 0u) << lines[3];
}

// A crash of the editor in the middle of a command ends the program with a failure, and standard
// error names the command that was running.
TEST_F(ServeProgramTest, ACrashEndsNonZeroNamingTheLastCommand) {
  auto host = Start({});
  ASSERT_EQ(host->Ask("texts").value_or("").rfind("ok status1=", 0), 0u);
  // The model menu opens with no answer: the click's command is running until it is answered.
  ASSERT_TRUE(host->WriteLine("click 740 16"));
  const std::optional<std::string> open = host->ReadLine(kHung);
  ASSERT_TRUE(open && open->find("] open") != std::string::npos) << open.value_or("(nothing)");
  ::kill(host->Pid(), SIGSEGV);
  EXPECT_NE(host->Wait(kHung), 0);
  EXPECT_NE(Errors().find("ravazed-host: the editor crashed (SIGSEGV) while running command 2: click 740 16"),
            std::string::npos)
      << Errors();
  EXPECT_FALSE(host->ReadLine(1000)) << "nothing more on standard output";
}

// The end of input is quit: the editor closes and the program ends well.
TEST_F(ServeProgramTest, EndOfInputClosesTheEditor) {
  auto host = Start({});
  ASSERT_TRUE(host->WriteLine("set kQuickTab 3"));
  host->CloseInput();
  EXPECT_EQ(host->ReadLine(kHung).value_or(""), "ok kQuickTab = 3 \"Part 4\"");
  EXPECT_EQ(host->ReadLine(kHung).value_or("").rfind("ok closed in ", 0), 0u);
  EXPECT_EQ(host->Wait(kHung), 0);
}

}  // namespace
