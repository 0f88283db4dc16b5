// The device-communication manager: construction, the start operation, teardown and the job
// starters of the librarian and the arrangement push.
#include "MIDIMessageManager.h"

#include <algorithm>
#include <ctime>
#include <exception>

#include "IControl.h"
#include "IParam.h"
#include "MIDIMessageManagerGlobal.h"
#include "MIDIMessageManagerHost.h"
#include "MIDIMessageManagerInput.h"
#include "MIDIMessageSenderProtocol.h"
#include "PlatformLog.h"
#include "Ravazed.h"

namespace {

// The editor's own transfer host: each call hands over to the plug-in object, without its plug
// lock, which the main thread may hold for a while (a randomization pauses under it).
class RavazedTransferHost final : public TransferHost {
 public:
  // Holds the plug-in pointer without owning it; the plug-in must outlive this host.
  explicit RavazedTransferHost(Ravazed* plug) : mPlug(plug) {}

  // Hands out the plug-in's own atomic, so a job and the plug-in wait on and clear the same flag.
  std::atomic<bool>& replyReceived() override { return mPlug->mReplyReceived; }
  bool midiOutputReady() override { return mPlug->mMidiOutputReady; }
  bool multiMode() override { return mPlug->mMultiMode; }
  bool categoryMode() override { return mPlug->mCategoryMode; }
  bool sendClockTicks() override { return mPlug->mSendClockTicks; }
  bool sendClockStartStop() override { return mPlug->mSendClockStartStop; }
  // Without a librarian, slot 0 is reported and a new slot is ignored.
  int selectedUpperSlot() override { return mPlug->mLibrarian ? mPlug->mLibrarian->mSelectedUpperSlot : 0; }
  void setSelectedUpperSlot(int slot) override {
    if (mPlug->mLibrarian) mPlug->mLibrarian->mSelectedUpperSlot = slot;
  }
  void showStatus(const std::string& text) override {
    // Does nothing while the plug-in has no first status line.
    if (mPlug->mStatusLine1) mPlug->mStatusLine1->SetTextFromPlug(text);
  }
  void SetLibrarianStatusUnsaved(bool unsaved) override { mPlug->SetLibrarianStatusUnsaved(unsaved); }
  bool SendMidiSysex2(const std::vector<uint8_t>& bytes) override { return mPlug->SendMidiSysex2(bytes); }
  void sendMidiMsgAndLog(IMidiMsg* msg) override { mPlug->sendMidiMsgAndLog(msg); }
  void refreshFoldersOnMainThread() override {
    // The queue belongs to the plug-in: work still waiting when it goes is dropped with it.
    Ravazed* plug = mPlug;
    // The refresh does not run on the calling job thread: it is queued, and later runs as the
    // plug-in's kRefreshFolders parameter change.
    plug->libraryWorkQueue()->post([plug] { plug->OnParamChange(JobParam::kRefreshFolders); }, this);
  }

 private:
  Ravazed* mPlug;
};

}  // namespace

// Each of the three job records is bound to this manager. The transfer host is made only with a
// plug-in, so a manager built without one has a null transferHost() until setTransferHost installs
// one.
MIDIMessageManager::MIDIMessageManager(Ravazed* plug, PatchManager* patchManager, PatchLibrarian* librarian,
                                       IGraphics* graphics, ControlDisplay*)
    : mPlug(plug), mPatchManager(patchManager), mGraphics(graphics), mLibrarian(librarian) {
  mSender = std::make_unique<MIDIMessageSender>(plug, patchManager, this);
  mClockStartStopSender = std::make_unique<MIDIMessageSender>(plug, patchManager, this);
  mContinuousClockSender = std::make_unique<MIDIMessageSender>(plug, patchManager, this);
  mRandomSeed = [] { return static_cast<unsigned>(std::time(nullptr)); };
  mOwnDumpHost = makeRavazedDumpHost(plug, patchManager);
  mDumpHost = mOwnDumpHost.get();
  // Range setup reads parameters through the dump host, so it is skipped when makeRavazedDumpHost
  // gives none.
  if (mDumpHost) initDecodedRanges();
  if (plug) mOwnTransferHost = std::make_unique<RavazedTransferHost>(plug);
  mTransferHost = mOwnTransferHost.get();
}

// The threads are joined in the destructor body, while the records, start locks and hosts they use
// are still alive.
MIDIMessageManager::~MIDIMessageManager() { stopAllJobs(); }

void MIDIMessageManager::initDecodedRanges() {
  if (!mDumpHost) return;
  // The three decoders' index lists are joined. An index that appears twice is simply set twice.
  std::vector<int> indices = SingleDump::decodedIndices();
  for (const auto& more : {MultiDump::decodedIndices(), GlobalDump::decodedIndices()})
    indices.insert(indices.end(), more.begin(), more.end());
  for (int idx : indices) {
    IParam* p = mDumpHost->param(idx);
    // Only a parameter still of kTypeNone gets the range. A parameter that a control typed keeps
    // its own range.
    if (p && p->mType == IParam::kTypeNone) {
      p->mMin = 0.0;
      p->mMax = 127.0;
    }
  }
}

