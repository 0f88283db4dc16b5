// Incoming SysEx: the librarian capture, the dump path to the editor's decoders, and the 11-byte
// parameter changes that move the panel's controls through the SysEx lookup tables.
#include <algorithm>
#include <vector>

#include "Clock.h"
#include "IControl.h"
#include "IParam.h"
#include "LibrarianViewControl.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerInput.h"
#include "MIDIMessageSenderProtocol.h"
#include "Ravazed.h"
#include "RavazedDispatchSupport.h"

using namespace VirusProtocol;

namespace {

// ---- Capture ----

// Appends the message to the record; on a completing message takes the name from the first
// message and disarms.
bool CaptureMessage(LibrarianPatch& record, std::atomic<bool>& armed, const unsigned char* bytes, int length,
                    bool completes, int nameIndex) {
  if (!bytes || length <= 0) return false;
  PatchSysexMessage message;
  message.mBytes.assign(bytes, bytes + length);
  record.mMessages.push_back(std::move(message));
  if (!completes) return false;
  const SysexBytes& first = record.mMessages.front().mBytes;
  if (static_cast<int>(first.size()) >= nameIndex + kNameLength)
    record.mName.append(first.begin() + nameIndex, first.begin() + nameIndex + kNameLength);
  armed = false;
  return true;
}

// ---- Lookup families ----

enum class Family { kKnob, kKnob2, kKnob3, kSlider, kButton, kButton2, kMenu, kMenu2 };

IControl* Find(Ravazed& plug, Family family, int page, int part, int param) {
  switch (family) {
    case Family::kKnob: return plug.getSysexKnob(page, part, param);
    case Family::kKnob2: return plug.getSysexKnob2(page, part, param);
    case Family::kKnob3: return plug.getSysexKnob3(page, part, param);
    case Family::kSlider: return plug.getSysexSlider(page, part, param);
    case Family::kButton: return plug.getSysexButton(page, part, param);
    case Family::kButton2: return plug.getSysexButton2(page, part, param);
    case Family::kMenu: return plug.getSysexMenu(page, part, param);
    case Family::kMenu2: return plug.getSysexMenu2(page, part, param);
  }
  return nullptr;
}

constexpr Family kNormalOrder[] = {Family::kKnob, Family::kSlider, Family::kButton, Family::kMenu};
constexpr Family kTIOrder[] = {Family::kKnob2, Family::kKnob3, Family::kButton2, Family::kMenu2};

int ParamInt(Ravazed& plug, int idx) { return plug.GetParam(idx)->Int(); }

// (value - min) / (max - min) of the control's parameter; 0 for a one-value range.
double Normalised(IParam* param, double value) {
  const double range = param->mMax - param->mMin;
  return range != 0.0 ? (value - param->mMin) / range : 0.0;
}

// ---- Routing of parameter changes ----

enum class Route {
  kFirstLookup,   // knob, slider, button, menu; the fallback follows when none
  kTILookup,      // second knob, third knob, second button, second menu; the fallback follows
  kFamily,        // the one family the row names, or nothing
  kIgnore,
  kReverbByType,  // by kTIRvbType of the message's part: knob, second knob, third knob, slider
  kFilterBank,    // by kFilterBType of the message's part
  kOsc2Menu,      // second menu while kOsc2Mode of the message's part is not 0, else menu
  kSendTypeMenu,  // second menu while kSendType of the edited part is 2 to 4, else menu
  kTwoState,      // second button while kVocMode of the message's part is above 0, else button
  kPartSelect,
  kTIStatus,      // 73 40 10 00/01 is ignored, anything else takes the TI lookup
};

struct RouteRow {
  int page;                 // -1: every page
  std::vector<int> params;  // empty: every number
  Route route;
  Family family = Family::kKnob;
  bool refreshTab = false;
  int valueOffset = 0;
  bool partZero = false;  // looked up for part 0 whatever the message's part
};

std::vector<int> Range(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

const std::vector<int>& EffectMenus() {  // page 0x71 menus shared by both families
  static const std::vector<int> v =
      Join({Range(62, 65), {67, 68, 70, 72, 73, 75, 77, 79, 81, 100, 103, 104, 106, 107, 109, 110}});
  return v;
}

const std::vector<int>& ArpMenus() {  // page 0x6E: 90, 92, ..., 106
  static const std::vector<int> v = {90, 92, 94, 96, 98, 100, 102, 104, 106};
  return v;
}

// The first row whose page and number match decides; rows are in the order they are tried.
const std::vector<RouteRow>& TIRoutes() {
  static const std::vector<RouteRow> rows = {
      {0x6E, {10}, Route::kFamily, Family::kMenu2, true},
      {0x6E, ArpMenus(), Route::kFamily, Family::kMenu2},
      {0x6E, {1}, Route::kFamily, Family::kMenu, true, -1},
      {0x6E, {3, 19, 26, 30, 35}, Route::kFamily, Family::kMenu, true},
      {0x6E, {7}, Route::kReverbByType},
      {0x6E, Range(20, 25), Route::kFilterBank},
      {0x6E, {}, Route::kFirstLookup},
      {0x6F, {124}, Route::kFamily, Family::kMenu, true},
      {0x6F, {}, Route::kTILookup},
      {0x70, {}, Route::kTILookup},
      // The soft knobs' names (51, 52) as well: the classic models' name menus share the address,
      // and the TI's own menus are the second menus.
      {0x71, Join({{17, 25, 51, 52}, EffectMenus()}), Route::kFamily, Family::kMenu2},
      {0x71, {34}, Route::kOsc2Menu},
      {0x71, {38, 39, 41}, Route::kFamily, Family::kMenu, true},
      {0x71, {58}, Route::kFamily, Family::kKnob, false, 0, true},
      {0x71, {122}, Route::kTwoState},
      {0x71, {16}, Route::kFirstLookup, Family::kKnob, false, 0, true},
      {0x71, {}, Route::kFirstLookup},
      {0x72, {kParamPartSelectTI}, Route::kPartSelect},
      {0x72, {}, Route::kFirstLookup},
      {0x73, {kParamTIStatus}, Route::kTIStatus},
      {-1, {}, Route::kTILookup},
  };
  return rows;
}

const std::vector<RouteRow>& ClassicRoutes() {
  static const std::vector<RouteRow> rows = {
      {0x6E, Join({{10}, ArpMenus()}), Route::kFamily, Family::kMenu},
      {0x6E, {}, Route::kIgnore},
      {0x71, {20}, Route::kSendTypeMenu},
      {0x71, Join({{34}, EffectMenus()}), Route::kFamily, Family::kMenu},
      {0x71, {38, 39, 41}, Route::kFamily, Family::kMenu, true},
      {0x71, {58}, Route::kFamily, Family::kKnob, false, 0, true},
      {0x71, {122}, Route::kTwoState},
      {0x71, {16}, Route::kFirstLookup, Family::kKnob, false, 0, true},
      {0x71, {}, Route::kFirstLookup},
      {0x72, {kParamPartSelectClassic}, Route::kPartSelect},
      {0x72, {}, Route::kFirstLookup},
      {-1, {}, Route::kFirstLookup},
  };
  return rows;
}

const RouteRow& FindRoute(bool ti, int page, int param) {
  const std::vector<RouteRow>& rows = ti ? TIRoutes() : ClassicRoutes();
  for (const RouteRow& row : rows) {
    if (row.page >= 0 && row.page != page) continue;
    if (!row.params.empty() && std::find(row.params.begin(), row.params.end(), param) == row.params.end()) continue;
    return row;
  }
  return rows.back();  // every table ends with a row for every page
}

// The parameter-change interpretation of one message; its manager holds the plug lock.
class ParameterChangeReader {
 public:
  ParameterChangeReader(MIDIMessageManager& m, ScopedPlugLock& lock) : m(m), plug(*m.mPlug), lock(lock) {}

  // An 11-byte message whose four bytes are all below 0x80: the program-change notification, else
  // its route, the fallback when the route found nothing, and the main tab's redraw when asked for.
  void Read(const ParameterChange& pc) {
    if (isProgramChangeNotification(pc)) {
      // A handled notification leaves its redraw to the next interpretation.
      if (ProgramChangeNotification(pc)) m.mRefreshMainTab = true;
      return;
    }
    lookupPart = pc.part;
    const RouteRow& row = FindRoute(isTIModel(plug.mVirusModel), pc.page, pc.param);
    if (!Apply(row, pc)) return;  // no fallback, no redraw
    if (m.mNoControlFound) Fallback(pc);
    if (m.mRefreshMainTab) plug.OnParamChange(RavazedParam::kMainTab);
  }

 private:
  // False when neither the fallback nor the redraw follows.
  bool Apply(const RouteRow& row, const ParameterChange& pc) {
    const int page = pc.page, param = pc.param;
    const int part = row.partZero ? 0 : pc.part;
    if (row.partZero) lookupPart = 0;
    int value = pc.value;
    switch (row.route) {
      case Route::kFirstLookup: m.getNormalControl(page, part, param, value); break;
      case Route::kTILookup: m.getTIControl(page, part, param, value); break;
      case Route::kFamily:
        m.processSysExToUI(Find(plug, row.family, page, part, param), value + row.valueOffset, row.refreshTab);
        break;
      case Route::kIgnore: break;
      case Route::kReverbByType: {
        if (part >= InputParam::kParts) break;
        static constexpr Family byType[] = {Family::kKnob, Family::kKnob2, Family::kKnob3, Family::kSlider};
        const int type = ParamInt(plug, InputParam::kTIRvbType + part);
        if (type >= 0 && type <= 3) m.processSysExToUI(Find(plug, byType[type], page, part, param), value, false);
        break;
      }
      case Route::kFilterBank: {
        // By the filter bank type of the message's part (each part has its own).
        if (part >= InputParam::kParts) break;
        const int type = ParamInt(plug, InputParam::kFilterBType + part);
        Family family = Family::kKnob;
        if (type >= 9 && (param == 23 || param == 24)) family = Family::kKnob2;
        if (type == 2 && param == 23) family = Family::kKnob3;
        m.processSysExToUI(Find(plug, family, page, part, param), value, false);
        break;
      }
      case Route::kOsc2Menu:
        if (part >= InputParam::kParts) break;
        m.processSysExToUI(Find(plug, ParamInt(plug, InputParam::kOsc2Mode + part) != 0 ? Family::kMenu2 : Family::kMenu,
                                page, part, param),
                           value, false);
        break;
      case Route::kSendTypeMenu: {
        const int type = ParamInt(plug, InputParam::kSendType + EditedPart());
        m.processSysExToUI(Find(plug, type > 1 && type < 5 ? Family::kMenu2 : Family::kMenu, page, part, param), value,
                           false);
        break;
      }
      case Route::kTwoState:
        if (part >= InputParam::kParts) break;
        TwoStateButton(Find(plug, ParamInt(plug, InputParam::kVocMode + part) > 0 ? Family::kButton2 : Family::kButton,
                            page, part, param),
                       value);
        break;
      case Route::kPartSelect: PartSelect(value); break;
      case Route::kTIStatus:
        if (isIgnoredTIStatus(pc, plug.mVirusModel)) {
          m.mNoControlFound = true;
          return false;
        }
        m.getTIControl(page, part, param, value);
        break;
    }
    return true;
  }

  // 72 pp 21 nn: part pp now plays program nn. True when handled.
  bool ProgramChangeNotification(const ParameterChange& pc) {
    if (ParamInt(plug, InputParam::kControlLibrary) == 1) {
      if (pc.part >= InputParam::kParts) return false;
      SelectUpperSlot(plug, pc.value);
      plug.sendPatchToDeviceFromLibrarian(pc.value, plug.mLibrarianView ? plug.mLibrarianView->mLowerGridActive : 0,
                                          pc.part);
      return true;
    }
    const int edited = EditedPart();
    if (ParamInt(plug, InputParam::kPartProgChange + edited) != 1) return false;
    // The device needs the time to change program; the plug lock is not held across it.
    lock.Release();
    Sleep(200);
    lock.Acquire();
    m.startJob(JobThread::kTransfer, MIDIMessageSender::kJobPartRequest, [&](MIDIMessageSender& r) {
      m.mEditorRequestActive = true;
      r.mPart = edited;
      r.mToEditor = true;
    });
    SelectUpperSlot(plug, pc.value);
    m.mEditorRequestActive = true;
    return true;
  }

  void TwoStateButton(IControl* button, int value) {
    m.mEditorRequestActive = false;
    if (!button) return;
    const int idx = button->ParamIdx();
    plug.BeginInformHostOfParamChange(idx);
    button->SetValueFromHardware(value == 2 ? 1.0 : 0.0);
    plug.EndInformHostOfParamChange(idx);
  }

  void PartSelect(int value) {
    m.mEditorRequestActive = false;
    if (value >= InputParam::kParts) return;  // no such part: nothing moves
    plug.setParameterFromPlug(RavazedParam::kQuickTab, value);
    plug.OnParamChange2(RavazedParam::kQuickTab);
    if (!isTIModel(plug.mVirusModel)) plug.mEditedPart = value;
  }

  // After a lookup that found nothing, for the part used for the lookup: knob, slider, button, menu
  // applied directly (no mirrors), else the TI lookup.
  void Fallback(const ParameterChange& pc) {
    const int page = pc.page, param = pc.param, value = pc.value;
    if (page == kPageTISetup && param == 45) {
      m.processSysExToUI(plug.getSysexMenu(page, 0, param), value, false);
      return;
    }
    if (page == kPageTISetup && (param == 90 || param == 91)) {
      m.processSysExToUI(plug.getSysexKnob2(page, lookupPart, param), value, false);
      return;
    }
    for (Family family : kNormalOrder) {
      IControl* control = Find(plug, family, page, lookupPart, param);
      if (!control) continue;
      m.mEditorRequestActive = false;
      IParam* p = control->GetParam();
      const int idx = control->ParamIdx();
      plug.BeginInformHostOfParamChange(idx);
      control->SetValueFromHardware(p ? Normalised(p, value) : 0.0);
      plug.EndInformHostOfParamChange(idx);
      return;
    }
    m.getTIControl(page, lookupPart, param, value);
  }

  int EditedPart() const { return std::clamp(plug.mEditedPart.load(), 0, InputParam::kParts - 1); }

  MIDIMessageManager& m;
  Ravazed& plug;
  ScopedPlugLock& lock;
  int lookupPart = 0;
};

// Pre-delay mirrors: (received block, then for each of the four blocks the limit it gets, or -1
// for "set to the value" / 0 for "not written").
struct PreDelayMirror {
  int received;
  int limits[4];  // for kTIRvbPreDly, SR, LR, Hall in that order: -1 the value, 0 untouched, else min(value, n)
};
constexpr int kPreDelayBlocks[4] = {InputParam::kTIRvbPreDly, InputParam::kTIRvbPreDlySR, InputParam::kTIRvbPreDlyLR,
                                    InputParam::kTIRvbPreDlyHall};
constexpr PreDelayMirror kPreDelayMirrors[] = {
    {InputParam::kTIRvbPreDly, {0, 73, 54, 27}},
    {InputParam::kTIRvbPreDlySR, {-1, 0, 54, 27}},
    {InputParam::kTIRvbPreDlyLR, {-1, -1, 0, 27}},
    {InputParam::kTIRvbPreDlyHall, {-1, -1, -1, 0}},
};


}  // namespace

void SelectUpperSlot(Ravazed& plug, int slot) {
  if (plug.mLibrarianView) {
    plug.mLibrarianView->mHighlightedUpperSlot = slot;
    plug.mLibrarianView->mCursorSlot = slot;
  }
  if (plug.mLibrarian) plug.mLibrarian->mSelectedUpperSlot = slot;
}

// ---- Capture records ----

bool LibraryPatchRequest::addMessageData(unsigned char* bytes, int length) {
  return CaptureMessage(mRecord, mArmed, bytes, length, completesSingleCapture(length), kSingleNameIndex);
}

bool LibraryPerformanceRequest::addMessageData(unsigned char* bytes, int length) {
  return CaptureMessage(mRecord, mArmed, bytes, length, completesMultiCapture(length), kMultiNameIndex);
}

// ---- The interpreter ----

void MIDIMessageManager::ProcessSysEx(ISysEx* msg, bool fromPort) {
  if (!fromPort || !mPlug || !msg || !msg->mData || msg->mSize <= 0) return;
  const unsigned char* data = msg->mData;
  const int size = msg->mSize;
  ScopedPlugLock lock(mPlug);

  // Only dumps enter a capture: a parameter change arriving meanwhile moves its control instead of
  // becoming a record's first message. A dump that neither a capture nor the editor asked for
  // takes the parameter path below, which ignores it.
  const bool multi = mPerformanceRequest.mArmed;
  if (isDump(size) && (multi || mPatchRequest.mArmed)) {
    // A capture armed by a request takes only the answer to that request (logged otherwise).
    const CaptureAddress& awaited = multi ? static_cast<const CaptureAddress&>(mPerformanceRequest) : mPatchRequest;
    if (!awaited.takesDump(data, size)) return;
    unsigned char* bytes = const_cast<unsigned char*>(data);
    LibrarianPatch& record = multi ? mPerformanceRequest.mRecord : mPatchRequest.mRecord;
    const bool complete =
        multi ? mPerformanceRequest.addMessageData(bytes, size) : mPatchRequest.addMessageData(bytes, size);
    if (complete) {
      const int slot = awaited.mSlot;
      if (mLibrarian) {
        if (slot >= 0) {
          mLibrarian->setSysexDataToSlot(&record, slot);
        } else {
          mLibrarian->setSysexDatatoSelectedSlot(&record);
        }
      }
      mPlug->updatePatchLibrarianView(0);
      mPlug->setLibrarianViewDirty();
      mReplyComplete = true;
      mRefreshMainTab = false;
    }
    if (mRefreshMainTab) mPlug->OnParamChange(RavazedParam::kMainTab);
    return;
  }
  if (isDump(size) && mEditorRequestActive) {
    if (dumpChangesDeviceId(data, size, mPlug->mDeviceId)) {
      mPlug->setParameterFromPlug(RavazedParam::kDeviceID, data[kDeviceIdIndex]);
      mPlug->mDeviceId = mPlug->GetParam(RavazedParam::kDeviceID)->Int();
    }
    sysexPartPatchParse(msg);
    sysexMultiParse(msg);
    sysexSettingsParse(msg);
    if (mArrangementRequestRunning) mRefreshMainTab = false;
    if (mRefreshMainTab) mPlug->OnParamChange(RavazedParam::kMainTab);
    return;
  }

  if (!mAcceptParameterChanges) return;
  mNoControlFound = false;
  mRefreshMainTab = false;
  ParameterChange pc;
  if (!parseParameterChange(data, size, pc)) return;
  // Bytes of 0x80 or more are no data bytes: such a message addresses nothing.
  if (pc.page > 0x7F || pc.part > 0x7F || pc.param > 0x7F || pc.value > 0x7F) return;
  ParameterChangeReader reader(*this, lock);
  reader.Read(pc);
}

void MIDIMessageManager::getNormalControl(int page, int part, int parameter, int value) {
  for (Family family : kNormalOrder) {
    if (IControl* control = Find(*mPlug, family, page, part, parameter)) {
      processSysExToUI(control, value, false);
      return;
    }
  }
  mNoControlFound = true;
}

void MIDIMessageManager::getTIControl(int page, int part, int parameter, int value) {
  for (Family family : kTIOrder) {
    if (IControl* control = Find(*mPlug, family, page, part, parameter)) {
      processSysExToUI(control, value, false);
      return;
    }
  }
  mNoControlFound = true;
}

void MIDIMessageManager::processSysExToUI(IControl* control, int value, bool refreshTab) {
  if (!control || !mPlug) return;
  mEditorRequestActive = false;
  const int idx = control->ParamIdx();
  IParam* param = control->GetParam();
  if (!param) return;
  const double normalised = Normalised(param, value);

  // Pre-delay mirrors: straight into the values, each within its own range.
  for (const PreDelayMirror& mirror : kPreDelayMirrors) {
    if (!InPartBlock(idx, mirror.received)) continue;
    const int part = idx - mirror.received;
    for (int k = 0; k < 4; ++k) {
      if (mirror.limits[k] == 0) continue;
      const double v = mirror.limits[k] < 0 ? value : std::min(value, mirror.limits[k]);
      IParam* target = mPlug->GetParam(kPreDelayBlocks[k] + part);
      target->mValue = std::clamp(v, target->mMin, target->mMax);
    }
  }
  // Tempo mirrors: through the GUI, so the controls follow.
  const bool global = idx == RavazedParam::kGlobalTempo;
  const bool classic = InPartBlock(idx, InputParam::kTempoClassic), ti = InPartBlock(idx, InputParam::kTempoTI);
  if (global || classic || ti) {
    const int received = global ? -1 : idx - (classic ? InputParam::kTempoClassic : InputParam::kTempoTI);
    for (int q = 0; q < InputParam::kParts; ++q) {
      if (q == received) continue;
      mPlug->setParameterFromPlug(InputParam::kTempoClassic + q, value);
      mPlug->setParameterFromPlug(InputParam::kTempoTI + q, value);
    }
    if (!global) mPlug->setParameterFromPlug(RavazedParam::kGlobalTempo, value);
  }

  mPlug->BeginInformHostOfParamChange(idx);
  control->SetValueFromHardware(normalised);
  if (refreshTab) mPlug->OnParamChange(RavazedParam::kMainTab);
  mPlug->EndInformHostOfParamChange(idx);
  // The audio callback sends kGlobalTempo to the device when it differs from the last value it
  // sent: a tempo that came from the device is not sent back.
  if (global || classic || ti) mPlug->mLastTempoValue = mPlug->GetParam(RavazedParam::kGlobalTempo)->Int();
}
