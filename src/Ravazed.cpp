// The plug-in object: its factory and entry points, the start-up sequence, teardown, the bank
// lists and the display setters.
#include "Ravazed.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "ControlLayer.h"
#include "IControl.h"
#include "IGraphicsCarbon.h"
#include "IGraphicsMac.h"
#include "IPopupMenuControl.h"
#include "LibrarianViewControl.h"
#include "MIDIMessageManager.h"
#include "PatchLibrarian.h"
#include "PlatformLog.h"
#include "ProgressIndicator.h"
#include "RavazedDataFolder.h"
#include "RavazedSettings.h"
#include "RavazedTotalRecall.h"
#include "UIConfigManager.h"
#include "debugger.h"

using namespace RavazedParam;

// MakePlug puts this identifier into the instance info, and MakeGraphics puts it into the GUI, so
// the component and its view share the same identifier.
const char* const Ravazed::kBundleID = "com.Duzidiri.audiounit.Ravazed Editor";
const char* const Ravazed::kViewClassName = "Ravazed_View";

namespace {

constexpr int kVersion = 0x1050E;  // 1.5.14
// This is the panel size in pixels. The GUI, the progress overlay's picture and its target
// rectangle all use these two values, so the overlay covers the whole panel.
constexpr int kWidth = 1124;
constexpr int kHeight = 567;

// What the start-up does to a layer right after fetching it.
enum class LayerStart { kNone, kShow, kHide, kMultiModeMixer };

// Each row is one start-up fetch: the layer's name in the configuration manager's map, the member
// that receives the result, and what fetchLayers does to the layer once it is found.
struct LayerRow {
  const char* name;
  // This is a pointer to member, so fetchLayers can write each result through this->*member
  // without naming the field.
  ControlLayer* Ravazed::*member;
  LayerStart start;
};

// The layers the start-up fetches by name, in this order.
const LayerRow kLayerRows[] = {
    {"root", &Ravazed::mRootLayer, LayerStart::kShow},
    {"oscFilterEnv", &Ravazed::mOscFilterEnvLayer, LayerStart::kNone},
    {"effects1", &Ravazed::mEffects1Layer, LayerStart::kNone},
    {"effects2", &Ravazed::mEffects2Layer, LayerStart::kNone},
    {"lfoModMatrix", &Ravazed::mLfoModMatrixLayer, LayerStart::kNone},
    {"arpeggiator", &Ravazed::mArpeggiatorLayer, LayerStart::kNone},
    {"multiModeMixer", &Ravazed::mMultiModeMixerLayer, LayerStart::kMultiModeMixer},
    {"miniMixer", &Ravazed::mMiniMixerLayer, LayerStart::kNone},
    {"patchLibrarian", &Ravazed::mPatchLibrarianLayer, LayerStart::kNone},
    {"midiFilterSettings", &Ravazed::mMidiFilterSettingsLayer, LayerStart::kHide},
    {"osc3ControlOverlay", &Ravazed::mOsc3ControlOverlayLayer, LayerStart::kNone},
    {"osc3VolumeOverlay", &Ravazed::mOsc3VolumeOverlayLayer, LayerStart::kNone},
    {"osc2FmModeOverlay", &Ravazed::mOsc2FmModeOverlayLayer, LayerStart::kNone},
    {"filterBankOverlay", &Ravazed::mFilterBankOverlayLayer, LayerStart::kNone},
    {"reverb2Overlay", &Ravazed::mReverb2OverlayLayer, LayerStart::kNone},
    {"patchDistOverlay", &Ravazed::mPatchDistOverlayLayer, LayerStart::kNone},
    {"phaserOverlay", &Ravazed::mPhaserOverlayLayer, LayerStart::kNone},
    {"delayModeOverlay", &Ravazed::mDelayModeOverlayLayer, LayerStart::kNone},
    {"ringModOverlay", &Ravazed::mRingModOverlayLayer, LayerStart::kNone},
    {"envFollowerOverlay", &Ravazed::mEnvFollowerOverlayLayer, LayerStart::kNone},
    {"surroundOverlay", &Ravazed::mSurroundOverlayLayer, LayerStart::kNone},
    {"equalizerOverlay", &Ravazed::mEqualizerOverlayLayer, LayerStart::kNone},
    {"lfo1AssingOverlay", &Ravazed::mLfo1AssingOverlayLayer, LayerStart::kNone},
    {"lfo2AssingOverlay", &Ravazed::mLfo2AssingOverlayLayer, LayerStart::kNone},
    {"s1dOverlay", &Ravazed::mS1dOverlayLayer, LayerStart::kNone},
    {"s2sOverlay", &Ravazed::mS2sOverlayLayer, LayerStart::kNone},
    {"s4dOverlay", &Ravazed::mS4dOverlayLayer, LayerStart::kNone},
    {"s5dOverlay", &Ravazed::mS5dOverlayLayer, LayerStart::kNone},
    {"s6dOverlay", &Ravazed::mS6dOverlayLayer, LayerStart::kNone},
    {"s4to6Overlay", &Ravazed::mS4to6OverlayLayer, LayerStart::kNone},
    {"osc1ModeOverlay", &Ravazed::mOsc1ModeOverlayLayer, LayerStart::kNone},
    {"osc2ModeOverlay", &Ravazed::mOsc2ModeOverlayLayer, LayerStart::kNone},
    {"envModeOverlay", &Ravazed::mEnvModeOverlayLayer, LayerStart::kNone},
    {"oscComOverlay", &Ravazed::mOscComOverlayLayer, LayerStart::kNone},
    {"chorusOverlay", &Ravazed::mChorusOverlayLayer, LayerStart::kNone},
    {"anaboostOverlay", &Ravazed::mAnaboostOverlayLayer, LayerStart::kNone},
    {"distortionOverlay", &Ravazed::mDistortionOverlayLayer, LayerStart::kNone},
    {"delayOverlay", &Ravazed::mDelayOverlayLayer, LayerStart::kNone},
    {"secoutc", &Ravazed::mSecoutcLayer, LayerStart::kNone},
    {"secoutti", &Ravazed::mSecouttiLayer, LayerStart::kNone},
    {"midivolrxc", &Ravazed::mMidivolrxcLayer, LayerStart::kHide},
    {"midivolrxti", &Ravazed::mMidivolrxtiLayer, LayerStart::kHide},
    {"tiArpOverlay", &Ravazed::mTiArpOverlayLayer, LayerStart::kHide},
    {"classicInputs", &Ravazed::mClassicInputsLayer, LayerStart::kNone},
    {"tiInputs", &Ravazed::mTiInputsLayer, LayerStart::kNone},
    {"bankClassic", &Ravazed::mBankClassicLayer, LayerStart::kNone},
    {"bankTiRange", &Ravazed::mBankTiRangeLayer, LayerStart::kNone},
    {"patchRename", &Ravazed::mPatchRenameLayer, LayerStart::kHide},
    {"randomizerButton", &Ravazed::mRandomizerButtonLayer, LayerStart::kHide},
    {"midiSettingsButton", &Ravazed::mMidiSettingsButtonLayer, LayerStart::kShow},
    {"aboutWindow", &Ravazed::mAboutWindowLayer, LayerStart::kHide},
    {"firstRunNotification", &Ravazed::mFirstRunNotificationLayer, LayerStart::kHide},
    {"miniMixerOverlayer", &Ravazed::mMiniMixerOverlayerLayer, LayerStart::kHide},
    {"megaMixerOverlayer", &Ravazed::mMegaMixerOverlayerLayer, LayerStart::kHide},
    {"multiDelayOverlay", &Ravazed::mMultiDelayOverlayLayer, LayerStart::kHide},
    {"delayOverRide", &Ravazed::mDelayOverRideLayer, LayerStart::kHide},
    {"requestCancel", &Ravazed::mRequestCancelLayer, LayerStart::kHide},
    {"categoryLimit", &Ravazed::mCategoryLimitLayer, LayerStart::kHide},
};

// The library menu layers 71 to 75, made after the upper singles browser (70).
struct MenuLayerRow {
  int id;
  const char* name;
  ControlLayer* Ravazed::*layer;
  IRECT rect;
};
// The upper singles and multis browsers share this rectangle. The lower singles, lower multis and
// category menus share kLowerMenuRect, so the browsers of one pane occupy the same place.
const IRECT kUpperMenuRect(283, 68, 652, 82);
const IRECT kLowerMenuRect(283, 284, 652, 298);
const IRECT kBankEditMenuRect(670, 67, 762, 81);

// The display and selector controls fetched through their parameters.
struct DisplayRow {
  int param;
  const char* what;
  // Each row sets exactly one of control and text. Plain controls are stored as fetched, while
  // text displays go through a dynamic_cast in fetchDisplayControls.
  IControl* Ravazed::*control;
  ITextControl* Ravazed::*text;
};
const DisplayRow kDisplayRows[] = {
    {kDeviceOutSelection, "the MIDI output menu", &Ravazed::mMidiOutSelector, nullptr},
    {kDeviceInSelection, "the MIDI input menu", &Ravazed::mMidiInSelector, nullptr},
    {kPatchRename, "the rename entry", &Ravazed::mPatchRenameControl, nullptr},
    {kControlDisplayModel, "the model display", nullptr, &Ravazed::mModelDisplay},
    {kControlDisplayName, "status line 1", nullptr, &Ravazed::mStatusLine1},
    {kControlDisplayValue, "status line 2", nullptr, &Ravazed::mStatusLine2},
    {kControlDisplayCateg1, "the category 1 display", nullptr, &Ravazed::mCategory1Display},
    {kControlDisplayCateg2, "the category 2 display", nullptr, &Ravazed::mCategory2Display},
    {kControlDisplayPatch, "the patch name display", nullptr, &Ravazed::mPatchNameDisplay},
    {kControlDisplayCC, "status line 3", nullptr, &Ravazed::mStatusLine3},
    {kControlDisplayDelay, "the delay display", nullptr, &Ravazed::mDelayDisplay},
    {kControlDisplayMIDIOutDelay, "the MIDI out delay display", nullptr, &Ravazed::mMidiOutDelayDisplay},
};

// The MIDI filter defaults of the last start-up step.
struct FilterDefaultRow {
  int firstParam;
  int count;
  double value;
};
// Each row sets count consecutive parameters from firstParam. For example,
// {kMIDIFilterDAWCCPassThrough, 7, 1.0} sets parameters 9754 to 9760 to 1.0.
const FilterDefaultRow kFilterDefaults[] = {
    {kMIDIFilterDAWCCPassThrough, 7, 1.0}, {kMIDIFilterHWCCPassThrough, 7, 1.0},
    {kMIDIFilterTrackIncomingMIDI, 1, 1.0}, {kMIDIFilterDirectToHardware, 1, 1.0},
    {kMIDIFilterToDAWBuffer, 1, 0.0},      {kSendMIDIClockPointer, 1, 0.0},
    {kSendMIDIClockInfo, 1, 0.0},
};

// Save As asks the GUI for the target file at the time of the save (the GUI is made after the
// librarian).
class GuiSaveDialog : public SaveFileDialog {
 public:
  explicit GuiSaveDialog(IKitBase* plug) : mPlug(plug) {}
  std::string promptForSavePath(const std::string& fileName, const std::string& startFolder,
                                const std::string& extension) override {
    IGraphics* gui = mPlug->GetGUI();
    if (!gui) return "";
    std::string file = fileName, dir = startFolder;
    // file starts as the proposed name, and whatever the prompt leaves in it is returned as the
    // target path.
    gui->PromptForFile(file, kFileSave, dir, extension.c_str());
    return file;
  }

