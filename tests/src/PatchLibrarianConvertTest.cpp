// The conversion of a bank file of more than 128 records on a disk that fills up: nothing is left
// behind, the file stays, the failure is told once and not tried again until the file changes.
// The full disk is a file size limit (RLIMIT_FSIZE, with SIGXFSZ ignored so that a write past it
// fails) in a child process that runs the scan.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BankFixtures.h"
#include "EditorTestSupport.h"
#include "IControl.h"
#include "PatchLibrarian.h"

using fixtures::Bytes;
namespace fs = std::filesystem;

namespace {

class PatchLibrarianConvert : public ::testing::Test {
 protected:
  // A scan as a start of the editor runs it: a new librarian, its debug log on.
  void RunScan(PatchLibrarian& lib, std::vector<std::string>* statuses) {
    lib.mDataFolder = data.path();
    lib.mDebugLogEnabled = true;
    lib.mLogFilePath = data.path() + "log.txt";
    lib.mStatusCallback = [statuses](const std::string& text) { statuses->push_back(text); };
    lib.loadPatchesFromFilesystem(data.patches());
  }
  // The scan in a child process whose files may not grow past limit bytes; the status texts it
  // showed, one per line.
  std::vector<std::string> ScanWithFileSizeLimit(rlim_t limit) {
    const std::string results = data.path() + "statuses.txt";
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const struct rlimit rl{limit, limit};
      ::signal(SIGXFSZ, SIG_IGN);
      if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(3);
      std::vector<std::string> statuses;
      {
        PatchLibrarian lib;
        RunScan(lib, &statuses);
        if (lib.mConversionFailed) statuses.push_back("(flag set)");
      }
      std::ofstream out(results);
      for (const std::string& s : statuses) out << s << "\n";
      out.close();
      ::_exit(out ? 0 : 4);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    std::vector<std::string> lines;
    std::ifstream in(results);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    fs::remove(results);
    return lines;
  }
  std::vector<std::string> FilesIn(const std::string& folder) const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  int LogCount(const std::string& text) const {
    std::ifstream in(data.path() + "log.txt");
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.find(text) != std::string::npos;
    return n;
  }

  fixtures::TempDataFolder data;
};

TEST_F(PatchLibrarianConvert, AFullDiskLeavesNothingBehindAndIsNotTriedAgainUntilTheFileChanges) {
  const Bytes big = fixtures::sysexBank(fixtures::singles(129, false, "Big"));
  const rlim_t fileSize = big.size();
  // Each group (128 records, the second filled up) is one record shorter than the file.
  struct Case {
    const char* what;
    rlim_t limit;
  };
  const Case cases[] = {
      {"the first group cannot be written", 20000},
      {"the groups are written, the copy of the file breaks off", fileSize - 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(data.path());
    fs::create_directories(data.patches());
    const std::string file = data.patches() + "/Big.syx";
    fixtures::writeFile(file, big);

    const std::vector<std::string> statuses = ScanWithFileSizeLimit(c.limit);
    EXPECT_EQ(statuses, (std::vector<std::string>{PatchLibrarian::kNotConvertedStatus, "(flag set)"}));
    EXPECT_EQ(FilesIn(data.patches()), std::vector<std::string>{"Big.syx"}) << "no group, no piece of one";
    EXPECT_EQ(fixtures::readFile(file), big);
    EXPECT_TRUE(FilesIn(data.converted()).empty()) << "no piece of a copy";
    EXPECT_EQ(LogCount("could not convert file " + file + ": "), 1);

    // The next start passes the file over without a word.
    {
      PatchLibrarian lib;
      std::vector<std::string> again;
      RunScan(lib, &again);
      EXPECT_TRUE(again.empty());
      EXPECT_FALSE(lib.mConversionFailed);
      EXPECT_TRUE(lib.mSinglesFiles.empty());
    }
    EXPECT_EQ(FilesIn(data.patches()), std::vector<std::string>{"Big.syx"});
    EXPECT_TRUE(FilesIn(data.converted()).empty());
    EXPECT_EQ(LogCount("could not convert file "), 1);

    // Once the file has changed (here its time, as a copy over it gives it) it is tried again,
    // and with room on the disk it is converted.
    ASSERT_TRUE(fs::exists(file));
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(10));
    PatchLibrarian lib;
    std::vector<std::string> later;
    RunScan(lib, &later);
    EXPECT_TRUE(later.empty());
    EXPECT_EQ(FilesIn(data.patches()), (std::vector<std::string>{"Big Singles 1.syx", "Big Singles 2.syx"}));
    EXPECT_EQ(FilesIn(data.converted()), std::vector<std::string>{"Big.syx"});
    EXPECT_EQ(lib.mSinglesFiles.size(), 2u);
    for (const char* group : {"/Big Singles 1.syx", "/Big Singles 2.syx"})
      EXPECT_LT(fs::file_size(data.patches() + group), fileSize - 100) << "the second case fails at the copy";
  }
}

// The start-up scan runs before the panel exists: the status line tells the failure when the
// host resets the editor, and the next start says nothing.
TEST(PatchLibrarianConvertEditor, TheStatusLineTellsAFailureOfTheStartUpScanOnce) {
  editortest::EditorEnvironment env;
  fs::create_directories(env.PatchesFolder());
  fixtures::writeFile((env.PatchesFolder() / "Big.syx").string(), fixtures::sysexBank(fixtures::singles(129, false)));
  fixtures::writeFile(env.DataFile("Converted Banks"), Bytes{1, 2, 3});  // no folder can be made there
  for (const char* expected : {PatchLibrarian::kNotConvertedStatus, "Zizadi Ravazed Plug-in"}) {
    editortest::HostedEditor editor;
    ASSERT_TRUE(editor.plug);
    ASSERT_EQ(editor.host.Initialize(), noErr);
    EXPECT_EQ(editor.plug->mStatusLine1->GetTextForPlug(), expected);
    EXPECT_TRUE(fs::exists(env.PatchesFolder() / "Big.syx"));
  }
}

}  // namespace
