#pragma once
// The Ravazed Editor's plug-in object: the one object the host creates for each instance of the
// editor. Its constructor is the start-up of the whole program (data folder and settings, the
// 10,465 parameters, the patch manager, the librarian, the GUI and the panel built by the
// configuration manager, the progress overlay, the device-communication manager, the six library
// menus, the two bank lists, the layers and controls it drives later, the start values). It owns
// every other part and releases them in a safe order when it goes.
//
// Threads that enter this object:
//   host main thread     construction, teardown, panel changes, state save and restore, menus
//   host render thread   ProcessDoubleReplacing (through the Audio Unit wrapper)
//   MIDI input thread    ProcessMidiMsg / ProcessSysEx from the own input port
//   worker threads       the device-communication manager's jobs (status texts, parameters)
// Flags that more than one of them read or write are std::atomic; each says who sets and clears it.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BankSelectionHost.h"
#include "IKitAU.h"
#include "IKitStructs.h"
#include "MainThreadQueue.h"
#include "LinkManager.h"

class IControl;
class ITextControl;
class IContactControl;
class ControlLayer;
class IGraphicsMac;
class PatchManager;
class PatchLibrarian;
class SaveFileDialog;
struct PatchFile;
class UIConfigManager;
class MIDIMessageManager;
class ProgressIndicator;
class LibrarianViewControl;
class LeftPatchPopupMenu;
class RightPatchPopupMenu;
class LeftPerfPopupMenu;
class RightPerfPopupMenu;
class BankEditPopupMenu;
class RightCategoryPopupMenu;
class FileEditPopupMenu;
class FileCopyPopupMenu;
struct ControlAction;

// Indices of the parameters the editor core addresses itself. They are the parameter registry's
// indices for the same symbols (the registry is the panel description's source of truth; a test
// holds these against it).
namespace RavazedParam {
enum : int {
  kPartVolume = 16,         // + part
  kPartMidiChannel = 4108,  // + part
  kPatchName = 3894,        // + part
  kCateg1 = 4700,           // + part
  kCateg2 = 4716,           // + part
  kOverrideTempo = 3879,
  kOverrideSettings = 3880,
  kProgramRx = 3882,
  kBankSelection = 3891,
  kPatchSelection = 3892,
  kMultiName = 3893,
  kVirusModel = 3927,
  kDeviceID = 3929,
  kDeviceIDOld = 3930,  // the registry's kDeviceID_old
  kMIDIDestination = 3931,
  kGlobalTempo = 4860,
  kMIDIFilterDAWCCPassThrough = 9754,  // 9754 to 9760: host filters in mDawFilterBlocked order
  kMIDIFilterHWCCPassThrough = 9761,   // 9761 to 9767: device filters in mHwFilterBlocked order
  kMIDIFilterTrackIncomingMIDI = 9768,
  kMIDIFilterDirectToHardware = 9769,
  kMIDIFilterToDAWBuffer = 9770,
  kAdjustDAWOffset = 9771,
  kControlDisplayMIDIOutDelay = 9773,  // the first index the saved state does not hold
  kSendMIDIClockInfo = 9774,
  kSendMIDIClockPointer = 9775,
  kControlDisplayModel = 9777,
  kDeviceOutSelection = 9778,
  kDeviceInSelection = 9779,
  kUserInterfaceSize = 10343,
  kCancelDataRequest = 10387,
  kLibSyncTimer = 10388,
  kControlDisplayName = 10439,
  kControlDisplayValue = 10440,
  kControlDisplayCC = 10441,
  kControlDisplayCateg1 = 10442,
  kControlDisplayCateg2 = 10443,
  kControlDisplayPatch = 10444,
  kDiscardBankData = 10447,
  kControlDisplayDelay = 10449,
  kPatchRename = 10452,
  kDatatype = 10453,
  kPatchSelectionListUpper = 10455,
  kPatchSelectionListLower = 10456,
  kMainTab = 10459,
  kQuickTab = 10461,
  kMultiSettings = 10462,
  kLibrarianArea = 10463,
  kNumParams = 10465,
  kNumSavedParams = 10465 - 692,  // 9,773 values in the saved state
};
}  // namespace RavazedParam

