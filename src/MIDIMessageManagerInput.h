#pragma once
// What the incoming-MIDI paths of the device-communication manager share (MIDIMessageManagerSysEx,
// MIDIMessageManagerCC) with the plug-in's input entries and the dispatch of device values
// (RavazedMidiInput, RavazedParamChangesFromDevice): the parameters they read by index, and the
// scoped plug lock that can be let go for a pause.
#include "IKitBase.h"

// Indices of the parameters the incoming-MIDI paths read and write that RavazedParam does not name.
// They are the registry's indices for the same symbols (a test holds them against it); "+ part"
// marks a block of 16.
namespace InputParam {
enum : int {
  kSendType = 2288,            // + part
  kTIRvbType = 3440,           // + part
  kTIRvbPreDly = 3504,         // + part
  kCopyDelay = 3911,           // the part that owns the shared effects on classic models
  kOsc1Mode = 3932,            // + part
  kOsc2Mode = 3948,            // + part
  kPartProgChange = 4188,      // + part
  kInputFollowerMode = 4684,   // + part
  kVocMode = 4812,             // + part
  kChorusMode = 5027,          // + part
  kFilterBType = 5059,         // + part
  kTIDelayMode = 5075,         // + part
  kTIRvbPreDlySR = 9655,       // + part
  kTIRvbPreDlyLR = 9671,       // + part
  kTIRvbPreDlyHall = 9687,     // + part
  kTempoClassic = 9720,        // + part
  kTempoTI = 9736,             // + part
  kMIDILed = 10390,            // + part
  kControlLibrary = 10438,
};
constexpr int kParts = 16;
}  // namespace InputParam

// The plug lock for the life of a scope, with a way to let it go for a pause and take it again.
// A null plug-in takes no lock. When the calling thread held the lock already, Release leaves it
// held (the lock counts entries): only the outermost holder really lets go.
class ScopedPlugLock {
 public:
  explicit ScopedPlugLock(IKitBase* plug) : mMutex(plug ? &plug->mMutex : nullptr) { Acquire(); }
  ~ScopedPlugLock() { Release(); }
  ScopedPlugLock(const ScopedPlugLock&) = delete;
  ScopedPlugLock& operator=(const ScopedPlugLock&) = delete;

  void Release() {
    if (mMutex && mHeld) mMutex->Leave();
    mHeld = false;
  }
  void Acquire() {
    if (mMutex && !mHeld) mMutex->Enter();
    mHeld = true;
  }

 private:
  IKitMutex* mMutex;
  bool mHeld = false;
};

class Ravazed;

// Switches on the activity LED of part (0 to 15) unless it is lit, and remembers the tick, when the
// plug-in has a GUI (RavazedMidiInput.cpp). Any other part lights nothing.
void LightPartLed(Ravazed& plug, int part);
// The first part 0 to 15 whose kPartMidiChannel equals channel, or -1.
int FirstPartOnChannel(Ravazed& plug, int channel);
// The slot view's highlighted upper slot and cursor, and the librarian's selected upper slot, all
// := slot (a program number 0 to 127). Nothing for what the plug-in lacks.
void SelectUpperSlot(Ravazed& plug, int slot);
