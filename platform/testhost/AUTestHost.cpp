/*
 * Drives a registered Audio Unit only through the dispatcher calls a host would use, and records
 * what the unit calls back. The constructor opens an instance and keeps the status instead of
 * throwing. Close, which the destructor also runs, disposes the parameter listener and then closes
 * the unit. The static callbacks get this as refCon or user data: they append to the host's
 * records (input pulls, render notifications, property calls, parameter events) or read
 * mTransport, so the host must stay alive at the same address while the unit can call them. Saved
 * state moves between the unit's class info and an XML property-list file.
 */
#include "AUTestHost.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <tuple>
#include <map>

namespace testhost {

// Caches components under a process-wide mutex, keyed by entry routine, type, subtype and
// manufacturer. A second call with the same four values returns the first Component without
// registering again. name is not part of the key, so a later call with another name gets the
// earlier registration.
Component AUTestHost::Register(ComponentRoutine entry, const ComponentDescription& d, const char* name) {
  static std::mutex lock;
  static std::map<std::tuple<ComponentRoutine, OSType, OSType, OSType>, Component> known;
  std::lock_guard<std::mutex> guard(lock);
  auto key = std::make_tuple(entry, d.componentType, d.componentSubType, d.componentManufacturer);
  auto it = known.find(key);
  if (it != known.end()) return it->second;
  Component c = RegisterComponentEntry(&d, entry, name);
  known[key] = c;
  return c;
}

// Callers read OpenStatus before using the unit. Close only calls CloseComponent when mUnit is
// non-null.
AUTestHost::AUTestHost(Component component) { mOpenStatus = OpenAComponent(component, &mUnit); }

AUTestHost::~AUTestHost() { Close(); }

void* AUTestHost::Storage() const { return GetComponentInstanceStorage(mUnit); }

// Can be called repeatedly: each handle is nulled after release, so a later Close or the
// destructor returns noErr. The event listener is disposed before the unit it listens to is
// closed.
OSStatus AUTestHost::Close() {
  if (mEventListener) {
    AUListenerDispose(mEventListener);
    mEventListener = nullptr;
  }
  if (!mUnit) return noErr;
  OSStatus r = CloseComponent(mUnit);
  mUnit = nullptr;
  return r;
}

OSStatus AUTestHost::Initialize() { return AudioUnitInitialize(mUnit); }
OSStatus AUTestHost::Uninitialize() { return AudioUnitUninitialize(mUnit); }
OSStatus AUTestHost::Reset() { return AudioUnitReset(mUnit, kAudioUnitScope_Global, 0); }

OSStatus AUTestHost::GetInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32* size,
                             Boolean* writable) {
  return AudioUnitGetPropertyInfo(mUnit, id, scope, element, size, writable);
}

// Bytes per packet and per frame are fixed at 4 and bits at 32, which fits one 32-bit float sample
// per non-interleaved buffer; these sizes do not change with id or flags. Example: Format(2,
// 44100) describes two buffers of 4 bytes per frame.
AudioStreamBasicDescription AUTestHost::Format(UInt32 channels, double sampleRate, AudioFormatID id, AudioFormatFlags flags) {
  AudioStreamBasicDescription f{};
  f.mSampleRate = sampleRate;
  f.mFormatID = id;
  f.mFormatFlags = flags;
  f.mBytesPerPacket = 4;
  f.mFramesPerPacket = 1;
  f.mBytesPerFrame = 4;
  f.mChannelsPerFrame = channels;
  f.mBitsPerChannel = 32;
  return f;
}

OSStatus AUTestHost::SetStreamFormat(AudioUnitScope scope, AudioUnitElement element, const AudioStreamBasicDescription& format) {
  return Set(kAudioUnitProperty_StreamFormat, scope, element, format);
}

