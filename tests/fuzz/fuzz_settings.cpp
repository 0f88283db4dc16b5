// The settings file with any content: read, written back and read again, the settings stay the
// same (what the editor writes, it reads back as written).
#include "FuzzSupport.h"
#include "RavazedSettings.h"

namespace {

fuzzsupport::Seeds SettingsSeeds() {
  RavazedSettings settings;
  settings.mSettingsLine1 = "Virus TI";
  settings.mUiSize = "100%";
  settings.mFirstRunDone = "no";
  return {RavazedSettingsFile::format(settings), "a\r\nb \t\r\nyes\n\nextra line\n", std::string("x\0y\nz", 5), ""};
}

}  // namespace

RAVAZED_FUZZ_SEEDS(SettingsSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = (fuzzsupport::ScratchFolder() / "Ravazed Editor UI.txt").string();
  fuzzsupport::WriteFile(path, data, size);
  RavazedSettings first;
  if (!RavazedSettingsFile::read(path, first)) fuzzsupport::Finding("the settings file could not be read");
  if (!RavazedSettingsFile::write(path, first)) return 0;
  RavazedSettings second;
  RavazedSettingsFile::read(path, second);
  if (RavazedSettingsFile::format(first) != RavazedSettingsFile::format(second))
    fuzzsupport::Finding("settings written and read back differ");
  return 0;
}