class Ravazed : public IKitAU, public BankSelectionHost {
 public:
  // Bundle identifier and view class of the product.
  static const char* const kBundleID;      // "com.Duzidiri.audiounit.Ravazed Editor"
  static const char* const kViewClassName;  // "Ravazed_View"

  // ---- Construction and teardown (the host thread that opens and closes the component) ----
  // The start-up sequence. A throw part-way frees everything made so far. No thread is started and
  // no port opened; ProcessMidiMsg and ProcessSysEx ignore everything until mPanelReady is set at
  // its very end.
  explicit Ravazed(IKitInstanceInfo info);
  // mPanelReady off, MIDI ports closed, every job stopped and joined, then the device manager, the
  // patch manager and the file menus, the GUI, and last the librarian and configuration manager
  // that the GUI's controls point at.
  ~Ravazed() override;

  // ---- Framework slots ----
  void Reset() override;                                                     // routing hub
  void OnParamChange(int idx) override;                                      // parameter dispatch
  void OnParamChange2(int idx) override;                                     // parameter dispatch
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override;  // routing hub
  // Return at once while mPanelReady is false (host thread and MIDI input thread).
  void ProcessMidiMsg(IMidiMsg* msg, bool fromPort) override;
  void ProcessSysEx(ISysEx* msg, bool fromPort) override;
  // The total-recall chunk (RavazedTotalRecall.cpp); host thread, under the plug lock.
  bool SerializeState(ByteChunk* chunk) override;
  int UnserializeState(ByteChunk* chunk, int pos) override;

  // ---- Total-recall chunk (RavazedTotalRecall.cpp) ----
  // Appends the full (host) or short (snapshot) form; always true.
  bool SerializeState2(ByteChunk* chunk, bool full);
  // Checks the whole chunk first: a damaged or short one (a length that is negative or asks for
  // more bytes than are left, a non-finite number, fewer bytes than the form needs) changes
  // nothing, writes a "PROJECT RECALL: " debug log line, hands the reason to the framework
  // (SetStateRefusal, for the host wrapper's log line) and gives -1. Header words are skipped,
  // whatever they hold. Otherwise restores and returns the position after the last field read;
  // trailing bytes are ignored.
  int UnserializeState2(ByteChunk* chunk, int pos, bool full);

  // ---- Display setters (any thread; nothing happens for a display the panel lacks) ----
  void displayCateg1(const std::string& text);
  void displayCateg2(const std::string& text);
  void displayPatchName(const std::string& text);
  void displayModel(const std::string& text);

  // ---- Data folder ----
  // The data folder with its final "/" (RAVAZED_DATA_DIR, else the user's documents folder).
  std::string getDataFolder() const;

  // ---- Bank lists ----
  // The display texts of a bank list: a file name of up to 48 characters as it is; a longer one as
  // its first 48 characters, "~", a counter of the names sharing those characters, ".", and the
  // lower-case extension. renamed receives (file name, display text) for each shortened name.
  static std::vector<std::string> bankListDisplayTexts(const std::vector<PatchFile*>& files,
                                                       std::vector<std::pair<std::string, std::string>>* renamed);
  // Makes paramIdx the enum list of the banks of files: old texts cleared, one text per bank; the
  // renames are logged. A list of one bank normalises to 0.
  void fillBankListParam(int paramIdx, const char* name, const std::vector<PatchFile*>& files);

