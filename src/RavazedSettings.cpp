/*
 * Loads and saves the editor's three-line settings file. read starts from empty settings and fills
 * up to three trimmed lines. write builds the text with format and renames a temporary file over
 * the target. leaveFirstRunNotification opens the file first and changes or writes nothing when it
 * cannot.
 */
#include "RavazedSettings.h"

#include <cstdio>
#include <fstream>

int RavazedSettings::uiSizeIndex() const {
  if (mUiSize == "small") return 0;
  if (mUiSize == "normal") return 1;
  if (mUiSize == "large") return 2;
  return -1;
}

namespace RavazedSettingsFile {

namespace {

void trimTrailing(std::string& line) {
  size_t end = line.find_last_not_of(" \n\r\t");
  // For a line that is all blanks, find_last_not_of gives npos and the whole line is erased;
  // "normal \r" becomes "normal".
  line.erase(end == std::string::npos ? 0 : end + 1);
}

}  // namespace

bool read(const std::string& path, RavazedSettings& settings) {
  // The reset comes first, so a short file cannot leave the caller's earlier values in the later
  // members.
  settings = RavazedSettings();
  std::ifstream file(path);
  if (!file.is_open()) return false;
  std::string* members[] = {&settings.mSettingsLine1, &settings.mUiSize, &settings.mFirstRunDone};
  for (std::string* member : members) {
    std::string line;
    if (!std::getline(file, line)) break;
    trimTrailing(line);
    *member = line;
  }
  return true;
}

std::string format(const RavazedSettings& settings) {
  return settings.mSettingsLine1 + "\n" + settings.mUiSize + "\n" + settings.mFirstRunDone;
}

bool write(const std::string& path, const RavazedSettings& settings) {
  const std::string temporary = path + ".tmp";
  const std::string contents = format(settings);
  {
    // The inner block closes the stream before the rename below.
    std::ofstream file(temporary, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file.is_open()) return false;
    file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    file.flush();
    if (!file.good()) {
      file.close();
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

FirstRunExitResult leaveFirstRunNotification(const std::string& path, RavazedSettings& settings,
                                             int value) {
  FirstRunExitResult result;
  {
    std::ifstream probe(path);
    if (!probe.is_open()) {
      result.statusLine1 = "Ravazed Editor UI.txt MISSING!";
      result.statusLine2 = "Contact support";
      return result;
    }
  }
  result.fileFound = true;
  // Any other value still writes the settings back unchanged.
  if (value == 1) settings.mFirstRunDone = "yes";
  result.statusLine1 = "Choose Virus Model";
  result.written = write(path, settings);
  return result;
}

}  // namespace RavazedSettingsFile
