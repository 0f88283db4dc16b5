// The Audio Unit wrapper: construction, the component dispatcher, rendering, the parameter
// procedures, input connections, host notifications and transport queries.
#include "IKitAU.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "IGraphics.h"
#include "PlatformLog.h"

namespace {

// Set by SetPlugFactory and read at each open; atomic so that registering the factory and opening
// an instance on another thread do not race.
std::atomic<IKitAU::PlugFactory> sPlugFactory{nullptr};

// Room for the buffers of one input bus.
enum { kMaxBusBuffers = 128 };
// Same leading layout as AudioBufferList but with room for 128 buffers, so one input bus's buffers
// can be handed to upstream render calls through an AudioBufferList pointer.
struct BusBufferList {
  UInt32 mNumberBuffers;
  AudioBuffer mBuffers[kMaxBusBuffers];
};
// Checks that the buffer array starts at the same offset in both structures, which the
// reinterpret_cast in RenderProc relies on.
static_assert(offsetof(BusBufferList, mBuffers) == offsetof(AudioBufferList, mBuffers), "same layout");

// The instance storage holds the IKitAU stored at open, so this cast recovers the plug.
inline IKitAU* PlugOf(void* storage) { return static_cast<IKitAU*>(storage); }

// Host transport values are checked where they come in: the editor turns them into ints (tempo
// bytes, MIDI clock intervals), and a cast of a value an int cannot hold is undefined.
// A tempo a host can run at: above 0 and up to 999 BPM, the highest tempo hosts offer.
constexpr double kHighestHostTempo = 999.0;
// Rejects NaN, infinities, zero, negative tempos and tempos above 999; callers then keep the tempo
// they already had.
bool UsableTempo(double tempo) { return std::isfinite(tempo) && tempo > 0.0 && tempo <= kHighestHostTempo; }
// A time-signature numerator an int holds, after truncation.
bool UsableNumerator(float numerator) {
  // Keeps the float strictly inside the int range: 3e9 is refused, and NaN or infinity fail
  // isfinite.
  return std::isfinite(numerator) && numerator > -2147483648.0f && numerator < 2147483648.0f;
}

}  // namespace

// Only forwards to the base; the buses, their labels and the scratch buffers are set up in
// initialize, not here.
IKitAU::IKitAU(IKitInstanceInfo info, int nParams, const char* channelIOStr, int nPresets, const char* effectName,
               const char* productName, const char* mfrName, int version, int uniqueID, int mfrID, int latency,
               bool doesMidi, bool doesChunks, bool isInstrument, int nSideChain)
    : IKitBase(nParams, channelIOStr, nPresets, effectName, productName, mfrName, version, uniqueID, mfrID, latency,
               doesMidi, doesChunks, isInstrument, kAPIAU) {}

IKitAU::~IKitAU() = default;

// Resets the host callbacks and host text, then rebuilds the bus layout from the channel counts.
// It must run before rendering, since RenderProc reads the buses, connection records and scratch
// buffers made here.
void IKitAU::initialize(IKitInstanceInfo info, int nHostVisible, int nParams, const char* channelIOStr, int nPresets,
                        const char* effectName, const char* productName, const char* mfrName, int version,
                        int uniqueID, int mfrID, int latency, bool doesMidi, bool doesChunks, bool isInstrument,
                        int nSideChain) {
  IKitBase::initialize(nHostVisible, nParams, channelIOStr, nPresets, effectName, productName, mfrName, version,
                       uniqueID, mfrID, latency, doesMidi, doesChunks, isInstrument);
  mHostCallbacks = HostCallbackInfo{};
  std::memset(mHostText, 0, sizeof mHostText);
  mBundleID = info.mBundleID;
  mViewClassName = info.mViewClassName;

  const int nIn = NInChannels();
  const int nOut = NOutChannels();
  mInBuses.clear();
  mOutBuses.clear();
  mInputConnections.clear();
  if (nIn > 0) {
    // The side-chain split is made only when it leaves at least one main channel: nIn 4 with
    // nSideChain 2 gives bus 0 on channels 0-1 and bus 1 on channels 2-3, while nSideChain 0 or 4
    // keeps one bus of all 4 channels.
    if (nSideChain > 0 && nSideChain < nIn) {
      mInBuses.push_back(BusChannels{false, -1, nIn - nSideChain, 0});
      mInBuses.push_back(BusChannels{false, -1, nSideChain, nIn - nSideChain});
      SetInputBusLabel(0, "main input");
    } else {
      mInBuses.push_back(BusChannels{false, -1, nIn, 0});
      SetInputBusLabel(0, "input");
    }
    SetInputBusLabel(1, "aux input");
    // One connection record per input bus, indexed like mInBuses.
    mInputConnections.assign(mInBuses.size(), InputConnection{});
  }
  if (isInstrument) {
    // Instrument outputs are split into stereo buses, with the last one holding any odd channel:
    // nOut 5 gives 3 buses of 2, 2 and 1 channels, starting at channels 0, 2 and 4.
    const int nBuses = (nOut + 1) / 2;
    for (int i = 0; i < nBuses; ++i) {
      mOutBuses.push_back(BusChannels{false, -1, std::min(2, nOut - 2 * i), 2 * i});
      char label[32];
      std::snprintf(label, sizeof label, "output %i", i + 1);
      SetOutputBusLabel(i, label);
    }
  } else {
    mOutBuses.push_back(BusChannels{false, -1, nOut, 0});
    SetOutputBusLabel(0, "output");
  }
  // Sets each input bus's connection type and input channel connections from the freshly reset
  // records.
  AssessInputConnections();
  // Sizes the scratch buffers for a default block of 1024 frames.
  SetBlockSize(1024);
}