// Slot 0 of mStartLocks and mNeedsJoin belongs to the transfer thread, 1 to the start/stop clock
// and 2 to the continuous clock; any other value falls back to the transfer thread.
MIDIMessageManager::Worker MIDIMessageManager::worker(JobThread which) {
  switch (which) {
    case JobThread::kClockStartStop:
      return Worker{mClockStartStopThread, *mClockStartStopSender, mStartLocks[1], mNeedsJoin[1]};
    case JobThread::kContinuousClock:
      return Worker{mContinuousClockThread, *mContinuousClockSender, mStartLocks[2], mNeedsJoin[2]};
    case JobThread::kTransfer:
    default:
      return Worker{mTransferThread, *mSender, mStartLocks[0], mNeedsJoin[0]};
  }
}

MIDIMessageSender& MIDIMessageManager::record(JobThread which) { return worker(which).record; }

bool MIDIMessageManager::isIdle(JobThread which) {
  Worker w = worker(which);
  if (w.thread.isRunning()) return false;
  // The run that ended is joined here, so that its caller sees all the job wrote. A thread that
  // someone is starting or stopping right now is not idle.
  std::unique_lock<std::mutex> lock(w.startLock, std::try_to_lock);
  // try_to_lock makes a starter holding the lock count as busy, without waiting for it.
  // prepareStart then joins a run that has ended.
  return lock.owns_lock() && prepareStart(w);
}

bool MIDIMessageManager::prepareStart(Worker& w) {
  if (w.thread.isRunning()) return false;
  // needsJoin is set only by a successful launch, so a thread that never started is never joined.
  if (w.needsJoin) {
    // The run has returned from its job; collect the thread before it is started again.
    try {
      w.thread.join();
    } catch (const std::exception& e) {
      platform::Log("Device jobs: a finished worker thread could not be joined: %s", e.what());
    }
    // The flag is cleared even when join threw, so the next start is not held up by it.
    w.needsJoin = false;
  }
  return true;
}

bool MIDIMessageManager::launch(Worker& w) {
  try {
    // needsJoin is set only when start did not throw; a refused start leaves the thread unjoined
    // and reports false.
    w.thread.start(w.record);
    w.needsJoin = true;
    return true;
  } catch (const std::exception& e) {
    platform::Log("Device jobs: job %d could not be started: %s", w.record.mJob, e.what());
    return false;
  }
}

void MIDIMessageManager::stopAllJobs() {
  // Set first, so any startJob that takes a start lock after this point refuses its job.
  mStopping = true;
  // Only the transfer record gets a cancel request; the continuous clock loop ends through
  // clockRunning.
  mSender->mCancel = true;
  clockRunning = false;
  for (JobThread which : {JobThread::kTransfer, JobThread::kClockStartStop, JobThread::kContinuousClock}) {
    Worker w = worker(which);
    // A blocking lock here, unlike the starters' try_to_lock: a start in progress finishes before
    // its thread is joined. A second call finds every needsJoin false and joins nothing.
    std::lock_guard<std::mutex> lock(w.startLock);
    if (!w.needsJoin) continue;
    try {
      w.thread.join();
    } catch (const std::exception& e) {
      platform::Log("Device jobs: a worker thread could not be joined: %s", e.what());
    }
    w.needsJoin = false;
  }
}

bool MIDIMessageManager::sendArrangementToDevice(Ravazed* plug, bool toLibrarian, int waitForIdleMs) {
  // Capturing by reference is fine, because startJob calls the fill before it returns. The push
  // flag and mReplyComplete change only when the job really starts.
  return startJobWhenIdle(JobThread::kTransfer, MIDIMessageSender::kJobArrangementPush, waitForIdleMs,
                          [&](MIDIMessageSender& r) {
                            if (!toLibrarian && plug) plug->mArrangementPushActive = true;
                            r.mToLibrarian = toLibrarian;
                            mReplyComplete = false;
                          });
}

void MIDIMessageManager::sendActiveArrangementRequestSysex(bool toEditor) {
  startJob(JobThread::kTransfer, MIDIMessageSender::kJobArrangementRequest, [&](MIDIMessageSender& r) {
    if (toEditor) mEditorRequestActive = true;
    r.mToEditor = toEditor;
  });
}

// The three librarian requests arm their capture only when the job really starts, so a request
// refused while another job runs leaves that job's capture alone. They arm under the plug lock,
// under which the MIDI input fills the captures.
void MIDIMessageManager::sendSinglePatchRequestSysexFromLibrarian(bool fromActiveSlot) {
  // The plug lock is taken before the start lock, so arming happens under the lock the MIDI input
  // fills captures under.
  ScopedPlugLock lock(mPlug);
  startJob(JobThread::kTransfer, MIDIMessageSender::kJobSingleToLibrary, [&](MIDIMessageSender& r) {
    mPatchRequest.clear();
    mPatchRequest.mArmed = true;
    r.mFromActiveSlot = fromActiveSlot;
    // Without a dump host, the request is for part 0.
    r.mPart = mDumpHost ? mDumpHost->editedPart() : 0;
  });
}

