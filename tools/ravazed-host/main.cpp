// ravazed-host: hosts the plug-in the way a macOS host would, without a screen.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AUTestHost.h"
#include "HostTestPlug.h"
#include "IGraphicsMac.h"
#include "IKitAU.h"
#include "LoadPreset.h"
#include "ViewBundle.h"
#include "ViewKit.h"

namespace {

const char* kUsage =
    "Usage: ravazed-host [options]\n"
    "\n"
    "Hosts the Ravazed Editor plug-in (for now the framework's test plug-in: 10,465 parameters and a\n"
    "1124 x 567 panel) the way a macOS Audio Unit host does, without a screen:\n"
    "  1. opens the plug-in through the Audio Unit dispatcher and initialises it;\n"
    "  2. renders a few buffers of audio (the plug-in's clock; it makes no sound);\n"
    "  3. opens the editor view through the view factory the plug-in names and writes the panel to a\n"
    "     PNG file;\n"
    "  4. lists the system's MIDI output and input ports and opens the ones named below (when no MIDI\n"
    "     system can be reached it says so and carries on);\n"
    "  5. saves the state as an .aupreset file, changes a parameter, restores the file and checks\n"
    "     that the parameter came back.\n"
    "\n"
    "Options:\n"
    "  --png FILE         where the panel picture goes (default: ravazed-panel.png)\n"
    "  --preset FILE      where the state goes (default: ravazed-state.aupreset)\n"
    "  --load FILE        instead of step 5, restore the state saved in this .aupreset file (nothing\n"
    "                     is saved first); a file that cannot be restored is refused with the reason\n"
    "  --buffers N        buffers to render (default: 4)\n"
    "  --frames N         frames per buffer, 1 to 1024 (default: 512)\n"
    "  --midi-out NAME    open the MIDI output port of that name\n"
    "  --midi-in NAME     open the MIDI input port of that name\n"
    "  --resources DIR    folder of the plug-in's resources (else RAVAZED_RESOURCES, else the\n"
    "                     project's resources/)\n"
    "  -h, --help         show this text\n"
    "\n"
    "Exit status: 0 when every step worked (a missing MIDI system or an unknown port name is only\n"
    "reported), 1 when the plug-in, the view, the picture or the state failed, 2 for bad options.\n";

struct Options {
  std::string png = "ravazed-panel.png";
  std::string preset = "ravazed-state.aupreset";
  int buffers = 4;
  int frames = 512;
  std::vector<std::string> midiOut, midiIn;
  std::string load;  // --load: the preset to restore instead of saving and restoring
};

bool ParseInt(const char* text, int lo, int hi, int* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (!text[0] || *end || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

// 0 on success, 1 after --help, 2 for bad options.
int Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 1;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "ravazed-host: unknown option or missing value: %s\n\n%s", a.c_str(), kUsage);
      return 2;
    }
    const char* v = argv[++i];
    if (a == "--png") o->png = v;
    else if (a == "--preset") o->preset = v;
    else if (a == "--load") o->load = v;
    else if (a == "--midi-out") o->midiOut.push_back(v);
    else if (a == "--midi-in") o->midiIn.push_back(v);
    else if (a == "--resources") ::setenv("RAVAZED_RESOURCES", v, 1);
    else if (a == "--buffers" && ParseInt(v, 0, 100000, &o->buffers)) {
    } else if (a == "--frames" && ParseInt(v, 1, 1024, &o->frames)) {
    } else {
      std::fprintf(stderr, "ravazed-host: bad option: %s %s\n\n%s", a.c_str(), v, kUsage);
      return 2;
    }
  }
  return 0;
}

std::string CFText(CFStringRef s) {
  if (!s) return "";
  char buffer[512] = {0};
  if (!CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8)) return "";
  return buffer;
}

// Opens the editor view as a Cocoa host does: the view class the plug-in names, its factory, the
// view in a host window; then one full display pass. Writes the picture. False on failure.
bool ShowPanel(testhost::AUTestHost& host, IKitAU* plug, const std::string& pngPath) {
  AudioUnitCocoaViewInfo info{};
  UInt32 size = sizeof info;
  OSStatus r = AudioUnitGetProperty(host.Unit(), kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size);
  if (r != noErr) {
    std::printf("View: the plug-in offers no editor view (status %d)\n", static_cast<int>(r));
    return false;
  }
  std::string className = CFText(info.mCocoaAUViewClass[0]);
  if (info.mCocoaAUViewClass[0]) CFRelease(info.mCocoaAUViewClass[0]);
  if (info.mCocoaAUViewBundleLocation) CFRelease(info.mCocoaAUViewBundleLocation);
  platform::ViewFactory* factory = platform::MakeViewFactory(className);
  if (!factory) {
    std::printf("View: no view factory class \"%s\"\n", className.c_str());
    return false;
  }
  platform::View* view = factory->UiViewForAudioUnit(host.Unit(), platform::Size{0, 0});
  factory->Release();
  if (!view) {
    std::printf("View: the factory \"%s\" made no view\n", className.c_str());
    return false;
  }
  platform::Rect frame = view->Frame();
  platform::Window* window = new platform::Window(platform::Rect{100, 100, frame.width, frame.height});
  window->ContentView()->AddSubview(view);
  window->OrderFront();

  // The system draws a view in full when it first appears; the redraw timer then keeps it current.
  view->SetNeedsDisplay(true);
  platform::DisplayPass();
  for (int i = 0; i < 3; ++i) platform::RunLoop::Main().Tick();
  auto* gui = static_cast<IGraphicsMac*>(plug->GetGUI());
  std::printf("View: %s, %d x %d, opened through %s\n", gui ? gui->GetGUIAPIName() : "?",
              static_cast<int>(frame.width), static_cast<int>(frame.height), className.c_str());

  bool ok = platform::WriteSurfacePNG(view->GetSurface(), pngPath);
  if (ok) std::printf("Panel written to %s (%d x %d)\n", pngPath.c_str(), view->GetSurface().width, view->GetSurface().height);
  else std::printf("Panel could not be written to %s\n", pngPath.c_str());

  view->RemoveFromSuperview();  // the host closes the editor
  window->Release();
  return ok;
}

