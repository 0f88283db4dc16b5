#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "ScopedEnv.h"
#include "TempDir.h"
#include "debugger.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DebuggerOutputTest : public ::testing::Test {
 protected:
  testsupport::TempDir tmp{"ravazed-log"};
  fs::path dir = tmp.path();
  std::string log = (dir / "Ravazed Editor LOG.txt").string();
};

}  // namespace

TEST_F(DebuggerOutputTest, LineHasTimeStampTabBlankAndTextAndIsEchoed) {
  std::ofstream(log).close();
  ::testing::internal::CaptureStdout();
  DebuggerOutput::printDebugInfo(log, "INITIALIZATION STARTED!");
  DebuggerOutput::printDebugInfo(log, "PATCH LIBRARIAN: 3 banks");
  std::string echoed = ::testing::internal::GetCapturedStdout();

  const std::regex line(R"(\d{4}-\d{2}-\d{2}\.\d{2}:\d{2}:\d{2}\t INITIALIZATION STARTED!\n)"
                        R"(\d{4}-\d{2}-\d{2}\.\d{2}:\d{2}:\d{2}\t PATCH LIBRARIAN: 3 banks\n)");
  EXPECT_TRUE(std::regex_match(readAll(log), line)) << readAll(log);
  EXPECT_EQ(echoed, "Build LOG: \t INITIALIZATION STARTED!\nBuild LOG: \t PATCH LIBRARIAN: 3 banks\n");
}

TEST_F(DebuggerOutputTest, TimeStampIsLocalTimeInTheCLocaleForm) {
  std::string line;
  {
    testsupport::ScopedEnv utc("TZ", "UTC");
    tzset();
    line = DebuggerOutput::formatLine(1399151275, "text");
  }
  tzset();
  EXPECT_EQ(line, "2014-05-03.21:07:55\t text");
}

TEST_F(DebuggerOutputTest, ExistingLogIsEmptiedAtStartUp) {
  std::ofstream(log) << "old session\n";
  EXPECT_TRUE(DebuggerOutput::openDebugFile(log));
  EXPECT_TRUE(fs::exists(log));
  EXPECT_EQ(fs::file_size(log), 0u);
}

// Logging is switched on by the file alone: without it nothing is created or written.
TEST_F(DebuggerOutputTest, NoLogWithoutTheFile) {
  ::testing::internal::CaptureStdout();
  bool enabled = DebuggerOutput::openDebugFile(log);
  DebuggerOutput::log(enabled, log, "CONFIG READER: parameter kFoo NOT FOUND!");
  std::string echoed = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(enabled);
  EXPECT_EQ(echoed, "Unable to open file\n") << "a line of its own";
  EXPECT_FALSE(fs::exists(log));

  // A log path whose folder does not exist: passed over silently, nothing echoed.
  ::testing::internal::CaptureStdout();
  DebuggerOutput::printDebugInfo((dir / "missing" / "log.txt").string(), "lost");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}
