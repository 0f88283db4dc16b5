#pragma once
// What the simulator's tests share: device messages written out byte by byte, and the editor's side
// of the in-process ports (an output object opened on the device's MIDI in, an input object on its
// MIDI out that keeps everything, clock bytes too).
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "InProcessMidiBackend.h"
#include "VirusSim.h"
#include "WaitUntil.h"

namespace simtest {

using Message = std::vector<unsigned char>;

inline Message Request(int id, int command, int bank, int program) {
  return {0xF0, 0x00, 0x20, 0x33, 0x01, static_cast<unsigned char>(id), static_cast<unsigned char>(command),
          static_cast<unsigned char>(bank), static_cast<unsigned char>(program), 0xF7};
}
inline Message GlobalRequest(int id) { return {0xF0, 0x00, 0x20, 0x33, 0x01, static_cast<unsigned char>(id), 0x35, 0xF7}; }
inline Message Param(int id, int page, int part, int param, int value) {
  return {0xF0, 0x00, 0x20, 0x33, 0x01, static_cast<unsigned char>(id), static_cast<unsigned char>(page),
          static_cast<unsigned char>(part), static_cast<unsigned char>(param), static_cast<unsigned char>(value), 0xF7};
}

// Sum of wire bytes 5..last, modulo 128.
inline unsigned char Sum(const Message& m, size_t last) {
  unsigned s = 0;
  for (size_t i = 5; i <= last; ++i) s += m[i];
  return static_cast<unsigned char>(s & 0x7F);
}

// True when every checksum of the dump stands where the device's layouts put it.
inline bool ChecksumsHold(const Message& m) {
  if (m.size() == 524) return m[265] == Sum(m, 264) && m[522] == Sum(m, 521);
  return m.size() == 267 && m[265] == Sum(m, 264);
}

// A dump with fresh checksums, from a template the device sent, re-addressed.
inline Message Readdressed(Message m, int id, int command, int bank, int program) {
  m[5] = static_cast<unsigned char>(id);
  m[6] = static_cast<unsigned char>(command);
  m[7] = static_cast<unsigned char>(bank);
  m[8] = static_cast<unsigned char>(program);
  m[265] = Sum(m, 264);
  if (m.size() == 524) m[522] = Sum(m, 521);
  return m;
}

inline std::string NameOf(const Message& m, size_t first) { return std::string(m.begin() + first, m.begin() + first + 10); }

// The editor's side of the ports.
class EditorPorts {
 public:
  EditorPorts(platform::InProcessMidiBackend& backend, const virussim::VirusSim& sim)
      : mOut(backend.CreateOut("editor out")), mIn(backend.CreateIn("editor in", 100)) {
    mIn->IgnoreTypes(false, false, false);
    mIn->SetCallback(&EditorPorts::Callback, this);
    Open(*mOut, sim.InPortName());
    Open(*mIn, sim.OutPortName());
  }
  ~EditorPorts() { mIn.reset(); }

  void Send(const Message& m) {
    mSender = std::this_thread::get_id();
    mOut->SendMessage(m);
    mSender = std::thread::id();
  }
  std::vector<Message> Got() {
    std::lock_guard<std::mutex> lock(mLock);
    return mGot;
  }
  bool WaitFor(size_t count, int timeoutMs = static_cast<int>(testsupport::kHungAfter.count())) {
    std::unique_lock<std::mutex> lock(mLock);
    return mArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mGot.size() >= count; });
  }
  // Threads that delivered, and whether any delivery came inside Send, on the sending thread.
  std::vector<std::thread::id> Threads() {
    std::lock_guard<std::mutex> lock(mLock);
    return mThreads;
  }
  bool DeliveredInsideSend() const { return mDeliveredInsideSend; }
  // Runs on every delivery, on the delivering thread (before the message is kept).
  std::function<void(const Message&)> onMessage;

 private:
  template <typename Port>
  static void Open(Port& port, const std::string& name) {
    for (unsigned i = 0; i < port.GetPortCount(); ++i) {
      if (port.GetPortName(i) == name) return port.OpenPort(i, name);
    }
    ADD_FAILURE() << "no port " << name;
  }
  static void Callback(double, std::vector<unsigned char>* message, void* user) {
    auto* self = static_cast<EditorPorts*>(user);
    if (self->mSender.load() == std::this_thread::get_id()) self->mDeliveredInsideSend = true;
    if (self->onMessage) self->onMessage(*message);
    {
      std::lock_guard<std::mutex> lock(self->mLock);
      self->mGot.push_back(*message);
      self->mThreads.push_back(std::this_thread::get_id());
    }
    self->mArrived.notify_all();
  }

  std::unique_ptr<platform::MidiOutPort> mOut;
  std::unique_ptr<platform::MidiInPort> mIn;
  std::mutex mLock;
  std::condition_variable mArrived;
  std::vector<Message> mGot;
  std::vector<std::thread::id> mThreads;
  std::atomic<std::thread::id> mSender{};  // the thread inside Send, if any
  std::atomic<bool> mDeliveredInsideSend{false};
};

}  // namespace simtest
