/*
 * Scopes form a stack on each thread through tCurrentScope and mOuter: the constructor pushes
 * itself and the destructor pops it. Report, called by RtMidi, files a report into the innermost
 * scope on the calling thread, or logs it when there is none.
 */
#include "RtMidiErrorScope.h"

#include "MidiPorts.h"
#include "PlatformLog.h"

namespace platform {
namespace {
thread_local RtMidiErrorScope* tCurrentScope = nullptr;

bool IsWarning(RtMidiError::Type type) {
  return type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING;
}
}  // namespace

RtMidiErrorScope::RtMidiErrorScope(std::string what) : mWhat(std::move(what)), mOuter(tCurrentScope) {
  tCurrentScope = this;
}

RtMidiErrorScope::~RtMidiErrorScope() { tCurrentScope = mOuter; }

void RtMidiErrorScope::Finish() {
  for (const std::string& w : mWarnings) Log("MIDI: %s: %s", mWhat.c_str(), w.c_str());
  mWarnings.clear();
  if (!mError.empty()) {
    std::string text = mWhat + ": " + mError;
    // Cleared before throwing, so a second Finish does not throw the same error again.
    mError.clear();
    throw MidiPortError(text);
  }
}

void RtMidiErrorScope::Fail(const RtMidiError& error) {
  mError.clear();
  mWarnings.clear();
  throw MidiPortError(mWhat + ": " + error.getMessage());
}

void RtMidiErrorScope::Report(RtMidiError::Type type, const std::string& errorText, void*) {
  RtMidiErrorScope* scope = tCurrentScope;
  if (type == RtMidiError::DEBUG_WARNING) return;  // RtMidi itself shows these only in debug builds
  if (!scope) {
    Log("MIDI: %s", errorText.c_str());
    return;
  }
  if (IsWarning(type)) {
    scope->mWarnings.push_back(errorText);
  } else if (scope->mError.empty()) {
    scope->mError = errorText;
  }
}

}  // namespace platform
