#include "UIConfigManager.h"

#include <tinyxml2.h>

#include "ControlLayer.h"
#include "IGraphics.h"
#include "IKitBase.h"
#include "IParam.h"
#include "PlatformLog.h"
#include "tea.h"

UIConfigManager::UIConfigManager() { Tea::configuredKey(mTeaKey); }

UIConfigManager::~UIConfigManager() {
  if (mPlug) {
    for (int i = 0; i < mPlug->NParams(); ++i) {
      IParam* p = mPlug->GetParam(i);
      for (const auto& a : mActions)
        if (p->mControlAction == a.get()) p->mControlAction = nullptr;
    }
  }
}

void UIConfigManager::logLine(const std::string& text) {
  if (mDebugLogEnabled) DebuggerOutput::printDebugInfo(mLogFilePath, "CONFIG READER: " + text);
}

void UIConfigManager::logProblem(const std::string& text) {
  platform::Log("CONFIG READER: %s", text.c_str());
  logLine(text);
}

const std::vector<std::string>& UIConfigManager::valueList(const std::string& name) const {
  static const std::vector<std::string> kEmpty;
  const auto it = mValueLists.find(name);
  return it == mValueLists.end() ? kEmpty : it->second;
}

ControlLayer* UIConfigManager::layer(const std::string& name) const {
  const auto it = mLayers.find(name);
  return it == mLayers.end() ? nullptr : it->second;
}

void UIConfigManager::readUIConfig(IGraphics* graphics, IKitBase* plug, PatchLibrarian* librarian, std::string text) {
  mGraphics = graphics;
  mPlug = plug;
  mLibrarian = librarian;
  initImages(graphics, text);
  initParams();
}
