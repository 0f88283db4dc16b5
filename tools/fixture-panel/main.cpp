// ravazed-fixture-panel SRC_DIR IMG_DIR: writes a small but complete test panel. SRC_DIR gets the
// panel description uiconfig.xml and the SysEx description sysex.xml (the build encrypts both);
// IMG_DIR gets a placeholder picture for every panel image, 8 x 8 pixels per frame, frames stacked.
//
// The panel holds what the editor core looks for: every layer it fetches by name, the main-tab tree
// ("root" with the tab layers 0 to 6 in tab order; tabs 2 to 6 with one sub-layer per part and
// the section sub-layers that tab switching selects, each with one control so graying shows), the
// controls of the parameters it drives (status and name displays, port menus, bank lists,
// switches, the part MIDI channels), the librarian slot view and the value lists "virusModel" and
// "categoryList".
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "UIConfigManagerInitParams.h"

namespace {

namespace fs = std::filesystem;

// One main tab: its layer, a multilayer named by copies, and inside that one section layer for
// each id in sections, as PanelDescription writes them.
struct TabTree {
  int id;
  const char* layer;    // the tab layer
  const char* copies;   // name of its per-part sub-layers
  // Each id becomes a layer with that id, named copies + "Section" + id, for example
  // "oscPartSection10".
  std::vector<int> sections;
};

// Inclusive at both ends: Range(10, 13) gives 10, 11, 12 and 13. It gives an empty list when first
// is greater than last.
std::vector<int> Range(int first, int last) {
  std::vector<int> ids;
  for (int i = first; i <= last; ++i) ids.push_back(i);
  return ids;
}

// Concatenates the parts in argument order and keeps duplicates. For example, Join({Range(10, 11),
// {60}}) gives 10, 11 and 60.
std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> ids;
  for (const auto& p : parts) ids.insert(ids.end(), p.begin(), p.end());
  return ids;
}

// Tabs 2 to 6: the section ids that tab switching selects in a part's sub-layer.
const std::vector<TabTree>& Tabs() {
  // Built on the first call and shared by every later call. The tab 2 entry, for example, holds 4
  // + 4 + 4 + 6 + 3 = 21 section ids.
  static const std::vector<TabTree> tabs = {
      {2, "oscFilterEnv", "oscPart", Join({Range(10, 13), Range(20, 23), Range(30, 33), Range(40, 45), {50, 51, 60}})},
      {3, "lfoModMatrix", "lfoPart", {10, 11}},
      {4, "effects1", "fx1Part", Join({Range(10, 19), Range(20, 25), Range(30, 35), {40, 50, 60, 61}})},
      {5, "effects2", "fx2Part", Join({{10, 11}, Range(20, 24), Range(30, 39), {40}})},
      {6, "arpeggiator", "arpPart", Join({{20, 21}, Range(120, 152)})},
  };
  return tabs;
}

// The layers the editor fetches by name that are not tab layers; each holds one picture.
const char* const kOtherLayers[] = {
    "miniMixer", "midiFilterSettings", "osc3ControlOverlay", "osc3VolumeOverlay", "osc2FmModeOverlay",
    "filterBankOverlay", "reverb2Overlay", "patchDistOverlay", "phaserOverlay", "delayModeOverlay",
    "ringModOverlay", "envFollowerOverlay", "surroundOverlay", "equalizerOverlay", "lfo1AssingOverlay",
    "lfo2AssingOverlay", "s1dOverlay", "s2sOverlay", "s4dOverlay", "s5dOverlay", "s6dOverlay", "s4to6Overlay",
    "osc1ModeOverlay", "osc2ModeOverlay", "envModeOverlay", "oscComOverlay", "chorusOverlay", "anaboostOverlay",
    "distortionOverlay", "delayOverlay", "secoutc", "secoutti", "midivolrxc", "midivolrxti", "tiArpOverlay",
    "classicInputs", "tiInputs", "bankClassic", "bankTiRange", "patchRename", "randomizerButton",
    "midiSettingsButton", "aboutWindow", "firstRunNotification", "miniMixerOverlayer", "megaMixerOverlayer",
    "multiDelayOverlay", "delayOverRide", "requestCancel", "categoryLimit",
};

// One line of XML. The values are inserted as written, without escaping, so they must not contain
// XML markup characters.
std::string List(const char* name, const std::vector<std::string>& values) {
  std::string s = std::string("    <list name=\"") + name + "\">";
  for (const auto& v : values) s += "<value>" + v + "</value>";
  return s + "</list>\n";
}

