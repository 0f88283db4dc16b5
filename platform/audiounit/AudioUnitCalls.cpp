// The calls a host makes on an Audio Unit: each becomes one selector call on the instance.
#include "AudioUnit.h"

// Initialize and Uninitialize send only their selector. The status returned is whatever the
// component's entry routine answers for it.
OSStatus AudioUnitInitialize(AudioUnit unit) { return CallComponentDispatch(unit, kAudioUnitInitializeSelect); }

OSStatus AudioUnitUninitialize(AudioUnit unit) { return CallComponentDispatch(unit, kAudioUnitUninitializeSelect); }

// outDataSize and outWritable are forwarded as given. Whether they are filled in is up to the
// component; this wrapper checks neither pointer.
OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                  UInt32* outDataSize, Boolean* outWritable) {
  return CallComponentDispatch(unit, kAudioUnitGetPropertyInfoSelect, id, scope, element, outDataSize, outWritable);
}

// ioDataSize is passed as a pointer so one argument can carry the buffer size in and the size the
// component reports back out.
OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              void* outData, UInt32* ioDataSize) {
  return CallComponentDispatch(unit, kAudioUnitGetPropertySelect, id, scope, element, outData, ioDataSize);
}

// inData and inDataSize are handed on untouched, with no copy and no size check at this layer.
OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              const void* inData, UInt32 inDataSize) {
  return CallComponentDispatch(unit, kAudioUnitSetPropertySelect, id, scope, element, inData, inDataSize);
}

OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                               AudioUnitParameterValue* outValue) {
  return CallComponentDispatch(unit, kAudioUnitGetParameterSelect, id, scope, element, outValue);
}

// The frame offset travels next to the value so the component receives both in one selector call.
OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                               AudioUnitParameterValue value, UInt32 bufferOffsetInFrames) {
  return CallComponentDispatch(unit, kAudioUnitSetParameterSelect, id, scope, element, value, bufferOffsetInFrames);
}

// Reset carries no property or parameter id, only the scope and element to act on.
OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element) {
  return CallComponentDispatch(unit, kAudioUnitResetSelect, scope, element);
}

// Adding a listener sends id, proc and userData. The plain remove below sends only id and proc,
// while the WithUserData variant also sends userData, so the component can tell apart two
// registrations that share one proc.
OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData) {
  return CallComponentDispatch(unit, kAudioUnitAddPropertyListenerSelect, id, proc, userData);
}

OSStatus AudioUnitRemovePropertyListener(AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc) {
  return CallComponentDispatch(unit, kAudioUnitRemovePropertyListenerSelect, id, proc);
}

OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData) {
  return CallComponentDispatch(unit, kAudioUnitRemovePropertyListenerWithUserDataSelect, id, proc, userData);
}

// Add and remove take the same proc and userData pair, so removal is matched by both values as the
// component compares them.
OSStatus AudioUnitAddRenderNotify(AudioUnit unit, AURenderCallback proc, void* userData) {
  return CallComponentDispatch(unit, kAudioUnitAddRenderNotifySelect, proc, userData);
}

OSStatus AudioUnitRemoveRenderNotify(AudioUnit unit, AURenderCallback proc, void* userData) {
  return CallComponentDispatch(unit, kAudioUnitRemoveRenderNotifySelect, proc, userData);
}

// All five render arguments are forwarded in declared order. ioActionFlags and ioData are pointers
// because the component may both read and write through them.
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                         UInt32 inOutputBusNumber, UInt32 inNumberFrames, AudioBufferList* ioData) {
  return CallComponentDispatch(unit, kAudioUnitRenderSelect, ioActionFlags, inTimeStamp, inOutputBusNumber,
                               inNumberFrames, ioData);
}

// Only the pointer and the count cross the call; the component reads numEvents entries starting at
// events.
OSStatus AudioUnitScheduleParameters(AudioUnit unit, const AudioUnitParameterEvent* events, UInt32 numEvents) {
  return CallComponentDispatch(unit, kAudioUnitScheduleParametersSelect, events, numEvents);
}

// The MIDI status and data bytes are widened to UInt32 before being forwarded with the sample
// offset.
OSStatus MusicDeviceMIDIEvent(MusicDeviceComponent unit, UInt32 status, UInt32 data1, UInt32 data2, UInt32 offsetSampleFrame) {
  return CallComponentDispatch(unit, kMusicDeviceMIDIEventSelect, status, data1, data2, offsetSampleFrame);
}

// SysEx bytes go through as a pointer plus length, so the bytes need not be terminated.
OSStatus MusicDeviceSysEx(MusicDeviceComponent unit, const UInt8* data, UInt32 length) {
  return CallComponentDispatch(unit, kMusicDeviceSysExSelect, data, length);
}

OSStatus MusicDevicePrepareInstrument(MusicDeviceComponent unit, MusicDeviceInstrumentID instrument) {
  return CallComponentDispatch(unit, kMusicDevicePrepareInstrumentSelect, instrument);
}

OSStatus MusicDeviceReleaseInstrument(MusicDeviceComponent unit, MusicDeviceInstrumentID instrument) {
  return CallComponentDispatch(unit, kMusicDeviceReleaseInstrumentSelect, instrument);
}

// outNoteInstanceID is the out argument. The NoteInstanceID written there is the value
// MusicDeviceStopNote takes to end the same note.
OSStatus MusicDeviceStartNote(MusicDeviceComponent unit, MusicDeviceInstrumentID instrument, MusicDeviceGroupID group,
                              NoteInstanceID* outNoteInstanceID, UInt32 offsetSampleFrame, const MusicDeviceNoteParams* params) {
  return CallComponentDispatch(unit, kMusicDeviceStartNoteSelect, instrument, group, outNoteInstanceID,
                               offsetSampleFrame, params);
}

OSStatus MusicDeviceStopNote(MusicDeviceComponent unit, MusicDeviceGroupID group, NoteInstanceID note, UInt32 offsetSampleFrame) {
  return CallComponentDispatch(unit, kMusicDeviceStopNoteSelect, group, note, offsetSampleFrame);
}
