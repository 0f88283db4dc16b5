#include "LoadPreset.h"

#include <cstdio>

namespace hostprogram {

bool LoadPreset(testhost::AUTestHost& host, const std::string& path) {
  std::string error;
  CFPropertyListRef state = testhost::AUTestHost::ReadAUPreset(path, &error);
  if (!state) {
    std::printf("State: %s refused: %s\n", path.c_str(), error.c_str());
    return false;
  }
  const OSStatus r = host.SetClassInfo(state);
  CFRelease(state);
  if (r != noErr) {
    std::printf("State: %s refused: the plug-in does not take this state (status %d)\n", path.c_str(),
                static_cast<int>(r));
    return false;
  }
  std::printf("State restored from %s\n", path.c_str());
  return true;
}

}  // namespace hostprogram