// ---------------------------------------------------------------------------------------------
// Dispatcher

void IKitAU::SetPlugFactory(PlugFactory makePlug) { sPlugFactory = makePlug; }

OSStatus IKitAU::IKitAUEntry(ComponentParameters* params, void* instanceStorage) {
  // Uses the factory registered with SetPlugFactory, which may still be null.
  return IKitAUEntry(params, instanceStorage, sPlugFactory.load());
}

// Open creates the plug and stores it as instance storage, close deletes it, and every other
// selector runs Dispatch under the plug's mutex. Exceptions do not leave this function: each one
// is logged and turned into a status code.
OSStatus IKitAU::IKitAUEntry(ComponentParameters* params, void* instanceStorage, PlugFactory makePlug) {
  if (!params) return paramErr;
  const int nArgs = ComponentArgCount(params);
  try {
    if (params->what == kComponentOpenSelect) {
      if (nArgs < 1) return paramErr;
      if (!makePlug) {
        platform::Log("Audio Unit: no plug-in factory; the component cannot open");
        return badComponentSelector;
      }
      ComponentInstance instance = GetComponentArg<ComponentInstance>(params, 0);
      std::unique_ptr<IKitAU> plug(makePlug());  // freed when opening fails part-way
      if (!plug) return memFullErr;
      plug->HostSpecificInit();
      plug->PruneUninitializedPresets();
      plug->mComponentInstance = instance;
      // Ownership passes to the instance storage only after the setup calls have returned; if one
      // of them throws, the unique_ptr deletes the plug and a catch below returns an error.
      SetComponentInstanceStorage(instance, plug.release());
      return noErr;
    }
    IKitAU* plug = PlugOf(instanceStorage);
    // A close with no stored plug, for example after a failed open, still reports success.
    if (params->what == kComponentCloseSelect) {
      if (plug) {
        plug->ClearConnections();
        delete plug;
      }
      return noErr;
    }
    if (!plug) return badComponentInstance;
    // The same mutex is taken by the parameter procedures when the host calls them directly.
    IKitMutexLock lock(plug->mMutex);
    return plug->Dispatch(params);
  } catch (const std::bad_alloc&) {
    // An allocation failure in any selector, open included, reports memFullErr; the other
    // exceptions below report a failed initialisation.
    platform::Log("Audio Unit: out of memory in selector %d", int(params->what));
    return memFullErr;
  } catch (const std::exception& e) {
    platform::Log("Audio Unit: selector %d failed: %s", int(params->what), e.what());
    return kAudioUnitErr_FailedInitialization;
  } catch (...) {
    platform::Log("Audio Unit: selector %d failed", int(params->what));
    return kAudioUnitErr_FailedInitialization;
  }
}

