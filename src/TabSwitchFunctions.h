#pragma once
// Tab switching: keeps the panel's layer tree in step with the main tab, the edited part and the
// synth model. mainTabSwitch shows a main tab and sets everything on it from the model and the
// part's mode parameters; quickTabSwitch moves the current tab to another part (or applies a
// changed mode parameter again), tells the synth which part is edited, and shows the part's
// categories and patch name.
//
// The tree (fetched by name at start-up, Ravazed's layer pointers): "root" with the tab layers in
// tab order (positions and ids 0 to 6); each of the tab layers 2 to 6 has one sub-layer per part
// (position = part), holding section sub-layers whose ids come in groups of ten (the arpeggiator
// step grid 120 to 152). Around them the overlays, the model-dependent sections and the library
// menu layers 70 to 75.
//
// Threads: the main thread (panel changes) and the MIDI input thread (device changes), with the
// plug lock held by the caller. No data of its own. A layer the panel lacks, a tab layer without a
// sub-layer for the part, a main tab outside 0 to 6 or a part outside 0 to 15 skips the moves
// that need it; nothing is indexed past its list.
class Ravazed;

class TabSwitchFunctions {
 public:
  // Shows main tab `tab` for `model` and `part`. paramIdx (the parameter that asked) is not read.
  static void mainTabSwitch(Ravazed* plug, int paramIdx, int tab, int model, int part);
  // Selects `part` on the current main tab (nothing at all on tab 0 or a tab "root" lacks), sets
  // the edited part from kQuickTab, applies the part's mode parameters, sends the part-select
  // message when sendToDevice is set (for a change that came from the device only while an output
  // port is ready), and shows the part's categories and patch name. paramIdx is not read.
  static void quickTabSwitch(Ravazed* plug, int paramIdx, int part, int model, bool sendToDevice);
  // The layers above the page that tab 0's view shows for `model`, `tab` being the main tab shown.
  // The mixer view (settingsView false): the multi mixer's strips and the model family's columns;
  // on the TI Snow the cover of parts 5 to 16, over the mixer's rows and the part buttons on tab 0
  // ("megaMixerOverlayer"), over the part buttons and the small mixer on the other tabs
  // ("miniMixerOverlayer"). The settings view: neither the strips' family columns nor the mixer's
  // cover; the Snow keeps its parts 5 to 16 covered ("miniMixerOverlayer"), and the TI models cover
  // the classic models' shared delay ("multiDelayOverlay"). The settings view's sections are the
  // caller's.
  static void multiViewLayers(Ravazed* plug, int model, int tab, bool settingsView);
  // The settings view's shared delay for delay type t: group 32 (reverb) for 2, 31 (reverb with
  // feedback) for 3 and 4, else 30 (the delay), grayed for 0. Only while the settings view is on
  // screen (tab 0, kMultiSettings 1): the mixer's groups are tab 0's, and on another tab or over the
  // mixer's strips they would lie over the page. Opening the settings view applies it again.
  static void multiDelayView(Ravazed* plug, int t);
  // The view on screen after the model changed (or a saved state was restored): the model family's
  // groups of the multi settings grayed for `model` (the classic models' global lock and shared
  // delay on a TI), the shared delay's view, and the view shown again as a switch to it shows it,
  // for the edited part. The settings view stays up. Sends nothing.
  static void showModel(Ravazed* plug, int model);
};
