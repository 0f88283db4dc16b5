// The plug-in object's two MIDI input entries: the filters, the activity LEDs of incoming SysEx,
// and the hand-over to the device-communication manager. They ignore everything until start-up has
// finished and from the start of teardown on.
#include <algorithm>

#include "Clock.h"
#include "ControlAction.h"
#include "ControlLayer.h"
#include "IGraphics.h"
#include "IParam.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerInput.h"
#include "MIDIMessageSenderProtocol.h"
#include "Ravazed.h"

namespace {
constexpr int kSysExFilter = 6;  // the SysEx entry of both input filters
}  // namespace

int FirstPartOnChannel(Ravazed& plug, int channel) {
  for (int part = 0; part < InputParam::kParts; ++part)
    if (plug.GetParam(RavazedParam::kPartMidiChannel + part)->Int() == channel) return part;
  return -1;
}

void LightPartLed(Ravazed& plug, int part) {
  if (part < 0 || part >= InputParam::kParts) return;
  IGraphics* gui = plug.GetGUI();
  if (!gui || plug.mMidiLedLit[static_cast<size_t>(part)]) return;
  gui->SetParameterFromPlug(InputParam::kMIDILed + part, 1.0, false);
  plug.mMidiLedLit[static_cast<size_t>(part)] = 1;
  plug.mMidiLedLitTime[static_cast<size_t>(part)] = static_cast<int>(GetTickCount());
}

void Ravazed::ProcessMidiMsg(IMidiMsg* msg, bool fromPort) {
  if (!mPanelReady || !msg || !mMidiManager) return;
  if (mMidiPaused || mOutputBlocked || msg->StatusMsg() <= 0) return;
  if (fromPort) {
    mMidiManager->ProcessMidiMsgFromDevice(msg);
  } else {
    mMidiManager->ProcessMidiMsgFromDAW(msg, std::max(FirstPartOnChannel(*this, msg->Channel()), 0));
  }
}

void Ravazed::ProcessSysEx(ISysEx* msg, bool fromPort) {
  if (!mPanelReady || !msg || !mMidiManager) return;
  if (mStateRecalled) return;
  if ((fromPort ? mHwFilterBlocked : mDawFilterBlocked)[kSysExFilter]) return;
  const unsigned char* data = msg->mData;
  const int size = data ? msg->mSize : 0;

  // The part LED of a message of the synthesizer: byte 9 of a part select (8 is 7B), else byte 7
  // of a message of 9 to 13 bytes.
  if (mLedsFollowInput && GetGUI() && size >= 3 && data[1] == 0x00 && data[2] == 0x20) {
    int part = -1;
    if (size == VirusProtocol::kParameterChangeSize && data[8] == VirusProtocol::kParamPartSelectClassic) {
      part = data[9];
    } else if (size >= 9 && size <= 13) {
      part = data[7];
    }
    LightPartLed(*this, part);
  }

  mMidiManager->ProcessSysEx(msg, fromPort);

  {
    IKitMutexLock lock(mMutex);
    if (mMiniMixerLayer) mMiniMixerLayer->setControlsDirty();
    // Every change from the panel after a message of the device is sent again, even when it
    // returns a control to the value it had before a dump moved it.
    // Under the plug lock, which orders these stores with the control actions' reads.
    for (int idx = 0; idx < NParams(); ++idx) {
      ControlAction* action = GetParam(idx)->mControlAction;
      if (action && action->mLastValue.load(std::memory_order_relaxed) != -1.0)
        action->mLastValue.store(-1.0, std::memory_order_relaxed);
    }
  }
  if (mMidiManager->mReplyComplete) mReplyReceived = true;
}
