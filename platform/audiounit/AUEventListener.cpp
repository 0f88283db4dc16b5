// Parameter and property events: listeners register for event types, notifications reach them
// at once on the notifying thread.
#include <algorithm>
#include <mutex>
#include <vector>

#include "AudioUnit.h"

// One record per listener; its address is the AUEventListenerRef handed out, and interests may
// repeat because adding never checks for duplicates.
struct AUEventListenerRecord {
  AUEventListenerProc proc;
  void* refCon;
  struct Interest {
    void* object;
    AudioUnitEvent event;
  };
  std::vector<Interest> interests;
};

namespace {

// The one mutex that guards both the listener list and every record's interests.
std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::vector<AUEventListenerRecord*>& Listeners() {
  static std::vector<AUEventListenerRecord*> listeners;
  return listeners;
}

bool IsParameterEvent(UInt32 type) {
  return type == kAudioUnitEvent_ParameterValueChange || type == kAudioUnitEvent_BeginParameterChangeGesture ||
         type == kAudioUnitEvent_EndParameterChangeGesture;
}

// Exact match used for removal: unit, id, scope and element must all be equal, so an interest
// added with a null unit is removed only by a request that also has a null unit.
bool SameInterest(const AudioUnitEvent& a, const AudioUnitEvent& b) {
  if (a.mEventType != b.mEventType) return false;
  if (IsParameterEvent(a.mEventType)) {
    const AudioUnitParameter& p = a.mArgument.mParameter;
    const AudioUnitParameter& q = b.mArgument.mParameter;
    return p.mAudioUnit == q.mAudioUnit && p.mParameterID == q.mParameterID && p.mScope == q.mScope &&
           p.mElement == q.mElement;
  }
  const AudioUnitProperty& p = a.mArgument.mProperty;
  const AudioUnitProperty& q = b.mArgument.mProperty;
  return p.mAudioUnit == q.mAudioUnit && p.mPropertyID == q.mPropertyID && p.mScope == q.mScope &&
         p.mElement == q.mElement;
}

// Whether an interest registered by a listener covers an event that was sent.
bool Covers(const AudioUnitEvent& interest, const AudioUnitEvent& sent) {
  // Unlike SameInterest, a null unit in the interest matches any unit. For parameter events,
  // kAUParameterListener_AnyParameter also ignores the id, scope and element, so {unit 0,
  // AnyParameter} covers every value change of every unit.
  if (interest.mEventType != sent.mEventType) return false;
  if (IsParameterEvent(sent.mEventType)) {
    const AudioUnitParameter& want = interest.mArgument.mParameter;
    const AudioUnitParameter& got = sent.mArgument.mParameter;
    if (want.mAudioUnit && want.mAudioUnit != got.mAudioUnit) return false;
    return want.mParameterID == kAUParameterListener_AnyParameter ||
           (want.mParameterID == got.mParameterID && want.mScope == got.mScope && want.mElement == got.mElement);
  }
  const AudioUnitProperty& want = interest.mArgument.mProperty;
  const AudioUnitProperty& got = sent.mArgument.mProperty;
  return (!want.mAudioUnit || want.mAudioUnit == got.mAudioUnit) && want.mPropertyID == got.mPropertyID &&
         want.mScope == got.mScope && want.mElement == got.mElement;
}

}  // namespace

OSStatus AUEventListenerCreate(AUEventListenerProc proc, void* callbackRefCon, AUEventListenerRef* outListener) {
  if (!proc || !outListener) return paramErr;
  // Owned by the caller from here on and freed only by AUListenerDispose.
  auto* listener = new AUEventListenerRecord{proc, callbackRefCon, {}};
  std::lock_guard<std::mutex> guard(Lock());
  Listeners().push_back(listener);
  *outListener = listener;
  return noErr;
}

OSStatus AUEventListenerAddEventType(AUEventListenerRef listener, void* inObject, const AudioUnitEvent* inEvent) {
  if (!listener || !inEvent) return paramErr;
  std::lock_guard<std::mutex> guard(Lock());
  listener->interests.push_back({inObject, *inEvent});
  return noErr;
}

OSStatus AUEventListenerRemoveEventType(AUEventListenerRef listener, void* inObject, const AudioUnitEvent* inEvent) {
  if (!listener || !inEvent) return paramErr;
  std::lock_guard<std::mutex> guard(Lock());
  auto& v = listener->interests;
  // Removes every matching interest registered with the same object, duplicates included; it still
  // answers noErr when nothing matched.
  v.erase(std::remove_if(v.begin(), v.end(),
                         [&](const AUEventListenerRecord::Interest& i) {
                           return i.object == inObject && SameInterest(i.event, *inEvent);
                         }),
          v.end());
  return noErr;
}

OSStatus AUListenerDispose(AUEventListenerRef listener) {
  if (!listener) return paramErr;
  {
    std::lock_guard<std::mutex> guard(Lock());
    auto& all = Listeners();
    // Unregistered under the lock before the delete, so a later Notify can no longer collect it.
    all.erase(std::remove(all.begin(), all.end(), listener), all.end());
  }
  delete listener;
  return noErr;
}

OSStatus AUEventListenerNotify(AUEventListenerRef inSendingListener, void* inSendingObject, const AudioUnitEvent* inEvent) {
  if (!inEvent) return paramErr;
  struct Delivery {
    AUEventListenerProc proc;
    void* refCon;
    void* object;
  };
  std::vector<Delivery> deliveries;
  {
    std::lock_guard<std::mutex> guard(Lock());
    // The sending listener is skipped. Each other listener gets at most one delivery per event,
    // carrying the object of its first covering interest.
    for (AUEventListenerRecord* listener : Listeners()) {
      if (listener == inSendingListener) continue;
      for (auto& interest : listener->interests)
        if (Covers(interest.event, *inEvent)) {
          deliveries.push_back({listener->proc, listener->refCon, interest.object});
          break;
        }
    }
  }
  // Delivered without the registry lock, so a listener may notify or register in turn.
  AudioUnitParameterValue value = 0;
  // The value is read once from the unit, and only for value changes that have a non-null unit and
  // at least one recipient. It is 0 for other events and when the read fails.
  if (!deliveries.empty() && inEvent->mEventType == kAudioUnitEvent_ParameterValueChange) {
    const AudioUnitParameter& p = inEvent->mArgument.mParameter;
    if (p.mAudioUnit && AudioUnitGetParameter(p.mAudioUnit, p.mParameterID, p.mScope, p.mElement, &value) != noErr)
      value = 0;
  }
  // Every recipient gets the same event pointer, the same value and a host time of 0.
  for (auto& d : deliveries) d.proc(d.refCon, d.object, inEvent, 0, value);
  return noErr;
}
