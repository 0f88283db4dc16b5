#pragma once
// A simulated Zizadi Virus on MIDI ports, for the tests of everything that talks to the device and for
// the virus-sim program. It records every message it receives, whole and in order, with the time of the
// replaceable clock; the device (VirusDevice) keeps what it is sent and answers requests at its ID with
// the matching dump after a delay on that clock. On command it sends messages of its own, and it can be
// told to misbehave (Behaviour).
//
// How its answers go out:
// - Real time (no virtual clock given): from the simulator's own thread, once the delay has passed on
//   the replaceable clock. Never inside the sender's call, which holds the port's send lock.
// - Virtual time (a VirtualClock given): from that clock's sleep hook, on the thread that sleeps (a
//   transfer job waiting for its reply), so a run is the same every time. The simulator takes the
//   clock's hook; SetPollObserver lets a test run code of its own at every sleep. Nothing is sent until
//   someone sleeps on the clock or calls DeliverDue.
//
//   in-process editor ──SendMessage──▶ system output port ──observer──▶ Receive ─▶ records, device
//                                                                         │ answers (queue, due time)
//   editor's input callback ◀──Inject── system input port ◀── thread / sleep hook ◀┘
//
// Thread use: every public function may be called from any thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "SimPorts.h"
#include "VirusDevice.h"

namespace virussim {

// A non-commercial SysEx that tests send to learn that a new MIDI connection carries messages; it is
// neither recorded nor answered (the receive tap sees it).
const Message& ConnectionProbe();

// How the simulator answers. The default is a well-behaved device at one ID.
struct Behaviour {
  enum class Garbage {
    None,
    WrongCommand,    // every answer's command byte (wire 6) is one the editor does not know
    ElevenByteFirst, // an 11-byte parameter change goes out ahead of every answer
  };
  bool answer = true;      // false: silence, it answers nothing (and still records and keeps)
  int copies = 1;          // every answer this many times (2: twice)
  bool omni = false;       // takes messages at every device ID, as the device's "omni" setting does
  int answerId = -1;       // 0..127: answers carry this ID instead of the device's own
  int delayMs = 10;        // answers wait this long on the clock
  int afterPolls = 0;      // ... and this many polls: virtual time, sleeps on the clock; real time, pollMs each
  int pollMs = 200;
  bool wrongChecksum = false;  // every checksum of an answer is off by one
  int truncateTo = 0;      // from 2 up: dumps longer than this are cut to it (the last byte kept F7)
  Garbage garbage = Garbage::None;
  int clockBytes = 0;      // MIDI clock (F8) bytes sent ahead of every message it sends
  bool echoChannel = false;  // channel messages it receives go straight back out
};

class VirusSim {
 public:
  struct Options {
    int model = 0;     // 0..4 classic, 5 and 6 TI
    int deviceId = 0;  // 0..15
    // Virtual time: answers from this clock's sleep hook; the clock must outlive the simulator. One
    // simulator per clock: the one made last takes the hook (and keeps it, doing nothing, once gone).
    // Make it before anything sleeps on the clock.
    platform::VirtualClock* virtualClock = nullptr;
  };
  struct Record {
    uint64_t timeMs;  // the replaceable clock's time when it arrived or left
    Message bytes;
  };

  // Starts receiving at once. ports must not be null.
  explicit VirusSim(std::unique_ptr<SimPorts> ports, Options options);
  explicit VirusSim(std::unique_ptr<SimPorts> ports) : VirusSim(std::move(ports), Options()) {}
  // Stops receiving and answering; what is still waiting is not sent.
  ~VirusSim();
  VirusSim(const VirusSim&) = delete;
  VirusSim& operator=(const VirusSim&) = delete;

  std::string InPortName() const { return mPorts->InPortName(); }   // where the editor sends
  std::string OutPortName() const { return mPorts->OutPortName(); } // where the editor listens

  // ---- The device
  int Model() const;
  bool SetModel(int model);    // false outside 0..6
  int DeviceId() const;
  bool SetDeviceId(int id);    // false outside 0..15
  // Runs f with the device, under the simulator's lock (f must not call the simulator).
  template <typename F>
  auto WithDevice(F f) -> decltype(f(std::declval<VirusDevice&>())) {
    std::lock_guard<std::mutex> lock(mStateLock);
    return f(mDevice);
  }
  // The factory state of the options' model and ID, the default behaviour, no records, nothing waiting.
  void Reset();

  void SetBehaviour(const Behaviour& behaviour);
  Behaviour GetBehaviour() const;