void MIDIMessageManager::sendAllPatchRequestSysexFromLibrarian() {
  ScopedPlugLock lock(mPlug);
  startJob(JobThread::kTransfer, MIDIMessageSender::kJobAllSinglesToLibrary, [&](MIDIMessageSender&) {
    mPatchRequest.clear();
    mPatchRequest.mArmed = true;
  });
}

void MIDIMessageManager::sendSingleMultiRequestSysexFromLibrarian() {
  ScopedPlugLock lock(mPlug);
  startJob(JobThread::kTransfer, MIDIMessageSender::kJobMultiToLibrary, [&](MIDIMessageSender&) {
    mPerformanceRequest.clear();
    mPerformanceRequest.mArmed = true;
  });
}

bool MIDIMessageManager::sendPatchToDeviceFromLibrarian(const LibrarianPatch& record, int part, int slot) {
  return startJob(JobThread::kTransfer, MIDIMessageSender::kJobLibraryRecordOut, [&](MIDIMessageSender& r) {
    // The record is copied into storage owned by the job record, so the caller's record may go
    // away while the job runs. mLibrarianPatch points into that copy.
    r.mLibrarianPatchCopy = std::make_shared<LibrarianPatch>(record);
    r.mLibrarianPatch = r.mLibrarianPatchCopy.get();
    r.mPart = part;
    r.mSlot = slot;
  });
}

bool MIDIMessageManager::storeAllPatchesToDeviceFromLibrarian(int lowerBank, int firstRecord) {
  return startJob(JobThread::kTransfer, MIDIMessageSender::kJobStoreLibraryBank, [&](MIDIMessageSender& r) {
    r.mLowerBank = lowerBank;
    r.mFirstRecord = firstRecord;
    if (!mLibrarian) return;
    // Category mode applies only to the lower pane; the upper pane always uses the singles or
    // multis list.
    const bool category = lowerBank != 0 && mTransferHost && mTransferHost->categoryMode();
    const std::vector<PatchFile*>* list = nullptr;
    if (category) {
      list = &mLibrarian->mCategoryFiles;
    } else if (mLibrarian->mPatchType == 0) {
      list = &mLibrarian->mSinglesFiles;
    } else if (mLibrarian->mPatchType == 1) {
      list = &mLibrarian->mMultisFiles;
    }
    const int index = lowerBank != 0 ? mLibrarian->mSelectedLowerBank : mLibrarian->mSelectedUpperBank;
    // With no list, an index out of range or a null bank, nothing more is filled, so the job runs
    // without mHasBank set here.
    if (!list || index < 0 || index >= static_cast<int>(list->size()) || !(*list)[size_t(index)]) return;
    const std::vector<LibrarianPatch>& records = (*list)[size_t(index)]->mPatches;
    r.mHasBank = true;
    // Copies from max(firstRecord, 0) and stops at kBankSize records. Example: firstRecord 120 in
    // a bank of 128 copies records 120 to 127, which is 8 records.
    for (int i = std::max(firstRecord, 0); i < static_cast<int>(records.size()) && int(r.mBankCopy.size()) < kBankSize; ++i)
      r.mBankCopy.push_back(records[size_t(i)]);
  });
}

bool CaptureAddress::takesDump(const unsigned char* bytes, int length) const {
  const int expected = mExpected.load();
  // With no awaited address, or a null or short message, the message is let through for the input
  // path to judge.
  if (expected < 0 || !bytes || length < 9) return true;
  // Example: command 0x10, bank 1 and program 5 pack to 0x100105, which is compared with
  // mExpected.
  const int address = pack(bytes[VirusProtocol::kCommandIndex], bytes[VirusProtocol::kBankIndex],
                           bytes[VirusProtocol::kProgramIndex]);
  if (address == expected) return true;
  platform::Log("Librarian capture: a dump %02X %02X %02X (%d bytes) was not asked for (awaited %02X %02X %02X); "
                "it is left out",
                bytes[6], bytes[7], bytes[8], length, (expected >> 16) & 0xFF, (expected >> 8) & 0xFF,
                expected & 0xFF);
  return false;
}

void MIDIMessageManager::armCaptures(bool toLibrarian, bool multiMode) {
  // Toward the librarian, only the capture for the current mode is cleared and armed, and the
  // other is disarmed. Toward the editor, both are disarmed but their records are not cleared.
  if (toLibrarian) {
    mEditorRequestActive = false;
    if (multiMode) {
      mPatchRequest.mArmed = false;
      mPerformanceRequest.clear();
      mPerformanceRequest.mArmed = true;
    } else {
      mPerformanceRequest.mArmed = false;
      mPatchRequest.clear();
      mPatchRequest.mArmed = true;
    }
  } else {
    mEditorRequestActive = true;
    mPatchRequest.mArmed = false;
    mPerformanceRequest.mArmed = false;
  }
}
