#pragma once
// The editor on the panel it ships with: the build's own resources (descriptions made from the
// page sources, images drawn by the art tool), a data folder of its own, the in-process MIDI
// ports and the virtual clock. Also what the tests need to look into its layer tree.
#include <functional>
#include <memory>
#include <string>

#include "Clock.h"
#include "ControlLayer.h"
#include "IControl.h"
#include "IGraphics.h"
#include "InProcessMidiBackend.h"
#include "Ravazed.h"
#include "ScopedEnv.h"
#include "TabSwitchFunctions.h"
#include "TempDir.h"
#include "UIConfigManagerInitParams.h"

namespace shipped {

struct Editor {
  testsupport::TempDir dataDir{"ravazed-shipped"};
  testsupport::ScopedEnv dataEnv{"RAVAZED_DATA_DIR", dataDir.path().string().c_str()};
  testsupport::ScopedEnv resourcesEnv{"RAVAZED_RESOURCES", RAVAZED_PANEL_RESOURCES};
  platform::InProcessMidiBackend midi;
  platform::VirtualClock clock;
  platform::ScopedClock scopedClock{clock};
  std::unique_ptr<Ravazed> plug;

  Editor() {
    platform::SetMidiBackend(&midi);
    plug.reset(MakePlug());
  }
  ~Editor() {
    plug.reset();
    platform::SetMidiBackend(nullptr);
  }

  // Shows a main tab for a model and a part, as the panel does for the model menu, the part
  // selector and the tab strip.
  void Show(int tab, int model, int part) {
    plug->GetParam(RavazedParam::kVirusModel)->mValue = model;
    plug->mVirusModel = model;
    plug->GetParam(RavazedParam::kQuickTab)->mValue = part;
    plug->mEditedPart = part;
    plug->GetParam(RavazedParam::kMainTab)->mValue = tab;
    TabSwitchFunctions::mainTabSwitch(plug.get(), RavazedParam::kMainTab, tab, model, part);
  }

  // The part layer of a tab (tabs 2 to 6).
  ControlLayer* PartLayer(int tab, int part) const {
    return plug->mRootLayer->mSubLayers.at(size_t(tab))->mSubLayers.at(size_t(part));
  }

  // Whether a layer holds a control bound to the parameter.
  static bool Holds(const ControlLayer* layer, int param) {
    for (IControl* c : layer->mControls)
      if (c->ParamIdx() == param) return true;
    for (const ControlLayer* s : layer->mSubLayers)
      if (Holds(s, param)) return true;
    return false;
  }
};

inline int Index(const char* symbol) {
  const ParamSymbolRow* row = FindParamSymbolRow(symbol);
  return row ? row->index : -1;
}

}  // namespace shipped
