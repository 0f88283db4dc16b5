// ravazed-probe: creates a plug-in object with the framework's 10,465 parameters, prints the
// parameter count and the MIDI output and input ports it sees, and exits 0 even when no MIDI
// system can be reached.
#include <cstdio>
#include <string>
#include <vector>

#include "IKitBase.h"

namespace {

const int kNumParams = 10465;

// The smallest concrete plug-in: identity as the editor has it, every parameter hidden from the host.
class ProbePlug : public IKitBase {
 public:
  ProbePlug()
      : IKitBase(kNumParams, "2-2", 0, "Ravazed Editor", "", "Duzidiri", 0x1050E, IKitFourCC("2iko"),
                 IKitFourCC("Vlq1"), 128, true, true, true, kAPIAU) {
    initialize(0, kNumParams, "2-2", 0, "Ravazed Editor", "", "Duzidiri", 0x1050E, IKitFourCC("2iko"),
               IKitFourCC("Vlq1"), 128, true, true, true);
    addNonAutomateParamCount(kNumParams);
  }
};

void PrintPorts(const char* title, const std::vector<std::string>& names) {
  std::printf("%s (%zu):\n", title, names.size());
  if (names.empty()) std::printf("  (no MIDI system reachable)\n");
  for (size_t i = 0; i < names.size(); ++i) std::printf("  %zu: %s\n", i, names[i].c_str());
}

}  // namespace

int main() {
  ProbePlug plug;
  char version[16];
  plug.GetEffectVersionStr(version);
  std::printf("%s %s by %s\n", plug.mEffectName, version, plug.mMfrName);
  std::printf("Parameters: %d\n", plug.NParams());
  PrintPorts("MIDI outputs", plug.getExternalMIDIOutNames());
  PrintPorts("MIDI inputs", plug.getExternalMIDIInNames());
  return 0;
}
