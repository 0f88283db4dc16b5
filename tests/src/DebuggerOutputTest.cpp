/*
 * Checks the debug log. Each line holds a local-time stamp, a tab, a blank and the text, is
 * appended to the file, and is echoed to standard output after a "Build LOG: \t " prefix. Control
 * bytes and bytes of 0x7F and above become \xHH in the file, the echo and the framework log alike.
 * A backslash passes through, so text escaped once already is not escaped again. At start-up,
 * openDebugFile empties an existing log and reports false when the file is absent. A path whose
 * folder does not exist is passed over without an echo.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "LogCapture.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "debugger.h"

namespace fs = std::filesystem;

namespace {

// Binary mode, so the file bytes are compared exactly as written.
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
  // The file is created empty first, and the two calls below append one line each.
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

// Text from outside (names from the synth, file and port names) in a log line: each entry stays one
// line of printable text, in the debug log, its echo and the framework's log alike.
TEST_F(DebuggerOutputTest, TextFromOutsideStaysOneLineOfPrintableText) {
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain text", "FILE IMPORTER: C:/Banks/My Bank #2 (copy).syx ~ {A-Z} 100%", ""},
      {"line feed", "PROJECT RECALL: Multi name AB\nCD", "PROJECT RECALL: Multi name AB\\x0ACD"},
      {"carriage return", "port Synth\r\nOut", "port Synth\\x0D\\x0AOut"},
      {"other control bytes", "a\x01\tb\x1B[2Jc\x1F", "a\\x01\\x09b\\x1B[2Jc\\x1F"},
      {"0x7F", "DEL\x7F", "DEL\\x7F"},
      {"0x80 and above", "\x80\xC3\xA4\xF1\xFF", "\\x80\\xC3\\xA4\\xF1\\xFF"},
      {"a name from a multi dump", "AB\nCD\x01\xF1\x80GH", "AB\\x0ACD\\x01\\xF1\\x80GH"},
      {"a text shown once already", "AB\\x0ACD", "AB\\x0ACD"},
  };
  const std::regex stamp(R"(\d{4}-\d{2}-\d{2}\.\d{2}:\d{2}:\d{2}\t )");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty expected text means the text is shown unchanged.
    const std::string shown = c.shown.empty() ? c.text : c.shown;
    std::ofstream(log, std::ios::trunc).close();
    ::testing::internal::CaptureStdout();
    DebuggerOutput::printDebugInfo(log, c.text);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Build LOG: \t " + shown + "\n");
    const std::string written = readAll(log);
    std::smatch m;
    // The stamp must start the file, so the rest of the line can be compared as plain text.
    ASSERT_TRUE(std::regex_search(written, m, stamp) && m.position(0) == 0) << written;
    EXPECT_EQ(written.substr(size_t(m.length(0))), shown + "\n");

    testsupport::LogCapture framework;
    // The framework's own log applies the same escaping to a formatted argument.
    platform::Log("MIDI input: open port %s", c.text.c_str());
    EXPECT_EQ(framework.lines, std::vector<std::string>{"MIDI input: open port " + shown});
  }
}

TEST_F(DebuggerOutputTest, TimeStampIsLocalTimeInTheCLocaleForm) {
  std::string line;
  {
    // TZ is set to UTC and tzset called, so the fixed epoch second formats the same on any
    // machine.
    testsupport::ScopedEnv utc("TZ", "UTC");
    tzset();
    line = DebuggerOutput::formatLine(1399151275, "text");
  }
  // After the ScopedEnv restores TZ, tzset is called again so later code sees the local zone.
  tzset();
  EXPECT_EQ(line, "2014-05-03.21:07:55\t text");
}

TEST_F(DebuggerOutputTest, ExistingLogIsEmptiedAtStartUp) {
  std::ofstream(log) << "old session\n";
  // Opening succeeds because the file exists, and it empties the old session's text.
  EXPECT_TRUE(DebuggerOutput::openDebugFile(log));
  EXPECT_TRUE(fs::exists(log));
  EXPECT_EQ(fs::file_size(log), 0u);
}

// Logging is switched on by the file alone: without it nothing is created or written.
TEST_F(DebuggerOutputTest, NoLogWithoutTheFile) {
  ::testing::internal::CaptureStdout();
  // Without the file, opening reports false, and the log call with that flag writes nothing. The
  // only echo is the "Unable to open file" line.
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
