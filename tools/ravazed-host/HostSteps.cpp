/*
 * Opens the plug-in's editor the way a Cocoa host would, and lists and opens MIDI ports through
 * the same plug-in methods the editor's port menus use. OpenEditorView asks the unit for its Cocoa
 * view info, copies the class name and releases the Core Foundation objects it was handed, then
 * builds the named factory, takes a view from it and places that view in a new window before a
 * display pass and a few run-loop ticks. CloseEditorView undoes this. ListAndOpenPorts treats
 * entry 0 of each port list as no port, opens each requested name by its list index, and shows the
 * opened entry in the GUI's selection parameter.
 */
#include "HostSteps.h"

#include <cstdio>

#include "IGraphicsMac.h"
#include "Ravazed.h"

namespace hostprogram {

namespace {

// A null string, or one whose UTF-8 form does not fit the 512-byte buffer (CFStringGetCString then
// fails), gives an empty string.
std::string CFText(CFStringRef s) {
  if (!s) return "";
  char buffer[512] = {0};
  if (!CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8)) return "";
  return buffer;
}

}  // namespace

EditorView OpenEditorView(testhost::AUTestHost& host, Ravazed* plug) {
  AudioUnitCocoaViewInfo info{};
  UInt32 size = sizeof info;
  // size is passed in and out: the call fills info and writes back the size it used.
  OSStatus r = AudioUnitGetProperty(host.Unit(), kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size);
  if (r != noErr) {
    std::printf("View: the plug-in offers no editor view (status %d)\n", static_cast<int>(r));
    return {};
  }
  // The name is copied before the release below, because the property hands the caller these Core
  // Foundation objects to release.
  std::string className = CFText(info.mCocoaAUViewClass[0]);
  if (info.mCocoaAUViewClass[0]) CFRelease(info.mCocoaAUViewClass[0]);
  if (info.mCocoaAUViewBundleLocation) CFRelease(info.mCocoaAUViewBundleLocation);
  platform::ViewFactory* factory = platform::MakeViewFactory(className);
  // A null factory means no class matched the name; an empty name is reported the same way.
  if (!factory) {
    std::printf("View: no view factory class \"%s\"\n", className.c_str());
    return {};
  }
  // The window below takes its size from the view's own frame.
  platform::View* view = factory->UiViewForAudioUnit(host.Unit(), platform::Size{0, 0});
  // Only the factory is released here; the view is kept for the window.
  factory->Release();
  if (!view) {
    std::printf("View: the factory \"%s\" made no view\n", className.c_str());
    return {};
  }
  platform::Rect frame = view->Frame();
  EditorView editor;
  editor.view = view;
  // The window is placed at 100,100 with the view's size, so a 1124 x 567 view gives a 1124 x 567
  // window.
  editor.window = new platform::Window(platform::Rect{100, 100, frame.width, frame.height});
  editor.window->ContentView()->AddSubview(view);  // the GUI keeps its own reference until it closes
  editor.window->OrderFront();

  // The system draws a view in full when it first appears; the redraw timer then keeps it current.
  view->SetNeedsDisplay(true);
  platform::DisplayPass();
  // Three ticks of the main run loop give the redraw timer a chance to fire.
  for (int i = 0; i < 3; ++i) platform::RunLoop::Main().Tick();
  // GetGUI may return null; "?" is printed then.
  auto* gui = static_cast<IGraphicsMac*>(plug->GetGUI());
  std::printf("View: %s, %d x %d, opened through %s\n", gui ? gui->GetGUIAPIName() : "?",
              static_cast<int>(frame.width), static_cast<int>(frame.height), className.c_str());
  return editor;
}

void CloseEditorView(EditorView& editor) {
  // The view leaves its window first, and then the release drops the window's one reference.
  if (editor.view) editor.view->RemoveFromSuperview();  // the host closes the editor
  if (editor.window) editor.window->Release();
  // The reset makes the editor test false, so a second close does nothing.
  editor = EditorView();
}

bool ListAndOpenPorts(Ravazed* plug, const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) {
  using namespace RavazedParam;
  const std::vector<std::string> outs = plug->getExternalMIDIOutNames();
  const std::vector<std::string> ins = plug->getExternalMIDIInNames();
  // Entry 0 is not a port, so a list with more than one entry holds real ports; a port the plug-in
  // already has open also counts as reachable.
  bool reachable = outs.size() > 1 || ins.size() > 1 || plug->mMidiOut || plug->mMidiIn;
  if (!reachable) {
    std::printf("MIDI: no MIDI system reachable; no ports listed or opened\n");
    return false;
  }
  // The count leaves out entry 0: a list of 3 entries prints "(2)" and its last two names.
  std::printf("MIDI outputs (%zu):\n", outs.size() - (outs.empty() ? 0 : 1));
  for (size_t i = 1; i < outs.size(); ++i) std::printf("  %s\n", outs[i].c_str());
  std::printf("MIDI inputs (%zu):\n", ins.size() - (ins.empty() ? 0 : 1));
  for (size_t i = 1; i < ins.size(); ++i) std::printf("  %s\n", ins[i].c_str());

  bool outputOpen = false;
  auto open = [&](const std::vector<std::string>& list, const std::string& name, bool output) {
    const char* kind = output ? "output" : "input";
    int index = 0;
    // With duplicate names the last match wins; index 0 stays the not-found mark.
    for (size_t i = 1; i < list.size(); ++i)
      if (list[i] == name) index = static_cast<int>(i);
    if (index == 0) {
      std::printf("MIDI: no %s port named \"%s\"\n", kind, name.c_str());
      return;
    }
    int opened = output ? plug->setExternalMIDIOut(index, name.c_str()) : plug->setExternalMIDIIn(index, name.c_str());
    // The call returns the menu entry it opened, and a value of 0 or less means nothing opened.
    if (opened > 0) {
      plug->GetGUI()->SetParameterFromPlug(output ? kDeviceOutSelection : kDeviceInSelection, opened, false);
      if (output) {
        // Only outputs mark the plug-in ready and set the result, so opening inputs alone returns
        // false.
        plug->mMidiOutputReady = true;
        outputOpen = true;
      }
      std::printf("MIDI: opened %s \"%s\" (menu entry %d)\n", kind, name.c_str(), opened);
    } else {
      std::printf("MIDI: could not open %s \"%s\"\n", kind, name.c_str());
    }
  };
  // All output ports are opened before any input port.
  for (const std::string& n : outputs) open(outs, n, true);
  for (const std::string& n : inputs) open(ins, n, false);
  return outputOpen;
}

}  // namespace hostprogram
