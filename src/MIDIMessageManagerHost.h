#pragma once
// What the dump codecs, the part and arrangement pushes (jobs 0 to 4) and the part randomizer use
// of the plug-in object, as three small interfaces, and the one object that serves them for the
// editor (makeRavazedDumpHost). Tests and benchmarks serve them with a plug-in of their own, so
// the codecs run without a panel description.
//
// Threads: the decoders call in on the MIDI input thread (and on the transfer thread for dumps a
// job feeds in), the pushes on the transfer thread, the randomizer on the host main thread.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "IKitStructs.h"

class IParam;
class Ravazed;
class PatchManager;

// Flags of the plug-in object that the codecs and pushes read and write (each a std::atomic<bool>
// of the plug-in; who sets and clears each is said there).
enum class EditorFlag {
  kArrangementPushActive,
  kStateRecalled,
  kPushGlobalFirst,
  kPushMultiOnly,
  kInitMessageSent,
  kForceParamSend,
  kDeviceInitPending,
  kNoDeviceThru,
  kCount
};

// The editor's parameters and state as the decoders, the encoders and the randomizer see them.
class DumpParameters {
 public:
  virtual ~DumpParameters() = default;
  // The parameter at idx; none for an index outside the parameter table.
  virtual IParam* param(int idx) = 0;
  // The plug-side setter (IGraphics::SetParameterFromPlug(idx, plain, false)): the value is
  // limited to the parameter's range and rounded to its step, the bound controls follow, nothing
  // is sent and no change handler runs. Nothing for an index outside the table.
  virtual void setParam(int idx, double plain) = 0;
  // The model index (below 5 classic, 5 and above TI), the edited part (0 to 15) and the current
  // device ID, as the plug-in mirrors them.
  virtual int model() = 0;
  virtual int editedPart() = 0;
  virtual int deviceId() = 0;
  virtual std::atomic<bool>& flag(EditorFlag which) = 0;
  // The plug-in's table of 524 random numbers (host main thread only).
  virtual std::vector<int>& randomTable() = 0;
};

// What the codecs show: the displays, the names the patch manager keeps, the panel's value lists.
class DumpDisplays {
 public:
  virtual ~DumpDisplays() = default;
  virtual void displayPatchName(const std::string& text) = 0;
  virtual void displayCateg1(const std::string& text) = 0;
  virtual void displayCateg2(const std::string& text) = 0;
  // Entry entry (0 the multi, 1 to 16 the parts) of the patch manager's names := text, then the
  // librarian view is redrawn. Nothing for an entry outside 0 to 18.
  virtual void setStoredName(int entry, const std::string& text) = 0;
  // The texts of a value list of the panel description; empty for a list it lacks.
  virtual std::vector<std::string> valueList(const std::string& name) = 0;
};

// What the pushes use of the device link, the input path and the processing overlay.
class DumpTransfer {
 public:
  virtual ~DumpTransfer() = default;
  // Sends to the own output port: a message that does not start with F0 gets F0 and F7 around it.
  virtual bool SendMidiSysex(const uint8* data, int size) = 0;
  // Feeds a built dump into the plug-in's SysEx entry as if it came from the device's port.
  virtual void ProcessSysEx(ISysEx* msg) = 0;
  // The plug-in's second change path for one parameter (a forced re-send while
  // EditorFlag::kForceParamSend is set).
  virtual void OnParamChange2(int idx) = 0;
  // The host tempo in BPM (the last positive tempo the host reported, or the default).
  virtual double GetTempo() = 0;
  // The processing overlay: true shows it and holds the panel's MIDI output, false hides it.
  virtual void DisplayProcessingIndicator(bool show) = 0;
  // Shows the progress indicator and its layer, and the cancel button only on the librarian tab
  // (what a part dump shows while it is built).
  virtual void showPartDumpOverlay() = 0;
  // true: the next dump goes to the librarian capture of the current mode; false: to the editor.
  virtual void SetLibrarianRequestActive(bool toLibrarian) = 0;
  // The reply poll interval in ms (200, 300, 400 or 600).
  virtual int getTimerValue() = 0;
};

class DumpHost : public DumpParameters, public DumpDisplays, public DumpTransfer {};

// The editor's own host: every call goes to the plug-in object (patch names through its patch
// manager).
std::unique_ptr<DumpHost> makeRavazedDumpHost(Ravazed* plug, PatchManager* patchManager);