// Gives count strings of prefix plus a number, starting at first. Numbered("Part ", 1, 3) gives
// "Part 1", "Part 2" and "Part 3"; an empty prefix gives bare numbers.
std::vector<std::string> Numbered(const char* prefix, int first, int count) {
  std::vector<std::string> v;
  for (int i = 0; i < count; ++i) v.push_back(prefix + std::to_string(first + i));
  return v;
}

// A display 200 by 14 pixels with its top left at (x, y), bound to the parameter symbol.
std::string Display(const char* symbol, int x, int y) {
  return std::string("  <display paramId=\"") + symbol + "\" bounds=\"" + std::to_string(x) + "," +
         std::to_string(y) + ",200,14\" displaySize=\"1\"/>\n";
}

// valueBounds is written as defaultValue, 0 and count, in that order. A null list leaves out the
// valueList attribute; the two bank selection lists are written this way, with a count of 0.
std::string DropSelection(const std::string& paramId, const char* name, const char* list, int count, int x, int y,
                          int defaultValue = 0) {
  return "  <dropMenu type=\"dropSelection\" name=\"" + std::string(name) + "\" paramId=\"" + paramId +
         "\" bounds=\"" + std::to_string(x) + "," + std::to_string(y) + ",80,13\" valueBounds=\"" + std::to_string(defaultValue) + ",0," +
         std::to_string(count) + "\"" + (list ? std::string(" valueList=\"") + list + "\"" : "") + "/>\n";
}

// A name field bound to paramId, with a length of 10 characters.
std::string NameSelection(const std::string& paramId, const char* name, int x, int y) {
  return "  <dropMenu type=\"nameSelection\" name=\"" + std::string(name) + "\" paramId=\"" + paramId +
         "\" bounds=\"" + std::to_string(x) + "," + std::to_string(y) + ",80,13\" nameLen=\"10\"/>\n";
}

// element selects the tag, "switch" by default. Every switch uses the same button image and
// valueBounds 0.
std::string Switch(const std::string& paramId, const char* name, int x, int y, const char* element = "switch") {
  return "  <" + std::string(element) + " name=\"" + name + "\" paramId=\"" + paramId + "\" position=\"" +
         std::to_string(x) + "," + std::to_string(y) + "\" valueBounds=\"0\" imageId=\"BUTTON_LIB_CANCEL_ID\"/>\n";
}

// The one picture that each leaf layer holds; indent only sets how deeply the line is nested in
// the text.
std::string Picture(const std::string& indent) {
  return indent + "<background imageId=\"BG_ID_PLAIN\" position=\"0,0\"/>\n";
}

