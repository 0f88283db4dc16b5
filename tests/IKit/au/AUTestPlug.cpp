/*
 * Supplies the entry point that builds a TestPlug through the wrapper's dispatcher, and the
 * description tests register it under.
 */
#include "AUTestPlug.h"

namespace autest {

int TestPlug::sLiving = 0;

static IKitAU* MakeTestPlug() { return new TestPlug; }

OSStatus TestEntry(ComponentParameters* params, void* storage) { return IKitAU::IKitAUEntry(params, storage, &MakeTestPlug); }

ComponentDescription TestDescription() {
  return ComponentDescription{kAudioUnitType_MusicDevice, FourCC("2iko"), FourCC("Vlq1"), 0, 0};
}

}  // namespace autest
