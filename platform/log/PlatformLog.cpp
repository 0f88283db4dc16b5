/*
 * Each call formats one line, strips its trailing newlines and makes it printable, then either
 * appends it to the calling thread's innermost LogHold or passes it to the sink under gSinkLock,
 * falling back to standard error when no sink is set. Holds form a per-thread stack through tHold
 * and each hold's mOuter, so destroying a hold makes the next outer one current again.
 */
#include "PlatformLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace platform {
namespace {
std::mutex gSinkLock;
LogSink gSink;
thread_local LogHold* tHold = nullptr;  // the innermost hold of this thread
}  // namespace

LogHold::LogHold() : mOuter(tHold) { tHold = this; }

LogHold::~LogHold() { tHold = mOuter; }

std::vector<std::string> LogHold::Take() {
  std::vector<std::string> lines;
  lines.swap(mLines);
  return lines;
}

void Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures the line; it runs on a copy because a va_list consumed by
  // vsnprintf cannot be read again for the second pass.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string line;
  if (n > 0) {
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    line.assign(buf.data(), static_cast<size_t>(n));
  }
  va_end(args);
  while (!line.empty() && line.back() == '\n') line.pop_back();
  line = PrintableLogText(line);

  // Held lines bypass gSinkLock, since a hold belongs to this thread alone.
  if (tHold) {
    tHold->mLines.push_back(std::move(line));
    return;
  }
  std::lock_guard<std::mutex> lock(gSinkLock);
  if (gSink) {
    gSink(line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

std::string PrintableLogText(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

LogSink SetLogSink(LogSink sink) {
  std::lock_guard<std::mutex> lock(gSinkLock);
  LogSink old = std::move(gSink);
  gSink = std::move(sink);
  return old;
}

}  // namespace platform
