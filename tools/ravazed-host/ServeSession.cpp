/*
 * Reads command lines, has each one done on the editor and the plug-in, and writes exactly one
 * answer line per command, built by Emit from mHead, the result text and the mExtras notes. Run
 * hands each line to Execute, which numbers it, routes it through Dispatch and writes the answer;
 * Close ends the session. Menus, file panels and message boxes go to the nested Responder. It
 * either takes an answer queued earlier, noted as an extra on the running command's line, or calls
 * AwaitAnswer. AwaitAnswer answers the opening command at once and reads lines until one answers
 * the modal. That answering line's reply is then written when the opening command's handler
 * returns.
 */
#include "ServeSession.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "ControlAction.h"
#include "IControl.h"
#include "IGraphicsCocoa.h"
#include "IGraphicsMac.h"
#include "IParam.h"
#include "LoadPreset.h"
#include "MIDIMessageManager.h"
#include "Ravazed.h"
#include "ServeText.h"
#include "SimCommandLine.h"
#include "UIConfigManagerInitParams.h"
#include "ViewDialogs.h"
#include "ViewMenu.h"
#include "ViewResponder.h"
#include "ViewTextField.h"

namespace hostprogram {

namespace {

using namespace RavazedParam;

// Returned unchanged by the help command; it lists the same command words that Dispatch checks.
const char* const kHelp =
    "commands: set SYMBOL[+p]|INDEX VALUE; get SYMBOL[+p]|INDEX; type SYMBOL[+p]|INDEX TEXT; click X Y [right|double]; "
    "drag X1 Y1 X2 Y2; key space|up|down|left|right|0-9|a-z; menu PATH|cancel; file PATH|cancel; "
    "message ok|cancel|N; render N [tempo T] [playing 0|1]; hostmidi HEX; save FILE; load FILE; png FILE; "
    "texts; trace texts on|off; idle MS; wait-idle [MS]; clock MS; sim COMMAND; quit";

// These three tables are indexed by static_cast<int>(Modal), so their order (menu, file panel,
// message box) has to follow the order of Modal's enumerators.
const char* const kModalNames[] = {"menu", "file panel", "message box"};
const char* const kModalCommands[] = {"menu", "file", "message"};
const char* const kModalUsage[] = {"menu PATH|cancel", "file PATH|cancel", "message ok|cancel|N"};

// Strips spaces, tabs and carriage returns from both ends; a string of only those characters gives
// "", e.g. "  set x 1 \r" gives "set x 1".
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// The macOS virtual key codes of the keys the panel knows, with the characters they give.
struct KeyRow {
  const char* name;
  int code;
  const char* characters;
};
// Key looks a word up here by name before it tries single letters and digits.
const KeyRow kKeys[] = {
    {"space", 49, " "},
    {"up", 126, "\xEF\x9C\x80"},     // the arrow keys give the function-key characters U+F700..F703
    {"down", 125, "\xEF\x9C\x81"},
    {"left", 123, "\xEF\x9C\x82"},
    {"right", 124, "\xEF\x9C\x83"},
};
// The ANSI layout's key codes of letters and digits.
const char* const kLetterCodes = "asdfhgzxcvbqweryt123465=97-80]ou[ip";  // index = key code; 0x0A is unused
// The letters tested first get their codes directly; any other character gets its position in
// kLetterCodes, and -1 when it is not in the string.
int LetterCode(char c) {
  if (c == 'b') return 0x0B;
  if (c == 'l') return 0x25;
  if (c == 'j') return 0x26;
  if (c == 'k') return 0x28;
  if (c == 'n') return 0x2D;
  if (c == 'm') return 0x2E;
  // Position 0x0A is skipped, so the character stored there can never be returned as code 0x0A.
  for (int i = 0; kLetterCodes[i]; ++i)
    if (kLetterCodes[i] == c && i != 0x0A) return i;
  return -1;
}

// The file panels open and save files: a folder is no answer. A path where nothing is yet is one
// (the file a save makes). "" when the answer may be given.
std::string FileAnswerProblem(const std::string& answer) {
  // "cancel" is always an acceptable answer; any other path is accepted exactly when
  // NotARegularFile gives no reason, and that reason is quoted back otherwise.
  if (answer == "cancel") return "";
  const std::string notFile = testhost::AUTestHost::NotARegularFile(answer);
  return notFile.empty() ? "" : Quote(answer) + " is no file to choose: " + notFile;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so "é" (two bytes) counts as
// 1; TextFieldOpened compares this with what the entry took.
size_t CharacterCount(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// The symbol and part of a parameter index, for the answers ("kPatchName+3"); "#INDEX" without one.
std::string ParamName(int index) {
  // Rows are searched from the last one back, so a later row covering the same index wins; for a
  // row starting at 100 with count 16, index 103 gives "NAME+3", while a one-element row gives
  // just its name.
  for (int i = kNumParamSymbolRows - 1; i >= 0; --i) {
    const ParamSymbolRow& row = kParamSymbolRows[i];
    if (index >= row.index && index < row.index + row.count)
      return row.count > 1 ? std::string(row.name) + "+" + std::to_string(index - row.index) : row.name;
  }
  return "#" + std::to_string(index);
}

}  // namespace

// ---- The user in front of the screen: menus, file panels, message boxes and text entries

class ServeSession::Responder : public platform::ViewResponder {
 public:
  // The session keeps its Responder for its whole life and installs it as the view responder in
  // its constructor, so every modal the editor opens comes here.
  explicit Responder(ServeSession& session) : mS(session) {}

  // Two paths. With a queued menu answer, the menu is answered at once and the outcome joins the
  // running command's line as an extra. Without one, AwaitAnswer answers the running command now
  // and waits for a menu line, whose own reply is the outcome set in mHead.
  platform::MenuItem* TrackMenu(platform::Menu* menu, const platform::Point&, platform::View*) override {
    const std::string shown = "menu " + DescribeMenu(menu);
    // Validates an answer before anything is picked: "cancel", or a path of item numbers that
    // MenuPathProblem finds in this menu.
    auto problem = [menu](const std::string& answer) -> std::string {
      if (answer == "cancel") return "";
      std::optional<std::vector<int>> path = MenuPath(answer);
      if (!path) return "not a menu path: " + answer + " (item numbers joined by /, or cancel)";
      return MenuPathProblem(menu, *path);
    };
    // Walks the path one level at a time, taking each item's submenu as the next level; it relies
    // on problem having accepted the path, since ItemAt's result is used without a check.
    auto pick = [menu](const std::string& answer) -> platform::MenuItem* {
      if (answer == "cancel") return nullptr;
      platform::MenuItem* item = nullptr;
      const platform::Menu* level = menu;
      const std::vector<int> path = MenuPath(answer).value_or(std::vector<int>());
      for (int i : path) {
        item = level->ItemAt(i);
        level = item->Submenu();
      }
      return item;
    };
    auto outcome = [&](const std::string& answer, platform::MenuItem* item) {
      return item ? "chose " + answer + " " + Quote(item->Title()) : std::string("cancelled");
    };
    // A queued answer that does not fit this menu dismisses it (returns no item) instead of
    // waiting, and the reason is reported as an extra.
    if (!mS.mMenuAnswers.empty()) {
      const std::string answer = mS.mMenuAnswers.front();
      mS.mMenuAnswers.pop_front();
      const std::string why = problem(answer);
      if (!why.empty()) {
        mS.mExtras.push_back(shown + " dismissed: " + why);
        return nullptr;
      }
      platform::MenuItem* item = pick(answer);
      mS.mExtras.push_back(shown + " " + outcome(answer, item));
      return item;
    }
    // If quit or the end of input came while waiting, the menu is treated as cancelled whatever
    // the answer was.
    const std::string answer = mS.AwaitAnswer(Modal::kMenu, shown, problem);
    platform::MenuItem* item = mS.mQuitRequested ? nullptr : pick(answer);
    mS.mHead = "menu " + outcome(answer, item);
    return item;
  }

  // Returns the pressed button's index, or -1 for a dismissed box.
  int RunAlert(const platform::Alert& alert) override {
    const std::string shown = "message " + DescribeAlert(alert);
    const int buttons = static_cast<int>(alert.buttons.size());
    auto button = [&](const std::string& answer) -> std::optional<int> {
      // For buttons {"OK","Cancel"}, "ok" gives 0, "cancel" gives 1 (the button titled exactly
      // "Cancel"), "1" gives 1 and "2" gives nullopt, meaning invalid. "ok" with no buttons, or
      // "cancel" with no Cancel button, gives -1: a valid answer that dismisses the box.
      if (answer == "ok") return buttons > 0 ? 0 : -1;
      if (answer == "cancel") {
        for (int i = 0; i < buttons; ++i)
          if (alert.buttons[static_cast<size_t>(i)] == "Cancel") return i;
        return -1;
      }
      std::optional<long> n = Integer(answer, 0, 1000);
      if (!n || *n >= buttons) return std::nullopt;
      return static_cast<int>(*n);
    };
    auto problem = [&](const std::string& answer) -> std::string {
      return button(answer) ? "" : "no button " + answer + " (ok, cancel or a button number below " + std::to_string(buttons) + ")";
    };
    auto outcome = [&](int b) {
      return b >= 0 ? "pressed " + std::to_string(b) + " " + Quote(alert.buttons[static_cast<size_t>(b)])
                    : std::string("dismissed");
    };
    if (!mS.mMessageAnswers.empty()) {
      const std::string answer = mS.mMessageAnswers.front();
      mS.mMessageAnswers.pop_front();
      const std::string why = problem(answer);
      if (!why.empty()) {
        mS.mExtras.push_back(shown + " dismissed: " + why);
        return -1;
      }
      // Dereferencing is fine here because problem returned "" only when button gave a value.
      const int b = *button(answer);
      mS.mExtras.push_back(shown + " " + outcome(b));
      return b;
    }
    const std::string answer = mS.AwaitAnswer(Modal::kMessage, shown, problem);
    // A quit while waiting dismisses the box with -1.
    const int b = mS.mQuitRequested ? -1 : button(answer).value_or(-1);
    mS.mHead = "message " + outcome(b);
    return b;
  }

  // The path is written only when a file is chosen; a queued answer is not checked again here, as
  // QueueAnswer checked it with FileAnswerProblem when it was queued.
  bool RunFilePanel(const platform::FilePanel& panel, std::string* path) override {
    const std::string shown = "file " + DescribeFilePanel(panel);
    auto problem = [](const std::string& answer) { return FileAnswerProblem(answer); };
    // Turns the answer into an absolute, lexically normalised path, e.g. "./a/../b.syx" with the
    // working directory /tmp gives "/tmp/b.syx"; if absolute fails, the answer is used as given.
    auto resolve = [](const std::string& answer) {
      std::error_code ec;
      std::filesystem::path p = std::filesystem::absolute(answer, ec);
      return ec ? answer : p.lexically_normal().string();
    };
    std::string answer;
    bool queued = !mS.mFileAnswers.empty();
    if (queued) {
      answer = mS.mFileAnswers.front();
      mS.mFileAnswers.pop_front();
    } else {
      answer = mS.AwaitAnswer(Modal::kFile, shown, problem);
    }
    const bool chosen = answer != "cancel" && !mS.mQuitRequested;
    if (chosen) *path = resolve(answer);
    const std::string outcome = chosen ? "chose " + Quote(*path) : "cancelled";
    if (queued) {
      mS.mExtras.push_back(shown + " " + outcome);
    } else {
      mS.mHead = "file " + outcome;
    }
    return chosen;
  }

  // mPendingText is set by Type just before it prompts the control; a field opened any other way
  // (e.g. by a click) is only reported with its current text.
  void TextFieldOpened(platform::TextField* field) override {
    if (!mS.mPendingText) {
      mS.mExtras.push_back("text entry open " + Quote(field->StringValue()));
      return;
    }
    const std::string text = *mS.mPendingText;
    // Clearing the pending text is how Type learns that a field did open.
    mS.mPendingText.reset();
    field->SetStringValue("");  // the user selects the old text and types over it
    const int taken = field->TypeText(text);
    // When the entry refuses characters (e.g. a length limit), the shortfall is kept in mTypedNote
    // and appended to Type's answer.
    if (static_cast<size_t>(taken) < CharacterCount(text))
      mS.mTypedNote = "the entry took " + std::to_string(taken) + " of " + std::to_string(CharacterCount(text)) + " characters";
    field->EndEditing();  // Return; the field is gone afterwards
  }

  // URLs are never opened; the attempt shows up as an extra on the current answer.
  bool OpenURL(const std::string& url) override {
    mS.mExtras.push_back("url " + Quote(url) + " not opened");
    return false;
  }

 private:
  // A reference to the owning session, which holds this responder in mResponder and so outlives
  // it.
  ServeSession& mS;
};

// ---- The session

ServeSession::ServeSession(ServeTarget target, LineReader read, LineWriter write)
    : mTarget(std::move(target)), mRead(std::move(read)), mWrite(std::move(write)), mResponder(new Responder(*this)) {
  // The destructor sets the responder back to nullptr, so modals opened after the session is gone
  // no longer reach it.
  platform::SetViewResponder(mResponder.get());
  // sim commands exist only when the target has a simulator; Sim refuses them otherwise.
  if (mTarget.sim) mSimCommands = std::make_unique<virussim::SimCommandLine>(*mTarget.sim);
  if (mTarget.host) mTarget.host->InstallHostCallbacks();
  // Start of the session time used in trace lines; it comes from the platform clock, so under a
  // virtual clock it follows that clock.
  mStartMs = platform::GetClock().NowMs();
}

ServeSession::~ServeSession() { platform::SetViewResponder(nullptr); }

// The loop ends on quit or at the end of input (mRead gives nullopt); Close runs in both cases and
// writes the last answer.
void ServeSession::Run() {
  while (!mQuitRequested) {
    std::optional<std::string> line = mRead();
    if (!line) break;
    Execute(*line);
  }
  Close();
}

// The number grows only when a command starts, so its start and end notes carry the same number
// for the observer.
void ServeSession::NoteCommand(const std::string& line, bool running) {
  if (running) ++mCommandNumber;
  if (mObserver) mObserver(mCommandNumber, line, running);
}

// Blank lines and lines starting with # get no answer and no number.
void ServeSession::Execute(const std::string& line) {
  const std::vector<std::string> words = Words(line);
  if (words.empty() || words[0][0] == '#') return;
  NoteCommand(line, true);
  Result r = Dispatch(line, words);
  // Polled before Emit so that text changes the command caused go onto its own answer line.
  PollTrace();
  if (mQuitRequested) return;  // the close answers
  Emit(r.ok, r.text);
  NoteCommand(line, false);
}

// Builds "ok|error HEAD; TEXT | extra | extra": e.g. mHead "on kX", an empty text and one extra
// "menu ... open" give "ok on kX | menu ... open". Head and extras are cleared so the next answer
// starts empty.
void ServeSession::Emit(bool ok, const std::string& text) {
  std::string body = mHead;
  if (!text.empty()) body += (body.empty() ? "" : "; ") + text;
  std::string line = ok ? "ok" : "error";
  if (!body.empty()) line += " " + body;
  for (const std::string& e : mExtras) line += " | " + e;
  mHead.clear();
  mExtras.clear();
  mWrite(line);
}

// Called by the Responder while a modal is open inside some command. The opening command is
// answered now with "... open", and lines are then read until one answers this modal. mModalsOpen
// counts modals open at the same time.
std::string ServeSession::AwaitAnswer(Modal kind, const std::string& shown,
                                      const std::function<std::string(const std::string&)>& problem) {
  // After a quit nothing more is read: every further modal is cancelled at once.
  if (mQuitRequested) return "cancel";
  const int k = static_cast<int>(kind);
  // Trace changes so far belong to the opening command's line, which is written next.
  PollTrace();
  mExtras.push_back(shown + " open");
  Emit(true, "");  // the command that opened it is answered now
  ++mModalsOpen;
  std::string answer = "cancel";
  for (;;) {
    std::optional<std::string> line = mRead();
    if (!line) {
      mQuitRequested = true;  // the end of input is quit
      break;
    }
    const std::vector<std::string> words = Words(*line);
    // As in Execute, blank and # lines are skipped without a number.
    if (words.empty() || words[0][0] == '#') continue;
    NoteCommand(*line, true);
    const std::string& command = words[0];
    const std::string arg = Trim(Rest(*line, 1));
    if (command == kModalCommands[k]) {
      // A bare command word is a usage error; otherwise the modal's own check decides, e.g. a menu
      // path that names no item.
      const std::string why = arg.empty() ? std::string("usage: ") + kModalUsage[k] : problem(arg);
      if (why.empty()) {
        answer = arg;  // this command's line is written when what the answer started is done
        break;
      }
      // A wrong answer gets an error line at once and the loop goes on reading; the modal is not
      // closed.
      mWrite("error " + why + " (the " + kModalNames[k] + " stays open)");
    } else if (command == "quit") {
      mQuitRequested = true;
      break;
    } else if (command == "texts") {
      mWrite("ok " + TextsLine());
    } else if (command == "get") {
      const Result r = Get(words);
      mWrite((r.ok ? "ok " : "error ") + r.text);
    } else if (command == "menu" || command == "file" || command == "message") {
      // Answers for modals that will open later can be queued while this one waits.
      const Result r = QueueAnswer(command == "menu" ? Modal::kMenu : command == "file" ? Modal::kFile : Modal::kMessage, arg);
      mWrite((r.ok ? "ok " : "error ") + r.text);
    } else {
      // Every other command is refused while the modal is open, since the editor is inside the
      // modal's call.
      mWrite(std::string("error busy: a ") + kModalNames[k] + " is open; answer it with " + kModalUsage[k] +
             " (or quit)");
    }
    NoteCommand(*line, false);
  }
  --mModalsOpen;
  return answer;
}

// While a transfer runs, type, drag, key, hostmidi and load are refused here. set and click decide
// for themselves, because they may stop the transfer through the cancel control. The other
// commands always run.
ServeSession::Result ServeSession::Dispatch(const std::string& line, const std::vector<std::string>& words) {
  const std::string& c = words[0];
  const std::string rest = Trim(Rest(line, 1));
  const Result busy{false, "busy: a transfer runs (wait-idle waits for its end; a click on the cancel button stops it)"};
  if (c == "help") return {true, kHelp};
  if (c == "quit") {
    mQuitRequested = true;
    return {true, ""};
  }
  if (c == "set") return Set(words, line);
  if (c == "get") return Get(words);
  if (c == "type") return TransferRunning() ? busy : Type(words, line);
  if (c == "click") return Click(words);
  if (c == "drag") return TransferRunning() ? busy : Drag(words);
  if (c == "key") return TransferRunning() ? busy : Key(words);
  if (c == "menu") return QueueAnswer(Modal::kMenu, rest);
  if (c == "file") return QueueAnswer(Modal::kFile, rest);
  if (c == "message") return QueueAnswer(Modal::kMessage, rest);
  if (c == "render") return Render(words);
  if (c == "hostmidi") return TransferRunning() ? busy : HostMidi(rest);
  if (c == "save") return Save(rest);
  if (c == "load") return TransferRunning() ? busy : Load(rest);
  if (c == "png") return Png(rest);
  // texts takes no arguments; any extra word is a usage error.
  if (c == "texts") return words.size() == 1 ? Result{true, TextsLine()} : Result{false, "usage: texts"};
  if (c == "trace") return Trace(words);
  if (c == "idle") return Idle(words);
  if (c == "wait-idle") return WaitIdle(words);
  if (c == "clock") return Clock(words);
  if (c == "sim") return Sim(rest);
  return {false, "unknown command " + Quote(c) + " (help lists the commands)"};
}

// ---- Panel commands

std::optional<ServeSession::ParamRef> ServeSession::FindParam(const std::string& text, std::string* why) const {
  // Accepts an all-digit index, or a symbol from the parameter table with an optional +part. E.g.
  // "12" is index 12 with one part, so "12+0" works and "12+1" answers "has no parts". For a
  // 16-part row starting at 100, "NAME+3" gives 103.
  const size_t plus = text.find('+');
  const std::string base = text.substr(0, plus);
  const std::string partText = plus == std::string::npos ? "" : text.substr(plus + 1);
  int index = -1, count = 1;
  if (!base.empty() && base.find_first_not_of("0123456789") == std::string::npos) {
    std::optional<long> v = Integer(base, 0, 1000000);
    // An index the parse refuses becomes -1, which the range check below reports.
    index = v ? static_cast<int>(*v) : -1;
    count = 1;
  } else if (const ParamSymbolRow* row = FindParamSymbolRow(base.c_str())) {
    index = row->index;
    count = row->count;
  } else {
    *why = "no parameter named " + Quote(base);
    return std::nullopt;
  }
  if (plus != std::string::npos) {
    // The part must be all digits and lie from 0 to count-1.
    std::optional<long> part = partText.find_first_not_of("0123456789") == std::string::npos
                                   ? Integer(partText, 0, count - 1)
                                   : std::nullopt;
    if (!part) {
      *why = count > 1 ? base + " has parts +0 to +" + std::to_string(count - 1) : base + " has no parts";
      return std::nullopt;
    }
    index += static_cast<int>(*part);
  }
  // Checked for both forms, against the plug-in's current parameter count.
  if (index < 0 || index >= mTarget.plug->NParams()) {
    *why = "no parameter " + std::to_string(index) + " (0 to " + std::to_string(mTarget.plug->NParams() - 1) + ")";
    return std::nullopt;
  }
  return ParamRef{index, text, mTarget.plug->GetParam(index)};
}

IControl* ServeSession::ControlOf(const ParamRef& ref, std::string* why) const {
  // A parameter with no ControlAction or no controls cannot be set or typed, since both go through
  // a control.
  const ControlAction* action = ref.param->mControlAction;
  if (!action || action->mControls.empty()) {
    *why = ref.name + " has no control on the panel";
    return nullptr;
  }
  // A visible control is preferred; if every control is hidden, the first one is used.
  for (IControl* c : action->mControls)
    if (!c->IsHidden()) return c;
  return action->mControls.front();  // a control on a page not shown takes it as it would when shown
}

// Text parameters answer with their quoted text only; the others answer with the value in %g form
// followed by the quoted display text the host would show.
std::string ServeSession::ValueText(const ParamRef& ref) const {
  char display[IParam::kDisplaySize] = {0};
  char number[32];
  std::snprintf(number, sizeof number, "%g", ref.param->Value());
  if (ref.param->Type() == IParam::kTypeText) {
    const char* text = ref.param->GetDisplayText(0);
    return Quote(text ? text : "");
  }
  ref.param->GetDisplayForHost(display, true);
  return std::string(number) + " " + Quote(display);
}

// Sets through the control rather than the parameter: the value is read as a number or a display
// text, checked against the bounds, normalised into the control and marked dirty. E.g. with bounds
// 0 to 127, "200" answers "NAME: 200 is outside 0 to 127".
ServeSession::Result ServeSession::Set(const std::vector<std::string>& words, const std::string& line) {
  if (words.size() < 3) return {false, "usage: set SYMBOL[+p]|INDEX VALUE"};
  std::string why;
  std::optional<ParamRef> ref = FindParam(words[1], &why);
  if (!ref) return {false, why};
  // The cancel parameter stays settable during a transfer, so a transfer can be stopped by set as
  // well as by a click.
  if (TransferRunning() && ref->index != kCancelDataRequest)
    return {false, "busy: a transfer runs (wait-idle waits for its end; a click on the cancel button stops it)"};
  IParam* p = ref->param;
  if (p->Type() == IParam::kTypeText) return {false, ref->name + " is a name: type " + ref->name + " TEXT enters it"};
  IControl* control = ControlOf(*ref, &why);
  if (!control) return {false, why};
  const std::string valueText = Trim(Rest(line, 2));
  std::optional<double> value = Number(valueText);
  int mapped = 0;
  // A word that is no number may still be one of the parameter's display texts, which maps to its
  // value.
  if (!value && p->MapDisplayText(valueText.c_str(), &mapped)) value = mapped;
  if (!value) return {false, Quote(valueText) + " is not a value of " + ref->name};
  double lo = 0, hi = 0;
  p->GetBounds(&lo, &hi);
  if (*value < lo || *value > hi) {
    char range[96];
    std::snprintf(range, sizeof range, "%g is outside %g to %g", *value, lo, hi);
    return {false, ref->name + ": " + range};
  }
  // What a click does once it has moved the control: the value, then the panel's change path.
  control->mValue = p->GetNormalized(*value);
  control->SetDirty(true);
  return {true, ref->name + " = " + ValueText(*ref)};
}

// The value is read under the plug-in mutex, so a concurrent job does not change it mid-read.
ServeSession::Result ServeSession::Get(const std::vector<std::string>& words) {
  if (words.size() != 2) return {false, "usage: get SYMBOL[+p]|INDEX"};
  std::string why;
  std::optional<ParamRef> ref = FindParam(words[1], &why);
  if (!ref) return {false, why};
  IKitMutexLock lock(mTarget.plug->mMutex);  // the device and the transfer jobs change values too
  return {true, ref->name + " = " + ValueText(*ref)};
}

// Type works through a real text entry. It closes any open entry, leaves the text in mPendingText
// and prompts the control. TextFieldOpened types the text and ends editing. If mPendingText is
// still set afterwards, no entry opened.
ServeSession::Result ServeSession::Type(const std::vector<std::string>& words, const std::string& line) {
  if (words.size() < 2) return {false, "usage: type SYMBOL[+p]|INDEX TEXT"};
  std::string why;
  std::optional<ParamRef> ref = FindParam(words[1], &why);
  if (!ref) return {false, why};
  const int kind = ref->param->Type();
  // A bool or enum with display texts is chosen from a menu, not typed, so it is sent to set.
  if ((kind == IParam::kTypeBool || kind == IParam::kTypeEnum) && ref->param->GetNDisplayTexts() > 0)
    return {false, ref->name + " takes its value from a menu: set " + ref->name + " VALUE"};
  IControl* control = ControlOf(*ref, &why);
  if (!control) return {false, why};
  auto* view = static_cast<IGraphicsCocoa_vRavazed_au*>(mTarget.editor->view);
  view->EndUserInput();  // an entry left open by a click goes, as Escape would
  // Everything after the parameter word is the text, spaces inside it included.
  mPendingText = Rest(line, 2);
  mTypedNote.clear();
  control->PromptUserInput();  // what a click on the display does
  if (mPendingText) {
    mPendingText.reset();
    return {false, ref->name + ": no text entry opened (its control does not prompt)"};
  }
  std::string text = ref->name + " = " + ValueText(*ref);
  if (!mTypedNote.empty()) text += " (" + mTypedNote + ")";
  return {true, text};
}

// False when there is no GUI; the panel's top-left origin is 0,0.
bool ServeSession::InPanel(int x, int y) const {
  IGraphics* gui = mTarget.plug->GetGUI();
  return gui && x >= 0 && y >= 0 && x < gui->Width() && y < gui->Height();
}

// Uses the GUI without a check; Click calls it only after InPanel has found a GUI.
bool ServeSession::OnCancelButton(int x, int y) const {
  IControl* c = mTarget.plug->GetGUI()->HitTest(x, y);
  return c && c->ParamIdx() == kCancelDataRequest;
}

// Sends the down and up events a real click would, with no answer text of its own; what the click
// changed shows in the head, in extras and in later get or texts.
ServeSession::Result ServeSession::Click(const std::vector<std::string>& words) {
  const char* usage = "usage: click X Y [right|double] (panel coordinates from the top left)";
  if (words.size() != 3 && words.size() != 4) return {false, usage};
  std::optional<long> x = Integer(words[1], -100000, 100000), y = Integer(words[2], -100000, 100000);
  const std::string mode = words.size() == 4 ? words[3] : "";
  if (!x || !y || (!mode.empty() && mode != "right" && mode != "double")) return {false, usage};
  if (!InPanel(static_cast<int>(*x), static_cast<int>(*y))) return {false, "outside the panel"};
  if (TransferRunning() && !OnCancelButton(static_cast<int>(*x), static_cast<int>(*y)))
    return {false, "busy: a transfer runs (wait-idle waits for its end; a click on the cancel button stops it)"};
  IGraphics* gui = mTarget.plug->GetGUI();
  IControl* hit = gui->HitTest(static_cast<int>(*x), static_cast<int>(*y));
  // Said before the events: a menu the click opens may answer the command in the middle.
  mHead = hit && hit->ParamIdx() >= 0 ? "on " + ParamName(hit->ParamIdx()) : hit ? "on a control" : "on no control";

  platform::View* view = mTarget.editor->view;
  platform::MouseEvent e;
  // The view's y axis runs upwards, so y is flipped against the panel height: with a height of
  // 600, "click 10 20" sends the point (12, 577).
  e.location = platform::Point{static_cast<double>(*x + 2), static_cast<double>(gui->Height() - *y - 3)};
  if (mode == "right") {
    view->RightMouseDown(e);
    view->RightMouseUp(e);
  } else {
    view->MouseDown(e);
    view->MouseUp(e);
    // A double click is a normal click followed by a second down and up with clickCount 2.
    if (mode == "double") {
      e.clickCount = 2;
      view->MouseDown(e);
      view->MouseUp(e);
    }
  }
  return {true, ""};
}

// Only the starting point has to lie in the panel; the end may be outside it, and the events are
// sent without a busy check beyond Dispatch's.
ServeSession::Result ServeSession::Drag(const std::vector<std::string>& words) {
  const char* usage = "usage: drag X1 Y1 X2 Y2 (panel coordinates from the top left)";
  if (words.size() != 5) return {false, usage};
  long v[4];
  for (int i = 0; i < 4; ++i) {
    std::optional<long> n = Integer(words[static_cast<size_t>(i) + 1], -100000, 100000);
    if (!n) return {false, usage};
    v[i] = *n;
  }
  if (!InPanel(static_cast<int>(v[0]), static_cast<int>(v[1]))) return {false, "the drag starts outside the panel"};
  IGraphics* gui = mTarget.plug->GetGUI();
  IControl* hit = gui->HitTest(static_cast<int>(v[0]), static_cast<int>(v[1]));
  mHead = hit && hit->ParamIdx() >= 0 ? "from " + ParamName(hit->ParamIdx()) : hit ? "from a control" : "from no control";
  platform::View* view = mTarget.editor->view;
  auto at = [&](double x, double y) {
    platform::MouseEvent e;
    e.location = platform::Point{x + 2, gui->Height() - y - 3};
    return e;
  };
  view->MouseDown(at(v[0], v[1]));
  // The mouse moves in steps of at most 4 pixels, as the system reports a hand's movement.
  const long distance = std::max(std::labs(v[2] - v[0]), std::labs(v[3] - v[1]));
  // steps = ceil(distance / 4), at least 1. Dragging 0,0 to 10,3: distance 10, 3 steps, moves to
  // (3,1), (7,2), (10,3). A drag to the same point gives one move to it.
  const long steps = std::max(1L, (distance + 3) / 4);
  for (long s = 1; s <= steps; ++s) {
    const double f = static_cast<double>(s) / static_cast<double>(steps);
    view->MouseDragged(at(std::round(v[0] + f * (v[2] - v[0])), std::round(v[1] + f * (v[3] - v[1]))));
  }
  view->MouseUp(at(v[2], v[3]));
  return {true, ""};
}

// Named keys are looked up first. A single letter or digit then takes the code of its lowercase
// form and keeps its own character. An uppercase letter also carries the shift modifier.
ServeSession::Result ServeSession::Key(const std::vector<std::string>& words) {
  const char* usage = "usage: key space|up|down|left|right|0-9|a-z";
  if (words.size() != 2) return {false, usage};
  platform::KeyEvent e;
  e.keyCode = -1;
  for (const KeyRow& k : kKeys) {
    if (words[1] == k.name) {
      e.keyCode = k.code;
      e.characters = k.characters;
    }
  }
  if (e.keyCode < 0 && words[1].size() == 1) {
    const char c = words[1][0];
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (std::isalnum(static_cast<unsigned char>(c))) {
      e.keyCode = LetterCode(lower);
      e.characters = std::string(1, c);
      if (std::isupper(static_cast<unsigned char>(c))) e.modifiers = platform::kShiftKeyMask;
    }
  }
  if (e.keyCode < 0) return {false, usage};
  platform::View* view = mTarget.editor->view;
  platform::Window* window = view->GetWindow();
  // Whether a control took the key is read from the window's count of unhandled key events;
  // without a window the key counts as taken.
  const int before = window ? window->UnhandledKeyEvents() : 0;
  view->KeyDown(e);
  const bool taken = !window || window->UnhandledKeyEvents() == before;
  return {true, taken ? "taken" : "not taken (no control wanted it)"};
}

// Answers are checked as they would be when used and kept in first-in first-out order per modal
// kind; the next modal of that kind takes the oldest. A second menu answer answers "2 menu answers
// waiting".
ServeSession::Result ServeSession::QueueAnswer(Modal kind, const std::string& answer) {
  const int k = static_cast<int>(kind);
  if (answer.empty()) return {false, std::string("usage: ") + kModalUsage[k]};
  std::deque<std::string>& queue = kind == Modal::kMenu ? mMenuAnswers : kind == Modal::kFile ? mFileAnswers : mMessageAnswers;
  if (kind == Modal::kMenu && answer != "cancel" && !MenuPath(answer))
    return {false, "not a menu path: " + answer + " (item numbers joined by /, or cancel)"};
  if (kind == Modal::kMessage && answer != "ok" && answer != "cancel" && !Integer(answer, 0, 1000))
    return {false, "usage: message ok|cancel|N"};
  if (kind == Modal::kFile) {
    const std::string why = FileAnswerProblem(answer);
    if (!why.empty()) return {false, why};
  }
  queue.push_back(answer);
  return {true, std::to_string(queue.size()) + " " + kModalCommands[k] + " answer" + (queue.size() == 1 ? "" : "s") +
                    " waiting"};
}

// ---- Host commands

ServeSession::Result ServeSession::Render(const std::vector<std::string>& words) {
  const char* usage = "usage: render N [tempo T] [playing 0|1]";
  // Besides N, only option pairs are allowed, so the word count is even: "render 4 tempo 120" has
  // 4 words, "render 4 tempo" is refused.
  if (words.size() < 2 || words.size() % 2 != 0) return {false, usage};
  std::optional<long> n = Integer(words[1], 1, 100000);
  if (!n) return {false, usage};
  testhost::Transport& t = mTarget.host->HostTransport();
  double tempo = t.tempo;
  bool playing = t.playing;
  // Options go into locals first; the transport changes only once every option is valid.
  for (size_t i = 2; i + 1 < words.size(); i += 2) {
    if (words[i] == "tempo") {
      std::optional<double> v = Number(words[i + 1]);
      if (!v || *v <= 0 || *v > 999) return {false, "the tempo is a number above 0 and up to 999"};
      tempo = *v;
    } else if (words[i] == "playing" && (words[i + 1] == "0" || words[i + 1] == "1")) {
      playing = words[i + 1] == "1";
    } else {
      return {false, usage};
    }
  }
  t.tempo = tempo;
  t.playing = playing;
  // With no sample rate set yet, 44100 is assumed for the beat position.
  const double rate = mTarget.plug->GetSampleRate() > 0 ? mTarget.plug->GetSampleRate() : 44100.0;
  for (long i = 0; i < *n; ++i) {
    t.samplePos = mSampleTime;
    // Beats since the start: 88200 samples at 44100 Hz and tempo 120 are 2 seconds, i.e. 4 beats.
    t.beat = mSampleTime / rate * tempo / 60.0;
    const OSStatus r = mTarget.host->Render(mSampleTime, static_cast<UInt32>(mTarget.frames));
    // A failed buffer stops the loop without moving the sample time; the buffers rendered before
    // it stay rendered.
    if (r != noErr) return {false, "render " + std::to_string(i + 1) + " failed (status " + std::to_string(r) + ")"};
    mSampleTime += mTarget.frames;
  }
  char text[128];
  std::snprintf(text, sizeof text, "rendered %ld buffers of %d frames, tempo %g, %s", *n, mTarget.frames, tempo,
                playing ? "playing" : "stopped");
  return {true, text};
}

ServeSession::Result ServeSession::HostMidi(const std::string& hex) {
  std::optional<std::vector<unsigned char>> bytes = HexBytes(hex);
  if (!bytes) return {false, "usage: hostmidi HEX (a whole MIDI message, e.g. B0 07 64 or F0 ... F7)"};
  const std::vector<unsigned char>& m = *bytes;
  const unsigned char status = m[0];
  // Every byte between the first and the last must be a data byte (below 0x80); the last byte is
  // checked by each branch, as F7 for SysEx.
  for (size_t i = 1; i + 1 < m.size(); ++i)
    if (m[i] >= 0x80) return {false, "byte " + std::to_string(i + 1) + " is not a data byte"};
  OSStatus r;
  if (status == 0xF0) {
    if (m.size() < 2 || m.back() != 0xF7) return {false, "a SysEx message ends with F7"};
    r = mTarget.host->SendSysEx(m);
  } else {
    size_t length = 0;
    // Channel messages take 3 bytes, except program change and channel pressure (C0 and D0), which
    // take 2. So "C0 05" is sent and "90 3C" is refused as too short.
    if (status >= 0x80 && status < 0xF0) length = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    else if (status == 0xF1 || status == 0xF3) length = 2;
    else if (status == 0xF2) length = 3;
    else if (status == 0xF6 || status >= 0xF8) length = 1;
    if (length == 0) return {false, "the message starts with no status byte the host sends"};
    if (m.size() != length) return {false, "status " + Hex({status}) + " takes " + std::to_string(length) + " bytes"};
    if (m.back() >= 0x80 && length > 1) return {false, "byte " + std::to_string(m.size()) + " is not a data byte"};
    r = mTarget.host->SendMIDI(status, length > 1 ? m[1] : 0, length > 2 ? m[2] : 0, 0);
  }
  // The message is reported sent only if the host's send returned noErr.
  if (r != noErr) return {false, "the plug-in refused the message (status " + std::to_string(r) + ")"};
  return {true, "sent " + std::to_string(m.size()) + " bytes"};
}

ServeSession::Result ServeSession::Save(const std::string& path) {
  if (path.empty()) return {false, "usage: save FILE"};
  std::string error;
  if (mTarget.host->SaveClassInfo(path, &error) != noErr) return {false, "cannot save " + Quote(path) + ": " + error};
  return {true, "saved " + Quote(path)};
}

ServeSession::Result ServeSession::Load(const std::string& path) {
  if (path.empty()) return {false, "usage: load FILE"};
  std::string why;
  if (!RestorePreset(*mTarget.host, path, &why)) return {false, Quote(path) + " refused: " + why};
  return {true, "restored " + Quote(path)};
}

// Writes what the screen shows after the regions changed since the last redraw have been drawn,
// and answers with the picture's size.
ServeSession::Result ServeSession::Png(const std::string& path) {
  if (path.empty()) return {false, "usage: png FILE"};
  auto* view = static_cast<IGraphicsCocoa_vRavazed_au*>(mTarget.editor->view);
  // The screen as it is now: what changed since the last redraw is drawn first.
  IRECT dirty;
  if (view->mGraphics && view->mGraphics->IsDirty(&dirty)) view->SetNeedsDisplayInRect(view->ToViewRect(dirty));
  platform::DisplayPass();
  const platform::Surface& s = view->GetSurface();
  if (!platform::WriteSurfacePNG(s, path)) return {false, "cannot write " + Quote(path)};
  return {true, Quote(path) + " " + std::to_string(s.width) + " x " + std::to_string(s.height)};
}

// ---- Texts

std::vector<std::pair<std::string, std::string>> ServeSession::Texts() const {
  // The order and keys are fixed: PollTrace compares two lists by position, so a change here has
  // to keep both lists the same length and order.
  Ravazed* plug = mTarget.plug;
  auto shown = [](const ITextControl* c) { return c ? c->GetTextForPlug() : std::string(); };
  std::vector<std::pair<std::string, std::string>> texts = {
      {"status1", shown(plug->mStatusLine1)},      {"status2", shown(plug->mStatusLine2)},
      {"status3", shown(plug->mStatusLine3)},      {"model", shown(plug->mModelDisplay)},
      {"categ1", shown(plug->mCategory1Display)},  {"categ2", shown(plug->mCategory2Display)},
      {"patch", shown(plug->mPatchNameDisplay)},   {"delay", shown(plug->mDelayDisplay)},
      {"outdelay", shown(plug->mMidiOutDelayDisplay)},
  };
  auto name = [plug](int index) {
    const char* t = plug->GetParam(index)->GetDisplayText(0);
    return std::string(t ? t : "");
  };
  // The lock covers only the parameter names read below; the text controls above are read before
  // it is taken.
  IKitMutexLock lock(plug->mMutex);  // the names change with dumps and restores
  texts.emplace_back("multi", name(kMultiName));
  // Parts are numbered from 1 in the keys ("part1" to "part16") for the name parameters
  // kPatchName+0 to +15.
  for (int p = 0; p < 16; ++p) texts.emplace_back("part" + std::to_string(p + 1), name(kPatchName + p));
  return texts;
}

// Gives key="value" pairs joined by single spaces, in the order of Texts.
std::string ServeSession::TextsLine() const {
  std::string s;
  for (const auto& [key, value] : Texts()) s += (s.empty() ? "" : " ") + key + "=" + Quote(value);
  return s;
}

uint64_t ServeSession::SessionMs() const { return platform::GetClock().NowMs() - mStartMs; }

// Each text whose value differs from the last snapshot adds "trace MS KEY=VALUE" to the current
// answer, MS being session time; the new snapshot replaces the old. Nothing is traced once the
// session is closed.
void ServeSession::PollTrace() {
  if (!mTracing || mClosed) return;
  std::vector<std::pair<std::string, std::string>> now = Texts();
  for (size_t i = 0; i < now.size() && i < mTraced.size(); ++i) {
    if (now[i].second != mTraced[i].second)
      mExtras.push_back("trace " + std::to_string(SessionMs()) + " " + now[i].first + "=" + Quote(now[i].second));
  }
  mTraced = std::move(now);
}

ServeSession::Result ServeSession::Trace(const std::vector<std::string>& words) {
  if (words.size() != 3 || words[1] != "texts" || (words[2] != "on" && words[2] != "off"))
    return {false, "usage: trace texts on|off"};
  // Polling first puts pending changes on this line under the old setting; switching on takes a
  // fresh snapshot, so only later changes are traced.
  PollTrace();  // changes until now still belong to the old setting
  mTracing = words[2] == "on";
  if (mTracing) mTraced = Texts();
  return {true, mTracing ? "tracing texts" : "not tracing texts"};
}

// ---- Time

bool ServeSession::TransferRunning() const {
  // Without a MIDI manager no transfer can run.
  MIDIMessageManager* m = mTarget.plug->mMidiManager.get();
  return m && !m->isIdle(JobThread::kTransfer);
}

void ServeSession::Tick() {
  platform::RunLoop::Main().Tick();  // the redraw timer: main-thread work, then the display pass
  PollTrace();
}

// Runs ticks at the GUI's frame rate (25 when it has none): at 25 fps a tick is 40 ms, so "idle
// 100" gives 2 ticks and "idle 0" still gives 1. Sleeps use the platform clock, so a virtual clock
// moves forward with them.
ServeSession::Result ServeSession::Idle(const std::vector<std::string>& words) {
  std::optional<long> ms = words.size() == 2 ? Integer(words[1], 0, 3600000) : std::nullopt;
  if (!ms) return {false, "usage: idle MS (0 to 3600000)"};
  const int fps = mTarget.plug->GetGUI() && mTarget.plug->GetGUI()->FPS() > 0 ? mTarget.plug->GetGUI()->FPS() : 25;
  const uint32_t tickMs = static_cast<uint32_t>(1000 / fps);
  // Any remainder below one tick is dropped.
  const long ticks = std::max(1L, *ms / static_cast<long>(tickMs));
  long done = 0;
  while (done < ticks && !mQuitRequested) {
    Tick();
    ++done;
    platform::GetClock().SleepMs(tickMs);
  }
  return {true, std::to_string(done) + " ticks"};
}

ServeSession::Result ServeSession::WaitIdle(const std::vector<std::string>& words) {
  // The limit is real time on the steady clock even under a virtual clock; with no argument it is
  // 10000 ms.
  std::optional<long> limit = words.size() == 1 ? std::optional<long>(10000)
                              : words.size() == 2 ? Integer(words[1], 0, 3600000)
                                                  : std::nullopt;
  if (!limit) return {false, "usage: wait-idle [MS] (0 to 3600000, real time; default 10000)"};
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(*limit);
  while (TransferRunning() && !mQuitRequested) {
    if (std::chrono::steady_clock::now() >= end)
      return {false, "busy: the transfer still runs after " + std::to_string(*limit) + " ms"};
    Tick();  // a job may wait for work of the main thread
    // Checks about every 10 ms, ticking each time.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // What the ended job left for the main thread (hiding the processing overlay, its last texts)
  // runs at the next tick, which also redraws what it changed: the answer comes when the panel
  // shows the end of the job.
  if (!mQuitRequested) Tick();
  return {true, "idle"};
}

ServeSession::Result ServeSession::Clock(const std::vector<std::string>& words) {
  // Only the virtual clock can be moved by command; the answer shows its time after the move.
  if (!mTarget.virtualClock) return {false, "clock needs --virtual-clock"};
  std::optional<long> ms = words.size() == 2 ? Integer(words[1], 0, 86400000) : std::nullopt;
  if (!ms) return {false, "usage: clock MS (0 to 86400000)"};
  // A sleep on the virtual clock moves it and lets what waits for that time happen (the
  // simulator's answers).
  mTarget.virtualClock->SleepMs(static_cast<uint32_t>(*ms));
  return {true, "clock " + std::to_string(mTarget.virtualClock->NowMs())};
}

// Passes the line to the simulator's own command reader. The first answer line decides ok or error
// by its "ok" prefix, and the words after its first space become the text; further lines follow
// after " | ". E.g. {"ok done", "x"} gives ok "done | x".
ServeSession::Result ServeSession::Sim(const std::string& command) {
  if (!mSimCommands) return {false, "sim needs --sim"};
  const std::vector<std::string> words = Words(command);
  if (words.empty() || words[0][0] == '#') return {false, "usage: sim COMMAND (sim help lists them)"};
  // The simulator lives as long as the session, so its quit is refused.
  if (words[0] == "quit") return {false, "the simulator ends with the session"};
  std::vector<std::string> lines = mSimCommands->Execute(command);
  if (lines.empty()) return {false, "the simulator gave no answer"};
  const bool ok = lines[0].rfind("ok", 0) == 0;
  std::string text = lines[0].substr(lines[0].find(' ') == std::string::npos ? lines[0].size() : lines[0].find(' ') + 1);
  for (size_t i = 1; i < lines.size(); ++i) text += " | " + lines[i];
  return {ok, text};
}

// A head left from an unanswered command is dropped. closeEditor is timed in real time, and
// mClosed stops tracing before the final answer. Extras added while the editor closed, such as
// modals it opened, go onto that final "closed in N ms" line.
void ServeSession::Close() {
  mHead.clear();
  const auto start = std::chrono::steady_clock::now();
  if (mTarget.closeEditor) mTarget.closeEditor();
  mClosed = true;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  Emit(true, "closed in " + std::to_string(ms) + " ms");
  // Reported as the end of a command named quit, under the current number, whether the session
  // ended by quit or at the end of input.
  NoteCommand("quit", false);
}

}  // namespace hostprogram
