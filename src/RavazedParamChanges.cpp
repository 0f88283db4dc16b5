// Parameter-change dispatch: the two change handlers with the editor functions that hang on
// parameters. The control lookup accessors through which incoming device messages find their
// controls are in RavazedParamChangesFromDevice.cpp.
//
// OnParamChange finds the handling of a parameter in one table from parameter index to row, built
// once from the symbol registry; every row is a case of the switch in HandleRow. Both handlers run
// under the plug lock for their whole run.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Clock.h"
#include "ControlDisplay.h"
#include "ControlLayer.h"
#include "IControl.h"
#include "IParam.h"
#include "IPopupMenuControl.h"
#include "LibrarianViewControl.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageSenderProtocol.h"
#include "PatchLibrarian.h"
#include "ProgressIndicator.h"
#include "Ravazed.h"
#include "RavazedDispatchSupport.h"
#include "RavazedSettings.h"
#include "TabSwitchFunctions.h"
#include "UIConfigManager.h"

using namespace RavazedParam;

namespace {

// What OnParamChange does for a parameter before (or instead of) its control action.
enum class Row : uint8_t {
  // The default of every table entry: a parameter with no row goes straight on to its control
  // action.
  kNone,
  kMultiName,
  kPatchName,
  kVirusModel,
  kDeviceID,
  kMIDIDestination,
  kGlobalTempo,
  kPartTempo,
  kPushArrangement,
  kRequestTempData,
  kPatchRename,
  kPatchUp,
  kPatchDown,
  kMainTab,
  kQuickTab,
  kArpModeTI,
  kArpPattern,
  kModeParameter,
  kCopyDelay,
  kMultiDelayType,
  kDisableSynthData,
  kDawFilter,
  kHwFilter,
  kTrackIncomingMIDI,
  kDirectToHardware,
  kToDAWBuffer,
  kAdjustDAWOffset,
  kViewMIDIFilterSettings,
  kSendMIDIClockInfo,
  kSendMIDIClockPointer,
  kDeviceOutSelection,
  kDeviceInSelection,
  kCategorySelection,
  kUserInterfaceSize,
  kFirstRunExit,
  kDisplayAboutWindow,
  kExitAboutWindow,
  kUpperPreviousBank,
  kUpperNextBank,
  kLowerPreviousBank,
  kLowerNextBank,
  kCancelDataRequest,
  kDiscardBankData,
  kDatatype,
  kRefreshFolders,
  kMultiSettings,
  kRandomize,
  kTIPatternLength,
  kTIPatternStep,
};

// One entry per parameter index in RowTable; part is the index's place within its block of 16, and
// 0 for single-index symbols.
struct RowEntry {
  Row row = Row::kNone;
  int8_t part = 0;  // the member of a per-part block
};

// A registry symbol and the row its indices take. blocks counts how many runs of 16 indices,
// starting at the symbol's first index, take that row.
struct RowSymbol {
  const char* symbol;
  Row row;
  int blocks;  // consecutive blocks of 16 (per-part symbols), 0 for a single index
};

// The source from which RowTable is built. Several symbols share a row, such as the filters and
// the mode parameters. A symbol missing from the registry is skipped. Where two ranges overlap,
// the later entry overwrites the earlier one.
const RowSymbol kRowSymbols[] = {
    {"kMultiName", Row::kMultiName, 0},
    {"kPatchName", Row::kPatchName, 1},
    {"kVirusModel", Row::kVirusModel, 0},
    {"kDeviceID", Row::kDeviceID, 0},
    {"kMIDIDestination", Row::kMIDIDestination, 0},
    {"kGlobalTempo", Row::kGlobalTempo, 0},
    {"kTempoClassic", Row::kPartTempo, 1},
    {"kTempoTI", Row::kPartTempo, 1},
    {"kPushArrangement", Row::kPushArrangement, 0},
    {"kRequestTempData", Row::kRequestTempData, 0},
    {"kPatchRename", Row::kPatchRename, 0},
    {"kPatchUp", Row::kPatchUp, 1},
    {"kPatchDown", Row::kPatchDown, 1},
    {"kMainTab", Row::kMainTab, 0},
    {"kQuickTab", Row::kQuickTab, 0},
    {"kArpModeTI", Row::kArpModeTI, 1},
    {"kArpPattern", Row::kArpPattern, 1},
    {"kCharacterMode", Row::kModeParameter, 1},
    {"kFilterBType", Row::kModeParameter, 1},
    {"kOsc1Mode", Row::kModeParameter, 1},
    {"kOsc2Mode", Row::kModeParameter, 1},
    {"kOscillator3Waveform", Row::kModeParameter, 1},
    {"kVocMode", Row::kModeParameter, 1},
    {"kEnvelopeView", Row::kModeParameter, 1},
    {"kOscComPage", Row::kModeParameter, 1},
    {"kDistPage", Row::kModeParameter, 1},
    {"kChorusMode", Row::kModeParameter, 1},
    {"kInputFollowerMode", Row::kModeParameter, 1},
    {"kSendType", Row::kModeParameter, 1},
    {"kTIDelayMode", Row::kModeParameter, 1},
    {"kTIRvbMode", Row::kModeParameter, 1},
    {"kTIRvbType", Row::kModeParameter, 1},
    {"kCopyDelay", Row::kCopyDelay, 0},
    {"kMultiDelayType", Row::kMultiDelayType, 0},
    {"kDisableSynthData", Row::kDisableSynthData, 0},
    {"kMIDIFilterDAWCCPassThrough", Row::kDawFilter, 0},
    {"kMIDIFilterDAWPCPassThrough", Row::kDawFilter, 0},
    {"kMIDIFilterDAWNotePassThrough", Row::kDawFilter, 0},
    {"kMIDIFilterDAWPPPassThrough", Row::kDawFilter, 0},
    {"kMIDIFilterDAWPAPassThrough", Row::kDawFilter, 0},
    {"kMIDIFilterDAWCAPassThrough", Row::kDawFilter, 0},
    {"kMIDIFilterDAWSEPassThrough", Row::kDawFilter, 0},
    {"kMIDIFilterHWCCPassThrough", Row::kHwFilter, 0},
    {"kMIDIFilterHWPCPassThrough", Row::kHwFilter, 0},
    {"kMIDIFilterHWNotePassThrough", Row::kHwFilter, 0},
    {"kMIDIFilterHWPPPassThrough", Row::kHwFilter, 0},
    {"kMIDIFilterHWPAPassThrough", Row::kHwFilter, 0},
    {"kMIDIFilterHWCAPassThrough", Row::kHwFilter, 0},
    {"kMIDIFilterHWSEPassThrough", Row::kHwFilter, 0},
    {"kMIDIFilterTrackIncomingMIDI", Row::kTrackIncomingMIDI, 0},
    {"kMIDIFilterDirectToHardware", Row::kDirectToHardware, 0},
    {"kMIDIFilterToDAWBuffer", Row::kToDAWBuffer, 0},
    {"kAdjustDAWOffset", Row::kAdjustDAWOffset, 0},
    {"kViewMIDIFilterSettings", Row::kViewMIDIFilterSettings, 0},
    {"kSendMIDIClockInfo", Row::kSendMIDIClockInfo, 0},
    {"kSendMIDIClockPointer", Row::kSendMIDIClockPointer, 0},
    {"kDeviceOutSelection", Row::kDeviceOutSelection, 0},
    {"kDeviceInSelection", Row::kDeviceInSelection, 0},
    {"kCategorySelection", Row::kCategorySelection, 0},
    {"kUserInterfaceSize", Row::kUserInterfaceSize, 0},
    {"kFirstRunExit", Row::kFirstRunExit, 0},
    {"kDisplayAboutWindow", Row::kDisplayAboutWindow, 0},
    {"kExitAboutWindow", Row::kExitAboutWindow, 0},
    {"kLibUpperPreviousBank", Row::kUpperPreviousBank, 0},
    {"kLibUpperNextBank", Row::kUpperNextBank, 0},
    {"kLibLowerPreviousBank", Row::kLowerPreviousBank, 0},
    {"kLibLowerNextBank", Row::kLowerNextBank, 0},
    {"kCancelDataRequest", Row::kCancelDataRequest, 0},
    {"kDiscardBankData", Row::kDiscardBankData, 0},
    {"kDatatype", Row::kDatatype, 0},
    {"kRefreshFolders", Row::kRefreshFolders, 0},
    {"kMultiSettings", Row::kMultiSettings, 0},
    {"kRandomize", Row::kRandomize, 0},
    {"kTIPtrnLength", Row::kTIPatternLength, 1},
    {"kTIPtrnStepOnOff01", Row::kTIPatternStep, 32},  // 32 blocks: the pattern's steps 1 to 32
};

// Built on first use through a function-local static and kept for the rest of the process.
// Example: a symbol with blocks 1 whose first index is 500 fills indices 500 to 515 with parts 0
// to 15. kTIPtrnStepOnOff01 with 32 blocks fills 512 indices, and index first + 16*k + j gets part
// j.
const std::vector<RowEntry>& RowTable() {
  static const std::vector<RowEntry> table = [] {
    // Sized to kNumParams, so every index that no symbol names keeps kNone.
    std::vector<RowEntry> t(static_cast<size_t>(kNumParams));
    for (const RowSymbol& s : kRowSymbols) {
      const int first = RavazedSymbol(s.symbol);
      if (first < 0) continue;
      // A single index covers one entry; a per-part symbol covers 16 entries per block.
      const int count = s.blocks == 0 ? 1 : 16 * s.blocks;
      // Stops at kNumParams, so a block running past the last parameter writes no entries beyond
      // the table.
      for (int i = 0; i < count && first + i < kNumParams; ++i)
        t[static_cast<size_t>(first + i)] = RowEntry{s.row, static_cast<int8_t>(s.blocks == 0 ? 0 : i % 16)};
    }
    return t;
  }();
  return table;
}

// Indices the rows use besides their own, resolved once.
struct Symbols {
  // Each field is resolved once, when Sym() first builds the object; a name the registry lacks
  // gives -1. Per-part fields hold the first index of their block, and callers add the part to it.
  int tempoClassic = RavazedSymbol("kTempoClassic");
  int tempoTI = RavazedSymbol("kTempoTI");
  int arpModeTI = RavazedSymbol("kArpModeTI");
  int mdb87 = RavazedSymbol("kMDB87");
  int sendType = RavazedSymbol("kSendType");
  int copyDelay = RavazedSymbol("kCopyDelay");
  int multiDelayType = RavazedSymbol("kMultiDelayType");
  int sectionLockPart = RavazedSymbol("kSectionLockPart");
  int controlLibrary = RavazedSymbol("kControlLibrary");
  int partProgChange = RavazedSymbol("kPartProgChange");
  int memSlot2 = RavazedSymbol("kMemSlot2");
  int bankEditUnsaved = RavazedSymbol("kBankEditUnsaved");
  int currentOpenPerfBankL = RavazedSymbol("kCurrentOpenPerfBankL");
  int currentOpenPerfBankR = RavazedSymbol("kCurrentOpenPerfBankR");
  int currentOpenPatchBankL = RavazedSymbol("kCurrentOpenPatchBankL");
  int currentOpenPatchBankR = RavazedSymbol("kCurrentOpenPatchBankR");
  int refreshFolders = RavazedSymbol("kRefreshFolders");
  int randomize = RavazedSymbol("kRandomize");
  int disableSynthData = RavazedSymbol("kDisableSynthData");

