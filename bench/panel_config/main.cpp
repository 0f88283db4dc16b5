// bench_panel_config: generates a full-size panel description (16 part copies, about 7,000
// controls: SysEx knobs of 128 values, SysEx menus of 2 to 128 values, CC knobs, buttons, menus,
// sliders, and the frame's top-level controls) with its SysEx description, encrypts both, and times
// UIConfigManager::readUIConfig in a fresh GUI and manager for each run. Prints the median and the
// range of the times, the peak resident memory, the bytes of the twenty lookup tables and of the
// control actions' message lists, and the counts of what was built.
//
//   bench_panel_config [runs]     (default 15; the first run also decodes the 151 images)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ControlLayer.h"
#include "IGraphics.h"
#include "IKitBase.h"
#include "IParam.h"
#include "KitBitmap.h"
#include "KitPNG.h"
#include "UIConfigManager.h"
#include "UIConfigManagerInitParams.h"
#include "tea.h"

namespace fs = std::filesystem;

namespace {

constexpr int kParamCount = 10465;
constexpr int kParts = 16;

// A minimal plug for readUIConfig to build into: kParamCount parameters, all marked
// non-automatable, and one named entry in each MIDI port list, so the device selection menus have
// something to list.
class BenchPlug : public IKitBase {
 public:
  BenchPlug()
      : IKitBase(kParamCount, "2-2", 0, "Ravazed Editor", "", "Duzidiri", 0x1050E, 1, 2, 0, true, true, true, kAPIAU) {
    initialize(0, kParamCount, "2-2", 0, "Ravazed Editor", "", "Duzidiri", 0x1050E, 1, 2, 0, true, true, true);
    addNonAutomateParamCount(kParamCount);
    mMidiOutPortNames = {"Reset MIDI Device"};
    mMidiInPortNames = {"Reset MIDI Device"};
  }
};

// The 151 images with frames of plausible sizes (knob strips of 40 x 40 frames, the panel
// backgrounds 1124 x 567).
void WriteImages(const fs::path& dir) {
  // Frame size per image: 30 x 15 by default, 40 x 40 for strips of 127 or more frames, and fixed
  // sizes for ids 104, 122 and 132. Frames are laid side by side when the row is horizontal, else
  // stacked.
  for (const ImageRow& row : kImageRows) {
    int fw = 30, fh = 15;
    if (row.frames >= 127) fw = fh = 40;
    if (row.id == 104 || row.id == 122) fw = 1124, fh = 567;
    if (row.id == 132) fw = 200, fh = 20;
    // Example: a horizontal strip of 128 frames of 40 x 40 gives 5120 x 40. A vertical single
    // frame stays 30 x 15, and a vertical 3-frame row gives 30 x 45.
    const int w = row.horizontal && row.frames > 1 ? fw * row.frames : fw;
    const int h = row.horizontal && row.frames > 1 ? fh : fh * row.frames;
    KitMemBitmap image(w, h);
    // Every pixel is set from its coordinates and the row id, so each image has real content for
    // the PNG encoder and decoder to work through.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.SetPixel(x, y, KitRGBA(x * 7, y * 3, row.id, 255));
    // Only the last component of row.file is kept, so every image lands directly in dir, the
    // directory main hands to SetResourceDir.
    KitWritePNG(&image, (dir / fs::path(row.file).filename()).string().c_str());
  }
}

// The panel and SysEx texts, plus elements: the number of controls the panel should yield once
// each multilayer is expanded into its part copies.
struct Description {
  std::string panel, sysex;
  int elements = 0;
};

// One line per element; the per-part elements sit in 5 tab layers, each with a multilayer of 16
// part copies.
Description Generate() {
  // One per-part element per parameter row that has 16 copies, lies below index 9773 and whose
  // name does not start with kMDB.
  std::vector<const ParamSymbolRow*> blocks;
  for (const ParamSymbolRow& row : kParamSymbolRows)
    if (row.count == 16 && row.index < 9773 && std::string(row.name).rfind("kMDB", 0) != 0) blocks.push_back(&row);

  Description d;
  std::ostringstream sysex, panel, lists;
  sysex << "<sysexlist>\n";
  int entries = 0;
  // Appends one SysEx entry and returns its zero-based position, which becomes the element's
  // sysexIndex. For example, page 0x70 and number 5 give "00 20 33 01 00 70 00 05 00".
  auto entry = [&](int page, int number) {
    char t[64];
    std::snprintf(t, sizeof t, "00 20 33 01 00 %02X 00 %02X 00", page, number);
    sysex << "  <sysex><values><value>" << t << "</value></values></sysex>\n";
    return entries++;
  };
  // These sizes serve both for the value lists written just below and for the seMenu elements,
  // which pick one of them by slot.
  const int menuSizes[] = {2, 4, 8, 16, 32, 64, 128};
  lists << "  <valueLists>\n";
  for (int n : menuSizes) {
    lists << "    <list name=\"list" << n << "\">";
    for (int i = 0; i < n; ++i) lists << "<value>Value " << i << "</value>";
    lists << "</list>\n";
  }
  lists << "  </valueLists>\n";

  // The page changes every 128 slots: slots 0 to 127 use 0x70, 128 to 255 use 0x71, 256 to 383 use
  // 0x6E, and 384 onward use 0x70 again.
  const int pages[] = {0x70, 0x71, 0x6E};
  std::vector<std::string> perPart;
  int slot = 0;
  // slot advances together with i, so it equals the block index. Generation stops at 432 elements,
  // or earlier if fewer blocks qualify.
  for (size_t i = 0; i < blocks.size() && perPart.size() < 432; ++i, ++slot) {
    const ParamSymbolRow& row = *blocks[i];
    const int page = pages[(slot / 128) % 3], number = slot % 128;
    // A 20 by 10 grid with 50-pixel spacing, so positions repeat every 200 slots. Slot 45, for
    // example, sits at 260,130.
    const int x = 10 + (slot % 20) * 50, y = 30 + (slot / 20 % 10) * 50;
    char e[640];
    // slot % 20 fixes the mix within each run of 20 slots: 9 seKnob, 4 seMenu, 2 seButton, 1
    // seSliderVer, 2 ccKnob, 1 ccButton and 1 ccMenu.
    switch (slot % 20) {
      case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8:
        std::snprintf(e, sizeof e,
                      "<knobcontrol type=\"seKnob\" name=\"%s\" paramId=\"%s\" position=\"%d,%d\" "
                      "valueBounds=\"64,0,127\" sysexIndex=\"%d\" changingByte=\"9\" imageId=\"IKNOBROTATERCONTROL_ID2\" "
                      "paramGroup=\"Sound\"/>",
                      row.name + 1, row.name, x, y, entry(page, number));
        break;
      case 9: case 10: case 11: case 12: {
        // The menu size comes from slot % 7. Slot 9 gives 9 % 7 = 2, so size 8: list8, with bounds
        // 0 to 8.
        const int n = menuSizes[slot % 7];
        std::snprintf(e, sizeof e,
                      "<menucontrol type=\"seMenu\" name=\"%s\" paramId=\"%s\" position=\"%d,%d,60\" "
                      "valueBounds=\"0,0,%d\" valueList=\"list%d\" sysexIndex=\"%d\" changingByte=\"9\"/>",
                      row.name + 1, row.name, x, y, n, n, entry(page, number));
        break;
      }
      case 13: case 14:
        std::snprintf(e, sizeof e,
                      "<buttoncontrol type=\"seButton\" name=\"%s\" paramId=\"%s\" position=\"%d,%d\" "
                      "valueBounds=\"0\" sysexIndex=\"%d\" changingByte=\"9\" imageId=\"BUTTON_ONOFFSW_ID1\"/>",
                      row.name + 1, row.name, x, y, entry(page, number));
        break;
      case 15:
        std::snprintf(e, sizeof e,
                      "<slidercontrol type=\"seSliderVer\" name=\"%s\" paramId=\"%s\" position=\"%d,%d\" length=\"60\" "
                      "valueBounds=\"100,0,127\" sysexIndex=\"%d\" changingByte=\"9\" imageId=\"SLIDER_PYSTY\"/>",
                      row.name + 1, row.name, x, y, entry(page, number));
        break;
      case 16: case 17:
        std::snprintf(e, sizeof e,
                      "<knobcontrol type=\"ccKnob\" name=\"%s\" paramId=\"%s\" ccNumber=\"%d\" position=\"%d,%d\" "
                      "valueBounds=\"0,0,127\" imageId=\"IKNOBROTATERCONTROL_ID3\"/>",
                      row.name + 1, row.name, slot % 120, x, y);
        break;
      case 18:
        std::snprintf(e, sizeof e,
                      "<buttoncontrol type=\"ccButton\" name=\"%s\" paramId=\"%s\" ccNumber=\"%d\" position=\"%d,%d\" "
                      "valueBounds=\"0,0,127\" imageId=\"BUTTON_ONOFFSW_ID2\"/>",
                      row.name + 1, row.name, slot % 120, x, y);
        break;
      default:
        std::snprintf(e, sizeof e,
                      "<menucontrol type=\"ccMenu\" name=\"%s\" paramId=\"%s\" ccNumber=\"%d\" position=\"%d,%d,60\" "
                      "valueBounds=\"0,0,16\" valueList=\"list16\"/>",
                      row.name + 1, row.name, slot % 120, x, y);
        break;
    }
    perPart.push_back(e);
  }
  sysex << "</sysexlist>\n";

  panel << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<uiconfig>\n" << lists.str();
  panel << "  <background imageId=\"BG_ID_PLAIN\" position=\"0,0\"/>\n  <layer name=\"root\" id=\"0\">\n";
  // Rounds up, so five tabs hold every element. With 432 elements, perTab is 87, and the tabs get
  // 87, 87, 87, 87 and 84.
  const size_t perTab = (perPart.size() + 4) / 5;
  for (int tab = 0; tab < 5; ++tab) {
    panel << "    <layer name=\"tab" << tab << "\" id=\"" << tab << "\">\n";
    panel << "      <multilayer name=\"tab" << tab << "part\" create=\"" << kParts << "\">\n";
    panel << "        <layer name=\"zone\" id=\"10\">\n";
    for (size_t i = tab * perTab; i < std::min(perPart.size(), (tab + 1) * perTab); ++i) {
      panel << "          " << perPart[i] << "\n";
      // Counted kParts times, because the multilayer's create attribute makes 16 copies of each
      // line.
      d.elements += kParts;
    }
    panel << "        </layer>\n      </multilayer>\n    </layer>\n";
  }
  panel << "  </layer>\n";
  // The frame: displays, switches, selectors, the shared effect settings.
  const char* frame[] = {
      "<display paramId=\"kControlDisplayName\" bounds=\"400,5,300,14\" displaySize=\"1\"/>",
      "<display paramId=\"kControlDisplayValue\" bounds=\"400,20,300,14\" displaySize=\"2\"/>",
      "<display paramId=\"kControlDisplayCC\" bounds=\"400,35,300,14\" displaySize=\"0\"/>",
      "<dropMenu type=\"deviceSelection\" paramId=\"kDeviceOutSelection\" bounds=\"800,5,120,13\" inputDev=\"0\"/>",
      "<dropMenu type=\"deviceSelection\" paramId=\"kDeviceInSelection\" bounds=\"800,20,120,13\" inputDev=\"1\"/>",
      "<dropMenu type=\"nameSelection\" name=\"Rename\" paramId=\"kPatchRename\" bounds=\"10,5,80,13\" nameLen=\"10\"/>",
      "<dropMenu type=\"dropSelection\" name=\"Delay Type\" paramId=\"kMultiDelayType\" bounds=\"10,5,80,13\" "
      "valueBounds=\"0,0,4\" valueList=\"list4\"/>",
      "<radio name=\"Tab\" paramId=\"kMainTab\" position=\"5,540\" buttons=\"7\" imageId=\"BUTTON_TAB_TOPBAR_ID\"/>",
      "<multiFx type=\"Knob\" name=\"Delay Time\" paramId=\"kMultiDelayTime\" position=\"20,400\" "
      "valueBounds=\"0,0,127\" imageId=\"IKNOBROTATERCONTROL_ID3\"/>",
      "<multiFx type=\"Menu\" name=\"Reverb Type\" paramId=\"kMultiReverbType\" position=\"20,450,60,13\" "
      "valueBounds=\"0,0,4\" valueList=\"list4\" visible=\"1\"/>",
  };
  // Frame elements sit at top level and count once each.
  for (const char* e : frame) {
    panel << "  " << e << "\n";
    ++d.elements;
  }
  // Per-part strips that show at once (the mixer): 16 x 7 controls at top level with channels.
  for (int p = 0; p < kParts; ++p) {
    // 16 parts times 7 symbols give 112 controls. The paramId is "symbol+part" and the channel
    // runs 1 to 16. The CC number is 7 plus the sixth character mod 7: "kPartVolume" has 'V' (86),
    // and 86 % 7 = 2, so CC 9.
    for (const char* sym : {"kPartVolume", "kPartPan", "kPartDetune", "kPartMidiChannel", "kPartEnable",
                            "kPartPriority", "kPartOutput"}) {
      panel << "  <knobcontrol type=\"ccKnob\" name=\"" << sym + 1 << "\" paramId=\"" << sym << "+" << p
            << "\" channel=\"" << p + 1 << "\" ccNumber=\"" << 7 + (sym[5] % 7) << "\" position=\"" << 10 + p * 60
            << ",500\" valueBounds=\"0,0,127\" imageId=\"IKNOBROTATERCONTROL_ID3\"/>\n";
      ++d.elements;
    }
  }
  panel << "</uiconfig>\n";
  d.panel = panel.str();
  d.sysex = sysex.str();
  return d;
}

// Encrypts with Tea's configured key and writes the raw bytes. The GUI later reads these files
// from the same directory under the names main gives them.
void WriteTea(const fs::path& path, const std::string& text) {
  unsigned int key[4];
  Tea::configuredKey(key);
  const std::vector<unsigned char> bytes = Tea::encryptText(text, key);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// ru_maxrss is a high-water mark and never falls, so the reading taken after the runs includes
// everything the runs built.
long PeakKB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  // At least one run, so the sorted times are never empty. A non-numeric argument makes atoi
  // return 0, which becomes 1.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  // The process id keeps concurrent benchmark runs from sharing a directory.
  const fs::path dir = fs::temp_directory_path() / ("ravazed-bench-panel-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  WriteImages(dir);
  const Description d = Generate();
  WriteTea(dir / "uiconfig.tea", d.panel);
  WriteTea(dir / "sysex.tea", d.sysex);
  std::printf("description: %d elements built from %zu bytes of panel and %zu bytes of SysEx description\n",
              d.elements, d.panel.size(), d.sysex.size());

  // Taken after the description and images are generated, so the difference shows what the runs
  // added.
  const long before = PeakKB();
  std::vector<double> ms;
  size_t tableBytes = 0, messageBytes = 0, actions = 0, messages = 0, entries = 0;
  int controls = 0;
  for (int r = 0; r < runs; ++r) {
    // A new plug, GUI and manager for every run, so each readUIConfig starts from empty tables and
    // layers.
    auto plug = std::make_unique<BenchPlug>();
    auto gui = std::make_unique<IGraphics>(plug.get(), 1124, 567, 0);
    gui->SetResourceDir(dir.string());
    auto manager = std::make_unique<UIConfigManager>();
    // Only readUIConfig itself is timed, not the construction or the teardown.
    const auto t0 = std::chrono::steady_clock::now();
    manager->readUIConfig(gui.get(), plug.get(), nullptr, "");
    const auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    // The counts are taken from the first run only; later runs read the same files.
    if (r == 0) {
      tableBytes = manager->lookupTableBytes();
      messageBytes = manager->actionMessageBytes();
      actions = manager->actionCount();
      for (int i = 0; i < kParamCount; ++i)
        if (ControlAction* a = plug->GetParam(i)->mControlAction) messages += a->mSysExMessages.size();
      // Eight SysEx tables here and twelve CC tables below make the twenty tables the report
      // names.
      for (const SysExControlTable* t :
           {&manager->mSysexKnobTable, &manager->mSysexKnob2Table, &manager->mSysexKnob3Table, &manager->mSysexSliderTable,
            &manager->mSysexButtonTable, &manager->mSysexButton2Table, &manager->mSysexMenuTable, &manager->mSysexMenu2Table})
        entries += t->count();
      for (const CCControlTable* t :
           {&manager->mCCKnobTable, &manager->mCCKnob2Table, &manager->mCCKnob3Table, &manager->mDlyKnobTable,
            &manager->mRvbKnobTable, &manager->mCCSliderTable, &manager->mCCButtonTable, &manager->mCCButton2Table,
            &manager->mCCMenuTable, &manager->mCCMenu2Table, &manager->mDlyMenuTable, &manager->mRvbMenuTable})
        entries += t->count();
      // Counts controls recursively through nested sublayers. The total is the GUI's own controls
      // plus those in every layer tree.
      std::function<int(const ControlLayer*)> count = [&](const ControlLayer* l) {
        int n = int(l->mControls.size());
        for (const ControlLayer* s : l->mSubLayers) n += count(s);
        return n;
      };
      controls = gui->NControls();
      for (const ControlLayer* l : gui->mLayers) controls += count(l);
    }
    // The manager is released before the GUI it built into. The plug goes at the end of the loop
    // body.
    manager.reset();
    gui.reset();
  }
  // Sorting a copy keeps ms.front() as the first run's time, the one that includes image decoding.
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  std::printf("built: %d controls, %zu control actions with %zu SysEx messages, %zu lookup entries\n", controls,
              actions, messages, entries);
  std::printf("readUIConfig: median %.1f ms over %d runs (min %.1f, max %.1f; first run %.1f ms with image decoding)\n",
              sorted[sorted.size() / 2], runs, sorted.front(), sorted.back(), ms.front());
  std::printf("peak memory (ru_maxrss): %.1f MB (%.1f MB before the runs)\n", PeakKB() / 1024.0, before / 1024.0);
  std::printf("twenty lookup tables: %zu bytes (%.0f KB)\n", tableBytes, tableBytes / 1024.0);
  std::printf("actions' SysEx message lists: %zu bytes (%.2f MB)\n", messageBytes, messageBytes / 1048576.0);
  // The error_code overload reports a failed removal there instead of throwing.
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
