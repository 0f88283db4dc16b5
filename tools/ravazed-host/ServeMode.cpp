/*
 * Runs the serve mode. Answers go to a duplicate of the original standard output, and standard
 * output itself is pointed at standard error, so report lines and logs never mix with answers. A
 * crash note names the last command seen, and a signal handler or exception handler prints it
 * before the program ends. Options can install a virtual clock and an in-process MIDI backend with
 * a simulated synth attached. The destructor removes these in reverse order. Run reads command
 * lines from standard input until input ends or an answer cannot be written.
 */
#include "ServeMode.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "InProcessMidiBackend.h"
#include "MidiPorts.h"
#include "PlatformLog.h"
#include "SimPorts.h"
#include "VirusSim.h"

namespace hostprogram {

namespace {

// ---- Crash report. The note is written by the main thread between commands and read by a signal
// handler on any thread: two buffers, the one in force named by an atomic index.
char gNotes[2][1200];
// The handler reads the buffer this index names, while SetNote fills the other buffer and then
// switches the index.
std::atomic<int> gNoteInForce{0};

void SetNote(const char* text) {
  // Writing into the buffer not in force means a handler running meanwhile still reads a complete
  // earlier note.
  const int next = 1 - gNoteInForce.load();
  std::snprintf(gNotes[next], sizeof gNotes[next], "%s", text);
  gNoteInForce.store(next);
}

void NoteCommand(int number, const std::string& line, bool running) {
  char text[1200];
  // For example: "after command 4: LINE", or "while running command 4: LINE". A note longer than
  // 1199 characters is cut short.
  std::snprintf(text, sizeof text, "%s command %d: %s", running ? "while running" : "after", number, line.c_str());
  SetNote(text);
}

struct FatalSignal {
  int number;
  const char* name;
};
const FatalSignal kFatalSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}, {SIGABRT, "SIGABRT"},
};
// The earlier handlers, stored at the same index as their signal in kFatalSignals, are what
// OnFatalSignal puts back.
struct sigaction gPrevious[sizeof kFatalSignals / sizeof kFatalSignals[0]];

void WriteAll(int fd, const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(fd, text, left);
    // A failed or zero-length write gives up on the rest of the text.
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

// Only async-signal-safe calls from here on.
void OnFatalSignal(int sig) {
  // The lookup finds the signal's name; a signal not in the table is printed as "a fatal signal".
  size_t i = 0;
  while (i < sizeof kFatalSignals / sizeof kFatalSignals[0] && kFatalSignals[i].number != sig) ++i;
  WriteAll(STDERR_FILENO, "ravazed-host: the editor crashed (");
  WriteAll(STDERR_FILENO, i < sizeof kFatalSignals / sizeof kFatalSignals[0] ? kFatalSignals[i].name : "a fatal signal");
  WriteAll(STDERR_FILENO, ") ");
  WriteAll(STDERR_FILENO, gNotes[gNoteInForce.load()]);
  WriteAll(STDERR_FILENO, "\n");
  // The signal takes the course it had before: it is blocked here, and is delivered again as soon
  // as this handler returns (a fault recurs at once).
  if (i < sizeof kFatalSignals / sizeof kFatalSignals[0]) {
    ::sigaction(sig, &gPrevious[i], nullptr);
  } else {
    ::signal(sig, SIG_DFL);
  }
  ::raise(sig);
}

void InstallCrashReport() {
  SetNote("before the first command");
  // A stack that overflowed still leaves the handler room on the main thread.
  static char altStack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = sizeof altStack;
  ::sigaltstack(&ss, nullptr);
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    struct sigaction sa{};
    sa.sa_handler = &OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    // SA_ONSTACK runs the handler on the alternate stack. No reset flag is set, because the
    // handler restores the earlier action itself.
    sa.sa_flags = SA_ONSTACK;
    ::sigaction(kFatalSignals[i].number, &sa, &gPrevious[i]);
  }
}

}  // namespace

ServeEnvironment::ServeEnvironment(Options options) {
  // Output already buffered is flushed while standard output still points at the answer stream.
  std::fflush(stdout);
  std::cout.flush();
  // The duplicate takes the lowest free descriptor from 3 up and is closed in any program started
  // by exec, so child processes do not inherit the answer stream.
  mAnswerFd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  ::signal(SIGPIPE, SIG_IGN);  // a reader that has gone makes the answer's write fail, not the program end
  InstallCrashReport();

  if (options.virtualClock) {
    // The clock is made before the sim so the sim options below can hand it on.
    mClock = std::make_unique<platform::VirtualClock>();
    platform::SetClock(mClock.get());
  }
  if (options.sim) {
    mBackend = std::make_unique<platform::InProcessMidiBackend>();
    platform::SetMidiBackend(mBackend.get());
    auto ports = std::make_unique<virussim::InProcessSimPorts>(*mBackend, "Virus Sim In", "Virus Sim Out");
    virussim::VirusSim::Options simOptions;
    simOptions.virtualClock = mClock.get();
    mSim = std::make_unique<virussim::VirusSim>(std::move(ports), simOptions);
    // The sim's lines go to the platform log, which ends up on standard error.
    mSim->SetLog([](const std::string& line) { platform::Log("%s", line.c_str()); });
  }
}

ServeEnvironment::~ServeEnvironment() {
  // The sim goes first, since it uses the backend and the clock released after it.
  mSim.reset();
  if (mBackend) platform::SetMidiBackend(nullptr);
  mBackend.reset();
  if (mClock) platform::SetClock(nullptr);
  if (mAnswerFd >= 0) ::close(mAnswerFd);
}

int ServeEnvironment::Run(ServeTarget target) {
  auto read = [this]() -> std::optional<std::string> {
    std::string line;
    // Once the answers are gone, reading stops, which ends the session.
    if (mAnswersGone || !std::getline(std::cin, line)) return std::nullopt;
    // A trailing carriage return is dropped, so lines ending in CR LF read the same as lines
    // ending in LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  };
  auto write = [this](const std::string& answer) {
    const std::string text = answer + "\n";
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0 && !mAnswersGone) {
      const ssize_t n = ::write(mAnswerFd, p, left);
      // SIGPIPE is ignored, so a reader that has closed shows up here as a failed write rather
      // than ending the program.
      if (n <= 0) {
        mAnswersGone = true;
        platform::Log("ravazed-host --serve: the answers cannot be written any more; the session ends");
        return;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
  };
  ServeSession session(std::move(target), read, write);
  // The observer refreshes the crash note for each command.
  session.SetCommandObserver(&NoteCommand);
  try {
    session.Run();
  } catch (const std::exception& e) {
    WriteAll(STDERR_FILENO, ("ravazed-host: the editor crashed (an exception: " + std::string(e.what()) + ") " +
                             gNotes[gNoteInForce.load()] + "\n")
                                .c_str());
    // _Exit ends the program at once with status 3, skipping destructors and exit handlers.
    std::_Exit(3);
  } catch (...) {
    WriteAll(STDERR_FILENO,
             ("ravazed-host: the editor crashed (an exception) " + std::string(gNotes[gNoteInForce.load()]) + "\n").c_str());
    std::_Exit(3);
  }
  // Reached when input ends or the answers can no longer be written.
  return 0;
}

}  // namespace hostprogram