// Runs one selector other than open and close; the plug lock is held.
OSStatus IKitAU::Dispatch(ComponentParameters* params) {
  // GetComponentArg counts indexes back from the last argument: for (instance, id, scope, element,
  // value*) the value is index 0 and the id is index 3.
  const int n = ComponentArgCount(params);
  // Each selector's argument count, the instance included; a short record is refused.
  auto args = [&](int needed) { return n >= needed; };

  switch (params->what) {
    case kComponentCanDoSelect: {
      if (!args(1)) return 0;
      // Answers 1 only for selectors in the listed ranges, and 0 for any other selector or for a
      // record too short to hold one.
      SInt16 selector = GetComponentArg<SInt16>(params, 0);
      return ((selector >= 1 && selector <= 7) || (selector >= 9 && selector <= 11) ||
              (selector >= 14 && selector <= 17))
                 ? 1
                 : 0;
    }
    case kComponentVersionSelect:
      return GetEffectVersion(false);
    case kAudioUnitInitializeSelect: {
      // Initialization fails when the channel configuration is not legal; otherwise the plug is
      // marked active and OnParamReset runs before OnActivate(true).
      if (!CheckLegalIO()) return badComponentSelector;
      mActive = true;
      OnParamReset();
      OnActivate(true);
      return noErr;
    }
    case kAudioUnitUninitializeSelect:
      mActive = false;
      OnActivate(false);
      return noErr;
    case kAudioUnitGetPropertyInfoSelect: {
      // (instance, id, scope, element, size*, writable*)
      if (!args(6)) return paramErr;
      UInt32 localSize = 0;
      Boolean localWritable = false;
      UInt32* size = GetComponentArg<UInt32*>(params, 1);
      Boolean* writable = GetComponentArg<Boolean*>(params, 0);
      // Null size or writable pointers are redirected to locals so that GetProperty may write
      // through both; GetProperty is called with no data pointer.
      if (!size) size = &localSize;
      if (!writable) writable = &localWritable;
      *writable = false;
      return GetProperty(GetComponentArg<AudioUnitPropertyID>(params, 4), GetComponentArg<AudioUnitScope>(params, 3),
                         GetComponentArg<AudioUnitElement>(params, 2), size, writable, nullptr);
    }
    case kAudioUnitGetPropertySelect: {
      // (instance, id, scope, element, data, size*)
      if (!args(6)) return paramErr;
      Boolean writable = false;
      UInt32 localSize = 0;
      UInt32* size = GetComponentArg<UInt32*>(params, 0);
      void* data = GetComponentArg<void*>(params, 1);
      // Without a size pointer, only a call with no data is accepted, and it is answered into a
      // local size.
      if (!size) {
        if (data) return kAudioUnitErr_InvalidPropertyValue;  // no room given for the value
        size = &localSize;
      }
      return GetProperty(GetComponentArg<AudioUnitPropertyID>(params, 4), GetComponentArg<AudioUnitScope>(params, 3),
                         GetComponentArg<AudioUnitElement>(params, 2), size, &writable, data);
    }
    case kAudioUnitSetPropertySelect: {
      // (instance, id, scope, element, data, size)
      if (!args(6)) return paramErr;
      // The size is copied into a local so that SetProperty receives a pointer, as GetProperty
      // does.
      UInt32 size = GetComponentArg<UInt32>(params, 0);
      return SetProperty(GetComponentArg<AudioUnitPropertyID>(params, 4), GetComponentArg<AudioUnitScope>(params, 3),
                         GetComponentArg<AudioUnitElement>(params, 2), &size, GetComponentArg<const void*>(params, 1));
    }
    case kAudioUnitGetParameterSelect:
      // (instance, id, scope, element, value*)
      if (!args(5)) return paramErr;
      return GetParamProc(this, GetComponentArg<AudioUnitParameterID>(params, 3), GetComponentArg<AudioUnitScope>(params, 2),
                          GetComponentArg<AudioUnitElement>(params, 1), GetComponentArg<AudioUnitParameterValue*>(params, 0));
    case kAudioUnitSetParameterSelect:
      // (instance, id, scope, element, value, offset)
      if (!args(6)) return paramErr;
      return SetParamProc(this, GetComponentArg<AudioUnitParameterID>(params, 4), GetComponentArg<AudioUnitScope>(params, 3),
                          GetComponentArg<AudioUnitElement>(params, 2), GetComponentArg<AudioUnitParameterValue>(params, 1), 0);
    case kAudioUnitResetSelect:
      Reset();
      return noErr;
    case kAudioUnitAddPropertyListenerSelect: {
      // (instance, id, proc, user data)
      if (!args(4)) return paramErr;
      PropertyListener l{GetComponentArg<AudioUnitPropertyID>(params, 2),
                         GetComponentArg<AudioUnitPropertyListenerProc>(params, 1), GetComponentArg<void*>(params, 0)};
      // A listener already registered for the same property and proc is not added a second time,
      // even when its user data differs.
      bool known = std::any_of(mPropertyListeners.begin(), mPropertyListeners.end(), [&](const PropertyListener& p) {
        return p.mPropID == l.mPropID && p.mListenerProc == l.mListenerProc;
      });
      if (!known) mPropertyListeners.push_back(l);
      return noErr;
    }
    case kAudioUnitRemovePropertyListenerSelect: {
      // (instance, id, proc)
      if (!args(3)) return paramErr;
      AudioUnitPropertyID id = GetComponentArg<AudioUnitPropertyID>(params, 1);
      auto proc = GetComponentArg<AudioUnitPropertyListenerProc>(params, 0);
      auto it = std::find_if(mPropertyListeners.begin(), mPropertyListeners.end(), [&](const PropertyListener& p) {
        return p.mPropID == id && p.mListenerProc == proc;
      });
      // Only the first match is removed; user data is ignored here, unlike in the selector below.
      if (it != mPropertyListeners.end()) mPropertyListeners.erase(it);
      return noErr;
    }
    case kAudioUnitRemovePropertyListenerWithUserDataSelect: {
      // (instance, id, proc, user data)
      if (!args(4)) return paramErr;
      AudioUnitPropertyID id = GetComponentArg<AudioUnitPropertyID>(params, 2);
      auto proc = GetComponentArg<AudioUnitPropertyListenerProc>(params, 1);
      void* userData = GetComponentArg<void*>(params, 0);
      auto it = std::find_if(mPropertyListeners.begin(), mPropertyListeners.end(), [&](const PropertyListener& p) {
        return p.mPropID == id && p.mListenerProc == proc && p.mProcArgs == userData;
      });
      if (it != mPropertyListeners.end()) mPropertyListeners.erase(it);
      return noErr;
    }
    case kAudioUnitRenderSelect:
      // (instance, flags*, time stamp*, bus, frames, buffer list*)
      if (!args(6)) return paramErr;
      return RenderProc(this, GetComponentArg<AudioUnitRenderActionFlags*>(params, 4),
                        GetComponentArg<const AudioTimeStamp*>(params, 3), GetComponentArg<UInt32>(params, 2),
                        GetComponentArg<UInt32>(params, 1), GetComponentArg<AudioBufferList*>(params, 0));
    case kAudioUnitAddRenderNotifySelect:
      // (instance, proc, user data)
      if (!args(3)) return paramErr;
      // Added without a duplicate check, so the same proc registered twice is called twice.
      mRenderNotifiers.push_back(RenderNotifier{GetComponentArg<AURenderCallback>(params, 1), GetComponentArg<void*>(params, 0)});
      return noErr;
    case kAudioUnitRemoveRenderNotifySelect: {
      // (instance, proc, user data); the user data is not compared
      if (!args(3)) return paramErr;
      auto proc = GetComponentArg<AURenderCallback>(params, 1);
      auto it = std::find_if(mRenderNotifiers.begin(), mRenderNotifiers.end(),
                             [&](const RenderNotifier& r) { return r.mFunc == proc; });
      // Removes only the first entry with this proc.
      if (it != mRenderNotifiers.end()) mRenderNotifiers.erase(it);
      return noErr;
    }
    case kAudioUnitScheduleParametersSelect: {
      // (instance, events*, count)
      if (!args(3)) return paramErr;
      auto* events = GetComponentArg<const AudioUnitParameterEvent*>(params, 1);
      UInt32 count = GetComponentArg<UInt32>(params, 0);
      // A null event list is accepted only with a count of 0.
      if (!events && count > 0) return paramErr;
      for (UInt32 i = 0; i < count; ++i) {
        const AudioUnitParameterEvent& e = events[i];
        // Only immediate events are applied; ramped events are skipped.
        if (e.eventType != kParameterEvent_Immediate) continue;
        OSStatus r = SetParamProc(this, e.parameter, e.scope, e.element, e.eventValues.immediate.value,
                                  e.eventValues.immediate.bufferOffset);
        // The first failing event stops the loop, and the events before it stay applied.
        if (r != noErr) return r;
      }
      return noErr;
    }
    case kMusicDeviceMIDIEventSelect: {
      // (instance, status, data 1, data 2, offset)
      if (!args(5)) return paramErr;
      // Arguments are read back to front: index 0 becomes the message's offset, while status
      // (index 3), data 1 (index 2) and data 2 (index 1) are each cut to their low byte, so 0x190
      // gives 0x90.
      IMidiMsg msg(static_cast<int>(GetComponentArg<UInt32>(params, 0)), static_cast<uint8>(GetComponentArg<UInt32>(params, 3)),
                   static_cast<uint8>(GetComponentArg<UInt32>(params, 2)), static_cast<uint8>(GetComponentArg<UInt32>(params, 1)));
      ProcessMidiMsg(&msg, false);
      return noErr;
    }
    case kMusicDeviceSysExSelect: {
      // (instance, data*, length)
      if (!args(3)) return paramErr;
      const UInt8* data = GetComponentArg<const UInt8*>(params, 1);
      UInt32 length = GetComponentArg<UInt32>(params, 0);
      if (!data && length > 0) return paramErr;
      // Lengths above the largest int are refused, so the cast to int cannot overflow.
      if (length > 0x7FFFFFFFu) return paramErr;
      ISysEx sysex(0, data, static_cast<int>(length));
      ProcessSysEx(&sysex, false);
      return noErr;
    }
    case kMusicDevicePrepareInstrumentSelect:
    case kMusicDeviceReleaseInstrumentSelect:
    case kMusicDeviceStopNoteSelect:
      // These selectors are accepted and do nothing.
      return noErr;
    case kMusicDeviceStartNoteSelect: {
      // (instance, instrument, group, note id*, offset, note params*)
      if (!args(6)) return paramErr;
      NoteInstanceID* noteID = GetComponentArg<NoteInstanceID*>(params, 2);
      const MusicDeviceNoteParams* note = GetComponentArg<const MusicDeviceNoteParams*>(params, 0);
      // The note id is the pitch truncated, so 60.7 gives 60; a negative pitch or a null pointer
      // leaves it unwritten, and no note is started here.
      if (noteID && note && note->mPitch >= 0.0f) *noteID = static_cast<NoteInstanceID>(note->mPitch);
      return noErr;
    }
    default:
      // Any other selector is reported as unsupported.
      return badComponentSelector;
  }
}

