#pragma once
// The transfer worker: a job record (a job code and the job's arguments) with the job methods
// that carry the jobs out. The device-communication manager owns three records, one per worker
// thread (transfer, clock start/stop, continuous clock), fills a record only while its thread is
// idle, and starts the thread with it; the thread calls run(), which calls the job method of the
// code (MIDIMessageManager::startJob).
//
// Job codes and the thread they run on:
//    0 TI arrangement push        transfer         10 all multis of a bank      transfer
//    1 classic arrangement push   transfer         11 one single to the library transfer
//    2 global dump for an ID      transfer         12 all singles of a bank     transfer
//    3 classic single of a part   transfer         13 init multi                transfer
//    4 TI single of a part        transfer         14 init classic single       transfer
//    5 one library record out     transfer         15 init TI single            transfer
//    6 store a library bank       transfer         16 device ID enquiry         transfer
//    7 request the edit buffers   transfer         18 MIDI Start                clock start/stop
//    8 request one part           transfer         19 MIDI clock loop           continuous clock
//    9 one multi to the library   transfer         20 MIDI Stop                 clock start/stop
// 17, and any code above 20 or below 0, does nothing.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <Poco/Runnable.h>

#include "IKitStructs.h"
#include "PatchLibrarian.h"

class Ravazed;
class PatchManager;
class MIDIMessageManager;
class DumpHost;

// The parameters the transfer jobs read by index (the registry's indices for the same symbols; a
// test holds them against it).
namespace JobParam {
enum : int {
  kOverrideTempo = 3879,
  kGlobalTempo = 4860,
  kPartEnable = 4156,      // + part
  kMemSlotTI = 10389,      // bank of stored singles that job 12 and job 11 request, TI models
  kMemSlot2 = 10460,       // the same on classic models
  kStorePatchToBank = 10446,    // store target bank of jobs 5 and 6, classic models
  kStorePatchToBankTI = 10450,  // the same on TI models
  kRefreshFolders = 10454,
};
}  // namespace JobParam

// What the transfer and clock jobs use of the plug-in object beyond the dump host (overlay, reply
// routing, feeding the SysEx input, sends, parameters, model and device ID: DumpHost). The editor's
// own host hands each call to the plug-in; tests install one of their own.
//
// Threads: the jobs call it from the three worker threads.
class TransferHost {
 public:
  virtual ~TransferHost() = default;
  // The reply flag the waits poll: set by the plug-in's SysEx input when the awaited dump was taken,
  // cleared by SetLibrarianRequestActive and by the jobs.
  virtual std::atomic<bool>& replyReceived() = 0;
  virtual bool midiOutputReady() = 0;  // an output port is chosen
  virtual bool multiMode() = 0;        // the editor works on multis
  virtual bool categoryMode() = 0;     // the lower pane shows the category banks
  virtual bool sendClockTicks() = 0;      // kSendMIDIClockInfo is 1
  virtual bool sendClockStartStop() = 0;  // kSendMIDIClockPointer is 1
  // The slot of the upper librarian bank that the capture stores into.
  virtual int selectedUpperSlot() = 0;
  virtual void setSelectedUpperSlot(int slot) = 0;
  // The text of the first status line.
  virtual void showStatus(const std::string& text) = 0;
  // With true: "Processing, please wait...", then, once the reply flag is set, the librarian bank
  // is flagged unsaved (blocks for up to two seconds).
  virtual void SetLibrarianStatusUnsaved(bool unsaved) = 0;
  // The bytes as they are to the own output port (real-time bytes, complete dumps).
  virtual bool SendMidiSysex2(const std::vector<uint8_t>& bytes) = 0;
  // A short message to the own output port; without one "Set MIDI I/O First!" is shown instead.
  virtual void sendMidiMsgAndLog(IMidiMsg* msg) = 0;
  // Reloads the bank lists from disk (kRefreshFolders) on the main thread, at its next redraw poll;
  // returns at once.
  virtual void refreshFoldersOnMainThread() = 0;
};

// The reply wait loop of a request (see MIDIMessageSender::waitForReply).
struct ReplyWait {
  int scanPass;       // pass at which the device ID scan runs; -1: no scan
  int limit;          // first pass that ends the wait as timed out
  bool pollCancel;    // the cancel request ends the wait (in every pass)
  bool cancelInScan;  // the cancel request ends the scan (job 16)
  bool showScanIds;   // the scan shows "Please wait, checking DeviceID n" (jobs 7 and 16)
  const char* timeOutText;
};

