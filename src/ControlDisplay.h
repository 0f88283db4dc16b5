#pragma once
// The value display: whenever a parameter changes (from the panel or from the device), its name
// goes into the first status line and a value text into the second. The text is made by a fixed
// rule chosen by the parameter (a value list of the panel description, a numeric format with its
// offsets, scales, units and end-point texts, or the plain number), followed by the raw value in
// brackets ("LEFT 49% [32]"). A few parameters are never shown; while the host plays, only the
// edited part's parameters are.
//
// Threads: the main thread (panel changes) and the MIDI input thread (device changes), under the
// plug lock the caller holds. No data of its own; the rule table is built once, from the parameter
// registry's symbols, on first use.
#include <string>

class Ravazed;

class ControlDisplay {
 public:
  // Shows the change of paramIdx to value in the status lines (the model display for kVirusModel).
  // Nothing before the plug-in has finished its start-up, for the parameters that are never shown,
  // for an index outside the parameter list, and while the host plays for a parameter whose name
  // does not start with "[<edited part + 1>]". A display the panel lacks is passed over. A value
  // past the end of its value list, or a list the panel description lacks, gives "" (the name and
  // " [v]" still show).
  static void controlDisplay(Ravazed* plug, int paramIdx, double value, bool hostPlaying);

  // value rounded to a whole number, without a decimal point ("%.0f"), at most 49 characters.
  static std::string getValueString(double value);

  // The text of the second status line for the change (also what the model display or the first
  // line would receive, for the rules that write there), without writing anything: for tests and
  // for the formatter itself. Empty results where nothing would be written.
  struct Texts {
    bool shown = false;       // false: nothing is written
    std::string line1;        // the first status line
    bool line2Written = false;
    std::string line2;        // the second status line
    bool modelWritten = false;
    std::string model;        // the model display
  };
  static Texts format(Ravazed* plug, int paramIdx, double value, bool hostPlaying);
};
