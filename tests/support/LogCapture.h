#pragma once
// Catches the framework's log lines for the life of a scope, then gives the sink back.
#include <string>
#include <vector>

#include "PlatformLog.h"

namespace testsupport {

class LogCapture {
 public:
  LogCapture() { mPrevious = platform::SetLogSink([this](const std::string& l) { lines.push_back(l); }); }
  ~LogCapture() { platform::SetLogSink(mPrevious); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) ++n;
    return n;
  }
  bool Contains(const std::string& text) const { return Count(text) > 0; }

  std::vector<std::string> lines;

 private:
  platform::LogSink mPrevious;
};

}  // namespace testsupport
