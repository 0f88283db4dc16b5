/*
 * Sends what alsa-lib, libjack and RtMidi print to the platform log. The library handlers are
 * installed once per process. A stderr scope holds a process-wide lock for its whole life and
 * swaps std::cerr's buffer for a string stream. Its destructor restores the buffer, releases the
 * lock, then logs each captured line with its prefix.
 */
#include "MidiLibraryMessages.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "PlatformLog.h"

namespace platform {
namespace {

void LogLines(const char* prefix, const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Lines of only spaces, tabs or carriage returns are skipped, so a trailing newline or a blank
    // line logs nothing.
    if (line.find_first_not_of(" \t\r") != std::string::npos) Log("%s%s", prefix, line.c_str());
  }
}

void AlsaHandler(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  // A longer text is cut to fit the 512-byte buffer.
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  if (err) {
    Log("MIDI library (ALSA): %s: %s (%s)", function ? function : "", text, snd_strerror(err));
  } else {
    Log("MIDI library (ALSA): %s: %s", function ? function : "", text);
  }
}

void JackError(const char* text) { LogLines("MIDI library (JACK): ", text ? text : ""); }
void JackInfo(const char* text) { LogLines("MIDI library (JACK): ", text ? text : ""); }

// Only one scope redirects std::cerr at a time.
std::mutex& CerrLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void RouteMidiLibraryMessages() {
  static std::once_flag once;
  std::call_once(once, [] {
    snd_lib_error_set_handler(&AlsaHandler);
    jack_set_error_function(&JackError);
    jack_set_info_function(&JackInfo);
  });
}

MidiLibraryStderrScope::MidiLibraryStderrScope(const char* prefix) : mPrefix(prefix) {
  CerrLock().lock();
  // The lock stays held until the destructor, so two scopes never redirect std::cerr at once.
  mPrevious = std::cerr.rdbuf(mText.rdbuf());
}

MidiLibraryStderrScope::~MidiLibraryStderrScope() {
  std::cerr.rdbuf(mPrevious);
  // The lock is released before logging, so Log runs without holding it.
  CerrLock().unlock();
  LogLines(mPrefix.c_str(), mText.str());
}

}  // namespace platform
