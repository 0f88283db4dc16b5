// Incoming channel messages: control changes from the device move the panel's controls through the
// CC lookup tables and pass on to the output when device data goes through; from the host, bound
// control changes act as panel changes, program changes call up library records or device programs,
// and the rest passes on to the device.
#include <algorithm>
#include <functional>

#include "Clock.h"
#include "IControl.h"
#include "IParam.h"
#include "LibrarianViewControl.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerInput.h"
#include "MIDIMessageSenderProtocol.h"
#include "Ravazed.h"

namespace {

// The seven input filter entries, in the plug-in's order.
enum Filter { kFilterCC = 0, kFilterProgram = 1, kFilterNote = 2, kFilterPitchBend = 3, kFilterPoly = 4,
              kFilterPressure = 5 };

// The filter entry of a note, pressure or pitch-bend message; -1 for any other kind.
int FilterOf(IMidiMsg::EStatusMsg kind) {
  switch (kind) {
    case IMidiMsg::kNoteOn:
    case IMidiMsg::kNoteOff: return kFilterNote;
    case IMidiMsg::kPolyAftertouch: return kFilterPoly;
    case IMidiMsg::kChannelAftertouch: return kFilterPressure;
    case IMidiMsg::kPitchWheel: return kFilterPitchBend;
    default: return -1;
  }
}

// Only the data bytes a kind carries count: a byte of 0x80 or more is no data byte.
bool DataBytesValid(const IMidiMsg& msg) {
  const IMidiMsg::EStatusMsg kind = msg.StatusMsg();
  if (msg.mData1 > 0x7F) return false;
  return kind == IMidiMsg::kProgramChange || kind == IMidiMsg::kChannelAftertouch || msg.mData2 <= 0x7F;
}

int ParamInt(Ravazed& plug, int idx) { return plug.GetParam(idx)->Int(); }

// value / (max - min) of the control's parameter; 0 for a one-value range.
double ValueOverRange(IControl* control, int value) {
  IParam* param = control->GetParam();
  if (!param) return 0.0;
  const double range = param->mMax - param->mMin;
  return range != 0.0 ? value / range : 0.0;
}

bool LoweredBy16(int cc) { return cc == 20 || cc == 25; }

enum class CC { kKnob, kKnob2, kKnob3, kButton, kButton2, kMenu, kMenu2 };

IControl* Find(Ravazed& plug, CC family, int row, int cc) {
  switch (family) {
    case CC::kKnob: return plug.getCCKnob(row, cc);
    case CC::kKnob2: return plug.getCCKnob2(row, cc);
    case CC::kKnob3: return plug.getCCKnob3(row, cc);
    case CC::kButton: return plug.getCCButton(row, cc);
    case CC::kButton2: return plug.getCCButton2(row, cc);
    case CC::kMenu: return plug.getCCMenu(row, cc);
    case CC::kMenu2: return plug.getCCMenu2(row, cc);
  }
  return nullptr;
}

// The CC knob, button and menu tables, in this order.
IControl* FindTrio(Ravazed& plug, int row, int cc) {
  for (CC family : {CC::kKnob, CC::kButton, CC::kMenu})
    if (IControl* control = Find(plug, family, row, cc)) return control;
  return nullptr;
}

bool In(int cc, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), cc) != list.end(); }

// One control change from the device; the manager holds the plug lock.
class DeviceControlChange {
 public:
  DeviceControlChange(MIDIMessageManager& m, IMidiMsg& msg)
      : m(m), plug(*m.mPlug), msg(msg), cc(msg.mData1), value(msg.mData2), row(msg.Channel() + 1) {
    const int first = FirstPartOnChannel(plug, msg.Channel());
    part = first >= 0 ? first : 0;
  }

  void Interpret() {
    if (VirusProtocol::isTIModel(plug.mVirusModel)) {
      TIStages();
    } else {
      Classic();
    }
  }

 private:
  int Mode(int block) const { return ParamInt(plug, block + part); }

  // Applied through the plug-in: the control and its action, which sends nothing back.
  void ThroughPlugin(IControl* control, int v) { plug.SetParameterFromPlugin(control, v, false, true); }
  void ThroughPlugin(CC family) { ThroughPlugin(Find(plug, family, row, cc), value); }
  // Applied directly to the CC trio at the message's row.
  void Direct() { m.getLegacyCCparam(cc, row, value, false, true); }
  // With the host's begin and end of change around the control's move.
  void WithNotification(IControl* control, int v, bool refreshTab) {
    if (!control) return;
    const int idx = control->ParamIdx();
    plug.BeginInformHostOfParamChange(idx);
    control->SetValueFromHardware(ValueOverRange(control, v));
    if (refreshTab) plug.OnParamChange(RavazedParam::kMainTab);
    plug.EndInformHostOfParamChange(idx);
  }

