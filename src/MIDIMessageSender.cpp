// The transfer worker's record and dispatch, what the request jobs share (the routing of the next
// dump, the reply wait loop and the whole-bank request), the library transfers (jobs 5 and 6) and
// the device ID enquiry (job 16).
#include "MIDIMessageSender.h"

#include <exception>

#include "Clock.h"
#include "IParam.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerHost.h"
#include "MIDIMessageSenderProtocol.h"
#include "PlatformLog.h"

namespace {

constexpr int kStorePauseTIMs = 675;     // after a TI single is stored
constexpr int kStorePauseMs = 475;       // after any other record is stored
constexpr int kEditBufferPauseMs = 200;  // after a record is sent to an edit buffer
constexpr int kNotesOffPauseMs = 50;     // after the All Notes Off ahead of a bank store

int truncatedParam(DumpHost* h, int idx) {
  IParam* p = h ? h->param(idx) : nullptr;
  return p ? static_cast<int>(p->mValue) : 0;
}

}  // namespace

MIDIMessageSender::MIDIMessageSender(Ravazed* plug, PatchManager* patchManager, MIDIMessageManager* manager)
    : mPatchManager(patchManager), mPlug(plug), mManager(manager) {}

MIDIMessageSender::~MIDIMessageSender() = default;

void MIDIMessageSender::resetArguments() {
  mLibrarianPatch = nullptr;
  mLibrarianPatchCopy.reset();
  mTempo = 0;
  mSlot = mLowerBank = mFirstRecord = mPart = mDeviceId = 0;
  mToEditor = mFromActiveSlot = mToDevice = mToLibrarian = mInitToEditor = false;
  mBankCopy.clear();
  mHasBank = false;
}

bool MIDIMessageSender::stopRequested() const { return mCancel.load() || stopping(); }

bool MIDIMessageSender::stopping() const { return mManager && mManager->stopping(); }

