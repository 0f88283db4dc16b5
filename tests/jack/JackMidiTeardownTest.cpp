// Ports on JACK opened, used and closed 500 times (every second close deletes the port object) while
// another client keeps the server's cycle busy, so that closes and deletes meet cycles in flight. Nothing the process thread
// reads may be freed before JACK has stopped calling it (the sanitizer builds report it), and every
// message sent before a close arrives whole or not at all, and never twice.
#include <jack/jack.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "JackTestSupport.h"

namespace {

using jacktest::FindPort;
using jacktest::Message;

constexpr int kCycles = 500;
constexpr int kConfirmEvery = 25;  // these rounds wait until messages have come through

// A client whose process callback spins for 2 ms of every 5.3 ms cycle.
class BusyClient {
 public:
  BusyClient() {
    mClient = jack_client_open(jacktest::UniqueClientName("Busy cycle").c_str(), JackNoStartServer, nullptr);
    if (!mClient) return;
    jack_set_process_callback(mClient, &BusyClient::Process, nullptr);
    if (jack_activate(mClient) != 0) {
      jack_client_close(mClient);
      mClient = nullptr;
    }
  }
  ~BusyClient() {
    if (!mClient) return;
    jack_deactivate(mClient);
    jack_client_close(mClient);
  }
  bool Running() const { return mClient != nullptr; }

 private:
  static int Process(jack_nframes_t, void*) {
    timespec start{}, now{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    do {
      clock_gettime(CLOCK_MONOTONIC, &now);
    } while ((now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) < 2000000L);
    return 0;
  }
  jack_client_t* mClient = nullptr;
};

// Non-commercial SysEx carrying a number in four 7-bit bytes; every fourth is 524 bytes long, as a
// TI dump, with bytes made from the number, so a torn or mixed message shows.
Message Tagged(uint32_t n) {
  Message m(n % 4 == 0 ? 524 : 8);
  m[0] = 0xF0;
  m[1] = 0x7D;
  m[2] = 0x03;
  for (int i = 0; i < 4; ++i) m[3 + i] = static_cast<unsigned char>((n >> (7 * i)) & 0x7F);
  for (size_t i = 7; i + 1 < m.size(); ++i) m[i] = static_cast<unsigned char>((n * 13 + i) & 0x7F);
  m.back() = 0xF7;
  return m;
}

// The number of a whole tagged message; -1 for anything else.
long TagOf(const Message& m) {
  if (m.size() < 8 || m[0] != 0xF0 || m[1] != 0x7D || m[2] != 0x03) return -1;
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= static_cast<uint32_t>(m[3 + i]) << (7 * i);
  return Tagged(n) == m ? static_cast<long>(n) : -1;
}

// Waits (at most 30 s) until the messages numbered from to to - 1 have all arrived.
bool ArrivedAll(jacktest::Inbox& inbox, uint32_t from, uint32_t to) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const std::vector<Message> got = inbox.WaitFor(0, 0);
    std::set<long> tags;
    for (const Message& m : got) tags.insert(TagOf(m));
    bool all = true;
    for (uint32_t n = from; n < to; ++n) all = all && tags.count(n) > 0;
    if (all) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    inbox.WaitFor(got.size() + 1, 20);
  }
}

// A server whose cycle has stalled (on a starved machine a cycle of the synchronous server can wait
// seconds for a client that is leaving) refuses to activate a client until its cycles run again. An
// open it refuses that way is tried again after a pause, a few times in a test: the rounds test our
// teardown, not the server's pace.
constexpr int kActivationRefusalsAllowed = 5;

