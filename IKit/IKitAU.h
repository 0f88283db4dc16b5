#pragma once
// The Audio Unit (version 2) wrapper of the plug-in base: the component dispatcher, the
// fast-dispatch render and parameter procedures, property listeners and render notifiers, the
// host-side buses with their input connections, the property layer, the saved-state dictionary,
// parameter-change notifications to the host and the host transport queries.
//
// Every entry point answers with an Audio Unit status code and never throws.
#include <atomic>
#include <string>
#include <vector>

#include "AudioUnit.h"
#include "CoreFoundation.h"
#include "IKitBase.h"

// What the product hands the wrapper about its bundle.
struct IKitInstanceInfo {
  std::string mBundleID;       // bundle identifier, e.g. "com.Duzidiri.audiounit.Ravazed Editor"
  std::string mViewClassName;  // class name of the Cocoa view factory
};

class IKitAU : public IKitBase {
 public:
  // Makes the product's plug-in object when the host opens the component.
  typedef IKitAU* (*PlugFactory)();

  enum EAUInputType { eNotConnected = 0, eDirectFastProc = 1, eDirectNoFastProc = 2, eRenderCallback = 3 };

  // One host-side bus.
  struct BusChannels {
    bool mConnected = false;
    int mNHostChannels = -1;  // set by a stream format; -1 while none was set
    int mNPlugChannels = 0;
    int mPlugChannelStartIdx = 0;
  };

  // The source of one input bus.
  struct InputConnection {
    void* mUpstreamObj = nullptr;
    AudioUnit mUpstreamUnit = nullptr;
    UInt32 mUpstreamBusIdx = 0;
    AudioUnitRenderProc mUpstreamRenderProc = nullptr;
    AURenderCallbackStruct mCallbackInfo{nullptr, nullptr};
    EAUInputType mInputType = eNotConnected;
  };

  struct RenderNotifier {
    AURenderCallback mFunc;
    void* mUserData;
  };

  struct PropertyListener {
    AudioUnitPropertyID mPropID;
    AudioUnitPropertyListenerProc mListenerProc;
    void* mProcArgs;
  };

  // Stores identity only (the parameter count is not used); initialize() builds the rest.
  IKitAU(IKitInstanceInfo info, int nParams, const char* channelIOStr, int nPresets, const char* effectName,
         const char* productName, const char* mfrName, int version, int uniqueID, int mfrID, int latency,
         bool doesMidi, bool doesChunks, bool isInstrument, int nSideChain);
  ~IKitAU() override;

  void initialize(IKitInstanceInfo info, int nHostVisible, int nParams, const char* channelIOStr, int nPresets,
                  const char* effectName, const char* productName, const char* mfrName, int version, int uniqueID,
                  int mfrID, int latency, bool doesMidi, bool doesChunks, bool isInstrument, int nSideChain);

  // ---- Component entry ----
  // The dispatcher. The two-argument form opens plug-ins with the factory set by SetPlugFactory.
  static OSStatus IKitAUEntry(ComponentParameters* params, void* instanceStorage, PlugFactory makePlug);
  static OSStatus IKitAUEntry(ComponentParameters* params, void* instanceStorage);
  static void SetPlugFactory(PlugFactory makePlug);

  // ---- Fast dispatch ----
  static OSStatus RenderProc(void* plug, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                             UInt32 outputBusIdx, UInt32 nFrames, AudioBufferList* ioData);
  static OSStatus GetParamProc(void* plug, AudioUnitParameterID paramID, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue* value);
  static OSStatus SetParamProc(void* plug, AudioUnitParameterID paramID, AudioUnitScope scope,
                               AudioUnitElement element, AudioUnitParameterValue value, UInt32 offsetFrames);

  // ---- Property layer ----
  // A null data pointer asks for size and writable flag only. With data, *size holds the room the
  // caller's buffer has; a value that needs more is refused.
  OSStatus GetProperty(AudioUnitPropertyID propID, AudioUnitScope scope, AudioUnitElement element, UInt32* size,
                       Boolean* writable, void* data);
  // Reads at most *size bytes of data.
  OSStatus SetProperty(AudioUnitPropertyID propID, AudioUnitScope scope, AudioUnitElement element, UInt32* size,
                       const void* data);

  // ---- Saved state ----
  OSStatus GetState(CFPropertyListRef* out);
  OSStatus SetState(CFPropertyListRef dictionary);