void MIDIMessageSender::run() {
  try {
    if (mManager && mManager->mJobHook) {
      mManager->mJobHook(*this);
      if (mManager->mJobHookReplacesJob) return;
    }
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

// ---------------------------------------------------------------------------------------------
// What the jobs share

DumpHost* MIDIMessageSender::dumpHost() const { return mManager ? mManager->dumpHost() : nullptr; }

TransferHost* MIDIMessageSender::transferHost() const { return mManager ? mManager->transferHost() : nullptr; }

bool MIDIMessageSender::pause(int ms) {
  if (stopping()) return false;
  Sleep(static_cast<uint32_t>(ms));
  return !stopping();
}

void MIDIMessageSender::show(const std::string& text) {
  if (!stopping()) transferHost()->showStatus(text);
}

void MIDIMessageSender::route(bool toLibrarian, int expectedAddress, int slot) {
  // The awaited address first: the capture never stands armed for an earlier request's answer.
  if (toLibrarian) awaitDump(expectedAddress, slot);
  dumpHost()->SetLibrarianRequestActive(toLibrarian);
}

void MIDIMessageSender::disarmCaptures() {
  mManager->mPatchRequest.mArmed = false;
  mManager->mPerformanceRequest.mArmed = false;
  awaitDump(-1, -1);
}

void MIDIMessageSender::awaitDump(int expectedAddress, int slot) {
  for (CaptureAddress* capture : {static_cast<CaptureAddress*>(&mManager->mPatchRequest),
                                  static_cast<CaptureAddress*>(&mManager->mPerformanceRequest)}) {
    capture->mExpected = expectedAddress;
    capture->mSlot = slot;
  }
}

void MIDIMessageSender::sendRequest(const std::vector<uint8_t>& request) {
  dumpHost()->SendMidiSysex(request.data(), static_cast<int>(request.size()));
}

// Jobs 10 and 12. The job counts the slots itself: the selection shows the slot being fetched, but
// a program change on the device moves it meanwhile, and neither the request nor where its answer
// is stored follows that. A time-out ends the bank at the record that failed, with the time-out
// text and no completion text; a cancel or time-out disarms both captures, so that a late answer
// lands in no slot. A cancel reloads the bank lists, on the main thread.
void MIDIMessageSender::requestWholeBank(bool multis) {
  DumpHost* h = dumpHost();
  TransferHost* x = transferHost();
  if (!h || !x) return;
  const int t = h->getTimerValue();
  h->DisplayProcessingIndicator(true);
  if (multis) route(true);
  mFailed = false;
  mCancel = false;
  const int bank = multis ? VirusProtocol::kStoredMultiBank
                          : VirusProtocol::storedSingleBankByte(h->model(), truncatedParam(h, JobParam::kMemSlot2),
                                                                truncatedParam(h, JobParam::kMemSlotTI));
  const unsigned char command = multis ? VirusProtocol::kCmdMultiDump : VirusProtocol::kCmdSingleDump;
  const ReplyWait wait{24, 49, true, false, false, "CONNECTION TIMED OUT!"};

  WaitEnd end = WaitEnd::kReply;
  for (int slot = 0; slot < VirusProtocol::kNumSlots && end == WaitEnd::kReply; ++slot) {
    x->setSelectedUpperSlot(slot);
    auto request = [&](int id) {
      route(true, CaptureAddress::pack(command, bank, slot), slot);
      sendRequest(multis ? VirusProtocol::multiRequest(id, bank, slot) : VirusProtocol::singleRequest(id, bank, slot));
    };
    request(h->deviceId());
    end = waitForReply(wait, t, request);
    if (end != WaitEnd::kReply) break;
    show("Please wait! " + std::to_string(static_cast<int>(slot / 1.28)) + "% received..");
    if (!pause(t)) return;
  }
  if (end == WaitEnd::kStopped) return;
  if (end != WaitEnd::kReply) disarmCaptures();
  awaitDump(-1, -1);

  const bool cancelled = mCancel;
  if (multis) {
    if (cancelled) {
      show("Data request cancelled!");
    } else if (!mFailed) {
      x->SetLibrarianStatusUnsaved(true);
      show("Data request completed!");
    }
    h->DisplayProcessingIndicator(false);
    x->setSelectedUpperSlot(0);
  } else {
    x->setSelectedUpperSlot(0);
    h->DisplayProcessingIndicator(false);
    if (cancelled) {
      show("Data request cancelled!");
    } else if (!mFailed) {
      x->SetLibrarianStatusUnsaved(true);
      show("Data request completed!");
    }
  }
  if (cancelled && !stopping()) x->refreshFoldersOnMainThread();
}

// ---------------------------------------------------------------------------------------------
// Library transfers

bool MIDIMessageSender::prepareRecord(const LibrarianPatch& record, bool multiMode, int model, int deviceId,
                                      unsigned char command, int bank, int program, std::vector<uint8_t>* out,
                                      std::string* why) {
  using namespace VirusProtocol;
  if (record.mMessages.empty()) {
    *why = "the record is empty";
    return false;
  }
  const SysexBytes& stored = record.mMessages.front().mBytes;
  std::vector<uint8_t> m(stored.begin(), stored.end());
  const size_t n = m.size();
  const bool sized = multiMode ? n == kMultiSize : (n == kClassicSingleSize || n == kTISingleSize);
  if (!sized || m.front() != kSysExStart || m.back() != kSysExEnd) {
    *why = "its first message (" + std::to_string(n) + " bytes) is not a " +
           (multiMode ? "multi of 267 bytes" : "single of 267 or 524 bytes");
    return false;
  }
  // A classic model takes classic singles only; a classic single stays one on a TI model.
  if (!multiMode && n == kTISingleSize && !isTIModel(model)) convertTISingleToClassic(m);

  m[kDeviceIdIndex] = dataByte(deviceId);
  m[kCommandIndex] = command;
  m[kBankIndex] = dataByte(bank);
  m[kProgramIndex] = dataByte(program);
  if (!multiMode) {
    if (!isTIModel(model)) m[kChecksumIndex - 1] = 0x7F;
    bool blank = false;
    for (int i = kSingleNameIndex; i < kSingleNameIndex + kNameLength; ++i) {
      blank = blank || m[static_cast<size_t>(i)] < 0x20;
      if (blank) m[static_cast<size_t>(i)] = 0x20;
    }
  }
  writeChecksums(m);  // 265; for a TI single also 522, over the first sum
  *out = std::move(m);
  return true;
}

void MIDIMessageSender::sendPatchToDeviceFromLibrarian(LibrarianPatch* record, int part, int slot) {
  DumpHost* h = dumpHost();
  TransferHost* x = transferHost();
  if (!h || !x) return;
  h->DisplayProcessingIndicator(true);
  const bool store = mManager->mStoreToBank;
  const bool multiMode = x->multiMode();
  const int model = h->model();

  unsigned char command = multiMode ? VirusProtocol::kCmdMultiDump : VirusProtocol::kCmdSingleDump;
  int bank = 0, program = multiMode ? 0 : part;
  if (store) {
    bank = multiMode ? VirusProtocol::kStoredMultiBank
                     : VirusProtocol::storedSingleBankByte(model, truncatedParam(h, JobParam::kStorePatchToBank),
                                                           truncatedParam(h, JobParam::kStorePatchToBankTI));
    program = slot;
  }
  std::vector<uint8_t> dump;
  std::string why;
  if (!record || !prepareRecord(*record, multiMode, model, h->deviceId(), command, bank, program, &dump, &why)) {
    platform::Log("Library transfer: the record of slot %d is not sent: %s", slot,
                  record ? why.c_str() : "there is no record");
  } else if (store) {
    x->SendMidiSysex2(dump);
    if (!pause(dump.size() == VirusProtocol::kSingleDumpSizeTI ? kStorePauseTIMs : kStorePauseMs)) return;
  } else {
    x->SendMidiSysex2(dump);
    if (!pause(kEditBufferPauseMs)) return;
    // The part reads the record back into the editor, on this thread.
    if (multiMode) {
      sendActiveArrangementRequestSysex(true);
    } else {
      sendPartRequestSysex(part, true);
    }
    if (stopping()) return;
  }
  h->DisplayProcessingIndicator(false);
  mManager->mStoreToBank = false;
}

void MIDIMessageSender::storeAllPatchesToDeviceFromLibrarian(int lowerBank, int firstRecord) {
  DumpHost* h = dumpHost();
  TransferHost* x = transferHost();
  if (!h || !x) return;
  mCancel = false;
  h->DisplayProcessingIndicator(true);
  IMidiMsg notesOff;
  notesOff.MakeControlChangeMsg(IMidiMsg::kAllNotesOff, 0.0, 0);
  x->sendMidiMsgAndLog(&notesOff);
  if (!pause(kNotesOffPauseMs)) return;

  if (!mHasBank) {
    h->DisplayProcessingIndicator(false);
    mManager->mStoreToBank = false;
    return;
  }
  const bool multiMode = x->multiMode();
  const int model = h->model();
  const unsigned char command = multiMode ? VirusProtocol::kCmdMultiDump : VirusProtocol::kCmdSingleDump;
  const int bank = multiMode ? VirusProtocol::kStoredMultiBank
                             : VirusProtocol::storedSingleBankByte(model, truncatedParam(h, JobParam::kStorePatchToBank),
                                                                   truncatedParam(h, JobParam::kStorePatchToBankTI));
  // The copy ends where the bank ends: a category bank holds 0 to 128 records.
  for (size_t j = 0; j < mBankCopy.size() && j < size_t(VirusProtocol::kNumSlots); ++j) {
    const LibrarianPatch& record = mBankCopy[j];
    if (record.mMessages.empty()) break;
    const int index = firstRecord + static_cast<int>(j);
    std::vector<uint8_t> dump;
    std::string why;
    if (prepareRecord(record, multiMode, model, h->deviceId(), command, bank, static_cast<int>(j), &dump, &why)) {
      x->SendMidiSysex2(dump);
      if (!pause(dump.size() == VirusProtocol::kSingleDumpSizeTI ? kStorePauseTIMs : kStorePauseMs)) return;
    } else {
      platform::Log("Library transfer: record %d of the bank is skipped: %s", index, why.c_str());
    }
    if (mCancel) break;
    show("Writing " + std::to_string(static_cast<int>(index / 1.28)) + "%, please wait..");
  }
  if (stopping()) return;
  h->DisplayProcessingIndicator(false);
  x->setSelectedUpperSlot(0);
  show(mCancel ? "Data write CANCELLED!" : "Data write completed!");
  mManager->mStoreToBank = false;
}

// ---------------------------------------------------------------------------------------------
// Job 16: the device enquiry after an output port was chosen. The device answers with its multi,
// which the multi decoder swallows while the start-up is pending; the pending flag stays set until
// that answer came or this job ends, whatever the start-up messages do meanwhile.

void MIDIMessageSender::sendDeviceIdEnquiry() {
  DumpHost* h = dumpHost();
  TransferHost* x = transferHost();
  if (!h || !x) return;
  const int t = h->getTimerValue();
  h->DisplayProcessingIndicator(true);
  route(false);
  show("Connecting to Virus");
  mFailed = false;
  mCancel = false;
  auto request = [&](int id) {
    route(false);
    sendRequest(VirusProtocol::multiEditBufferRequest(id));
  };
  sendRequest(VirusProtocol::multiEditBufferRequest(h->deviceId()));
  const WaitEnd end = waitForReply(ReplyWait{24, 29, false, true, true, "No response from Virus!"}, t, request);
  if (end == WaitEnd::kStopped) return;
  if (mCancel) {
    show("Data request CANCELLED!");
  } else if (end == WaitEnd::kReply) {
    show("Plug-in is ready to go!");
    if (!pause(t)) return;
  }
  h->DisplayProcessingIndicator(false);
  h->flag(EditorFlag::kDeviceInitPending) = false;
}