OSStatus AUTestHost::GetStreamFormat(AudioUnitScope scope, AudioUnitElement element, AudioStreamBasicDescription* format) {
  return Get(kAudioUnitProperty_StreamFormat, scope, element, format);
}

OSStatus AUTestHost::SetMaxFramesPerSlice(UInt32 frames) {
  return Set(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, frames);
}

OSStatus AUTestHost::SetSampleRate(double rate) { return Set(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, rate); }

// ---- Rendering ----

OSStatus AUTestHost::Render(double sampleTime, UInt32 frames, UInt32 bus, UInt32 channels, UInt32 flags, bool hostBuffers) {
  return RenderWith(false, sampleTime, frames, bus, channels, flags, hostBuffers);
}

OSStatus AUTestHost::RenderFast(double sampleTime, UInt32 frames, UInt32 bus, UInt32 channels) {
  return RenderWith(true, sampleTime, frames, bus, channels, kAudioTimeStampSampleTimeValid, true);
}

OSStatus AUTestHost::RenderWith(bool fast, double sampleTime, UInt32 frames, UInt32 bus, UInt32 channels, UInt32 flags,
                                bool hostBuffers) {
  mOutput.assign(channels, std::vector<float>(frames, -999.0f));  // anything the unit does not write shows
  // The AudioBufferList struct declares room for one buffer only, so the list is built in a byte
  // vector sized by AudioBufferListSize for channels buffers.
  std::vector<unsigned char> storage(AudioBufferListSize(channels));
  auto* list = reinterpret_cast<AudioBufferList*>(storage.data());
  list->mNumberBuffers = channels;
  for (UInt32 c = 0; c < channels; ++c) {
    list->mBuffers[c].mNumberChannels = 1;
    list->mBuffers[c].mDataByteSize = frames * sizeof(float);
    // With hostBuffers false, each mData is null, which asks the unit to supply its own memory.
    // Example: 512 frames give an mDataByteSize of 2048 per channel.
    list->mBuffers[c].mData = hostBuffers ? mOutput[c].data() : nullptr;
  }
  AudioTimeStamp ts{};
  ts.mSampleTime = sampleTime;
  ts.mFlags = flags;
  AudioUnitRenderActionFlags actionFlags = 0;
  OSStatus r;
  if (fast) {
    AudioUnitRenderProc proc = nullptr;
    UInt32 size = sizeof proc;
    // The unit hands out its render procedure through the FastDispatch property, with the render
    // selector as element. The procedure is then called directly on the instance storage,
    // bypassing AudioUnitRender.
    r = AudioUnitGetProperty(mUnit, kAudioUnitProperty_FastDispatch, kAudioUnitScope_Global, kAudioUnitRenderSelect, &proc, &size);
    if (r != noErr) return r;
    r = proc(Storage(), &actionFlags, &ts, bus, frames, list);
  } else {
    r = AudioUnitRender(mUnit, &actionFlags, &ts, bus, frames, list);
  }
  // Copies only after a successful render and only from buffers the unit filled in; a channel
  // whose buffer stayed null keeps -999.
  if (r == noErr && !hostBuffers) {
    for (UInt32 c = 0; c < channels; ++c)
      if (list->mBuffers[c].mData)
        std::memcpy(mOutput[c].data(), list->mBuffers[c].mData, frames * sizeof(float));
  }
  return r;
}

OSStatus AUTestHost::InputCallback(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32 bus,
                                   UInt32 frames, AudioBufferList* data) {
  auto* host = static_cast<AUTestHost*>(refCon);
  ++host->mInputPulls;
  // Every pull is counted first, failing ones too, and a set failure status is returned before any
  // buffer is touched.
  if (host->mInputFailure != noErr) return host->mInputFailure;
  // Buses past the highest connected one get InvalidElement. A lower bus that was never connected
  // has an empty value list and is filled with zeros.
  if (bus >= host->mInputValues.size()) return kAudioUnitErr_InvalidElement;
  const auto& values = host->mInputValues[bus];
  for (UInt32 c = 0; c < data->mNumberBuffers; ++c) {
    auto* out = static_cast<float*>(data->mBuffers[c].mData);
    if (!out) continue;
    // Each channel holds a constant: channel c gets value c, and channels beyond the list get 0.
    // Example: values {0.5} with two buffers give 0.5 and 0.
    float v = c < values.size() ? values[c] : 0.0f;
    for (UInt32 s = 0; s < frames; ++s) out[s] = v;
  }
  return noErr;
}