// Returns every bus to unconnected with an unknown host channel count (-1, which
// AssessInputConnections and the output path of RenderProc replace with the plug's own count), and
// empties the connection records.
void IKitAU::ClearConnections() {
  for (BusChannels& bus : mInBuses) {
    bus.mConnected = false;
    bus.mNHostChannels = -1;
  }
  for (BusChannels& bus : mOutBuses) {
    bus.mConnected = false;
    bus.mNHostChannels = -1;
  }
  for (InputConnection& c : mInputConnections) c = InputConnection{};
}

// ---------------------------------------------------------------------------------------------
// Rendering

OSStatus IKitAU::RenderProc(void* plugPtr, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                            UInt32 outputBusIdx, UInt32 nFrames, AudioBufferList* ioData) {
  IKitAU* plug = PlugOf(plugPtr);
  if (!plug) return badComponentInstance;
  // Refuses a missing time stamp or one without a valid sample time, a bus index past the output
  // buses, more frames than the block size (the scratch buffers hold only that many per channel),
  // and a missing buffer list.
  if (!inTimeStamp || !(inTimeStamp->mFlags & kAudioTimeStampSampleTimeValid) ||
      outputBusIdx >= plug->mOutBuses.size() || nFrames > static_cast<UInt32>(std::max(plug->GetBlockSize(), 0)) ||
      !ioData) {
    return kAudioUnitErr_InvalidPropertyValue;
  }
  const int n = static_cast<int>(nFrames);

  const size_t nNotifiers = plug->mRenderNotifiers.size();
  // The count is taken before the calls and the size is rechecked at each step, so a notifier that
  // removes entries cannot push the index past the end, and one added during the loop waits until
  // the next render.
  for (size_t i = 0; i < nNotifiers && i < plug->mRenderNotifiers.size(); ++i) {
    // Copied by value, so the call does not go through a reference into a vector the notifier may
    // change.
    RenderNotifier r = plug->mRenderNotifiers[i];
    AudioUnitRenderActionFlags flags = kAudioUnitRenderAction_PreRender;
    if (r.mFunc) r.mFunc(r.mUserData, &flags, inTimeStamp, outputBusIdx, nFrames, ioData);
  }

  // Inputs are pulled once per time stamp: when a host renders output buses 0 and 1 for the same
  // sample time, only the first call fetches and attaches input, and the second reuses it.
  if (inTimeStamp->mSampleTime != plug->mLastRenderSampleTime) {
    for (size_t b = 0; b < plug->mInBuses.size(); ++b) {
      BusChannels& bus = plug->mInBuses[b];
      if (!bus.mConnected) continue;
      InputConnection& conn = plug->mInputConnections[b];
      // One mono buffer per host channel; never more than the bus has plug channels to take.
      const int nBuffers = std::min({std::max(bus.mNHostChannels, 0), bus.mNPlugChannels, int(kMaxBusBuffers)});
      // For example, 2 host channels on a bus with 1 plug channel give one buffer.
      BusBufferList list{};
      list.mNumberBuffers = static_cast<UInt32>(nBuffers);
      for (int c = 0; c < nBuffers; ++c) {
        list.mBuffers[c].mNumberChannels = 1;
        list.mBuffers[c].mDataByteSize = nFrames * sizeof(float);
        // Null data lets a direct upstream source supply its own buffers; only the render callback
        // case below points them at scratch memory.
        list.mBuffers[c].mData = nullptr;
      }
      AudioBufferList* abl = reinterpret_cast<AudioBufferList*>(&list);
      OSStatus r = noErr;
      switch (conn.mInputType) {
        case eDirectFastProc: {
          AudioUnitRenderActionFlags flags = 0;
          r = conn.mUpstreamRenderProc(conn.mUpstreamObj, &flags, inTimeStamp, conn.mUpstreamBusIdx, nFrames, abl);
          break;
        }
        case eDirectNoFastProc: {
          AudioUnitRenderActionFlags flags = 0;
          r = AudioUnitRender(conn.mUpstreamUnit, &flags, inTimeStamp, conn.mUpstreamBusIdx, nFrames, abl);
          break;
        }
        case eRenderCallback: {
          for (int c = 0; c < nBuffers; ++c)
            list.mBuffers[c].mData = plug->mInScratch.data() + static_cast<size_t>(n) * (bus.mPlugChannelStartIdx + c);
          AudioUnitRenderActionFlags flags = 0;
          r = conn.mCallbackInfo.inputProc(conn.mCallbackInfo.inputProcRefCon, &flags, inTimeStamp,
                                           static_cast<UInt32>(b), nFrames, abl);
          break;
        }
        default:
          break;
      }
      // A failing upstream stops the render before any output is processed, and its status is
      // returned to the host.
      if (r != noErr) return r;
      float* pointers[kMaxBusBuffers];
      // The upstream may return fewer buffers than it was offered; only those it reports are
      // attached.
      const int nGot = std::min(static_cast<int>(list.mNumberBuffers), nBuffers);
      for (int c = 0; c < nGot; ++c) pointers[c] = static_cast<float*>(list.mBuffers[c].mData);  // null reads as silence
      plug->AttachInputBuffers(bus.mPlugChannelStartIdx, nGot, pointers, n);
    }
    // Recorded only after every connected bus succeeded, so a failed pull is retried on the next
    // call with this time stamp.
    plug->mLastRenderSampleTime = inTimeStamp->mSampleTime;
  }

  BusChannels& out = plug->mOutBuses[outputBusIdx];
  const int nHostBuffers = static_cast<int>(ioData->mNumberBuffers);
  // An unknown host count (-1) falls back to the plug's own channel count.
  const int nHostChannels = out.mNHostChannels < 0 ? out.mNPlugChannels : out.mNHostChannels;
  // Rewires the output channels when the bus is first rendered or when the host buffer count
  // differs from the recorded host count: with 2 plug channels and 1 host buffer, the first
  // channel is connected and the second disconnected.
  if (!out.mConnected || out.mNHostChannels != nHostBuffers) {
    const int m = std::min(nHostChannels, nHostBuffers);
    plug->SetOutputChannelConnections(out.mPlugChannelStartIdx, m, true);
    plug->SetOutputChannelConnections(out.mPlugChannelStartIdx + m, std::max(0, out.mNPlugChannels - m), false);
    out.mConnected = true;
  }

  // Buffers past the bus's plug channels are left to the host.
  const int nAttach = std::min(nHostBuffers, out.mNPlugChannels);
  for (int i = 0; i < nAttach; ++i) {
    AudioBuffer& buffer = ioData->mBuffers[i];
    // A null buffer asks the unit for memory, so the bus's slice of the output scratch is lent,
    // laid out like the input scratch.
    if (!buffer.mData)
      buffer.mData = plug->mOutScratch.data() + static_cast<size_t>(n) * (out.mPlugChannelStartIdx + i);
    float* p = static_cast<float*>(buffer.mData);
    plug->AttachOutputBuffers(out.mPlugChannelStartIdx + i, 1, &p);
  }

  int lastConnected = -1;
  // Finds the last bus of the unbroken run of connected buses starting at bus 0; the first
  // unconnected bus ends the scan.
  for (size_t b = 0; b < plug->mOutBuses.size() && plug->mOutBuses[b].mConnected; ++b) lastConnected = static_cast<int>(b);
  // Processing runs once per render cycle, on the call for that last bus, and earlier buses only
  // attach their buffers. With buses 0 and 1 connected out of 3, rendering bus 1 processes, after
  // channels 4 and 5 of bus 2 are marked disconnected.
  if (static_cast<int>(outputBusIdx) == lastConnected) {
    const int later = static_cast<int>(plug->mOutBuses.size()) - lastConnected - 1;
    plug->SetOutputChannelConnections(2 * (lastConnected + 1), 2 * later, false);
    if (plug->mBypassed)
      plug->PassThroughBuffers(0.0f, n);
    else
      plug->ProcessBuffers(0.0f, n);
  }

  // Post-render notifiers see the filled ioData, with the same bounds guard as the pre-render
  // loop.
  for (size_t i = 0; i < nNotifiers && i < plug->mRenderNotifiers.size(); ++i) {
    RenderNotifier r = plug->mRenderNotifiers[i];
    AudioUnitRenderActionFlags flags = kAudioUnitRenderAction_PostRender;
    if (r.mFunc) r.mFunc(r.mUserData, &flags, inTimeStamp, outputBusIdx, nFrames, ioData);
  }
  return noErr;
}

