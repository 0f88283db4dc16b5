#pragma once
// The device-communication manager: the one object through which the plug-in talks to the
// synthesizer. It holds the back pointers the device code needs, the two librarian capture
// records, the flags that route incoming dumps and parameter changes, the three worker threads
// with a job record each, and the clock state of the continuous MIDI clock.
//
// Starting a job: every starter goes through startJob. Under that thread's start lock it tests
// that the thread is idle, joins the run that ended, fills the thread's own record and starts the
// thread. A thread that is busy (or being started by someone else) drops the job silently; no
// exception reaches the caller, who may be the render thread or a MIDI callback.
//
// Threads that enter: MIDI input (device messages), the host's MIDI delivery thread (host
// messages, job 8), the host main thread (starters, flags), the render thread (clock jobs), and
// the three worker threads themselves.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include <Poco/Thread.h>

#include "Clock.h"
#include "DeferredSteps.h"
#include "IKitStructs.h"
#include "MIDIMessageManagerMulti.h"
#include "MIDIMessageManagerPatch.h"
#include "MIDIMessageSender.h"
#include "PatchLibrarian.h"

class Ravazed;
class PatchManager;
class IGraphics;
class IControl;
class ControlDisplay;
class DumpHost;

// The answer a request job waits for, and where it goes: a capture armed by a request takes only a
// dump whose wire bytes 6 to 8 (command, bank, program) are those of the answer, so that a late or
// repeated answer of an earlier request never fills the slot of a later one.
struct CaptureAddress {
  // command << 16 | bank << 8 | program of the awaited dump; -1: any dump (init records, pushes
  // into the librarian, dropped records). Set by the request jobs before they arm, back to -1
  // when they end.
  std::atomic<int> mExpected{-1};
  // The upper slot the completed capture is stored into; -1: the selected upper slot. Set by the
  // bank requests, whose answer belongs to the slot they asked for, wherever the selection has
  // moved since (a program change on the device moves it); back to -1 when they end.
  std::atomic<int> mSlot{-1};

  static int pack(int command, int bank, int program) { return (command << 16) | (bank << 8) | program; }
  // True for a message that may enter the capture; false, with a log line, for a dump that was not
  // asked for. Messages of fewer than 9 bytes are left to the input path's own rules.
  bool takesDump(const unsigned char* bytes, int length) const;
};

// A librarian capture: while armed, the next incoming dumps are appended to mRecord until a
// complete single (267 or 524 bytes) arrives. Armed, filled and stored under the plug lock.
struct LibraryPatchRequest : CaptureAddress {
  std::atomic<bool> mArmed{false};
  LibrarianPatch mRecord;
  // Appends a copy of the message (nothing for a null or empty one). True when it completed the
  // capture: the record's name is then the ten bytes at 249 to 258 of its first message, as they
  // are (empty when that message is too short), and the capture is disarmed.
  bool addMessageData(unsigned char* bytes, int length);
  // Messages, name and both categories emptied; the TI flag is kept.
  void clear() {
    mRecord.mMessages.clear();
    mRecord.mName.clear();
    mRecord.mCategory1 = 0;
    mRecord.mCategory2 = 0;
  }
};

// The same for a multi: complete at 267 bytes, the name at 13 to 22.
struct LibraryPerformanceRequest : CaptureAddress {
  std::atomic<bool> mArmed{false};
  LibrarianPatch mRecord;
  bool addMessageData(unsigned char* bytes, int length);
  void clear() {
    mRecord.mMessages.clear();
    mRecord.mName.clear();
    mRecord.mCategory1 = 0;
    mRecord.mCategory2 = 0;
  }
};

// The three worker threads.
enum class JobThread { kTransfer = 0, kClockStartStop = 1, kContinuousClock = 2 };

class MIDIMessageManager {
 public:
  // Keeps the pointers, builds both captures disarmed and the three records; starts no thread.
  // The display argument is not used.
  MIDIMessageManager(Ravazed* plug, PatchManager* patchManager, PatchLibrarian* librarian, IGraphics* graphics,
                     ControlDisplay* display);
  // Stops and joins every job (stopAllJobs), then deletes the records.
  ~MIDIMessageManager();
  MIDIMessageManager(const MIDIMessageManager&) = delete;
  MIDIMessageManager& operator=(const MIDIMessageManager&) = delete;

