// The binding rule of the sound parameters, and the expansion of <sound> elements into the control
// elements of the panel description.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <tuple>

#include "PanelDevice.h"
#include "UIConfigManager.h"

namespace panelsrc {

namespace {

// Value lists long and ordered enough that a knob with the text in the status line serves better
// than a menu: waves, times, frequencies, levels, keys, patterns.
const std::set<std::string> kKnobLists = {"classicWave", "tiWaveform",  "lfoShapes",     "osc3Waveform",
                                          "delayMS",     "reverbPredelay", "eqLowFreq",  "eqHiFreq",
                                          "eqMidFreq",   "eqMidQ",      "fxSendLevels",  "keyList",
                                          "speakerDistance", "filterBankPoles", "arpSwing", "controlAssign",
                                          "arpPattern"};

// Lists whose first entry is device value 1 (the editor stores the byte minus one).
const std::set<std::string> kListsFromOne = {"reverbMode", "tiDelays"};

// The two-state display rules, with the switch picture that shows their texts.
struct TwoState {
  const char* rule;
  const char* image;
};
const TwoState kTwoStates[] = {
    {"on/off", "BUTTON_ONOFFSW_ID1"},        {"LFO mode", "BUTTON_MONOPOLYSW"},
    {"polarity", "BUTTON_POLARITY_ID"},      {"sub waveform", "BUTTON_SUBWAVE_ID"},
    {"receive/ignore", "BUTTON_RECEIVESW_ID"}, {"boost", "BUTTON_GAINSW_ID"},
    {"enabled", "BUTTON_ENAB_DIS_ID"},       {"priority", "BUTTON_PRIORITY_ID"},
    {"chorus speed", "BUTTON_CHORSW_ID"},
};

// Rules whose middle value (64) is their natural start.
const std::set<std::string> kCentred = {"signed offset", "keyfollow",     "bipolar percent", "panorama",
                                        "part pan",      "balance",       "oscillator shape", "filter balance",
                                        "filter-bank type", "vocoder balance", "microphone angle", "EQ gain",
                                        "filter-2 offset"};

// Parameters whose address the editor's own Parts fix, or which have no row of their own.
struct Fixed {
  const char* symbol;
  const char* rule;      // display rule, or "list"
  const char* list;
  int page, number;      // SysEx address; page -1: none
  int cc;                // CC number; -1: none
  int min, max;
  const char* name;
  const char* families;  // the models that have the address: "both", "classic" or "TI"
};
const Fixed kFixed[] = {
    // The two-state message of the filter and vocoder links (page 71, number 122).
    {"kFilter1n2AdjLink", "on/off", "", 0x71, 122, -1, 0, 1, "Filter Link", "both"},
    {"kVocCtrlLink", "on/off", "", 0x71, 122, -1, 0, 1, "Vocoder Ctrl Link", "both"},
    {"kFmMode2", "list", "fmMode2", 0x71, 34, -1, 0, 1, "FM Mode TI", "TI"},
    {"kTempoClassic", "tempo", "", 0x71, 16, -1, 0, 127, "Tempo", "classic"},
    {"kTempoTI", "tempo", "", 0x72, 15, -1, 0, 127, "Tempo", "TI"},
    // The classic shared reverb's feedback on its controller (no dump byte).
    {"kReverbFeedback", "percent", "", -1, -1, 115, 0, 127, "Reverb Feedback", "classic"},
    // Settings without a device address: no MIDI.
    {"kVocModInput", "list", "inputList", -1, -1, -1, 0, 8, "Vocoder Modulator Input", "both"},
    {"kTISecondaryOut", "list", "outputList2TI", -1, -1, -1, 0, 18, "Secondary Output", "both"},
    {"kSecondaryOutput", "list", "outputList2", -1, -1, -1, 0, 15, "Secondary Output", "both"},
    {"kInputGainBtn", "boost", "", -1, -1, -1, 0, 1, "Input Gain", "both"},
    {"kInputPhonoBtn", "boost", "", -1, -1, -1, 0, 1, "Input Phono", "both"},
    {"kTIInputPhonoBtn", "boost", "", -1, -1, -1, 0, 1, "Input Phono", "both"},
    {"kInputDirect", "plain number", "", -1, -1, -1, 0, 127, "Input Direct", "both"},
    {"kInputBoost", "plain number", "", -1, -1, -1, 0, 127, "Input Boost", "both"},
    {"kTIInputDirect", "plain number", "", -1, -1, -1, 0, 127, "Input Direct", "both"},
    {"kTIInputBoost", "plain number", "", -1, -1, -1, 0, 127, "Input Boost", "both"},
    // Values the editor keeps without showing them: the part's controller values and its layout
    // byte (the single dump carries them; the device hears controllers from the player).
    {"kModWheel", "plain number", "", -1, -1, -1, 0, 127, "Modulation Wheel", "both"},
    {"kBreathControl", "plain number", "", -1, -1, -1, 0, 127, "Breath Controller", "both"},
    {"kContr3", "plain number", "", -1, -1, -1, 0, 127, "Controller 3", "both"},
    {"kFootController", "plain number", "", -1, -1, -1, 0, 127, "Foot Controller", "both"},
    {"kDataSlider", "plain number", "", -1, -1, -1, 0, 127, "Data Slider", "both"},
    {"kChannelVolume", "plain number", "", -1, -1, -1, 0, 127, "Channel Volume", "both"},
    {"kBalance", "plain number", "", -1, -1, -1, 0, 127, "Balance", "both"},
    {"kContr9", "plain number", "", -1, -1, -1, 0, 127, "Controller 9", "both"},
    {"kExpression", "plain number", "", -1, -1, -1, 0, 127, "Expression", "both"},
    {"kContr12", "plain number", "", -1, -1, -1, 0, 127, "Controller 12", "both"},
    {"kContr13", "plain number", "", -1, -1, -1, 0, 127, "Controller 13", "both"},
    {"kContr14", "plain number", "", -1, -1, -1, 0, 127, "Controller 14", "both"},
    {"kContr15", "plain number", "", -1, -1, -1, 0, 127, "Controller 15", "both"},
    {"kContr16", "plain number", "", -1, -1, -1, 0, 127, "Controller 16", "both"},
    {"kTIosDefine", "plain number", "", -1, -1, -1, 0, 127, "OS Define", "both"},
    // The user pattern's length: a strip of 32 whose value the editor sends itself.
    {"kTIPtrnLength", "plus one", "", -1, -1, -1, 0, 31, "Pattern Length", "both"},
};

const Fixed* FindFixed(const std::string& symbol) {
  for (const Fixed& f : kFixed)
    if (symbol == f.symbol) return &f;
  return nullptr;
}

// A label of the tables as a parameter name: the first of several names, without the
// explanations in parentheses and brackets.
std::string CleanName(std::string label) {
  const size_t semi = label.find("; ");
  if (semi != std::string::npos) {
    const std::string first = label.substr(0, semi);
    label = first.find("(not described)") != std::string::npos ? label.substr(semi + 2) : first;
  }
  for (char open : {'[', '('}) {
    const char close = open == '[' ? ']' : ')';
    size_t a;
    while ((a = label.find(open)) != std::string::npos) {
      const size_t b = label.find(close, a);
      if (b == std::string::npos) break;
      label.erase(a, b - a + 1);
    }
  }
  while (!label.empty() && label.back() == ' ') label.pop_back();
  size_t d;
  while ((d = label.find("  ")) != std::string::npos) label.erase(d, 1);
  return label.substr(0, 54);
}

const TwoState* FindTwoState(const std::string& rule) {
  for (const TwoState& t : kTwoStates)
    if (rule == t.rule) return &t;
  return nullptr;
}

}  // namespace

bool IsTwoStateRule(const std::string& rule) { return FindTwoState(rule) != nullptr; }

namespace {

// The address of a single-dump wire byte: a controller, or page and number.
bool AddressOfByte(int byte, int* cc, int* page, int* number) {
  *cc = *page = *number = -1;
  if (byte >= 10 && byte <= 136) *cc = byte - 9;
  else if (byte >= 137 && byte <= 264) *page = 0x71, *number = byte - 137;
  else if (byte >= 267 && byte <= 393) *page = 0x6E, *number = byte - 266;
  else if (byte >= 394 && byte <= 521) *page = 0x6F, *number = byte - 394;
  else return false;
  return true;
}

std::string Hex2(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", v);
  return b;
}

}  // namespace

bool SoundRule(const DeviceTables& tables, const std::string& symbol, const SoundPlace& place, SoundBinding* out,
               std::string* error) {
  *out = SoundBinding();
  std::string rule, list, label;
  int min = 0, max = 0;
  DeviceAddress classic, ti;  // each family's address
  const Fixed* fixed = FindFixed(symbol);
  const SoundRow* row = tables.Sound(symbol);
  const SettingRow* setting = row ? nullptr : tables.Setting(symbol);
  if (fixed) {
    rule = fixed->rule;
    list = fixed->list;
    const DeviceAddress a{fixed->cc, fixed->page, fixed->page >= 0 ? fixed->number : -1};
    if (std::string(fixed->families) != "TI") classic = a;
    if (std::string(fixed->families) != "classic") ti = a;
    min = fixed->min;
    max = fixed->max;
    label = fixed->name;
    if (row) out->byte = row->tiByte >= 0 ? row->tiByte : row->classicByte;
  } else if (row) {
    if (row->rule == "raw dump byte") {
      *error = symbol + " is a raw dump byte: it gets a value knob without MIDI in the hidden layer, not a sound control";
      return false;
    }
    rule = row->rule;
    list = row->list;
    min = row->min;
    max = row->max;
    label = row->label;
    out->byte = row->tiByte >= 0 ? row->tiByte : row->classicByte;
    // Each family's byte gives its address: the single dump's bytes of a parameter may differ by
    // family (the envelope follower's).
    for (const auto& [byte, family, address] :
         {std::tuple<int, const char*, DeviceAddress*>{row->classicByte, "classic", &classic},
          {row->tiByte, "TI", &ti}}) {
      if (byte < 0 || (row->families != "both" && row->families != family)) continue;
      if (!AddressOfByte(byte, &address->cc, &address->page, &address->number)) {
        *error = symbol + ": byte " + std::to_string(byte) + " has no parameter address";
        return false;
      }
    }
  } else if (setting) {
    rule = setting->rule;
    list = setting->list;
    min = setting->min;
    max = setting->max;
    label = setting->label;
    if (rule == "editor setting" || rule.compare(0, 4, "text") == 0) {
      *error = symbol + " is an editor setting or a name: give it its own element";
      return false;
    }
    if (setting->families != "TI" && setting->page >= 0) classic = DeviceAddress{-1, setting->page, setting->number};
    if (setting->families != "classic" && setting->tiPage >= 0) ti = DeviceAddress{-1, setting->tiPage, setting->tiNumber};
    // A global setting whose range differs by family gets the classic models' (the TI's further
    // values have no texts in the lists).
    if (setting->dump == "global") max = setting->classicMax;
    if (setting->partSelects && place.inPartCopy) {
      *error = symbol + " is a part setting of the multi: it belongs outside the part copies, with +part";
      return false;
    }
  } else {
    *error = "the device tables know no sound parameter \"" + symbol + "\"";
    return false;
  }
  out->name = CleanName(label);
  // The control's own address is the classic one (the TI's where the classic models have none);
  // where the TI's differs it becomes the control's TI address.
  out->classic = classic;
  out->ti = ti;
  const DeviceAddress& own = classic.Present() ? classic : ti;
  const int cc = own.cc, page = own.page, number = own.number;
  if (classic.Present() && ti.Present() && classic != ti) {
    if ((classic.cc >= 0) != (ti.cc >= 0)) {
      *error = symbol + ": the classic models address it by " + classic.ToString() + ", the TI models by " +
               ti.ToString() + "; a control sends one kind of message";
      return false;
    }
    out->tiCC = ti.cc;
    out->tiPage = ti.page;
    out->tiNumber = ti.number;
  }

  // The kind: what the display rule shows, unless the lookup table of the symbol decides.
  const char lookupList = UIConfigManager::lookupListOf(symbol);
  const TwoState* twoState = FindTwoState(rule);
  const ValueList* values = nullptr;
  if (rule == "list") {
    values = tables.List(list);
    if (!values) {
      *error = symbol + ": unknown value list \"" + list + "\"";
      return false;
    }
  }
  SoundBinding::Kind kind;
  if (twoState) kind = SoundBinding::kButton;
  else if (values && !kKnobLists.count(list)) kind = SoundBinding::kMenu;
  else kind = SoundBinding::kKnob;
  if (lookupList == 'A' || lookupList == 'B') kind = SoundBinding::kKnob;
  if (lookupList == 'C') kind = SoundBinding::kMenu;

  const std::string& k = place.kind;
  const bool knobLook = k == "knob" || k == "small" || k == "tiny" || k == "keys" || k == "off";
  const bool sliderLook = k == "hslider" || k == "vslider";
  if (!k.empty() && !knobLook && !sliderLook && k != "menu" && k != "button") {
    *error = "kind \"" + k + "\" is none of knob, small, tiny, keys, off, hslider, vslider, menu, button";
    return false;
  }
  // A look may change how a value is shown, never what the control sends or where the device's
  // messages find it.
  const bool free = lookupList == 0;
  bool suits = k.empty();
  if (kind == SoundBinding::kButton) suits = suits || k == "button";
  if (kind == SoundBinding::kMenu) suits = suits || k == "menu" || (free && (knobLook || sliderLook));
  if (kind == SoundBinding::kKnob)
    suits = suits || knobLook || sliderLook || (free && k == "menu" && (values || rule == "plus one"));
  if (!suits) {
    *error = symbol + ": kind \"" + k + "\" does not suit its rule (" + rule + (list.empty() ? "" : " " + list) + ")" +
             (lookupList ? std::string(", and its lookup list ") + lookupList + " fixes it" : "");
    return false;
  }
  // The synthesizer's control changes reach knobs, buttons and menus; no reader looks a control
  // change up among the sliders, so a slider there would never follow the device.
  if (sliderLook && cc >= 0 && page < 0) {
    *error = symbol + ": a slider at controller " + std::to_string(cc) +
             " would never follow the synthesizer's changes (they reach knobs, buttons and menus); use a knob";
    return false;
  }
  if (k == "menu") kind = SoundBinding::kMenu;
  if (knobLook) kind = SoundBinding::kKnob;
  if (sliderLook) kind = SoundBinding::kSlider;
  // Where a Part caps a byte above the table's range, the Part holds (TI unison voices: byte 106 is
  // read up to 8).
  if (symbol == "kTIUnisonVoices") max = std::max(max, 8);
  if (values) {
    const int lo = kListsFromOne.count(list) ? 1 : 0;
    if (max - lo >= int(values->texts.size())) {
      *error = symbol + ": list " + list + " has " + std::to_string(values->texts.size()) + " texts for the values " +
               std::to_string(min) + " to " + std::to_string(max);
      return false;
    }
  }

  const bool sysex = page >= 0;
  const bool hasCC = cc >= 0;
  out->ccNumber = cc;
  out->page = page;
  out->number = number;
  out->kind = kind;
  switch (kind) {
    case SoundBinding::kButton:
      out->min = 0;
      out->max = 1;
      out->def = 0;
      out->image = twoState ? twoState->image : "BUTTON_ONOFFSW_ID1";
      out->type = sysex ? "seButton" : hasCC ? "ccButton" : "";
      break;
    case SoundBinding::kMenu: {
      const int lo = kListsFromOne.count(list) ? 1 : 0;
      if (values) {
        out->list = list;
        out->min = lo;
        out->max = lo + int(values->texts.size());
      } else {
        // A menu of numbers ("plus one"): value v shows v + 1.
        out->min = 0;
        out->max = max + 1;
        out->from = rule == "plus one" ? 1 : 0;
        out->to = out->from + max;
      }
      out->def = 0;
      out->type = sysex ? "seMenu" : hasCC ? "ccMenu" : "";
      break;
    }
    case SoundBinding::kKnob:
    case SoundBinding::kSlider: {
      out->min = min;
      out->max = max;
      out->def = kCentred.count(rule) && min <= 64 && 64 <= max ? 64 : min;
      if (kind == SoundBinding::kSlider) {
        out->image = k == "hslider" ? "SLIDER_VAAKA" : "SLIDER_PYSTY";
        const char* dir = k == "hslider" ? "Hor" : "Ver";
        out->type = sysex ? std::string("seSlider") + dir : hasCC ? std::string("ccSlider") + dir : "";
      } else {
        std::string image = "IKNOBROTATERCONTROL_ID2";
        if (list == "keyList") image = "ROTATE_KEYRANGE";
        if (list == "fxSendLevels") image = "ROTATE_OFFTO127";
        if (k == "small") image = "IKNOBROTATERCONTROL_ID3";
        if (k == "tiny") image = "IKNOBROTATERCONTROL_ID4";
        if (k == "keys") image = "ROTATE_KEYRANGE";
        if (k == "off") image = "ROTATE_OFFTO127";
        out->image = image;
        out->type = sysex ? "seKnob" : hasCC ? "ccKnob" : "";
      }
      break;
    }
  }
  return true;
}

// ---- Expansion of <sound> ----

namespace {

struct Expander {
  const DeviceTables& tables;
  std::vector<Message>* errors;