// Recomputes each input bus's connection type and which plug input channels are fed. All input
// channels are first marked disconnected, so the channels of unconnected buses stay off.
void IKitAU::AssessInputConnections() {
  IKitMutexLock lock(mMutex);
  SetInputChannelConnections(0, NInChannels(), false);
  for (size_t b = 0; b < mInBuses.size(); ++b) {
    BusChannels& bus = mInBuses[b];
    InputConnection& conn = mInputConnections[b];
    // Priority when several are set: a direct render proc with its object, then an upstream unit,
    // then a render callback.
    if (conn.mUpstreamRenderProc && conn.mUpstreamObj)
      conn.mInputType = eDirectFastProc;
    else if (conn.mUpstreamUnit)
      conn.mInputType = eDirectNoFastProc;
    else if (conn.mCallbackInfo.inputProc)
      conn.mInputType = eRenderCallback;
    else
      conn.mInputType = eNotConnected;

    if (conn.mInputType == eNotConnected) {
      bus.mConnected = false;
      continue;
    }
    bus.mConnected = true;
    if (bus.mNHostChannels < 0) bus.mNHostChannels = bus.mNPlugChannels;
    // Channels beyond what the host supplies are disconnected: 1 host channel on a 2-channel bus
    // connects the first channel and disconnects the second, while extra host channels leave a
    // count of 0 to disconnect.
    const int m = std::min(bus.mNHostChannels, bus.mNPlugChannels);
    SetInputChannelConnections(bus.mPlugChannelStartIdx, m, true);
    SetInputChannelConnections(bus.mPlugChannelStartIdx + m, bus.mNPlugChannels - m, false);
  }
}

