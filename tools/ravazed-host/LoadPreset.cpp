/*
 * Reads an .aupreset file into a property list, hands that list to the unit as its class info, and
 * reports the outcome as a reason or a printed line.
 */
#include "LoadPreset.h"

#include <cstdio>

namespace hostprogram {

bool RestorePreset(testhost::AUTestHost& host, const std::string& path, std::string* why) {
  std::string error;
  CFPropertyListRef state = testhost::AUTestHost::ReadAUPreset(path, &error);
  if (!state) {
    *why = error;
    return false;
  }
  // The status is saved first so the list can be released whether or not the unit accepts it.
  const OSStatus r = host.SetClassInfo(state);
  CFRelease(state);
  if (r != noErr) {
    *why = "the plug-in does not take this state (status " + std::to_string(static_cast<int>(r)) + ")";
    return false;
  }
  return true;
}

bool LoadPreset(testhost::AUTestHost& host, const std::string& path) {
  std::string why;
  if (!RestorePreset(host, path, &why)) {
    std::printf("State: %s refused: %s\n", path.c_str(), why.c_str());
    return false;
  }
  std::printf("State restored from %s\n", path.c_str());
  return true;
}

}  // namespace hostprogram
