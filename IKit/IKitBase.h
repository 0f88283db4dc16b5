#pragma once
// The root of the plug-in object: identity, the parameter table, the recursive plug lock, the
// channel configuration and audio buffers, the preset list, the GUI object, the two paths by which
// a parameter value changes, the saving of parameter values into a ByteChunk, and the plug-in's own
// MIDI ports with the sends that reach them.
//
// Construction has two phases: the constructor stores identity only; initialize() then creates the
// parameters, presets and channel records.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "IKitStructs.h"
#include "IParam.h"
#include "MidiPorts.h"

class IGraphics;
class IKitBase;

// A four-character code such as a component subtype ("2iko"), packed big-end first.
constexpr int IKitFourCC(const char (&code)[5]) {
  return static_cast<int>((static_cast<unsigned>(static_cast<unsigned char>(code[0])) << 24) |
                          (static_cast<unsigned>(static_cast<unsigned char>(code[1])) << 16) |
                          (static_cast<unsigned>(static_cast<unsigned char>(code[2])) << 8) |
                          static_cast<unsigned>(static_cast<unsigned char>(code[3])));
}

// The plug-in interface the object serves.
enum EAPI { kAPIVST2 = 0, kAPIVST3 = 1, kAPIAU = 2, kAPIRTAS = 3, kAPIAAX = 4, kAPISA = 5 };

// The host, as identified from its bundle identifier.
enum EHost {
  kHostUninit = -1,
  kHostUnknown = 0,
  kHostReaper = 1,
  kHostProTools = 2,
  kHostCubase = 3,
  kHostNuendo = 4,
  kHostSonar = 5,
  kHostFL = 7,
  kHostSamplitude = 8,
  kHostAbletonLive = 9,
  kHostMelodyne = 12,
  kHostVSTScanner = 13,
  kHostAULab = 14,
  kHostForte = 15,
  kHostChainer = 16,
  kHostAudition = 17,
  kHostOrion = 18,
  kHostSAWStudio = 20,
  kHostLogic = 21,
  kHostGarageBand = 22,
  kHostDigitalPerformer = 23,
  kHostStandalone = 24,
  kHostAudioMulch = 25,
  kHostStudioOne = 26,
  kHostVST3TestHost = 27,
  kHostArdour = 28
};

// A legal pair of input and output channel counts. A negative count in a query means "any".
struct ChannelConfig {
  int mNIn;
  int mNOut;
};

struct IPreset {
  bool mInitialized = false;
  char mName[256];
  ByteChunk mChunk;
  IPreset();
};

// The recursive plug lock: a plain mutex, the owning thread and a depth. The owning thread may
// enter again (the depth rises); any other thread blocks until the owner has left as often as it
// entered.
class IKitMutex {
 public:
  void Enter();
  void Leave();
  // True while the calling thread holds the lock.
  bool HeldByCaller() const { return mOwner.load() == std::this_thread::get_id(); }

 private:
  std::mutex mMutex;
  std::atomic<std::thread::id> mOwner{std::thread::id()};
  int mDepth = 0;
};

// Holds the plug lock for the life of a scope, released on every way out.
class IKitMutexLock {
 public:
  explicit IKitMutexLock(IKitMutex& mutex) : mMutex(mutex) { mMutex.Enter(); }
  ~IKitMutexLock() { mMutex.Leave(); }
  IKitMutexLock(const IKitMutexLock&) = delete;
  IKitMutexLock& operator=(const IKitMutexLock&) = delete;

 private:
  IKitMutex& mMutex;
};

// How the framework's core reaches the GUI object without depending on the GUI library. The GUI
// library installs these once (IKitBase::SetGraphicsHooks, from a static initialiser in the file
// that defines the IGraphics constructor). Without them AttachGraphics only stores the pointer and
// the destructor cannot delete the GUI.
struct IKitGraphicsHooks {
  void (*setParameterFromPlug)(IGraphics* gui, int paramIdx, double value, bool normalized) = nullptr;
  void (*setAllParametersFromPlug)(IGraphics* gui, IKitBase* plug) = nullptr;
  void (*prepDraw)(IGraphics* gui) = nullptr;
  void (*destroy)(IGraphics* gui) = nullptr;
};