  // ---- Routing hub (RavazedRouting.cpp): MIDI out, processing overlay, librarian starters ----
  // A short message to the output port ("Set MIDI I/O First!" without one); lights the LED of the
  // first part on its channel while the LEDs follow the output. Any thread.
  void sendMidiMsgAndLog(IMidiMsg* msg);
  // A channel message passed on to the device: held while the output is held, queued in queue
  // mode (under mMidiQueueLock; the queue overflows when 1024 messages wait), else sent now.
  void MIDIOutRoutingSwitch(IMidiMsg* msg);
  void AllSoundsOff(int part, bool allParts);
  void sendSysExInitialization();
  void sendPatchToDeviceFromLibrarian(int slot, int fromLowerGrid, int part);
  void storeAllPatchesToDeviceFromLibrarian(int lowerBank, int firstRecord);
  void SendSingleProgramFromLibrarian(bool storeToBank, int part);
  void SendAllProgramsFromLibrarian();
  void DisplayProcessingIndicator(bool show);
  void SetLibrarianRequestActive(bool toLibrarian);
  void SetLibrarianStatusUnsaved(bool unsaved);
  // The reply poll interval in ms: kLibSyncTimer 1, 2, 3 give 300, 400, 600; anything else 200.
  int getTimerValue();

  // ---- Parameter dispatch ----
  // Moves a control to a value that arrived as MIDI (MIDI input or host MIDI thread, under the plug
  // lock): nothing for a null control or one without a parameter. The control takes value / (max -
  // min) of its parameter (0 for a one-value range), through the device change path when
  // fromHardware is set, else the panel's; then the parameter's action runs with the value limited
  // to the parameter's range, sending nothing back for a device value unless device data goes
  // through; refreshTab redraws the main tab.
  void SetParameterFromPlugin(IControl* control, int value, bool refreshTab, bool fromHardware);
  // kPatchRename (main thread, while mRenameDone is false): the highlighted upper library record
  // takes the entered name (ten characters of 7-bit text) through the librarian capture, and the
  // bank is flagged unsaved. No bank, no highlighted slot or an empty record renames nothing. Then
  // the rename entry is hidden and mRenameDone set.
  void renameUpperRecord();
  // Turns a new value of parameter idx into its device message (RavazedControlActions.cpp): the
  // bound controls follow, status line 3 names the message, and the message goes to the output
  // port unless the value came from the device. Takes the plug lock, so the flags of the send rule
  // (mChangeFromDevice, mLinkActive, mApplyingPluginValue and the manager's mValueFromHardware and
  // mMidiSource, all written under that lock) belong to the caller's change.
  void processControlAction(ControlAction* action, int idx, double value);
  // True while a transfer job re-sends parameters (mForceParamSend) and the caller runs on that
  // job's thread: a change arriving on another thread meanwhile is treated as usual.
  bool forceParamSendHere() const;
  // The control lookup accessors: null for an address outside the tables or an empty cell.
  IControl* getSysexKnob(int page, int part, int param);
  IControl* getSysexKnob2(int page, int part, int param);
  IControl* getSysexKnob3(int page, int part, int param);
  IControl* getSysexSlider(int page, int part, int param);
  IControl* getSysexButton(int page, int part, int param);
  IControl* getSysexButton2(int page, int part, int param);
  IControl* getSysexMenu(int page, int part, int param);
  IControl* getSysexMenu2(int page, int part, int param);
  IControl* getCCKnob(int row, int cc);
  IControl* getCCKnob2(int row, int cc);
  IControl* getCCKnob3(int row, int cc);
  IControl* getDlyKnob(int row, int cc);
  IControl* getRvbKnob(int row, int cc);
  IControl* getCCSlider(int row, int cc);
  IControl* getCCButton(int row, int cc);
  IControl* getCCButton2(int row, int cc);
  IControl* getCCMenu(int row, int cc);
  IControl* getCCMenu2(int row, int cc);
  IControl* getDlyMenu(int row, int cc);
  IControl* getRvbMenu(int row, int cc);