class MIDIMessageSender : public Poco::Runnable {
 public:
  enum Job : int {
    kJobTIArrangementPush = 0,
    kJobArrangementPush = 1,
    kJobGlobalDump = 2,
    kJobPartDump = 3,
    kJobTIPartDump = 4,
    kJobLibraryRecordOut = 5,
    kJobStoreLibraryBank = 6,
    kJobArrangementRequest = 7,
    kJobPartRequest = 8,
    kJobMultiToLibrary = 9,
    kJobAllMultisToLibrary = 10,
    kJobSingleToLibrary = 11,
    kJobAllSinglesToLibrary = 12,
    kJobInitMulti = 13,
    kJobInitClassicSingle = 14,
    kJobInitTISingle = 15,
    kJobDeviceIdEnquiry = 16,
    kJobNone = 17,
    kJobMidiStart = 18,
    kJobMidiClockLoop = 19,
    kJobMidiStop = 20,
  };

  // How a reply wait ended.
  enum class WaitEnd { kReply, kTimedOut, kCancelled, kStopped };

  // Every flag false, no job (17). The record owns nothing but the copies a starter gives it.
  MIDIMessageSender(Ravazed* plug, PatchManager* patchManager, MIDIMessageManager* manager);
  ~MIDIMessageSender() override;
  MIDIMessageSender(const MIDIMessageSender&) = delete;
  MIDIMessageSender& operator=(const MIDIMessageSender&) = delete;

  // ---- Worker thread ----
  // Runs the job that mJob names with the argument fields of its row, after the manager's job
  // hook (tests) when one is set. Never throws: a failure is logged.
  void run() override;

  // The argument fields back to their start values (the starter then writes its own), so that no
  // argument of an earlier job is carried into the next. The cancel and failure flags are the
  // jobs' own and are kept.
  void resetArguments();

  // True once the running job should stop: its cancel request or the manager's teardown.
  bool stopRequested() const;
  // True once teardown has begun: the job ends at once and changes nothing more.
  bool stopping() const;

  // ---- Fields, in the record's order ----
  // Written by a starter only while this record's thread is idle (under the manager's start lock);
  // read by the job when it starts.
  int mJob = kJobNone;
  LibrarianPatch* mLibrarianPatch = nullptr;  // job 5: the record to send (mLibrarianPatchCopy)
  int mSlot = 0;                              // job 5: its slot in its bank
  int mLowerBank = 0;                         // job 6: 0 upper librarian bank, 1 lower
  int mFirstRecord = 0;                       // job 6: first record to store
  int mPart = 0;                              // jobs 3, 4, 5, 8, 11: part 0..15
  bool mToEditor = false;                     // jobs 7, 8: reply into the editor, else the capture
  int mDeviceId = 0;                          // job 2: the device ID to address
  bool mFromActiveSlot = false;               // job 11: a part's edit buffer, else a bank program
  bool mToDevice = false;                     // jobs 3, 4: send the built dump
  bool mToLibrarian = false;                  // jobs 0, 1, 3, 4: feed the dump into the capture
  bool mInitToEditor = false;                 // jobs 13 to 15: always false
  int mTempo = 0;                             // job 19: 120, not read
  // Job 5: the record's own copy, which mLibrarianPatch points at, so that a rescan that frees
  // the bank while the job runs leaves the job's record alone.
  std::shared_ptr<LibrarianPatch> mLibrarianPatchCopy;
  // Set, cleared and read by the running job.
  std::atomic<bool> mFailed{false};
  // Set by the main thread (the cancel button) and by teardown; cleared and polled by the jobs
  // that can be cancelled.
  std::atomic<bool> mCancel{false};
  PatchManager* mPatchManager;
  Ravazed* mPlug;
  MIDIMessageManager* mManager;  // the owner: hosts, captures, clock state, stop flag, job hook

  // What job 6 stores, copied by its starter on the main thread, so that a rescan of the library
  // while it runs (up to 86 s) frees nothing it uses.
  std::vector<LibrarianPatch> mBankCopy;      // the records from mFirstRecord on, at most 128
  bool mHasBank = false;                      // a bank was found

  // ---- Job methods (each on its record's thread) ----
  void sendTIArrangementToDevice(bool toLibrarian);                           // 0
  void sendArrangementToDevice(bool toLibrarian);                             // 1
  void sendGlobalToDevice(int deviceId);                                      // 2
  void sendPartToDevice(int part, bool toLibrarian, bool toDevice);           // 3
  void sendTIPartToDevice(int part, bool toLibrarian, bool toDevice);         // 4
  void sendPatchToDeviceFromLibrarian(LibrarianPatch* record, int part, int slot);  // 5
  void storeAllPatchesToDeviceFromLibrarian(int lowerBank, int firstRecord);  // 6
  void sendActiveArrangementRequestSysex(bool toEditor);                      // 7
  void sendPartRequestSysex(int part, bool toEditor);                         // 8
  void sendSingleMultiRequestSysex();                                         // 9
  void sendAllMultiRequestSysex();                                            // 10
  void sendSinglePatchRequestSysex(bool fromActiveSlot);                      // 11
  void sendAllPatchRequestSysex();                                            // 12
  void initPerformance(bool toEditor);                                        // 13
  void initClassicPatch(bool toEditor);                                       // 14
  void initTIPatch(bool toEditor);                                            // 15
  void sendDeviceIdEnquiry();                                                 // 16
  void startMIDIClockOutput();                                                // 18
  void sendContinuousMIDIClock(int unused);                                   // 19
  void stopMIDIClockOutput();                                                 // 20