OSStatus AUTestHost::ConnectInputCallback(UInt32 bus, std::vector<float> channelValues) {
  // Grows the list so bus is a valid index: connecting bus 2 first gives size 3, with buses 0 and
  // 1 empty.
  if (mInputValues.size() <= bus) mInputValues.resize(bus + 1);
  mInputValues[bus] = std::move(channelValues);
  AURenderCallbackStruct cb{&AUTestHost::InputCallback, this};
  // The callback carries this, so values are read at pull time; reconnecting a bus replaces its
  // values.
  return Set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, bus, cb);
}

OSStatus AUTestHost::DisconnectInputCallback(UInt32 bus) {
  AURenderCallbackStruct cb{nullptr, nullptr};
  // A null procedure detaches the callback; mInputValues for the bus is left as it was.
  return Set(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, bus, cb);
}

OSStatus AUTestHost::RenderNotify(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*, UInt32, UInt32,
                                  AudioBufferList*) {
  static_cast<AUTestHost*>(refCon)->mNotifications.push_back(*flags);
  return noErr;
}

OSStatus AUTestHost::AddRenderNotify() { return AudioUnitAddRenderNotify(mUnit, &AUTestHost::RenderNotify, this); }
// The same procedure and this must be passed as when adding, so that the matching registration is
// removed.
OSStatus AUTestHost::RemoveRenderNotify() { return AudioUnitRemoveRenderNotify(mUnit, &AUTestHost::RenderNotify, this); }

// ---- MIDI ----

OSStatus AUTestHost::SendMIDI(UInt32 status, UInt32 data1, UInt32 data2, UInt32 offset) {
  return MusicDeviceMIDIEvent(mUnit, status, data1, data2, offset);
}

OSStatus AUTestHost::SendSysEx(const std::vector<UInt8>& bytes) {
  return MusicDeviceSysEx(mUnit, bytes.data(), static_cast<UInt32>(bytes.size()));
}

// ---- Listeners ----

void AUTestHost::PropertyListener(void* refCon, AudioUnit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element) {
  auto* host = static_cast<AUTestHost*>(refCon);
  PropertyCall call{id, scope, element};
  host->mPropertyCalls.push_back(call);
  // The hook runs after the call is recorded, still inside the listener, so it already sees the
  // new entry.
  if (host->mHook) host->mHook(host, call, host->mHookUser);
}

OSStatus AUTestHost::ListenToProperty(AudioUnitPropertyID id) {
  return AudioUnitAddPropertyListener(mUnit, id, &AUTestHost::PropertyListener, this);
}

OSStatus AUTestHost::StopListeningToProperty(AudioUnitPropertyID id) {
  // The user-data variant removes only the registration that carries this host.
  return AudioUnitRemovePropertyListenerWithUserData(mUnit, id, &AUTestHost::PropertyListener, this);
}

// Listeners, the hook, input values and the input failure status stay as they are.
void AUTestHost::ClearRecords() {
  mPropertyCalls.clear();
  mParameterEvents.clear();
  mNotifications.clear();
  mInputPulls = 0;
}

void AUTestHost::ParameterListener(void* refCon, void*, const AudioUnitEvent* event, UInt64, AudioUnitParameterValue value) {
  auto* host = static_cast<AUTestHost*>(refCon);
  host->mParameterEvents.push_back({event->mEventType, event->mArgument.mParameter.mParameterID, value});
}

