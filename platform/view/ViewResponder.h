#pragma once
// The stand-in for the user in front of the screen. Menus, alerts, file panels, text fields and the
// workspace's URL opening ask the responder in force. The default responder dismisses everything;
// tests and programs install a ScriptedResponder with the answers they want.
#include <deque>
#include <string>
#include <vector>

#include "ViewKit.h"

namespace platform {

class Menu;
class MenuItem;
class Alert;
class FilePanel;
class TextField;
class CarbonEditText;

class ViewResponder {
 public:
  virtual ~ViewResponder() = default;
  // The item chosen from the menu or one of its submenus, or null to dismiss.
  virtual MenuItem* TrackMenu(Menu* menu, const Point& where, View* view) { return nullptr; }
  // The index of the button pressed, or -1.
  virtual int RunAlert(const Alert& alert) { return -1; }
  // True with the chosen path, false for Cancel.
  virtual bool RunFilePanel(const FilePanel& panel, std::string* path) { return false; }
  // A text field got the keyboard focus for an edit.
  virtual void TextFieldOpened(TextField* field) {}
  // The same for an edit control of the older windowing interface.
  virtual void EditTextOpened(CarbonEditText* edit) {}
  // The workspace is asked to open a URL; true when it was opened.
  virtual bool OpenURL(const std::string& url) { return false; }
};

ViewResponder& GetViewResponder();
// Null restores the default responder. The caller keeps ownership.
void SetViewResponder(ViewResponder* responder);

// Answers from queues, in the order they were pushed; an empty queue dismisses. It also records
// what was shown, so tests can check it.
class ScriptedResponder : public ViewResponder {
 public:
  // A menu pick as a path of item indexes: {4} is item 4 of the shown menu, {1, 2} item 2 of the
  // submenu of item 1.
  void PushMenuChoice(std::vector<int> path) { mMenuAnswers.push_back(std::move(path)); }
  void PushMenuCancel() { mMenuAnswers.push_back({}); }
  void PushAlertButton(int index) { mAlertAnswers.push_back(index); }
  void PushFile(const std::string& path) { mFileAnswers.push_back(path); }
  void PushFileCancel() { mFileAnswers.push_back(""); }
  // Typed into the next text field that opens; with commit the edit is then ended (Return).
  void PushText(const std::string& text, bool commit = true) { mTextAnswers.push_back({text, commit}); }
  void SetOpenURLResult(bool ok) { mOpenURLResult = ok; }

  MenuItem* TrackMenu(Menu* menu, const Point& where, View* view) override;
  int RunAlert(const Alert& alert) override;
  bool RunFilePanel(const FilePanel& panel, std::string* path) override;
  void TextFieldOpened(TextField* field) override;
  void EditTextOpened(CarbonEditText* edit) override;
  bool OpenURL(const std::string& url) override;

  // What was shown: the titles of every menu level as shown (top level first, each submenu after
  // it, depth first), the last alert's texts and buttons, the last file panel, the URLs.
  std::vector<std::vector<std::string>> shownMenus;
  Point lastMenuPoint;
  std::string lastAlertMessage, lastAlertInfo;
  std::vector<std::string> lastAlertButtons;
  int alertsShown = 0;
  bool sawFilePanel = false;
  int lastPanelKind = -1;
  std::string lastPanelDirectory, lastPanelName;
  std::vector<std::string> lastPanelTypes;
  bool lastPanelAllowsOther = true, lastPanelFilesOnly = false, lastPanelResolvesAliases = false;
  std::vector<std::string> openedURLs;
  int textFieldsOpened = 0;

 private:
  void Record(Menu* menu);
  std::deque<std::vector<int>> mMenuAnswers;
  std::deque<int> mAlertAnswers;
  std::deque<std::string> mFileAnswers;
  std::deque<std::pair<std::string, bool>> mTextAnswers;
  bool mOpenURLResult = true;
};

}  // namespace platform