  // ---- Arrangement push helpers (MIDIMessageSenderMulti.cpp) ----
  // The part flag byte of part from its settings (and its kept bit 3).
  int decryptMultiSettings1Values(int part);
  // OnParamChange2(base + p) for p = 0 to 15, 5 ms after each.
  void sendMultiKnobDataToTI(int base);

  // The continuous clock's run flag (the manager's clockRunning) := !stop. Any thread; returns at
  // once, a running loop ends at its next test.
  void resetContinuousClock(bool stop);

  // ---- What the jobs share ----
  // The reply wait loop, in passes p = 0, 1, ...: sleep t; the cancel request (when polled) ends
  // the wait; at the scan pass the device ID scan runs; from the limit on the wait has timed out
  // (the time-out text, mFailed set; a reply in that pass is not looked at); otherwise a set reply
  // flag ends it. The scan sends the request again to IDs 0 to 15, one per interval, through
  // request(id), which arms the routing as for the first request and sends. Teardown ends the wait
  // at its next sleep, with nothing shown.
  template <class Request>
  WaitEnd waitForReply(const ReplyWait& wait, int t, Request&& request);

  // Builds the copy of a record's first message that jobs 5 and 6 send: the device ID, the
  // destination bytes 6 to 8, for a single on a classic model byte 264 := 7F and the classic layout
  // of a TI single, the name cleaned from its first control character on, fresh checksums. False,
  // with the reason in *why, for a first message that is not a single of 267 or 524 bytes (single
  // mode) or a multi of 267 bytes (multi mode); nothing is written past the copy's end.
  static bool prepareRecord(const LibrarianPatch& record, bool multiMode, int model, int deviceId,
                            unsigned char command, int bank, int program, std::vector<uint8_t>* out,
                            std::string* why);

 private:
  DumpHost* dumpHost() const;
  TransferHost* transferHost() const;
  // Sleeps ms on the replaceable clock; false when teardown has begun (before or during it).
  bool pause(int ms);
  // The first status line, unless teardown has begun.
  void show(const std::string& text);
  // The routing of the next dump (SetLibrarianRequestActive); toLibrarian with the dump address
  // (command, bank, program) that the armed capture may take, -1 for any, and the upper slot it is
  // stored into, -1 for the selected one.
  void route(bool toLibrarian, int expectedAddress = -1, int slot = -1);
  // Both librarian captures disarmed and open to any dump again: a late answer after a cancel or
  // time-out lands nowhere.
  void disarmCaptures();
  // What both captures take (a dump address, -1 for any) and where it goes (an upper slot, -1 for
  // the selected one); they stay armed or disarmed as they are.
  void awaitDump(int expectedAddress, int slot);
  void sendRequest(const std::vector<uint8_t>& request);
  // The device ID scan of a wait; false when teardown has begun.
  template <class Request>
  bool scanDeviceIds(const ReplyWait& wait, int t, Request& request);
  // Jobs 13 to 15: the record into the selected librarian slot through the SysEx input.
  void feedInitRecord(const uint8_t* record, int size);
  // Jobs 10 and 12: the bank of stored singles or the stored multis, record by record.
  void requestWholeBank(bool multis);
  bool closeOverlay();
};

template <class Request>
bool MIDIMessageSender::scanDeviceIds(const ReplyWait& wait, int t, Request& request) {
  for (int id = 0; id < 16; ++id) {
    if (stopping()) return false;
    request(id);
    if (wait.showScanIds) show("Please wait, checking DeviceID " + std::to_string(id + 1));
    if (wait.cancelInScan && mCancel) break;
    if (!pause(t)) return false;
    if (transferHost()->replyReceived()) break;
  }
  return true;
}

template <class Request>
MIDIMessageSender::WaitEnd MIDIMessageSender::waitForReply(const ReplyWait& wait, int t, Request&& request) {
  for (int pass = 0;; ++pass) {
    if (!pause(t)) return WaitEnd::kStopped;
    if (wait.pollCancel && mCancel) return WaitEnd::kCancelled;
    if (pass == wait.scanPass && !scanDeviceIds(wait, t, request)) return WaitEnd::kStopped;
    if (pass >= wait.limit) {
      show(wait.timeOutText);
      mFailed = true;
      return WaitEnd::kTimedOut;
    }
    if (transferHost()->replyReceived()) return WaitEnd::kReply;
  }
}