  // ---- What it received and sent
  std::vector<Record> Received() const;
  std::vector<Message> ReceivedMessages() const;
  size_t ReceivedCount() const;
  // Waits until count messages have arrived since the last clear; the limit is real time (in virtual
  // time the clock stands still while nobody sleeps). False when they did not come in time.
  bool WaitForReceived(size_t count, int timeoutMs) const;
  void ClearReceived();
  std::vector<Record> Sent() const;  // answers, echoes, commands and clock bytes, as they went out
  bool WaitForSent(size_t count, int timeoutMs) const;
  // Messages addressed to the device that it refused, each with the reason (a wrong checksum, a data
  // byte above 7F, a TI single on a classic model...). Cleared with the received records.
  std::vector<std::string> Refusals() const;
  // Answers and echoes waiting for their time.
  size_t Pending() const;
  // Connection probes received since the start or the last Reset: a new connection carries messages.
  size_t ProbesSeen() const;

  // ---- Commands: messages from the device, at its ID, after the clock bytes if any. Real time: the
  // simulator's thread sends them next (WaitForSent tells when they have gone); virtual time: they go
  // out on the calling thread before the call returns. A parameter or control change, and a program
  // change notified, are also done to the device, as when its own controls send them.
  void SendParameterChange(int page, int part, int param, int value);
  void SendControlChange(int channel, int controller, int value);  // channel 0..15
  void SendProgramChangeNotification(int part, int program);       // 72 pp 21 nn
  void SendPartSelect(int part);                                   // 72 40 7B nn classic, 72 40 1D nn TI
  bool SendSingleDump(int bank, int program);                      // false: the device has no such single
  bool SendMultiDump(int bank, int program);
  void SendGlobalDump();
  void SendRaw(const Message& message);
  // Waits (real time, at most timeoutMs) until every command given so far has gone out.
  bool WaitForCommands(int timeoutMs) const;

  // ---- Virtual time
  // Sends, on the calling thread, whatever is due now. Real time: does nothing (the thread sends).
  void DeliverDue();
  // Called at every sleep on the virtual clock, after what was due went out (not under any lock).
  void SetPollObserver(std::function<void(uint32_t ms)> observer);

  // ---- Observation
  // Called with every message as it arrives, connection probes too, on the receiving thread.
  void SetReceiveTap(std::function<void(const Message& message)> tap);
  // Called with a line for each thing the device did or refused ("virus-sim: ..."); none by default.
  void SetLog(std::function<void(const std::string& line)> log);

 private:
  struct Outgoing {
    Message bytes;
    uint64_t dueMs = 0;
    uint64_t duePoll = 0;  // virtual time: the poll count it waits for
    int clockBytes = 0;    // F8 bytes ahead of it
    bool command = false;
  };

  uint64_t Now() const;
  void OnReceive(const Message& message);
  void QueueCommand(Message message, bool applyToDevice);
  std::vector<Message> Misbehave(const Message& answer, const Behaviour& b) const;
  bool TakeDue(Outgoing& out, uint64_t* waitMs);
  void SendDue();
  void Transmit(const Outgoing& item);
  void Run();
  void OnSleep(uint32_t ms);
  static void SleepHook(void* user, uint32_t ms);
  void Log(const std::string& line);

  std::unique_ptr<SimPorts> mPorts;
  Options mOptions;
  platform::VirtualClock* mVirtual;

  mutable std::mutex mStateLock;  // guards mDevice, mBehaviour, mReceived, mRefusals, mSent, mQueue, mPolls, mProbes, mCommandsWaiting, mStop
  mutable std::condition_variable mChanged;  // a record, an item to send, or the stop
  VirusDevice mDevice;
  Behaviour mBehaviour;
  std::vector<Record> mReceived;
  std::vector<std::string> mRefusals;
  std::vector<Record> mSent;
  std::deque<Outgoing> mQueue;
  uint64_t mPolls = 0;
  size_t mProbes = 0;
  size_t mCommandsWaiting = 0;
  bool mStop = false;

  std::mutex mSendLock;      // one message at a time on the device's MIDI out, in queue order
  std::mutex mCallbackLock;  // guards the three functions below
  std::function<void(uint32_t)> mPollObserver;
  std::function<void(const Message&)> mTap;
  std::function<void(const std::string&)> mLog;

  uint64_t mHookId = 0;  // virtual time: this simulator in the sleep-hook registry
  std::thread mThread;   // real time only
};

}  // namespace virussim