  // ---- Starting and stopping jobs (any thread) ----
  // Starts job on that thread when it is idle: fill(record) writes the arguments (and whatever
  // else must happen only when the job really starts) into the thread's own record, then the
  // thread runs it. Returns false, having changed nothing, when the thread is busy, another
  // starter holds it, teardown has begun, or the thread could not be started (logged).
  template <class Fill>
  bool startJob(JobThread which, int job, Fill&& fill);
  bool startJob(JobThread which, int job) {
    return startJob(which, job, [](MIDIMessageSender&) {});
  }
  // True while no job runs on that thread, and nobody starts one just now; a run that ended is
  // joined first, so that what it wrote can be read.
  bool isIdle(JobThread which);
  // Arms the capture a request waits for (the multi's in multi mode, else the single's) and routes
  // dumps to the librarian, or disarms both and routes dumps to the editor. The caller holds the
  // lock the captures are filled under.
  void armCaptures(bool toLibrarian, bool multiMode);
  // Teardown: no job starts from now on; the running transfer job is asked to stop (its cancel
  // request and the stop flag that every wait checks), the clock loop's run flag is cleared, and
  // all three threads are joined. Safe to call twice.
  void stopAllJobs();
  bool stopping() const { return mStopping.load(); }
  // The record of a thread.
  MIDIMessageSender& record(JobThread which);

  // ---- Starters (host main thread), each dropped silently while the transfer thread is busy ----
  // Job 1; toLibrarian false also sets the plug-in's mArrangementPushActive. Clears mReplyComplete.
  // With waitForIdleMs, a running job is waited for that long first (startJobWhenIdle). False when
  // the push did not start.
  bool sendArrangementToDevice(Ravazed* plug, bool toLibrarian, int waitForIdleMs = 0);
  // Job 7; toEditor true also sets mEditorRequestActive.
  void sendActiveArrangementRequestSysex(bool toEditor);
  // Job 11 with the edited part; the single capture is cleared and armed.
  void sendSinglePatchRequestSysexFromLibrarian(bool fromActiveSlot);
  // Job 12; the single capture is cleared and armed.
  void sendAllPatchRequestSysexFromLibrarian();
  // Job 9; the multi capture is cleared and armed.
  void sendSingleMultiRequestSysexFromLibrarian();
  // Job 5 with a copy of record, the part and the slot; false when dropped.
  bool sendPatchToDeviceFromLibrarian(const LibrarianPatch& record, int part, int slot);
  // Job 6: copies, from firstRecord on (at most 128), the records of the upper pane's bank
  // (lowerBank 0) or the lower pane's (the category bank in category mode), singles or multis by
  // the librarian's data type; the job finds no bank when there is none. False when dropped.
  bool storeAllPatchesToDeviceFromLibrarian(int lowerBank, int firstRecord);
  // Waits on the clock, in steps of 20 ms and for at most maxWaitMs, until the thread is idle, then
  // starts the job as startJob does. For a job that must follow the running one (the multi push
  // after a part push). False when it could not start.
  template <class Fill>
  bool startJobWhenIdle(JobThread which, int job, int maxWaitMs, Fill&& fill);