  // ---- Library selection glue (RavazedLibrarySelection.cpp; refreshPopUpMenus in
  // RavazedBankSelection.cpp) ----
  // Switches the list kind and renames the banks: with reload the library is scanned again first
  // (the slot view's copy source and a pending rename are forgotten); then both panes go to bank 0
  // and the grids refill; the bank-name parameters the list kind feeds (0 singles, 1 category
  // banks for the lower pane, 2 multis) get the list's names, the range 0..n-1 and the value 0; and
  // the menus are refreshed from the stored pairs, with each pane's bank noted before the reset.
  // Another list kind stops after the reset. Off the main thread or while a menu or dialog is open
  // it waits in the library queue (a burst runs once, with the last arguments, scanning when any
  // call asked for it); a rescan asked for while a transfer runs waits until the transfer thread
  // is idle, and a list switch made meanwhile runs at once and is kept for it.
  void patchTypeChanged(int patchType, int listKind, bool reload);
  // Refreshes the browsers of the list kind shown (multis: both multi browsers; singles: the upper
  // singles browser and the lower singles or, in category mode, the category menu) from the stored
  // pairs with selection 0, then refills both grids. A missing menu is passed over. Called off the
  // main thread or while a modal menu or dialog is open, it waits in the library queue.
  void refreshPopUpMenus();
  // 0 upper grid, 1 lower, 2 both, each after a redraw request; anything else does nothing.
  // Nothing without a slot view. Off the main thread it waits in the library queue.
  void updatePatchLibrarianView(int which);
  // Asks for a redraw of the slot view (any thread); nothing without one.
  void setLibrarianViewDirty();
  // A new slot context menu at the click point, shown at once; it replaces (deletes) the one
  // made at the last right click.
  void showFileEditMenu(int x, int y);
  void showFileCopyMenu(int x, int y);
  // Asks for a bank file ("mid", else "syx mvr"; the dialogs' remembered folder) and copies it into
  // the Patches folder under its own name, or "name (n).ext" when that is taken; never replaces a
  // file. A file of 14,499 bytes or less shows "File does not contain Bank info."; a copy that
  // fails shows "File could not be imported!" and is logged. A cancel, or no GUI, does nothing.
  // The library is not scanned.
  void saveImportedFile(bool midiFile);
  // Does nothing: saving a bank is the librarian's own saveEditedPatch.
  void saveEditedPatch(std::string, bool, bool) {}

  // ---- The librarian menus' file actions and state (RavazedLibrarySelection.cpp; main thread) ----
  // Runs the library work that waits: the queue, then a rescan that waited for the transfer
  // thread once it is idle. The views' redraw poll and the librarian's menus and view call it.
  void runLibraryWork();
  // No job runs on the transfer thread (true without a device manager).
  bool transferIdle();
  // kBankEditUnsaved is 1: the upper bank holds edits not saved yet.
  bool bankEditUnsaved();
  // Writes the upper pane's bank over its own file: the data folder, its folder chain and its file
  // name. True when written; a failure shows "Bank could not be saved!". A success shows "Bank
  // saved!" and clears the unsaved state.
  bool saveUpperBank();
  // Asks for a file, proposing the bank's name (with the format's extension) and its folder, and
  // writes the upper bank there as a Standard MIDI or an mvr bank. A success clears the unsaved
  // state; a file inside the Patches tree is then scanned and becomes the upper pane's bank, any
  // other file leaves the selection as it was. False for a cancel or a failure.
  bool saveUpperBankAs(bool midiFile);
  // Leaves the unsaved state as the discard does, without reading the banks again:
  // kBankEditUnsaved 0, the discard button grayed, the data type switch ungrayed, the upper
  // browser of the current kind shown.
  void clearBankEditUnsaved();
  // A text in status line 1 (any thread); nothing without the display.
  void showLibraryStatus(const std::string& text);

  // ---- What the bank menus need of the plug-in (RavazedBankSelection.cpp) ----
  // The stored pair of each pane and list kind (the category list shares the lower singles pair),
  // the edited part, the bank-list controls, the grid refill and the banks noted by
  // patchTypeChanged; main thread.
  SelectionPair bankSelectionPair(BankPane pane, BankListKind kind) override;
  int bankEditedPart() override;
  IControl* bankListControl(BankPane pane) override;
  void refillBankGrid(BankPane pane) override;
  const BankRef* notedBank(BankPane pane) override;
  // Any thread.
  MainThreadQueue* libraryWorkQueue() override;
  // The views' redraw poll (main thread, never while a modal menu or dialog is open): runs the
  // library work that waits.
  void OnIdle() override;