OSStatus AUTestHost::ListenToParameters() {
  // A second call adds no further listener.
  if (mEventListener) return noErr;
  OSStatus r = AUEventListenerCreate(&AUTestHost::ParameterListener, this, &mEventListener);
  if (r != noErr) return r;
  for (UInt32 type : {kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_BeginParameterChangeGesture,
                      kAudioUnitEvent_EndParameterChangeGesture}) {
    AudioUnitEvent e{};
    e.mEventType = type;
    // Covers every parameter of the unit in global scope, element 0, for value changes and both
    // gesture events.
    e.mArgument.mParameter = {mUnit, kAUParameterListener_AnyParameter, kAudioUnitScope_Global, 0};
    AUEventListenerAddEventType(mEventListener, nullptr, &e);
  }
  return noErr;
}

// ---- Transport ----

OSStatus AUTestHost::BeatAndTempo(void* user, Float64* beat, Float64* tempo) {
  const Transport& t = static_cast<AUTestHost*>(user)->mTransport;
  // Fields are read when the unit asks, so changes made through HostTransport take effect at once;
  // null out-pointers are skipped.
  if (beat) *beat = t.beat;
  if (tempo) *tempo = t.tempo;
  return noErr;
}

OSStatus AUTestHost::MusicalTime(void* user, UInt32* toNextBeat, Float32* numerator, UInt32* denominator, Float64* downBeat) {
  const Transport& t = static_cast<AUTestHost*>(user)->mTransport;
  // toNextBeat is always reported as 0.
  if (toNextBeat) *toNextBeat = 0;
  if (numerator) *numerator = t.timeSigNumerator;
  if (denominator) *denominator = t.timeSigDenominator;
  if (downBeat) *downBeat = t.measureDownBeat;
  return noErr;
}

OSStatus AUTestHost::TransportState(void* user, Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling,
                                    Float64* cycleStart, Float64* cycleEnd) {
  const Transport& t = static_cast<AUTestHost*>(user)->mTransport;
  if (playing) *playing = t.playing;
  // changed is always reported as false.
  if (changed) *changed = false;
  if (sample) *sample = t.samplePos;
  if (cycling) *cycling = t.cycling;
  if (cycleStart) *cycleStart = t.cycleStart;
  if (cycleEnd) *cycleEnd = t.cycleEnd;
  return noErr;
}

OSStatus AUTestHost::InstallHostCallbacks() {
  HostCallbackInfo info{};
  info.hostUserData = this;
  // Only procedures switched on at the time of this call are handed over; toggling a give flag
  // later takes another InstallHostCallbacks.
  if (mTransport.giveBeatAndTempo) info.beatAndTempoProc = &AUTestHost::BeatAndTempo;
  if (mTransport.giveMusicalTime) info.musicalTimeLocationProc = &AUTestHost::MusicalTime;
  if (mTransport.giveTransportState) info.transportStateProc = &AUTestHost::TransportState;
  return Set(kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, info);
}

// ---- Saved state ----

OSStatus AUTestHost::GetClassInfo(CFPropertyListRef* state) {
  *state = nullptr;
  // state is nulled before the Get, so a failed Get leaves no stale pointer. On success the caller
  // releases the list, as SaveClassInfo does.
  return Get(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state);
}

// Set passes the address of the CFPropertyListRef itself, with its size, as the value.
OSStatus AUTestHost::SetClassInfo(CFPropertyListRef state) {
  return Set(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, state);
}

