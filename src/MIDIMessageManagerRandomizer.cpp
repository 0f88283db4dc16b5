// Stand-in of the part randomizer: draws nothing and changes no parameter.
#include "MIDIMessageManager.h"

void MIDIMessageManager::randomGenerator() {}

bool MIDIMessageManager::randomizePatchSettings(int) { return false; }