  // ---- Buses ----
  void AssessInputConnections();
  bool CheckLegalIO(AudioUnitScope scope, int busIdx, int nChannels);
  bool CheckLegalIO();
  void InformListeners(AudioUnitPropertyID propID, AudioUnitScope scope);
  void ClearConnections();

  // ---- Overrides of the base ----
  void BeginInformHostOfParamChange(int idx) override;
  void InformHostOfParamChange(int idx, double normalized) override;
  void EndInformHostOfParamChange(int idx) override;
  void InformHostOfProgramChange() override;
  bool IsRenderingOffline() override { return mOffline; }
  // The host transport. A value no host can mean counts as not given, as a missing procedure
  // does: a tempo that is not a finite number above 0 and at most 999 BPM, a time-signature
  // numerator an int cannot hold, a sample position a long long cannot hold (0 then).
  double GetSamplePos() override;
  double GetTempo() override;
  void GetTimeSig(int* num, int* denom) override;
  void GetTime(ITimeInfo* timeInfo) override;
  EHost GetHost() override;
  void ResizeGraphics(int w, int h) override;
  void SetLatency(int samples) override;
  bool SendMidiVST(IMidiMsg* msg) override { return false; }
  bool SendMidiMsg(IMidiMsg* msg) override { return SendMidiMsgToPort(msg); }
  bool SendMidiSysex(const uint8* data, int len) override { return SendMidiSysexToPort(data, len); }
  bool SendPatchSysex(const uint8* data, int len) override { return SendPatchSysexToPort(data, len); }
  bool SendMidiSysex2(std::vector<uint8> bytes) override { return SendMidiSysex2ToPort(bytes); }
  void HostSpecificInit() override;
  void SetBlockSize(int blockSize) override;

  // ---- Fields ----
  std::string mBundleID;
  std::string mViewClassName;
  char mHostText[56] = {0};
  ComponentInstance mComponentInstance = nullptr;
  bool mActive = false;
  bool mOffline = false;
  double mLastRenderSampleTime = -1.0;
  // The last tempo the host gave that is above 0 and at most 999 BPM (a finite number); read by the
  // clock jobs too.
  std::atomic<double> mTempo{138.0};
  HostCallbackInfo mHostCallbacks{};
  std::vector<float> mInScratch;
  std::vector<float> mOutScratch;
  std::vector<RenderNotifier> mRenderNotifiers;
  std::vector<BusChannels> mInBuses;
  std::vector<BusChannels> mOutBuses;
  std::vector<InputConnection> mInputConnections;
  std::vector<PropertyListener> mPropertyListeners;

 private:
  OSStatus Dispatch(ComponentParameters* params);
  OSStatus DoMakeConnection(const AudioUnitConnection* connection);
  OSStatus DoStreamFormat(AudioUnitScope scope, int busIdx, const AudioStreamBasicDescription* format);
  void GetStreamFormat(const BusChannels& bus, AudioStreamBasicDescription* format) const;
  OSStatus GetParamInfo(int paramIdx, AudioUnitParameterInfo* info);
  BusChannels* GetBus(AudioUnitScope scope, AudioUnitElement element);
  int NHostChannelsConnected(const std::vector<BusChannels>& buses, int excludeIdx) const;
  void PostParamEvent(UInt32 eventType, int idx);
};

// The dictionary helpers of the saved state (IKitAUState.cpp).
void PutNumberInDict(CFMutableDictionaryRef dict, const char* key, SInt32 value);
bool GetNumberFromDict(CFDictionaryRef dict, const char* key, SInt32* value);
void PutStrInDict(CFMutableDictionaryRef dict, const char* key, const char* value);
// The string value of key, whatever its length; "" and false when it is missing or not a string.
bool GetStrFromDict(CFDictionaryRef dict, const char* key, std::string* value);
void PutDataInDict(CFMutableDictionaryRef dict, const char* key, const ByteChunk* chunk);
// Makes the chunk an exact copy of the data value of key; false when it is missing or not data.
bool GetDataFromDict(CFDictionaryRef dict, const char* key, ByteChunk* chunk);

// A preset record handed to the host in the factory-presets array.
struct CFAUPreset {
  AUPreset auPreset;
  CFAllocatorRef allocator;
  CFIndex retainCount;
};
typedef CFAUPreset* CFAUPresetRef;

CFAUPresetRef CFAUPresetCreate(CFAllocatorRef allocator, SInt32 number, CFStringRef name);
CFAUPresetRef CFAUPresetRetain(CFAUPresetRef preset);
void CFAUPresetRelease(CFAUPresetRef preset);
extern const CFArrayCallBacks kCFAUPresetArrayCallBacks;