  // The part's reverb (for a reverb delay type) or delay copied into the multi's, in this order.
  struct Copy {
    // to is the multi's parameter. from is the first index of the part's per-part block, and
    // callers add the part to it.
    int to, from;
  };
  std::vector<Copy> reverbCopy = Copies({{"kMultiReverbDecay", "kReverbDecay"},
                                         {"kMultiReverbDamping", "kReverbDamping"},
                                         {"kMultiReverbColor", "kReverbColor"},
                                         {"kMultiReverbPreDelay", "kReverbPredelay"},
                                         {"kMultiReverbClock", "kReverbClock"},
                                         {"kMultiReverbType", "kReverbType"}});
  // Kept apart from the other reverb values because CopyDelayPart copies the feedback only for
  // send type 3.
  Copy reverbFeedback = Copies({{"kMultiReverbFeedback", "kReverbFeedback"}}).front();
  std::vector<Copy> delayCopy = Copies({{"kMultiDelayTime", "kDelayTime"},
                                        {"kMultiDelayFeedback", "kDelayFeedback"},
                                        {"kMultiDelayRate", "kDelayRate"},
                                        {"kMultiDelayDepth", "kDelayDepth"},
                                        {"kMultiDelayColor", "kDelayColor"},
                                        {"kMultiDelayClock", "kDelayClock"},
                                        {"kMultiDelayWaveform", "kDelayWaveform"}});

