#pragma once
// Shared pieces of the tests that send real MIDI through a JACK server: the simulated synthesizer on
// virtual JACK ports, and the check whether a server runs. tools/run-tests.sh starts a
// server and sets RAVAZED_REQUIRE_JACK=1, so there the tests fail instead of skipping without one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "MidiPorts.h"
#include "SystemMidiBackend.h"
#include "ScopedEnv.h"
#include "VirusSim.h"
#include "WaitUntil.h"

namespace jacktest {

using Message = std::vector<unsigned char>;

using testsupport::ScopedEnv;

// The limit of a wait for what the server and the other threads do, in milliseconds.
constexpr int kHung = static_cast<int>(testsupport::kHungAfter.count());

inline bool JackRequired() {
  const char* v = std::getenv("RAVAZED_REQUIRE_JACK");
  return v && std::string(v) == "1";
}

// Empty when a JACK server answers, else why not. Asked once per process.
inline std::string JackUnavailableReason() {
  static const std::string reason = [] {
    try {
      platform::SystemMidiBackend(platform::MidiApi::Jack).CreateOut("Ravazed JACK probe");
      return std::string();
    } catch (const platform::MidiPortError& e) {
      return std::string(e.what());
    }
  }();
  return reason;
}

// A name no other test process uses, for the virtual device's JACK client.
inline std::string UniqueClientName(const char* base) {
  static int counter = 0;
  return std::string(base) + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// Sent until it arrives when a connection was just made: JACK applies a new connection some cycles
// after it was asked for (later under load), and what is sent before is lost. A non-commercial SysEx
// that neither the device nor the plug-in sends; the simulator and the inboxes keep it out of their lists.
inline const Message& ConnectionProbe() { return virussim::ConnectionProbe(); }

// What one receiver got, in order, without the connection probes.
class Inbox {
 public:
  void Add(const Message& m) {
    std::lock_guard<std::mutex> lock(mLock);
    if (m == ConnectionProbe()) {
      mProbeSeen = true;
    } else {
      mMessages.push_back(m);
    }
    mArrived.notify_all();
  }
  // Waits (real time, at most timeoutMs) until count messages have arrived; returns them all. By
  // default as long as a server that has not hung may take on a busy machine.
  std::vector<Message> WaitFor(size_t count, int timeoutMs = kHung) {
    std::unique_lock<std::mutex> lock(mLock);
    mArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mMessages.size() >= count; });
    return mMessages;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mLock);
    mMessages.clear();
    mProbeSeen = false;
  }
  // Forgets that a probe came (what arrived stays), to learn whether the next connection carries.
  void ForgetProbe() {
    std::lock_guard<std::mutex> lock(mLock);
    mProbeSeen = false;
  }
  bool WaitForProbe(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mLock);
    return mArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mProbeSeen; });
  }
  static void Callback(double, std::vector<unsigned char>* message, void* user) {
    static_cast<Inbox*>(user)->Add(*message);
  }

 private:
  std::mutex mLock;
  std::condition_variable mArrived;
  std::vector<Message> mMessages;
  bool mProbeSeen = false;
};

// Sends the probe every 20 ms until the receiving inbox has it; false when it never came.
template <typename Send>
bool WaitForConnection(Send send, Inbox& receiver) {
  const auto end = std::chrono::steady_clock::now() + testsupport::kHungAfter;
  while (std::chrono::steady_clock::now() < end) {
    send(ConnectionProbe());
    if (receiver.WaitForProbe(20)) return true;
  }
  return false;
}

// Does act, and again every everyMs, until done() holds: for what must cross a new connection, which
// JACK carries some cycles after it was made (later under load). False when it never did.
template <typename Act, typename Done>
bool RepeatUntil(Act act, Done done, int everyMs = 20) {
  auto next = std::chrono::steady_clock::now();
  return testsupport::WaitUntil([&] {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= next) {
      act();
      next = std::chrono::steady_clock::now() + std::chrono::milliseconds(everyMs);
    }
    return false;
  });
}

