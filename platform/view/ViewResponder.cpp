/*
 * Prompts go to the responder set with SetViewResponder, or to a built-in default that dismisses
 * everything. The scripted responder first records what each prompt showed, then answers from the
 * front of that prompt's queue; an empty queue dismisses.
 */
#include "ViewResponder.h"

#include "CarbonKit.h"
#include "ViewDialogs.h"
#include "ViewMenu.h"
#include "ViewTextField.h"

namespace platform {

namespace {
ViewResponder gDefault;
ViewResponder* gResponder = nullptr;
}  // namespace

ViewResponder& GetViewResponder() { return gResponder ? *gResponder : gDefault; }
void SetViewResponder(ViewResponder* responder) { gResponder = responder; }

void ScriptedResponder::Record(Menu* menu) {
  std::vector<std::string> titles;
  for (int i = 0; i < menu->NumberOfItems(); ++i) titles.push_back(menu->ItemAt(i)->Title());
  shownMenus.push_back(titles);
  for (int i = 0; i < menu->NumberOfItems(); ++i)
    if (Menu* sub = menu->ItemAt(i)->Submenu()) Record(sub);
}

MenuItem* ScriptedResponder::TrackMenu(Menu* menu, const Point& where, View* view) {
  // Cleared on each tracking, so shownMenus describes only the latest menu tree.
  shownMenus.clear();
  Record(menu);
  lastMenuPoint = where;
  if (mMenuAnswers.empty()) return nullptr;
  // The path is walked level by level: {1, 2} takes item 1 of the shown menu, then item 2 of its
  // submenu. An index out of range, or a step past an item without a submenu, gives null. The
  // empty path that PushMenuCancel queues leaves item null, which dismisses.
  std::vector<int> path = mMenuAnswers.front();
  mMenuAnswers.pop_front();
  MenuItem* item = nullptr;
  Menu* level = menu;
  for (int index : path) {
    if (!level) return nullptr;
    item = level->ItemAt(index);
    if (!item) return nullptr;
    level = item->Submenu();
  }
  return item;
}

int ScriptedResponder::RunAlert(const Alert& alert) {
  ++alertsShown;
  lastAlertMessage = alert.messageText;
  lastAlertInfo = alert.informativeText;
  lastAlertButtons = alert.buttons;
  if (mAlertAnswers.empty()) return -1;
  int b = mAlertAnswers.front();
  mAlertAnswers.pop_front();
  return b;
}

bool ScriptedResponder::RunFilePanel(const FilePanel& panel, std::string* path) {
  sawFilePanel = true;
  lastPanelKind = panel.kind;
  lastPanelDirectory = panel.directory;
  lastPanelName = panel.nameFieldValue;
  lastPanelTypes = panel.allowedFileTypes;
  lastPanelAllowsOther = panel.allowsOtherFileTypes;
  // Files only means files can be chosen and directories cannot.
  lastPanelFilesOnly = panel.canChooseFiles && !panel.canChooseDirectories;
  lastPanelResolvesAliases = panel.resolvesAliases;
  if (mFileAnswers.empty()) return false;
  std::string answer = mFileAnswers.front();
  mFileAnswers.pop_front();
  // The empty string that PushFileCancel queues cancels, and *path is then left unchanged.
  if (answer.empty()) return false;
  *path = answer;
  return true;
}

void ScriptedResponder::TextFieldOpened(TextField* field) {
  ++textFieldsOpened;
  if (mTextAnswers.empty()) return;
  auto answer = mTextAnswers.front();
  mTextAnswers.pop_front();
  field->TypeText(answer.first);
  if (answer.second) field->EndEditing();
}

void ScriptedResponder::EditTextOpened(CarbonEditText* edit) {
  ++textFieldsOpened;
  if (mTextAnswers.empty()) return;
  auto answer = mTextAnswers.front();
  mTextAnswers.pop_front();
  // The extra reference keeps the control alive while typing and the Return press run, since
  // ending the edit may remove it; Return is pressed only while it still has a parent.
  edit->Retain();
  edit->TypeText(answer.first);
  if (answer.second && edit->Parent()) edit->PressKey(13, 36);
  edit->Release();
}

bool ScriptedResponder::OpenURL(const std::string& url) {
  openedURLs.push_back(url);
  return mOpenURLResult;
}

}  // namespace platform
