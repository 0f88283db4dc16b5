#pragma once
// The framework's own diagnostic lines (port enumeration errors, missing images and fonts, refused
// host calls). They go to standard error; a test can catch them by installing a sink.
//
// A log line carries text from outside (names from the device, file and port names): every line is
// written as printable ASCII, so that one entry stays one line that any reader or tool takes whole.
#include <functional>
#include <string>
#include <vector>

namespace platform {

using LogSink = std::function<void(const std::string& line)>;

// Formats like printf and hands the line (without a trailing newline, made printable as below) to
// the sink.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text as a log line shows it: every byte below 0x20, 0x7F and every byte of 0x80 and above
// (line feeds, other control bytes, bytes of UTF-8 and other encodings) becomes "\xNN" with two
// upper-case hexadecimal digits; printable ASCII stays as it is. Applying it twice changes nothing
// more.
std::string PrintableLogText(const std::string& text);

// Replaces the sink; an empty function restores standard error. Returns the previous sink.
LogSink SetLogSink(LogSink sink);

// While a LogHold lives, the lines its thread logs are kept in it instead of reaching the sink:
// for work done ahead on one thread whose lines belong to a later moment. Take() hands over the
// lines kept so far, in order; lines not taken are dropped with the hold. Holds on one thread nest.
class LogHold {
 public:
  LogHold();
  ~LogHold();
  LogHold(const LogHold&) = delete;
  LogHold& operator=(const LogHold&) = delete;
  std::vector<std::string> Take();

 private:
  friend void Log(const char* format, ...);
  std::vector<std::string> mLines;
  LogHold* mOuter;
};

}  // namespace platform
