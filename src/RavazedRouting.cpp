// The plug-in object's MIDI side: the output operations with the queue mode, the audio callback that
// clocks the MIDI output (transport, continuous clock, tempo, queue, LEDs, output block), the reset,
// the device start-up exchange, the librarian's send and store starters, and the request state
// shared with the transfer jobs. The two input entries are in RavazedMidiInput.cpp.
//
// Every pause and tick count goes through the replaceable clock (Sleep, GetTickCount). Tick
// differences are taken in unsigned 32 bits, so they stay right when the tick count wraps.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Clock.h"
#include "ControlLayer.h"
#include "IControl.h"
#include "IGraphics.h"
#include "IParam.h"
#include "LibrarianViewControl.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageSenderProtocol.h"
#include "PatchLibrarian.h"
#include "ProgressIndicator.h"
#include "Ravazed.h"
#include "RavazedDispatchSupport.h"

using namespace RavazedParam;

namespace {

constexpr int kOverflowLimit = 1024;  // queued messages at which the queue overflows
constexpr int kQueueStep = 512;       // the queue is sized in steps of this many messages
constexpr uint32_t kLedOnMs = 100;
constexpr uint32_t kOutputBlockMs = 1000;
constexpr int kNoteFilter = 2;        // the host note filter in mDawFilterBlocked
constexpr uint8 kAllSoundsOffController = 123;

void Show(ITextControl* display, const std::string& text) {
  if (display) display->SetTextFromPlug(text);
}

void HideLayer(ControlLayer* layer, bool hide) {
  if (layer) layer->Hide(hide);
}

// n raised to the next multiple of the queue step; a block of 0 (or less) still gets one step.
int QueueStepFor(int n) { return n <= 0 ? kQueueStep : (n + kQueueStep - 1) / kQueueStep * kQueueStep; }

uint32_t TicksSince(int tick) { return GetTickCount() - static_cast<uint32_t>(tick); }

int PartChannel(Ravazed& plug, int part) {
  return std::clamp(plug.GetParam(kPartMidiChannel + std::clamp(part, 0, 15))->Int(), 0, 15);
}

// The LED of the first part listening on channel goes on, unless it is on.
void LightLedOfChannel(Ravazed& plug, int channel) {
  static const int kMIDILed = RavazedSymbol("kMIDILed");
  for (int p = 0; p < 16; ++p) {
    if (plug.GetParam(kPartMidiChannel + p)->Int() != channel) continue;
    if (!plug.mMidiLedLit[static_cast<size_t>(p)].load()) {
      plug.setParameterFromPlug(kMIDILed + p, 1.0);
      plug.mMidiLedLitTime[static_cast<size_t>(p)] = static_cast<int>(GetTickCount());
      plug.mMidiLedLit[static_cast<size_t>(p)] = 1;
    }
    return;
  }
}

void SwitchLedOff(Ravazed& plug, int part) {
  static const int kMIDILed = RavazedSymbol("kMIDILed");
  plug.setParameterFromPlug(kMIDILed + part, 0.0);
  plug.mMidiLedLit[static_cast<size_t>(part)] = 0;
}

// The progress indicator and its layer (the processing overlay without its other effects).
void ShowProgressOverlay(Ravazed& plug, bool show) {
  if (plug.mProgressIndicator) plug.mProgressIndicator->Hide(!show);
  HideLayer(plug.mProgressLayer, !show);
}

// The record behind a slot of a pane's bank, the bank padded to 128 records first; none when the
// pane has no such bank or the slot is outside it.
LibrarianPatch* LibraryRecord(Ravazed& plug, int slot, bool lowerGrid) {
  PatchLibrarian* lib = plug.mLibrarian.get();
  if (!lib || slot < 0 || slot >= kBankSize) return nullptr;
  const std::vector<PatchFile*>* list = nullptr;
  if (lowerGrid && plug.mCategoryMode) {
    list = &lib->mCategoryFiles;
  } else if (lib->mPatchType == 1) {
    list = &lib->mMultisFiles;
  } else if (lib->mPatchType == 0) {
    list = &lib->mSinglesFiles;
  }
  const int bank = lowerGrid ? lib->mSelectedLowerBank : lib->mSelectedUpperBank;
  if (!list || bank < 0 || bank >= static_cast<int>(list->size())) return nullptr;
  PatchFile* file = (*list)[static_cast<size_t>(bank)];
  if (!file) return nullptr;
  if (file->mPatches.size() < static_cast<size_t>(kBankSize)) file->mPatches.resize(static_cast<size_t>(kBankSize));
  return &file->mPatches[static_cast<size_t>(slot)];
}

// The text of the MIDI out delay display: the window in milliseconds, "ms|", the host block size,
// "bfr".
std::string DelayText(int window, double sampleRate, int blockSize) {
  char ms[32];
  std::snprintf(ms, sizeof ms, "%g", window * 1000.0 / sampleRate);
  return std::string(ms) + "ms|" + std::to_string(blockSize) + "bfr";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Output

void Ravazed::sendMidiMsgAndLog(IMidiMsg* msg) {
  if (!msg) return;
  if (!mMidiOutputReady) {
    Show(mStatusLine1, "Set MIDI I/O First!");
    return;
  }
  if (!mLedsFollowInput && GetGUI()) LightLedOfChannel(*this, msg->Channel());
  SendMidiMsg(msg);
}

void Ravazed::MIDIOutRoutingSwitch(IMidiMsg* msg) {
  if (!msg) return;
  if ((mMidiPaused && mMidiPauseArmed) || !mMidiOutputReady) return;  // output held, or no port
  if (!mMidiQueueMode) {
    sendMidiMsgAndLog(msg);
    return;
  }
  std::lock_guard<std::mutex> lock(mMidiQueueLock);
  if (mMidiQueue.PendingCount() < kOverflowLimit) {
    mMidiQueue.Add(msg);
    return;
  }
  // Overflow: the message is dropped and output and host notes are blocked for a while.
  mOutputBlockedSince = static_cast<int>(GetTickCount());
  mOutputBlocked = true;
  mMidiPauseArmed = true;
  mMidiPaused = true;
  mDawFilterBlocked[kNoteFilter] = true;
}

void Ravazed::AllSoundsOff(int part, bool allParts) {
  static const int kPartEnable = RavazedSymbol("kPartEnable");
  if (!mMidiOutputReady) return;
  for (int p = 0; p < 16; ++p) {
    if (allParts ? GetParam(kPartEnable + p)->mValue == 0.0 : p != std::clamp(part, 0, 15)) continue;
    IMidiMsg msg(0, static_cast<uint8>(0xB0 | PartChannel(*this, p)), kAllSoundsOffController, 0);
    MIDIOutRoutingSwitch(&msg);
  }
  mMidiPauseArmed = true;
}

// ---------------------------------------------------------------------------------------------
// The audio callback: no audio, the clock of the MIDI side

void Ravazed::ProcessDoubleReplacing(double**, double**, int nFrames) {
  GetTime(&mTimeInfo);
  MIDIMessageManager* manager = mMidiManager.get();
  const bool running = mTimeInfo.mTransportRunning;
  const bool output = mMidiOutputReady;

  // Transport edges: MIDI Start and Stop (not in queue mode).
  if (running && !mHostPlaying) {
    mHostPlaying = true;
    if (!mMidiQueueMode && !mClockRunning) {
      if (manager) manager->startJob(JobThread::kClockStartStop, MIDIMessageSender::kJobMidiStart);
      mClockRunning = true;
    }
  } else if (!running && mHostPlaying) {
    mHostPlaying = false;
    if (!mMidiQueueMode && mClockRunning) {
      if (manager) manager->startJob(JobThread::kClockStartStop, MIDIMessageSender::kJobMidiStop);
      mClockRunning = false;
    }
  }

  // The continuous clock, once per opened output port.
  if (output && !mClockJobStarted && manager) {
    manager->record(JobThread::kContinuousClock).resetContinuousClock(false);
    manager->startJob(JobThread::kContinuousClock, MIDIMessageSender::kJobMidiClockLoop,
                      [](MIDIMessageSender& r) { r.mTempo = 120; });
    mClockJobStarted = true;
  }

  // The tempo, following the host or the global tempo setting.
  if (output) {
    static const int kTempoClassic = RavazedSymbol("kTempoClassic");
    static const int kTempoTI = RavazedSymbol("kTempoTI");
    const double follow = GetParam(kOverrideTempo)->mValue;
    bool send = false;
    int t = 0;
    if (follow == 1.0) {
      t = TruncatedInt(GetTempo()) - 63;
      if (t != mLastTempoValue) {
        mLastTempoValue = t;
        mTempoSent = false;
      }
      if (!mTempoSent) {
        setParameterFromPlug(kGlobalTempo, t);
        for (int p = 0; p < 16; ++p) {
          setParameterFromPlug(kTempoClassic + p, t);
          setParameterFromPlug(kTempoTI + p, t);
        }
        send = true;
        mTempoSent = true;
      }
    } else if (follow == 0.0) {
      t = GetParam(kGlobalTempo)->Int();
      if (t != mLastTempoValue) {
        mLastTempoValue = t;
        send = true;
      }
    }
    if (send) {  // the value byte is limited to the device's 0..127 (63 to 190 BPM)
      const VirusProtocol::SysExBytes m = VirusProtocol::tempoMessage(mDeviceId, mVirusModel, t);
      SendMidiSysex(m.data(), static_cast<int>(m.size()));
    }
  }

  // The window of queued messages this block sends.
  const bool queueMode = mMidiQueueMode;
  const int delay = mQueueDelay;
  const int n = queueMode ? (delay > 0 ? delay : 1) : nFrames;
  if (queueMode && GetGUI() && mMidiOutDelayDisplay) {
    const double rate = mLastSampleRate;
    const int block = GetBlockSize();
    if (rate > 0.0 && (n != mDelayShownWindow || rate != mDelayShownRate || block != mDelayShownBlock)) {
      mDelayShownWindow = n;
      mDelayShownRate = rate;
      mDelayShownBlock = block;
      mMidiOutDelayDisplay->SetTextFromPlug(DelayText(n, rate, block));
    }
  }
  // The queue is drained in sample-offset order; when a producer holds it, next block.
  std::unique_lock<std::mutex> queueLock(mMidiQueueLock, std::try_to_lock);
  if (queueLock.owns_lock()) {
    while (!mMidiQueue.IsEmpty() && mMidiQueue.Front()->mOffset <= n - 1) {
      IMidiMsg msg = *mMidiQueue.Front();
      mMidiQueue.PopFront();
      if (queueMode) sendMidiMsgAndLog(&msg);
    }
    mMidiQueue.Advance(n);
    queueLock.unlock();
  }

  // LEDs: all off once after a reset while the transport stands; each off 100 ms after it lit.
  if (!running && mResetPending && output) {
    mResetPending = false;
    mOutputBlockedSince = static_cast<int>(GetTickCount());
    for (int p = 0; p < 16; ++p)
      if (mMidiLedLit[static_cast<size_t>(p)].load()) SwitchLedOff(*this, p);
  }
  if (GetGUI()) {
    for (int p = 0; p < 16; ++p) {
      const size_t i = static_cast<size_t>(p);
      if (mMidiLedLit[i].load() && TicksSince(mMidiLedLitTime[i]) > kLedOnMs) SwitchLedOff(*this, p);
    }
  }

  // The output block of an overflow ends after a second.
  if (mOutputBlocked && TicksSince(mOutputBlockedSince) > kOutputBlockMs) {
    mOutputBlocked = false;
    mMidiPauseArmed = false;
    mMidiPaused = false;
    // The host note filter goes back to the user's setting.
    mDawFilterBlocked[kNoteFilter] = GetParam(kMIDIFilterDAWCCPassThrough + kNoteFilter)->mValue != 1.0;
  }
}

// ---------------------------------------------------------------------------------------------
// Reset

void Ravazed::Reset() {
  IKitMutexLock lock(mMutex);
  mMidiPauseArmed = false;
  if (mLastSampleRate != mSampleRate) mLastSampleRate = mSampleRate;

  const int block = GetBlockSize();
  {
    std::lock_guard<std::mutex> queueLock(mMidiQueueLock);
    IMidiQueue& q = mMidiQueue;
    q.Advance(0);  // the waiting messages to the start
    const int step = QueueStepFor(block);
    q.mGrow = step;
    const int waiting = q.PendingCount();
    const int wanted = waiting > step ? QueueStepFor(waiting) : step;
    if (wanted != q.mSize) {
      void* buffer = std::realloc(q.mBuf, sizeof(IMidiMsg) * static_cast<size_t>(wanted));
      if (buffer) {  // a failed resize keeps the old buffer and capacity
        q.mBuf = static_cast<IMidiMsg*>(buffer);
        q.mSize = wanted;
      }
    }
  }
  if (mQueueDelay == 0) mQueueDelay = block;
  mResetPending = true;

  if (!mStateRecalled) {
    char version[32] = {0};
    GetEffectVersionStr(version);
    // A bank file the start-up scan could not convert is told here: the scan ran before the panel
    // was built, and every reset writes this line.
    const bool notConverted = mLibrarian && mLibrarian->mConversionFailed;
    Show(mStatusLine1, notConverted ? PatchLibrarian::kNotConvertedStatus : "Zizadi Ravazed Plug-in");
    Show(mStatusLine2, std::string(version) + (mDebugLogEnabled ? " 06-Nov-2018" : ""));
    Show(mCategory1Display, "OFF");
    Show(mCategory2Display, "OFF");
    Show(mStatusLine3, "---");
  }
}

// ---------------------------------------------------------------------------------------------
// Device start-up exchange

void Ravazed::sendSysExInitialization() {
  mDeviceInitPending = true;
  bool enquiry = false;
  if (mMidiOutputReady && !mStateRecalled) {
    if (mMidiManager) enquiry = mMidiManager->startJob(JobThread::kTransfer, MIDIMessageSender::kJobDeviceIdEnquiry);
    Sleep(100);
  }
  if (mMidiOutputReady) {
    if (VirusProtocol::isTIModel(mVirusModel)) {
      for (const VirusProtocol::SysExBytes& m : VirusProtocol::tiStartupMessages(mDeviceId)) {
        SendMidiSysex(m.data(), static_cast<int>(m.size()));
        Sleep(VirusProtocol::kStartupPauseMs);
      }
    } else {
      const VirusProtocol::SysExBytes m = VirusProtocol::modeSwitchMessage(mDeviceId);
      SendMidiSysex(m.data(), static_cast<int>(m.size()));
      Sleep(VirusProtocol::kStartupPauseMs);
      mInitMessageSent = true;
    }
  }
  // The enquiry's answer is swallowed by the multi decoder while the start-up is pending, however
  // late it comes: the enquiry ends the pending state itself.
  if (!enquiry) mDeviceInitPending = false;
}

// ---------------------------------------------------------------------------------------------
// Librarian sends and stores

void Ravazed::sendPatchToDeviceFromLibrarian(int slot, int fromLowerGrid, int part) {
  static const int kSectionLockPart = RavazedSymbol("kSectionLockPart");
  IKitMutexLock lock(mMutex);  // the banks are changed on the main thread under this lock
  if (GetParam(kSectionLockPart + std::clamp(mEditedPart.load(), 0, 15))->mValue == 1.0) return;
  LibrarianPatch* record = LibraryRecord(*this, slot, fromLowerGrid != 0);
  if (!record || record->mMessages.empty()) return;
  if (mLibrarianView) mLibrarianView->mCursorSlot = slot;
  if (!mMidiOutputReady || !mMidiManager) return;
  if (!mMidiManager->mStoreToBank) AllSoundsOff(part, false);
  // The job gets its own copy of the record: a rescan may free the bank while the job runs.
  mMidiManager->sendPatchToDeviceFromLibrarian(*record, part, slot);
}

void Ravazed::storeAllPatchesToDeviceFromLibrarian(int lowerBank, int firstRecord) {
  if (!mMidiOutputReady || !mMidiManager) return;
  IKitMutexLock lock(mMutex);  // the banks are changed under this lock; the job takes a copy
  mMidiManager->storeAllPatchesToDeviceFromLibrarian(lowerBank, firstRecord);
}

void Ravazed::SendSingleProgramFromLibrarian(bool storeToBank, int part) {
  if (mMidiManager) mMidiManager->mStoreToBank = storeToBank;
  const bool lower = !mLibrarianView || mLibrarianView->mHighlightedUpperSlot < 0;
  sendPatchToDeviceFromLibrarian(mLibrarian ? mLibrarian->mSelectedUpperSlot : 0, lower, part);
}

void Ravazed::SendAllProgramsFromLibrarian() {
  if (mLibrarian) mLibrarian->mSelectedUpperSlot = 0;
  if (mMidiManager) mMidiManager->mStoreToBank = true;
  const bool lower = !mLibrarianView || mLibrarianView->mHighlightedUpperSlot < 0;
  storeAllPatchesToDeviceFromLibrarian(lower ? 1 : 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Request state shared with the transfer jobs

void Ravazed::DisplayProcessingIndicator(bool show) {
  mStateRecalled = false;
  if (show) {
    mMidiPaused = true;
  } else {
    mMidiPaused = false;
    if (mMidiManager) mMidiManager->mEditorRequestActive = false;
    mMidiPauseArmed = false;
    mForceParamSend = false;
  }
  // The overlay and the buttons it covers belong to the GUI: a transfer job's change is made on the
  // main thread at its next redraw poll, the last one asked for winning; the main thread's own at
  // once.
  mLibraryQueue.runOrPost(
      [this, show] {
        const double tab = GetParam(kMainTab)->mValue;
        ShowProgressOverlay(*this, show);
        if (mCancelRequestButton) mCancelRequestButton->Hide(!show || tab != 1.0);
        if (show) {
          HideLayer(mRandomizerButtonLayer, true);
          HideLayer(mMidiSettingsButtonLayer, true);
        } else {
          HideLayer(tab > 1.0 ? mRandomizerButtonLayer : mMidiSettingsButtonLayer, false);
        }
      },
      &mProgressIndicator);
}

void Ravazed::SetLibrarianRequestActive(bool toLibrarian) {
  if (!mMidiManager) return;
  MIDIMessageManager& m = *mMidiManager;
  {
    IKitMutexLock lock(mMutex);  // the captures are filled under this lock
    m.armCaptures(toLibrarian, mMultiMode);
  }
  mReplyReceived = false;
  m.mReplyComplete = false;
}

void Ravazed::SetLibrarianStatusUnsaved(bool unsaved) {
  static const int kBankEditUnsaved = RavazedSymbol("kBankEditUnsaved");
  if (!unsaved) return;
  Show(mStatusLine1, "Processing, please wait...");
  // The reply is polled without the plug lock: it is taken under that lock on another thread.
  bool reply = false;
  for (int look = 0; look < 100 && !reply; ++look) {
    Sleep(20);
    reply = mReplyReceived;
  }
  if (!reply) {
    Sleep(20);
    Show(mStatusLine1, "CONNECTION TIMED OUT!");
    return;
  }
  IKitMutexLock lock(mMutex);
  if (mMidiManager) {
    mMidiManager->mEditorRequestActive = false;
    mMidiManager->mPatchRequest.mArmed = false;
    mMidiManager->mPerformanceRequest.mArmed = false;
  }
  GetParam(kBankEditUnsaved)->mValue = 1.0;
  IParam* discard = GetParam(kDiscardBankData);
  discard->mValue = std::max(discard->mMin, std::min(discard->mMax, 0.0));
  // The controls and the browser layer belong to the GUI: a transfer job's change is made on the
  // main thread at its next redraw poll, the main thread's own at once.
  ControlLayer* browser = mMultiMode ? mUpperMultiBrowserLayer : mUpperSinglesBrowserLayer;
  mLibraryQueue.runOrPost(
      [this, browser] {
        if (mDiscardBankControl) {
          mDiscardBankControl->SetValueFromPlug(0.0);
          mDiscardBankControl->GrayOut(false);
        }
        if (mDatatypeControl) mDatatypeControl->GrayOut(true);
        HideLayer(browser, true);
      },
      &mDiscardBankControl);
}

int Ravazed::getTimerValue() {
  switch (GetParam(kLibSyncTimer)->Int()) {
    case 1: return 300;
    case 2: return 400;
    case 3: return 600;
    default: return 200;
  }
}
