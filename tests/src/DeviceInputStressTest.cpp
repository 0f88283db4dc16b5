// Device to panel under load: the simulated synthesizer sends parameter changes, control changes and
// dumps from its own thread while the host's MIDI passes through, the librarian's captures are
// armed and its banks replaced as a rescan does, and the panel changes on its own thread. Nothing
// crashes, every panel change reaches the device exactly once and in order, and nothing the device
// sent is echoed. Run it in the ThreadSanitizer build too (tools/sanitizers/tsan.supp).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DeviceInputTestSupport.h"
#include "PatchLibrarian.h"
#include "VirusSim.h"
#include "WaitUntil.h"

namespace {

using namespace inputtest;

TEST(DeviceInputStress, DeviceHostPanelAndLibraryAtOnce) {
  DeviceInput r;
  virussim::VirusSim sim(std::make_unique<virussim::InProcessSimPorts>(r.env.midi, "Stress In", "Stress Out"));
  r.Start("Stress In", "Stress Out");
  Ravazed& plug = *r.plug;
  plug.mLedsFollowInput = true;
  sim.ClearReceived();
  int buttonRow = -1;
  for (int row = 1; row <= 16; ++row)
    if (plug.getCCButton(row, 49)) buttonRow = row;
  ASSERT_GT(buttonRow, 0);

  // The library as a rescan leaves it: new banks under the plug lock, the old ones freed.
  const auto rescan = [&] {
    IKitMutexLock lock(plug.mMutex);
    plug.mLibrarian->clearLists();
    r.AddSingleBanks(2);
  };
  rescan();

  std::atomic<bool> done{false};
  std::atomic<int> deviceRounds{0};
  std::thread device([&] {
    for (int n = 0; !done; ++n, ++deviceRounds) {
      sim.SendParameterChange(0x72, 3, 0x2B, n % 4);       // the reverb mode menu
      sim.SendControlChange(buttonRow - 1, 49, n % 2 ? 127 : 0);  // the sync button
      if (n % 16 == 0) sim.SendSingleDump(0, n % 16);
      sim.WaitForCommands(1000);
    }
  });
  std::atomic<int> hostSent{0};
  std::thread host([&] {
    for (int n = 0; !done && n < 128 * 128; ++n) {  // numbered without repeats, on no part's controls
      IMidiMsg m(0, 0xB9, static_cast<uint8_t>((n / 128) % 128), static_cast<uint8_t>(n % 128));
      plug.ProcessMidiMsg(&m, false);
      hostSent = n + 1;
      std::this_thread::yield();
    }
  });
  std::thread library([&] {
    for (int n = 0; !done; ++n) {
      plug.SetLibrarianRequestActive(n % 3 != 0);  // a capture, or the editor's dump path
      if (n % 4 == 0) rescan();
      std::this_thread::yield();
    }
  });

  // At least this many panel changes, and on until the device has sent a good many messages. On a
  // loaded machine the device's thread may hardly have had a turn by then: the further changes
  // come at a slower pace, so that it gets one, until it has or the test is taken as hung.
  constexpr int kChanges = 3000;
  std::vector<Bytes> expected;
  const auto limit = std::chrono::steady_clock::now() + testsupport::kHungAfter;
  for (int i = 0; i < kChanges || (deviceRounds < 200 && std::chrono::steady_clock::now() < limit); ++i) {
    const uint8_t v = static_cast<uint8_t>(1 + i % 100);
    r.Turn(r.panel.ccKnob, v);
    expected.push_back({0xB5, 0x4A, v});
    if (i >= kChanges) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  done = true;
  device.join();
  host.join();
  library.join();
  EXPECT_TRUE(sim.WaitForCommands(int(testsupport::kHungAfter.count()))) << "the device's messages never went out";

  std::vector<Bytes> panel;
  int lastHost = -1, hostCount = 0;
  bool hostInOrder = true;
  for (const Bytes& m : sim.ReceivedMessages()) {
    if (m.size() == 3 && m[0] == 0xB9 && m[1] != 0x4A) {
      const int n = m[1] * 128 + m[2];
      hostInOrder = hostInOrder && n > lastHost;
      lastHost = n;
      ++hostCount;
    } else if (m.size() == 3 && m[0] == 0xB5 && m[1] == 0x4A) {
      panel.push_back(m);
    } else {
      ADD_FAILURE() << "echoed to the device: a message of " << m.size() << " bytes starting " << int(m[0]);
    }
  }
  EXPECT_GE(deviceRounds.load(), 200);
  EXPECT_EQ(panel, expected);
  EXPECT_TRUE(hostInOrder);
  EXPECT_GT(hostCount, 0);
  EXPECT_LE(hostCount, hostSent.load());
}

}  // namespace