  // ---- Incoming MIDI (MIDIMessageManagerSysEx, MIDIMessageManagerCC) ----
  // Threads: the plug-in's MIDI input thread (device messages), the transfer thread and the main
  // thread (dumps the jobs, the slot view and the rename feed in), the host's MIDI thread (host
  // messages). Each takes the plug lock for its work, never across a pause. A data byte of 0x80 or
  // more, a part outside 0 to 15 where a part indexes something, finds no control and moves nothing.
  //
  // A channel message from the device: controls move, the LED lights, and it is passed on to the
  // output when device data goes through (kMIDIDestination 2). Program changes are dropped.
  void ProcessMidiMsgFromDevice(IMidiMsg* msg);
  // A channel message from the host, for the part on its channel (0 when none). The pause of a
  // program change and the steps after it run later on a thread of their own (DeferredSteps).
  void ProcessMidiMsgFromDAW(IMidiMsg* msg, int part);
  // Nothing for a host message, a null or empty one. Dumps (100 bytes or more) go to the armed
  // capture, else to the three dump decoders while mEditorRequestActive is set; 11-byte parameter
  // changes move their controls.
  void ProcessSysEx(ISysEx* msg, bool fromPort);
  // The two lookups of an 11-byte parameter change: knob, slider, button, menu (normal) or the
  // second knob, third knob, second button, second menu (TI); the first control found takes the
  // value (processSysExToUI), none sets mNoControlFound.
  void getNormalControl(int page, int part, int parameter, int value);
  void getTIControl(int page, int part, int parameter, int value);
  // A device value into a control: nothing for null; clears mEditorRequestActive, writes the
  // pre-delay and tempo mirrors, then the control takes (value - min) / (max - min) of its
  // parameter (0 for a range of one value) between the host's begin and end of change.
  void processSysExToUI(IControl* control, int value, bool refreshTab);
  // A control change applied to the CC knob, button or menu at (row, cc): CC 20 and 25 are
  // lowered by 16 (not below 0); with fromHardware the control action sends nothing back.
  void getLegacyCCparam(int cc, int row, int value, bool refreshTab, bool fromHardware);
  // Returns once the host program-change steps asked for so far have run (tests, teardown).
  void waitForHostProgramChanges() { mHostProgramChangeSteps.waitIdle(); }

  // ---- Dump decoders (MIDIMessageManagerPatch, ...Multi, ...Global; MIDI input thread) ----
  // Each takes only its own form of dump, ignores any other message and sets mReplyComplete when it
  // took one. A single dump whose part byte is 16 or more is ignored with a log line.
  void sysexPartPatchParse(ISysEx* msg);
  void sysexMultiParse(ISysEx* msg);
  // Clears mEditorRequestActive for every message, a global dump or not.
  void sysexSettingsParse(ISysEx* msg);
  // Sets the five settings of part (0 to 15) from a part flag byte; keeps its bit 3.
  void encryptMultiSettings1Values(int value, int part);

  // ---- Randomizer (MIDIMessageManagerRandomizer; host main thread) ----
  // Seeds the generator with mRandomSeed() and draws entries 0 to 521 of the plug-in's table.
  void randomGenerator();
  // The table entry at slot reduced into the parameter's range (a parameter whose maximum
  // truncates to 0 or below: its minimum).
  int randomizer(int paramIdx, int slot);
  // Writes the part's unlocked sections; true when the part owns the shared delay on a classic
  // model.
  bool randomizePatchSettings(int part);

  // ---- What the codecs use of the plug-in ----
  // The plug-in's own host (made by the constructor), or one a test or benchmark installs (not
  // owned); none for a manager without a plug-in until one is installed.
  DumpHost* dumpHost() const { return mDumpHost; }
  void setDumpHost(DumpHost* host) { mDumpHost = host; }
  // The same for what the transfer and clock jobs use beyond the dump host.
  TransferHost* transferHost() const { return mTransferHost; }
  void setTransferHost(TransferHost* host) { mTransferHost = host; }
  // Start-up: every parameter a decoder writes that no control initialised (its range still the
  // default 0..1) gets the range 0..127, so that a byte of 87 is stored as 87.
  void initDecodedRanges();