  void Error(const Node& n, const std::string& text) { errors->push_back({n.Where(), text}); }

  void Walk(std::vector<Node>* nodes, bool inPartCopy) {
    for (Node& n : *nodes) {
      if (n.name == "sound") {
        Expand(&n, inPartCopy);
        continue;
      }
      Walk(&n.children, inPartCopy || n.name == "multilayer");
    }
  }

  void Expand(Node* n, bool inPartCopy) {
    static const std::set<std::string> kAllowed = {"paramId", "position", "label",   "labelAt",     "kind",
                                                   "width",   "name",     "default", "imageId",     "paramGroup",
                                                   "biDirectLink", "length", "well"};
    for (const Attr& a : n->attrs)
      if (!kAllowed.count(a.name)) Error(*n, "<sound> has no attribute " + a.name);
    if (!n->children.empty()) Error(*n, "<sound> holds no elements");
    const std::string* paramId = n->Get("paramId");
    const std::string* position = n->Get("position");
    if (!paramId || !position) {
      Error(*n, "<sound> needs paramId and position");
      return;
    }
    std::string symbol = *paramId;
    SoundPlace place;
    place.inPartCopy = inPartCopy;
    place.kind = n->GetOr("kind", "");
    const size_t plus = symbol.find('+');
    if (plus != std::string::npos) {
      char* end = nullptr;
      place.part = int(std::strtol(symbol.c_str() + plus + 1, &end, 10));
      if (*end || plus + 1 == symbol.size() || place.part < 0 || place.part > 15) {
        Error(*n, "paramId=\"" + symbol + "\": the part after + must be 0 to 15");
        return;
      }
      symbol = symbol.substr(0, plus);
      if (inPartCopy && place.part != 0) {
        Error(*n, "paramId=\"" + *paramId + "\": inside part copies the copy gives the part");
        return;
      }
    }
    SoundBinding b;
    std::string error;
    if (!SoundRule(tables, symbol, place, &b, &error)) {
      Error(*n, error);
      return;
    }
    const bool outside = !inPartCopy;
    std::vector<Attr> attrs;
    auto add = [&](const std::string& name, const std::string& value) { attrs.push_back({name, value}); };
    // A part's parameter outside the part copies carries its part in its name, as the factories
    // write it inside them.
    const std::string name =
        n->GetOr("name", plus != std::string::npos && outside ? "[" + std::to_string(place.part + 1) + "] " + b.name : b.name);
    const std::string def = n->GetOr("default", std::to_string(b.def));
    const std::string image = n->GetOr("imageId", b.image);
    std::string pos = *position;
    if (b.kind == SoundBinding::kMenu) pos += "," + n->GetOr("width", "96");
    const std::string partHex = Hex2(outside ? place.part : 0);

    Node out;
    out.file = n->file;
    out.line = n->line;
    out.context = n->context;
    if (b.type.empty()) {
      // No device address: a control without MIDI.
      switch (b.kind) {
        case SoundBinding::kButton:
          out.name = "switch";
          add("name", name);
          add("paramId", *paramId);
          add("position", pos);
          add("valueBounds", def);
          add("imageId", image);
          break;
        case SoundBinding::kMenu:
          out.name = "multiFx";
          add("type", "Menu");
          add("name", name);
          add("paramId", *paramId);
          add("position", pos + ",13");
          add("valueBounds", def + "," + std::to_string(b.min) + "," + std::to_string(b.max));
          if (!b.list.empty()) add("valueList", b.list);
          add("visible", "1");
          break;
        default:
          out.name = "multiFx";
          add("type", "Knob");
          add("name", name);
          add("paramId", *paramId);
          add("position", pos);
          add("imageId", image);
          add("valueBounds", def + "," + std::to_string(b.min) + "," + std::to_string(b.max));
          break;
      }
    } else {
      const bool sysex = b.type.compare(0, 2, "se") == 0;
      out.name = b.kind == SoundBinding::kButton ? "buttoncontrol"
                 : b.kind == SoundBinding::kMenu ? "menucontrol"
                 : b.kind == SoundBinding::kSlider ? "slidercontrol"
                                                   : "knobcontrol";
      add("type", b.type);
      add("name", name);
      add("paramId", *paramId);
      add("position", pos);
      if (b.kind == SoundBinding::kSlider) add("length", n->GetOr("length", "80"));
      if (b.kind != SoundBinding::kMenu) add("imageId", image);
      if (b.kind == SoundBinding::kButton) {
        add("valueBounds", sysex ? def : def + ",0,1");
      } else {
        add("valueBounds", def + "," + std::to_string(b.min) + "," + std::to_string(b.max));
      }
      if (b.kind == SoundBinding::kMenu) {
        if (!b.list.empty()) add("valueList", b.list);
        else add("valueDisplay", std::to_string(b.from) + ":" + std::to_string(b.to));
      }
      if (sysex) {
        add("sysex", Hex2(b.page) + " " + partHex + " " + Hex2(b.number));
        if (b.tiPage >= 0) add("sysexTI", Hex2(b.tiPage) + " " + partHex + " " + Hex2(b.tiNumber));
      } else {
        add("ccNumber", std::to_string(b.ccNumber));
        if (b.tiCC >= 0) add("ccNumberTI", std::to_string(b.tiCC));
      }
      if (const std::string* link = n->Get("biDirectLink")) add("biDirectLink", *link);
    }
    // Outside the part copies a part's control names the part's channel, which the panel builder
    // makes its control action's part (a CC control sends on it); a CC control needs one anyway.
    if (outside && (plus != std::string::npos || b.type.compare(0, 2, "cc") == 0))
      add("channel", std::to_string(place.part + 1));
    for (const char* a : {"paramGroup", "label", "labelAt", "well"})
      if (const std::string* v = n->Get(a)) add(a, *v);
    out.attrs = attrs;
    *n = out;
  }
};

}  // namespace

bool BindSounds(std::vector<Node>* tree, const DeviceTables& tables, std::vector<Message>* errors) {
  const size_t before = errors->size();
  Expander e{tables, errors};
  e.Walk(tree, false);
  return errors->size() == before;
}

}  // namespace panelsrc