// ---------------------------------------------------------------------------------------------
// Parameters

OSStatus IKitAU::GetParamProc(void* plugPtr, AudioUnitParameterID paramID, AudioUnitScope scope,
                              AudioUnitElement element, AudioUnitParameterValue* value) {
  IKitAU* plug = PlugOf(plugPtr);
  if (!plug) return badComponentInstance;
  // Only global-scope parameters exist; the element is not checked.
  if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidProperty;
  IKitMutexLock lock(plug->mMutex);
  // Ids from NParams upward are refused before the value pointer is checked.
  if (paramID >= static_cast<AudioUnitParameterID>(plug->NParams())) return kAudioUnitErr_InvalidParameter;
  if (!value) return paramErr;
  *value = static_cast<AudioUnitParameterValue>(plug->GetParam(static_cast<int>(paramID))->mValue);
  return noErr;
}

OSStatus IKitAU::SetParamProc(void* plugPtr, AudioUnitParameterID paramID, AudioUnitScope scope,
                              AudioUnitElement element, AudioUnitParameterValue value, UInt32 offsetFrames) {
  IKitAU* plug = PlugOf(plugPtr);
  if (!plug) return badComponentInstance;
  if (scope != kAudioUnitScope_Global) return kAudioUnitErr_InvalidProperty;
  IKitMutexLock lock(plug->mMutex);
  if (paramID >= static_cast<AudioUnitParameterID>(plug->NParams())) return kAudioUnitErr_InvalidParameter;
  const int idx = static_cast<int>(paramID);
  IParam* param = plug->GetParam(idx);
  double v = static_cast<double>(value);
  double lo = 0.0, hi = 0.0;
  param->GetBounds(&lo, &hi);
  // Clamped into the parameter's bounds: with bounds 0..1, 1.5 stores 1 and -0.2 stores 0; a NaN
  // fails v < lo, and std::min then yields hi.
  param->mValue = v < lo ? lo : std::min(hi, v);
  // The GUI, when there is one, and then OnParamChange hear of the change while the mutex is held.
  if (IGraphics* gui = plug->GetGUI()) gui->SetParameterFromPlug(idx, v, false);
  plug->OnParamChange(idx);
  return noErr;
}

