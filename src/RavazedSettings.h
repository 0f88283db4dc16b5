#pragma once
// The settings file "Ravazed Editor UI.txt": three lines of plain text.
//   1 any text, read and written back unchanged (handed to the panel builder);
//   2 the panel size "small", "normal" or "large", written back unchanged;
//   3 the first-run answer "no" (show the first-run notification) or "yes".
// Written as line 1 LF line 2 LF line 3, without a final line feed. Lines compare exactly.
#include <string>

struct RavazedSettings {
  std::string mSettingsLine1;
  std::string mUiSize;
  std::string mFirstRunDone;

  // kUserInterfaceSize for mUiSize: 0 small, 1 normal, 2 large, -1 for anything else (not set).
  int uiSizeIndex() const;
  // The first-run notification is shown at start-up only for exactly "no".
  bool showFirstRunNotification() const { return mFirstRunDone == "no"; }
};

namespace RavazedSettingsFile {

// Reads up to three lines; each loses every trailing blank, line feed, carriage return and tab.
// Lines the file does not have stay empty; a file that cannot be opened leaves all three empty and
// returns false.
bool read(const std::string& path, RavazedSettings& settings);

// The file's exact contents for settings.
std::string format(const RavazedSettings& settings);

// Writes the three lines to a temporary file next to path and renames it over path, so a failed
// write leaves the old file as it was. Returns false when the file could not be replaced.
bool write(const std::string& path, const RavazedSettings& settings);

// What leaving the first-run notification (kFirstRunExit with an integer value other than 0) did.
struct FirstRunExitResult {
  bool fileFound = false;  // false: the settings file could not be opened, nothing else happened
  bool written = false;    // the file now holds the settings
  std::string statusLine1; // "Ravazed Editor UI.txt MISSING!" or "Choose Virus Model"
  std::string statusLine2; // "Contact support" when the file is missing, else ""
};

// The settings part of leaving the first-run notification: with the file missing the two status
// texts say so and nothing changes; otherwise value 1 sets mFirstRunDone to "yes" and the three
// lines are written back. The caller shows the texts, hides the notification layer and flashes the
// processing overlay.
FirstRunExitResult leaveFirstRunNotification(const std::string& path, RavazedSettings& settings,
                                             int value);

}  // namespace RavazedSettingsFile