void ListAndOpenPorts(IKitAU* plug, const Options& o) {
  std::vector<std::string> outs = plug->getExternalMIDIOutNames();
  std::vector<std::string> ins = plug->getExternalMIDIInNames();
  bool reachable = outs.size() > 1 || ins.size() > 1 || plug->mMidiOut || plug->mMidiIn;
  if (!reachable) {
    std::printf("MIDI: no MIDI system reachable; no ports listed or opened\n");
    return;
  }
  std::printf("MIDI outputs (%zu):\n", outs.size() - (outs.empty() ? 0 : 1));
  for (size_t i = 1; i < outs.size(); ++i) std::printf("  %s\n", outs[i].c_str());
  std::printf("MIDI inputs (%zu):\n", ins.size() - (ins.empty() ? 0 : 1));
  for (size_t i = 1; i < ins.size(); ++i) std::printf("  %s\n", ins[i].c_str());

  auto open = [&](const std::vector<std::string>& list, const std::string& name, bool output) {
    const char* kind = output ? "output" : "input";
    int index = 0;
    for (size_t i = 1; i < list.size(); ++i)
      if (list[i] == name) index = static_cast<int>(i);
    if (index == 0) {
      std::printf("MIDI: no %s port named \"%s\"\n", kind, name.c_str());
      return;
    }
    int opened = output ? plug->setExternalMIDIOut(index, name.c_str()) : plug->setExternalMIDIIn(index, name.c_str());
    if (opened > 0) std::printf("MIDI: opened %s \"%s\"\n", kind, name.c_str());
    else std::printf("MIDI: could not open %s \"%s\"\n", kind, name.c_str());
  };
  for (const std::string& n : o.midiOut) open(outs, n, true);
  for (const std::string& n : o.midiIn) open(ins, n, false);
}

bool SaveAndRestore(testhost::AUTestHost& host, const std::string& path) {
  const AudioUnitParameterID probe = 3;
  AudioUnitSetParameter(host.Unit(), probe, kAudioUnitScope_Global, 0, 0.25f, 0);
  std::string error;
  if (host.SaveClassInfo(path, &error) != noErr) {
    std::printf("State: could not save %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  std::printf("State saved to %s\n", path.c_str());
  AudioUnitSetParameter(host.Unit(), probe, kAudioUnitScope_Global, 0, 0.75f, 0);
  if (host.RestoreClassInfo(path, &error) != noErr) {
    std::printf("State: could not restore %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  AudioUnitParameterValue v = -1;
  AudioUnitGetParameter(host.Unit(), probe, kAudioUnitScope_Global, 0, &v);
  bool ok = v > 0.249f && v < 0.251f;
  std::printf("State restored from %s: parameter %u is %.3f (%s)\n", path.c_str(), probe, v,
              ok ? "as saved" : "NOT as saved");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int parsed = Parse(argc, argv, &o);
  if (parsed == 1) return 0;
  if (parsed == 2) return 2;

  // The system knows the plug-in's bundle once it has loaded the component.
  if (auto bundle = platform::Bundle::WithIdentifier(hostplug::kBundleID))
    CFBundleRegister(hostplug::kBundleID, bundle->BundlePath().c_str());
  Component component =
      testhost::AUTestHost::Register(hostplug::TestPlugEntry, hostplug::TestPlugDescription(), "Duzidiri: Ravazed Editor");
  testhost::AUTestHost host(component);
  if (host.OpenStatus() != noErr || !host.Storage()) {
    std::printf("Plug-in: could not open the component (status %d)\n", static_cast<int>(host.OpenStatus()));
    return 1;
  }
  IKitAU* plug = static_cast<IKitAU*>(host.Storage());
  char version[16] = {0};
  plug->GetEffectVersionStr(version);
  std::printf("Plug-in: %s %s by %s, %d parameters\n", plug->mEffectName, version, plug->mMfrName, plug->NParams());

  bool ok = true;
  OSStatus r = host.SetMaxFramesPerSlice(static_cast<UInt32>(o.frames));
  if (r == noErr) r = host.Initialize();
  if (r != noErr) {
    std::printf("Plug-in: could not be initialised (status %d)\n", static_cast<int>(r));
    return 1;
  }
  int rendered = 0;
  for (int i = 0; i < o.buffers; ++i) {
    r = host.Render(static_cast<double>(i) * o.frames, static_cast<UInt32>(o.frames));
    if (r != noErr) {
      std::printf("Render: buffer %d failed (status %d)\n", i, static_cast<int>(r));
      ok = false;
      break;
    }
    ++rendered;
  }
  std::printf("Render: %d buffers of %d frames\n", rendered, o.frames);

  if (!ShowPanel(host, plug, o.png)) ok = false;
  ListAndOpenPorts(plug, o);
  if (!o.load.empty()) {
    if (!hostprogram::LoadPreset(host, o.load)) ok = false;
  } else if (!SaveAndRestore(host, o.preset)) {
    ok = false;
  }

  host.Uninitialize();
  host.Close();
  return ok ? 0 : 1;
}
