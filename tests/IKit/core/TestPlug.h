#pragma once
// A minimal plug-in for the framework tests: it counts the change handlers and host notifications,
// keeps what its MIDI entry points received, and opens up the byte-forming sends.
#include <string>
#include <vector>

#include "IKitBase.h"

class TestPlug : public IKitBase {
 public:
  explicit TestPlug(int nParams = 0, int nHostVisible = 0, const char* channelIO = "2-2")
      : IKitBase(nParams, channelIO, 0, "Test", "", "Maker", 0x1050E, IKitFourCC("tEst"), IKitFourCC("Mkr1"),
                 128, true, true, true, kAPIAU) {
    initialize(nHostVisible, nParams, channelIO, 0, "Test", "", "Maker", 0x1050E, IKitFourCC("tEst"),
               IKitFourCC("Mkr1"), 128, true, true, true);
  }

  void OnParamChange(int idx) override {
    IKitMutexLock lock(mMutex);  // handlers take the plug lock again (nested)
    changes.push_back(idx);
    lockHeldInHandler = mMutex.HeldByCaller();
  }
  void OnParamChange2(int idx) override {
    IKitMutexLock lock(mMutex);
    changes2.push_back(idx);
  }
  void InformHostOfParamChange(int idx, double normalized) override { informed.push_back(idx); }

  void ProcessMidiMsg(IMidiMsg* msg, bool fromPort) override {
    midi.push_back(*msg);
    midiFromPort.push_back(fromPort);
  }
  void ProcessSysEx(ISysEx* msg, bool fromPort) override {
    sysex.emplace_back(msg->mData, msg->mData + msg->mSize);
    sysexFromPort.push_back(fromPort);
  }

  using IKitBase::SendMidiMsgToPort;
  using IKitBase::SendMidiSysex2ToPort;
  using IKitBase::SendMidiSysexToPort;
  using IKitBase::SendPatchSysexToPort;

  std::vector<int> changes, changes2, informed;
  bool lockHeldInHandler = false;
  std::vector<IMidiMsg> midi;
  std::vector<bool> midiFromPort;
  std::vector<std::vector<uint8>> sysex;
  std::vector<bool> sysexFromPort;
};