 private:
  IKitBase* mPlug;
};

// The process-wide lock under which plug-in objects are made, one at a time.
std::recursive_mutex& PlugCreationLock() {
  // A function-local static is built on first use, and that construction is thread-safe. So the
  // lock exists before any factory call, whatever the order of static initialisation.
  static std::recursive_mutex lock;
  return lock;
}

// This adapts MakePlug's Ravazed* result to the IKitAU* factory signature that the entry
// dispatcher takes.
IKitAU* MakePlugForEntry() { return MakePlug(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Factory and entry points

Ravazed* MakePlug() {
  // The lock is held until construction ends, so a second thread asking for an instance waits
  // until the first object is complete.
  std::lock_guard<std::recursive_mutex> lock(PlugCreationLock());
  IKitInstanceInfo info;
  info.mBundleID = Ravazed::kBundleID;
  info.mViewClassName = Ravazed::kViewClassName;
  return new Ravazed(info);  // a throw frees what was made and releases the lock
}

// The constructor makes its own GUI through this function, at the panel size with a frame rate of
// 0.
IGraphicsMac* MakeGraphics(IKitAU* plug, int w, int h, int fps) {
  IGraphicsMac* gui = new IGraphicsMac(plug, w, h, fps);
  gui->SetBundleID(Ravazed::kBundleID);
  return gui;
}

// Every instance the host opens goes through MakePlugForEntry, and so through the creation lock.
extern "C" OSStatus Ravazed_Entry(ComponentParameters* params, void* instanceStorage) {
  return IKitAU::IKitAUEntry(params, instanceStorage, &MakePlugForEntry);
}

extern "C" OSStatus Ravazed_ViewEntry(ComponentParameters* params, void* instanceStorage) {
  return IKitAUCarbonViewEntry(params, instanceStorage);
}

// ---------------------------------------------------------------------------------------------
// Start-up

Ravazed::Ravazed(IKitInstanceInfo info)
    : IKitAU(info, 3872, "2-2", 0, "Ravazed Editor", "", "Duzidiri", kVersion, IKitFourCC("2iko"),
             IKitFourCC("Vlq1"), 128, true, true, true, 0) {
  // The seed is set once per instance from the clock in whole seconds, so two instances made
  // within the same second get the same rand sequence.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  mLastSampleRate = GetSampleRate();

  // The folder already ends with its separator, so the log and settings file names are appended
  // directly.
  const std::string dataFolder = getDataFolder();
  mLogFilePath = dataFolder + "Ravazed Editor" + " LOG.txt";
  // Logging is on only when the debug file opens. Every logLine call, and the librarian and
  // configuration manager below, follow this one flag.
  mDebugLogEnabled = DebuggerOutput::openDebugFile(mLogFilePath);
  mSettingsFilePath = dataFolder + "Ravazed Editor" + " UI.txt";
  RavazedSettings settings;
  // read fills settings. The three strings are kept as members and rebuilt into a RavazedSettings
  // in applyStartValues, which decides the UI size and the first-run notice.
  RavazedSettingsFile::read(mSettingsFilePath, settings);
  mSettingsLine1 = settings.mSettingsLine1;
  mUiSize = settings.mUiSize;
  mFirstRunDone = settings.mFirstRunDone;
  logLine("INITIALIZATION STARTED!");
  SetLatency(128);
  logLine("Data folder located at " + dataFolder);

  IKitAU::initialize(info, 0, kNumParams, "2-2", 0, "Ravazed Editor", "", "Duzidiri", kVersion, IKitFourCC("2iko"),
                     IKitFourCC("Vlq1"), 128, true, true, true, 0);
  addNonAutomateParamCount(kNumParams);

  // The patch manager is made here, but its init runs only after the MIDI manager exists, further
  // down.
  mPatchManager = std::make_unique<PatchManager>();
  mPatchManager->mPlug = this;
  logLine("PATCH MANAGER INITIALIZED...");

  mLibrarian = std::make_unique<PatchLibrarian>();
  // The librarian keeps a plain pointer to this dialog. Teardown therefore releases the dialog
  // after the librarian.
  mSaveDialog = std::make_unique<GuiSaveDialog>(this);
  mLibrarian->mPlug = this;
  mLibrarian->mDebugLogEnabled = mDebugLogEnabled;
  mLibrarian->mLogFilePath = mLogFilePath;
  mLibrarian->mDataFolder = dataFolder;
  mLibrarian->mSaveDialog = mSaveDialog.get();
  mLibrarian->mStatusCallback = [this](const std::string& text) { setDisplay(mStatusLine1, text); };
  // Only the upper pair of the list kind named by the call is written. For example, multis true
  // stores into mUpperMultisFolder and mUpperMultisFile, and the singles pair stays as it was.
  mLibrarian->mUpperSelectionCallback = [this](bool multis, const std::string& folder, const std::string& file) {
    (multis ? mUpperMultisFolder : mUpperSinglesFolder) = folder;
    (multis ? mUpperMultisFile : mUpperSinglesFile) = file;
  };
  logLine("PATCH LIBRARIAN INITIALIZED...");
  mLibrarian->mSelectedUpperBank = 0;
  mLibrarian->mSelectedLowerBank = 0;
  // The bank files are read beside the panel's build and taken in after it; until then the
  // librarian has no banks, so a slot view made by the build shows them only from then on.
  mLibrarian->startLoadingPatches(dataFolder + "Patches", true);
  logLine("PATCH LIBRARIAN COMPLETED FILE LOADING...");

  // The framework owns the GUI from its creation on, so a throw below frees it with the object.
  IGraphicsMac* gui = MakeGraphics(this, kWidth, kHeight, 0);
  // The GUI is stored before the build so that GetGUI answers inside buildProgressOverlay,
  // buildLibraryMenus and applyStartValues.
  IKitBase::mGraphics = gui;
  logLine("STARTING USER INTERFACE CONFIGURATION...");

  mUIConfig = std::make_unique<UIConfigManager>();
  mUIConfig->mDebugLogEnabled = mDebugLogEnabled;
  mUIConfig->mLogFilePath = mLogFilePath;
  // This collects each slot view the panel builder makes during readUIConfig. The creator captures
  // the vector by reference.
  std::vector<LibrarianViewControl*> slotViews;
  mUIConfig->mLibrarianViewCreator = [this, &slotViews](IKitBase*, int x, int y, int paramIdx, IBitmap* bitmap,
                                                        IRECT rect, PatchLibrarian* librarian) {
    auto* view = new LibrarianViewControl(this, x, y, paramIdx, bitmap, rect, librarian);
    slotViews.push_back(view);
    return UIConfigManager::CreatedLibrarianView{view, view};
  };
  mUIConfig->readUIConfig(gui, this, mLibrarian.get(), mSettingsLine1);
  mUIConfig->mLibrarianViewCreator = nullptr;  // it keeps slotViews, which ends here
  mLibrarian->finishLoadingPatches();
  // Each view made during the build is told that both panes changed, so it shows the banks that
  // finishLoadingPatches has just taken in.
  for (LibrarianViewControl* view : slotViews) {
    view->patchSelectionUpperChanged();
    view->patchSelectionLowerChanged();
  }
  logLine("USER INTERFACE CONFIGURATION COMPLETED... BUILDING UI");

  // fetchLayers needs readUIConfig to have run, because it looks every name up in the
  // configuration manager's layer map.
  fetchLayers();
  gui->AttachBackground(104, "resources/img/main-bg.png");
  AttachGraphics(gui);
  logLine("Layers attached...");

  // The progress layer is only made here. It is held aside and attached last, in applyStartValues.
  buildProgressOverlay();

  mMidiManager = std::make_unique<MIDIMessageManager>(this, mPatchManager.get(), mLibrarian.get(), gui, nullptr);
  mPatchManager->init();

  mDatatypeControl = controlOfParam(kDatatype, "the data type switch");
  mDiscardBankControl = controlOfParam(kDiscardBankData, "the discard button");
  // The discard button starts grayed because no bank edit is unsaved yet.
  if (mDiscardBankControl) mDiscardBankControl->GrayOut(true);
  mMultiSettingsControl = controlOfParam(kMultiSettings, "the multi settings switch");
  logLine("Control set 1 attached");

  buildLibraryMenus();
  fetchDisplayControls();
  mLibrarianView = mUIConfig->mLibrarianView;
  if (!mLibrarianView) platform::Log("Editor start-up: the panel has no librarian slot view; skipped");

  // Each part's channel parameter, 4108 to 4123, is fed back through its menu's user-input path.
  // Where the panel lacks the menu, SetParameterFromGUI is used instead, so the change path runs
  // once for each of the 16 parts either way.
  for (int p = 0; p < 16; ++p) {
    const int idx = kPartMidiChannel + p;
    const double normalized = GetParam(idx)->GetNormalized(p);
    if (IControl* c = controlOfParam(idx, "a part MIDI channel menu")) {
      c->SetValueFromUserInput(normalized);
    } else {
      SetParameterFromGUI(idx, normalized);  // the same change path without a control
    }
  }
  logLine("Control set 2 attached... Resetting");
  // Reset runs before applyStartValues, so the start values below are the last ones written.
  Reset();

  applyStartValues();
  logLine("Plug-in is ready to load!");
  mPanelReady = true;
}

void Ravazed::logLine(const std::string& text) { DebuggerOutput::log(mDebugLogEnabled, mLogFilePath, text); }

std::string Ravazed::getDataFolder() const { return RavazedDataFolder::getDataFolder(); }

// The cast holds because the constructor stores an IGraphicsMac in mGraphics, and nothing else is
// stored there.
IGraphicsMac* Ravazed::GetMacGUI() const { return static_cast<IGraphicsMac*>(IKitBase::mGraphics); }

ControlLayer* Ravazed::findLayer(const std::string& name) {
  // Before the configuration manager exists, every name gives null and is logged as missing.
  ControlLayer* layer = mUIConfig ? mUIConfig->layer(name) : nullptr;
  if (!layer) {
    platform::Log("Editor start-up: the panel has no layer \"%s\"; skipped", name.c_str());
    logLine("Layer " + name + " MISSING!");
  }
  return layer;
}

IControl* Ravazed::controlOfParam(int paramIdx, const char* what) {
  // An index outside 0..NParams()-1 gives null without calling GetParam. For example, -1 is logged
  // as missing.
  IParam* p = (paramIdx >= 0 && paramIdx < NParams()) ? GetParam(paramIdx) : nullptr;
  ControlAction* action = p ? p->mControlAction : nullptr;
  // Only the first control bound to the action is returned, even when several share the parameter.
  IControl* control = (action && !action->mControls.empty()) ? action->mControls.front() : nullptr;
  if (!control) {
    platform::Log("Editor start-up: the panel has no control for %s (parameter %d); skipped", what, paramIdx);
    logLine(std::string("Control for ") + what + " MISSING!");
  }
  return control;
}

void Ravazed::setParameterFromPlug(int idx, double value) {
  if (idx < 0 || idx >= NParams()) return;
  if (IGraphics* gui = GetGUI()) {
    gui->SetParameterFromPlug(idx, value, false);
  } else {
    IParam* p = GetParam(idx);
    // Without a GUI the value is clamped into the parameter's range. For example, with min 0 and
    // max 127, 200 becomes 127 and -5 becomes 0.
    p->mValue = value < p->mMin ? p->mMin : std::min(value, p->mMax);
  }
}

void Ravazed::fetchLayers() {
  for (const LayerRow& row : kLayerRows) {
    ControlLayer* layer = findLayer(row.name);
    // The result is stored even when it is null, so a layer the panel lacks leaves its member null
    // and every later use skips it.
    this->*row.member = layer;
    if (!layer) continue;
    switch (row.start) {
      case LayerStart::kShow: layer->Hide(false); break;
      case LayerStart::kHide: layer->Hide(true); break;
      case LayerStart::kMultiModeMixer:
        layer->mSelectedId = -1;
        // Only sub-layers whose id equals the selected id -1 are shown. For example, sub-layers
        // with ids 0 to 3 are all hidden.
        for (ControlLayer* sub : layer->mSubLayers) sub->Hide(sub->mId != -1);
        // The layer itself is shown too: a hidden layer's controls take no clicks.
        layer->Hide(false);
        break;
      case LayerStart::kNone: break;
    }
  }
}

void Ravazed::buildProgressOverlay() {
  // The layer is owned by this unique_ptr until applyStartValues attaches it, so a throw before
  // then frees it.
  mPendingProgressLayer = std::make_unique<ControlLayer>(0, "PROGRESS");
  mProgressLayer = mPendingProgressLayer.get();
  IBitmap image = GetGUI()->LoadIBitmap(122, "resources/img/mvr-progress-overlay.png", 1, false);
  // The indicator appends itself to the layer, which then owns it. Its picture and hit area span
  // the whole panel.
  mProgressIndicator = new ProgressIndicator(mProgressLayer, this, 0, 0, kWidth, kHeight, -1, &image,
                                             IRECT(0, 0, kWidth, kHeight));
  // The cancel button is added to the same layer after the indicator, so it lies above the overlay
  // and takes clicks that the overlay would otherwise swallow.
  mCancelRequestButton = mUIConfig->createAutoOffSwitchControl("Cancel Data Request", kCancelDataRequest, 669, 282,
                                                               "BUTTON_LIB_CANCEL_ID", 0, mProgressLayer, "Global");
  // Both the indicator and its layer start hidden until a transfer shows them.
  mProgressIndicator->Hide(true);
  mProgressLayer->Hide(true);
}

// ---------------------------------------------------------------------------------------------
// Bank lists

std::vector<std::string> Ravazed::bankListDisplayTexts(const std::vector<PatchFile*>& files,
                                                       std::vector<std::pair<std::string, std::string>>* renamed) {
  return bankListNames(files, renamed);
}

void Ravazed::fillBankListParam(int paramIdx, const char* name, const std::vector<PatchFile*>& files) {
  IParam* p = GetParam(paramIdx);
  // The list gets one enum value per bank file in files.
  p->InitEnum(name, 0, static_cast<int>(files.size()), "", "", -1, -1);
  std::vector<std::pair<std::string, std::string>> renamed;
  // Texts, the range 0..n-1 also after a rescan to fewer banks, and the value 0.
  setBankListNames(p, bankListNames(files, &renamed));
  // Each pair is (file name, display text) for a name that had to be shortened.
  for (const auto& r : renamed) {
    logLine("PATCH LIBRARIAN: Filename " + r.first + " RENAMED TO " + r.second +
            " Because the filename was too long to fit in plug-in display!");
  }
}

void Ravazed::buildLibraryMenus() {
  const std::vector<PatchFile*>& singles = mLibrarian->mSinglesFiles;
  // The singles pairs hold the bank's own file name: the shortened display text names no bank.
  auto selectionOf = [&](int paramIdx, std::string* folder, std::string* file) {
    const int v = GetParam(paramIdx)->Int();
    file->clear();
    if (v >= 0 && v < static_cast<int>(singles.size())) {
      *file = singles[static_cast<size_t>(v)]->mFileName;
      *folder = singles[static_cast<size_t>(v)]->mFolderName;
    }
  };
  // Each menu gets its own new layer, which holds the menu as its only control. The layer is
  // stored in member, attached to the GUI and hidden until the menu is needed.
  auto attachMenuLayer = [&](int id, const char* name, ControlLayer* Ravazed::*member, IControl* menu) {
    auto* layer = new ControlLayer(id, name);
    this->*member = layer;
    layer->mControls.push_back(menu);
    GetGUI()->AttachLayer(layer);
    layer->Hide(true);
  };

  // Both bank lists are filled from the singles banks, whatever list kind is shown later.
  fillBankListParam(kPatchSelectionListUpper, "Bank Selection List 1", singles);
  mUpperBankListControl = controlOfParam(kPatchSelectionListUpper, "the upper bank list");
  selectionOf(kPatchSelectionListUpper, &mUpperSinglesFolder, &mUpperSinglesFile);
  {
    // The menu stays in the unique_ptr until the call hands it to its layer with release.
    auto menu = std::make_unique<LeftPatchPopupMenu>(this, mLibrarian.get(), kUpperMenuRect, this);
    mUpperSinglesMenu = menu.get();
    attachMenuLayer(70, "LeftPatchPopupMenu", &Ravazed::mUpperSinglesBrowserLayer, menu.release());
  }

  fillBankListParam(kPatchSelectionListLower, "Bank Selection List 2", singles);
  mLowerBankListControl = controlOfParam(kPatchSelectionListLower, "the lower bank list");
  selectionOf(kPatchSelectionListLower, &mLowerSinglesFolder, &mLowerSinglesFile);

  PatchLibrarian* lib = mLibrarian.get();
  {
    auto menu = std::make_unique<RightPatchPopupMenu>(this, lib, kLowerMenuRect, this);
    mLowerSinglesMenu = menu.get();
    attachMenuLayer(71, "RightPatchPopupMenu", &Ravazed::mLowerSinglesBrowserLayer, menu.release());
  }
  {
    auto menu = std::make_unique<LeftPerfPopupMenu>(this, lib, kUpperMenuRect, this);
    mUpperMultisMenu = menu.get();
    attachMenuLayer(72, "LeftPerformancePopupMenu", &Ravazed::mUpperMultiBrowserLayer, menu.release());
  }
  {
    auto menu = std::make_unique<RightPerfPopupMenu>(this, lib, kLowerMenuRect, this);
    mLowerMultisMenu = menu.get();
    attachMenuLayer(73, "RightPerformancePopupMenu", &Ravazed::mLowerMultiBrowserLayer, menu.release());
  }
  {
    auto menu = std::make_unique<BankEditPopupMenu>(this, lib, kBankEditMenuRect, this);
    mBankEditMenu = menu.get();
    attachMenuLayer(74, "BANKEDITMENU", &Ravazed::mBankEditMenuLayer, menu.release());
  }
  {
    auto menu = std::make_unique<RightCategoryPopupMenu>(this, lib, kLowerMenuRect, this);
    mCategoryMenu = menu.get();
    attachMenuLayer(75, "RightPatchPopupMenu", &Ravazed::mCategoryBrowserLayer, menu.release());
  }
  logLine("Librarian menus attached");
}

void Ravazed::fetchDisplayControls() {
  for (const DisplayRow& row : kDisplayRows) {
    IControl* c = controlOfParam(row.param, row.what);
    // A row that names only a text display stores nothing here.
    if (row.control) this->*row.control = c;
    if (row.text) {
      auto* text = dynamic_cast<ITextControl*>(c);
      // A control that exists but is not a text display is logged and stored as null. A missing
      // control was already logged by controlOfParam, so it gives only one line.
      if (c && !text) platform::Log("Editor start-up: %s is not a text display; skipped", row.what);
      this->*row.text = text;
    }
  }
}

void Ravazed::applyStartValues() {
  IGraphics* gui = GetGUI();
  // Both bank lists show their first bank, which matches the value 0 that fillBankListParam set.
  if (mUpperBankListControl) mUpperBankListControl->SetValueFromPlug(0.0);
  if (mLowerBankListControl) mLowerBankListControl->SetValueFromPlug(0.0);
  for (int idx : {kOverrideTempo, kOverrideSettings, kProgramRx}) {
    if (IControl* c = controlOfParam(idx, "an override switch")) c->SetValueFromPlug(1.0);
  }
  // The parameters are set directly as well, so they hold 1 even when the panel lacks a switch.
  for (int idx : {kOverrideTempo, kOverrideSettings, kProgramRx}) gui->SetParameterFromPlug(idx, 1, false);
  gui->SetParameterFromPlug(kDatatype, 0, false);

  IParam* model = GetParam(kVirusModel);
  // This clamps 3 into the parameter's range. With a range of 0 to 6 it gives 3; with a minimum of
  // 4 it gives 4.
  model->mValue = std::min(std::max(3.0, model->mMin), model->mMax);
  mVirusModel = model->Int();

  gui->SetParameterFromPlug(kQuickTab, 0, false);
  mEditedPart = GetParam(kQuickTab)->Int();

  // With the model at 3, which is below 5, the classic layer mMidivolrxcLayer is shown and the TI
  // layer stays hidden.
  if (ControlLayer* layer = mVirusModel >= 5 ? mMidivolrxtiLayer : mMidivolrxcLayer) layer->Hide(false);
  setDisplay(mDelayDisplay, "Master: Part 1");
  setDisplay(mModelDisplay, "MULTI SETTINGS!");

  // The progress overlay is attached last, so it is drawn above every other layer.
  gui->AttachLayer(mPendingProgressLayer.release());

  // The three strings read in the constructor are rebuilt here. A negative size index leaves
  // kUserInterfaceSize as it is.
  RavazedSettings settings{mSettingsLine1, mUiSize, mFirstRunDone};
  const int size = settings.uiSizeIndex();
  if (size >= 0) gui->SetParameterFromPlug(kUserInterfaceSize, size, false);
  if (settings.showFirstRunNotification() && mFirstRunNotificationLayer) mFirstRunNotificationLayer->Hide(false);
  // A timer value of 1 gives getTimerValue a reply poll interval of 300 ms.
  gui->SetParameterFromPlug(kLibSyncTimer, 1, false);

  // Each filter switch takes its default through its control's user-input path, so the switch and
  // its action agree. Without the control, SetParameterFromGUI is used.
  for (const FilterDefaultRow& row : kFilterDefaults) {
    for (int idx = row.firstParam; idx < row.firstParam + row.count; ++idx) {
      if (IControl* c = controlOfParam(idx, "a MIDI filter switch")) {
        c->SetValueFromUserInput(row.value);
      } else {
        SetParameterFromGUI(idx, row.value);
      }
    }
  }
  // All fourteen input filter flags start cleared, so no kind of message is blocked from the host
  // or the device.
  for (auto& f : mDawFilterBlocked) f = false;
  for (auto& f : mHwFilterBlocked) f = false;
  mLedsFollowInput = true;
  mMidiQueueMode = false;
  // Both clock flags start off, like kSendMIDIClockPointer and kSendMIDIClockInfo, which are set
  // to 0 above.
  mSendClockStartStop = false;
  mSendClockTicks = false;

  // mNoDeviceThru keeps its initial true unless the MIDI destination parameter is exactly 2.
  if (GetParam(kMIDIDestination)->mValue == 2.0) mNoDeviceThru = false;
}

// ---------------------------------------------------------------------------------------------
// Teardown

Ravazed::~Ravazed() {
  // Clearing these flags first makes the MIDI entry points return at once for the rest of
  // teardown.
  mPanelReady = false;
  mMidiOutputReady = false;
  // No device message may arrive while the parts below go.
  CloseMidiPorts();
  // Jobs are stopped while the manager still exists, and the manager is released only afterwards.
  if (mMidiManager) mMidiManager->stopAllJobs();
  mMidiManager.reset();
  mPatchManager.reset();
  // The context menus made for right clicks go before the GUI and the librarian they work on.
  mFileEditMenu.reset();
  mFileCopyMenu.reset();
  // The GUI's controls point at the librarian and the configuration manager: it goes first.
  if (IGraphics* gui = IKitBase::mGraphics) {
    // mGraphics is nulled before the delete, so anything that calls GetGUI while the GUI is being
    // deleted finds null rather than a freed object.
    IKitBase::mGraphics = nullptr;
    delete gui;
  }
  mUIConfig.reset();
  // The librarian goes before the save dialog it points at.
  mLibrarian.reset();
  mSaveDialog.reset();
}

// ---------------------------------------------------------------------------------------------
// Display setters

void Ravazed::setDisplay(ITextControl* display, const std::string& text) {
  // A display the panel lacks is null and is skipped, so these setters never fail for a missing
  // display.
  if (display) display->SetTextFromPlug(text);
}

void Ravazed::displayCateg1(const std::string& text) { setDisplay(mCategory1Display, text); }
void Ravazed::displayCateg2(const std::string& text) { setDisplay(mCategory2Display, text); }
void Ravazed::displayPatchName(const std::string& text) { setDisplay(mPatchNameDisplay, text); }
void Ravazed::displayModel(const std::string& text) { setDisplay(mModelDisplay, text); }
