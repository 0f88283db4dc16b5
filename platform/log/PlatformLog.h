#pragma once
// The framework's own diagnostic lines (port enumeration errors, missing images and fonts, refused
// host calls). They go to standard error; a test can catch them by installing a sink.
#include <functional>
#include <string>
#include <vector>

namespace platform {

using LogSink = std::function<void(const std::string& line)>;

// Formats like printf and hands the line (without a trailing newline) to the sink.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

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