template <typename Port>
void OpenPort(Port& port, unsigned number, const char* name, int& refusals) {
  for (;;) {
    try {
      port.OpenPort(number, name);
      return;
    } catch (const platform::MidiPortError& e) {
      if (std::string(e.what()).find("could not activate") == std::string::npos ||
          ++refusals > kActivationRefusalsAllowed) {
        throw;
      }
      std::fprintf(stderr, "the JACK server refused an activation (%s); trying again\n", e.what());
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }
}

class JackMidiTeardown : public jacktest::JackTest {
 protected:
  void SetUp() override {
    jacktest::JackTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    platform::SetMidiBackend(nullptr);
    busy = std::make_unique<BusyClient>();
    ASSERT_TRUE(busy->Running());
  }
  void TearDown() override {
    busy.reset();
    jacktest::JackTest::TearDown();
  }
  // Each port object serves two rounds: the first ends with a close, the second with the object
  // deleted, at once or after a moment in which cycles run.
  template <typename Port, typename Make>
  static void StartRound(std::unique_ptr<Port>& port, int round, Make make) {
    if (round % 2 == 0) port = make();
  }
  template <typename Port>
  static void EndRound(std::unique_ptr<Port>& port, int round) {
    if (round % 2 == 0) {
      port->ClosePort();
      return;
    }
    if (round % 4 == 3) std::this_thread::sleep_for(std::chrono::milliseconds(round % 7));
    port.reset();
  }
  std::unique_ptr<BusyClient> busy;
};

TEST_F(JackMidiTeardown, AnOutputPortOpenedSentToAndClosed500Times) {
  jacktest::VirtualDevice& device = Device();
  jacktest::Inbox& inbox = device.Received();
  uint32_t sent = 0;
  std::vector<uint32_t> confirmed;  // sent in rounds that waited for them to arrive
  std::unique_ptr<platform::MidiOutPort> out;
  int refusals = 0;
  for (int round = 0; round < kCycles; ++round) {
    StartRound(out, round, [] { return platform::GetMidiBackend().CreateOut("RtMidi Output Client"); });
    const int port = FindPort(*out, device.InPortName());
    ASSERT_GE(port, 0) << "device port not listed";
    OpenPort(*out, static_cast<unsigned>(port), "RtMidi Output", refusals);
    const bool confirm = round % kConfirmEvery == 0;
    if (confirm) {
      inbox.ForgetProbe();
      ASSERT_TRUE(jacktest::WaitForConnection([&](const Message& m) { out->SendMessage(m); }, inbox)) << round;
    }
    for (int k = 0; k < 4; ++k) {
      if (confirm) confirmed.push_back(sent);
      out->SendMessage(Tagged(sent++));
    }
    if (confirm) {
      ASSERT_TRUE(ArrivedAll(inbox, sent - 4, sent)) << "round " << round << ": what was sent did not arrive";
    }
    EndRound(out, round);
  }

  std::set<long> seen;
  size_t bad = 0, twice = 0;
  for (const Message& m : inbox.WaitFor(0, 0)) {
    const long tag = TagOf(m);
    if (tag < 0 || tag >= static_cast<long>(sent)) {
      ++bad;
    } else if (!seen.insert(tag).second) {
      ++twice;
    }
  }
  EXPECT_EQ(bad, 0u) << "messages arrived torn, mixed or made up";
  EXPECT_EQ(twice, 0u) << "messages arrived twice";
  for (uint32_t n : confirmed) EXPECT_TRUE(seen.count(n)) << n;
}

// What one input port object of the stress test got.
struct Round {
  static void Callback(double, std::vector<unsigned char>* message, void* user) {
    auto* self = static_cast<Round*>(user);
    std::lock_guard<std::mutex> lock(self->lock);
    self->got.push_back(*message);
    self->changed.notify_all();
  }
  bool WaitForAny(int timeoutMs) {
    std::unique_lock<std::mutex> l(lock);
    return changed.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return !got.empty(); });
  }
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Message> got;
};

TEST_F(JackMidiTeardown, AnInputPortReceivingAStreamOpenedAndClosed500Times) {
  jacktest::VirtualDevice& device = Device();
  // The device sends about one message a millisecond, several per cycle, until the rounds are over
  // (or a failure ends the test).
  struct Stream {
    explicit Stream(jacktest::VirtualDevice& device)
        : thread([this, &device] {
            for (uint32_t n = 0; !stop; ++n) {
              device.Send(Tagged(n));
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
          }) {}
    ~Stream() {
      stop = true;
      thread.join();
    }
    std::atomic<bool> stop{false};
    std::thread thread;
  };
  std::deque<Round> rounds;  // outlive the port objects that call into them
  Stream stream(device);
  std::unique_ptr<platform::MidiInPort> in;
  int refusals = 0;
  for (int round = 0; round < kCycles && !HasFatalFailure(); ++round) {
    Round& r = rounds.emplace_back();
    StartRound(in, round, [] { return platform::GetMidiBackend().CreateIn("RtMidi Input Client", 100); });
    in->SetCallback(&Round::Callback, &r);
    in->IgnoreTypes(false, true, true);
    const int port = FindPort(*in, device.OutPortName());
    ASSERT_GE(port, 0) << "device port not listed";
    OpenPort(*in, static_cast<unsigned>(port), "RtMidi Input", refusals);
    if (round % kConfirmEvery == 0) {
      EXPECT_TRUE(r.WaitForAny(30000)) << "round " << round << " received nothing";
    }
    EndRound(in, round);
  }
  in.reset();

  // In the order of the rounds, each round's messages in arrival order: one rising series of whole
  // messages (a round's port is closed before the next round opens one, so none can come twice).
  long last = -1;
  size_t bad = 0, outOfOrder = 0, total = 0;
  for (Round& r : rounds) {
    std::lock_guard<std::mutex> lock(r.lock);  // the port object is gone; this only orders the reads
    for (const Message& m : r.got) {
      ++total;
      const long tag = TagOf(m);
      if (tag < 0) {
        ++bad;
      } else if (tag <= last) {
        ++outOfOrder;
      } else {
        last = tag;
      }
    }
  }
  EXPECT_EQ(bad, 0u) << "messages arrived torn, mixed or made up";
  EXPECT_EQ(outOfOrder, 0u) << "messages arrived twice or out of order";
  EXPECT_GT(total, 0u);
}

}  // namespace
