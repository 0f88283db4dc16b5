// ravazed-host: hosts the Ravazed Editor the way a macOS host would, without a screen.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AUTestHost.h"
#include "IGraphics.h"
#include "IGraphicsMac.h"
#include "IParam.h"
#include "PlatformLog.h"
#include "Ravazed.h"
#include "RavazedDataFolder.h"
#include "HostSteps.h"
#include "LoadPreset.h"
#include "TabSwitchFunctions.h"
#include "ServeMode.h"
#include "VirusSim.h"
#include "ViewBundle.h"
#include "ViewKit.h"

namespace {

using namespace RavazedParam;

// Printed to standard output for --help, and to standard error after the complaint about a bad
// option.
const char* kUsage =
    "Usage: ravazed-host [options]\n"
    "\n"
    "Hosts the Ravazed Editor plug-in the way a macOS Audio Unit host does, without a screen:\n"
    "  1. opens the editor through its component entry and the Audio Unit dispatcher and\n"
    "     initialises it (the editor builds its panel from the encrypted descriptions; while the\n"
    "     build has not staged them, the small test panel is shown);\n"
    "  2. renders a few buffers of audio (the editor's clock; it makes no sound);\n"
    "  3. opens the editor view through the view factory the editor names and writes the panel to a\n"
    "     PNG file;\n"
    "  4. lists the system's MIDI output and input ports and opens the ones named below, also\n"
    "     choosing them in the editor's port menus (when no MIDI system can be reached it says so and\n"
    "     carries on);\n"
    "  5. saves the state as an .aupreset file, changes the edited part, the synth model and (with\n"
    "     an output port open) a sound parameter, restores the file and says whether each came back.\n"
    "     Without an output port the editor restores no sound values (a project opened away from\n"
    "     the synth keeps them for its next save).\n"
    "\n"
    "Options:\n"
    "  --png FILE         where the panel picture goes (default: ravazed-panel.png)\n"
    "  --preset FILE      where the state goes (default: ravazed-state.aupreset)\n"
    "  --log FILE         where the diagnostic lines of the editor and of the MIDI libraries go\n"
    "                     (default: ravazed-host.log)\n"
    "  --load FILE        instead of step 5, restore the state saved in this .aupreset file (nothing\n"
    "                     is saved first); a file that cannot be restored is refused with the reason\n"
    "  --buffers N        buffers to render (default: 4)\n"
    "  --frames N         frames per buffer, 1 to 1024 (default: 512)\n"
    "  --midi-out NAME    open the MIDI output port of that name (the synth's MIDI input)\n"
    "  --midi-in NAME     open the MIDI input port of that name (the synth's MIDI output)\n"
    "  --resources DIR    folder of the plug-in's resources (else RAVAZED_RESOURCES, else the\n"
    "                     build's resources/)\n"
    "  --model N          synth model shown, 0 to 6 (the model menu's entries; default 3)\n"
    "  --part N           edited part shown, 1 to 16 (default 1)\n"
    "  --tab N            main tab shown, 0 to 6: multi, library, oscillators, modulation,\n"
    "                     effects 1, effects 2, arpeggiator (default 0)\n"
    "  --serve            after steps 1, 3 and 4 (and --load), keep the editor open and take commands\n"
    "                     on standard input, one per line, each answered by one line on standard\n"
    "                     output, \"ok ...\" or \"error REASON\" (everything else the program, the\n"
    "                     editor and the MIDI libraries say goes to standard error or the log);\n"
    "                     `help` lists the commands; `quit` or the end of input closes the editor\n"
    "  --virtual-clock    (with --serve) every sleep and tick count runs on a virtual clock that\n"
    "                     `clock MS` and `idle MS` move, for runs that are the same every time\n"
    "  --sim              (with --serve) the simulated synthesizer on in-process ports \"Virus Sim In\"\n"
    "                     and \"Virus Sim Out\", opened unless --midi-out/--midi-in name others, instead\n"
    "                     of the system's MIDI ports; `sim COMMAND` drives it (virus-sim's commands)\n"
    "  -h, --help         show this text\n"
    "\n"
    "Serve commands (panel coordinates count from the top left of the 1124 x 567 panel):\n"
    "  set SYMBOL[+p]|INDEX VALUE   the parameter's control takes the value, as a click would\n"
    "  get SYMBOL[+p]|INDEX         the parameter's value and its text\n"
    "  type SYMBOL[+p]|INDEX TEXT   text entry into a name display\n"
    "  click X Y [right|double], drag X1 Y1 X2 Y2, key space|up|down|left|right|0-9|a-z\n"
    "  menu PATH|cancel, file PATH|cancel, message ok|cancel|N   the answer for the next popup menu\n"
    "                     (PATH: item numbers joined by /), file panel or message box; what each shows\n"
    "                     is printed in the line of the command that showed it\n"
    "  render N [tempo T] [playing 0|1], hostmidi HEX, save FILE, load FILE, png FILE\n"
    "  texts, trace texts on|off, idle MS, wait-idle [MS], clock MS, sim COMMAND, quit\n"
    "\n"
    "Exit status: 0 when every step worked (a missing MIDI system or an unknown port name is only\n"
    "reported), 1 when the plug-in, the view, the picture or the state failed, 2 for bad options.\n"
    "With --serve: 0 after quit or the end of input, 1 when the editor could not be opened, 3 (or\n"
    "the fatal signal) when the editor crashed; standard error then names the last command.\n";

// Parse fills it from the command line; main, ChooseView, SaveAndRestore and Serve read it
// afterwards.
struct Options {
  std::string png = "ravazed-panel.png";
  std::string preset = "ravazed-state.aupreset";
  std::string log = "ravazed-host.log";
  int buffers = 4;
  int frames = 512;
  std::vector<std::string> midiOut, midiIn;
  int model = -1, part = 0, tab = 0;  // the view chosen before the picture (-1: the start-up model)
  std::string load;  // --load: the preset to restore instead of saving and restoring
  bool serve = false, virtualClock = false, sim = false;
  bool stepsOnly = false;  // an option of steps 2 to 5 (--png, --preset, --buffers) was given
};

// The empty-text check is needed because strtol of "" returns 0 with end at the terminator, which
// would otherwise pass as 0. Trailing characters ("12x") and values outside lo..hi also fail, and
// out is then left unchanged.
bool ParseInt(const char* text, int lo, int hi, int* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!text[0] || *end || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

// 0 on success, 1 after --help, 2 for bad options.
int Parse(int argc, char** argv, Options* o) {
  // Every option except the three flags takes the next argument as its value. An unknown option
  // followed by anything therefore swallows that argument and is refused as a bad option, with
  // both shown.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 1;
    }
    if (a == "--serve" || a == "--virtual-clock" || a == "--sim") {
      (a == "--serve" ? o->serve : a == "--sim" ? o->sim : o->virtualClock) = true;
      continue;
    }
    // Only a last argument that is not a flag gets here, whether it is a known option missing its
    // value or an unknown word.
    if (i + 1 >= argc) {
      std::fprintf(stderr, "ravazed-host: unknown option or missing value: %s\n\n%s", a.c_str(), kUsage);
      return 2;
    }
    const char* v = argv[++i];
    // Noted so that the check after the loop can refuse these options with --serve, whatever order
    // they come in.
    if (a == "--png" || a == "--preset" || a == "--buffers") o->stepsOnly = true;
    if (a == "--png") o->png = v;
    else if (a == "--preset") o->preset = v;
    else if (a == "--log") o->log = v;
    else if (a == "--load") o->load = v;
    else if (a == "--midi-out") o->midiOut.push_back(v);
    else if (a == "--midi-in") o->midiIn.push_back(v);
    else if (a == "--resources") ::setenv("RAVAZED_RESOURCES", v, 1);
    else if (a == "--buffers" && ParseInt(v, 0, 100000, &o->buffers)) {
    } else if (a == "--frames" && ParseInt(v, 1, 1024, &o->frames)) {
    } else if (a == "--model" && ParseInt(v, 0, 6, &o->model)) {
    } else if (a == "--tab" && ParseInt(v, 0, 6, &o->tab)) {
    } else if (a == "--part" && ParseInt(v, 1, 16, &o->part)) {
      // Stored 0-based: --part 1 becomes part 0, which ChooseView passes on and prints again as 1.
      --o->part;
    } else {
      // Reached by unknown options and by numeric options whose value ParseInt rejects, e.g.
      // --frames 2048.
      std::fprintf(stderr, "ravazed-host: bad option: %s %s\n\n%s", a.c_str(), v, kUsage);
      return 2;
    }
  }
  // These pairings are checked only after the whole loop, so the options may come in any order.
  if ((o->virtualClock || o->sim) && !o->serve) {
    std::fprintf(stderr, "ravazed-host: --virtual-clock and --sim go with --serve\n\n%s", kUsage);
    return 2;
  }
  if (o->serve && o->stepsOnly) {
    std::fprintf(stderr, "ravazed-host: --png, --preset and --buffers do not go with --serve (png, save and render do that)\n\n%s", kUsage);
    return 2;
  }
  return 0;
}