// ---------------------------------------------------------------------------------------------
// Host notifications

void IKitAU::PostParamEvent(UInt32 eventType, int idx) {
  // Broadcasts through the AU event system for global scope and element 0, with no sender object;
  // the parameter id is the plug's parameter index.
  AudioUnitEvent e{};
  e.mEventType = eventType;
  e.mArgument.mParameter.mAudioUnit = mComponentInstance;
  e.mArgument.mParameter.mParameterID = static_cast<AudioUnitParameterID>(idx);
  e.mArgument.mParameter.mScope = kAudioUnitScope_Global;
  e.mArgument.mParameter.mElement = 0;
  AUEventListenerNotify(nullptr, nullptr, &e);
}

void IKitAU::BeginInformHostOfParamChange(int idx) { PostParamEvent(kAudioUnitEvent_BeginParameterChangeGesture, idx); }

void IKitAU::InformHostOfParamChange(int idx, double normalized) { PostParamEvent(kAudioUnitEvent_ParameterValueChange, idx); }

void IKitAU::EndInformHostOfParamChange(int idx) { PostParamEvent(kAudioUnitEvent_EndParameterChangeGesture, idx); }

void IKitAU::InformListeners(AudioUnitPropertyID propID, AudioUnitScope scope) {
  // A copy, so that a listener may add or remove listeners while it is called.
  std::vector<PropertyListener> listeners = mPropertyListeners;
  for (const PropertyListener& l : listeners)
    if (l.mPropID == propID && l.mListenerProc) l.mListenerProc(l.mProcArgs, mComponentInstance, propID, scope, 0);
}

// Program changes reach only the property listeners on the present preset.
void IKitAU::InformHostOfProgramChange() { InformListeners(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global); }

void IKitAU::SetLatency(int samples) {
  // Only latency property listeners hear of the change; the base then records the new value.
  InformListeners(kAudioUnitProperty_Latency, kAudioUnitScope_Global);
  IKitBase::SetLatency(samples);
}

void IKitAU::ResizeGraphics(int w, int h) {
  // Does nothing without a GUI; the window resize handler does the work.
  if (GetGUI()) OnWindowResize();
}

// ---------------------------------------------------------------------------------------------
// Transport

double IKitAU::GetTempo() {
  // A missing proc or an unusable tempo leaves the last good tempo in mTempo.
  if (mHostCallbacks.beatAndTempoProc) {
    Float64 beat = 0.0, tempo = 0.0;
    mHostCallbacks.beatAndTempoProc(mHostCallbacks.hostUserData, &beat, &tempo);
    if (UsableTempo(tempo)) mTempo = tempo;
  }
  return mTempo;
}

