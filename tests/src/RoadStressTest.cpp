// Panel changes on one thread while other threads apply device changes, pass host messages through
// to the device and run the audio callback: every panel change reaches the wire exactly once, in
// order, and nothing the device changed is echoed. The test script also runs it in the
// ThreadSanitizer build (tools/sanitizers/tsan.supp names the GUI's lock-free fields).
#include <gtest/gtest.h>

#include "IGraphics.h"
#include "RoadTestSupport.h"

namespace {

using namespace RavazedParam;
using roadtest::Bytes;
using roadtest::Road;
using roadtest::Sx;

TEST(RoadStress, EveryPanelChangeReachesTheWireExactlyOnce) {
  Road r;
  r.Start();
  Ravazed& plug = *r.plug;
  MIDIMessageManager& manager = *plug.mMidiManager;
  r.InstallTransport();
  r.Param(kOverrideTempo)->mValue = 2;  // no tempo messages
  plug.mLedsFollowInput = false;        // the panel's sends light LEDs, the audio callback puts them out
  plug.mMidiQueueMode = true;           // pass-through waits in the queue for the audio callback
  plug.mQueueDelay = 512;
  const roadtest::TestPanel& panel = r.panel;

  constexpr int kChanges = 1200;
  std::vector<Bytes> expected;
  for (int i = 0; i < kChanges; ++i) {
    const unsigned char v = static_cast<unsigned char>(1 + i % 100);
    expected.push_back(i % 2 == 0 ? Bytes{0xB5, 0x4A, v} : Sx({0x00, 0x20, 0x33, 0x01, 0x00, 0x70, 0x00, 0x1F, v}));
  }

  std::atomic<bool> done{false};
  std::atomic<int> passedOn{0};
  std::thread device([&] {
    // The device's own messages, applied as the device input applies them: its flags set under the
    // plug lock for the duration of the change.
    for (int n = 0; !done; ++n) {
      {
        IKitMutexLock lock(plug.mMutex);
        manager.mValueFromHardware = true;
        manager.mMidiSource = 0;
        plug.SetParameterFromGUI2(panel.ccMenu, r.Param(panel.ccMenu)->GetNormalized(n % 6));
        plug.SetParameterFromGUI2(panel.ccButton, n % 2);
        manager.mValueFromHardware = false;
        manager.mMidiSource = 1;
      }
      r.FromDevice(panel.seMenu, n % 4);
      std::this_thread::yield();
    }
  });
  std::thread host([&] {
    for (int n = 0; !done && n < 128 * 128; ++n) {  // numbered without repeats
      IMidiMsg m(0, 0xB9, static_cast<uint8>((n / 128) % 128), static_cast<uint8>(n % 128));
      plug.MIDIOutRoutingSwitch(&m);
      passedOn = n + 1;
      std::this_thread::yield();
    }
  });
  std::thread render([&] {
    while (!done) {
      r.Render(512);
      r.env.clock.Advance(11);  // a block of 512 frames at 48 kHz: the LEDs go out again
      std::this_thread::yield();
    }
  });

  // The panel's thread also redraws the panel now and then, as the GUI's timer does.
  IGraphics* gui = plug.GetGUI();
  for (int i = 0; i < kChanges; ++i) {
    r.Turn(i % 2 == 0 ? panel.ccKnob : panel.seKnob, 1 + i % 100);
    IRECT dirty;
    if (i % 100 == 0 && gui->IsDirty(&dirty)) gui->Draw(&dirty);
  }
  while (passedOn == 0) std::this_thread::yield();  // on a busy machine the host thread may start late
  done = true;
  device.join();
  host.join();
  render.join();
  for (int i = 0; i < 4; ++i) r.Render(512);  // what still waits in the queue

  std::vector<Bytes> panelSent;
  int lastPassedOn = -1;
  bool passedInOrder = true;
  int passedCount = 0;
  for (const Bytes& m : r.Sent()) {
    if (m.size() == 3 && m[0] == 0xB9) {
      const int n = m[1] * 128 + m[2];
      passedInOrder = passedInOrder && n > lastPassedOn;
      lastPassedOn = n;
      ++passedCount;
    } else if (m.size() == 3 && (m[0] & 0xF0) == 0xB0 && m[1] != 0x4A) {
      ADD_FAILURE() << "a device change was echoed: controller " << int(m[1]);
    } else if (m.size() == 11 && m[6] == 0x72) {
      ADD_FAILURE() << "a device change was echoed: SysEx parameter " << int(m[8]);
    } else {
      panelSent.push_back(m);
    }
  }
  EXPECT_EQ(panelSent, expected);
  EXPECT_TRUE(passedInOrder) << "a passed-on message came twice or out of order";
  EXPECT_GT(passedCount, 0);
  EXPECT_LE(passedCount, passedOn.load());
}

}  // namespace