// Every diagnostic line (the editor's, the framework's and the MIDI libraries') goes to a file, so
// the program's own report stays readable.
class LogFile {
 public:
  // The sink is installed whether or not the stream opened, so lines are still routed here when
  // the file cannot be written.
  explicit LogFile(const std::string& path) : mPath(path), mOut(path, std::ios::trunc) {
    platform::SetLogSink([this](const std::string& line) {
      // Counted before the open check, so Lines reports every line produced, including those that
      // were dropped.
      ++mLines;
      // Flushed after each line, so the file holds everything written up to a crash.
      if (mOut) mOut << line << '\n' << std::flush;
    });
  }
  // The sink holds this pointer, so it is removed here, before mOut is destroyed with the members.
  ~LogFile() { platform::SetLogSink(nullptr); }
  int Lines() const { return mLines; }
  const std::string& Path() const { return mPath; }
  bool Open() const { return static_cast<bool>(mOut); }

 private:
  std::string mPath;
  std::ofstream mOut;
  int mLines = 0;
};

// Without RAVAZED_RESOURCES and without the panel description in the staged resources, the test
// panel the build writes stands in.
void ChooseResources() {
#ifdef RAVAZED_FIXTURE_PANEL_DIR
  // An explicit folder is never overridden, including one that --resources set during Parse.
  if (std::getenv("RAVAZED_RESOURCES")) return;
  std::error_code ec;
  const std::filesystem::path folder = platform::ResourceFolder();
  // When the staged resources already hold the panel description they stay in use; the fixture
  // folder is chosen only when it holds one itself.
  if (std::filesystem::exists(folder / "uiconfig.tea", ec)) return;
  if (!std::filesystem::exists(std::filesystem::path(RAVAZED_FIXTURE_PANEL_DIR) / "uiconfig.tea", ec)) return;
  ::setenv("RAVAZED_RESOURCES", RAVAZED_FIXTURE_PANEL_DIR, 1);
  std::printf("Resources: the panel description is not built yet; showing the test panel\n");
#endif
}