  // Resolves each name pair through the registry. It is static, so the member initialisers above
  // can call it while the object is still being built.
  static std::vector<Copy> Copies(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    std::vector<Copy> out;
    for (const auto& p : pairs) out.push_back({RavazedSymbol(p.first), RavazedSymbol(p.second)});
    return out;
  }
};

// The one Symbols object shared by every row helper; it is built on the first call.
const Symbols& Sym() {
  static const Symbols s;
  return s;
}

// A null display is ignored.
void Show(ITextControl* display, const std::string& text) {
  if (display) display->SetTextFromPlug(text);
}

void HideLayer(ControlLayer* layer, bool hide) {
  if (layer) layer->Hide(hide);
}

// Sets a parameter's stored value, limited to its range, without telling controls, host or handlers.
void SetDirectly(Ravazed& plug, int idx, double value) {
  if (idx < 0 || idx >= plug.NParams()) return;
  IParam* p = plug.GetParam(idx);
  // Clamped into the parameter's range. Example: with a range of 0 to 127, a value of 130 is
  // stored as 127 and -3 is stored as 0.
  p->mValue = std::max(p->mMin, std::min(p->mMax, value));
}

double ValueOf(Ravazed& plug, int idx) { return plug.GetParam(idx)->mValue; }
// Truncates toward zero and maps NaN to 0, so 2.9 reads as 2 and -2.9 reads as -2.
int IntOf(Ravazed& plug, int idx) { return TruncatedInt(plug.GetParam(idx)->mValue); }

// Model numbers above 4 count as TI models; 0 to 4 count as classic ones.
bool IsTI(int model) { return model > 4; }

// The progress indicator and its layer alone.
void ShowProgressOverlay(Ravazed& plug, bool show) {
  if (plug.mProgressIndicator) plug.mProgressIndicator->Hide(!show);
  HideLayer(plug.mProgressLayer, !show);
}

// Starts a transfer job when the transfer thread is idle; fill runs only when it really starts.
template <class Fill>
bool StartTransferJob(Ravazed& plug, int job, Fill&& fill) {
  // Without a manager nothing starts and the result is false. Otherwise the result is startJob's,
  // and the fill callback prepares the sender record only for a job that starts.
  return plug.mMidiManager && plug.mMidiManager->startJob(JobThread::kTransfer, job, std::forward<Fill>(fill));
}

void DisarmSingleCapture(Ravazed& plug) {
  // Clears the manager's patch-request arm. The name rows and the arrangement push call this
  // before they send.
  if (plug.mMidiManager) plug.mMidiManager->mPatchRequest.mArmed = false;
}

// The arrangement push: the TI push (job 0) or the classic push (job 1), when output is ready.
void PushArrangement(Ravazed& plug) {
  // Nothing is sent without an open output port.
  if (!plug.mMidiOutputReady || !plug.mMidiManager) return;
  if (IsTI(plug.mVirusModel)) {
    // These steps run only if the job starts: the push is marked active, mReplyComplete is
    // cleared, and the result is kept away from the librarian.
    StartTransferJob(plug, MIDIMessageSender::kJobTIArrangementPush, [&](MIDIMessageSender& r) {
      plug.mArrangementPushActive = true;
      plug.mMidiManager->mReplyComplete = false;
      r.mToLibrarian = false;
    });
  } else {
    plug.mMidiManager->sendArrangementToDevice(&plug, false);
  }
}

// A part's single dump to the device: job 4 on TI models, job 3 on classic ones.
bool SendPartDump(Ravazed& plug, int part) {
  // Returns whether the job started. The part and the device-only destination are set only in that
  // case.
  return StartTransferJob(plug,
                   IsTI(plug.mVirusModel) ? MIDIMessageSender::kJobTIPartDump : MIDIMessageSender::kJobPartDump,
                   [&](MIDIMessageSender& r) {
                     r.mPart = part;
                     r.mToDevice = true;
                     r.mToLibrarian = false;
                   });
}

// kCopyDelay: the part p that owns the classic models' shared delay hands its delay or reverb to the
// multi.
void CopyDelayPart(Ravazed& plug, int p) {
  const Symbols& s = Sym();
  // p comes from the kCopyDelay value, which may lie outside 0 to 15; such a value selects no part
  // and nothing is copied.
  if (p < 0 || p > 15) return;  // names no part
  // The part's send type decides what is copied: 2, 3 and 4 copy the reverb values, and any other
  // value copies the delay values. Example: part 5 with send type 3 copies the six reverb values
  // of part 5 and then its reverb feedback.
  const int t = IntOf(plug, s.sendType + p);
  plug.setParameterFromPlug(s.multiDelayType, t);
  // Reads kMultiDelayType back instead of using t, so the view follows the value as the parameter
  // stored it, after its range limits.
  TabSwitchFunctions::multiDelayView(&plug, IntOf(plug, s.multiDelayType));
  if (t == 2 || t == 3 || t == 4) {
    for (const Symbols::Copy& c : s.reverbCopy) plug.setParameterFromPlug(c.to, IntOf(plug, c.from + p));
    if (t == 3) plug.setParameterFromPlug(s.reverbFeedback.to, IntOf(plug, s.reverbFeedback.from + p));
  } else {
    for (const Symbols::Copy& c : s.delayCopy) plug.setParameterFromPlug(c.to, IntOf(plug, c.from + p));
  }
  plug.mPushMultiOnly = true;
  // On TI models only the values and the view change here. Classic models with an open output also
  // get the arrangement sent.
  if (!IsTI(plug.mVirusModel) && plug.mMidiOutputReady && plug.mMidiManager)
    plug.mMidiManager->sendArrangementToDevice(&plug, false);
}

// kMultiSettings: the multi mixer's settings view (1) or its plain view.
void MultiSettingsView(Ravazed& plug, int v) {
  ControlLayer* mixer = plug.mMultiModeMixerLayer;
  const bool ti = IsTI(plug.mVirusModel);
  // The layers follow the model and the main tab, and v == 1 picks the settings view. Everything
  // below runs only for that view.
  TabSwitchFunctions::multiViewLayers(&plug, plug.mVirusModel, IntOf(plug, kMainTab), v == 1);
  if (v != 1) return;
  if (mixer) {
    // Shows mixer groups 10, 20 and 30; on TI models groups 20 and 30 are then grayed out.
    for (int group : {10, 20, 30}) mixer->showMultiLayers(group);
    if (ti) {
      mixer->GrayOutCustomZone(true, 20);
      mixer->GrayOutCustomZone(true, 30);
    }
  }
  // On classic models the kCopyDelay row runs again through OnParamChange, so the multi takes over
  // the named part's delay or reverb once more.
  if (!ti) plug.OnParamChange(Sym().copyDelay);
}

// kPatchUp / kPatchDown of part p: the next record of the active librarian grid, or the next program
// of the device.
void ProgramStep(Ravazed& plug, int p, bool up) {
  const Symbols& s = Sym();
  // A locked section for part p, or no open output, leaves the step undone.
  if (ValueOf(plug, s.sectionLockPart + p) == 1.0 || !plug.mMidiOutputReady) return;
  // With the librarian in control, the step moves the grid cursor and sends that record instead of
  // changing the device's program.
  if (ValueOf(plug, s.controlLibrary) == 1.0) {
    LibrarianViewControl* view = plug.mLibrarianView;
    if (!view) return;
    // Wraps at both ends: stepping up from kBankSize - 1 gives 0, and stepping down from 0 gives
    // kBankSize - 1.
    int slot = view->mCursorSlot + (up ? 1 : -1);
    if (slot > kBankSize - 1) slot = 0;
    if (slot < 0) slot = kBankSize - 1;
    view->mCursorSlot = slot;
    // The active grid's highlight and the librarian's selected slot both follow the cursor.
    if (view->mLowerGridActive) {
      view->mHighlightedLowerSlot = slot;
      if (plug.mLibrarian) plug.mLibrarian->mSelectedLowerSlot = slot;
    } else {
      view->mHighlightedUpperSlot = slot;
      if (plug.mLibrarian) plug.mLibrarian->mSelectedUpperSlot = slot;
    }
    // The record at the new slot goes to part p.
    plug.sendPatchToDeviceFromLibrarian(slot, view->mLowerGridActive, p);
    return;
  }
  // Part p must have program change enabled.
  if (ValueOf(plug, s.partProgChange + p) != 1.0) {
    Show(plug.mStatusLine1, "Program Change Disabled.");
    return;
  }
  // The stored number is clamped first, then wraps: 127 stepped up gives 0, and 0 stepped down
  // gives 127.
  const int n = std::clamp(plug.mProgramNumber, 0, 127);
  plug.mProgramNumber = up ? (n == 127 ? 0 : n + 1) : (n == 0 ? 127 : n - 1);
  if (plug.mMidiOutputReady) {
    // On part p's channel, a bank select LSB (controller 32) carrying the memory slot value goes
    // first, then the program change with the new number.
    IMidiMsg bank(0, static_cast<uint8>(0xB0 | p), 32, VirusProtocol::dataByte(IntOf(plug, s.memSlot2)));
    plug.SendMidiMsg(&bank);
    IMidiMsg program(0, static_cast<uint8>(0xC0 | p), static_cast<uint8>(plug.mProgramNumber), 0);
    plug.SendMidiMsg(&program);
  }
  // Librarian requests are switched off, and the device gets 100 ms before the part is requested
  // back into the editor.
  plug.SetLibrarianRequestActive(false);
  Sleep(100);
  // The reply goes to the editor. mEditorRequestActive is set only if the job starts.
  StartTransferJob(plug, MIDIMessageSender::kJobPartRequest, [&](MIDIMessageSender& r) {
    plug.mMidiManager->mEditorRequestActive = true;
    r.mPart = p;
    r.mToEditor = true;
  });
}

// The previous or next bank of the upper or lower librarian pane.
void BankStep(Ravazed& plug, bool upper, bool next) {
  const Symbols& s = Sym();
  PatchLibrarian* lib = plug.mLibrarian.get();
  if (!lib) return;
  const int listParam = upper ? kPatchSelectionListUpper : kPatchSelectionListLower;
  IParam* list = plug.GetParam(listParam);
  // b runs from 0 to the list parameter's maximum and wraps. Example: with a maximum of 9,
  // stepping next from 9 gives 0, and stepping previous from 0 gives 9.
  const int max = TruncatedInt(list->mMax);
  int b = list->Int();
  if (next) {
    b = b + 1 > max ? 0 : b + 1;
  } else {
    b = b <= 0 ? max : b - 1;
  }
  const bool multi = plug.mMultiMode;
  // Only the lower pane uses the category list, and only in singles mode with category mode on.
  const bool category = !upper && !multi && plug.mCategoryMode;
  const std::vector<PatchFile*>& files = multi ? lib->mMultisFiles : category ? lib->mCategoryFiles : lib->mSinglesFiles;
  // A step onto an index the chosen list does not hold, or onto a null entry, changes nothing, not
  // even the list parameter.
  if (b < 0 || b >= static_cast<int>(files.size()) || !files[static_cast<size_t>(b)]) return;  // no such bank
  const PatchFile& bank = *files[static_cast<size_t>(b)];

  // Set directly, so the list parameter's own handling does not run. Its control is then moved
  // separately to the new normalized value.
  SetDirectly(plug, listParam, b);
  if (IControl* c = upper ? plug.mUpperBankListControl : plug.mLowerBankListControl)
    c->SetValueFromPlug(list->GetNormalized());
  (upper ? lib->mSelectedUpperBank : lib->mSelectedLowerBank) = b;
  // The edited part, held to 0 to 15, picks which per-part bank parameter records the bank in
  // singles mode.
  const int edited = std::clamp(plug.mEditedPart.load(), 0, 15);
  if (multi) {
    // In multi mode the upper pane records the bank in the L parameter and the lower pane in the R
    // parameter.
    SetDirectly(plug, upper ? s.currentOpenPerfBankL : s.currentOpenPerfBankR, b);
    std::string& folder = upper ? plug.mUpperMultisFolder : plug.mLowerMultisFolder;
    std::string& file = upper ? plug.mUpperMultisFile : plug.mLowerMultisFile;
    folder = bank.mFolderName;
    file = bank.mFileName;
    BankPopupMenu* browser = upper ? static_cast<BankPopupMenu*>(plug.mUpperMultisMenu)
                                        : static_cast<BankPopupMenu*>(plug.mLowerMultisMenu);
    // The pane's browser is refilled, with the new bank's file and folder names passed to it.
    if (browser) browser->refreshFolderStructure(lib, &plug, b, 0, false, true, file, folder);
  } else {
    SetDirectly(plug, (upper ? s.currentOpenPatchBankL : s.currentOpenPatchBankR) + edited, b);
    std::string& folder = upper ? plug.mUpperSinglesFolder : plug.mLowerSinglesFolder;
    std::string& file = upper ? plug.mUpperSinglesFile : plug.mLowerSinglesFile;
    folder = bank.mFolderName;
    file = bank.mFileName;
    BankPopupMenu* browser = upper      ? static_cast<BankPopupMenu*>(plug.mUpperSinglesMenu)
                                  : category ? static_cast<BankPopupMenu*>(plug.mCategoryMenu)
                                             : static_cast<BankPopupMenu*>(plug.mLowerSinglesMenu);
    if (browser) browser->refreshFolderStructure(lib, &plug, b, 0, false, true, file, folder);
  }
  // 0 refills the upper grid and 1 the lower grid.
  plug.updatePatchLibrarianView(upper ? 0 : 1);
}

// kFirstRunExit: the settings file is written again with the first-run answer.
void LeaveFirstRunNotification(Ravazed& plug, int v) {
  // A copy of the settings the file keeps; leaveFirstRunNotification may change mFirstRunDone in
  // this copy, and the plug takes it back only when the file was found.
  RavazedSettings settings{plug.mSettingsLine1, plug.mUiSize, plug.mFirstRunDone};
  const RavazedSettingsFile::FirstRunExitResult result =
      RavazedSettingsFile::leaveFirstRunNotification(plug.mSettingsFilePath, settings, v);
  // Without the file, only the two status lines change.
  if (!result.fileFound) {
    Show(plug.mStatusLine1, result.statusLine1);
    Show(plug.mStatusLine2, result.statusLine2);
    return;
  }
  plug.mFirstRunDone = settings.mFirstRunDone;
  Show(plug.mStatusLine1, result.statusLine1);
  HideLayer(plug.mFirstRunNotificationLayer, true);
  plug.DisplayProcessingIndicator(true);
  plug.DisplayProcessingIndicator(false);
}

// The file name of list entry index of a bank-list parameter: the bank's own name (the display text
// of a long name is shortened and names no bank), else the display text.
std::string BankFileName(Ravazed& plug, int listParam, const std::vector<PatchFile*>& files, int index) {
  if (index >= 0 && index < static_cast<int>(files.size()) && files[static_cast<size_t>(index)])
    return files[static_cast<size_t>(index)]->mFileName;
  // An index outside the list, or a null entry, takes the list parameter's display text instead.
  return plug.GetParam(listParam)->GetDisplayText(index);
}

// kDiscardBankData: the unsaved edits of the upper bank are thrown away by reading the banks again.
void DiscardBankEdits(Ravazed& plug) {
  const Symbols& s = Sym();
  plug.DisplayProcessingIndicator(true);
  if (plug.mDiscardBankControl) plug.mDiscardBankControl->GrayOut(true);
  if (plug.mDatatypeControl) plug.mDatatypeControl->GrayOut(false);
  HideLayer(plug.mPatchRenameLayer, true);
  // The unsaved flag is cleared directly, so its own handling does not run.
  SetDirectly(plug, s.bankEditUnsaved, 0);
  PatchLibrarian* lib = plug.mLibrarian.get();
  // Stands in for the lists when there is no librarian, so BankFileName falls back to the display
  // text.
  const std::vector<PatchFile*> none;
  const int edited = std::clamp(plug.mEditedPart.load(), 0, 15);
  if (plug.mMultiMode) {
    HideLayer(plug.mUpperMultiBrowserLayer, false);
    const std::vector<PatchFile*>& files = lib ? lib->mMultisFiles : none;
    // The file names of the banks that the open-bank parameters point at are kept for the panes,
    // so they are set before the lists are read again.
    plug.mUpperMultisFile = BankFileName(plug, kPatchSelectionListUpper, files, IntOf(plug, s.currentOpenPerfBankL));
    plug.mLowerMultisFile = BankFileName(plug, kPatchSelectionListLower, files, IntOf(plug, s.currentOpenPerfBankR));
  } else {
    HideLayer(plug.mUpperSinglesBrowserLayer, false);
    const std::vector<PatchFile*>& files = lib ? lib->mSinglesFiles : none;
    plug.mUpperSinglesFile =
        BankFileName(plug, kPatchSelectionListUpper, files, IntOf(plug, s.currentOpenPatchBankL + edited));
    plug.mLowerSinglesFile =
        BankFileName(plug, kPatchSelectionListLower, files, IntOf(plug, s.currentOpenPatchBankR + edited));
  }
  // Runs the kRefreshFolders row, which rescans the library from disk through patchTypeChanged
  // with reload. This reads the banks anew, and the unsaved edits are lost.
  plug.OnParamChange(s.refreshFolders);
  plug.DisplayProcessingIndicator(false);
}

// kDatatype: the librarian works on singles (0) or multis (1).
void SwitchDatatype(Ravazed& plug, int v) {
  // Every browser layer is hidden first; only the layers of the new type are shown again.
  for (ControlLayer* l : {plug.mUpperMultiBrowserLayer, plug.mLowerMultiBrowserLayer, plug.mUpperSinglesBrowserLayer,
                          plug.mLowerSinglesBrowserLayer, plug.mCategoryBrowserLayer})
    HideLayer(l, true);
  if (v == 1) {
    plug.mMultiMode = true;
    // Patch type 1 with list kind 2 loads the multis lists, without a rescan.
    plug.patchTypeChanged(1, 2, false);
    HideLayer(plug.mUpperMultiBrowserLayer, false);
    HideLayer(plug.mLowerMultiBrowserLayer, false);
  } else {
    plug.mMultiMode = false;
    HideLayer(plug.mUpperSinglesBrowserLayer, false);
    if (plug.mCategoryMode) {
      // Singles in category mode put the category list (kind 1) in the lower pane.
      plug.patchTypeChanged(0, 1, false);
      HideLayer(plug.mCategoryBrowserLayer, false);
    } else {
      plug.patchTypeChanged(0, 0, false);
      HideLayer(plug.mLowerSinglesBrowserLayer, false);
    }
  }
  // The bank edit menu is rebuilt for the new type.
  if (plug.mBankEditMenu) plug.mBankEditMenu->AddMenuItemsIn(&plug);
}

// kRandomize: the edited part gets random settings, which are sent to the device.
constexpr int kMultiAfterPartPushMs = 3000;
void RandomizePart(Ravazed& plug) {
  MIDIMessageManager* manager = plug.mMidiManager.get();
  if (!manager) return;
  const int part = std::clamp(plug.mEditedPart.load(), 0, 15);
  // The generator is prepared before the part's settings are randomized. A true result from
  // randomizePatchSettings makes the multi follow the part push below.
  manager->randomGenerator();
  const bool shared = manager->randomizePatchSettings(part);
  // The panel shows the new values before anything is sent.
  TabSwitchFunctions::mainTabSwitch(&plug, Sym().randomize, IntOf(plug, kMainTab), plug.mVirusModel, part);
  // A push that cannot start is said: the device no longer matches the panel. With the part not
  // pushed the transfer thread is busy with another job, and the multi is not tried either.
  if (!SendPartDump(plug, part)) {
    Show(plug.mStatusLine1, "Part Randomized, NOT sent: device busy!");
    return;
  }
  if (shared) {
    // Only the multi is pushed after the part, with no global data sent first.
    plug.mPushGlobalFirst = false;
    plug.mPushMultiOnly = true;
    // The multi follows the part push once that has ended (it pauses a poll interval, up to 600 ms
    // after its dump).
    if (!manager->sendArrangementToDevice(&plug, false, kMultiAfterPartPushMs)) {
      Show(plug.mStatusLine1, "Part Randomized, multi NOT sent: device busy!");
      return;
    }
  }
  Show(plug.mStatusLine1, "Part Randomized");
}

// The TI Snow plays parts 1 to 4 only, and the edited part is always one of the model's parts.
//
// A part select beyond the model's parts, by any road (a click, a host's change, the device's part
// select): the part selector goes back to the edited part, the host is told, and nothing else
// happens. Returns whether idx was such a select.
bool RefusedPartSelect(Ravazed& plug, int idx, int v) {
  // Example: a model with 4 parts refuses quick-tab values of 4 and above; with edited part 2, the
  // selector goes back to 2.
  const int parts = VirusProtocol::partCount(plug.mVirusModel);
  if (idx != kQuickTab || v < parts) return false;
  plug.setParameterFromPlug(kQuickTab, std::clamp(plug.mEditedPart.load(), 0, parts - 1));
  // The host is given the corrected value.
  plug.InformHostOfParamChange(kQuickTab, plug.GetParam(kQuickTab)->GetNormalized());
  return true;
}

// A model change that leaves the edited part beyond the new model's parts: part 1 is selected as a
// click on its button selects it (the selector moves, the tab shows part 1 and the device is told).
void SelectFirstPartIfMissing(Ravazed& plug) {
  // Nothing happens while the edited part still exists on the new model.
  if (plug.mEditedPart < VirusProtocol::partCount(plug.mVirusModel)) return;
  plug.SetParameterFromGUI(kQuickTab, 0.0);
  plug.setParameterFromPlug(kQuickTab, 0);
}

// The row of idx. Returns whether the control-action step follows.
bool HandleRow(Ravazed& plug, int idx, const RowEntry& e, int v) {
  // A false result means the control action and the link manager do not run; rows for press
  // buttons handle the press themselves and return false.
  const Symbols& s = Sym();
  MIDIMessageManager* manager = plug.mMidiManager.get();
  const int p = e.part;
  // ready means an output port is open; the rows that send check it.
  const bool ready = plug.mMidiOutputReady;
  switch (e.row) {
    case Row::kNone:
      return true;

    case Row::kMultiName:
      plug.mPushMultiOnly = true;
      DisarmSingleCapture(plug);
      PushArrangement(plug);
      return true;

    case Row::kPatchName:
      DisarmSingleCapture(plug);
      // The capture is disarmed in every case, but the part's single is sent only with an open
      // output.
      if (ready) SendPartDump(plug, p);
      return true;

    case Row::kVirusModel:
      plug.mVirusModel = v;
      // TI models set the sync timer to 3 and classic models set it to 1.
      plug.setParameterFromPlug(kLibSyncTimer, IsTI(v) ? 3 : 1);
      SelectFirstPartIfMissing(plug);
      // The page on screen is the new model's at once: its covers, chips and family layouts.
      TabSwitchFunctions::showModel(&plug, v);
      return true;

    case Row::kDeviceID: {
      // The message is addressed with the ID stored before this change. The new ID is stored, and
      // kDeviceIDOld updated, only after the send.
      const int oldId = IntOf(plug, kDeviceIDOld);
      if (IsTI(plug.mVirusModel)) {
        if (ready) {
          const VirusProtocol::SysExBytes m = VirusProtocol::parameterChange(oldId, 0x73, 0x00, 0x5D, v);
          plug.SendMidiSysex(m.data(), static_cast<int>(m.size()));
          Sleep(50);
        }
      } else {
        // Classic models send a global dump addressed to the old ID, with the progress overlay
        // shown around it.
        ShowProgressOverlay(plug, true);
        if (ready) {
          StartTransferJob(plug, MIDIMessageSender::kJobGlobalDump, [&](MIDIMessageSender& r) { r.mDeviceId = oldId; });
        }
        ShowProgressOverlay(plug, false);
      }
      plug.mDeviceId = v;
      // kDeviceIDOld now holds the new ID, so the next change is addressed to it.
      SetDirectly(plug, kDeviceIDOld, ValueOf(plug, kDeviceID));
      return true;
    }

    case Row::kMIDIDestination:
      ShowProgressOverlay(plug, true);
      // Every destination except 2 sets mNoDeviceThru.
      plug.mNoDeviceThru = v != 2;
      if (ready) {
        const int id = plug.mDeviceId;
        StartTransferJob(plug, MIDIMessageSender::kJobGlobalDump, [&](MIDIMessageSender& r) { r.mDeviceId = id; });
      }
      ShowProgressOverlay(plug, false);
      return true;

    case Row::kGlobalTempo:
      // The classic and TI tempo of every part take the global value.
      for (int q = 0; q < 16; ++q) {
        plug.setParameterFromPlug(s.tempoClassic + q, v);
        plug.setParameterFromPlug(s.tempoTI + q, v);
      }
      return true;

    case Row::kPartTempo:
      // Part p's own tempo already holds v; the other parts and then the global tempo are set to
      // it.
      for (int q = 0; q < 16; ++q) {
        if (q == p) continue;
        plug.setParameterFromPlug(s.tempoClassic + q, v);
        plug.setParameterFromPlug(s.tempoTI + q, v);
      }
      plug.setParameterFromPlug(kGlobalTempo, v);
      return true;

    case Row::kPushArrangement:
      // Acts only on the press (1). Returning false keeps both the press and the release away from
      // the control action.
      if (v != 1) return false;
      // Refused while the host is playing.
      if (plug.mHostPlaying) {
        Show(plug.mStatusLine1, "Stop playback and try again.");
        return false;
      }
      // A full push: the global data is flagged to go first, then the whole arrangement.
      plug.mPushMultiOnly = false;
      plug.mPushGlobalFirst = true;
      DisarmSingleCapture(plug);
      PushArrangement(plug);
      return false;

    case Row::kRequestTempData:
      if (v != 1) return false;
      if (plug.mHostPlaying) {
        Show(plug.mStatusLine1, "Stop playback and try again.");
        return false;
      }
      plug.SetLibrarianRequestActive(false);
      // The arrangement is requested back into the editor, with mEditorRequestActive set only if
      // the job starts.
      if (ready && manager) {
        StartTransferJob(plug, MIDIMessageSender::kJobArrangementRequest, [&](MIDIMessageSender& r) {
          manager->mEditorRequestActive = true;
          r.mToEditor = true;
        });
      }
      return false;

    case Row::kPatchRename:
      plug.renameUpperRecord();
      return true;

    case Row::kPatchUp:
    case Row::kPatchDown:
      // Acts on the press only; the part comes from the row's block.
      if (v == 1) ProgramStep(plug, p, e.row == Row::kPatchUp);
      return false;

    case Row::kMainTab:
      // Main tab value 1 rebuilds the bank edit menu before the tab switch.
      if (v == 1 && plug.mBankEditMenu) plug.mBankEditMenu->AddMenuItemsIn(&plug);
      TabSwitchFunctions::mainTabSwitch(&plug, kMainTab, v, plug.mVirusModel, plug.mEditedPart);
      return true;

    case Row::kQuickTab:
      // RefusedPartSelect has already kept v within the model's parts.
      plug.mEditedPart = v;
      TabSwitchFunctions::quickTabSwitch(&plug, kQuickTab, v, plug.mVirusModel, true);
      return true;

    case Row::kArpModeTI:
      // TI arp mode values above 0 are copied to part p's mdb87 parameter; 0 leaves it as it is.
      if (v > 0) plug.setParameterFromPlug(s.mdb87 + p, v);
      return true;

    case Row::kArpPattern:
      // The TI arp overlay shows only on TI models with a pattern other than 0; kMainTab is then
      // handled again so the tab is redrawn.
      HideLayer(plug.mTiArpOverlayLayer, !(IsTI(plug.mVirusModel) && v != 0));
      plug.OnParamChange(kMainTab);
      return true;

    case Row::kModeParameter:
      // A mode parameter changes what the part's page shows, so the quick tab is redrawn for the
      // edited part.
      TabSwitchFunctions::quickTabSwitch(&plug, kQuickTab, plug.mEditedPart, plug.mVirusModel, false);
      return true;

    case Row::kCopyDelay:
      // v names the part whose delay or reverb goes to the multi.
      CopyDelayPart(plug, v);
      return true;

    case Row::kMultiDelayType:
      // Acts only on classic models while the root layer's selected ID is 0.
      if (plug.mRootLayer && plug.mRootLayer->mSelectedId == 0 && !IsTI(plug.mVirusModel)) {
        TabSwitchFunctions::multiDelayView(&plug, v);
        plug.mPushMultiOnly = true;
        if (manager) manager->sendArrangementToDevice(&plug, false);
      }
      return true;

    case Row::kDisableSynthData:
      // A value of 1 stops the manager from accepting parameter changes; any other value allows
      // them.
      if (manager) manager->mAcceptParameterChanges = v != 1;
      return true;

    case Row::kDawFilter:
      // The slot is the index's offset from the CC filter, so CC, PC, Note, PP, PA, CA and SE are
      // slots 0 to 6. A value other than 1 blocks that kind; slot 6 is the SysEx filter that
      // ProcessSysEx checks.
      plug.mDawFilterBlocked[static_cast<size_t>(idx - kMIDIFilterDAWCCPassThrough)] = v != 1;
      return true;

    case Row::kHwFilter:
      plug.mHwFilterBlocked[static_cast<size_t>(idx - kMIDIFilterHWCCPassThrough)] = v != 1;
      return true;

    case Row::kTrackIncomingMIDI:
      plug.mLedsFollowInput = v == 1;
      return true;

    case Row::kDirectToHardware:
      // Direct-to-hardware and to-DAW-buffer exclude each other: switching one on switches the
      // other off and sets the queue mode to match.
      if (v == 1) {
        plug.setParameterFromPlug(kMIDIFilterToDAWBuffer, 0);
        plug.mMidiQueueMode = false;
      }
      return true;

    case Row::kToDAWBuffer:
      if (v == 1) {
        plug.setParameterFromPlug(kMIDIFilterDirectToHardware, 0);
        plug.mMidiQueueMode = true;
      }
      return true;

    case Row::kAdjustDAWOffset:
      // Example: v of 10 with a block size of 512 gives a queue delay of 532.
      plug.mQueueDelay = 2 * v + plug.GetBlockSize();
      return true;

    case Row::kViewMIDIFilterSettings:
      if (v == 1) {
        HideLayer(plug.mMidiFilterSettingsLayer, false);
      } else {
        HideLayer(plug.mMidiFilterSettingsLayer, true);
        ShowProgressOverlay(plug, true);
        ShowProgressOverlay(plug, false);
      }
      return true;

    case Row::kSendMIDIClockInfo:
      if (v == 1) {
        plug.mSendClockTicks = true;
        // Switching ticks on resets the continuous clock record with false. Switching them off
        // stops ticks first and resets it with true. Both leave the clock job marked as not
        // started.
        if (manager) manager->record(JobThread::kContinuousClock).resetContinuousClock(false);
        plug.mClockJobStarted = false;
      } else {
        plug.mSendClockTicks = false;
        plug.mClockJobStarted = false;
        if (manager) manager->record(JobThread::kContinuousClock).resetContinuousClock(true);
      }
      return true;

    case Row::kSendMIDIClockPointer:
      plug.mSendClockStartStop = v == 1;
      return true;

    case Row::kDeviceOutSelection: {
      int port = v;
      const std::string name = plug.GetParam(kDeviceOutSelection)->GetDisplayText(v);
      plug.setExternalMIDIOut(port, name.c_str());  // 0 when the port could not be opened
      // A port above 0 opened, so output is ready and the device gets its initialisation.
      // Otherwise the clock is reset and output counts as closed.
      if (port > 0) {
        plug.mMidiOutputReady = true;
        plug.sendSysExInitialization();
      } else {
        if (manager) manager->record(JobThread::kContinuousClock).resetContinuousClock(true);
        plug.mMidiOutputReady = false;
        plug.mClockJobStarted = false;  // the next port gets its clock again
      }
      return true;
    }

    case Row::kDeviceInSelection: {
      int port = v;
      const std::string name = plug.GetParam(kDeviceInSelection)->GetDisplayText(v);
      plug.setExternalMIDIIn(port, name.c_str());
      return true;
    }

    case Row::kCategorySelection:
      // Both lower browsers are hidden, then the one for the new mode is shown; any value above 0
      // turns category mode on.
      HideLayer(plug.mCategoryBrowserLayer, true);
      HideLayer(plug.mLowerSinglesBrowserLayer, true);
      if (v > 0) {
        plug.mCategoryMode = true;
        plug.patchTypeChanged(0, 1, false);
        HideLayer(plug.mCategoryBrowserLayer, false);
      } else {
        plug.mCategoryMode = false;
        plug.patchTypeChanged(0, 0, false);
        HideLayer(plug.mLowerSinglesBrowserLayer, false);
      }
      return true;

    case Row::kUserInterfaceSize:
      // Returns false, so no control action runs for this parameter.
      Show(plug.mStatusLine1, "Function coming later.");
      return false;

    case Row::kFirstRunExit:
      // Any nonzero answer is written to the settings file.
      if (v != 0) LeaveFirstRunNotification(plug, v);
      return false;

    case Row::kDisplayAboutWindow:
      if (v != 0) HideLayer(plug.mAboutWindowLayer, false);
      return true;

    case Row::kExitAboutWindow:
      if (v != 0) {
        HideLayer(plug.mAboutWindowLayer, true);
        plug.DisplayProcessingIndicator(true);
        plug.DisplayProcessingIndicator(false);
      }
      return true;

    case Row::kUpperPreviousBank:
    case Row::kUpperNextBank:
      // A value other than 1 goes on to the control action; a press is handled here and stops.
      if (v != 1) return true;
      // The upper bank cannot change while it holds unsaved edits.
      if (ValueOf(plug, s.bankEditUnsaved) == 1.0) {
        Show(plug.mStatusLine1, "Save bank or Discard changes!");
      } else {
        BankStep(plug, true, e.row == Row::kUpperNextBank);
      }
      return false;

    case Row::kLowerPreviousBank:
    case Row::kLowerNextBank:
      if (v != 1) return true;
      // The lower pane steps even with unsaved edits, which the upper-bank check above does not
      // cover.
      BankStep(plug, false, e.row == Row::kLowerNextBank);
      return false;

    case Row::kCancelDataRequest:
      if (v == 1 && manager) manager->mSender->mCancel = true;
      return true;

    case Row::kDiscardBankData:
      if (v == 1) DiscardBankEdits(plug);
      return true;

    case Row::kDatatype:
      SwitchDatatype(plug, v);
      return true;

    case Row::kRefreshFolders:
      // The rescan's list kind follows the mode: 2 for multis, 1 for category, 0 for singles, each
      // with a reload.
      if (plug.mMultiMode) {
        plug.patchTypeChanged(1, 2, true);
      } else if (plug.mCategoryMode) {
        plug.patchTypeChanged(0, 1, true);
      } else {
        plug.patchTypeChanged(0, 0, true);
      }
      return true;

    case Row::kMultiSettings:
      MultiSettingsView(plug, v);
      return true;

    case Row::kRandomize:
      // Randomizing runs only on a press and only while the main tab is above 1.
      if (v == 1 && ValueOf(plug, kMainTab) > 1.0) RandomizePart(plug);
      return false;

    case Row::kTIPatternLength:
      if (ready) {
        // The TI pattern length is sent to the device as a parameter change for the edited part;
        // kMainTab is then handled again to redraw the page.
        const VirusProtocol::SysExBytes m =
            VirusProtocol::parameterChange(plug.mDeviceId, 0x6E, plug.mEditedPart, 0x7F, v);
        plug.SendMidiSysex(m.data(), static_cast<int>(m.size()));
      }
      plug.OnParamChange(kMainTab);
      return true;

    case Row::kTIPatternStep:
      // Every step change redraws the main tab.
      plug.OnParamChange(kMainTab);
      return true;
  }
  // Reached only for a row value outside the enum, which is then treated like kNone.
  return true;
}

}  // namespace