double IKitAU::GetSamplePos() {
  if (!mHostCallbacks.transportStateProc) return 0.0;
  Boolean playing = false, changed = false, cycling = false;
  Float64 sample = 0.0, cycleStart = 0.0, cycleEnd = 0.0;
  mHostCallbacks.transportStateProc(mHostCallbacks.hostUserData, &playing, &changed, &sample, &cycling, &cycleStart,
                                    &cycleEnd);
  // A sample position beyond what a long long holds (or not a number) counts as not given.
  if (!(std::fabs(sample) < 9.0e18)) return 0.0;
  // Rounds half up by adding 0.5 before truncating toward zero: 1023.6 gives 1024, and -3.7 gives
  // -3.
  return static_cast<double>(static_cast<long long>(sample + 0.5));
}

void IKitAU::GetTimeSig(int* num, int* denom) {
  // Without the proc, num and denom keep the values the caller set.
  if (!mHostCallbacks.musicalTimeLocationProc) return;
  UInt32 toNextBeat = 0, denominator = 0;
  Float32 numerator = 0.0f;
  Float64 downBeat = 0.0;
  mHostCallbacks.musicalTimeLocationProc(mHostCallbacks.hostUserData, &toNextBeat, &numerator, &denominator, &downBeat);
  // The numerator is truncated toward zero, so 6.9 gives 6.
  if (num && UsableNumerator(numerator)) *num = static_cast<int>(numerator);
  if (denom) *denom = static_cast<int>(denominator);
}

void IKitAU::GetTime(ITimeInfo* t) {
  if (!t) return;
  // Fields are overwritten only by values the host gives: a zero or negative beat, sample, cycle
  // or bar-start position keeps what the caller preset, while the running and cycling flags are
  // always copied once the transport proc exists.
  if (mHostCallbacks.beatAndTempoProc) {
    Float64 beat = 0.0, tempo = 0.0;
    mHostCallbacks.beatAndTempoProc(mHostCallbacks.hostUserData, &beat, &tempo);
    if (UsableTempo(tempo)) t->mTempo = tempo;
    if (beat > 0.0) t->mBeatPos = beat;
  }
  if (mHostCallbacks.transportStateProc) {
    Boolean playing = false, changed = false, cycling = false;
    Float64 sample = 0.0, cycleStart = 0.0, cycleEnd = 0.0;
    mHostCallbacks.transportStateProc(mHostCallbacks.hostUserData, &playing, &changed, &sample, &cycling, &cycleStart,
                                      &cycleEnd);
    if (sample > 0.0) t->mSamplePos = sample;
    if (cycleStart > 0.0) t->mCycleStartBeat = cycleStart;
    if (cycleEnd > 0.0) t->mCycleEndBeat = cycleEnd;
    t->mTransportRunning = playing;
    t->mCycling = cycling;
  }
  if (mHostCallbacks.musicalTimeLocationProc) {
    UInt32 toNextBeat = 0, denominator = 0;
    Float32 numerator = 0.0f;
    Float64 downBeat = 0.0;
    mHostCallbacks.musicalTimeLocationProc(mHostCallbacks.hostUserData, &toNextBeat, &numerator, &denominator, &downBeat);
    if (UsableNumerator(numerator)) t->mTimeSigNumerator = static_cast<int>(numerator);
    t->mTimeSigDenominator = static_cast<int>(denominator);
    if (downBeat > 0.0) t->mBarStartBeat = downBeat;
  }
}

// ---------------------------------------------------------------------------------------------
// Host identity and block size

EHost IKitAU::GetHost() {
  // Identifies the host once, from the main bundle's identifier; when there is none, or SetHost
  // leaves the host unresolved, SetHost is called again with an empty id.
  if (mHost == kHostUninit) {
    CFBundleRef main = CFBundleGetMainBundle();
    // CFStringGetCStringPtr may return null when no direct UTF-8 pointer is available; that case
    // goes straight to the fallback.
    const char* id = main ? CFStringGetCStringPtr(CFBundleGetIdentifier(main), kCFStringEncodingUTF8) : nullptr;
    if (id) SetHost(id, 0);
    if (mHost == kHostUninit) SetHost("", 0);
  }
  return mHost;
}

void IKitAU::HostSpecificInit() {
  // Runs at open, before the plug is stored: the host is identified before OnHostIdentified is
  // called.
  GetHost();
  OnHostIdentified();
}

void IKitAU::SetBlockSize(int blockSize) {
  // A negative block size is taken as 0.
  const size_t n = static_cast<size_t>(std::max(blockSize, 0));
  // Each scratch buffer holds block-size floats per channel, so 2 inputs at 1024 frames take 2048
  // floats; RenderProc relies on this by refusing larger frame counts.
  mInScratch.assign(static_cast<size_t>(NInChannels()) * n, 0.0f);
  mOutScratch.assign(static_cast<size_t>(NOutChannels()) * n, 0.0f);
  IKitBase::SetBlockSize(blockSize);
}
