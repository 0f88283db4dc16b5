#include "VirusSim.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

namespace virussim {

const Message& ConnectionProbe() {
  // Never destroyed: the MIDI system's threads compare what arrives with it until the process is
  // gone, also while the exit handlers run.
  static const Message* const probe = new Message{0xF0, 0x7D, 0x01, 0xF7};
  return *probe;
}

namespace {

// The simulators that listen to a virtual clock's sleeps. The clock keeps a plain function and a
// pointer; it gets the simulator's number, which a hook looks up here, so a hook that runs while the
// simulator goes away finds nothing instead of a freed object.
struct HookRegistry {
  std::mutex lock;                 // guards the three below
  std::condition_variable idle;    // a hook call ended
  std::map<uint64_t, VirusSim*> sims;
  std::map<uint64_t, int> calls;   // hook calls in flight per simulator
  uint64_t next = 1;
};

HookRegistry& Registry() {
  static HookRegistry registry;
  return registry;
}

// The simulator whose due messages this thread is sending now: a sleep inside the editor's input
// callback must not start a second delivery in the middle of the first.
thread_local const VirusSim* tDelivering = nullptr;

std::string Summary(const Message& m) {
  std::string s;
  char b[4];
  for (size_t i = 0; i < m.size() && i < 9; ++i) {
    std::snprintf(b, sizeof b, "%02X ", m[i]);
    s += b;
  }
  return s + "(" + std::to_string(m.size()) + " bytes)";
}

Message ParameterChange(int id, int page, int part, int param, int value) {
  return {0xF0, 0x00, 0x20, 0x33, 0x01, static_cast<unsigned char>(id & 0x7F), static_cast<unsigned char>(page & 0x7F),
          static_cast<unsigned char>(part & 0x7F), static_cast<unsigned char>(param & 0x7F),
          static_cast<unsigned char>(value & 0x7F), 0xF7};
}

bool IsChannelMessage(const Message& m) { return !m.empty() && m[0] >= 0x80 && m[0] < 0xF0; }

}  // namespace

VirusSim::VirusSim(std::unique_ptr<SimPorts> ports, Options options)
    : mPorts(std::move(ports)),
      mOptions(options),
      mVirtual(options.virtualClock),
      mDevice(options.model, options.deviceId) {
  if (mVirtual) {
    HookRegistry& r = Registry();
    {
      std::lock_guard<std::mutex> lock(r.lock);
      mHookId = r.next++;
      r.sims[mHookId] = this;
    }
    mVirtual->SetOnSleep(&VirusSim::SleepHook, reinterpret_cast<void*>(static_cast<uintptr_t>(mHookId)));
  } else {
    mThread = std::thread([this] { Run(); });
  }
  mPorts->Start([this](const Message& m) { OnReceive(m); });
}

VirusSim::~VirusSim() {
  mPorts->Stop();
  {
    std::lock_guard<std::mutex> lock(mStateLock);
    mStop = true;
    mQueue.clear();
    mCommandsWaiting = 0;
  }
  mChanged.notify_all();
  if (mThread.joinable()) mThread.join();
  if (mVirtual) {
    // The clock keeps the hook; with this simulator gone from the registry it does nothing.
    HookRegistry& r = Registry();
    std::unique_lock<std::mutex> lock(r.lock);
    r.sims.erase(mHookId);
    r.idle.wait(lock, [&] { return r.calls.count(mHookId) == 0; });
  }
}

uint64_t VirusSim::Now() const { return mVirtual ? mVirtual->NowMs() : platform::GetClock().NowMs(); }

// ---- The device ---------------------------------------------------------------------------------

int VirusSim::Model() const {
  std::lock_guard<std::mutex> lock(mStateLock);
  return mDevice.Model();
}

bool VirusSim::SetModel(int model) {
  std::lock_guard<std::mutex> lock(mStateLock);
  return mDevice.SetModel(model);
}

int VirusSim::DeviceId() const {
  std::lock_guard<std::mutex> lock(mStateLock);
  return mDevice.DeviceId();
}

bool VirusSim::SetDeviceId(int id) {
  std::lock_guard<std::mutex> lock(mStateLock);
  return mDevice.SetDeviceId(id);
}

void VirusSim::Reset() {
  std::lock_guard<std::mutex> lock(mStateLock);
  mDevice = VirusDevice(mOptions.model, mOptions.deviceId);
  mBehaviour = Behaviour();
  mReceived.clear();
  mRefusals.clear();
  mSent.clear();
  mQueue.clear();
  mCommandsWaiting = 0;
  mProbes = 0;
}

void VirusSim::SetBehaviour(const Behaviour& behaviour) {
  std::lock_guard<std::mutex> lock(mStateLock);
  mBehaviour = behaviour;
}

Behaviour VirusSim::GetBehaviour() const {
  std::lock_guard<std::mutex> lock(mStateLock);
  return mBehaviour;
}

// ---- Records ------------------------------------------------------------------------------------

std::vector<VirusSim::Record> VirusSim::Received() const {
  std::lock_guard<std::mutex> lock(mStateLock);
  return mReceived;
}

std::vector<Message> VirusSim::ReceivedMessages() const {
  std::lock_guard<std::mutex> lock(mStateLock);
  std::vector<Message> out;
  for (const Record& r : mReceived) out.push_back(r.bytes);
  return out;
}

size_t VirusSim::ReceivedCount() const {
  std::lock_guard<std::mutex> lock(mStateLock);
  return mReceived.size();
}

bool VirusSim::WaitForReceived(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mStateLock);
  return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mReceived.size() >= count; });
}

