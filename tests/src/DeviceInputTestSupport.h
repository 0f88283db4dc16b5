#pragma once
// Device to panel under test: the editor of RoadTestSupport.h (test panel, open in-process ports,
// jobs recorded) with a probe control of each lookup family, which a test places at the device
// addresses it wants; the incoming messages are fed through the plug-in's own input entries.
#include <string>
#include <vector>

#include "MIDIMessageSenderProtocol.h"
#include "RoadTestSupport.h"

namespace inputtest {

using roadtest::Bytes;
using roadtest::Sym;

// The control families of the lookup tables.
enum class F { Knob, Knob2, Knob3, Slider, Button, Button2, Menu, Menu2, None };
constexpr F kAllFamilies[] = {F::Knob, F::Knob2, F::Knob3, F::Slider, F::Button, F::Button2, F::Menu, F::Menu2};

inline const char* Name(F f) {
  static const char* const names[] = {"knob", "knob2", "knob3", "slider", "button", "button2", "menu", "menu2", "none"};
  return names[static_cast<int>(f)];
}

// A control that shows nothing, bound to one parameter.
class Probe : public IControl {
 public:
  Probe(IKitBase* plug, int param) : IControl(plug, IRECT(0, 0, 1, 1), param) {}
  bool Draw(IGraphics*) override { return true; }
};

struct DeviceInput : roadtest::Road {
  // The probes' parameters: raw dump bytes no other path touches, one per family, 0..127.
  static int ProbeParam(F f) { return Sym("kMDB0") + static_cast<int>(f); }

  void Start(const std::string& out = editortest::kSynthIn, const std::string& in = editortest::kSynthOut) {
    roadtest::Road::Start(out, in);
    // A control takes its first value without passing it on; the panel's controls have theirs
    // from start-up, the test panel's get them here.
    for (IControl* c : layer->mControls)
      if (IParam* p = c->GetParam()) c->SetValueFromPlug(p->GetNormalized());
    for (F f : kAllFamilies) {
      plug->GetParam(ProbeParam(f))->InitDouble(Name(f), 0, 0, 127, 1);
      probes.push_back(AddProbe(ProbeParam(f)));
    }
  }
  Probe* Of(F f) { return probes[static_cast<size_t>(f)]; }
  // A further probe on param, owned by the GUI. Its first value is taken without a push, as every
  // control's is: it starts at 0.
  Probe* AddProbe(int param) {
    auto* probe = new Probe(plug.get(), param);
    layer->mControls.push_back(probe);
    probe->SetValueFromPlug(0.0);
    return probe;
  }

  // Puts the family's probe into its SysEx table at (page, part, param).
  void PlaceSysEx(F f, int page, int part, int param) {
    UIConfigManager& c = Config();
    SysExControlTable* tables[] = {&c.mSysexKnobTable,   &c.mSysexKnob2Table,  &c.mSysexKnob3Table,
                                   &c.mSysexSliderTable, &c.mSysexButtonTable, &c.mSysexButton2Table,
                                   &c.mSysexMenuTable,   &c.mSysexMenu2Table};
    tables[static_cast<int>(f)]->set(part, page, param, Of(f));
  }
  // Puts the family's probe into its CC table at (row, cc); sliders have no CC family here.
  void PlaceCC(F f, int row, int cc) {
    UIConfigManager& c = Config();
    CCControlTable* tables[] = {&c.mCCKnobTable,  &c.mCCKnob2Table,  &c.mCCKnob3Table, nullptr,
                                &c.mCCButtonTable, &c.mCCButton2Table, &c.mCCMenuTable, &c.mCCMenu2Table};
    if (CCControlTable* t = tables[static_cast<int>(f)]) t->set(row, cc, Of(f));
  }

  // The families whose probe moved away from 0, in family order.
  std::vector<F> Moved() {
    std::vector<F> moved;
    for (F f : kAllFamilies)
      if (Of(f)->GetValue() != 0.0) moved.push_back(f);
    return moved;
  }
  double ValueOf(F f) { return plug->GetParam(ProbeParam(f))->mValue; }

  // A message from the device's port, through the plug-in's own entries.
  void FromPort(Bytes bytes) {
    ISysEx sysex(0, bytes.data(), static_cast<int>(bytes.size()));
    plug->ProcessSysEx(&sysex, true);
  }
  void SendParam(int page, int part, int param, int value) {
    FromPort(VirusProtocol::parameterChange(plug->mDeviceId, page, part, param, value));
  }
  void Channel(uint8_t status, uint8_t d1, uint8_t d2, bool fromPort) {
    IMidiMsg msg(0, status, d1, d2);
    plug->ProcessMidiMsg(&msg, fromPort);
  }
  void SetMode(const char* symbol, int part, double value) { plug->GetParam(Sym(symbol) + part)->mValue = value; }

  std::vector<Probe*> probes;  // owned by the GUI
};

// A single or multi dump of the given size with a name at the dump's name position; data below 0x80.
inline Bytes Dump(int size, int command, int bank, int program, const std::string& name, int nameAt,
                  unsigned char fill = 0x11) {
  Bytes m(static_cast<size_t>(size), fill);
  const unsigned char head[] = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00};
  std::copy(std::begin(head), std::end(head), m.begin());
  m[6] = static_cast<unsigned char>(command);
  m[7] = static_cast<unsigned char>(bank);
  m[8] = static_cast<unsigned char>(program);
  for (size_t i = 0; i < 10 && nameAt + i < m.size(); ++i) m[nameAt + i] = i < name.size() ? name[i] : ' ';
  m.back() = 0xF7;
  VirusProtocol::writeChecksums(m);
  return m;
}
inline Bytes Single(const std::string& name, int size = 267) { return Dump(size, 0x10, 0, 0, name, 249); }
inline Bytes Multi(const std::string& name) { return Dump(267, 0x11, 0, 0, name, 13); }

}  // namespace inputtest
