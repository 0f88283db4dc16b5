#pragma once
// The synthesizer's facts as the panel build reads them (resources/device/), and the binding rule
// that turns a sound parameter into the control that edits it.
//
// Tables:
//   value-lists.tsv, value-lists-multi-global.tsv, resources/panel/lists.tsv  the value lists
//   ranges.tsv                 one row per per-part sound parameter: its single-dump byte(s),
//                              label, device range and display rule
//   ranges-multi-global.tsv    the multi's part settings and the global settings with their
//                              parameter-change address
//
// Build-only element of the page sources, expanded by BindSounds after the repeats:
//   <sound paramId="kFilter1Cutoff" position="x,y" label="CUTOFF"/>
// becomes the control element that the rule gives the symbol (see SoundRule below), so that a page
// names what a control edits and where it sits, and the device tables say how it talks to the
// synthesizer: the classic models' address, and where the TI models' differs, that as the control's
// TI address (sysexTI, ccNumberTI). Attributes besides paramId and position:
//   label, labelAt   the caption painted beside the control (art); left out of the description
//   kind             knob (main knob), small, tiny, keys, off (first frame reads OFF), hslider,
//                    vslider (with length), menu, button: the look; the rule refuses a look that
//                    would change what the control sends
//   width            width of a menu (default 96)
//   name, default, imageId, paramGroup, biDirectLink, length: handed on
#include <map>
#include <string>
#include <vector>

#include "PanelSource.h"

namespace panelsrc {

// One value list of a list table.
struct ValueList {
  std::string name;
  std::vector<std::string> texts;
  std::string where;  // table file and line
};

// Reads a list table (header: list, entries, texts; texts joined by " | "); shownName is the file
// name used in messages. Lines that are empty or start with # are skipped. False when the file
// cannot be read or a row is malformed.
bool ReadListTable(const std::string& path, const std::string& shownName, std::vector<ValueList>* out,
                   std::vector<Message>* errors);

// One per-part sound parameter of ranges.tsv.
struct SoundRow {
  std::string symbol;
  std::string label;
  int classicByte = -1;  // single-dump wire byte, -1 for none
  int tiByte = -1;
  int min = 0, max = 0;  // device values, the wider range of the two families
  std::string rule;      // display rule ("signed offset", "on/off", ...); "list" for a value list
  std::string list;      // the list of a "list" rule
  std::string families;  // "both", "classic" or "TI"
  std::string where;
};

// One setting of ranges-multi-global.tsv (the first row of a symbol).
struct SettingRow {
  std::string symbol;
  std::string label;
  std::string dump;      // "multi" or "global"
  int page = -1;         // the classic page where the families differ; -1 for none
  int number = -1;       // parameter number, -1 for none
  int tiPage = -1;       // the TI models' page and number ("0x72 (classic) / 0x73 (TI)")
  int tiNumber = -1;
  bool partSelects = false;
  std::string families;  // "both", "classic" or "TI" (a marked row's note can make it "both")
  int min = 0, max = 0;
  int classicMax = 0;    // the classic models' maximum (where the families differ)
  std::string rule;
  std::string list;
  std::string where;
};

class DeviceTables {
 public:
  // Reads the four tables of deviceFolder and, when ownLists is not empty, the panel's own list
  // table. False (with messages naming file and line) on a problem.
  bool Load(const std::string& deviceFolder, const std::string& ownLists, std::vector<Message>* errors);

  const std::vector<ValueList>& Lists() const { return mLists; }
  const ValueList* List(const std::string& name) const;
  const std::vector<SoundRow>& Sounds() const { return mSounds; }
  const SoundRow* Sound(const std::string& symbol) const;
  const SettingRow* Setting(const std::string& symbol) const;
  // The number of lists that came from the device's own list table (value-lists.tsv).
  size_t DeviceListCount() const { return mDeviceLists; }

  // For tests: adds rows by hand.
  void AddList(const ValueList& list);
  void AddSound(const SoundRow& row);

 private:
  std::vector<ValueList> mLists;
  std::vector<SoundRow> mSounds;
  std::vector<SettingRow> mSettings;
  std::map<std::string, size_t> mListIndex, mSoundIndex, mSettingIndex;
  size_t mDeviceLists = 0;
};

// Where a family's models address a parameter: a controller, or a SysEx page and number. None
// where the family lacks the parameter (or the editor gives it no device address).
struct DeviceAddress {
  int cc = -1;
  int page = -1, number = -1;
  bool Present() const { return cc >= 0 || page >= 0; }
  bool operator==(const DeviceAddress& o) const { return cc == o.cc && page == o.page && number == o.number; }
  bool operator!=(const DeviceAddress& o) const { return !(*this == o); }
  std::string ToString() const;  // "controller 40", "page 72 number 92" (hexadecimal page), "none"
};

// What the binding rule makes of a sound parameter.
struct SoundBinding {
  enum Kind { kKnob, kMenu, kButton, kSlider };
  Kind kind = kKnob;
  // Element type of the description: ccKnob, seKnob, ccMenu, seMenu, ccButton, seButton,
  // ccSliderHor/Ver, seSliderHor/Ver; empty for a control without MIDI.
  std::string type;
  int ccNumber = -1;             // CC types
  int page = -1, number = -1;    // SysEx types
  // The address of each family from the device tables. The control sends the classic one (or the
  // TI one where the classic models have none) and, where the TI's differs, carries that as its
  // TI address (tiCC, or tiPage and tiNumber; -1 where there is none).
  DeviceAddress classic, ti;
  int tiCC = -1, tiPage = -1, tiNumber = -1;
  int byte = -1;                 // the single-dump wire byte it came from, -1 for none
  int min = 0, max = 0, def = 0; // knobs, sliders; for a menu min = lo and max = hi (hi - lo values)
  std::string list;              // a menu's value list (empty when numbered)
  int from = -1, to = -1;        // a numbered menu's texts
  std::string image;             // knobs, sliders, buttons
  std::string name;              // the parameter's name
};

// Where a sound control sits: inside the part copies of a multilayer (the copy gives part byte and
// channel), or outside them with paramId "symbol+part" (the offset gives them).
struct SoundPlace {
  bool inPartCopy = false;
  int part = 0;        // outside part copies: the paramId offset
  std::string kind;    // the kind attribute, or empty
};

// Whether a display rule shows two states (on/off, enabled, priority, ...): its control is a
// button, whatever range the device table gives.
bool IsTwoStateRule(const std::string& rule);

// The rule. False with a reason for a symbol the tables do not know or a kind the rule refuses.
bool SoundRule(const DeviceTables& tables, const std::string& symbol, const SoundPlace& place, SoundBinding* out,
               std::string* error);

// Replaces every <sound> element of the tree with the control element its rule gives. Errors
// name the source file and line.
bool BindSounds(std::vector<Node>* tree, const DeviceTables& tables, std::vector<Message>* errors);

}  // namespace panelsrc
