// Parameter-change dispatch: the two change handlers and the control lookup accessors through
// which incoming device messages find their controls. Until the dispatch is built the handlers
// keep the framework's behaviour.
#include "Ravazed.h"
#include "UIConfigManager.h"

void Ravazed::OnParamChange(int idx) { IKitAU::OnParamChange(idx); }

void Ravazed::OnParamChange2(int idx) { IKitAU::OnParamChange2(idx); }

// The accessors take (page, part, parameter); the tables are kept [part][page][parameter]. An
// address outside a table gives none.
#define RAVAZED_SYSEX_ACCESSOR(fn, table) \
  IControl* Ravazed::fn(int page, int part, int param) { return mUIConfig ? mUIConfig->table.lookup(part, page, param) : nullptr; }
#define RAVAZED_CC_ACCESSOR(fn, table) \
  IControl* Ravazed::fn(int row, int cc) { return mUIConfig ? mUIConfig->table.lookup(row, cc) : nullptr; }

RAVAZED_SYSEX_ACCESSOR(getSysexKnob, mSysexKnobTable)
RAVAZED_SYSEX_ACCESSOR(getSysexKnob2, mSysexKnob2Table)
RAVAZED_SYSEX_ACCESSOR(getSysexKnob3, mSysexKnob3Table)
RAVAZED_SYSEX_ACCESSOR(getSysexSlider, mSysexSliderTable)
RAVAZED_SYSEX_ACCESSOR(getSysexButton, mSysexButtonTable)
RAVAZED_SYSEX_ACCESSOR(getSysexButton2, mSysexButton2Table)
RAVAZED_SYSEX_ACCESSOR(getSysexMenu, mSysexMenuTable)
RAVAZED_SYSEX_ACCESSOR(getSysexMenu2, mSysexMenu2Table)
RAVAZED_CC_ACCESSOR(getCCKnob, mCCKnobTable)
RAVAZED_CC_ACCESSOR(getCCKnob2, mCCKnob2Table)
RAVAZED_CC_ACCESSOR(getCCKnob3, mCCKnob3Table)
RAVAZED_CC_ACCESSOR(getDlyKnob, mDlyKnobTable)
RAVAZED_CC_ACCESSOR(getRvbKnob, mRvbKnobTable)
RAVAZED_CC_ACCESSOR(getCCSlider, mCCSliderTable)
RAVAZED_CC_ACCESSOR(getCCButton, mCCButtonTable)
RAVAZED_CC_ACCESSOR(getCCButton2, mCCButton2Table)
RAVAZED_CC_ACCESSOR(getCCMenu, mCCMenuTable)
RAVAZED_CC_ACCESSOR(getCCMenu2, mCCMenu2Table)
RAVAZED_CC_ACCESSOR(getDlyMenu, mDlyMenuTable)
RAVAZED_CC_ACCESSOR(getRvbMenu, mRvbMenuTable)

#undef RAVAZED_SYSEX_ACCESSOR
#undef RAVAZED_CC_ACCESSOR
