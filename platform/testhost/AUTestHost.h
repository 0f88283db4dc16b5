#pragma once
// A small Audio Unit host: it opens a registered component and drives it through the component's
// dispatcher only (open, initialise, formats, render with time stamps, MIDI, listeners, transport,
// saved state), the way a macOS host would. It keeps the last render's output, counts input pulls
// and records every property, parameter and render notification it receives.
#include <string>
#include <vector>

#include "AudioUnit.h"
#include "CoreFoundation.h"

namespace testhost {

// A property listener call as the host saw it.
struct PropertyCall {
  AudioUnitPropertyID id;
  AudioUnitScope scope;
  AudioUnitElement element;
};

// A parameter event as the host saw it.
struct ParameterEvent {
  UInt32 type;  // kAudioUnitEvent_...
  AudioUnitParameterID id;
  AudioUnitParameterValue value;
};

// What the host's transport callbacks report. A field set to a negative value is still reported
// as it is; procedures that are switched off are not given to the unit.
struct Transport {
  bool giveBeatAndTempo = true;
  bool giveMusicalTime = true;
  bool giveTransportState = true;
  double beat = 0.0;
  double tempo = 120.0;
  float timeSigNumerator = 4.0f;
  UInt32 timeSigDenominator = 4;
  double measureDownBeat = 0.0;
  bool playing = false;
  bool cycling = false;
  double samplePos = 0.0;
  double cycleStart = 0.0;
  double cycleEnd = 0.0;
};

class AUTestHost {
 public:
  // Registers an entry under a description (once per entry and description in a process).
  static Component Register(ComponentRoutine entry, const ComponentDescription& description, const char* name);

  explicit AUTestHost(Component component);
  ~AUTestHost();  // closes the unit when it is open
  AUTestHost(const AUTestHost&) = delete;
  AUTestHost& operator=(const AUTestHost&) = delete;

  OSStatus OpenStatus() const { return mOpenStatus; }
  AudioUnit Unit() const { return mUnit; }
  // The plug-in object (the instance storage).
  void* Storage() const;
  OSStatus Close();

  OSStatus Initialize();
  OSStatus Uninitialize();
  OSStatus Reset();

  // Properties, through the dispatcher.
  template <typename T>
  OSStatus Get(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, T* value) {
    UInt32 size = sizeof(T);
    return AudioUnitGetProperty(mUnit, id, scope, element, value, &size);
  }
  template <typename T>
  OSStatus Set(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const T& value) {
    return AudioUnitSetProperty(mUnit, id, scope, element, &value, sizeof(T));
  }
  OSStatus GetInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32* size, Boolean* writable);

  // Stream formats: float, packed, non-interleaved linear PCM unless told otherwise.
  static AudioStreamBasicDescription Format(UInt32 channels, double sampleRate, AudioFormatID id = kAudioFormatLinearPCM,
                                            AudioFormatFlags flags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked |
                                                                     kAudioFormatFlagIsNonInterleaved);
  OSStatus SetStreamFormat(AudioUnitScope scope, AudioUnitElement element, const AudioStreamBasicDescription& format);
  OSStatus GetStreamFormat(AudioUnitScope scope, AudioUnitElement element, AudioStreamBasicDescription* format);
  OSStatus SetMaxFramesPerSlice(UInt32 frames);
  OSStatus SetSampleRate(double rate);

  // Renders one slice of output bus `bus` into the host's own buffers (or, with hostBuffers false,
  // into buffers the unit provides). The time stamp carries the sample time with the given flags.
  OSStatus Render(double sampleTime, UInt32 frames, UInt32 bus = 0, UInt32 channels = 2,
                  UInt32 timeStampFlags = kAudioTimeStampSampleTimeValid, bool hostBuffers = true);
  // The same through the fast-dispatch render procedure the unit hands out.
  OSStatus RenderFast(double sampleTime, UInt32 frames, UInt32 bus = 0, UInt32 channels = 2);
  // Output of the last render: channel, then samples.
  const std::vector<std::vector<float>>& Output() const { return mOutput; }

