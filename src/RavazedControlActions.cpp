// Control actions to device messages: a new parameter value becomes one control change or one SysEx
// message for the synthesizer, sent on the plug-in's own output port unless it came from the
// synthesizer itself.
#include <Poco/Thread.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ControlAction.h"
#include "IControl.h"
#include "IParam.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageSenderProtocol.h"
#include "Ravazed.h"
#include "RavazedDispatchSupport.h"

using namespace RavazedParam;

namespace {

// Without an output port these parameters change silently: they are the ones that choose the
// synthesizer and the ports in the first place.
bool SilentWithoutPort(int idx) {
  return idx == kVirusModel || idx == kDeviceID || idx == kDeviceOutSelection || idx == kDeviceInSelection ||
         idx == kMultiSettings;
}

void Show(ITextControl* display, const std::string& text) {
  if (display) display->SetTextFromPlug(text);
}

}  // namespace

bool Ravazed::forceParamSendHere() const {
  // Only the arrangement push re-sends parameters, and it runs on the transfer thread.
  return mForceParamSend.load() && mMidiManager && Poco::Thread::current() == &mMidiManager->mTransferThread;
}

void Ravazed::processControlAction(ControlAction* action, int idx, double value) {
  static const int kTISendType = RavazedSymbol("kTISendType");
  static const int kTIRvbMode = RavazedSymbol("kTIRvbMode");
  if (!action || idx < 0 || idx >= NParams()) return;
  IKitMutexLock lock(mMutex);

  const int type = action->mActionType;
  const int v = TruncatedInt(value);
  if (!forceParamSendHere()) {
    // An unchanged continuous value is neither shown nor sent again (a knob drag).
    if ((type == kCCContinuous || type == kSysExContinuous) && action->mLastValue.load() == static_cast<double>(v))
      return;
    if (!mMidiOutputReady) {
      if (!SilentWithoutPort(idx)) Show(mStatusLine1, "Set MIDI I/O First!");
      return;
    }
  }
  action->mLastValue = static_cast<double>(v);

  IParam* param = GetParam(idx);
  if (mLinkActive) param->mValue = std::max(param->mMin, std::min(param->mMax, value));  // a linked parameter
  if (!mApplyingPluginValue) {
    const std::vector<IControl*> controls = action->mControls;  // a control may change the list
    for (IControl* c : controls) c->SetValueFromPlug(param->GetNormalized());
  }

  // The message: at the TI address on a TI model, where the control has one.
  const bool tiAddress = action->mTIAddress && mVirusModel.load() >= VirusProtocol::kFirstTIModel;
  const int ccNumber = tiAddress ? action->mCCNumberTI : action->mCCNumber;
  const SysExMessageList& messages = tiAddress ? action->mSysExMessagesTI : action->mSysExMessages;
  IMidiMsg cc;
  bool isCC = false;
  VirusProtocol::SysExBytes sysex;
  switch (type) {
    case kCCMenu:
    case kCCContinuous:
    case kCCButton: {
      if (ccNumber < 0 || ccNumber > 127) break;
      int data;
      if (type == kCCButton) {
        // The description's on and off numbers count as on (127) unless they are 0.
        data = (value != 0.0 ? action->mCCOnValue : action->mCCOffValue) != 0 ? 127 : 0;
      } else {
        data = VirusProtocol::dataByte(InPartBlock(idx, kTISendType) ? v + 1 : v);
      }
      const int part = std::clamp(action->mPart, 0, 15);
      const int channel = std::clamp(GetParam(kPartMidiChannel + part)->Int(), 0, 15);
      cc = IMidiMsg(0, static_cast<uint8>(0xB0 | channel), static_cast<uint8>(ccNumber),
                    static_cast<uint8>(data));
      isCC = true;
      break;
    }
    case kSysExMenu:
    case kSysExButton:
    case kSysExContinuous: {
      // The templates are numbered from the parameter's minimum: template 0 carries the minimum
      // (a knob of 16..112 sends template v - 16).
      const int entry = v - static_cast<int>(std::lround(param->mMin));
      if (entry < 0 || static_cast<size_t>(entry) >= messages.size()) break;  // no template
      SysExTemplate m = messages.message(static_cast<size_t>(entry));
      if (m.size() > static_cast<size_t>(kSysExValueIndex)) {
        if (type == kSysExButton) {
          // The two-state message of page 71, number 7A (the filter and vocoder links) reads 2 for
          // "on", in every part.
          if (m[kSysExPageIndex] == 0x71 && m[kSysExParamIndex] == 0x7A && m[kSysExValueIndex] == 0x01)
            m[kSysExValueIndex] = 0x02;
        } else if (InPartBlock(idx, kTIRvbMode)) {
          m[kSysExValueIndex] = v + 1;
        }
      }
      if (mDeviceId >= 0 && m.size() > static_cast<size_t>(kSysExDeviceIdIndex)) m[kSysExDeviceIdIndex] = mDeviceId;
      sysex.reserve(m.size() + 2);
      sysex.push_back(VirusProtocol::kSysExStart);
      for (int b : m) sysex.push_back(static_cast<unsigned char>(b & 0xFF));
      sysex.push_back(VirusProtocol::kSysExEnd);
      VirusProtocol::limitDataBytes(sysex);
      break;
    }
    default:
      return;  // kNoMidi and unknown types send nothing
  }
  if (!isCC && sysex.empty()) return;
  Show(mStatusLine3, isCC ? "CC|" + std::to_string(ccNumber) : std::string("SysEx"));

  // The send rule: a change that came from the device is not echoed, and a value from the device's
  // own MIDI goes back only while device messages are passed through (kMIDIDestination 2).
  if (mChangeFromDevice) return;
  const MIDIMessageManager* manager = mMidiManager.get();
  const bool send =
      !manager || !manager->mValueFromHardware.load() || !mNoDeviceThru.load() || manager->mMidiSource.load() != 0;
  if (!send) return;
  if (isCC) {
    sendMidiMsgAndLog(&cc);
    return;
  }
  if (GetParam(kDeviceOutSelection)->Int() == 0) {
    Show(mStatusLine1, "Set MIDI I/O First!");
    return;
  }
  SendMidiSysex(sysex.data(), static_cast<int>(sysex.size()));
}