  // ---- Fields, in the manager's order ----
  std::unique_ptr<MIDIMessageSender> mSender;  // the transfer thread's record
  Ravazed* mPlug;
  PatchManager* mPatchManager;
  IGraphics* mGraphics;
  PatchLibrarian* mLibrarian;
  LibraryPerformanceRequest mPerformanceRequest;
  LibraryPatchRequest mPatchRequest;
  std::atomic<bool> mEditorRequestActive{false};
  std::atomic<bool> mNoControlFound{false};
  std::atomic<bool> mRefreshMainTab{false};
  std::atomic<bool> mArrangementRequestRunning{false};
  // mMidiSource and mValueFromHardware belong to the send rule of the plug-in's control actions,
  // which reads them under the plug lock: they are written only under that lock, around the
  // change they describe, so a change applied on another thread never suppresses a panel change.
  std::atomic<int> mMidiSource{1};  // 0 device, 1 host
  std::atomic<bool> mArpModeByteSeen{false};
  std::atomic<bool> mAcceptParameterChanges{true};
  std::atomic<bool> mReplyComplete{false};
  std::atomic<bool> mValueFromHardware{false};
  std::atomic<bool> mStoreToBank{false};
  Poco::Thread mTransferThread;
  Poco::Thread mClockStartStopThread;
  Poco::Thread mContinuousClockThread;

  // The clock threads' own records.
  std::unique_ptr<MIDIMessageSender> mClockStartStopSender;
  std::unique_ptr<MIDIMessageSender> mContinuousClockSender;

  // Clock state shared by all records. Job 19 loops while clockRunning is set (written by the
  // render, main and clock threads). The rest is the loop's alone: the interval in nanoseconds,
  // fixed when the loop starts (64 bits: one beat per minute gives 2.5 x 10^9), and the times just
  // after the last clock message and of the last read, in nanoseconds of the replaceable clock.
  std::atomic<bool> clockRunning{false};
  int64_t clockInterval = 0;
  uint64_t lastClock = 0;
  uint64_t now = 0;

  // Bytes of the dumps that the editor does not edit, kept from the last dump read and sent back
  // unchanged (decoders on the MIDI input thread, pushes on the transfer thread, randomizer).
  SingleDump::PartBytesKept mPartBytesKept;
  MultiDump::MultiBytesKept mMultiBytesKept;
  // The seed of each randomization: the clock's whole seconds (tests replace it).
  std::function<unsigned()> mRandomSeed;

  // Called on the worker thread with the record before its job method runs. Tests set it before
  // any job starts, to see which jobs ran with which arguments or, with mJobHookReplacesJob, to
  // stand in for the job bodies.
  std::function<void(MIDIMessageSender&)> mJobHook;
  bool mJobHookReplacesJob = false;

 private:
  struct Worker {
    Poco::Thread& thread;
    MIDIMessageSender& record;
    std::mutex& startLock;
    bool& needsJoin;
  };
  Worker worker(JobThread which);
  // Under the start lock: false while the thread runs; joins a run that has ended.
  bool prepareStart(Worker& w);
  // Under the start lock: starts the thread with its record; false (logged) when Poco refuses.
  bool launch(Worker& w);

  std::unique_ptr<DumpHost> mOwnDumpHost;
  DumpHost* mDumpHost = nullptr;
  std::unique_ptr<TransferHost> mOwnTransferHost;
  TransferHost* mTransferHost = nullptr;
  std::atomic<bool> mStopping{false};
  std::mutex mStartLocks[3];   // one per thread: guards that thread's record and needsJoin
  bool mNeedsJoin[3] = {false, false, false};  // guarded by the start lock of the same thread

  // Last, so that it goes first: the host program-change steps still to run.
  DeferredSteps mHostProgramChangeSteps;
};

template <class Fill>
bool MIDIMessageManager::startJob(JobThread which, int job, Fill&& fill) {
  Worker w = worker(which);
  // A starter that finds another starter at work drops its job, as it would for a busy thread;
  // so the render thread never waits here.
  std::unique_lock<std::mutex> lock(w.startLock, std::try_to_lock);
  if (!lock.owns_lock() || mStopping.load()) return false;
  if (!prepareStart(w)) return false;
  w.record.resetArguments();
  w.record.mJob = job;
  fill(w.record);
  return launch(w);
}

template <class Fill>
bool MIDIMessageManager::startJobWhenIdle(JobThread which, int job, int maxWaitMs, Fill&& fill) {
  for (int waited = 0; !isIdle(which) && waited < maxWaitMs && !mStopping.load(); waited += 20) Sleep(20);
  return startJob(which, job, std::forward<Fill>(fill));
}
