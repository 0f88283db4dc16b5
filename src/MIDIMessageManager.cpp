// The device-communication manager: construction, the start operation, teardown and the job
// starters of the librarian and the arrangement push.
#include "MIDIMessageManager.h"

#include <ctime>
#include <exception>

#include "IParam.h"
#include "MIDIMessageManagerGlobal.h"
#include "MIDIMessageManagerHost.h"
#include "MIDIMessageManagerInput.h"
#include "PlatformLog.h"
#include "Ravazed.h"

MIDIMessageManager::MIDIMessageManager(Ravazed* plug, PatchManager* patchManager, PatchLibrarian* librarian,
                                       IGraphics* graphics, ControlDisplay*)
    : mPlug(plug), mPatchManager(patchManager), mGraphics(graphics), mLibrarian(librarian) {
  mSender = std::make_unique<MIDIMessageSender>(plug, patchManager, this);
  mClockStartStopSender = std::make_unique<MIDIMessageSender>(plug, patchManager, this);
  mContinuousClockSender = std::make_unique<MIDIMessageSender>(plug, patchManager, this);
  mRandomSeed = [] { return static_cast<unsigned>(std::time(nullptr)); };
  mOwnDumpHost = makeRavazedDumpHost(plug, patchManager);
  mDumpHost = mOwnDumpHost.get();
  if (mDumpHost) initDecodedRanges();
}

MIDIMessageManager::~MIDIMessageManager() { stopAllJobs(); }

void MIDIMessageManager::initDecodedRanges() {
  if (!mDumpHost) return;
  std::vector<int> indices = SingleDump::decodedIndices();
  for (const auto& more : {MultiDump::decodedIndices(), GlobalDump::decodedIndices()})
    indices.insert(indices.end(), more.begin(), more.end());
  for (int idx : indices) {
    IParam* p = mDumpHost->param(idx);
    if (p && p->mType == IParam::kTypeNone) {
      p->mMin = 0.0;
      p->mMax = 127.0;
    }
  }
}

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

bool MIDIMessageManager::isIdle(JobThread which) { return !worker(which).thread.isRunning(); }

bool MIDIMessageManager::prepareStart(Worker& w) {
  if (w.thread.isRunning()) return false;
  if (w.needsJoin) {
    // The run has returned from its job; collect the thread before it is started again.
    try {
      w.thread.join();
    } catch (const std::exception& e) {
      platform::Log("Device jobs: a finished worker thread could not be joined: %s", e.what());
    }
    w.needsJoin = false;
  }
  return true;
}

bool MIDIMessageManager::launch(Worker& w) {
  try {
    w.thread.start(w.record);
    w.needsJoin = true;
    return true;
  } catch (const std::exception& e) {
    platform::Log("Device jobs: job %d could not be started: %s", w.record.mJob, e.what());
    return false;
  }
}

void MIDIMessageManager::stopAllJobs() {
  mStopping = true;
  mSender->mCancel = true;
  clockRunning = false;
  for (JobThread which : {JobThread::kTransfer, JobThread::kClockStartStop, JobThread::kContinuousClock}) {
    Worker w = worker(which);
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

void MIDIMessageManager::sendArrangementToDevice(Ravazed* plug, bool toLibrarian) {
  startJob(JobThread::kTransfer, MIDIMessageSender::kJobArrangementPush, [&](MIDIMessageSender& r) {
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
  ScopedPlugLock lock(mPlug);
  startJob(JobThread::kTransfer, MIDIMessageSender::kJobSingleToLibrary, [&](MIDIMessageSender& r) {
    mPatchRequest.clear();
    mPatchRequest.mArmed = true;
    r.mFromActiveSlot = fromActiveSlot;
    r.mPart = mPlug ? mPlug->mEditedPart.load() : 0;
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
