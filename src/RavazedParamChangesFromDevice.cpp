// Values that arrive as MIDI: SetParameterFromPlugin, by which the incoming-message interpreter
// moves a control and runs its action; the twenty control lookup accessors through which it finds
// the control; and the rename of a library record, which reaches the record through the librarian
// capture like a dump from the device.
#include <algorithm>
#include <string>

#include "ControlAction.h"
#include "ControlLayer.h"
#include "IControl.h"
#include "IParam.h"
#include "LibrarianViewControl.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerInput.h"
#include "MIDIMessageSenderProtocol.h"
#include "PatchLibrarian.h"
#include "Ravazed.h"
#include "UIConfigManager.h"

void Ravazed::SetParameterFromPlugin(IControl* control, int value, bool refreshTab, bool fromHardware) {
  if (!control) return;
  IKitMutexLock lock(mMutex);
  IParam* param = control->GetParam();
  if (!param) return;
  const int idx = control->ParamIdx();
  const double range = param->mMax - param->mMin;
  // The device value counted from the parameter's minimum (a knob of 16..112 takes 16 as 0).
  const double x = range != 0.0 ? (value - param->mMin) / range : 0.0;
  if (fromHardware) {
    control->SetValueFromHardware(x);
  } else {
    control->SetValueFromUserInput(x);
  }
  if (ControlAction* action = param->mControlAction; action && !mLinkActive) {
    // A device value is not sent back unless device data goes through (kMIDIDestination 2).
    MIDIMessageManager* manager = mMidiManager.get();
    const bool wasFromHardware = manager && manager->mValueFromHardware;
    if (manager && fromHardware) manager->mValueFromHardware = true;
    mApplyingPluginValue = true;
    processControlAction(action, idx, std::clamp<double>(value, param->mMin, param->mMax));
    mApplyingPluginValue = false;
    if (manager) manager->mValueFromHardware = wasFromHardware;
  }
  if (refreshTab) OnParamChange(RavazedParam::kMainTab);
}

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

namespace {

// The name typed into the rename entry, cut to a dump's ten characters of 7-bit text.
std::string EnteredName(Ravazed& plug) {
  IParam* param = plug.GetParam(RavazedParam::kPatchRename);
  std::string name = param->GetDisplayText(param->Int());
  if (name.size() > static_cast<size_t>(VirusProtocol::kNameLength)) name.resize(VirusProtocol::kNameLength);
  for (char& c : name) c = static_cast<char>(VirusProtocol::nameByte(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

void Ravazed::renameUpperRecord() {
  if (mRenameDone) return;
  IKitMutexLock lock(mMutex);
  renameRecordThroughCapture();
  if (mPatchRenameLayer) mPatchRenameLayer->Hide(true);
  mRenameDone = true;
}

void Ravazed::renameRecordThroughCapture() {
  PatchLibrarian* librarian = mLibrarian.get();
  if (!librarian || !mMidiManager) return;
  const int type = librarian->mPatchType;
  if (type != 0 && type != 1) return;
  const std::vector<PatchFile*>& list = type == 1 ? librarian->mMultisFiles : librarian->mSinglesFiles;
  const int bankIndex = librarian->mSelectedUpperBank;
  if (bankIndex < 0 || bankIndex >= static_cast<int>(list.size()) || !list[static_cast<size_t>(bankIndex)]) return;
  PatchFile& bank = *list[static_cast<size_t>(bankIndex)];
  if (bank.mPatches.size() < static_cast<size_t>(kBankSize)) bank.mPatches.resize(kBankSize);

  const int slot = mLibrarianView ? mLibrarianView->mHighlightedUpperSlot : -1;
  if (slot < 0 || slot >= static_cast<int>(bank.mPatches.size())) return;
  LibrarianPatch& record = bank.mPatches[static_cast<size_t>(slot)];
  if (record.mMessages.empty()) return;
  const std::string name = EnteredName(*this);
  const SysexBytes& stored = record.mMessages.front().mBytes;
  VirusProtocol::SysExBytes message(stored.begin(), stored.end());
  const int nameIndex = type == 1 ? VirusProtocol::kMultiNameIndex : VirusProtocol::kSingleNameIndex;
  if (!VirusProtocol::writeName(message, nameIndex, name)) return;  // too short to hold a name
  VirusProtocol::writeChecksums(message);
  record.mName = name;

  // The capture stores into the librarian's selected upper slot: make that the renamed one.
  librarian->mSelectedUpperSlot = slot;
  SetLibrarianRequestActive(true);
  ISysEx sysex(0, message.data(), static_cast<int>(message.size()));
  ProcessSysEx(&sysex, true);
  if (mMultiMode) {
    mMidiManager->mPerformanceRequest.mArmed = false;
  } else {
    mMidiManager->mPatchRequest.mArmed = false;
  }
  SetLibrarianStatusUnsaved(true);
}