class IKitBase {
 public:
  struct InChannel {
    bool mConnected = false;
    double** mSrc = nullptr;           // its slot in mInputData
    std::vector<double> mScratchBuf;   // mBlockSize samples
    std::string mLabel;
  };
  struct OutChannel {
    bool mConnected = false;
    double** mDest = nullptr;          // its slot in mOutputData
    float* mFDest = nullptr;           // the host's float buffer
    std::vector<double> mScratchBuf;
    std::string mLabel;
  };

  // The list entry that stands for "no port"; the first entry of both port lists.
  static const char* const kResetMidiDeviceName;  // "Reset MIDI Device"

  IKitBase(int nParams, const char* channelIOStr, int nPresets, const char* effectName,
           const char* productName, const char* mfrName, int version, int uniqueID, int mfrID, int latency,
           bool doesMidi, bool doesChunks, bool isInstrument, EAPI api);
  virtual ~IKitBase();  // slots 0-1
  IKitBase(const IKitBase&) = delete;
  IKitBase& operator=(const IKitBase&) = delete;

  // ---- Virtual slots, in order ----
  virtual void Reset();                                                     // 2
  virtual void OnParamChange(int idx);                                      // 3
  virtual void OnParamChange2(int idx);                                     // 4
  virtual void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames);  // 5
  virtual void ProcessSingleReplacing(float** inputs, float** outputs, int nFrames);    // 6
  virtual void OnGUIOpen() {}                                               // 7
  virtual void OnGUIClose() {}                                              // 8
  virtual void OnIdle() {}                                                  // 9
  virtual void OnActivate(bool active);                                     // 10
  virtual void ProcessMidiMsg(IMidiMsg* msg, bool fromPort) {}              // 11
  virtual void ProcessSysEx(ISysEx* msg, bool fromPort) {}                  // 12
  virtual bool MidiNoteName(int note, char* out);                           // 13
  virtual bool SerializeState(ByteChunk* chunk) { return SerializeParams(chunk); }          // 14
  virtual int UnserializeState(ByteChunk* chunk, int pos) { return UnserializeParams(chunk, pos); }  // 15
  virtual bool CompareState(const uint8* data, int pos);                    // 16
  virtual void OnWindowResize() {}                                          // 17
  virtual bool HostRequestingAboutBox() { return false; }                   // 18
  virtual void OnHostIdentified() {}                                        // 19
  virtual void PopupHostContextMenuForParam(int paramIdx, int x, int y) {}  // 20
  // The panel change path (runs OnParamChange) and the device change path (runs OnParamChange2).
  // The index is not checked.
  virtual void SetParameterFromGUI(int idx, double normalized);             // 21
  virtual void SetParameterFromGUI2(int idx, double normalized);            // 22
  // Host notifications; the host wrapper provides them. The base does nothing.
  virtual void BeginInformHostOfParamChange(int idx) {}                     // 23
  virtual void InformHostOfParamChange(int idx, double normalized) {}       // 24
  virtual void EndInformHostOfParamChange(int idx) {}                       // 25
  virtual void InformHostOfProgramChange() {}                               // 26
  virtual bool IsRenderingOffline() { return false; }                       // 27
  virtual double GetSamplePos() { return 0.0; }                             // 28
  virtual double GetTempo() { return 0.0; }                                 // 29
  virtual void GetTimeSig(int* num, int* denom) {}                          // 30
  virtual void GetTime(ITimeInfo* timeInfo) {}                              // 31
  virtual EHost GetHost() { return mHost; }                                 // 32
  virtual EAPI GetAPI() { return mPluginApi; }                              // 33
  virtual void ResizeGraphics(int w, int h) {}                              // 34
  virtual void RedrawParamControls();                                       // 35
  virtual void SetLatency(int samples) { mLatency = samples; }              // 36
  // Sends to the own output port. The base sends nothing; the host wrapper overrides these with
  // the *ToPort helpers below.
  virtual bool SendMidiVST(IMidiMsg* msg) { return false; }                 // 37
  virtual bool SendMidiMsg(IMidiMsg* msg) { return false; }                 // 38
  virtual bool SendMidiSysex(const uint8* data, int len) { return false; }  // 39
  virtual bool SendPatchSysex(const uint8* data, int len) { return false; } // 40
  virtual bool SendMidiSysex2(std::vector<uint8> bytes) { return false; }   // 41
  virtual void HostSpecificInit() {}                                        // 42
  virtual void AttachGraphics(IGraphics* graphics);                         // 43
  virtual bool SendSysEx(ISysEx* msg) { return false; }                     // 44
  virtual void DirtyPTCompareState() {}                                     // 45
  virtual void PresetsChangedByHost() {}                                    // 46
  virtual void SetBlockSize(int blockSize);                                 // 47

  // ---- Construction and identity ----
  void initialize(int nHostVisible, int nParams, const char* channelIOStr, int nPresets,
                  const char* effectName, const char* productName, const char* mfrName, int version,
                  int uniqueID, int mfrID, int latency, bool doesMidi, bool doesChunks, bool isInstrument);
  // Sets (does not add to) the number of parameters hidden from the host.
  void addNonAutomateParamCount(int n) { mNonAutomatedCount = n; }
  int GetEffectVersion(bool decimal) const;
  // "v1.5.14"; out holds at least 16 bytes.
  void GetEffectVersionStr(char* out) const;
  void SetHost(const char* name, int version);
  void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }
  double GetSampleRate() const { return mSampleRate; }
  int GetBlockSize() const { return mBlockSize; }
  int GetLatency() const { return mLatency; }
  int GetUniqueID() const { return mUniqueID; }
  int GetMfrID() const { return mMfrID; }
  bool IsInstrument() const { return mIsInstrument; }
  bool DoesStateChunks() const { return mSavesStateChunk; }
  const char* GetEffectName() const { return mEffectName; }
  const char* GetProductName() const { return mProductName; }
  const char* GetMfrName() const { return mMfrName; }

  // Version texts from a packed 0xMMMMmmbb value.
  static int VersionToDecimal(int packed);
  static void VersionToString(int packed, char* out, int outSize);
  // The host id for a bundle identifier (case-insensitive substring match, first row wins).
  static EHost IdentifyHost(const char* name);

  // ---- Parameters ----
  int NParams() const { return static_cast<int>(mParams.size()); }
  IParam* GetParam(int idx) const { return mParams[idx]; }
  IGraphics* GetGUI() const { return mGraphics; }
  // OnParamChange for every host-visible parameter, then Reset.
  void OnParamReset();
  bool SerializeParams(ByteChunk* chunk);
  bool SerializeNonAutomatedParams(ByteChunk* chunk, int n);
  int UnserializeParams(ByteChunk* chunk, int pos);
  int UnserializeNonAutomatedParams(ByteChunk* chunk, int pos, int n);
  // Why the last UnserializeState refused its chunk, in words ("the length of a port name (...)
  // is more than ..."), for the host wrapper's one log line. A plug-in whose reader knows the
  // reason sets it before it returns; TakeStateRefusal gives it and clears it ("" when none was
  // given). Host thread, like the restore.
  void SetStateRefusal(const std::string& why) { mStateRefusal = why; }
  std::string TakeStateRefusal() {
    std::string why;
    why.swap(mStateRefusal);
    return why;
  }

  // ---- Audio channels ----
  int NInChannels() const { return static_cast<int>(mInputChannels.size()); }
  int NOutChannels() const { return static_cast<int>(mOutputChannels.size()); }
  bool LegalIO(int nIn, int nOut) const;
  void SetInputChannelConnections(int first, int n, bool connected);
  void SetOutputChannelConnections(int first, int n, bool connected);
  void AttachInputBuffers(int first, int n, float** host, int nFrames);
  void AttachOutputBuffers(int first, int n, float** host);
  void ProcessBuffers(float, int nFrames);
  void PassThroughBuffers(float, int nFrames);
  void SetInputBusLabel(int idx, const char* label);
  void SetOutputBusLabel(int idx, const char* label);

  // ---- Presets (the list is empty in this product) ----
  void MakeDefaultPreset(const char* name = nullptr, int nPresets = 1);
  void PruneUninitializedPresets();
  const char* GetPresetName(int idx) const;
  bool RestorePreset(int idx);
  bool RestorePreset(const char* name);
  int NPresets() const { return static_cast<int>(mPresets.size()); }
  int GetCurrentPresetIdx() const { return mCurrentPresetIndex; }

  // ---- Own MIDI ports ----
  // The object's port lists: "Reset MIDI Device", then the system's ports (not a copy). Taken on
  // first use from the process-wide lists, which are read from the system once per process (for the
  // MIDI backend in force), and kept until the object asks for them afresh.
  std::vector<std::string>& getExternalMIDIOutNames();
  std::vector<std::string>& getExternalMIDIInNames();
  // Read the system's ports afresh into the process-wide list and the object's list, and return the
  // object's list: when a port menu opens and when a saved state names a port. The positions change
  // with the list: whatever was made from the old list is made again from the new one.
  std::vector<std::string>& refreshExternalMIDIOutNames();
  std::vector<std::string>& refreshExternalMIDIInNames();
  // index 0 closes the port; any other index opens the port whose list entry is name. The list
  // position is written back into index and returned; 0 when nothing was opened.
  int setExternalMIDIOut(int& index, const char* name);
  int setExternalMIDIIn(int& index, const char* name);
  // Closes and deletes the output and then the input port object (the destructor does this last).
  // A derived class whose input handlers use its own members calls it first in its destructor, so
  // that no message from the device arrives while those members go.
  void CloseMidiPorts();
  // The input callback (installed with the plug-in object as user data) and its body.
  static void MIDICallback(double timeStamp, std::vector<unsigned char>* message, void* userData);
  static void processMIDIInput(double timeStamp, std::vector<unsigned char>* message, void* userData);

  // The GUI library's hooks (see IKitGraphicsHooks).
  static void SetGraphicsHooks(const IKitGraphicsHooks& hooks);

  // ---- Fields ----
  int mNonAutomatedCount = 0;
  // The object's own clients: made when a port is first opened and deleted by CloseMidiPorts, both
  // under mMidiOutLife held alone for the output; the sends, which may run on worker threads at the
  // same time, hold it shared.
  std::unique_ptr<platform::MidiOutPort> mMidiOut;
  std::unique_ptr<platform::MidiInPort> mMidiIn;
  int mSelectedMidiOut = 0;
  int mSelectedMidiIn = 0;
  std::vector<ChannelConfig> mChannelConfigs;
  IKitMutex mMutex;
  char mEffectName[128];
  char mProductName[128];
  char mMfrName[128];
  int mUniqueID;
  int mMfrID;
  int mVersion;
  std::vector<std::string> mMidiOutPortNames;
  std::vector<std::string> mMidiInPortNames;
  // False while the object's list comes from a read that failed: nothing is opened from it.
  bool mMidiOutListed = false;
  bool mMidiInListed = false;
  EAPI mPluginApi;
  EHost mHost = kHostUninit;
  int mHostVersion = 0;
  bool mSavesStateChunk;
  bool mIsInstrument;
  bool mBypassed = false;
  int mCurrentPresetIndex = 0;
  double mSampleRate = 44100.0;
  int mBlockSize = 0;
  int mLatency;
  std::string mFileDialogDir;
  std::vector<const char*> mParamGroupNames;  // points into the parameters' group texts
  IGraphics* mGraphics = nullptr;             // owned
  std::vector<IParam*> mParams;               // owned
  std::vector<IPreset*> mPresets;             // owned
  std::vector<double*> mInputData;
  std::vector<double*> mOutputData;
  std::vector<InChannel> mInputChannels;
  std::vector<OutChannel> mOutputChannels;
  std::vector<std::string> mInputBusLabels;
  std::vector<std::string> mOutputBusLabels;

 protected:
  // The byte forming and sending behind the host wrapper's sends. Each hands one whole message to
  // the output port in one call and returns true; false when there is no output object or the
  // MIDI library failed (the failure is logged, never thrown).
  // [status, data 1] for program change and channel aftertouch, else [status, data 1, data 2].
  bool SendMidiMsgToPort(const IMidiMsg* msg);
  // data as it is when it starts with F0, else F0, data, F7.
  bool SendMidiSysexToPort(const uint8* data, int len);
  // The bytes as they are.
  bool SendMidiSysex2ToPort(const std::vector<uint8>& bytes);
  bool SendPatchSysexToPort(const uint8* data, int len);

 private:
  std::string mStateRefusal;  // see SetStateRefusal
  // Guards the life of the mMidiOut object (its use is guarded by the port's own send lock).
  std::shared_mutex mMidiOutLife;
  bool SendBytesToPort(const std::vector<unsigned char>& bytes);
  void DeleteGraphics();
  // Writes parameter values [first, first + n) to or reads them from a chunk, under the plug lock.
  bool SerializeRange(ByteChunk* chunk, int first, int n);
  int UnserializeRange(ByteChunk* chunk, int pos, int first, int n);
};
