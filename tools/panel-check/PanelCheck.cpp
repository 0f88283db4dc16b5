#include "PanelCheck.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <fcntl.h>
#include <unistd.h>

#include "ControlAction.h"
#include "ControlDisplay.h"
#include "ControlLayer.h"
#include "ICustomRadioButtonsControl.h"
#include "IControl.h"
#include "IGraphics.h"
#include "IParam.h"
#include "InProcessMidiBackend.h"
#include "KitBitmap.h"
#include "KitPNG.h"
#include "MIDIMessageManagerRandomizer.h"
#include "PanelBuild.h"
#include "PanelDevice.h"
#include "PlatformLog.h"
#include "Ravazed.h"
#include "TabSwitchFunctions.h"
#include "UIConfigManager.h"
#include "UIConfigManagerInitParams.h"

namespace panelcheck {

namespace {

namespace fs = std::filesystem;
using namespace RavazedParam;

constexpr int kPanelW = 1124, kPanelH = 567;
constexpr int kModels = 7, kTabs = 7, kParts = 16;
// Two captions keep at least this many pixels apart (two words' space: closer, they read as one),
// a caption and a control it does not label at least kControlGap.
constexpr int kCaptionGap = 6, kControlGap = 3;
// A label drawn by itself (a row number) lies within kLabelReach pixels of a control; a column
// heading has a control below it within kColumnReach (a matrix row or two may lie under covers).
constexpr int kLabelReach = 10, kColumnReach = 80;
// A control that takes clicks keeps at least this far from a cover of its row (a row's cover says
// the row's settings are not there; a control beside it reads as one of them).
constexpr int kCoverReach = 6;

// Sets an environment variable for the life of the object.
class Env {
 public:
  Env(const char* name, const std::string& value) : mName(name) {
    const char* old = std::getenv(name);
    mHad = old != nullptr;
    if (old) mOld = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~Env() {
    if (mHad) ::setenv(mName, mOld.c_str(), 1);
    else ::unsetenv(mName);
  }

 private:
  const char* mName;
  bool mHad = false;
  std::string mOld;
};

std::string Rect(const IRECT& r) {
  char b[64];
  std::snprintf(b, sizeof b, "(%d,%d %dx%d)", r.L, r.T, r.W(), r.H());
  return b;
}

const ParamSymbolRow* RowOf(int index) {
  for (const ParamSymbolRow& row : kParamSymbolRows)
    if (index >= row.index && index < row.index + row.count) return &row;
  return nullptr;
}

// "kFilter1Cutoff+3", or the plain symbol of a single parameter.
std::string NameOf(int index) {
  const ParamSymbolRow* row = RowOf(index);
  if (!row) return "parameter " + std::to_string(index);
  return row->count > 1 ? std::string(row->name) + "+" + std::to_string(index - row->index) : row->name;
}

int Index(const std::string& symbol) {
  const ParamSymbolRow* row = FindParamSymbolRow(symbol.c_str());
  return row ? row->index : -1;
}

class Checker {
 public:
  Checker(const Options& o, Report* r) : mOpt(o), mReport(r) {}

  void Run() {
    std::vector<panelsrc::Message> tableErrors;
    if (!mTables.Load(mOpt.device, mOpt.panelLists, &tableErrors)) {
      for (const auto& m : tableErrors) Error("device tables: " + m.ToString());
      return;
    }
    struct Done {
      Checker* c;
      ~Done() { c->Finish(); }
    } done{this};
    if (!Start()) return;
    mControls = ControlsByParam();
    LoadCaptionMap();
    CheckLog();
    CheckLayers();
    CheckLists();
    CheckImages();
    CheckElements();
    CheckFetched();
    CheckLookupCells();
    CheckStartValues();
    CheckSounds();
    CheckSettings();
    CheckRandomized();
    CheckValueTexts();
    CheckViews();
    CheckDescriptionSize();
    Finish();
  }

 private:
  void Error(const std::string& text) {
    if (mErrorsSeen.insert(text).second) mReport->errors.push_back(text);
  }
  void Count(const std::string& what, long long n) { mReport->counts.emplace_back(what, n); }

  // ---- Start-up ----

  bool Start() {
    std::error_code ec;
    mData = fs::temp_directory_path(ec) / ("ravazed-panel-check-" + std::to_string(::getpid()));
    fs::remove_all(mData, ec);
    fs::create_directories(mData, ec);
    std::ofstream(mData / "Ravazed Editor LOG.txt").close();  // the debug log is on while it exists
    platform::SetMidiBackend(&mMidi);
    mLogSinkOld = platform::SetLogSink([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mLogLock);
      mProblems.push_back(line);
    });
    // The debug log echoes every line to the standard output: kept out of the report.
    std::fflush(stdout);
    mStdout = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, 1);
      ::close(null);
    }
    Env data("RAVAZED_DATA_DIR", mData.string());
    Env resources("RAVAZED_RESOURCES", mOpt.resources);
    mPlug.reset(MakePlug());
    if (!mPlug || !mPlug->GetGUI() || !mPlug->mUIConfig) {
      Error("the editor could not be made");
      return false;
    }
    mGui = mPlug->GetGUI();
    mConfig = mPlug->mUIConfig.get();
    return true;
  }

  void Finish() {
    if (mFinished) return;
    mFinished = true;
    mPlug.reset();
    if (mStdout >= 0) {
      std::fflush(stdout);
      ::dup2(mStdout, 1);
      ::close(mStdout);
      mStdout = -1;
    }
    platform::SetLogSink(mLogSinkOld);
    platform::SetMidiBackend(nullptr);
    std::error_code ec;
    fs::remove_all(mData, ec);
  }

  // ---- The debug log and the problems the panel build reported ----