// The synthesizer: the project's simulated Zizadi Virus on two virtual JACK ports, "Device In" receives
// what the plug-in sends, "Device Out" sends to the plug-in; on the system clock. Everything arriving
// is kept, clock and sensing included; Sim() answers requests at its ID and misbehaves on demand.
class VirtualDevice {
 public:
  VirtualDevice() : mClient(UniqueClientName("VirusLoop")) {
    std::string error;
    auto ports = virussim::SystemSimPorts::Open(platform::MidiApi::Jack, mClient, &error);
    if (!ports) throw std::runtime_error("the simulated synthesizer cannot open its JACK ports: " + error);
    mSim = std::make_unique<virussim::VirusSim>(std::move(ports));
    mSim->SetReceiveTap([this](const Message& m) { mInbox.Add(m); });
    mSpareIn = platform::SystemMidiBackend(platform::MidiApi::Jack).CreateIn(mClient + " spare", 1000);
    mSpareIn->IgnoreTypes(false, false, false);
    mSpareIn->SetCallback(&Inbox::Callback, &mSpareInbox);
    mSpareIn->OpenVirtualPort("Spare In");
  }

  // The full JACK names, as the plug-in's port lists show them.
  std::string InPortName() const { return mSim->InPortName(); }
  std::string OutPortName() const { return mSim->OutPortName(); }
  // A second destination, e.g. another synthesizer on the system.
  std::string SparePortName() const { return mClient + " spare:Spare In"; }

  // Sends from the device's MIDI out (through the simulator's thread, in order).
  void Send(const Message& m) { mSim->SendRaw(m); }
  Inbox& Received() { return mInbox; }
  Inbox& SpareReceived() { return mSpareInbox; }
  std::vector<Message> WaitFor(size_t count, int timeoutMs = kHung) { return mInbox.WaitFor(count, timeoutMs); }
  virussim::VirusSim& Sim() { return *mSim; }

 private:
  std::string mClient;
  Inbox mInbox;
  Inbox mSpareInbox;
  std::unique_ptr<platform::MidiInPort> mSpareIn;
  std::unique_ptr<virussim::VirusSim> mSim;
};

// The device of this test process, made on first use and kept until the process ends, so that the
// tests do not wait for its clients to come and go. It is closed at exit, since a client left open by a
// process that ended stalls the test script's synchronous server for seconds per cycle until the
// server notices.
inline VirtualDevice& SharedDevice() {
  static VirtualDevice device;
  return device;
}

// Base for the fixtures: every port object on JACK, skip or fail without a server. The JACK tests of
// all test processes take turns (a file lock per server): JACK numbers the ports of all clients in
// one list, and the library opens a port by number, so clients coming and going in parallel tests
// would move the numbers between listing a port and opening it.
class JackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    const std::string lockPath = "/tmp/ravazed-jack-tests-" + std::string(server ? server : "default") + ".lock";
    mLockFd = open(lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (mLockFd >= 0) flock(mLockFd, LOCK_EX);
    const std::string why = JackUnavailableReason();
    if (!why.empty()) {
      if (JackRequired()) FAIL() << "RAVAZED_REQUIRE_JACK=1 but no JACK server answers: " << why;
      GTEST_SKIP() << "no JACK server: " << why;
    }
    SharedDevice().Sim().Reset();
    SharedDevice().Received().Clear();
    SharedDevice().SpareReceived().Clear();
  }
  VirtualDevice& Device() { return SharedDevice(); }
  void TearDown() override {
    if (mLockFd >= 0) close(mLockFd);  // also releases the lock
    mLockFd = -1;
  }
  ScopedEnv mApi{"RAVAZED_MIDI_API", "jack"};
  int mLockFd = -1;
};

// A Zizadi Virus dump of the given size: F0 00 20 33 01 <device id> ... F7, data bytes below 80.
inline Message Dump(size_t size, unsigned char seed) {
  Message m(size);
  for (size_t i = 0; i < size; ++i) m[i] = static_cast<unsigned char>((i * 7 + seed) & 0x7F);
  const unsigned char head[] = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10};
  std::copy(std::begin(head), std::end(head), m.begin());
  m.back() = 0xF7;
  return m;
}

// A library record holds the dump as the synth sent it: the library keeps singles in the long form,
// the dump's bytes up to its end mark first.
template <typename Record>
bool RecordHolds(const Record& record, const Message& dump) {
  return !dump.empty() && record.size() >= dump.size() && std::equal(dump.begin(), dump.end() - 1, record.begin());
}

// Position of name in a port object's list, or -1.
template <typename Port>
int FindPort(Port& port, const std::string& name) {
  const unsigned n = port.GetPortCount();
  for (unsigned i = 0; i < n; ++i) {
    if (port.GetPortName(i) == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace jacktest