void VirusSim::ClearReceived() {
  std::lock_guard<std::mutex> lock(mStateLock);
  mReceived.clear();
  mRefusals.clear();
}

std::vector<VirusSim::Record> VirusSim::Sent() const {
  std::lock_guard<std::mutex> lock(mStateLock);
  return mSent;
}

bool VirusSim::WaitForSent(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mStateLock);
  return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mSent.size() >= count; });
}

std::vector<std::string> VirusSim::Refusals() const {
  std::lock_guard<std::mutex> lock(mStateLock);
  return mRefusals;
}

size_t VirusSim::Pending() const {
  std::lock_guard<std::mutex> lock(mStateLock);
  return mQueue.size();
}

size_t VirusSim::ProbesSeen() const {
  std::lock_guard<std::mutex> lock(mStateLock);
  return mProbes;
}

// ---- Receiving and answering ----------------------------------------------------------------------

void VirusSim::OnReceive(const Message& message) {
  std::function<void(const Message&)> tap;
  {
    std::lock_guard<std::mutex> lock(mCallbackLock);
    tap = mTap;
  }
  if (tap) tap(message);
  if (message == ConnectionProbe()) {
    std::lock_guard<std::mutex> lock(mStateLock);
    ++mProbes;
    return;
  }

  VirusDevice::Outcome outcome;
  {
    std::lock_guard<std::mutex> lock(mStateLock);
    const uint64_t now = Now();
    mReceived.push_back({now, message});
    const Behaviour b = mBehaviour;
    outcome = mDevice.Receive(message, b.omni);
    if (outcome.refused) mRefusals.push_back(Summary(message) + ": " + outcome.note);
    if (b.echoChannel && IsChannelMessage(message)) mQueue.push_back({message, now, mPolls, b.clockBytes});
    if (b.answer) {
      const bool realTime = mVirtual == nullptr;
      Outgoing item;
      item.dueMs = now + static_cast<uint64_t>(std::max(0, b.delayMs)) +
                   (realTime ? static_cast<uint64_t>(std::max(0, b.afterPolls)) * std::max(0, b.pollMs) : 0);
      item.duePoll = realTime ? 0 : mPolls + static_cast<uint64_t>(std::max(0, b.afterPolls));
      item.clockBytes = b.clockBytes;
      for (const Message& answer : outcome.answers) {
        for (int copy = 0; copy < b.copies; ++copy) {
          for (Message& m : Misbehave(answer, b)) {
            item.bytes = std::move(m);
            mQueue.push_back(item);
          }
        }
      }
    }
  }
  mChanged.notify_all();
  if (!outcome.note.empty()) Log(outcome.note);
}

