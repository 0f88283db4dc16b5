#pragma once
// The part randomizer's slot table: for each of the 30 sections it consults, in processing order,
// the parameters it writes and the entry of the random table (the slot) each takes. Parameters
// that share a slot are alternatives for different models or modes. The functions themselves are
// MIDIMessageManager::randomGenerator, randomizer and randomizePatchSettings
// (MIDIMessageManagerRandomizer.cpp).
#include <vector>

#include "MIDIMessageManagerParams.h"

namespace Randomizer {

constexpr int kDrawn = 522;      // entries 0 to 521 are drawn before each randomization
constexpr int kTableSize = 524;  // the plug-in's table

struct Target {
  int slot;
  int index;     // a per-part block's base, or a plain parameter
  bool shared;   // a shared delay parameter: plain, written only for the delay-owning part
  bool derived;  // a reverb pre-delay view, derived from kTIRvbPreDly's value
};

struct Section {
  SectionLock lock;
  std::vector<Target> targets;  // in slot order
};

// Resolved on first use.
const std::vector<Section>& sections();

}  // namespace Randomizer