// Chooses the model, the edited part and the main tab as a user does on the panel (the panel change
// path), then lays the tab out for them.
void ChooseView(Ravazed* plug, const Options& o) {
  // Each choice goes the way a panel edit does: the plain value is normalized for the plug-in,
  // then the control is given the plain value so it shows the choice. An index without a parameter
  // is skipped.
  auto choose = [plug](int idx, double value) {
    IParam* p = plug->GetParam(idx);
    if (!p) return;
    plug->SetParameterFromGUI(idx, p->GetNormalized(value));
    plug->GetGUI()->SetParameterFromPlug(idx, value, false);  // the control shows the choice
  };
  // -1 keeps the model the plug-in holds in mVirusModel after initialisation.
  const int model = o.model >= 0 ? o.model : int(plug->mVirusModel);
  choose(kVirusModel, model);
  plug->mVirusModel = model;
  choose(kQuickTab, o.part);
  plug->mEditedPart = o.part;
  choose(kMainTab, o.tab);
  // The tab is laid out for the chosen model and the 0-based part, both passed explicitly.
  TabSwitchFunctions::mainTabSwitch(plug, kMainTab, o.tab, model, o.part);
  // The part is printed 1-based, as the user gave it.
  std::printf("View: tab %d, part %d, model %d\n", o.tab, o.part + 1, model);
}

