// The editor's dump host: each call hands over to the plug-in object.
#include "MIDIMessageManagerHost.h"

#include "ControlLayer.h"
#include "IControl.h"
#include "ProgressIndicator.h"
#include "Ravazed.h"
#include "RavazedTotalRecall.h"
#include "UIConfigManager.h"

namespace {

// Holds raw pointers to the plug-in and the patch manager and owns neither. The factory never
// builds it with a null plug-in, but the patch manager may be null.
class RavazedDumpHost final : public DumpHost {
 public:
  RavazedDumpHost(Ravazed* plug, PatchManager* patchManager) : mPlug(plug), mPatchManager(patchManager) {}

  // An index below 0 or at NParams() or above gives nullptr instead of reaching GetParam.
  IParam* param(int idx) override { return idx >= 0 && idx < mPlug->NParams() ? mPlug->GetParam(idx) : nullptr; }
  void setParam(int idx, double plain) override { mPlug->setParameterFromPlug(idx, plain); }
  int model() override { return mPlug->mVirusModel; }
  int editedPart() override { return mPlug->mEditedPart; }
  int deviceId() override { return mPlug->mDeviceId; }
  // Each flag maps to one atomic member of the plug-in. kCount, like any other value not listed,
  // falls through to mNoDeviceThru.
  std::atomic<bool>& flag(EditorFlag which) override {
    switch (which) {
      case EditorFlag::kArrangementPushActive: return mPlug->mArrangementPushActive;
      case EditorFlag::kStateRecalled: return mPlug->mStateRecalled;
      case EditorFlag::kPushGlobalFirst: return mPlug->mPushGlobalFirst;
      case EditorFlag::kPushMultiOnly: return mPlug->mPushMultiOnly;
      case EditorFlag::kInitMessageSent: return mPlug->mInitMessageSent;
      case EditorFlag::kForceParamSend: return mPlug->mForceParamSend;
      case EditorFlag::kDeviceInitPending: return mPlug->mDeviceInitPending;
      case EditorFlag::kNoDeviceThru:
      default: return mPlug->mNoDeviceThru;
    }
  }
  std::vector<int>& randomTable() override { return mPlug->mRandomTable; }

  void displayPatchName(const std::string& text) override { mPlug->displayPatchName(text); }
  void displayCateg1(const std::string& text) override { mPlug->displayCateg1(text); }
  void displayCateg2(const std::string& text) override { mPlug->displayCateg2(text); }
  // Without a patch manager the name is dropped, but the librarian view is still marked dirty.
  void setStoredName(int entry, const std::string& text) override {
    if (mPatchManager) mPatchManager->setName(entry, text);
    mPlug->setLibrarianViewDirty();
  }
  std::vector<std::string> valueList(const std::string& name) override {
    // Gives an empty list when the plug-in has no UI configuration loaded.
    return mPlug->mUIConfig ? mPlug->mUIConfig->valueList(name) : std::vector<std::string>();
  }

  bool SendMidiSysex(const uint8* data, int size) override { return mPlug->SendMidiSysex(data, size); }
  void ProcessSysEx(ISysEx* msg) override { mPlug->ProcessSysEx(msg, true); }
  void OnParamChange2(int idx) override { mPlug->OnParamChange2(idx); }
  double GetTempo() override { return mPlug->GetTempo(); }
  void DisplayProcessingIndicator(bool show) override { mPlug->DisplayProcessingIndicator(show); }
  void showPartDumpOverlay() override {
    // On the main thread, as the processing overlay's other changes (same key: the last one wins).
    Ravazed* plug = mPlug;
    // The closure captures the plug-in pointer by value rather than this host, so it does not
    // refer to the host object when it runs later.
    plug->libraryWorkQueue()->runOrPost(
        [plug] {
          if (plug->mProgressIndicator) {
            plug->mProgressIndicator->Hide(false);
            if (plug->mProgressIndicator->mLayer) plug->mProgressIndicator->mLayer->Hide(false);
          }
          if (plug->mCancelRequestButton)
            plug->mCancelRequestButton->Hide(plug->GetParam(RavazedParam::kMainTab)->Value() != 1.0);
        },
        &plug->mProgressIndicator);
  }
  void SetLibrarianRequestActive(bool toLibrarian) override { mPlug->SetLibrarianRequestActive(toLibrarian); }
  int getTimerValue() override { return mPlug->getTimerValue(); }

 private:
  Ravazed* mPlug;
  PatchManager* mPatchManager;
};

}  // namespace

std::unique_ptr<DumpHost> makeRavazedDumpHost(Ravazed* plug, PatchManager* patchManager) {
  // A null plug-in gives a null host. Callers must check the result before use.
  if (!plug) return nullptr;
  return std::make_unique<RavazedDumpHost>(plug, patchManager);
}
