#include "RtMidiInPort.h"

#include <algorithm>

#include "PlatformLog.h"
#include "RtMidiErrorScope.h"
#include "RtMidiPortCalls.h"

namespace platform {

RtMidiInPort::RtMidiInPort(std::unique_ptr<RtMidiIn> in, unsigned queueSizeLimit)
    : mIn(std::move(in)), mQueueLimit(std::max(1u, queueSizeLimit)) {
  mIn->setErrorCallback(&RtMidiErrorScope::Report, nullptr);
  // The library always calls our own callback; what it delivers is taken only while a port is open.
  RtMidiCall("MIDI input: set callback", [&] { mIn->setCallback(&RtMidiInPort::DriverCallback, this); });
  mThread = std::thread([this] { Deliver(); });
}

RtMidiInPort::~RtMidiInPort() {
  {
    std::lock_guard<std::mutex> lock(mLock);
    // Deleting the library's object closes its port and ends its threads: no DriverCallback after.
    RtMidiRelease(mIn, "MIDI input");
  }
  {
    std::lock_guard<std::mutex> lock(mQueueLock);
    mStop = true;
    mQueue.clear();
  }
  mQueueChanged.notify_all();
  // A callback in flight finishes first. A callback that deletes its own port object cannot wait
  // for itself: its thread ends on its own once the callback returns.
  if (OnDeliveryThread()) {
    mThread.detach();
  } else if (mThread.joinable()) {
    mThread.join();
  }
}

void RtMidiInPort::DriverCallback(double timeStamp, std::vector<unsigned char>* message, void* self) {
  auto* port = static_cast<RtMidiInPort*>(self);
  if (!port || !message || message->empty() || !port->mHasCallback.load()) return;
  {
    std::lock_guard<std::mutex> lock(port->mQueueLock);
    if (port->mStop || !port->mAccepting) return;
    if (port->mQueue.size() >= port->mQueueLimit) {
      ++port->mDropped;  // logged by the delivery thread, not on the MIDI system's thread
    } else {
      port->mQueue.push_back(Pending{timeStamp, *message, port->mGeneration});
    }
  }
  port->mQueueChanged.notify_one();
}

void RtMidiInPort::Deliver() {
  for (;;) {
    Pending next;
    bool haveMessage = false;
    size_t dropped = 0;
    {
      std::unique_lock<std::mutex> lock(mQueueLock);
      mQueueChanged.wait(lock, [&] { return mStop || !mQueue.empty() || mDropped > 0; });
      if (mStop) return;
      std::swap(dropped, mDropped);
      if (!mQueue.empty()) {
        next = std::move(mQueue.front());
        mQueue.pop_front();
        haveMessage = true;
      }
    }
    if (dropped > 0) {
      Log("MIDI input: the input queue was full (%zu messages waiting); %zu message(s) dropped", mQueueLimit,
          dropped);
    }
    if (!haveMessage) continue;
    std::lock_guard<std::mutex> delivery(mDeliveryLock);
    bool current;
    {
      std::lock_guard<std::mutex> lock(mQueueLock);
      // A close or a callback change since it was queued threw it away.
      current = !mStop && next.generation == mGeneration;
    }
    if (current && mCallback) mCallback(next.timeStamp, &next.bytes, mUserData);
  }
}

void RtMidiInPort::DropQueuedAndWait() {
  {
    std::lock_guard<std::mutex> lock(mQueueLock);
    mQueue.clear();
    ++mGeneration;
  }
  if (OnDeliveryThread()) return;
  std::lock_guard<std::mutex> waitForCallback(mDeliveryLock);
}

unsigned RtMidiInPort::GetPortCount() {
  return RtMidiPortCount(*mIn, "MIDI input");
}

std::string RtMidiInPort::GetPortName(unsigned portNumber) {
  return RtMidiPortName(*mIn, "MIDI input", portNumber);
}

void RtMidiInPort::OpenPort(unsigned portNumber, const std::string& portName) {
  std::lock_guard<std::mutex> lock(mLock);
  {
    std::lock_guard<std::mutex> queue(mQueueLock);
    mAccepting = true;
  }
  try {
    RtMidiOpenPort(*mIn, "MIDI input", portNumber, portName);
  } catch (...) {
    if (!mIn->isPortOpen()) {
      std::lock_guard<std::mutex> queue(mQueueLock);
      mAccepting = false;
    }
    throw;
  }
}

void RtMidiInPort::ClosePort() {
  {
    std::lock_guard<std::mutex> queue(mQueueLock);
    mAccepting = false;
    mQueue.clear();
    ++mGeneration;
  }
  std::lock_guard<std::mutex> lock(mLock);
  RtMidiClosePort(*mIn, "MIDI input");
}

bool RtMidiInPort::IsPortOpen() const { return mIn->isPortOpen(); }

void RtMidiInPort::SetCallback(MidiInputCallback callback, void* userData) {
  mHasCallback = false;
  // On the delivery thread (the callback replacing itself) mDeliveryLock is held here already.
  DropQueuedAndWait();
  std::unique_lock<std::mutex> delivery(mDeliveryLock, std::defer_lock);
  if (!OnDeliveryThread()) delivery.lock();
  mCallback = callback;
  mUserData = userData;
  mHasCallback = callback != nullptr;
}

void RtMidiInPort::IgnoreTypes(bool midiSysex, bool midiTime, bool midiSense) {
  std::lock_guard<std::mutex> lock(mLock);
  RtMidiCall("MIDI input: filter", [&] { mIn->ignoreTypes(midiSysex, midiTime, midiSense); });
}

std::string RtMidiInPort::ApiName() const { return RtMidi::getApiDisplayName(mIn->getCurrentApi()); }

}  // namespace platform
