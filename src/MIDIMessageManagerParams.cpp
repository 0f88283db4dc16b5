// Symbol lookup for the device-communication tables, and the section locks' blocks.
#include "MIDIMessageManagerParams.h"

#include "PlatformLog.h"
#include "UIConfigManagerInitParams.h"

int dumpSymbol(const char* name) {
  const ParamSymbolRow* row = FindParamSymbolRow(name);
  if (!row) {
    platform::Log("Device tables: parameter %s is not registered; its entries are skipped", name ? name : "(none)");
    return -1;
  }
  return row->index;
}

int sectionLockBase(SectionLock lock) {
  // In SectionLock order: blocks of 16 from 9797 in steps of 16, leaving out kSectionLockSettings2
  // (10101), kSectionLockFXEnvFollow (10213), kSectionLockFXInputs (10277) and
  // kSectionLockFXVocoder (10293), which guard no dump byte.
  static const int kBases[int(SectionLock::kCount)] = {
      9797, 9813, 9829, 9845, 9861, 9877, 9893, 9909, 9925, 9941, 9957, 9973, 9989, 10005, 10021,
      10037, 10053, 10069, 10085, 10117, 10133, 10149, 10165, 10181, 10197, 10229, 10245, 10261, 10309, 10325,
  };
  const int i = static_cast<int>(lock);
  return i >= 0 && i < int(SectionLock::kCount) ? kBases[i] : -1;
}
