#include "debugger.h"

#include <cstdio>
#include <fstream>

#include "PlatformLog.h"

bool DebuggerOutput::openDebugFile(const std::string& path) {
  std::ifstream reading(path);
  if (!reading.is_open()) {
    // A line of its own: a host that reads its standard output line by line gets it whole.
    std::printf("Unable to open file\n");
    std::fflush(stdout);
    return false;
  }
  std::ofstream emptying(path, std::ios::out | std::ios::trunc);
  emptying.close();
  reading.close();
  return true;
}

namespace {

// The line for text that is printable already.
std::string StampedLine(std::time_t t, const std::string& printable) {
  std::tm local{};
  char stamp[80] = {0};
  if (localtime_r(&t, &local) == nullptr || std::strftime(stamp, sizeof stamp, "%Y-%m-%d.%X", &local) == 0)
    stamp[0] = '\0';
  std::string line(stamp);
  line += "\t ";
  line += printable;
  return line;
}

}  // namespace

std::string DebuggerOutput::formatLine(std::time_t t, const std::string& text) {
  return StampedLine(t, platform::PrintableLogText(text));
}

void DebuggerOutput::printDebugInfo(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::out | std::ios::app);
  if (!file.is_open()) return;
  const std::string printable = platform::PrintableLogText(text);
  // One write per line, so lines from different threads do not mix within a line.
  std::string line = StampedLine(std::time(nullptr), printable);
  line += '\n';
  file.write(line.data(), static_cast<std::streamsize>(line.size()));
  file.close();
  std::printf("Build LOG: \t %s\n", printable.c_str());
  std::fflush(stdout);
}