// Called under the state lock.
std::vector<Message> VirusSim::Misbehave(const Message& answer, const Behaviour& b) const {
  Message a = answer;
  const bool tiSingle = a.size() == wire::kTISingleSize;
  if (b.answerId >= 0) a[wire::kDeviceId] = static_cast<unsigned char>(b.answerId & 0x7F);
  // Dump commands 10, 11, 12 become 14, 15, 16, which the device never sends.
  if (b.garbage == Behaviour::Garbage::WrongCommand) a[wire::kCommand] ^= 0x04;
  // Each checksum over the bytes as they go out (checksum 2 over a wrong checksum 1 too), then off by one.
  const int off = b.wrongChecksum ? 1 : 0;
  a[wire::kChecksum] = static_cast<unsigned char>((DeviceChecksum(a, wire::kChecksum - 1) + off) & 0x7F);
  if (tiSingle) a[wire::kTIChecksum2] = static_cast<unsigned char>((DeviceChecksum(a, wire::kTIChecksum2 - 1) + off) & 0x7F);
  if (b.truncateTo >= 2 && a.size() > static_cast<size_t>(b.truncateTo)) {
    a.resize(static_cast<size_t>(b.truncateTo));
    a.back() = 0xF7;
  }
  std::vector<Message> out;
  if (b.garbage == Behaviour::Garbage::ElevenByteFirst) {
    // The filter cutoff of the part the answer is for, as the device sends it when its knob turns.
    const bool editBuffer = answer[wire::kCommand] == wire::kSingleDump && answer[wire::kBank] == 0;
    const int part = editBuffer ? answer[wire::kProgram] : 0;
    const int id = b.answerId >= 0 ? b.answerId : mDevice.DeviceId();
    out.push_back(ParameterChange(id, wire::kPageA, part, 0x28, std::max(0, mDevice.EditBufferValue(part, wire::kPageA, 0x28))));
  }
  out.push_back(std::move(a));
  return out;
}

// Takes the first message in the queue whose time has come; otherwise sets *waitMs (when given) to the
// time until the earliest one (0 when the queue is empty). Called under the state lock.
bool VirusSim::TakeDue(Outgoing& out, uint64_t* waitMs) {
  const uint64_t now = Now();
  uint64_t wait = 0;
  for (auto it = mQueue.begin(); it != mQueue.end(); ++it) {
    if (it->dueMs <= now && it->duePoll <= mPolls) {
      out = std::move(*it);
      mQueue.erase(it);
      return true;
    }
    const uint64_t left = it->dueMs > now ? it->dueMs - now : 1;
    if (wait == 0 || left < wait) wait = left;
  }
  if (waitMs) *waitMs = wait;
  return false;
}

// Called with the send lock held and the state lock free: the editor's input callback runs inside.
void VirusSim::Transmit(const Outgoing& item) {
  for (int i = 0; i < item.clockBytes; ++i) {
    mPorts->Send({0xF8});
    std::lock_guard<std::mutex> lock(mStateLock);
    mSent.push_back({Now(), {0xF8}});
  }
  mPorts->Send(item.bytes);
  {
    std::lock_guard<std::mutex> lock(mStateLock);
    mSent.push_back({Now(), item.bytes});
    if (item.command && mCommandsWaiting > 0) --mCommandsWaiting;
  }
  mChanged.notify_all();
}

void VirusSim::Run() {
  std::unique_lock<std::mutex> lock(mStateLock);
  while (!mStop) {
    Outgoing item;
    uint64_t waitMs = 0;
    if (TakeDue(item, &waitMs)) {
      lock.unlock();
      {
        std::lock_guard<std::mutex> send(mSendLock);
        Transmit(item);
      }
      lock.lock();
    } else if (mQueue.empty()) {
      mChanged.wait(lock);
    } else {
      // The replaceable clock may not be the system's: look again at least every 20 ms.
      mChanged.wait_for(lock, std::chrono::milliseconds(std::min<uint64_t>(waitMs, 20)));
    }
  }
}

void VirusSim::DeliverDue() {
  if (!mVirtual || tDelivering == this) return;
  // A sleeping thread may hold locks the editor's input path takes: it never waits here. The thread
  // that is delivering takes whatever is due, this message too.
  std::unique_lock<std::mutex> send(mSendLock, std::try_to_lock);
  if (send.owns_lock()) SendDue();
}

// Virtual time: sends what is due, in queue order, with the send lock held.
void VirusSim::SendDue() {
  tDelivering = this;
  Outgoing item;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mStateLock);
      if (mStop || !TakeDue(item, nullptr)) break;
    }
    Transmit(item);
  }
  tDelivering = nullptr;
}

void VirusSim::SleepHook(void* user, uint32_t ms) {
  const uint64_t id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(user));
  HookRegistry& r = Registry();
  VirusSim* sim = nullptr;
  {
    std::lock_guard<std::mutex> lock(r.lock);
    auto it = r.sims.find(id);
    if (it == r.sims.end()) return;
    sim = it->second;
    ++r.calls[id];
  }
  sim->OnSleep(ms);
  {
    std::lock_guard<std::mutex> lock(r.lock);
    if (--r.calls[id] == 0) r.calls.erase(id);
  }
  r.idle.notify_all();
}

