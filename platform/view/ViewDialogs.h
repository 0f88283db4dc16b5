#pragma once
// Modal dialogs of the view toolkit stand-in: alerts and the open and save panels. Each "runs" by
// asking the view responder (ViewResponder.h) for the user's answer.
#include <string>
#include <vector>

namespace platform {

class Alert {
 public:
  enum Style { kWarning, kInformational, kCritical };
  Style style = kInformational;
  std::string messageText;
  std::string informativeText;
  std::vector<std::string> buttons;  // the first is the default button
  // The index of the button pressed, or -1 when the alert was dismissed otherwise.
  int RunModal() const;
};

class FilePanel {
 public:
  enum Kind { kOpen, kSave };
  explicit FilePanel(Kind k) : kind(k) {}
  Kind kind;
  std::string directory;              // where the panel opens ("~" is the home folder)
  std::string nameFieldValue;         // the proposed file name (save panels)
  std::vector<std::string> allowedFileTypes;  // extensions without the dot; empty allows all
  bool allowsOtherFileTypes = true;
  bool canChooseFiles = true;
  bool canChooseDirectories = false;
  bool resolvesAliases = false;
  // True for OK with the chosen path in *path; false when cancelled (*path untouched).
  bool RunModal(std::string* path) const;
};

}  // namespace platform
