#pragma once
// The MIDI libraries print their own messages to standard error when no MIDI system runs (alsa-lib
// under RtMidi when the sequencer device is missing, libjack when no server answers, RtMidi when a
// port object cannot be made). These go to the platform log instead, each line marked with the
// library it came from: alsa-lib and libjack through their error and info handlers, RtMidi through
// its error callback and, while it makes a port object (before a callback can be set), through a
// capture of what it writes to std::cerr.
#include <sstream>
#include <string>

namespace platform {

// Installs the alsa-lib and libjack handlers; once per process, any later call does nothing.
void RouteMidiLibraryMessages();

// While it lives, what the calling code writes to std::cerr is kept; when it ends, each non-empty
// line goes to the platform log with the prefix. Only RtMidi's constructors and destructors run
// inside one (std::cerr is shared by all threads, so keep the scope short).
class MidiLibraryStderrScope {
 public:
  explicit MidiLibraryStderrScope(const char* prefix);
  ~MidiLibraryStderrScope();
  MidiLibraryStderrScope(const MidiLibraryStderrScope&) = delete;
  MidiLibraryStderrScope& operator=(const MidiLibraryStderrScope&) = delete;

 private:
  std::string mPrefix;
  std::ostringstream mText;
  std::streambuf* mPrevious;
};

}  // namespace platform