bool AUTestHost::WriteAUPreset(CFPropertyListRef state, const std::string& path, std::string* error) {
  CFErrorRef cfError = nullptr;
  CFDataRef data = CFPropertyListCreateData(kCFAllocatorDefault, state, kCFPropertyListXMLFormat_v1_0, 0, &cfError);
  if (!data) {
    if (error) {
      CFStringRef why = CFErrorCopyDescription(cfError);
      // CFStringGetCStringPtr can give null even for a valid string; the fixed text is used then.
      const char* text = CFStringGetCStringPtr(why, kCFStringEncodingUTF8);
      *error = text ? text : "the state is not a property list";
      if (why) CFRelease(why);
    }
    if (cfError) CFRelease(cfError);
    return false;
  }
  // A missing path passes this check and is created by the write below.
  const std::string notFile = NotARegularFile(path);
  if (!notFile.empty()) {
    CFRelease(data);
    if (error) *error = "cannot write " + path + ": " + notFile;
    return false;
  }
  // trunc drops any older contents. The stream state is tested after close, so a failed write or a
  // failed close both give "cannot write".
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), CFDataGetLength(data));
  out.close();
  CFRelease(data);
  if (!out) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

std::string AUTestHost::NotARegularFile(const std::string& path) {
  std::error_code ec;
  // status follows links, so a link to a regular file counts as one. With the error code, a path
  // it cannot query has an unknown status, exists is false, and "" is returned.
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) return "";
  if (std::filesystem::is_directory(status)) return "it is a folder, not a file";
  return "it is not a regular file";
}

CFPropertyListRef AUTestHost::ReadAUPreset(const std::string& path, std::string* error) {
  // A folder opens for reading like a file, and its first read fails; only a regular file is read.
  std::error_code ec;
  // Checked on its own, because NotARegularFile returns "" for a missing path.
  if (!std::filesystem::exists(path, ec)) {
    if (error) *error = "cannot open " + path + ": there is no such file";
    return nullptr;
  }
  const std::string notFile = NotARegularFile(path);
  if (!notFile.empty()) {
    if (error) *error = "cannot open " + path + ": " + notFile;
    return nullptr;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return nullptr;
  }
  // istream::read turns a failed read into the stream's state instead of an exception.
  std::string bytes;
  char block[8192];
  while (in.read(block, sizeof block) || in.gcount() > 0) bytes.append(block, static_cast<size_t>(in.gcount()));
  // Only bad marks a real read error; the failbit at end of file that ends the loop is expected.
  if (in.bad()) {
    if (error) *error = "cannot read " + path;
    return nullptr;
  }
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const uint8_t*>(bytes.data()),
                                static_cast<CFIndex>(bytes.size()));
  CFErrorRef cfError = nullptr;
  // No format is asked for, so XML and binary property lists are both accepted. A non-null result
  // belongs to the caller.
  CFPropertyListRef state = CFPropertyListCreateWithData(kCFAllocatorDefault, data, 0, nullptr, &cfError);
  CFRelease(data);
  if (!state) {
    if (error) {
      CFStringRef why = CFErrorCopyDescription(cfError);
      const char* text = why ? CFStringGetCStringPtr(why, kCFStringEncodingUTF8) : nullptr;
      *error = text ? text : "not a property list";
      if (why) CFRelease(why);
    }
    if (cfError) CFRelease(cfError);
  }
  return state;
}

OSStatus AUTestHost::SaveClassInfo(const std::string& path, std::string* error) {
  CFPropertyListRef state = nullptr;
  OSStatus r = GetClassInfo(&state);
  if (r != noErr) return r;
  bool written = WriteAUPreset(state, path, error);
  // The state is released whether or not the write worked.
  CFRelease(state);
  // A write failure becomes InvalidPropertyValue, with the reason in error.
  return written ? noErr : kAudioUnitErr_InvalidPropertyValue;
}

OSStatus AUTestHost::RestoreClassInfo(const std::string& path, std::string* error) {
  CFPropertyListRef state = ReadAUPreset(path, error);
  // When reading fails, the unit is left untouched and the reason stays in error.
  if (!state) return kAudioUnitErr_InvalidPropertyValue;
  OSStatus r = SetClassInfo(state);
  CFRelease(state);
  return r;
}

}  // namespace testhost