  void TIStages() {
    // Stage 1: the vocoder's controls.
    if (Mode(InputParam::kVocMode) > 0 && In(cc, {40, 41, 42, 43, 46, 47, 48, 54, 55, 57, 58})) {
      if (IControl* knob = Find(plug, CC::kKnob2, row, cc)) {
        ThroughPlugin(knob, value);
      } else {
        Direct();
      }
    }
    // Stage 2: the input follower's.
    if (cc >= 54 && cc <= 58 && Mode(InputParam::kInputFollowerMode) > 0) ThroughPlugin(CC::kKnob3);
    // Stage 3.
    const int osc1 = Mode(InputParam::kOsc1Mode), osc2 = Mode(InputParam::kOsc2Mode);
    if (In(cc, {17, 18, 19}) || In(cc, {22, 23, 24})) {
      const int mode = cc < 20 ? osc1 : osc2;
      if (mode == 1) ThroughPlugin(CC::kKnob3);
      else if (mode == 0) ThroughPlugin(CC::kKnob2);
      else Direct();
    } else if (cc == 27) {
      if (osc2 == 1) ThroughPlugin(CC::kKnob3);
      else if (osc2 != 0) Direct();
      else if (osc1 == 1) ThroughPlugin(CC::kKnob3);
      else if (osc1 == 0) Direct();
    } else if (cc >= 106 && cc <= 109) {
      const int chorus = Mode(InputParam::kChorusMode);
      if (chorus == 6) {
        IControl* control = Find(plug, CC::kKnob2, row, cc);
        ThroughPlugin(control ? control : Find(plug, CC::kButton2, row, cc), value);
      } else if (cc == 106 && chorus == 5) {
        Direct();
      } else if (chorus >= 3) {
        ThroughPlugin(CC::kKnob3);
      } else {
        Direct();
      }
    } else if (cc == 117 || cc == 119) {
      if (Mode(InputParam::kTIDelayMode) > 0) ThroughPlugin(CC::kKnob3);
      else Direct();
    } else if (cc == 50) {
      ThroughPlugin(CC::kKnob3);
    } else if (cc == 103 || cc == 112) {
      WithNotification(Find(plug, CC::kMenu2, row, cc), cc == 112 ? std::max(value - 1, 0) : value, true);
    } else if (cc >= 59 && cc <= 61) {
      if (Mode(InputParam::kInputFollowerMode) > 0) ThroughPlugin(CC::kKnob2);
      else Direct();
    } else {
      Direct();
    }
  }

  void Classic() {
    if (In(cc, {40, 41, 42, 43, 46, 47, 48, 54, 55, 57, 58})) {
      if (Mode(InputParam::kVocMode) > 0) ThroughPlugin(CC::kKnob2);
      else Direct();
    } else if (In(cc, {17, 18, 19, 22, 23, 24})) {
      ThroughPlugin(CC::kKnob2);
    } else if (LoweredBy16(cc)) {
      ThroughPlugin(Find(plug, CC::kKnob, row, cc), std::max(value - 16, 0));
    } else if (cc >= 59 && cc <= 61) {
      if (Mode(InputParam::kInputFollowerMode) > 0) ThroughPlugin(CC::kKnob2);
      else Direct();
    } else if (cc >= 114 && cc <= 119) {
      // The shared effects belong to the part kCopyDelay names, whatever channel they came on.
      const int owner = ParamInt(plug, InputParam::kCopyDelay);
      if (owner < 0 || owner >= InputParam::kParts) return;
      SetChannel(owner);
      const int ownerRow = owner + 1;
      const int send = ParamInt(plug, InputParam::kSendType + owner);
      if (send >= 2 && send <= 4) {
        IControl* control = Find(plug, CC::kKnob2, ownerRow, cc);
        WithNotification(control ? control : Find(plug, CC::kMenu2, ownerRow, cc), value, cc == 117);
      } else {
        IControl* control = Find(plug, CC::kKnob, ownerRow, cc);
        WithNotification(control ? control : Find(plug, CC::kMenu, ownerRow, cc), value, cc == 118);
      }
    } else if (cc == 103 || cc == 112) {
      const int owner = ParamInt(plug, InputParam::kCopyDelay);
      if (owner < 0 || owner >= InputParam::kParts) return;
      SetChannel(owner);
      m.getLegacyCCparam(cc, owner + 1, value, true, true);
    } else {
      Direct();
    }
  }

  void SetChannel(int channel) { msg.mStatus = static_cast<uint8>((msg.mStatus & 0xF0) | channel); }

  MIDIMessageManager& m;
  Ravazed& plug;
  IMidiMsg& msg;
  const int cc, value, row;
  int part = 0;
};

}  // namespace