// Opens the editor view, writes the picture and closes the view again. False on failure.
bool ShowPanel(testhost::AUTestHost& host, IKitAU* plug, const std::string& pngPath) {
  // The view opened here is closed again before returning, whether or not the picture was written;
  // Serve keeps its own view open instead.
  hostprogram::EditorView editor = hostprogram::OpenEditorView(host, static_cast<Ravazed*>(plug));
  if (!editor) return false;
  const platform::Surface& surface = editor.view->GetSurface();
  bool ok = platform::WriteSurfacePNG(surface, pngPath);
  if (ok) std::printf("Panel written to %s (%d x %d)\n", pngPath.c_str(), surface.width, surface.height);
  else std::printf("Panel could not be written to %s\n", pngPath.c_str());
  hostprogram::CloseEditorView(editor);
  return ok;
}

// Two different values inside a parameter's range: the one saved, and the one set before the
// restore (a panel that lacks a control leaves its parameter with the framework's range 0 to 1).
struct ValuePair {
  double saved, changed;
};
// Both values are clamped into mMin..mMax, and if they end up equal, changed moves to the other
// end. Example: in the default range 0 to 1, wanted 4 and other 11 both clamp to 1, so changed
// becomes mMin, and the pair is {1, 0}.
ValuePair InRange(const IParam* p, double wanted, double other) {
  auto clamp = [p](double v) { return v < p->mMin ? p->mMin : (v > p->mMax ? p->mMax : v); };
  const double saved = clamp(wanted);
  double changed = clamp(other);
  if (changed == saved) changed = saved == p->mMin ? p->mMax : p->mMin;
  return {saved, changed};
}

