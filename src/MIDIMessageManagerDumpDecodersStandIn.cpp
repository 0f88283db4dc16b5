// STAND-IN, to be deleted when the dump decoders land: MIDIMessageManagerPatch.cpp,
// MIDIMessageManagerMulti.cpp and MIDIMessageManagerGlobal.cpp define these three. Until then no
// dump is decoded into the editor; the global decoder's stand-in ends the editor's readiness for
// dumps after every dump offered, as the real one does.
#include "MIDIMessageManager.h"

void MIDIMessageManager::sysexPartPatchParse(ISysEx*) {}
void MIDIMessageManager::sysexMultiParse(ISysEx*) {}
void MIDIMessageManager::sysexSettingsParse(ISysEx*) { mEditorRequestActive = false; }
