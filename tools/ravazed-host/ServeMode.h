#pragma once
// The process around a serve session (ravazed-host --serve): standard output kept for the answer
// lines, the crash report, the virtual clock and the in-process simulated synthesizer.
#include <memory>
#include <string>

#include "ServeSession.h"

namespace platform {
class InProcessMidiBackend;
}

namespace hostprogram {

class ServeEnvironment {
 public:
  struct Options {
    bool virtualClock = false;  // --virtual-clock: every sleep and tick count on a clock the session moves
    bool sim = false;           // --sim: the simulated synthesizer on in-process ports, instead of the system's
  };

  // Made before anything else of the program runs, and before the editor opens:
  // - takes standard output for the answers; whatever else writes to it from then on (the editor,
  //   the framework, the MIDI libraries, the program's own report lines) reaches standard error;
  // - installs the crash report: a fatal signal writes "ravazed-host: the editor crashed (SIG...)
  //   while running command N: TEXT" (or "after command N") to standard error, then the signal
  //   takes its course (the process ends with it);
  // - puts the virtual clock in force and the simulator on its ports.
  explicit ServeEnvironment(Options options);
  // The simulator goes, then the clock and the MIDI system are the default ones again.
  ~ServeEnvironment();
  ServeEnvironment(const ServeEnvironment&) = delete;
  ServeEnvironment& operator=(const ServeEnvironment&) = delete;

  platform::VirtualClock* VirtualClock() const { return mClock.get(); }
  virussim::VirusSim* Sim() const { return mSim.get(); }

  // Reads commands from standard input until quit or its end, answering on the kept standard
  // output; the target's closeEditor runs at the end. An exception out of the editor is a crash:
  // reported like a fatal signal, and the process ends at once with status 3. Returns 0.
  int Run(ServeTarget target);

 private:
  int mAnswerFd = -1;
  bool mAnswersGone = false;  // the reader of the answers has gone: the session ends
  std::unique_ptr<platform::VirtualClock> mClock;
  std::unique_ptr<platform::InProcessMidiBackend> mBackend;
  std::unique_ptr<virussim::VirusSim> mSim;
};

}  // namespace hostprogram
