// The plug-in's own ports over a real JACK server: a small plug-in opens its ports by name and its
// sends and its ProcessSysEx / ProcessMidiMsg see the device's messages whole.
#include <atomic>

#include "IKitBase.h"
#include "JackTestSupport.h"

namespace {

using jacktest::Dump;
using jacktest::Message;
using jacktest::VirtualDevice;

// Keeps what reaches the plug-in's MIDI entry points; sends as the host wrapper does.
class LoopbackPlug : public IKitBase {
 public:
  LoopbackPlug()
      : IKitBase(0, "2-2", 0, "Ravazed", "Ravazed Editor", "Duzidiri", 0x00010500, 0x52767A64, 0x447A6472, 128, true,
                 true, true, kAPIAU) {}
  // The input callback runs on JACK's thread until the input object is gone: close it before the
  // inbox goes.
  ~LoopbackPlug() override { mMidiIn.reset(); }

  void ProcessMidiMsg(IMidiMsg* msg, bool fromPort) override {
    Keep({msg->mStatus, msg->mData1, msg->mData2}, fromPort);
  }
  void ProcessSysEx(ISysEx* msg, bool fromPort) override {
    Keep(Message(msg->mData, msg->mData + msg->mSize), fromPort);
  }
  jacktest::Inbox& Received() { return mInbox; }
  bool SendMidiMsg(IMidiMsg* msg) override { return SendMidiMsgToPort(msg); }
  bool SendMidiSysex(const uint8* data, int len) override { return SendMidiSysexToPort(data, len); }
  bool SendMidiSysex2(std::vector<uint8> bytes) override { return SendMidiSysex2ToPort(bytes); }

  bool AllFromPort() const { return mAllFromPort; }

 private:
  void Keep(const Message& m, bool fromPort) {
    if (!fromPort) mAllFromPort = false;
    mInbox.Add(m);
  }
  jacktest::Inbox mInbox;
  std::atomic<bool> mAllFromPort{true};
};

int PositionOf(const std::vector<std::string>& list, const std::string& name) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == name) return static_cast<int>(i);
  }
  return -1;
}

class JackIKitBase : public jacktest::JackTest {
 protected:
  void SetUp() override {
    jacktest::JackTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    platform::SetMidiBackend(nullptr);  // the system backend, on JACK through RAVAZED_MIDI_API
    device = &Device();                 // exists before the plug-in lists the ports
  }
  VirtualDevice* device = nullptr;
};

TEST_F(JackIKitBase, SendsReachTheDeviceThroughThePortOpenedByName) {
  LoopbackPlug plug;
  const std::vector<std::string>& names = plug.getExternalMIDIOutNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names[0], "Reset MIDI Device");
  const int position = PositionOf(names, device->InPortName());
  ASSERT_GT(position, 0) << "device port not listed";

  int index = 1;
  EXPECT_EQ(plug.setExternalMIDIOut(index, device->InPortName().c_str()), position);
  EXPECT_EQ(index, position);
  ASSERT_TRUE(jacktest::WaitForConnection([&](const Message& m) { plug.SendMidiSysex2(m); }, device->Received()));

  const Message classic = Dump(267, 5), ti = Dump(524, 6);
  const uint8 body[] = {0x00, 0x20, 0x33, 0x01, 0x10};
  IMidiMsg program(0, 0xC0, 0x05, 0x00);
  EXPECT_TRUE(plug.SendMidiSysex(classic.data(), static_cast<int>(classic.size())));
  EXPECT_TRUE(plug.SendMidiSysex(body, 5));
  EXPECT_TRUE(plug.SendMidiSysex2(ti));
  EXPECT_TRUE(plug.SendMidiMsg(&program));
  EXPECT_TRUE(plug.SendMidiSysex2({0xFA}));
  EXPECT_EQ(device->WaitFor(5), (std::vector<Message>{classic, {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0xF7}, ti,
                                                      {0xC0, 0x05}, {0xFA}}));
}

TEST_F(JackIKitBase, DeviceDumpsReachProcessSysExWholeAndClockIsFiltered) {
  LoopbackPlug plug;
  const std::vector<std::string>& names = plug.getExternalMIDIInNames();
  const int position = PositionOf(names, device->OutPortName());
  ASSERT_GT(position, 0) << "device port not listed";
  int index = 1;
  ASSERT_EQ(plug.setExternalMIDIIn(index, device->OutPortName().c_str()), position);
  ASSERT_TRUE(jacktest::WaitForConnection([&](const Message& m) { device->Send(m); }, plug.Received()));

  const Message classic = Dump(267, 7), ti = Dump(524, 8);
  for (const Message& m : {Message{0xF8}, classic, Message{0xFE}, Message{0x92, 0x3C, 0x64}, Message{0xF8}, ti,
                           Message{0xC0, 0x05}}) {
    device->Send(m);
  }
  // Short messages come as {status, data 1, data 2}, 0 where the message has no byte.
  EXPECT_EQ(plug.Received().WaitFor(4), (std::vector<Message>{classic, {0x92, 0x3C, 0x64}, ti, {0xC0, 0x05, 0x00}}));
  EXPECT_TRUE(plug.AllFromPort());
}

}  // namespace
