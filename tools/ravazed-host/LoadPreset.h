#pragma once
// ravazed-host --load FILE: restores the plug-in state saved in an .aupreset file, as a host does
// when the user opens a preset, without saving anything first.
#include <string>

#include "AUTestHost.h"

namespace hostprogram {

// Restores the state in the file at path through the unit's class-info property. False, with the
// reason in *why, when the file cannot be read, is not a property list the platform reads, or the
// plug-in refuses the state (nothing changes then).
bool RestorePreset(testhost::AUTestHost& host, const std::string& path, std::string* why);

// RestorePreset, printing one line: "State restored from FILE", or "State: FILE refused: REASON".
// True when the state was restored.
bool LoadPreset(testhost::AUTestHost& host, const std::string& path);

}  // namespace hostprogram
