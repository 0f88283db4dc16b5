// The singles requests: one part's edit buffer into the editor (job 8), one single into the
// selected librarian slot (job 11), and the 128 singles of a device bank into the librarian
// (job 12).
#include "Clock.h"
#include "IParam.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerHost.h"
#include "MIDIMessageSender.h"
#include "MIDIMessageSenderProtocol.h"

namespace {
// Shared by the part and single-patch requests, so both wait for a reply with the same limits and
// the same time-out text.
const ReplyWait kSingleWait{24, 49, false, false, false, "CONNECTION TIMED OUT!"};
}  // namespace

// The capture address is single dump, edit-buffer bank 0, program = part. The request lambda
// routes again before each send, so a resend from waitForReply, with the device ID it passes,
// reaches the capture just as the first send did.
void MIDIMessageSender::sendPartRequestSysex(int part, bool toEditor) {
  DumpHost* h = dumpHost();
  TransferHost* x = transferHost();
  if (!h || !x) return;
  const int t = h->getTimerValue();
  const int address = CaptureAddress::pack(VirusProtocol::kCmdSingleDump, VirusProtocol::kEditBufferBank, part);
  auto request = [&](int id) {
    route(!toEditor, address);
    sendRequest(VirusProtocol::partRequest(id, part));
  };
  h->DisplayProcessingIndicator(true);
  mFailed = false;
  request(h->deviceId());
  // A false pause ends the job at once, with no further text.
  if (!pause(t)) return;
  show("Data processing, please wait...");
  const WaitEnd end = waitForReply(kSingleWait, t, request);
  if (end == WaitEnd::kStopped || !pause(t)) return;
  // On time-out the captures are disarmed and no completion text is shown; only a reply clears the
  // expected patch count.
  if (end == WaitEnd::kTimedOut) {
    disarmCaptures();
  } else {
    mManager->mPatchRequest.mExpected = -1;
    // Only a dump routed to the librarian changes the bank, so only that route marks it unsaved.
    if (!toEditor) x->SetLibrarianStatusUnsaved(true);
    show("Data request completed!");
  }
  h->DisplayProcessingIndicator(false);
}

void MIDIMessageSender::sendSinglePatchRequestSysex(bool fromActiveSlot) {
  DumpHost* h = dumpHost();
  TransferHost* x = transferHost();
  if (!h || !x) return;
  const int t = h->getTimerValue();
  // A stored bank byte is the setting truncated plus 1, taken from kMemSlot2 below model 5 and
  // from kMemSlotTI from model 5 on; for example, setting 2.0 gives bank 3.
  const int bank = fromActiveSlot ? VirusProtocol::kEditBufferBank
                                  : VirusProtocol::storedSingleBankByte(
                                        h->model(), h->param(JobParam::kMemSlot2)->mValue,
                                        h->param(JobParam::kMemSlotTI)->mValue);
  // The active slot reads part mPart's edit buffer; otherwise the selected upper librarian slot
  // names the program.
  const int program = fromActiveSlot ? mPart : x->selectedUpperSlot();
  const int address = CaptureAddress::pack(VirusProtocol::kCmdSingleDump, bank, program);
  auto request = [&](int id) {
    // Both sources always go into the librarian.
    route(true, address);
    sendRequest(VirusProtocol::singleRequest(id, bank, program));
  };
  h->DisplayProcessingIndicator(true);
  mFailed = false;
  request(h->deviceId());
  show("Data processing, please wait...");
  const WaitEnd end = waitForReply(kSingleWait, t, request);
  if (end == WaitEnd::kStopped) return;
  if (end == WaitEnd::kTimedOut) disarmCaptures();
  // Cleared on reply and on time-out alike.
  mManager->mPatchRequest.mExpected = -1;
  h->DisplayProcessingIndicator(false);
  // The completion text comes last: the unsaved flag shows its own text while it waits.
  if (end == WaitEnd::kReply) {
    x->SetLibrarianStatusUnsaved(true);
    show("Data request completed!");
  }
}

// false selects singles; the multis request passes true.
void MIDIMessageSender::sendAllPatchRequestSysex() { requestWholeBank(false); }
