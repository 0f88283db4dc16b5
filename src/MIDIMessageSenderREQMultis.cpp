// The arrangement and multis requests: the edit buffers of the enabled parts, the multi and (classic
// models) the global data into the editor, or the multi edit buffer into the librarian (job 7); one
// stored multi into the selected librarian slot (job 9); the 128 stored multis into the librarian
// (job 10).
#include "Clock.h"
#include "IParam.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerHost.h"
#include "MIDIMessageSender.h"
#include "MIDIMessageSenderProtocol.h"

namespace {
constexpr int kReplySettleMs = 25;
}  // namespace

void MIDIMessageSender::sendActiveArrangementRequestSysex(bool toEditor) {
  DumpHost* h = dumpHost();
  TransferHost* x = transferHost();
  if (!h || !x) return;
  const int t = h->getTimerValue();
  const int model = h->model();
  h->DisplayProcessingIndicator(true);
  route(!toEditor);
  mCancel = false;
  mFailed = false;
  mManager->mArrangementRequestRunning = true;
  std::atomic<bool>& reply = x->replyReceived();

  // The parts' edit buffers, into the editor. The first time-out or a cancel ends the parts.
  const ReplyWait partWait{49, 74, true, false, true, "CONNECTION TIMED OUT!"};
  WaitEnd end = WaitEnd::kReply;
  for (int p = 0; toEditor && p < VirusProtocol::partCount(model) && end == WaitEnd::kReply; ++p) {
    IParam* enable = h->param(JobParam::kPartEnable + p);
    if (!enable || enable->mValue != 1.0) continue;
    auto request = [&](int id) {
      route(false);
      sendRequest(VirusProtocol::partRequest(id, p));
    };
    request(h->deviceId());
    end = waitForReply(partWait, t, request);
    if (end != WaitEnd::kReply) break;
    show("Please wait! " + std::to_string(static_cast<int>(p * 5.88)) + "% received..");
    if (!pause(t)) return;
    // Settles while the decoders finish; bounded, since any routing call on another thread
    // clears the reply flag.
    for (int polls = 0; polls < partWait.limit; ++polls) {
      if (!pause(kReplySettleMs)) return;
      if (mCancel || reply) break;
    }
  }
  if (end == WaitEnd::kStopped || !pause(t / 2)) return;

  if (mCancel) {
    disarmCaptures();
    show("Data request cancelled!");
  } else if (!mFailed) {
    // The multi edit buffer: into the editor, or into the selected librarian slot.
    const int address = CaptureAddress::pack(VirusProtocol::kCmdMultiDump, VirusProtocol::kEditBufferBank, 0);
    const ReplyWait multiWait{-1, 99, true, false, false, "CONNECTION TIMED OUT!"};
    auto noScan = [](int) {};
    route(!toEditor, address);
    sendRequest(VirusProtocol::multiEditBufferRequest(h->deviceId()));
    show("Please wait! 95% received..");
    end = waitForReply(multiWait, t, noScan);
    if (end == WaitEnd::kStopped || !pause(t)) return;
    if (VirusProtocol::arrangementRequestsGlobal(model) && toEditor && end == WaitEnd::kReply && !mCancel) {
      route(false);
      sendRequest(VirusProtocol::globalRequest(h->deviceId()));
      show("100% received...!");
      end = waitForReply(multiWait, t, noScan);
      if (end == WaitEnd::kStopped) return;
    }
    if (end != WaitEnd::kReply) disarmCaptures();
    mManager->mPerformanceRequest.mExpected = -1;
    mManager->mPatchRequest.mExpected = -1;
    if (mCancel) {
      show("Data request cancelled!");
    } else if (!mFailed) {
      show("Data request completed!");
    }
  } else {
    disarmCaptures();
  }
  h->DisplayProcessingIndicator(false);
  mManager->mArrangementRequestRunning = false;
}

void MIDIMessageSender::sendSingleMultiRequestSysex() {
  DumpHost* h = dumpHost();
  TransferHost* x = transferHost();
  if (!h || !x) return;
  const int t = h->getTimerValue();
  const int slot = x->selectedUpperSlot();
  const int address = CaptureAddress::pack(VirusProtocol::kCmdMultiDump, VirusProtocol::kStoredMultiBank, slot);
  auto request = [&](int id) {
    route(true, address);
    sendRequest(VirusProtocol::multiRequest(id, VirusProtocol::kStoredMultiBank, slot));
  };
  h->DisplayProcessingIndicator(true);
  mFailed = false;
  request(h->deviceId());
  show("Data processing, please wait...");
  const WaitEnd end = waitForReply(ReplyWait{24, 49, false, false, false, "CONNECTION TIMED OUT!"}, t, request);
  if (end == WaitEnd::kStopped) return;
  if (end == WaitEnd::kTimedOut) disarmCaptures();
  mManager->mPerformanceRequest.mExpected = -1;
  if (end == WaitEnd::kReply) {
    // The stored multi changed the bank, as the other librarian requests flag it.
    x->SetLibrarianStatusUnsaved(true);
    show("Data request completed!");
  }
  h->DisplayProcessingIndicator(false);
}

void MIDIMessageSender::sendAllMultiRequestSysex() { requestWholeBank(true); }
