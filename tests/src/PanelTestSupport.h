#pragma once
// Fixtures for the panel configuration tests: a plug-in with the editor's 10,465 parameters, a GUI
// whose resource folder is a temporary folder, the panel's 151 images (written once per test
// program with small pictures and loaded into the process-wide bitmap cache, which is keyed by id),
// encrypted descriptions written by the tests, and the debug log read back.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ControlLayer.h"
#include "IControl.h"
#include "IGraphics.h"
#include "IKitBase.h"
#include "IParam.h"
#include "LogCapture.h"
#include "TempDir.h"
#include "TestPNG.h"
#include "UIConfigManager.h"
#include "UIConfigManagerInitParams.h"
#include "tea.h"

namespace paneltest {

constexpr int kParamCount = 10465;

// A plug-in with the editor's parameter count, all hidden from the host; it records the values
// pushed from the panel (every push) and the changes that reach its handler (changed values only).
class PanelTestPlug : public IKitBase {
 public:
  PanelTestPlug()
      : IKitBase(kParamCount, "2-2", 0, "Ravazed Editor", "", "Duzidiri", 0x1050E, 1, 2, 0, true, true, true,
                 kAPIAU) {
    initialize(0, kParamCount, "2-2", 0, "Ravazed Editor", "", "Duzidiri", 0x1050E, 1, 2, 0, true, true, true);
    addNonAutomateParamCount(kParamCount);
    // Port lists of their own, so that no test reaches the system's MIDI.
    mMidiOutPortNames = {kResetMidiDeviceName};
    mMidiInPortNames = {kResetMidiDeviceName};
  }
  void InformHostOfParamChange(int idx, double) override { pushes.push_back(idx); }
  void OnParamChange(int idx) override { changes.push_back(idx); }
  std::vector<int> pushes, changes;
};

// The size of the test picture of an image: 8 x 8 pixels per frame, frames stacked or side by
// side; two radio strips get the sizes the radio tests need.
inline void TestImageSize(const ImageRow& row, int* w, int* h) {
  if (row.id == 132) {  // BUTTON_TAB_TOPBAR_ID: frames stacked
    *w = 200;
    *h = 40;
    return;
  }
  if (row.id == 133) {  // BUTTON_TAB_SIDEBAR_ID: frames side by side
    *w = 80;
    *h = 120;
    return;
  }
  *w = row.horizontal && row.frames > 1 ? 8 * row.frames : 8;
  *h = row.horizontal && row.frames > 1 ? 8 : 8 * row.frames;
}

// Writes the 151 pictures once and loads them into the bitmap cache; later GUIs of the program
// find them there whatever their resource folder.
inline void EnsurePanelImages() {
  static bool done = [] {
    static testsupport::TempDir dir("ravazed-panel-img");
    for (const ImageRow& row : kImageRows) {
      int w = 0, h = 0;
      TestImageSize(row, &w, &h);
      std::vector<testpng::RGBA> pixels(size_t(w) * size_t(h));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          pixels[size_t(y) * size_t(w) + size_t(x)] = testpng::RGBA{uint8_t(x), uint8_t(y), uint8_t(row.id), 255};
      const std::string file = std::filesystem::path(row.file).filename().string();
      testpng::Write((dir.path() / file).string(), w, h, pixels);
    }
    IGraphics loader(nullptr, 8, 8, 0);
    loader.SetResourceDir(dir.path().string());
    for (const ImageRow& row : kImageRows) loader.LoadIBitmap(row.id, row.file, row.frames, false);
    return true;
  }();
  (void)done;
}

// The GUI of the tests: the panel's size, resources from a folder of the test.
class PanelGraphics : public IGraphics {
 public:
  PanelGraphics(IKitBase* plug, const std::string& resources) : IGraphics(plug, 1124, 567, 0) {
    SetResourceDir(resources);
  }
};

// Encrypts text with the key in force into dir/name.
inline void WriteTea(const std::filesystem::path& dir, const std::string& name, const std::string& text) {
  unsigned int key[4];
  Tea::configuredKey(key);
  const std::vector<unsigned char> bytes = Tea::encryptText(text, key);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The texts of the debug log's lines, without their time stamps.
inline std::vector<std::string> LogTexts(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> texts;
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find("\t ");
    texts.push_back(at == std::string::npos ? line : line.substr(at + 2));
  }
  return texts;
}

inline int CountContaining(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

// A test's whole set-up: resource folder, plug-in, GUI and manager with the debug log on.
struct PanelFixture {
  testsupport::TempDir dir{"ravazed-panel"};
  PanelTestPlug plug;
  PanelGraphics* gui;  // owned by the fixture (deleted after the manager)
  std::unique_ptr<UIConfigManager> manager;
  std::string logPath;

  PanelFixture() : gui(new PanelGraphics(&plug, "")) {
    EnsurePanelImages();
    gui->SetResourceDir(dir.path().string());
    logPath = (dir.path() / "Ravazed Editor LOG.txt").string();
    std::ofstream(logPath).close();
    manager = std::make_unique<UIConfigManager>();
    manager->mDebugLogEnabled = true;
    manager->mLogFilePath = logPath;
    // The factories need these before (or without) readUIConfig.
    manager->mGraphics = gui;
    manager->mPlug = &plug;
  }
  ~PanelFixture() {
    manager.reset();
    delete gui;
  }

  void WriteDescriptions(const std::string& uiconfig, const std::string& sysex) {
    if (!uiconfig.empty()) WriteTea(dir.path(), "uiconfig.tea", uiconfig);
    if (!sysex.empty()) WriteTea(dir.path(), "sysex.tea", sysex);
  }
  void Read() { manager->readUIConfig(gui, &plug, nullptr, "first line"); }
  std::vector<std::string> Log() const { return LogTexts(logPath); }
  ControlAction* Action(int index) { return plug.GetParam(index)->mControlAction; }
  IParam* Param(int index) { return plug.GetParam(index); }
  int Symbol(const char* name) { return FindParamSymbolRow(name)->index; }
};

}  // namespace paneltest