// Builds the document in order: first the value lists, whose names the drop menus below give as
// valueList, then the layer tree, the displays and the controls.
std::string PanelDescription() {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<uiconfig>\n  <valueLists>\n";
  // Seven models, matching the count of 7 given to the kVirusModel menu below.
  x += List("virusModel", {"Virus A", "Virus B", "Virus C", "Virus KB", "Virus Rack XL", "Virus TI", "Virus TI Snow"});
  std::vector<std::string> categories = {"Off"};
  // "Off" followed by Category 1 to 21, 22 values in all.
  for (int c = 1; c <= 21; ++c) categories.push_back("Category " + std::to_string(c));
  x += List("categoryList", categories);
  x += List("partNumbers", Numbered("", 1, 16));
  x += List("parts", Numbered("Part ", 1, 16));
  x += List("mainTabs", {"Multi", "Librarian", "Oscillators", "LFOs", "Effects 1", "Effects 2", "Arpeggiator"});
  // Five entries, matching the count of 5 given to kLibSyncTimer.
  x += List("syncTimer", {"200 ms", "300 ms", "400 ms", "600 ms", "200 ms"});
  x += List("uiSize", {"small", "normal", "large"});
  x += List("deviceID", Numbered("", 1, 16));
  x += List("midiDestination", {"Editor", "DAW", "Editor and Device"});
  x += "  </valueLists>\n";

  // The main-tab tree: root's sub-layers are the tab layers, ids and positions 0 to 6.
  x += "  <layer name=\"root\" id=\"0\">\n";
  // Tab 0 holds only a picture; tab 1 holds the librarian slot view.
  x += "    <layer name=\"multiTab\" id=\"0\">\n" + Picture("      ") + "    </layer>\n";
  x += "    <layer name=\"patchLibrarian\" id=\"1\">\n";
  x += "      <patchBrowser imageId=\"MANAGER_BG_ID2\" bounds=\"20,90,1080,380\"/>\n";
  x += "    </layer>\n";
  // Adds tabs 2 to 6 in the order of Tabs(), so the ids and positions under root run from 0 to 6.
  for (const TabTree& tab : Tabs()) {
    x += "    <layer name=\"" + std::string(tab.layer) + "\" id=\"" + std::to_string(tab.id) + "\">\n";
    // create="16" asks for one copy of the section layers for each part.
    x += "      <multilayer name=\"" + std::string(tab.copies) + "\" create=\"16\">\n";
    for (int s : tab.sections) {
      x += "        <layer name=\"" + std::string(tab.copies) + "Section" + std::to_string(s) + "\" id=\"" +
           std::to_string(s) + "\">\n" + Picture("          ") + "        </layer>\n";
    }
    x += "      </multilayer>\n    </layer>\n";
  }
  x += "  </layer>\n";

  // The multi mode mixer: sub-layer -1 is the one shown at start; 20 and 30 are custom zones.
  x += "  <layer name=\"multiModeMixer\" id=\"0\">\n";
  // Writes the layers multiModeMixerZone-1, multiModeMixerZone20 and multiModeMixerZone30, each
  // with its number as its id.
  for (int id : {-1, 20, 30}) {
    x += "    <layer name=\"multiModeMixerZone" + std::to_string(id) + "\" id=\"" + std::to_string(id) + "\">\n" +
         Picture("      ") + "    </layer>\n";
  }
  x += "  </layer>\n";
  // Each name becomes a top-level layer with id 0 and one picture.
  for (const char* name : kOtherLayers) {
    x += "  <layer name=\"" + std::string(name) + "\" id=\"0\">\n" + Picture("    ") + "  </layer>\n";
  }

  // Displays.
  int y = 380;
  // Nine displays at x 10, stacked 16 pixels apart from y 380, so the last one sits at y 508.
  for (const char* symbol : {"kControlDisplayName", "kControlDisplayValue", "kControlDisplayCC",
                             "kControlDisplayModel", "kControlDisplayCateg1", "kControlDisplayCateg2",
                             "kControlDisplayPatch", "kControlDisplayDelay", "kControlDisplayMIDIOutDelay"}) {
    x += Display(symbol, 10, y);
    y += 16;
  }
  // Port menus, names, lists and switches.
  x += "  <dropMenu type=\"deviceSelection\" paramId=\"kDeviceOutSelection\" bounds=\"900,10,150,13\" inputDev=\"0\"/>\n";
  x += "  <dropMenu type=\"deviceSelection\" paramId=\"kDeviceInSelection\" bounds=\"900,30,150,13\" inputDev=\"1\"/>\n";
  x += NameSelection("kPatchRename", "Patch Rename", 300, 300);
  x += NameSelection("kMultiName", "Multi Name", 300, 320);
  // One name field per part, "kPatchName+0" to "kPatchName+15", on rows 14 pixels apart from y 20
  // to y 230.
  for (int p = 0; p < 16; ++p) x += NameSelection("kPatchName+" + std::to_string(p), "Patch Name", 20, 20 + 14 * p);
  for (int p = 0; p < 16; ++p) {
    // Each part's channel menu sits at x 120 on the same row as its name, over the 16 values of
    // partNumbers.
    x += DropSelection("kPartMidiChannel+" + std::to_string(p), "MIDI Channel", "partNumbers", 16, 120, 20 + 14 * p);
  }
  x += DropSelection("kVirusModel", "Virus Model", "virusModel", 7, 700, 10);
  x += DropSelection("kQuickTab", "Quick Tab", "parts", 16, 700, 30);
  x += DropSelection("kMainTab", "Main Tab", "mainTabs", 7, 700, 50);
  x += DropSelection("kLibSyncTimer", "Sync Timer", "syncTimer", 5, 700, 70);
  x += DropSelection("kUserInterfaceSize", "Interface Size", "uiSize", 3, 700, 90, 1);  // "normal" by default
  x += DropSelection("kDeviceID", "Device ID", "deviceID", 16, 700, 110);
  x += DropSelection("kMIDIDestination", "MIDI Destination", "midiDestination", 3, 700, 130);
  // The bank lists have no value list and a count of 0.
  x += DropSelection("kPatchSelectionListUpper", "Bank Selection List 1", nullptr, 0, 283, 68);
  x += DropSelection("kPatchSelectionListLower", "Bank Selection List 2", nullptr, 0, 283, 284);
  int sx = 20;
  // 24 switches on one row at y 540, 20 pixels apart from x 20 to x 480, which keeps them clear of
  // kDiscardBankData at x 600.
  for (const char* symbol :
       {"kOverrideTempo", "kOverrideSettings", "kProgramRx", "kDatatype", "kMultiSettings",
        "kMIDIFilterDAWCCPassThrough", "kMIDIFilterDAWPCPassThrough", "kMIDIFilterDAWNotePassThrough",
        "kMIDIFilterDAWPPPassThrough", "kMIDIFilterDAWPAPassThrough", "kMIDIFilterDAWCAPassThrough",
        "kMIDIFilterDAWSEPassThrough", "kMIDIFilterHWCCPassThrough", "kMIDIFilterHWPCPassThrough",
        "kMIDIFilterHWNotePassThrough", "kMIDIFilterHWPPPassThrough", "kMIDIFilterHWPAPassThrough",
        "kMIDIFilterHWCAPassThrough", "kMIDIFilterHWSEPassThrough", "kMIDIFilterTrackIncomingMIDI",
        "kMIDIFilterDirectToHardware", "kMIDIFilterToDAWBuffer", "kSendMIDIClockInfo", "kSendMIDIClockPointer"}) {
    // symbol + 1 skips the first character, so each name is the symbol without its leading k, for
    // example "OverrideTempo".
    x += Switch(symbol, symbol + 1, sx, 540);
    sx += 20;
  }
  x += Switch("kDiscardBankData", "Discard Bank Data", 600, 540, "autooff");
  x += "</uiconfig>\n";
  return x;
}