// Saves the state, changes the edited part, the model and (with an output port) a sound
// parameter, restores the file and reports what came back.
bool SaveAndRestore(testhost::AUTestHost& host, Ravazed* plug, const std::string& path, bool outputOpen) {
  IGraphics* gui = plug->GetGUI();
  struct Probe {
    const char* what;
    int idx;
    ValuePair values;
    bool checked;
  };
  // Part 4 against 11 and model 5 against 1 are the requested values, clamped by InRange. The
  // volume goes from its maximum to its minimum and is checked only when an output port is open.
  const Probe probes[] = {
      {"edited part", kQuickTab, InRange(plug->GetParam(kQuickTab), 4, 11), true},
      {"synth model", kVirusModel, InRange(plug->GetParam(kVirusModel), 5, 1), true},
      {"sound parameter (part 1 volume)", kPartVolume,
       InRange(plug->GetParam(kPartVolume), plug->GetParam(kPartVolume)->mMax, plug->GetParam(kPartVolume)->mMin),
       outputOpen},
  };
  // The saved values go onto the controls first, so the file written next holds known values.
  for (const Probe& p : probes) gui->SetParameterFromPlug(p.idx, p.values.saved, false);
  std::string error;
  if (host.SaveClassInfo(path, &error) != noErr) {
    std::printf("State: could not save %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  std::printf("State saved to %s\n", path.c_str());
  // Every probe is moved to its other value, so only a working restore can bring the saved value
  // back.
  for (const Probe& p : probes) gui->SetParameterFromPlug(p.idx, p.values.changed, false);
  if (host.RestoreClassInfo(path, &error) != noErr) {
    std::printf("State: could not restore %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  bool ok = true;
  std::printf("State restored from %s:\n", path.c_str());
  for (const Probe& p : probes) {
    // Unchecked probes are still set and saved, but they never count as a failure.
    if (!p.checked) {
      std::printf("  %s: not checked (without an output port no sound value is restored)\n", p.what);
      continue;
    }
    const double now = plug->GetParam(p.idx)->mValue;
    // Compared exactly with the value set before saving, with no tolerance.
    const bool back = now == p.values.saved;
    if (!back) ok = false;
    std::printf("  %s: %g, %s\n", p.what, now, back ? "as saved" : "NOT as saved");
  }
  return ok;
}

// --serve: the editor view stays open, the ports (by default the simulator's with --sim) and the
// state are set up as in the other mode, then the session takes commands until quit.
int Serve(hostprogram::ServeEnvironment& env, testhost::AUTestHost& host, Ravazed* plug, const Options& o,
          const LogFile& log) {
  // Unlike ShowPanel, the view stays open for the whole session, and every early return below
  // closes it first.
  hostprogram::EditorView editor = hostprogram::OpenEditorView(host, plug);
  if (!editor) return 1;
  std::vector<std::string> outs = o.midiOut, ins = o.midiIn;
  // With --sim and no port named, the plug-in's output goes to the simulator's input port, and its
  // input listens to the simulator's output port.
  if (env.Sim() && outs.empty()) outs.push_back(env.Sim()->InPortName());
  if (env.Sim() && ins.empty()) ins.push_back(env.Sim()->OutPortName());
  hostprogram::ListAndOpenPorts(plug, outs, ins);
  if (!o.load.empty() && !hostprogram::LoadPreset(host, o.load)) {
    hostprogram::CloseEditorView(editor);
    return 1;
  }
  hostprogram::ServeTarget target;
  target.host = &host;
  target.plug = plug;
  // target.editor and closeEditor refer to this function's locals by reference, so they may be
  // used only while env.Run is running.
  target.editor = &editor;
  target.virtualClock = env.VirtualClock();
  target.sim = env.Sim();
  target.frames = o.frames;
  // The teardown order is the view, then Uninitialize, then Close, as a host does it.
  target.closeEditor = [&] {
    hostprogram::CloseEditorView(editor);
    host.Uninitialize();
    host.Close();
  };
  std::printf("Serving: one command per line on standard input (help lists them)\n");
  // The session's status becomes the program's exit status through main.
  const int status = env.Run(target);
  std::printf("Log: %d diagnostic lines in %s\n", log.Lines(), log.Path().c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // Parse returns 1 after printing the help, which is a successful exit, and 2 for bad options,
  // which becomes the exit status.
  int parsed = Parse(argc, argv, &o);
  if (parsed == 1) return 0;
  if (parsed == 2) return 2;

  // Serve mode: standard output carries only the answers from here on.
  std::unique_ptr<hostprogram::ServeEnvironment> serve;
  // Made before the log and the component, so that it is in place before anything below prints.
  if (o.serve) serve = std::make_unique<hostprogram::ServeEnvironment>(hostprogram::ServeEnvironment::Options{o.virtualClock, o.sim});

  // Opened before the resources are chosen and the component is opened, so their diagnostic lines
  // land in the log.
  LogFile log(o.log);
  if (!log.Open()) std::printf("Log: %s cannot be written; diagnostic lines are dropped\n", o.log.c_str());
  // Runs after Parse, because --resources sets RAVAZED_RESOURCES there and must take precedence.
  ChooseResources();

  // The system knows the plug-in's bundle once it has loaded the component.
  if (auto bundle = platform::Bundle::WithIdentifier(Ravazed::kBundleID))
    CFBundleRegister(Ravazed::kBundleID, bundle->BundlePath().c_str());
  // Registers the entry function under a music-device component description; the host below opens
  // the component through it.
  Component component = testhost::AUTestHost::Register(
      Ravazed_Entry, ComponentDescription{kAudioUnitType_MusicDevice, IKitFourCC("2iko"), IKitFourCC("Vlq1"), 0, 0},
      "Duzidiri: Ravazed Editor");
  // The editor says "Unable to open file" when its debug log is off; this line says what it means.
  const bool debugLogOn = std::filesystem::exists(RavazedDataFolder::logFilePath(RavazedDataFolder::getDataFolder()));
  testhost::AUTestHost host(component);
  if (!debugLogOn) std::printf("Debug log: off (the editor keeps one only while its log file exists)\n");
  // A failed open or a missing plug-in instance ends the program with status 1 before anything
  // else runs.
  if (host.OpenStatus() != noErr || !host.Storage()) {
    std::printf("Plug-in: could not open the component (status %d); see %s\n", static_cast<int>(host.OpenStatus()),
                log.Path().c_str());
    return 1;
  }
  auto* plug = static_cast<Ravazed*>(host.Storage());
  // Zeroed so that the text stays terminated even if nothing is written into it.
  char version[16] = {0};
  plug->GetEffectVersionStr(version);
  std::printf("Plug-in: %s %s by %s, %d parameters\n", plug->mEffectName, version, plug->mMfrName, plug->NParams());

  bool ok = true;
  // The maximum slice size must be set before Initialize, which runs only if that worked; frames
  // is 1 to 1024 from Parse.
  OSStatus r = host.SetMaxFramesPerSlice(static_cast<UInt32>(o.frames));
  if (r == noErr) r = host.Initialize();
  if (r != noErr) {
    std::printf("Plug-in: could not be initialised (status %d)\n", static_cast<int>(r));
    return 1;
  }
  // Serve mode skips the rendering, the picture and the save-and-restore check, and returns the
  // session's status directly.
  if (serve) return Serve(*serve, host, plug, o, log);
  int rendered = 0;
  for (int i = 0; i < o.buffers; ++i) {
    // Each buffer starts at sample time i * frames, e.g. 0, 512, 1024 and 1536 with the defaults,
    // so the editor's clock advances evenly.
    r = host.Render(static_cast<double>(i) * o.frames, static_cast<UInt32>(o.frames));
    if (r != noErr) {
      std::printf("Render: buffer %d failed (status %d)\n", i, static_cast<int>(r));
      ok = false;
      // The first failing buffer ends the rendering; the count printed shows how many buffers went
      // through.
      break;
    }
    ++rendered;
  }
  std::printf("Render: %d buffers of %d frames\n", rendered, o.frames);

  // The view is chosen before the picture, so the PNG shows the requested tab, part and model.
  ChooseView(plug, o);
  if (!ShowPanel(host, plug, o.png)) ok = false;
  // Whether an output port opened decides whether SaveAndRestore checks the sound parameter.
  const bool outputOpen = hostprogram::ListAndOpenPorts(plug, o.midiOut, o.midiIn);
  // --load replaces the save-and-restore check, and a refused file makes the exit status 1.
  if (!o.load.empty()) {
    if (!hostprogram::LoadPreset(host, o.load)) ok = false;
  } else if (!SaveAndRestore(host, plug, o.preset, outputOpen)) {
    ok = false;
  }

  // Torn down in the host's order: Uninitialize before Close.
  host.Uninitialize();
  host.Close();
  std::printf("Log: %d diagnostic lines in %s\n", log.Lines(), log.Path().c_str());
  // A failure in rendering, the picture or the state gives 1; the result of the port setup does
  // not change ok.
  return ok ? 0 : 1;
}