  // ---- Value display ----
  // The value rounded to a whole number, without a decimal point ("%.0f"), never longer than the
  // 49 characters the formatter allows.
  std::string getValueString(double value);

  // ---- Helpers for the parts above ----
  // The first control bound to the parameter's control action; null (and one log line naming
  // what) when the parameter has no action or no control.
  IControl* controlOfParam(int paramIdx, const char* what);
  // The layer of that name in the configuration manager's layer map; null and one log line when
  // the panel lacks it.
  ControlLayer* findLayer(const std::string& name);
  // IGraphics::SetParameterFromPlug(idx, value, false), or the value clamped into the parameter
  // when there is no GUI.
  void setParameterFromPlug(int idx, double value);
  // A debug-log line while the log is on.
  void logLine(const std::string& text);

  // ---- Members, in the order of the product's data model ----
  IMidiQueue mMidiQueue{1024};
  // Guards mMidiQueue: producers (MIDI input, host and main threads) and Reset take it; the render
  // thread only tries it and drains in the next block when it is taken.
  std::mutex mMidiQueueLock;
  std::unique_ptr<PatchManager> mPatchManager;  // owned
  IControl* mPatchRenameControl = nullptr;
  ITextControl* mStatusLine3 = nullptr;
  ITextControl* mMidiOutDelayDisplay = nullptr;
  IControl* mMidiInSelector = nullptr;
  IControl* mMidiOutSelector = nullptr;
  ITimeInfo mTimeInfo;
  std::atomic<double> mLastSampleRate{0.0};  // written by Reset, read by the render thread
  std::atomic<bool> mHostPlaying{false};  // set and cleared by the render thread; read anywhere
  std::atomic<bool> mMidiQueueMode{false};
  std::atomic<int> mQueueDelay{0};  // written by the main thread, read by the render thread