// A SysEx description with a single entry, whose value is a string of hexadecimal bytes separated
// by spaces.
std::string SysExDescription() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sysexlist>\n"
         "  <sysex><values><value>00 20 33 01 00 70 00 00 00</value></values></sysex>\n"
         "</sysexlist>\n";
}

// True only if the stream is still good after the write; the file is closed when out leaves scope.
bool WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// Builds 8-bit RGBA pixels with rows from top to bottom: red comes from seed, green from x, blue
// from y, and alpha is always opaque. The values wrap modulo 256: seed 7 gives red 259 - 256 = 3,
// and a row at y 20 gives blue 320 - 256 = 64.
bool WritePicture(const fs::path& path, int w, int h, int seed) {
  std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &pixels[(size_t(y) * size_t(w) + size_t(x)) * 4];
      p[0] = static_cast<unsigned char>(seed * 37);
      p[1] = static_cast<unsigned char>(x * 16);
      p[2] = static_cast<unsigned char>(y * 16);
      p[3] = 255;
    }
  png_image image;
  // libpng's simplified API expects a zeroed png_image with only the version and format fields set
  // before writing.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = PNG_FORMAT_RGBA;
  // A row stride of 0 lets libpng work the stride out from the width and format. The pixels are
  // already 8-bit and no colour map is used. A nonzero return means success.
  const bool ok = png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
  // Releases whatever internal state the write kept, whether it succeeded or failed.
  png_image_free(&image);
  return ok;
}

}  // namespace

// Exits with 2 for wrong arguments, 1 when a description or picture cannot be written, and 0
// otherwise.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "Usage: ravazed-fixture-panel SRC_DIR IMG_DIR\n");
    return 2;
  }
  const fs::path src = argv[1], img = argv[2];
  std::error_code ec;
  // Errors here are ignored; a folder that could not be created shows up as a write failure just
  // after.
  fs::create_directories(src, ec);
  fs::create_directories(img, ec);
  if (!WriteText(src / "uiconfig.xml", PanelDescription()) || !WriteText(src / "sysex.xml", SysExDescription())) {
    std::fprintf(stderr, "ravazed-fixture-panel: cannot write the descriptions into %s\n", src.c_str());
    return 1;
  }
  // Writes one placeholder picture for each row of kImageRows.
  for (const ImageRow& row : kImageRows) {
    // A frame count of zero or less still gets one frame.
    const int frames = row.frames > 0 ? row.frames : 1;
    // The bitmap cache keeps every image with its frames stacked.
    const int w = 8, h = 8 * frames;
    // filename() drops the folders from row.file, so every picture lands directly in img. row.id
    // seeds the red channel.
    if (!WritePicture(img / fs::path(row.file).filename(), w, h, row.id)) {
      std::fprintf(stderr, "ravazed-fixture-panel: cannot write the picture %s\n", row.file);
      return 1;
    }
  }
  return 0;
}