  // Input through a render callback on input bus `bus`: channel c is filled with value(c).
  OSStatus ConnectInputCallback(UInt32 bus, std::vector<float> channelValues);
  OSStatus DisconnectInputCallback(UInt32 bus);
  int InputPulls() const { return mInputPulls; }
  // Makes the next input pulls fail with this status (noErr: succeed again).
  void FailInputPulls(OSStatus status) { mInputFailure = status; }

  // Render notifications: the action flags of every call, in order.
  OSStatus AddRenderNotify();
  OSStatus RemoveRenderNotify();
  const std::vector<AudioUnitRenderActionFlags>& RenderNotifications() const { return mNotifications; }

  // MIDI.
  OSStatus SendMIDI(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset);
  OSStatus SendSysEx(const std::vector<UInt8>& bytes);

  // Property listeners: every call is recorded; the hook, when set, runs inside the call.
  OSStatus ListenToProperty(AudioUnitPropertyID id);
  OSStatus StopListeningToProperty(AudioUnitPropertyID id);
  const std::vector<PropertyCall>& PropertyCalls() const { return mPropertyCalls; }
  void SetPropertyHook(void (*hook)(AUTestHost* host, const PropertyCall& call, void* user), void* user) {
    mHook = hook;
    mHookUser = user;
  }
  void ClearRecords();

  // Parameter events posted for this unit (value changes and gestures, any parameter).
  OSStatus ListenToParameters();
  const std::vector<ParameterEvent>& ParameterEvents() const { return mParameterEvents; }

  // Transport callbacks.
  OSStatus InstallHostCallbacks();
  Transport& HostTransport() { return mTransport; }

  // Saved state: the class-info dictionary, kept as an .aupreset property list (XML).
  OSStatus GetClassInfo(CFPropertyListRef* state);
  OSStatus SetClassInfo(CFPropertyListRef state);
  OSStatus SaveClassInfo(const std::string& path, std::string* error = nullptr);
  OSStatus RestoreClassInfo(const std::string& path, std::string* error = nullptr);
  // Writes the state to the file at path; false (and the reason) when it cannot, also when path is
  // a folder or anything else that is not a regular file.
  static bool WriteAUPreset(CFPropertyListRef state, const std::string& path, std::string* error);
  // A new property list from the file; null (and the reason) when it cannot be read: a missing
  // path, a folder or anything else that is not a regular file, a read error, not a property list.
  static CFPropertyListRef ReadAUPreset(const std::string& path, std::string* error);
  // Why something that exists at path is no file to read or write ("it is a folder, not a file");
  // "" for a regular file (or a link to one) and for a path where nothing exists.
  static std::string NotARegularFile(const std::string& path);

 private:
  static OSStatus InputCallback(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                                UInt32 bus, UInt32 frames, AudioBufferList* data);
  static OSStatus RenderNotify(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                               UInt32 bus, UInt32 frames, AudioBufferList* data);
  static void PropertyListener(void* refCon, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                               AudioUnitElement element);
  static void ParameterListener(void* refCon, void* object, const AudioUnitEvent* event, UInt64 hostTime,
                                AudioUnitParameterValue value);
  static OSStatus BeatAndTempo(void* user, Float64* beat, Float64* tempo);
  static OSStatus MusicalTime(void* user, UInt32* toNextBeat, Float32* numerator, UInt32* denominator, Float64* downBeat);
  static OSStatus TransportState(void* user, Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling,
                                 Float64* cycleStart, Float64* cycleEnd);
  OSStatus RenderWith(bool fast, double sampleTime, UInt32 frames, UInt32 bus, UInt32 channels, UInt32 flags,
                      bool hostBuffers);

  AudioUnit mUnit = nullptr;
  OSStatus mOpenStatus = noErr;
  std::vector<std::vector<float>> mOutput;
  std::vector<std::vector<float>> mInputValues;  // per input bus, per channel
  std::vector<std::vector<float>> mInputBuffers;
  int mInputPulls = 0;
  OSStatus mInputFailure = noErr;
  std::vector<AudioUnitRenderActionFlags> mNotifications;
  std::vector<PropertyCall> mPropertyCalls;
  void (*mHook)(AUTestHost*, const PropertyCall&, void*) = nullptr;
  void* mHookUser = nullptr;
  AUEventListenerRef mEventListener = nullptr;
  std::vector<ParameterEvent> mParameterEvents;
  Transport mTransport;
};

}  // namespace testhost