  // Layers fetched by name at start-up (null when the panel lacks one; every use skips a null).
  ControlLayer* mRootLayer = nullptr;
  ControlLayer* mOscFilterEnvLayer = nullptr;
  ControlLayer* mEffects1Layer = nullptr;
  ControlLayer* mEffects2Layer = nullptr;
  ControlLayer* mLfoModMatrixLayer = nullptr;
  ControlLayer* mArpeggiatorLayer = nullptr;
  ControlLayer* mMultiModeMixerLayer = nullptr;
  ControlLayer* mMiniMixerLayer = nullptr;
  ControlLayer* mPatchLibrarianLayer = nullptr;
  ControlLayer* mMidiFilterSettingsLayer = nullptr;
  ControlLayer* mOsc3ControlOverlayLayer = nullptr;
  ControlLayer* mOsc3VolumeOverlayLayer = nullptr;
  ControlLayer* mOsc2FmModeOverlayLayer = nullptr;
  ControlLayer* mFilterBankOverlayLayer = nullptr;
  ControlLayer* mReverb2OverlayLayer = nullptr;
  ControlLayer* mPatchDistOverlayLayer = nullptr;
  ControlLayer* mPhaserOverlayLayer = nullptr;
  ControlLayer* mDelayModeOverlayLayer = nullptr;
  ControlLayer* mRingModOverlayLayer = nullptr;
  ControlLayer* mEnvFollowerOverlayLayer = nullptr;
  ControlLayer* mSurroundOverlayLayer = nullptr;
  ControlLayer* mEqualizerOverlayLayer = nullptr;
  ControlLayer* mLfo1AssingOverlayLayer = nullptr;
  ControlLayer* mLfo2AssingOverlayLayer = nullptr;
  ControlLayer* mS1dOverlayLayer = nullptr;
  ControlLayer* mS2sOverlayLayer = nullptr;
  ControlLayer* mS4dOverlayLayer = nullptr;
  ControlLayer* mS5dOverlayLayer = nullptr;
  ControlLayer* mS6dOverlayLayer = nullptr;
  ControlLayer* mS4to6OverlayLayer = nullptr;
  ControlLayer* mOsc1ModeOverlayLayer = nullptr;
  ControlLayer* mOsc2ModeOverlayLayer = nullptr;
  ControlLayer* mEnvModeOverlayLayer = nullptr;
  ControlLayer* mOscComOverlayLayer = nullptr;
  ControlLayer* mChorusOverlayLayer = nullptr;
  ControlLayer* mAnaboostOverlayLayer = nullptr;
  ControlLayer* mDistortionOverlayLayer = nullptr;
  ControlLayer* mDelayOverlayLayer = nullptr;
  ControlLayer* mSecoutcLayer = nullptr;
  ControlLayer* mSecouttiLayer = nullptr;
  ControlLayer* mMidivolrxcLayer = nullptr;
  ControlLayer* mMidivolrxtiLayer = nullptr;
  ControlLayer* mTiArpOverlayLayer = nullptr;
  ControlLayer* mClassicInputsLayer = nullptr;
  ControlLayer* mTiInputsLayer = nullptr;
  ControlLayer* mBankClassicLayer = nullptr;
  ControlLayer* mBankTiRangeLayer = nullptr;
  ControlLayer* mPatchRenameLayer = nullptr;
  ControlLayer* mRandomizerButtonLayer = nullptr;
  ControlLayer* mMidiSettingsButtonLayer = nullptr;
  ControlLayer* mAboutWindowLayer = nullptr;
  ControlLayer* mFirstRunNotificationLayer = nullptr;
  ControlLayer* mMiniMixerOverlayerLayer = nullptr;
  ControlLayer* mMegaMixerOverlayerLayer = nullptr;
  ControlLayer* mMultiDelayOverlayLayer = nullptr;
  ControlLayer* mDelayOverRideLayer = nullptr;
  ControlLayer* mRequestCancelLayer = nullptr;
  ControlLayer* mCategoryLimitLayer = nullptr;
  // The layers the constructor makes itself (owned by the GUI once attached). Layer 75 shares the
  // name of layer 71, so these are never looked up by name.
  ControlLayer* mUpperSinglesBrowserLayer = nullptr;  // 70 "LeftPatchPopupMenu"
  ControlLayer* mLowerSinglesBrowserLayer = nullptr;  // 71 "RightPatchPopupMenu"
  ControlLayer* mUpperMultiBrowserLayer = nullptr;    // 72 "LeftPerformancePopupMenu"
  ControlLayer* mLowerMultiBrowserLayer = nullptr;    // 73 "RightPerformancePopupMenu"
  ControlLayer* mBankEditMenuLayer = nullptr;         // 74 "BANKEDITMENU"
  ControlLayer* mCategoryBrowserLayer = nullptr;      // 75 "RightPatchPopupMenu"
  ControlLayer* mProgressLayer = nullptr;             // "PROGRESS", attached last

  // The GUI is the framework's IKitBase::mGraphics (an IGraphicsMac), owned by the framework from
  // its creation on.
  IGraphicsMac* GetMacGUI() const;

