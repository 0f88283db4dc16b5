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
#include <memory>

#include <Poco/Runnable.h>

class Ravazed;
class PatchManager;
class MIDIMessageManager;
struct LibrarianPatch;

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

  // Every flag false, no job (17). The record owns nothing.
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
  MIDIMessageManager* mManager;  // the owner: clock state, stop flag, job hook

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
};