void MIDIMessageManager::ProcessMidiMsgFromDevice(IMidiMsg* msg) {
  if (!msg || !mPlug || !DataBytesValid(*msg)) return;
  ScopedPlugLock lock(mPlug);
  mMidiSource = 0;
  const int arrivedOn = msg->Channel();
  const IMidiMsg::EStatusMsg kind = msg->StatusMsg();
  bool passOn = true;
  if (kind == IMidiMsg::kProgramChange) return;
  if (kind == IMidiMsg::kControlChange) {
    DeviceControlChange(*this, *msg).Interpret();
  } else if (int filter = FilterOf(kind); filter >= 0) {
    if (mPlug->mHwFilterBlocked[static_cast<size_t>(filter)]) return;
  } else {
    passOn = false;
  }
  if (mPlug->mLedsFollowInput) LightPartLed(*mPlug, FirstPartOnChannel(*mPlug, arrivedOn));
  if (passOn && !mPlug->mNoDeviceThru) mPlug->MIDIOutRoutingSwitch(msg);
}

void MIDIMessageManager::ProcessMidiMsgFromDAW(IMidiMsg* msg, int part) {
  if (!msg || !mPlug || !mPlug->mMidiOutputReady || !DataBytesValid(*msg)) return;
  ScopedPlugLock lock(mPlug);
  mMidiSource = 1;
  const IMidiMsg::EStatusMsg kind = msg->StatusMsg();
  Ravazed& plug = *mPlug;
  bool passOn = true;
  // The pause of a program change and what follows it run on their own thread (this may be the
  // host's render thread, and it holds the plug lock), once the received message has been passed
  // on: that thread's request shows the processing overlay, which would hold it.
  std::function<void()> later;
  if (kind == IMidiMsg::kControlChange) {
    if (plug.mDawFilterBlocked[kFilterCC]) return;
    const int cc = msg->mData1, value = msg->mData2;
    // Bank select LSB values and bank 0 that hosts send around program changes.
    if ((cc == 32 && (value == 64 || value == 66 || value == 80 || value == 96)) || (cc == 0 && value == 0)) return;
    if (IControl* control = FindTrio(plug, msg->Channel() + 1, cc)) {
      plug.SetParameterFromPlugin(control, value, false, false);
      passOn = false;
    }
  } else if (kind == IMidiMsg::kProgramChange) {
    if (plug.mDawFilterBlocked[kFilterProgram]) return;
    const int program = msg->mData1;
    if (part >= 0 && part < InputParam::kParts) {
      if (ParamInt(plug, InputParam::kControlLibrary) == 1) {
        SelectUpperSlot(plug, program);
        later = [this, program, part] {
          Sleep(200);
          ScopedPlugLock lock(mPlug);
          if (stopping()) return;
          mPlug->SetLibrarianRequestActive(false);
          mPlug->sendPatchToDeviceFromLibrarian(program, mPlug->mLibrarianView ? mPlug->mLibrarianView->mLowerGridActive : 0,
                                                part);
        };
      } else if (ParamInt(plug, InputParam::kPartProgChange + part) == 1) {
        plug.SetLibrarianRequestActive(false);
        plug.AllSoundsOff(part, false);
        IMidiMsg change(0, static_cast<uint8>(0xC0 | part), static_cast<uint8>(program), 0);
        plug.SendMidiMsg(&change);
        later = [this, program, part] {
          Sleep(300);
          ScopedPlugLock lock(mPlug);
          if (stopping()) return;
          startJob(JobThread::kTransfer, MIDIMessageSender::kJobPartRequest, [&](MIDIMessageSender& r) {
            mEditorRequestActive = true;
            r.mPart = part;
            r.mToEditor = true;
          });
          const VirusProtocol::SysExBytes relay = VirusProtocol::programChangeRelay(mPlug->mDeviceId, part);
          mPlug->SendMidiSysex(relay.data(), static_cast<int>(relay.size()));
          SelectUpperSlot(*mPlug, program);
        };
      }
    }
  } else if (int filter = FilterOf(kind); filter >= 0) {
    if (plug.mDawFilterBlocked[static_cast<size_t>(filter)]) return;
  } else {
    passOn = false;
  }
  if (plug.mLedsFollowInput) LightPartLed(plug, FirstPartOnChannel(plug, msg->Channel()));
  if (passOn) plug.MIDIOutRoutingSwitch(msg);
  if (later) mHostProgramChangeSteps.post(std::move(later));
}

void MIDIMessageManager::getLegacyCCparam(int cc, int row, int value, bool refreshTab, bool fromHardware) {
  if (!mPlug) return;
  IControl* control = FindTrio(*mPlug, row, cc);
  if (!control) return;
  ScopedPlugLock lock(mPlug);
  const int v = LoweredBy16(cc) ? std::max(value - 16, 0) : value;
  if (fromHardware) mValueFromHardware = true;
  control->SetValueFromHardware(ValueOverRange(control, v));
  if (refreshTab) mPlug->OnParamChange(RavazedParam::kMainTab);
  mValueFromHardware = false;
}