  void CheckLog() {
    std::ifstream in(mData / "Ravazed Editor LOG.txt");
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
      ++lines;
      if (line.find("NOT FOUND!") != std::string::npos || line.find("ALREADY EXISTS!") != std::string::npos)
        Error("debug log: " + line.substr(line.find("\t ") == std::string::npos ? 0 : line.find("\t ") + 2));
    }
    Count("debug log lines", lines);
    std::lock_guard<std::mutex> lock(mLogLock);
    for (const std::string& p : mProblems)
      if (p.compare(0, 5, "MIDI ") != 0) Error("while the panel was built: " + p);
    mProblems.clear();
  }

  // ---- Layers and the main-tab tree ----

  void CheckLayers() {
    for (const std::string& name : panelbuild::LookedUpLayerNames())
      if (!mConfig->layer(name)) Error("layer \"" + name + "\", which the editor looks up, is missing");
    ControlLayer* root = mPlug->mRootLayer;
    if (!root) return;
    if (root->mSubLayers.size() != size_t(kTabs)) Error("\"root\" holds " + std::to_string(root->mSubLayers.size()) + " tab layers, not 7");
    for (size_t t = 0; t < root->mSubLayers.size(); ++t) {
      ControlLayer* tab = root->mSubLayers[t];
      if (tab->mId != int(t)) Error("tab layer \"" + tab->mName + "\" in position " + std::to_string(t) + " has id " + std::to_string(tab->mId));
      if (t < 2) continue;
      if (tab->mSubLayers.size() != size_t(kParts)) {
        Error("tab layer \"" + tab->mName + "\" holds " + std::to_string(tab->mSubLayers.size()) + " part layers, not 16");
        continue;
      }
      for (int p = 0; p < kParts; ++p)
        if (tab->mSubLayers[size_t(p)]->mId != p) Error("tab layer \"" + tab->mName + "\": the part layer in position " + std::to_string(p) + " has id " + std::to_string(tab->mSubLayers[size_t(p)]->mId));
    }
    int layers = 0;
    Walk([&](ControlLayer*, int) { ++layers; }, nullptr);
    Count("layers", layers);
  }

  // Visits every layer (with its depth) and every control (with whether it is shown: its own
  // flag and every layer above it).
  void Walk(const std::function<void(ControlLayer*, int)>& onLayer,
            const std::function<void(IControl*, bool shown, ControlLayer* layer)>& onControl) {
    for (int i = 1; i < mGui->NControls(); ++i)
      if (onControl) onControl(mGui->GetControl(i), !mGui->GetControl(i)->IsHidden(), nullptr);
    std::function<void(ControlLayer*, int, bool)> visit = [&](ControlLayer* l, int depth, bool shown) {
      const bool here = shown && l->mVisible;
      if (onLayer) onLayer(l, depth);
      if (onControl)
        for (IControl* c : l->mControls) onControl(c, here && !c->IsHidden(), l);
      for (ControlLayer* s : l->mSubLayers) visit(s, depth + 1, here);
    };
    for (ControlLayer* l : mGui->mLayers) visit(l, 0, true);
  }

  // ---- Value lists ----

  void CheckLists() {
    const auto& lists = mTables.Lists();
    size_t device = 0;
    for (size_t i = 0; i < lists.size(); ++i) {
      const auto& l = lists[i];
      const std::vector<std::string>& got = mConfig->valueList(l.name);
      if (got.size() != l.texts.size())
        Error("value list " + l.name + " has " + std::to_string(got.size()) + " entries in the editor, " +
              std::to_string(l.texts.size()) + " in its table");
      else if (i < mTables.DeviceListCount())
        ++device;
    }
    Count("device value lists with their lengths", long(device));
    Count("value lists", long(mConfig->mValueLists.size()));
  }

  // ---- Images ----

  void CheckImages() {
    long long decoded = 0;
    int good = 0;
    for (const ImageRow& row : kImageRows) {
      const fs::path file = fs::path(mOpt.resources) / "img" / fs::path(row.file).filename();
      std::unique_ptr<KitMemBitmap> bitmap(KitLoadPNG(file.string().c_str()));
      if (!bitmap) {
        Error("image " + std::string(row.name) + " (" + file.filename().string() + ") does not decode");
        continue;
      }
      const int w = bitmap->getWidth(), h = bitmap->getHeight();
      const bool sideBySide = row.horizontal && row.frames > 1;
      if (w <= 0 || h <= 0 || (sideBySide ? w : h) % row.frames != 0) {
        Error("image " + std::string(row.name) + " is " + std::to_string(w) + " x " + std::to_string(h) + ": " +
              std::to_string(row.frames) + " frames do not divide it");
        continue;
      }
      decoded += 4ll * w * h;
      ++good;
    }
    Count("images decoded", good);
    Count("decoded image bytes", decoded);
    Walk(nullptr, [&](IControl* c, bool, ControlLayer*) {
      auto* radio = dynamic_cast<IRadioButtonsControl*>(c);
      if (!radio || radio->NButtons() <= 0) return;
      const IRECT& r = *c->GetRECT();
      const int n = radio->NButtons();
      const bool row = r.W() >= r.H();
      if ((row ? r.W() : r.H()) % n != 0)
        Error("the radio strip of " + NameOf(c->ParamIdx()) + " is " + Rect(r) + ": its " + std::to_string(n) +
              " buttons do not divide it");
    });
  }

  // ---- One control per element ----

  // The controls an element of the panel tree makes, copies included.
  static long ElementControls(const tinyxml2::XMLElement* e, long copies) {
    static const std::set<std::string> kLayers = {"layer", "fxlayer", "multifxlayer", "envelopelayer", "oscillator1layer",
                                                  "oscillator2layer", "osccommonlayer", "virusmodellayer", "rvblayer",
                                                  "modlayer", "banklayer"};
    long n = 0;
    for (; e; e = e->NextSiblingElement()) {
      const std::string name = e->Name();
      if (name == "valueLists") continue;
      if (kLayers.count(name)) {
        n += ElementControls(e->FirstChildElement(), copies);
      } else if (name == "multilayer") {
        n += ElementControls(e->FirstChildElement(), copies * e->IntAttribute("create"));
      } else {
        n += copies;
      }
    }
    return n;
  }

  void CheckElements() {
    std::ifstream in(fs::path(mOpt.resources) / "uiconfig.tea", std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    mConfig->decrypt(data.data(), int(data.size()), text);
    tinyxml2::XMLDocument doc;
    if (doc.Parse(text.c_str()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) {
      Error("uiconfig.tea does not decrypt to a description");
      return;
    }
    const long elements = ElementControls(doc.RootElement()->FirstChildElement(), 1);
    // The editor's own controls: the six library menus, the processing overlay and its cancel button.
    static const std::set<std::string> kOwn = {"LeftPatchPopupMenu", "RightPatchPopupMenu", "LeftPerformancePopupMenu",
                                               "RightPerformancePopupMenu", "BANKEDITMENU", "PROGRESS"};
    long controls = 0;
    Walk(nullptr, [&](IControl*, bool, ControlLayer* layer) {
      if (!layer || !kOwn.count(layer->mName)) ++controls;
    });
    if (controls != elements)
      Error("the description's elements make " + std::to_string(elements) + " controls, the editor built " +
            std::to_string(controls));
    Count("controls", controls);
    long params = 0;
    Walk(nullptr, [&](IControl* c, bool, ControlLayer*) {
      if (c->ParamIdx() >= 0) ++params;
    });
    Count("parameter controls", params);
    Count("control actions", long(mConfig->actionCount()));
    Count("SysEx templates", long(mConfig->mSysExValues.size()));
  }

  // ---- The controls the editor fetches or sets ----

  IControl* ControlOf(int param) {
    IParam* p = mPlug->GetParam(param);
    ControlAction* a = p ? p->mControlAction : nullptr;
    return a && !a->mControls.empty() ? a->mControls.front() : nullptr;
  }

  void CheckFetched() {
    std::vector<int> params = {kDatatype, kDiscardBankData, kMultiSettings, kPatchSelectionListUpper,
                               kPatchSelectionListLower, kDeviceOutSelection, kDeviceInSelection, kPatchRename,
                               kControlDisplayModel, kControlDisplayName, kControlDisplayValue, kControlDisplayCateg1,
                               kControlDisplayCateg2, kControlDisplayPatch, kControlDisplayCC, kControlDisplayDelay,
                               kControlDisplayMIDIOutDelay, kOverrideTempo, kOverrideSettings, kProgramRx, kVirusModel,
                               kQuickTab, kMainTab, kUserInterfaceSize, kLibSyncTimer, kSendMIDIClockPointer,
                               kSendMIDIClockInfo};
    for (int p = 0; p < kParts; ++p) params.push_back(kPartMidiChannel + p);
    for (int i = kMIDIFilterDAWCCPassThrough; i <= kMIDIFilterToDAWBuffer; ++i) params.push_back(i);
    for (int i : params)
      if (!ControlOf(i)) Error("the editor fetches or sets the control of " + NameOf(i) + ", which the panel lacks");
    if (!mPlug->mLibrarianView) Error("the panel has no librarian slot view");
    Count("controls the editor fetches or sets", long(params.size()));
  }

  // ---- Lookup cells: the control found at a parameter's address is that parameter's ----

  void CheckLookupCells() {
    long cells = 0;
    for (int i = 0; i < mPlug->NParams(); ++i) {
      ControlAction* a = mPlug->GetParam(i)->mControlAction;
      if (!a) continue;
      for (IControl* c : a->mControls) {
        if (c->ParamIdx() != i) continue;  // a display bound to the parameter
        const bool fader = dynamic_cast<IFaderControl*>(c) != nullptr;
        std::string type;
        switch (a->mActionType) {
          case kCCMenu: type = "ccMenu"; break;
          case kCCContinuous: type = fader ? "ccSliderVer" : "ccKnob"; break;
          case kCCButton: type = "ccButton"; break;
          case kSysExMenu: type = "seMenu"; break;
          case kSysExButton: type = "seButton"; break;
          case kSysExContinuous: type = fader ? "seSliderVer" : "seKnob"; break;
          default: continue;
        }
        IControl* found = nullptr;
        std::string where;
        if (type[0] == 's') {
          if (a->mSysExMessages.empty()) {
            Error(NameOf(i) + " sends SysEx but has no message");
            continue;
          }
          const SysExTemplate m = a->mSysExMessages.message(0);
          SysExControlTable* table = mConfig->sysexTableFor(type, i);
          found = table ? table->lookup(m[6], m[5], m[7]) : nullptr;
          char b[64];
          std::snprintf(b, sizeof b, "part %d page %02X number %d", m[6], m[5], m[7]);
          where = b;
        } else {
          CCControlTable* table = mConfig->ccTableFor(type, i, a->mPart);
          found = table ? table->lookup(a->mPart + 1, a->mCCNumber) : nullptr;
          where = "row " + std::to_string(a->mPart + 1) + " controller " + std::to_string(a->mCCNumber);
        }
        ++cells;
        if (!found) Error(NameOf(i) + " (" + type + ") is not found at its address, " + where);
        else if (found->ParamIdx() != i)
          Error("the lookup cell of " + NameOf(i) + " (" + type + ", " + where + ") holds " + NameOf(found->ParamIdx()));
        if (!a->mTIAddress) continue;
        // Its TI address, in the same table.
        IControl* foundTI = nullptr;
        if (type[0] == 's') {
          const SysExTemplate m = a->mSysExMessagesTI.message(0);
          SysExControlTable* table = mConfig->sysexTableFor(type, i);
          if (m.size() > 7 && table) foundTI = table->lookup(m[6], m[5], m[7]);
        } else {
          CCControlTable* table = mConfig->ccTableFor(type, i, a->mPart);
          if (table) foundTI = table->lookup(a->mPart + 1, a->mCCNumberTI);
        }
        ++cells;
        if (!foundTI || foundTI->ParamIdx() != i) Error(NameOf(i) + " (" + type + ") is not found at its TI address");
      }
    }
    Count("lookup registrations checked", cells);
  }

  // ---- Start values ----

  // What the editor writes into parameters of its own: the range of each must hold every value
  // written (a value outside is clamped, so the editor would read back another one).
  struct Written {
    const char* symbol;
    int lo, hi;
    const char* what;
  };
  static constexpr Written kWritten[] = {
      {"kVirusModel", 0, 6, "the models 0 to 6 (3 at start-up)"},
      {"kLibSyncTimer", 0, 3, "200, 300, 400 and 600 ms (1 for a classic model, 3 for a TI)"},
      {"kQuickTab", 0, 15, "the 16 parts"},
      {"kMainTab", 0, 6, "the 7 tabs"},
      {"kUserInterfaceSize", 0, 2, "small, normal, large"},
      {"kOverrideTempo", 0, 1, "on at start-up"},
      {"kOverrideSettings", 0, 1, "on at start-up"},
      {"kProgramRx", 0, 1, "on at start-up"},
      {"kDatatype", 0, 1, "singles and multis"},
      {"kMultiSettings", 0, 1, "the mixer or the settings"},
      {"kBankEditUnsaved", 0, 1, "a bank edited"},
      {"kDiscardBankData", 0, 1, "discard off after an edit"},
      {"kDeviceID", 0, 15, "the header's device ID"},
      {"kDeviceID_old", 0, 15, "the device ID before a change"},
      {"kMIDIFilterDAWCCPassThrough", 0, 1, "the MIDI filter switches"},
      {"kSendMIDIClockInfo", 0, 1, "a switch"},
      {"kSendMIDIClockPointer", 0, 1, "a switch"},
      {"kCurrentOpenPerfBankL", 0, 16383, "an open multi bank"},
      {"kCurrentOpenPerfBankR", 0, 16383, "an open multi bank"},
  };
  // The same per part: the single dump's raw bytes, the layout flags and the controllers.
  static constexpr Written kWrittenPerPart[] = {
      {"kMDB0", 0, 127, "a dump byte"},          {"kMDB116", 0, 127, "a dump byte"},
      {"kTIosDefine", 0, 127, "a layout byte"},  {"kDefineTIOS", 0, 1, "the layout flag"},
      {"kModWheel", 0, 127, "a controller"},     {"kContr16", 0, 127, "a controller"},
      {"kCurrentOpenPatchBankL", 0, 16383, "an open bank"},
      {"kCurrentOpenPatchBankR", 0, 16383, "an open bank"},
  };

  void CheckHolds(int index, int lo, int hi, const std::string& what) {
    const IParam* p = mPlug->GetParam(index);
    if (p->mMin > lo || p->mMax < hi)
      Error(NameOf(index) + " has the range " + std::to_string(int(p->mMin)) + ".." + std::to_string(int(p->mMax)) +
            ", which cannot hold " + std::to_string(lo) + ".." + std::to_string(hi) + " (" + what + ")");
  }

  void CheckStartValues() {
    const double model = mPlug->GetParam(kVirusModel)->mValue;
    if (model != 3.0 || mPlug->mVirusModel != 3)
      Error("the model is " + std::to_string(model) + " after start-up, not 3 (the range of kVirusModel must hold it)");
    long n = 0;
    for (const Written& w : kWritten) {
      const int i = Index(w.symbol);
      if (i < 0) Error(std::string("no parameter ") + w.symbol);
      else CheckHolds(i, w.lo, w.hi, w.what), ++n;
    }
    for (int i = kMIDIFilterDAWCCPassThrough; i <= kMIDIFilterToDAWBuffer; ++i) CheckHolds(i, 0, 1, "a switch"), ++n;
    for (const Written& w : kWrittenPerPart)
      for (int part = 0; part < kParts; ++part) CheckHolds(Index(w.symbol) + part, w.lo, w.hi, w.what), ++n;
    // The multi's tempo takes the parts' tempo.
    const IParam* tempo = mPlug->GetParam(Index("kTempoClassic"));
    CheckHolds(Index("kGlobalTempo"), int(tempo->mMin), int(tempo->mMax), "the parts' tempo");
    Count("ranges of values the editor writes", n + 1);
  }

  // ---- Sound parameters: range and address ----

  // Every control bound to a parameter (also those that make no action), by parameter.
  std::map<int, std::vector<IControl*>> ControlsByParam() {
    std::map<int, std::vector<IControl*>> out;
    Walk(nullptr, [&](IControl* c, bool, ControlLayer*) {
      if (c->ParamIdx() >= 0) out[c->ParamIdx()].push_back(c);
    });
    return out;
  }

  void CheckRange(int index, int min, int max, const std::string& why) {
    const IParam* p = mPlug->GetParam(index);
    if (p->mMin != min || p->mMax != max)
      Error(NameOf(index) + " has the range " + std::to_string(int(p->mMin)) + ".." + std::to_string(int(p->mMax)) +
            ", " + why + " " + std::to_string(min) + ".." + std::to_string(max));
  }

  void CheckSounds() {
    const auto& controls = mControls;
    long bound = 0;
    for (const panelsrc::SoundRow& row : mTables.Sounds()) {
      const int base = Index(row.symbol);
      const ParamSymbolRow* sym = FindParamSymbolRow(row.symbol.c_str());
      if (base < 0 || !sym) {
        Error("ranges.tsv names " + row.symbol + ", which the editor does not know");
        continue;
      }
      panelsrc::SoundPlace place;
      place.inPartCopy = sym->count > 1;
      panelsrc::SoundBinding b;
      std::string why;
      const bool raw = row.rule == "raw dump byte";
      if (!raw && !panelsrc::SoundRule(mTables, row.symbol, place, &b, &why)) {
        Error(row.symbol + ": " + why);
        continue;
      }
      for (int p = 0; p < sym->count; ++p) {
        const int i = base + p;
        if (!controls.count(i)) {
          Error(NameOf(i) + " (ranges.tsv) has no control");
          continue;
        }
        ++bound;
        if (raw) {
          CheckRange(i, 0, 127, "a raw dump byte keeps any byte:");
          continue;
        }
        if (b.kind == panelsrc::SoundBinding::kMenu) CheckRange(i, 0, b.max - b.min - 1, "its value list gives");
        else CheckRange(i, b.min, b.max, "its device range is");
        CheckAddress(i, p, b, sym->count > 1);
      }
    }
    Count("sound parameters bound (all parts)", bound);
  }

  // The control action of a bound sound parameter sends at the device address its rule gives.
  void CheckAddress(int index, int part, const panelsrc::SoundBinding& b, bool perPart) {
    ControlAction* a = mPlug->GetParam(index)->mControlAction;
    if (b.type.empty()) {
      if (a && a->mActionType != kNoMidi) Error(NameOf(index) + " has no device address but sends MIDI");
      return;
    }
    if (!a) {
      Error(NameOf(index) + " sends nothing; its address is " + b.type);
      return;
    }
    if (b.ccNumber >= 0) {
      if ((a->mActionType != kCCContinuous && a->mActionType != kCCMenu && a->mActionType != kCCButton) ||
          a->mCCNumber != b.ccNumber || (perPart && a->mPart != part))
        Error(NameOf(index) + " does not send controller " + std::to_string(b.ccNumber) + " of its part");
      CheckTIAddress(index, part, b, perPart);
      return;
    }
    if (a->mSysExMessages.empty() || a->mSysExMessages[0].size() < 9) {
      Error(NameOf(index) + " sends no SysEx; its address is page " + std::to_string(b.page));
      return;
    }
    const SysExTemplate m = a->mSysExMessages.message(0);
    if (m[5] != b.page || m[7] != b.number || m[6] != (perPart ? part : 0))
      Error(NameOf(index) + " sends page " + std::to_string(m[5]) + " part " + std::to_string(m[6]) + " number " +
            std::to_string(m[7]) + ", not its address");
    CheckTIAddress(index, part, b, perPart);
  }

  // The TI address the rule gives (where the TI models' differs), and none where it gives none.
  void CheckTIAddress(int index, int part, const panelsrc::SoundBinding& b, bool perPart) {
    const ControlAction* a = mPlug->GetParam(index)->mControlAction;
    const bool wanted = b.tiCC >= 0 || b.tiPage >= 0;
    if (a->mTIAddress != wanted) {
      Error(NameOf(index) + (wanted ? " has no TI address; the TI models' is " + b.ti.ToString()
                                    : " has a TI address, though both families address it alike"));
      return;
    }
    if (!wanted) return;
    if (b.tiCC >= 0 && a->mCCNumberTI != b.tiCC)
      Error(NameOf(index) + " sends controller " + std::to_string(a->mCCNumberTI) + " on the TI models, not " +
            std::to_string(b.tiCC));
    if (b.tiPage >= 0) {
      const SysExTemplate m = a->mSysExMessagesTI.message(0);
      if (m.size() < 9 || m[5] != b.tiPage || m[7] != b.tiNumber || m[6] != (perPart ? part : 0))
        Error(NameOf(index) + " does not send its TI address " + b.ti.ToString());
    }
  }

  // ---- Multi and global settings ----

  void CheckSettings() {
    const auto& controls = mControls;
    static const char* const kSettings[] = {
        "kPartMidiChannel", "kPartNoteLow", "kPartNoteHigh", "kPartDetune", "kPartVolume", "kPartMidiVolInit",
        "kPartOutput", "kEffectSend", "kPartPan", "kPartEnable", "kPartReceiveVol", "kTIPartMidiVolRx",
        "kPartHoldPdlEnable", "kPartPriority", "kPartProgChange", "kMultiName", "kGlobalTempo", "kTempoClassic",
        "kTempoTI", "kOverrideTempo", "kMultiDelayType", "kMultiDelayTime", "kMultiDelayFeedback", "kMultiDelayRate",
        "kMultiDelayDepth", "kMultiDelayWaveform", "kEffectsOutput", "kMultiDelayClock", "kMultiDelayColor",
        "kMultiReverbPreDelay", "kMultiReverbDecay", "kMultiReverbType", "kMultiReverbDamping", "kMultiReverbClock",
        "kMultiReverbColor", "kMultiReverbFeedback", "kCopyDelay", "kDeviceID", "kKbdLocal", "kKdbMode",
        "kKbdAssignModwheel", "kKbdAssignPedal1", "kKbdAssignPedal2", "kKbdAftertouchSens", "kProgramRx", "kVolumeRx",
        "kMasterTune", "kArpMIDIout", "kClockSource", "kKnobMode", "kMIDIDestination", "kGlobalMIDIch", "kLedMode",
        "kGlobalMasterVolume", "kArpOnOffSW", "kSystemDelayEnable"};
    long n = 0;
    for (const char* s : kSettings) {
      const ParamSymbolRow* sym = FindParamSymbolRow(s);
      if (!sym) continue;
      const panelsrc::SettingRow* row = mTables.Setting(s);
      for (int p = 0; p < sym->count; ++p) {
        const int i = sym->index + p;
        if (!controls.count(i)) {
          Error(NameOf(i) + " (a multi or global setting) has no control");
          continue;
        }
        ++n;
        if (!row || row->rule.compare(0, 4, "text") == 0) continue;
        const IParam* param = mPlug->GetParam(i);
        // A two-state setting is a button (0 and 1), whatever byte the device keeps for it.
        const int max = panelsrc::IsTwoStateRule(row->rule) ? 1 : row->dump == "global" ? row->classicMax : row->max;
        if (param->mMin > row->min || param->mMax < max)
          Error(NameOf(i) + " has the range " + std::to_string(int(param->mMin)) + ".." + std::to_string(int(param->mMax)) +
                ", which does not hold " + std::to_string(row->min) + ".." + std::to_string(max));
      }
    }
    Count("multi and global settings bound", n);
  }

  // ---- Randomized parameters ----

  void CheckRandomized() {
    // The randomizer's own slot table: every parameter it writes (a per-part block for all 16
    // parts, a shared delay parameter or the one second-output balance once) must have a control with a range, and a maximum of 1
    // or more; its reduction steps by the maximum (by 2 for a maximum of 1).
    std::set<int> targets;  // parameter bases (per-part blocks) and plain parameters
    long n = 0;
    for (const Randomizer::Section& section : Randomizer::sections())
      for (const Randomizer::Target& t : section.targets) {
        targets.insert(t.index);
        const ParamSymbolRow* row = RowOf(t.index);
        const int parts = t.shared || !row || row->count == 1 ? 1 : kParts;  // kSecondaryOutBal: one
        for (int p = 0; p < parts; ++p) {
          const int i = t.index + p;
          ++n;
          const IParam* param = mPlug->GetParam(i);
          if (mControls.find(i) == mControls.end())
            Error(NameOf(i) + " (randomized) has no control");
          else if (std::trunc(param->mMax) < 1)
            Error(NameOf(i) + " has a maximum below 1; the randomizer's reduction would never end");
          else if (param->mMax <= param->mMin)
            Error(NameOf(i) + " (randomized) has the range " + std::to_string(int(param->mMin)) + ".." +
                  std::to_string(int(param->mMax)));
        }
      }
    Count("parameters the randomizer writes", long(targets.size()));
    Count("randomized values with their range (all parts)", n);
  }

  // ---- Value texts: every list the value display reads covers its parameter's range ----

  void CheckValueTexts() {
    long n = 0;
    for (const auto& [i, controls] : mControls) {
      IParam* p = mPlug->GetParam(i);
      if (p->mMax - p->mMin > 200) continue;  // the bank indices
      for (int v = int(p->mMin); v <= int(p->mMax); ++v) {
        const ControlDisplay::Texts t = ControlDisplay::format(mPlug.get(), i, v, false);
        if (!t.shown || !t.line2Written) break;
        const std::string tail = " [" + std::to_string(v) + "]";
        if (t.line2 == tail || t.line2.empty()) {
          Error(NameOf(i) + " at " + std::to_string(v) + " shows no value text (its list ends early)");
          break;
        }
      }
      ++n;
    }
    Count("parameters whose value texts were checked", n);
  }

  // ---- Views: zones per mode value, parameter controls inside the panel and apart ----

  void ShowView(int tab, int model, int part) {
    mPlug->GetParam(kVirusModel)->mValue = model;
    mPlug->mVirusModel = model;
    mPlug->GetParam(kQuickTab)->mValue = part;
    mPlug->mEditedPart = part;
    mPlug->GetParam(kMainTab)->mValue = tab;
    TabSwitchFunctions::mainTabSwitch(mPlug.get(), kMainTab, tab, model, part);
  }

  // The multi's settings view, or its mixer view again, as the view switch gives them (on a TI model
  // the classic zones are grayed).
  void ShowMultiSettings(bool on) {
    mPlug->GetParam(kMultiSettings)->mValue = on ? 1 : 0;
    mPlug->OnParamChange(kMultiSettings);
  }

  // One zone of each section of the part layer shown (the steps of the user pattern all or none).
  void CheckZones(const std::string& view, int tab, int part, int model, int patternZero) {
    ControlLayer* root = mPlug->mRootLayer;
    if (!root || tab >= int(root->mSubLayers.size()) || tab < 2) return;
    ControlLayer* tabLayer = root->mSubLayers[size_t(tab)];
    if (part >= int(tabLayer->mSubLayers.size())) return;
    ControlLayer* partLayer = tabLayer->mSubLayers[size_t(part)];
    if (!partLayer->mVisible) Error(view + ": the part layer is not shown");
    std::map<int, int> shown, present;
    int steps = 0, stepsShown = 0;
    for (ControlLayer* z : partLayer->mSubLayers) {
      if (z->mId >= 120) {
        ++steps;
        if (z->mVisible) ++stepsShown;
        continue;
      }
      present[z->mId / 10] += 1;
      if (z->mVisible) shown[z->mId / 10] += 1;
    }
    for (const auto& [group, count] : present)
      if (shown[group] != 1)
        Error(view + ": " + std::to_string(shown[group]) + " zones of the section " + std::to_string(group * 10) +
              " are shown, not one");
    if (steps) {
      const bool wanted = model >= 5 && patternZero;
      if (stepsShown != (wanted ? steps : 0))
        Error(view + ": " + std::to_string(stepsShown) + " of the " + std::to_string(steps) + " step zones are shown");
    }
  }

  // The parameter controls shown lie inside the panel and do not overlap.
  void CheckOverlaps(const std::string& view) {
    std::vector<IControl*> shown;
    Walk(nullptr, [&](IControl* c, bool visible, ControlLayer*) {
      if (visible && c->ParamIdx() >= 0 && c->ParamIdx() != kLibrarianArea) shown.push_back(c);
    });
    std::string signature;
    for (IControl* c : shown) signature += std::to_string(reinterpret_cast<uintptr_t>(c)) + ",";
    if (!mViewsSeen.insert(signature).second) return;
    ++mViewsChecked;
    mMostShown = std::max(mMostShown, long(shown.size()));
    for (size_t a = 0; a < shown.size(); ++a) {
      const IRECT& r = *shown[a]->GetRECT();
      if (r.L < 0 || r.T < 0 || r.R > kPanelW || r.B > kPanelH || r.W() <= 0 || r.H() <= 0)
        Error(view + ": " + NameOf(shown[a]->ParamIdx()) + " at " + Rect(r) + " lies outside the panel");
      for (size_t b = a + 1; b < shown.size(); ++b) {
        const IRECT& s = *shown[b]->GetRECT();
        if (r.L < s.R && s.L < r.R && r.T < s.B && s.T < r.B)
          Error(view + ": " + NameOf(shown[a]->ParamIdx()) + " " + Rect(r) + " overlaps " + NameOf(shown[b]->ParamIdx()) +
                " " + Rect(s));
      }
    }
  }

  // The control that sets a value is never grayed by that value: a grayed control takes no click,
  // and the value could not be changed back.
  void CheckNotGrayed(const std::string& view, int param, const std::string& what) {
    const auto it = mControls.find(param);
    if (it == mControls.end()) return;
    for (IControl* c : it->second)
      if (c->ParamIdx() == param && c->IsGrayed())
        Error(view + ": " + what + " is grayed, so it takes no click to change it back");
  }

  struct Mode {
    int tab;
    const char* symbol;
  };

  void CheckViews() {
    static const Mode kModes[] = {
        {2, "kOsc1Mode"},        {2, "kOsc2Mode"},       {2, "kEnvelopeView"},     {2, "kOscComPage"},
        {2, "kOscillator3Waveform"}, {4, "kChorusMode"}, {4, "kCharacterMode"},    {4, "kInputFollowerMode"},
        {4, "kSendType"},        {4, "kTIDelayMode"},    {4, "kDistPage"},         {5, "kTIRvbType"},
        {5, "kTIRvbMode"},       {5, "kFilterBType"},    {5, "kVocMode"},          {6, "kArpPattern"},
        {6, "kTIPtrnLength"}};
    std::vector<int> models = mOpt.models;
    if (models.empty())
      for (int model = 0; model < kModels; ++model) models.push_back(model);
    for (int model : models) {
      if (model < 0 || model >= kModels) continue;
      const std::string m = "model " + std::to_string(model);
      for (int tab = 0; tab < kTabs; ++tab) {
        const std::string view = m + ", tab " + std::to_string(tab);
        ShowView(tab, model, 0);
        CheckZones(view, tab, 0, model, int(mPlug->GetParam(Index("kArpPattern"))->mValue) == 0);
        CheckView(view, model);
        if (tab == 0) {
          ShowMultiSettings(true);
          CheckView(view + ", settings", model);
          ShowMultiSettings(false);
        }
        for (const Mode& mode : kModes) {
          if (mode.tab != tab) continue;
          const int base = Index(mode.symbol);
          IParam* p = mPlug->GetParam(base);
          const double keep = p->mValue;
          // A mode parameter the family lacks keeps its value there: the other values' views are
          // checked for their zones and overlaps only.
          const panelsrc::SoundBinding* modeBinding = BindingOf(base);
          const bool familyHasMode = !modeBinding || (model >= 5 ? modeBinding->ti : modeBinding->classic).Present();
          for (int v = int(p->mMin); v <= int(p->mMax); ++v) {
            for (int part : {0, kParts - 1}) {
              IParam* pp = mPlug->GetParam(base + part);
              const double keepPart = pp->mValue;
              pp->mValue = v;
              ShowView(tab, model, part);
              const std::string pv = view + ", part " + std::to_string(part + 1) + ", " + mode.symbol + " " + std::to_string(v);
              CheckZones(pv, tab, part, model, int(mPlug->GetParam(Index("kArpPattern") + part)->mValue) == 0);
              if (part == 0) CheckView(pv, model, familyHasMode || v == int(keep));
              CheckNotGrayed(pv, base + part, mode.symbol);
              pp->mValue = keepPart;
            }
          }
          p->mValue = keep;
        }
      }
    }
    // A step switched off grays its step; its switch must still take the click that turns it on.
    for (int model : models) {
      if (model < 5 || model >= kModels) continue;
      const int first = Index("kTIPtrnStepOnOff01");
      for (int k = 0; k < 32; ++k) mPlug->GetParam(first + 16 * k)->mValue = 0;
      ShowView(6, model, 0);
      for (int k = 0; k < 32; ++k)
        CheckNotGrayed("model " + std::to_string(model) + ", tab 6, every step off", first + 16 * k,
                       "the switch of step " + std::to_string(k + 1));
    }
    ShowView(0, 3, 0);
    Count("distinct views checked for overlaps", mViewsChecked);
    Count("most parameter controls shown at once", mMostShown);
    Count("controls checked at their family's address (control and family)", long(mAddressChecked.size()));
    if (mHaveCaptions) Count("captions checked (caption and view)", mCaptionsChecked);
  }

  // One view: the parameter controls apart, each control a click reaches at its family's address,
  // the captions apart and each over what it labels. A view already seen (the same controls shown
  // on the same family) is not checked again.
  void CheckView(const std::string& view, int model, bool reachable = true) {
    CheckOverlaps(view);
    if (!reachable) return;  // a mode value the family never sets: only the layout above
    std::vector<Painted> painted = PaintedNow();
    std::string signature = model >= 5 ? "TI:" : "classic:";
    for (const Painted& p : painted)
      signature += std::to_string(reinterpret_cast<uintptr_t>(p.control)) + (p.control->IsGrayed() ? "g," : ",");
    if (!mFullViewsSeen.insert(signature).second) return;
    CheckFamilyAddresses(view, model, painted);
    std::vector<Box> boxes;
    if (mHaveCaptions) CheckCaptions(view, painted, &boxes);
    CheckGrayedGround(view, painted);
    CheckCovers(view, painted, boxes);
  }

  // ---- Every control shown, in paint order ----

  struct Painted {
    IControl* control;
    std::string image;  // the picture of a bitmap control, by name; empty for others
    std::string cls;    // its class in the caption map (ground, cover, glass, control)
    bool background;    // a bitmap without parameter (a background, a cover, a glass)
  };

  // The GUI's controls (the panel's background first), then the layers as they paint: each visible
  // layer's own controls before its sub-layers.
  std::vector<Painted> PaintedNow() {
    std::vector<Painted> out;
    auto add = [&](IControl* c) {
      Painted p{c, "", "", false};
      if (auto* b = dynamic_cast<IBitmapControl*>(c)) {
        auto it = mImageOfBitmap.find(b->mBitmap.mData);
        if (it != mImageOfBitmap.end()) {
          p.image = it->second;
          auto k = mImageClass.find(p.image);
          if (k != mImageClass.end()) p.cls = k->second;
        }
        p.background = c->ParamIdx() < 0;
      }
      out.push_back(p);
    };
    for (int i = 0; i < mGui->NControls(); ++i)
      if (!mGui->GetControl(i)->IsHidden()) add(mGui->GetControl(i));
    std::function<void(ControlLayer*)> visit = [&](ControlLayer* l) {
      if (!l->mVisible) return;
      for (IControl* c : l->mControls)
        if (!c->IsHidden()) add(c);
      for (ControlLayer* sub : l->mSubLayers) visit(sub);
    };
    for (ControlLayer* l : mGui->mLayers) visit(l);
    return out;
  }

  // A click reaches the control: at its middle, or (a strip of buttons partly under a cover) at one
  // of the points of a 5 x 5 grid over it, no cover, window or other control lies above it.
  bool Live(IControl* c) {
    const IRECT& r = *c->GetRECT();
    if (r.W() <= 0 || r.H() <= 0) return false;
    if (mGui->HitTest(r.MidX(), r.MidY()) == c) return true;
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j)
        if (mGui->HitTest(r.L + r.W() * (2 * i + 1) / 10, r.T + r.H() * (2 * j + 1) / 10) == c) return true;
    return false;
  }

  // ---- The address each family's models send ----

  // The device tables' addresses of a parameter (none for a parameter they do not know).
  const panelsrc::SoundBinding* BindingOf(int index) {
    const ParamSymbolRow* row = RowOf(index);
    if (!row) return nullptr;
    auto it = mBindings.find(row->index);
    if (it != mBindings.end()) return it->second ? &*it->second : nullptr;
    std::optional<panelsrc::SoundBinding> found;
    for (bool inCopy : {row->count > 1, false}) {
      panelsrc::SoundPlace place;
      place.inPartCopy = inCopy;
      panelsrc::SoundBinding b;
      std::string error;
      if (panelsrc::SoundRule(mTables, row->name, place, &b, &error)) {
        found = b;
        break;
      }
    }
    auto& slot = mBindings[row->index] = found;
    return slot ? &*slot : nullptr;
  }

  // What the action of a parameter sends on a model of the family.
  static panelsrc::DeviceAddress Sent(const ControlAction* a, bool ti) {
    panelsrc::DeviceAddress out;
    const bool tiAddress = ti && a->mTIAddress;
    switch (a->mActionType) {
      case kCCMenu:
      case kCCContinuous:
      case kCCButton:
        out.cc = tiAddress ? a->mCCNumberTI : a->mCCNumber;
        break;
      case kSysExMenu:
      case kSysExButton:
      case kSysExContinuous: {
        const SysExMessageList& list = tiAddress ? a->mSysExMessagesTI : a->mSysExMessages;
        if (list.empty() || list.messageSize() <= size_t(kSysExParamIndex)) break;
        const SysExTemplate m = list.message(0);
        out.page = m[kSysExPageIndex];
        out.number = m[kSysExParamIndex];
        break;
      }
      default:
        break;
    }
    return out;
  }

  void CheckFamilyAddresses(const std::string& view, int model, const std::vector<Painted>& painted) {
    const bool ti = model >= 5;
    const char* family = ti ? "TI" : "classic";
    for (const Painted& p : painted) {
      const int i = p.control->ParamIdx();
      if (i < 0 || p.background) continue;
      ControlAction* a = mPlug->GetParam(i)->mControlAction;
      if (!a || mAddressChecked.count({p.control, ti}) || !Live(p.control)) continue;
      mAddressChecked.insert({p.control, ti});
      const panelsrc::SoundBinding* b = BindingOf(i);
      if (!b) continue;  // a setting of the editor's own
      const panelsrc::DeviceAddress sent = Sent(a, ti), wanted = ti ? b->ti : b->classic;
      if (!sent.Present()) continue;  // the editor sends it itself (the multi push, the global dump)
      if (!wanted.Present())
        Error(view + ": " + NameOf(i) + " takes clicks on the " + family + " models, which lack it, and sends " +
              sent.ToString() + " there; it belongs under a cover or in a layer of the other family");
      else if (sent != wanted)
        Error(view + ": " + NameOf(i) + " sends " + sent.ToString() + " on the " + family +
              " models; the device tables give " + wanted.ToString());
    }
  }

  // ---- Captions: apart, over what they label, never half under a cover ----

  struct MapCaption {
    std::string image, style, text;
    IRECT box;           // in the image
    bool hasInk = false;
    IRECT ink;           // the pixels the text touches, in the image
    bool owned = false;
    IRECT owner;         // the control it labels, in panel coordinates
  };

  static bool ParseRect(const std::string& text, bool sizes, IRECT* r) {
    int v[4];
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]) != 4) return false;
    *r = sizes ? IRECT(v[0], v[1], v[0] + v[2], v[1] + v[3]) : IRECT(v[0], v[1], v[2], v[3]);
    return true;
  }

  void LoadCaptionMap() {
    if (mOpt.captions.empty()) return;
    std::ifstream in(mOpt.captions);
    if (!in) {
      Error("the caption map " + mOpt.captions + " cannot be read");
      return;
    }
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      if (line.empty() || line[0] == '#') continue;
      std::vector<std::string> f;
      std::stringstream cells(line);
      for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
      MapCaption c;
      if (f.size() == 3 && f[0] == "image") {
        mImageClass[f[1]] = f[2];
      } else if (f.size() == 7 && f[0] == "caption" && ParseRect(f[4], true, &c.box) &&
                 (f[5] == "-" || ParseRect(f[5], false, &c.ink)) && (f[6] == "-" || ParseRect(f[6], true, &c.owner))) {
        c.image = f[1];
        c.style = f[2];
        c.text = f[3];
        c.hasInk = f[5] != "-";
        c.owned = f[6] != "-";
        mCaptionsOf[c.image].push_back(c);
      } else {
        Error("caption map, line " + std::to_string(number) + ": neither an image nor a caption");
      }
    }
    for (const ImageRow& row : kImageRows) {
      const IBitmap b = mConfig->getImageByName(mGui, row.name);
      if (b.mData) mImageOfBitmap[b.mData] = row.name;
    }
    mHaveCaptions = true;
  }

  static bool Contains(const IRECT& outer, const IRECT& inner) {
    return outer.L <= inner.L && outer.T <= inner.T && inner.R <= outer.R && inner.B <= outer.B;
  }
  static bool Meets(const IRECT& a, const IRECT& b) { return a.L < b.R && b.L < a.R && a.T < b.B && b.T < a.B; }
  // The distance between two rectangles: the larger of the horizontal and vertical gaps (negative
  // when they overlap).
  static int Gap(const IRECT& a, const IRECT& b) {
    return std::max(std::max(a.L - b.R, b.L - a.R), std::max(a.T - b.B, b.T - a.B));
  }
  static IRECT Moved(const IRECT& r, int dx, int dy) { return IRECT(r.L + dx, r.T + dy, r.R + dx, r.B + dy); }

  // A section's or a group's box as the view shows it, in panel coordinates.
  struct Box {
    std::string what;  // "the group \"THIS PART\" at (...)"
    IRECT r;
  };

  // Also gives the boxes of the sections and groups shown.
  void CheckCaptions(const std::string& view, const std::vector<Painted>& painted, std::vector<Box>* boxes) {
    struct Placed {
      const MapCaption* c;
      IRECT area;      // the ink of a text, else the box
      IRECT box;
      size_t order;    // paint order of its picture
      IControl* on;    // the control whose picture carries it
    };
    std::vector<Placed> placed;
    for (size_t k = 0; k < painted.size(); ++k) {
      const Painted& p = painted[k];
      auto it = mCaptionsOf.find(p.image);
      if (it == mCaptionsOf.end()) continue;
      const IRECT& r = *p.control->GetRECT();
      const std::vector<MapCaption>& own = it->second;
      for (size_t n = 0; n < own.size(); ++n) {
        const MapCaption& c = own[n];
        // A caption that a later well or section of the same picture paints over is not seen.
        const IRECT area = c.hasInk ? c.ink : c.box;
        bool under = false;
        for (size_t m = n + 1; m < own.size() && !under; ++m)
          under = (own[m].style == "well" || own[m].style == "section" || own[m].style == "body") &&
                  Contains(own[m].box, area);
        if (!under) placed.push_back({&c, Moved(area, r.L, r.T), Moved(c.box, r.L, r.T), k, p.control});
      }
    }
    auto describe = [](const Placed& p) {
      return "the " + p.c->style + (p.c->text.empty() ? std::string() : " \"" + p.c->text + "\"") + " at " +
             Rect(p.box);
    };
    // What is painted over each caption: a background hides it, a cover covers it.
    std::vector<const Placed*> visible;
    for (const Placed& p : placed) {
      bool hidden = false, covered = false, cut = false;
      for (size_t k = p.order + 1; k < painted.size() && !hidden; ++k) {
        const Painted& over = painted[k];
        if (!over.background || (over.cls != "ground" && over.cls != "cover")) continue;
        const IRECT& r = *over.control->GetRECT();
        if (over.cls == "ground" && Contains(r, p.area)) hidden = true;
        if (over.cls == "cover" && Contains(r, p.area)) covered = true;
        if (over.cls == "cover" && Meets(r, p.area) && !Contains(r, p.area)) cut = true;
      }
      if (hidden) continue;
      ++mCaptionsChecked;
      if (p.c->style == "section" || p.c->style == "group") boxes->push_back({describe(p), p.box});
      if (p.c->hasInk && !Contains(*p.on->GetRECT(), p.area)) Error(view + ": " + describe(p) + " is cut at its picture's edge");
      if (cut && !covered) Error(view + ": " + describe(p) + " sticks out of a cover");
      if (!covered) visible.push_back(&p);
    }
    // Texts apart from each other and from the controls they do not label.
    std::vector<const Placed*> texts;
    for (const Placed* p : visible)
      if (p->c->hasInk) texts.push_back(p);
    std::sort(texts.begin(), texts.end(), [](const Placed* a, const Placed* b) { return a->area.L < b->area.L; });
    for (size_t a = 0; a < texts.size(); ++a)
      for (size_t b = a + 1; b < texts.size() && texts[b]->area.L < texts[a]->area.R + kCaptionGap; ++b) {
        const Placed& x = *texts[a];
        const Placed& y = *texts[b];
        if (x.c->text == y.c->text && x.area.L == y.area.L && x.area.T == y.area.T) continue;  // one text twice
        if (Gap(x.area, y.area) < kCaptionGap)
          Error(view + ": " + describe(x) + " and " + describe(y) + " are " +
                (Meets(x.area, y.area) ? std::string("painted over each other") :
                                         std::to_string(Gap(x.area, y.area)) + " px apart"));
      }
    std::vector<const Painted*> controls;
    for (const Painted& p : painted)
      if (!p.background) controls.push_back(&p);
    for (const Placed* t : texts)
      for (const Painted* p : controls) {
        const IRECT& r = *p->control->GetRECT();
        // A well is the ground a control sits on; a glass face lies over its caption on purpose.
        if (t->c->style == "well" || p->control == t->on || p->cls == "glass" || r.W() <= 0 ||
            Gap(r, t->area) >= kControlGap)
          continue;
        if (t->c->owned && r.L == t->c->owner.L && r.T == t->c->owner.T && r.R == t->c->owner.R &&
            r.B == t->c->owner.B)
          continue;  // the control it labels
        Error(view + ": " + describe(*t) + " comes within " + std::to_string(std::max(0, Gap(r, t->area))) +
              " px of " + (p->control->ParamIdx() >= 0 ? NameOf(p->control->ParamIdx()) : "a control") + " " + Rect(r));
      }
    // A label or an empty well has its control under it (a heading its column below it, a row
    // label its row beside it), and greys with it.
    for (const Placed* p : visible) {
      const bool label = p->c->style == "label";
      const bool emptyWell = p->c->style == "well" && p->c->text.empty();
      if (!label && !emptyWell) continue;
      const IRECT& b = p->box;
      IControl* served = nullptr;
      for (const Painted* q : controls) {
        const IRECT& r = *q->control->GetRECT();
        if (r.W() <= 0) continue;
        const bool under =
            p->c->owned ? (r.L == p->c->owner.L && r.T == p->c->owner.T && r.R == p->c->owner.R && r.B == p->c->owner.B)
                        : Gap(r, b) < kLabelReach || (r.L < b.R && b.L < r.R && r.T >= b.B && r.T - b.B < kColumnReach) ||
                              (r.T < b.B && b.T < r.B && r.L >= b.R && r.L - b.R < kLabelReach);
        if (under && Live(q->control)) {
          served = q->control;
          break;
        }
      }
      // A heading of a column of row labels (the matrix's slot numbers) has them below it.
      bool headsLabels = false;
      if (!served && !p->c->owned)
        for (const Placed* q : visible)
          headsLabels = headsLabels || (q != p && q->c->style == "label" && q->c->hasInk && q->area.L < b.R &&
                                        b.L < q->area.R && q->area.T >= b.B && q->area.T - b.B < kColumnReach);
      if (!served && !headsLabels) {
        Error(view + ": " + describe(*p) + " has no control under it that takes clicks");
      } else if (p->c->owned && served->IsGrayed() && !p->on->IsGrayed()) {
        Error(view + ": " + describe(*p) + " stays bright while its control " +
              (served->ParamIdx() >= 0 ? NameOf(served->ParamIdx()) + " " : std::string()) +
              "is grayed: it belongs on its zone's picture");
      }
    }
  }

  // ---- Grayed sections and covers ----

  // A control painted on a grayed picture grays with it: one that stays bright there (a menu whose
  // value text stays lit while its section is off) lies outside the layer of its section's zone.
  void CheckGrayedGround(const std::string& view, const std::vector<Painted>& painted) {
    for (size_t k = 0; k < painted.size(); ++k) {
      const Painted& p = painted[k];
      if (p.background || p.control->ParamIdx() < 0 || p.control->IsGrayed()) continue;
      const IRECT& r = *p.control->GetRECT();
      if (r.W() <= 0 || r.H() <= 0) continue;
      // The picture it lies on: the last one painted before it that holds it (no cover or glass).
      const Painted* ground = nullptr;
      for (size_t g = 0; g < k; ++g)
        if (painted[g].background && painted[g].cls != "cover" && painted[g].cls != "glass" &&
            Contains(*painted[g].control->GetRECT(), r))
          ground = &painted[g];
      if (ground && ground->control->IsGrayed())
        Error(view + ": " + NameOf(p.control->ParamIdx()) + " " + Rect(r) + " stays bright on the grayed picture " +
              (ground->image.empty() ? std::string("of its section") : ground->image) + " " +
              Rect(*ground->control->GetRECT()) + ": it belongs in the layer that grays its section");
    }
  }

  // Each cover shown: a chip (the cover of a single control) lies inside the box that control sits
  // in and hides it (its picture is opaque); beside or under a cover of a row (of more controls)
  // no control in the row's band takes clicks.
  void CheckCovers(const std::string& view, const std::vector<Painted>& painted, const std::vector<Box>& boxes) {
    for (size_t k = 0; k < painted.size(); ++k) {
      const Painted& cover = painted[k];
      if (!cover.background || cover.cls != "cover") continue;
      const IRECT& c = *cover.control->GetRECT();
      const std::string name = "the cover " + cover.image + " at " + Rect(c);
      std::vector<IControl*> under;
      for (size_t u = 0; u < k; ++u) {
        IControl* q = painted[u].control;
        if (!painted[u].background && q->ParamIdx() >= 0 && q->GetRECT()->W() > 0 && Meets(*q->GetRECT(), c))
          under.push_back(q);
      }
      if (under.size() == 1) {
        const IRECT& r = *under[0]->GetRECT();
        const Box* in = nullptr;
        for (const Box& b : boxes)
          if (Contains(b.r, r) && (!in || b.r.W() * b.r.H() < in->r.W() * in->r.H())) in = &b;
        if (in && !Contains(in->r, c))
          Error(view + ": " + name + " over " + NameOf(under[0]->ParamIdx()) + " crosses the border of " + in->what +
                ", the box that control sits in");
        if (!Opaque(*cover.control))
          Error(view + ": " + name + " over " + NameOf(under[0]->ParamIdx()) +
                " lets it show through: the cover of a single control is opaque");
        continue;
      }
      for (const Painted& p : painted) {
        const IRECT& r = *p.control->GetRECT();
        // In the row's band: no higher nor lower than the cover, give or take kCoverReach (a strip
        // that runs past the cover into rows of its own is not of the row).
        if (p.background || r.W() <= 0 || r.H() <= 0 || r.T < c.T - kCoverReach || r.B > c.B + kCoverReach ||
            Gap(r, c) >= kCoverReach || !Live(p.control))
          continue;
        Error(view + ": " + (p.control->ParamIdx() >= 0 ? NameOf(p.control->ParamIdx()) : std::string("a control")) +
              " " + Rect(r) + " takes clicks " + (Meets(r, c) ? "under " : "beside ") + name +
              " of its row: it belongs under the cover, or away from it");
      }
    }
  }

  // The picture of a bitmap control is opaque across its middle row and column (its rounded
  // corners aside).
  static bool Opaque(IControl& control) {
    auto* b = dynamic_cast<IBitmapControl*>(&control);
    if (!b || !b->mBitmap.mData) return true;
    const KitBitmap& bits = *b->mBitmap.mData;
    const int w = b->mBitmap.FrameWidth(), h = b->mBitmap.FrameHeight(), edge = 6;
    for (int x = edge; x < w - edge; ++x)
      if (KitGetA(bits.GetPixel(x, h / 2)) != 255) return false;
    for (int y = edge; y < h - edge; ++y)
      if (KitGetA(bits.GetPixel(w / 2, y)) != 255) return false;
    return true;
  }

  // ---- The encrypted description's size ----

  void CheckDescriptionSize() {
    std::error_code ec;
    const auto size = fs::file_size(fs::path(mOpt.resources) / "uiconfig.tea", ec);
    if (ec) {
      Error("uiconfig.tea cannot be read");
      return;
    }
    if (size > 2048000) Error("uiconfig.tea is " + std::to_string(size) + " bytes: not far below 4,096,000");
    Count("uiconfig.tea bytes", long(size));
  }

  const Options& mOpt;
  Report* mReport;
  panelsrc::DeviceTables mTables;
  fs::path mData;
  platform::InProcessMidiBackend mMidi;
  platform::LogSink mLogSinkOld;
  std::mutex mLogLock;
  std::vector<std::string> mProblems;
  std::unique_ptr<Ravazed> mPlug;
  IGraphics* mGui = nullptr;
  UIConfigManager* mConfig = nullptr;
  std::set<std::string> mErrorsSeen;
  std::set<std::string> mViewsSeen, mFullViewsSeen;
  std::set<std::pair<IControl*, bool>> mAddressChecked;  // (control, TI family) done
  std::map<int, std::optional<panelsrc::SoundBinding>> mBindings;
  std::map<std::string, std::string> mImageClass;
  std::map<std::string, std::vector<MapCaption>> mCaptionsOf;
  std::map<const KitBitmap*, std::string> mImageOfBitmap;
  bool mHaveCaptions = false;
  long mCaptionsChecked = 0;
  std::map<int, std::vector<IControl*>> mControls;
  long mViewsChecked = 0, mMostShown = 0;
  bool mFinished = false;
  int mStdout = -1;
};

}  // namespace

Report Check(const Options& options) {
  Report r;
  Checker c(options, &r);
  c.Run();
  return r;
}

}  // namespace panelcheck