  IControl* mMultiSettingsControl = nullptr;
  IControl* mDatatypeControl = nullptr;
  IControl* mDiscardBankControl = nullptr;
  std::vector<int> mRandomTable = std::vector<int>(524, 0);  // written by the randomizer only
  // Per part: activity LED lit, and the tick when it was lit (MIDI, render and main threads).
  std::array<std::atomic<int>, 16> mMidiLedLit{};
  std::array<std::atomic<int>, 16> mMidiLedLitTime{};
  std::atomic<int> mOutputBlockedSince{0};
  std::atomic<bool> mOutputBlocked{false};
  std::string mLogFilePath;
  bool mDebugLogEnabled = false;
  // False until the last step of the constructor, and again from the first step of teardown.
  std::atomic<bool> mPanelReady{false};
  std::atomic<bool> mMidiPaused{false};
  std::atomic<bool> mMidiPauseArmed{false};
  std::atomic<bool> mTempoSent{false};
  std::string mUpperSinglesFolder, mUpperSinglesFile;
  std::string mUpperMultisFolder, mUpperMultisFile;
  std::string mLowerSinglesFolder, mLowerSinglesFile;
  std::string mLowerMultisFolder, mLowerMultisFile;
  std::string mSettingsFilePath;
  std::string mSettingsLine1, mUiSize, mFirstRunDone;
  bool mRenameDone = false;  // no rename pending in the slot view
  bool mApplyingPluginValue = false;  // under the plug lock
  bool mMultiMode = false;
  std::atomic<int> mLastTempoValue{0};  // render thread, the state restore and device tempo changes
  std::atomic<int> mVirusModel{0};  // 3 after start-up; below 5 classic, 5 and above TI
  std::atomic<int> mEditedPart{0};  // 0..15
  std::atomic<int> mDeviceId{0};
  int mProgramNumber = 0;
  std::atomic<bool> mStateRecalled{false};
  std::atomic<bool> mMidiOutputReady{false};  // an output port is open
  std::atomic<bool> mDeviceInitPending{false};
  std::atomic<bool> mInitMessageSent{false};
  std::atomic<bool> mPushMultiOnly{false};
  std::atomic<bool> mReplyReceived{false};  // set by the SysEx entry, cleared and polled by jobs
  std::atomic<bool> mArrangementPushActive{false};
  bool mCategoryMode = false;
  int mMidiInPortIndex = 0;
  int mMidiOutPortIndex = 0;
  std::unique_ptr<MIDIMessageManager> mMidiManager;  // owned
  std::unique_ptr<UIConfigManager> mUIConfig;        // owned
  std::unique_ptr<PatchLibrarian> mLibrarian;        // owned
  // Library work asked for on another thread waits here for the main thread, the thread that
  // makes this object; held while the GUI shows a modal menu or dialog. Made before the menus.
  MainThreadQueue mLibraryQueue{[this] { return libraryQueueHeld(); }};
  // Each pane's bank as patchTypeChanged found it before resetting the selection, for the
  // refreshes it starts (index 0 upper, 1 lower); main thread.
  std::optional<BankRef> mNotedBanks[2];
  ProgressIndicator* mProgressIndicator = nullptr;   // owned by the "PROGRESS" layer
  LeftPatchPopupMenu* mUpperSinglesMenu = nullptr;   // owned by layer 70
  RightPatchPopupMenu* mLowerSinglesMenu = nullptr;  // owned by layer 71
  RightCategoryPopupMenu* mCategoryMenu = nullptr;   // owned by layer 75
  LeftPerfPopupMenu* mUpperMultisMenu = nullptr;     // owned by layer 72
  RightPerfPopupMenu* mLowerMultisMenu = nullptr;    // owned by layer 73
  // The same two browsers under the names the multi browsers use.
  LeftPerfPopupMenu*& mUpperMultiBrowser = mUpperMultisMenu;
  RightPerfPopupMenu*& mLowerMultiBrowser = mLowerMultisMenu;
  BankEditPopupMenu* mBankEditMenu = nullptr;        // owned by layer 74
  std::unique_ptr<FileEditPopupMenu> mFileEditMenu;  // made anew for each click
  std::unique_ptr<FileCopyPopupMenu> mFileCopyMenu;
  LibrarianViewControl* mLibrarianView = nullptr;    // made by the panel builder, owned by its layer
  IContactControl* mCancelRequestButton = nullptr;   // owned by the "PROGRESS" layer
  IControl* mUpperBankListControl = nullptr;
  IControl* mLowerBankListControl = nullptr;
  // Input filters, order CC, program change, note, pitch bend, poly pressure, channel pressure,
  // SysEx: true blocks that kind from the host (DAW) or the device (HW).
  std::array<std::atomic<bool>, 7> mDawFilterBlocked{};
  std::array<std::atomic<bool>, 7> mHwFilterBlocked{};
  std::atomic<bool> mLedsFollowInput{true};
  std::atomic<bool> mSendClockStartStop{false};
  std::atomic<bool> mSendClockTicks{false};
  std::atomic<bool> mForceParamSend{false};
  ITextControl* mModelDisplay = nullptr;
  ITextControl* mStatusLine1 = nullptr;
  ITextControl* mStatusLine2 = nullptr;
  ITextControl* mCategory1Display = nullptr;
  ITextControl* mCategory2Display = nullptr;
  ITextControl* mPatchNameDisplay = nullptr;
  ITextControl* mDelayDisplay = nullptr;
  // The three flags below are written and read only under the plug lock.
  bool mChangeFromDevice = false;
  std::atomic<bool> mPushGlobalFirst{false};
  bool mLinkActive = false;
  std::atomic<bool> mResetPending{false};
  std::atomic<bool> mNoDeviceThru{true};
  std::atomic<bool> mClockJobStarted{false};
  std::atomic<bool> mClockRunning{false};
  // Mirrors parameter links and the fixed pairings of the filter, LFO, envelope-follower and
  // vocoder sections onto the linked parameter.
  LinkManager mLinkManager;

