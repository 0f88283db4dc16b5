// The transfer worker's record and dispatch; the library transfers (jobs 5 and 6) and the device
// ID enquiry (job 16) live here too.
#include "MIDIMessageSender.h"

#include <exception>

#include "MIDIMessageManager.h"
#include "PlatformLog.h"

MIDIMessageSender::MIDIMessageSender(Ravazed* plug, PatchManager* patchManager, MIDIMessageManager* manager)
    : mPatchManager(patchManager), mPlug(plug), mManager(manager) {}

MIDIMessageSender::~MIDIMessageSender() = default;

void MIDIMessageSender::resetArguments() {
  mLibrarianPatch = nullptr;
  mLibrarianPatchCopy.reset();
  mTempo = 0;
  mSlot = mLowerBank = mFirstRecord = mPart = mDeviceId = 0;
  mToEditor = mFromActiveSlot = mToDevice = mToLibrarian = mInitToEditor = false;
}

bool MIDIMessageSender::stopRequested() const { return mCancel.load() || (mManager && mManager->stopping()); }

void MIDIMessageSender::run() {
  try {
    if (mManager && mManager->mJobHook) mManager->mJobHook(*this);
    switch (mJob) {
      case kJobTIArrangementPush: sendTIArrangementToDevice(mToLibrarian); break;
      case kJobArrangementPush: sendArrangementToDevice(mToLibrarian); break;
      case kJobGlobalDump: sendGlobalToDevice(mDeviceId); break;
      case kJobPartDump: sendPartToDevice(mPart, mToLibrarian, mToDevice); break;
      case kJobTIPartDump: sendTIPartToDevice(mPart, mToLibrarian, mToDevice); break;
      case kJobLibraryRecordOut: sendPatchToDeviceFromLibrarian(mLibrarianPatch, mPart, mSlot); break;
      case kJobStoreLibraryBank: storeAllPatchesToDeviceFromLibrarian(mLowerBank, mFirstRecord); break;
      case kJobArrangementRequest: sendActiveArrangementRequestSysex(mToEditor); break;
      case kJobPartRequest: sendPartRequestSysex(mPart, mToEditor); break;
      case kJobMultiToLibrary: sendSingleMultiRequestSysex(); break;
      case kJobAllMultisToLibrary: sendAllMultiRequestSysex(); break;
      case kJobSingleToLibrary: sendSinglePatchRequestSysex(mFromActiveSlot); break;
      case kJobAllSinglesToLibrary: sendAllPatchRequestSysex(); break;
      case kJobInitMulti: initPerformance(mInitToEditor); break;
      case kJobInitClassicSingle: initClassicPatch(mInitToEditor); break;
      case kJobInitTISingle: initTIPatch(mInitToEditor); break;
      case kJobDeviceIdEnquiry: sendDeviceIdEnquiry(); break;
      case kJobMidiStart: startMIDIClockOutput(); break;
      case kJobMidiClockLoop: sendContinuousMIDIClock(0); break;
      case kJobMidiStop: stopMIDIClockOutput(); break;
      default: break;  // 17 and unknown codes: no job
    }
  } catch (const std::exception& e) {
    platform::Log("Device jobs: job %d failed: %s", mJob, e.what());
  } catch (...) {
    platform::Log("Device jobs: job %d failed", mJob);
  }
}

// The library transfers and the device ID enquiry are filled in with the transfer worker.
void MIDIMessageSender::sendPatchToDeviceFromLibrarian(LibrarianPatch*, int, int) {}
void MIDIMessageSender::storeAllPatchesToDeviceFromLibrarian(int, int) {}
void MIDIMessageSender::sendDeviceIdEnquiry() {}
