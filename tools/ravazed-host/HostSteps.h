#pragma once
// Steps of ravazed-host that both of its modes take: the editor view opened and closed as a Cocoa
// host does, and the MIDI ports listed and opened as the editor's port menus do. Each prints its
// report lines to standard output (which the serve mode hands to standard error).
#include <string>
#include <vector>

#include "AUTestHost.h"
#include "ViewKit.h"

class Ravazed;

namespace hostprogram {

// The editor view in its host window.
struct EditorView {
  platform::View* view = nullptr;      // held by the window's content view
  platform::Window* window = nullptr;  // one reference, ours
  explicit operator bool() const { return view != nullptr; }
};

// Opens the editor view as a Cocoa host does: the view class the plug-in names, its factory, the
// view in a host window; then one full display pass and a few redraw ticks. Prints one line saying
// what opened or why nothing did (then the result is empty).
EditorView OpenEditorView(testhost::AUTestHost& host, Ravazed* plug);
// The host closes the editor window: the view leaves it, the window goes.
void CloseEditorView(EditorView& editor);

// Lists the system's MIDI ports and opens the named ones as the editor's port menus do: the port,
// and its list index into the menu's parameter. Prints the lists and one line per port. Returns
// whether an output port is open.
bool ListAndOpenPorts(Ravazed* plug, const std::vector<std::string>& outputs, const std::vector<std::string>& inputs);

}  // namespace hostprogram