  // A restore made away from the synth (no output port) restores no value; the chunk's values are
  // kept here with the values the parameters had then, and saved back for every parameter not
  // changed since. Empty when every value was restored. Host thread, under the plug lock.
  std::vector<double> mUnrestoredValues;
  std::vector<double> mValuesAtRestore;

 private:
  // True while the GUI shows a modal menu or dialog (main thread).
  bool libraryQueueHeld() const;
  // The rename's steps up to the capture (RavazedParamChangesFromDevice.cpp).
  void renameRecordThroughCapture();
  // Start-up steps, in order (Ravazed.cpp).
  void fetchLayers();
  void buildProgressOverlay();
  void buildLibraryMenus();
  void fetchDisplayControls();
  void applyStartValues();
  // The three writers of the total-recall chunk's parts.
  void writeParameterValues(ByteChunk* chunk);
  // Finds the list entry of a stored port name: exact, else (for a name cut to 32 characters
  // when it was saved) the first entry that starts with it; 0 when none.
  static int findStoredPort(const std::vector<std::string>& list, const std::string& name);
  // The text of kDeviceInSelection / kDeviceOutSelection at its current value.
  std::string selectorText(int paramIdx) const;
  void setDisplay(ITextControl* display, const std::string& text);

  // A list switch (patchTypeChanged's arguments).
  struct ListSwitch {
    int patchType;
    int listKind;
    bool reload;
  };
  void switchListsNow(const ListSwitch& change);
  std::mutex mPostedSwitchLock;
  std::optional<ListSwitch> mPostedSwitch;   // guarded by mPostedSwitchLock: waits in the queue
  std::optional<ListSwitch> mWaitingReload;  // main thread: a rescan waiting for the transfer thread
  // What the render thread last wrote into the MIDI out delay display; the text is made again only
  // when one of these changed (render thread only).
  int mDelayShownWindow = -1;
  double mDelayShownRate = 0.0;
  int mDelayShownBlock = -1;

  // The "PROGRESS" layer from its creation until it is attached, last of all layers.
  std::unique_ptr<ControlLayer> mPendingProgressLayer;
  // Save As asks the GUI for the file through this (the librarian keeps a plain pointer).
  std::unique_ptr<SaveFileDialog> mSaveDialog;
};

// The factory the component's open selector calls: one object at a time per process (a recursive
// lock, so the owning thread may enter again). A throw during construction releases the lock,
// frees the half-built object and reaches the dispatcher, which reports it.
Ravazed* MakePlug();
// Makes the macOS GUI for a plug-in with the product's bundle identifier (nothing calls it; the
// constructor makes its GUI itself).
IGraphicsMac* MakeGraphics(IKitAU* plug, int w, int h, int fps);

extern "C" {
// The component's entry point and the entry of its view for older host windows.
OSStatus Ravazed_Entry(ComponentParameters* params, void* instanceStorage);
OSStatus Ravazed_ViewEntry(ComponentParameters* params, void* instanceStorage);
}