void VirusSim::OnSleep(uint32_t ms) {
  {
    std::lock_guard<std::mutex> lock(mStateLock);
    ++mPolls;
  }
  DeliverDue();
  std::function<void(uint32_t)> observer;
  {
    std::lock_guard<std::mutex> lock(mCallbackLock);
    observer = mPollObserver;
  }
  if (observer) observer(ms);
}

// ---- Commands -----------------------------------------------------------------------------------

void VirusSim::QueueCommand(Message message, bool applyToDevice) {
  std::string note;
  {
    std::lock_guard<std::mutex> lock(mStateLock);
    // What the device's own knobs and buttons send, it has done itself.
    if (applyToDevice) note = mDevice.Receive(message).note;
    mQueue.push_back({std::move(message), Now(), mPolls, mBehaviour.clockBytes, true});
    ++mCommandsWaiting;
  }
  mChanged.notify_all();
  if (!note.empty()) Log(note);
  // Virtual time: out before the command returns, waiting for a sleeping thread that is delivering just
  // now; inside a delivery on this thread, the delivery takes it.
  if (mVirtual && tDelivering != this) {
    std::lock_guard<std::mutex> send(mSendLock);
    SendDue();
  }
}

void VirusSim::SendParameterChange(int page, int part, int param, int value) {
  QueueCommand(ParameterChange(DeviceId(), page, part, param, value), true);
}

void VirusSim::SendControlChange(int channel, int controller, int value) {
  QueueCommand({static_cast<unsigned char>(0xB0 | (channel & 0x0F)), static_cast<unsigned char>(controller & 0x7F),
                static_cast<unsigned char>(value & 0x7F)},
               true);
}

void VirusSim::SendProgramChangeNotification(int part, int program) {
  {
    std::lock_guard<std::mutex> lock(mStateLock);
    mDevice.PlayProgram(part, program);
  }
  QueueCommand(ParameterChange(DeviceId(), wire::kPageMulti, part, wire::kParamProgramChanged, program), false);
}

void VirusSim::SendPartSelect(int part) {
  const int param = WithDevice([](VirusDevice& d) { return d.IsTI(); }) ? wire::kParamPartSelectTI
                                                                          : wire::kParamPartSelectClassic;
  QueueCommand(ParameterChange(DeviceId(), wire::kPageMulti, 0x40, param, part), false);
}

bool VirusSim::SendSingleDump(int bank, int program) {
  Message m = WithDevice([&](VirusDevice& d) { return d.SingleDump(bank, program); });
  if (m.empty()) return false;
  QueueCommand(std::move(m), false);
  return true;
}

bool VirusSim::SendMultiDump(int bank, int program) {
  Message m = WithDevice([&](VirusDevice& d) { return d.MultiDump(bank, program); });
  if (m.empty()) return false;
  QueueCommand(std::move(m), false);
  return true;
}

void VirusSim::SendGlobalDump() {
  QueueCommand(WithDevice([](VirusDevice& d) { return d.GlobalDump(); }), false);
}

void VirusSim::SendRaw(const Message& message) {
  if (!message.empty()) QueueCommand(message, false);
}

bool VirusSim::WaitForCommands(int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mStateLock);
  return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return mCommandsWaiting == 0; });
}

// ---- Observation --------------------------------------------------------------------------------

void VirusSim::SetPollObserver(std::function<void(uint32_t)> observer) {
  std::lock_guard<std::mutex> lock(mCallbackLock);
  mPollObserver = std::move(observer);
}

void VirusSim::SetReceiveTap(std::function<void(const Message&)> tap) {
  std::lock_guard<std::mutex> lock(mCallbackLock);
  mTap = std::move(tap);
}

void VirusSim::SetLog(std::function<void(const std::string&)> log) {
  std::lock_guard<std::mutex> lock(mCallbackLock);
  mLog = std::move(log);
}

void VirusSim::Log(const std::string& line) {
  std::function<void(const std::string&)> log;
  {
    std::lock_guard<std::mutex> lock(mCallbackLock);
    log = mLog;
  }
  if (log) log("virus-sim: " + line);
}

}  // namespace virussim
