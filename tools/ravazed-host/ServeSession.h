#pragma once
// ravazed-host --serve: the editor stays open and takes one command per line; each command gets
// exactly one answer line, "ok ..." or "error <reason>". Everything runs on the thread that calls
// Run (the host's main thread), one command after the other.
//
// Modal menus, file panels and message boxes take the answer queued for them with `menu`, `file`
// and `message`. One that opens with no answer queued stays open: the command that opened it gets
// its line at once ("ok | menu [...] open"), and from then on only its answer, a queued answer for
// another kind, `texts`, `get` and `quit` are taken; every other command is refused with "error busy". The
// command that answers gets the line of what followed. While a transfer job runs, commands that
// would change the sound or the state behind the panel's back are refused with "error busy" too:
// `set`, `type`, `hostmidi`, `load`, `drag`, `key`, and clicks anywhere but on the cancel button
// (which the editor itself leaves clickable then).
//
// An answer line is fields separated by " | ": the command's own "ok ..." or "error ...", then what
// happened meanwhile: the menus, file panels and message boxes shown ("menu [...] chose 2 "Text"")
// and, while tracing, every change of the editor's texts ("trace 1234 status1="..."").
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AUTestHost.h"
#include "Clock.h"
#include "HostSteps.h"

class Ravazed;
class IControl;
class IParam;

namespace virussim {
class VirusSim;
class SimCommandLine;
}  // namespace virussim

namespace hostprogram {

// What a session works on; the session owns none of it.
struct ServeTarget {
  testhost::AUTestHost* host = nullptr;
  Ravazed* plug = nullptr;
  EditorView* editor = nullptr;                   // the open editor view
  platform::VirtualClock* virtualClock = nullptr;  // --virtual-clock: the clock in force
  virussim::VirusSim* sim = nullptr;               // --sim: the simulated synthesizer
  int frames = 512;                                // frames per render call
  // quit: closes the editor as a host does (view, then the unit).
  std::function<void()> closeEditor;
};

class ServeSession {
 public:
  using LineReader = std::function<std::optional<std::string>()>;  // nothing at the end of input
  using LineWriter = std::function<void(const std::string& line)>;
  // Told before (running) and after each command, with its number (from 1) and text.
  using CommandObserver = std::function<void(int number, const std::string& line, bool running)>;

  // Installs itself as the view responder for its lifetime.
  ServeSession(ServeTarget target, LineReader read, LineWriter write);
  ~ServeSession();
  ServeSession(const ServeSession&) = delete;
  ServeSession& operator=(const ServeSession&) = delete;

  void SetCommandObserver(CommandObserver observer) { mObserver = std::move(observer); }
  // Runs commands until quit or the end of input (which counts as quit); the editor is closed then.
  void Run();
  bool Closed() const { return mClosed; }

 private:
  class Responder;
  struct Result {
    bool ok;
    std::string text;
  };
  enum class Modal { kMenu, kFile, kMessage };
  struct ParamRef {
    int index = -1;
    std::string name;  // as the command named it
    IParam* param = nullptr;
  };

  // One command line; its answer is written unless a modal took it over or quit is pending.
  void Execute(const std::string& line);
  Result Dispatch(const std::string& line, const std::vector<std::string>& words);
  // Writes the line in progress: status, head, the command's text, the extras.
  void Emit(bool ok, const std::string& text);
  // A modal opened with no answer queued: its opener gets its line, then commands are read until
  // its answer comes. Returns the answer text, or "cancel" (also at quit and the end of input).
  std::string AwaitAnswer(Modal kind, const std::string& shown,
                          const std::function<std::string(const std::string& answer)>& problem);
  void NoteCommand(const std::string& line, bool running);

  // Commands.
  Result Set(const std::vector<std::string>& words, const std::string& line);
  Result Get(const std::vector<std::string>& words);
  Result Type(const std::vector<std::string>& words, const std::string& line);
  Result Click(const std::vector<std::string>& words);
  Result Drag(const std::vector<std::string>& words);
  Result Key(const std::vector<std::string>& words);
  Result QueueAnswer(Modal kind, const std::string& answer);
  Result Render(const std::vector<std::string>& words);
  Result HostMidi(const std::string& line);
  Result Save(const std::string& path);
  Result Load(const std::string& path);
  Result Png(const std::string& path);
  Result Trace(const std::vector<std::string>& words);
  Result Idle(const std::vector<std::string>& words);
  Result WaitIdle(const std::vector<std::string>& words);
  Result Clock(const std::vector<std::string>& words);
  Result Sim(const std::string& line);
  void Close();

  // Helpers.
  bool TransferRunning() const;
  bool OnCancelButton(int x, int y) const;
  std::optional<ParamRef> FindParam(const std::string& text, std::string* why) const;
  IControl* ControlOf(const ParamRef& ref, std::string* why) const;
  std::string ValueText(const ParamRef& ref) const;
  bool InPanel(int x, int y) const;
  void Tick();
  // The editor's texts now: status lines, model, categories, patch name, delay displays, the multi
  // name and the 16 part names.
  std::vector<std::pair<std::string, std::string>> Texts() const;
  std::string TextsLine() const;
  void PollTrace();
  uint64_t SessionMs() const;

  ServeTarget mTarget;
  LineReader mRead;
  LineWriter mWrite;
  CommandObserver mObserver;
  std::unique_ptr<Responder> mResponder;
  std::unique_ptr<virussim::SimCommandLine> mSimCommands;

  int mCommandNumber = 0;
  // The line in progress: what the command has done so far (written into the line when a modal
  // answers it in the middle), or what the command that answered the modal did.
  std::string mHead;
  std::vector<std::string> mExtras;  // the line in progress: what happened meanwhile
  int mModalsOpen = 0;
  bool mQuitRequested = false;
  bool mClosed = false;
  double mSampleTime = 0.0;
  uint64_t mStartMs = 0;
  bool mTracing = false;
  std::vector<std::pair<std::string, std::string>> mTraced;

  // Answers queued for the next modals, oldest first.
  std::deque<std::string> mMenuAnswers;     // a menu path or "cancel"
  std::deque<std::string> mFileAnswers;     // a path or "cancel"
  std::deque<std::string> mMessageAnswers;  // "ok", "cancel" or a button number
  std::optional<std::string> mPendingText;  // typed into the next text entry (type)
  std::string mTypedNote;                   // what the entry did with it
};

}  // namespace hostprogram