// Runs the part-select check, the display update and the row, then the link manager and the
// control action when the row allows, all under the plug lock. Rows call this again for other
// parameters, such as kMainTab.
void Ravazed::OnParamChange(int idx) {
  if (idx < 0 || idx >= NParams()) return;
  IKitMutexLock lock(mMutex);
  // The value is read once, after the lock is taken; the truncated v is what the rows see.
  const double value = GetParam(idx)->mValue;
  const int v = TruncatedInt(value);
  if (RefusedPartSelect(*this, idx, v)) return;
  // The display update needs a GUI; without one the rows still run.
  if (GetGUI()) ControlDisplay::controlDisplay(this, idx, value, mHostPlaying);

  const std::vector<RowEntry>& table = RowTable();
  // An index beyond the table is handled as kNone.
  const RowEntry entry = idx < static_cast<int>(table.size()) ? table[static_cast<size_t>(idx)] : RowEntry{};
  if (!HandleRow(*this, idx, entry, v)) return;

  if (ControlAction* action = GetParam(idx)->mControlAction) {
    // The linked controls are updated before the action itself runs.
    mLinkManager.controlLinker(this, action->mLink, idx, v, value);
    processControlAction(action, idx, value);
  }
}

// The second handler runs no row. When forceParamSendHere is false it updates the display and the
// quick tab, with mChangeFromDevice set for the rest of the call. The control action then runs
// unless a link is active.
void Ravazed::OnParamChange2(int idx) {
  if (idx < 0 || idx >= NParams()) return;
  IKitMutexLock lock(mMutex);
  const double value = GetParam(idx)->mValue;
  const int v = TruncatedInt(value);
  if (RefusedPartSelect(*this, idx, v)) return;
  // Saved so that the flag is put back at the end and a nested call leaves the caller's state as
  // it was.
  const bool wasFromDevice = mChangeFromDevice;
  if (!forceParamSendHere()) {
    mChangeFromDevice = true;
    if (GetGUI()) ControlDisplay::controlDisplay(this, idx, value, mHostPlaying);
    if (idx == kQuickTab) TabSwitchFunctions::quickTabSwitch(this, kQuickTab, v, mVirusModel, false);
  }
  ControlAction* action = GetParam(idx)->mControlAction;
  // While a link is active, both the linker and the control action are skipped.
  if (action && !mLinkActive) {
    mLinkManager.controlLinker(this, action->mLink, idx, v, value);
    processControlAction(action, idx, value);
  }
  // Every call that passes the checks ends with the manager's editor-request flag cleared.
  if (mMidiManager) mMidiManager->mEditorRequestActive = false;
  mChangeFromDevice = wasFromDevice;
}
