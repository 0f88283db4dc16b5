#pragma once
// The panel checker: starts the editor on a resource folder (the built descriptions and images)
// with its debug log on, and checks what the editor built against what it needs and what the
// device tables say:
//   - no "NOT FOUND!" or "ALREADY EXISTS!" line, no problem reported while the panel was built;
//   - every layer the editor looks up, the main-tab tree, and for every tab, model and value of a
//     mode parameter exactly one zone of each section shown (the steps of the user pattern all);
//   - the device's value lists with their lengths; every image decoded with a size its frames
//     (and a radio strip's buttons) divide;
//   - one control per element of the description; the controls the editor fetches or sets;
//   - no lookup cell holding another parameter's control than the one registered there;
//   - parameter controls inside the panel and never overlapping, on every tab and model;
//   - on every tab, model and mode value: each control a click reaches sends the address the device
//     tables give its parameter on that model's family (and none where the family lacks it); no two
//     captions, and no caption and control, closer than kCaptionGap pixels; every label and empty
//     well with its control shown under it (or the caption under a cover), no caption sticking out
//     of a cover; no control bright on a grayed picture (it grays with its section); every chip
//     (the cover of a single control) opaque and inside the box its control sits in; no control
//     that takes clicks under or beside a cover of its row (within kCoverReach pixels, in its band);
//   - the model after start-up, the size of the encrypted description;
//   - every sound parameter of the device tables, for all 16 parts, bound with its range and at its
//     device address; the multi and global settings bound with ranges that hold their values; the
//     424 parameters the randomizer writes (its own slot table) bound, each with a maximum of 1 or
//     more; every value list the value display reads covering its parameter's range; the ranges of
//     what the editor writes itself (model, reply wait, tabs, dump bytes, ...) holding it.
#include <string>
#include <utility>
#include <vector>

namespace panelcheck {

struct Options {
  std::string resources;   // the resource folder (uiconfig.tea, sysex.tea, img/)
  std::string device;      // resources/device of the sources
  std::string panelLists;  // resources/panel/lists.tsv of the sources
  std::string captions;    // panel-art's caption map (<build>/panel/captions.tsv); no caption checks without
  // The models whose views (zones, overlaps, grayed mode controls) are checked: all seven when
  // empty. A check of a few models is for finding a known fault fast; the panel is checked on all.
  std::vector<int> models;
};

struct Report {
  std::vector<std::string> errors;
  std::vector<std::pair<std::string, long long>> counts;  // what was counted, in order
};

// Runs every check. The editor is made and destroyed inside; the process's MIDI back end is the
// in-process one meanwhile.
Report Check(const Options& options);

}  // namespace panelcheck
