#pragma once
// Turns RtMidi's error reports into MidiPortError.
//
// RtMidi reports through an error callback when one is installed (and then neither prints nor
// throws), otherwise it prints to standard error and throws RtMidiError for everything but warnings.
// Every port object installs RtMidiErrorScope::Report as its callback. A scope placed around a call
// into RtMidi collects what that call reports on the calling thread; Finish() logs the warnings and
// throws MidiPortError for the first error. Reports outside any scope (from RtMidi's own MIDI threads)
// are logged.
#include <rtmidi/RtMidi.h>

#include <string>
#include <type_traits>
#include <vector>

namespace platform {

class RtMidiErrorScope {
 public:
  // what: the operation, used as the start of the error text ("MIDI output: open port").
  explicit RtMidiErrorScope(std::string what);
  ~RtMidiErrorScope();
  RtMidiErrorScope(const RtMidiErrorScope&) = delete;
  RtMidiErrorScope& operator=(const RtMidiErrorScope&) = delete;

  // Logs the collected warnings and throws MidiPortError for the first error collected.
  void Finish();
  // Throws MidiPortError for a RtMidiError raised by the library itself (before a callback existed).
  [[noreturn]] void Fail(const RtMidiError& error);

  const std::vector<std::string>& Warnings() const { return mWarnings; }
  bool HasError() const { return !mError.empty(); }

  static void Report(RtMidiError::Type type, const std::string& errorText, void* userData);

 private:
  std::string mWhat;
  std::vector<std::string> mWarnings;
  std::string mError;
  RtMidiErrorScope* mOuter;
};

// Runs f (a call into RtMidi) inside a scope named what and finishes it; RtMidiError becomes
// MidiPortError. Returns what f returns.
template <typename F>
auto RtMidiCall(const char* what, F&& f) -> decltype(f()) {
  RtMidiErrorScope scope(what);
  try {
    if constexpr (std::is_void_v<decltype(f())>) {
      f();
      scope.Finish();
    } else {
      auto result = f();
      scope.Finish();
      return result;
    }
  } catch (const RtMidiError& e) {
    scope.Fail(e);
  }
}

}  // namespace platform
