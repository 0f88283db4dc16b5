#pragma once
// Shared pieces of the tests that send real MIDI through a JACK server: a device played by virtual
// RtMidi ports made by the test, and the check whether a server runs. tools/run-tests.sh starts a
// server and sets RAVAZED_REQUIRE_JACK=1, so there the tests fail instead of skipping without one.
#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "MidiPorts.h"
#include "RtMidiBackend.h"

namespace jacktest {

using Message = std::vector<unsigned char>;

// Sets an environment variable for the life of a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : mName(name) {
    if (const char* old = std::getenv(name)) mOld = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (mOld) {
      setenv(mName.c_str(), mOld->c_str(), 1);
    } else {
      unsetenv(mName.c_str());
    }
  }

 private:
  std::string mName;
  std::optional<std::string> mOld;
};

inline bool JackRequired() {
  const char* v = std::getenv("RAVAZED_REQUIRE_JACK");
  return v && std::string(v) == "1";
}

// Empty when a JACK server answers, else why not.
inline std::string JackUnavailableReason() {
  try {
    platform::RtMidiBackend(platform::MidiApi::Jack).CreateOut("Ravazed JACK probe");
    return "";
  } catch (const platform::MidiPortError& e) {
    return e.what();
  }
}

// A name no other test process uses, for the virtual device's JACK client.
inline std::string UniqueClientName(const char* base) {
  static int counter = 0;
  return std::string(base) + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// Base for the fixtures: every port object on JACK, skip or fail without a server.
class JackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = JackUnavailableReason();
    if (!why.empty()) {
      if (JackRequired()) FAIL() << "RAVAZED_REQUIRE_JACK=1 but no JACK server answers: " << why;
      GTEST_SKIP() << "no JACK server: " << why;
    }
  }
  ScopedEnv mApi{"RAVAZED_MIDI_API", "jack"};
};

// The synthesizer, played by two virtual JACK ports: "Device In" receives what the plug-in sends,
// "Device Out" sends to the plug-in. Everything arriving is kept, clock and sensing included.
class VirtualDevice {
 public:
  VirtualDevice()
      : mClient(UniqueClientName("VirusLoop")),
        mIn(RtMidi::UNIX_JACK, mClient + " in"),
        mOut(RtMidi::UNIX_JACK, mClient + " out") {
    mIn.ignoreTypes(false, false, false);
    mIn.setCallback(&VirtualDevice::Callback, this);
    mIn.openVirtualPort("Device In");
    mOut.openVirtualPort("Device Out");
  }

  // The full JACK names, as the plug-in's port lists show them.
  std::string InPortName() const { return mClient + " in:Device In"; }
  std::string OutPortName() const { return mClient + " out:Device Out"; }

  void Send(const Message& m) { mOut.sendMessage(&m); }

  // Waits (real time, at most timeoutMs) until count messages have arrived; returns them all.
  std::vector<Message> WaitFor(size_t count, int timeoutMs = 2000) {
    std::unique_lock<std::mutex> lock(mLock);
    mArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mReceived.size() >= count; });
    return mReceived;
  }

 private:
  static void Callback(double, std::vector<unsigned char>* message, void* user) {
    auto* self = static_cast<VirtualDevice*>(user);
    std::lock_guard<std::mutex> lock(self->mLock);
    self->mReceived.push_back(*message);
    self->mArrived.notify_all();
  }

  std::string mClient;
  RtMidiIn mIn;
  RtMidiOut mOut;
  std::mutex mLock;
  std::condition_variable mArrived;
  std::vector<Message> mReceived;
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
