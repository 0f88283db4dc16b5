/*
 * Checks the panel's page-source tree and turns it into the editor's description document and a
 * list of SysEx message templates. Build makes a Builder, whose constructor registers the value
 * lists by name. Run writes those lists, then walks the tree element by element, checking each
 * element's attributes against rules for its kind. A Scope carries the part-copy reach and build
 * count of the enclosing multilayers down the walk. At the end Run reports looked-up layer names
 * that are built more than once. Every problem is appended to the shared error list and checking
 * goes on, so one run reports all of them; equal SysEx messages are pooled under one index.
 */
#include "PanelBuild.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "UIConfigManagerInitParams.h"

namespace panelbuild {

namespace {

using panelsrc::Node;
using panelsrc::ParseInt;
using panelsrc::Trim;

// Splits at the delimiter, dropping empty pieces (as the editor's tokenizer does).
std::vector<std::string> Split(const std::string& s, char delimiter) {
  std::vector<std::string> out;
  size_t i = 0;
  // Loops while i <= size so that an empty text, or one ending in the delimiter, still ends
  // cleanly: "a,,b" yields "a" and "b", "a," yields only "a", and "" yields nothing.
  while (i <= s.size()) {
    const size_t end = std::min(s.find(delimiter, i), s.size());
    if (end > i) out.push_back(s.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

// Comma-separated whole numbers.
bool ParseInts(const std::string& text, std::vector<long>* out) {
  // Empty text gives zero numbers and true. On a bad piece the numbers read before it stay in out.
  // Because Split drops empty pieces, "1,,2" reads as the two numbers 1 and 2.
  out->clear();
  for (const std::string& piece : Split(text, ',')) {
    long v = 0;
    if (!ParseInt(piece, &v)) return false;
    out->push_back(v);
  }
  return true;
}

std::string Join(const std::vector<std::string>& texts, const char* sep) {
  std::string out;
  for (size_t i = 0; i < texts.size(); ++i) out += (i ? sep : "") + texts[i];
  return out;
}

}  // namespace

// ---- The layer names the editor looks up ----

const std::vector<std::string>& LookedUpLayerNames() {
  // The layer names the editor finds by name. NoteLayer counts how often each of them is built, so
  // CheckLayerNames can report any that is built more than once.
  static const std::vector<std::string> names = {
      "root", "oscFilterEnv", "effects1", "effects2", "lfoModMatrix", "arpeggiator", "multiModeMixer", "miniMixer",
      "patchLibrarian", "midiFilterSettings", "osc3ControlOverlay", "osc3VolumeOverlay", "osc2FmModeOverlay",
      "filterBankOverlay", "reverb2Overlay", "patchDistOverlay", "phaserOverlay", "delayModeOverlay", "ringModOverlay",
      "envFollowerOverlay", "surroundOverlay", "equalizerOverlay", "lfo1AssingOverlay", "lfo2AssingOverlay",
      "s1dOverlay", "s2sOverlay", "s4dOverlay", "s5dOverlay", "s6dOverlay", "s4to6Overlay", "osc1ModeOverlay",
      "osc2ModeOverlay", "envModeOverlay", "oscComOverlay", "chorusOverlay", "anaboostOverlay", "distortionOverlay",
      "delayOverlay", "secoutc", "secoutti", "midivolrxc", "midivolrxti", "tiArpOverlay", "classicInputs", "tiInputs",
      "bankClassic", "bankTiRange", "patchRename", "randomizerButton", "midiSettingsButton", "aboutWindow",
      "firstRunNotification", "miniMixerOverlayer", "megaMixerOverlayer", "multiDelayOverlay", "delayOverRide",
      "requestCancel", "categoryLimit"};
  return names;
}

// ---- The panel tree ----

namespace {

// Several tag names share Kind::Layer. Caption and Canvas are handled by the build but never
// written to the output.
enum class Kind { Layer, Multilayer, PatchBrowser, Background, Display, Switch, AutoOff, DropMenu, MultiFx, Radio,
                  Control, Caption, Canvas };

struct ElementRule {
  const char* name;
  Kind kind;
};

// Searched by a linear scan of the tag name; a tag not listed here is reported as unknown.
const ElementRule kElements[] = {
    {"layer", Kind::Layer},          {"fxlayer", Kind::Layer},          {"multifxlayer", Kind::Layer},
    {"envelopelayer", Kind::Layer},  {"oscillator1layer", Kind::Layer}, {"oscillator2layer", Kind::Layer},
    {"osccommonlayer", Kind::Layer}, {"virusmodellayer", Kind::Layer},  {"rvblayer", Kind::Layer},
    {"modlayer", Kind::Layer},       {"banklayer", Kind::Layer},        {"multilayer", Kind::Multilayer},
    {"patchBrowser", Kind::PatchBrowser}, {"background", Kind::Background}, {"display", Kind::Display},
    {"switch", Kind::Switch},        {"autooff", Kind::AutoOff},        {"dropMenu", Kind::DropMenu},
    {"multiFx", Kind::MultiFx},      {"radio", Kind::Radio},            {"knobcontrol", Kind::Control},
    {"buttoncontrol", Kind::Control}, {"menucontrol", Kind::Control},   {"slidercontrol", Kind::Control},
    {"caption", Kind::Caption},       {"canvas", Kind::Canvas},
};

// Attributes each kind reads besides paramId, paramGroup, imageId and channel.
const std::map<Kind, std::set<std::string>>& AllowedAttributes() {
  // Caption and Canvas have no entry here. Element returns for both before it calls at(), which
  // would otherwise throw.
  static const std::map<Kind, std::set<std::string>> table = {
      {Kind::Layer, {"name", "id", "overlay"}},
      {Kind::Multilayer, {"create", "name"}},
      {Kind::PatchBrowser, {"bounds"}},
      {Kind::Background, {"position"}},
      {Kind::Display, {"bounds", "displaySize", "white"}},
      {Kind::Switch, {"name", "position", "valueBounds"}},
      {Kind::AutoOff, {"name", "position"}},
      {Kind::DropMenu, {"type", "name", "bounds", "inputDev", "valueBounds", "valueList", "nameLen"}},
      {Kind::MultiFx, {"type", "name", "position", "valueBounds", "valueList", "biDirectLink", "visible", "valueDisplay",
                       "white"}},
      {Kind::Radio, {"name", "position", "buttons"}},
      {Kind::Control, {"type", "name", "position", "length", "valueBounds", "changingByte", "biDirectLink",
                       "valueDisplay", "valueList", "ccNumber", "sysexIndex", "msgZeroVal", "color", "white", "sysex",
                       "sysexTI", "ccNumberTI", "sysexIndexTI"}},
  };
  return table;
}

// The control types and what each needs.
struct ControlType {
  const char* name;
  bool sysex;      // sends SysEx (needs sysex="")
  bool cc;         // sends control changes (needs ccNumber, and channel outside part copies)
  bool menu;       // a value menu: position x, y, width; a list or a numbering
  bool slider;     // needs length
  // The least count of valueBounds numbers. Non-menu controls accept up to four, so a seButton
  // takes 1 to 4 numbers and the other non-menu types take 3 to 4.
  int valueBounds; // numbers it reads
};

const ControlType kControlTypes[] = {
    {"seKnob", true, false, false, false, 3},     {"seSliderVer", true, false, false, true, 3},
    {"seSliderHor", true, false, false, true, 3}, {"seButton", true, false, false, false, 1},
    {"ccSliderVer", false, true, false, true, 3}, {"ccSliderHor", false, true, false, true, 3},
    {"ccKnob", false, true, false, false, 3},     {"ccButton", false, true, false, false, 3},
    {"seMenu", true, false, true, false, 3},      {"ccMenu", false, true, true, false, 3},
};

// Passed by value down the tree, and only a multilayer with a valid create changes it for its
// children. Example: create=4 nested inside create=2 gives lastPart 3 and builds 8.
struct Scope {
  int lastPart = -1;     // highest part copy of the innermost multilayer; -1 outside part copies
  long builds = 1;       // how often the element is built (the product of the enclosing copies)
};

class Builder {
 public:
  // Keeps pointers into lists, so that vector must outlive the Builder. For a repeated name the
  // error is reported and the first definition stays, both for lookup and in output order.
  Builder(const std::vector<ValueList>& lists, std::vector<Message>* errors) : mErrors(errors) {
    for (const ValueList& l : lists) {
      auto it = mLists.find(l.name);
      if (it != mLists.end()) {
        Error(l.where, "list " + l.name + " is defined a second time (first at " + it->second->where + ")");
        continue;
      }
      mLists[l.name] = &l;
      mListOrder.push_back(&l);
    }
  }

  void Run(const std::vector<Node>& tree, Result* out) {
    // The description is built in mDoc: the value lists come first, in the order given, and then
    // the elements of the tree under the same root.
    mDoc.InsertEndChild(mDoc.NewDeclaration());
    mDoc.InsertEndChild(mDoc.NewComment(" Made by panel-build from the page sources and the list tables. "));
    tinyxml2::XMLElement* root = mDoc.NewElement("uiconfig");
    mDoc.InsertEndChild(root);
    tinyxml2::XMLElement* lists = mDoc.NewElement("valueLists");
    root->InsertEndChild(lists);
    for (const ValueList* l : mListOrder) {
      tinyxml2::XMLElement* e = mDoc.NewElement("list");
      e->SetAttribute("name", l->name.c_str());
      for (const std::string& t : l->texts) e->InsertNewChildElement("value")->SetText(t.c_str());
      lists->InsertEndChild(e);
    }
    for (const Node& n : tree) Element(n, Scope(), root);
    // Runs only after the whole tree has been walked, because the build counts of a name add up
    // across all of its places.
    CheckLayerNames();

    tinyxml2::XMLPrinter printer;
    mDoc.Print(&printer);
    out->uiconfig = printer.CStr();

    // The SysEx list holds one entry per distinct template, in order of first use. An entry's
    // position is the sysexIndex written on every control that shares it.
    tinyxml2::XMLDocument sysex;
    sysex.InsertEndChild(sysex.NewDeclaration());
    tinyxml2::XMLElement* list = sysex.NewElement("sysexlist");
    sysex.InsertEndChild(list);
    for (const std::string& t : mTemplates)
      list->InsertNewChildElement("sysex")->InsertNewChildElement("values")->InsertNewChildElement("value")->SetText(
          t.c_str());
    tinyxml2::XMLPrinter sysexPrinter;
    sysex.Print(&sysexPrinter);
    out->sysex = sysexPrinter.CStr();
    // The output is filled even when errors were reported; Build tells failure apart by the error
    // count.
    out->elements = mElements;
    out->sysexEntries = int(mTemplates.size());
    out->lists = int(mListOrder.size());
  }

 private:
  void Error(const std::string& where, const std::string& text) { mErrors->push_back({where, text}); }
  void Error(const Node& n, const std::string& text) { Error(n.Where(), text); }

  // ---- Checks of single attributes ----

  // A whole number attribute within [lo, hi]; absent is fine unless required.
  bool Int(const Node& n, const char* attr, long lo, long hi, bool required, long* value) {
    // Returns false both when the attribute is absent (reported only if required) and when it is
    // not a number in range. The value is written only on success.
    const std::string* v = n.Get(attr);
    if (!v) {
      if (required) Error(n, std::string("<") + n.name + "> needs " + attr);
      return false;
    }
    long x = 0;
    if (!ParseInt(*v, &x) || x < lo || x > hi) {
      Error(n, std::string(attr) + "=\"" + *v + "\" is not a whole number from " + std::to_string(lo) + " to " +
                   std::to_string(hi));
      return false;
    }
    *value = x;
    return true;
  }

  // Exactly count comma-separated numbers (or from count to most, when most is given).
  bool Numbers(const Node& n, const char* attr, size_t count, std::vector<long>* out, size_t most = 0) {
    const std::string* v = n.Get(attr);
    if (!v) {
      Error(n, std::string("<") + n.name + "> needs " + attr);
      return false;
    }
    // A most of 0 means exactly count numbers; count 1 with most 4 accepts 1 to 4 numbers. An
    // absent attribute is always an error here, so callers test Get first when the attribute is
    // optional.
    if (!ParseInts(*v, out) || out->size() < count || out->size() > std::max(count, most)) {
      Error(n, std::string(attr) + "=\"" + *v + "\" is not " + std::to_string(count) +
                   (most > count ? " to " + std::to_string(most) : std::string()) + " comma-separated whole numbers");
      return false;
    }
    return true;
  }

  // A parameter symbol plus an offset; the part copies add up to lastPart. Checks that the indices
  // stay within the symbol's own (a block of 16, or one).
  void Symbol(const Node& n, const char* attr, const std::string& symbol, long offset, int lastPart) {
    const ParamSymbolRow* row = FindParamSymbolRow(symbol.c_str());
    if (!row) {
      Error(n, std::string(attr) + ": unknown parameter symbol \"" + symbol + "\"");
      return;
    }
    // The last part copy reaches furthest. Example: offset 2 inside create=16 gives lastPart 15
    // and highest 17, which lies beyond a block of 16 parameters. Outside part copies lastPart is
    // -1 and counts as 0, so highest is the offset itself.
    const long highest = offset + std::max(lastPart, 0);
    if (offset < 0 || highest >= row->count) {
      const std::string reach = lastPart > 0 ? " in part copy " + std::to_string(lastPart) : "";
      Error(n, std::string(attr) + ": " + symbol + " + " + std::to_string(highest) + reach + " leaves the " +
                   std::to_string(row->count) + (row->count == 1 ? " parameter" : " parameters") + " of " + symbol);
    }
  }

  void ParamId(const Node& n, const Scope& s) {
    const std::string* v = n.Get("paramId");
    if (!v) return;
    // paramId is SYMBOL or SYMBOL+OFFSET. An absent paramId is not checked here; Element demands
    // one for controls.
    const std::vector<std::string> pieces = Split(*v, '+');
    if (pieces.empty()) {
      Error(n, "paramId is empty");
      return;
    }
    long offset = 0;
    if (pieces.size() > 2 || (pieces.size() == 2 && (!ParseInt(pieces[1], &offset) || offset < 0))) {
      Error(n, "paramId=\"" + *v + "\" is not a symbol, optionally followed by + and a whole number");
      return;
    }
    Symbol(n, "paramId", pieces[0], offset, s.lastPart);
  }

  void Link(const Node& n, const Scope& s) {
    const std::string* v = n.Get("biDirectLink");
    if (!v) return;
    if (s.lastPart < 0) {
      Error(n, "biDirectLink outside a multilayer: links are made only between the parameters of part copies");
      return;
    }
    const std::vector<std::string> t = Split(*v, ',');
    long value = 0;
    // The optional third number is parsed only to check it. Both symbols are checked at offset 0
    // against the last part copy.
    if (t.size() < 2 || t.size() > 3 || (t.size() == 3 && !ParseInt(t[2], &value))) {
      Error(n, "biDirectLink=\"" + *v + "\" is not two symbols and an optional whole number, comma-separated");
      return;
    }
    Symbol(n, "biDirectLink", t[0], 0, s.lastPart);
    Symbol(n, "biDirectLink", t[1], 0, s.lastPart);
  }

  void Image(const Node& n, bool required, int frames = 0) {
    const std::string* v = n.Get("imageId");
    if (!v) {
      if (required) Error(n, "<" + n.name + "> needs imageId");
      return;
    }
    const ImageRow* row = FindImageRow(v->c_str());
    if (!row) {
      Error(n, "imageId: unknown image \"" + *v + "\"");
      return;
    }
    // frames 0 skips the frame check; a radio asks for 2.
    if (frames > 0 && row->frames != frames)
      Error(n, "imageId: \"" + *v + "\" has " + std::to_string(row->frames) + " frames; this element needs " +
                   std::to_string(frames));
  }

  const ValueList* List(const Node& n, bool required) {
    const std::string* v = n.Get("valueList");
    if (!v) {
      if (required) Error(n, "<" + n.name + "> needs valueList");
      return nullptr;
    }
    auto it = mLists.find(*v);
    if (it == mLists.end()) {
      Error(n, "valueList: unknown list \"" + *v + "\"");
      return nullptr;
    }
    return it->second;
  }

  // A value menu: valueBounds default, lo, hi give hi - lo values; its texts come from the list, or
  // when numbered (valueDisplay from:to with from and to apart) from the numbering.
  void Menu(const Node& n, bool mayNumber) {
    std::vector<long> vb;
    // Read first so that a missing valueBounds is reported. The numbering and the list are still
    // checked before the early return below.
    const bool haveBounds = Numbers(n, "valueBounds", 3, &vb);
    bool numbered = false;
    if (const std::string* d = n.Get("valueDisplay")) {
      const std::vector<std::string> pieces = Split(*d, ':');
      long from = 0, to = 0;
      if (pieces.size() != 2 || !ParseInt(pieces[0], &from) || !ParseInt(pieces[1], &to)) {
        Error(n, "valueDisplay=\"" + *d + "\" is not two whole numbers separated by a colon");
      } else {
        // Equal ends such as "1:1" do not count as numbering, so such a menu still needs a list.
        numbered = from != to;
      }
    }
    if (numbered && !mayNumber) Error(n, "valueDisplay numbers only the texts of CC and SysEx menus");
    // A list is required unless the menu is numbered and may be. A numbered menu that may not be
    // numbered gets both errors.
    const ValueList* list = List(n, !(numbered && mayNumber));
    if (!haveBounds) return;
    // Example: valueBounds "2,0,8" gives 8 values, the default 2 is one of 0 to 7, and an
    // unnumbered menu's list must hold exactly 8 texts.
    const long count = vb[2] - vb[1];
    if (count < 1) {
      Error(n, "valueBounds: hi " + std::to_string(vb[2]) + " must lie above lo " + std::to_string(vb[1]));
      return;
    }
    if (vb[0] < 0 || vb[0] >= count)
      Error(n, "valueBounds: the default " + std::to_string(vb[0]) + " is not one of the menu's values 0 to " +
                   std::to_string(count - 1));
    if (list && !(numbered && mayNumber) && long(list->texts.size()) != count)
      Error(n, "valueList " + list->name + " has " + std::to_string(list->texts.size()) +
                   " texts; the menu has hi - lo = " + std::to_string(count) + " values");
  }

  // The SysEx message of a control (attribute sysex, or its TI address sysexTI): page, part and
  // parameter number.
  std::string Sysex(const Node& n, const Scope& s, const std::string& attr = "sysex") {
    // These indices are computed here and written out by Element, so a source that gives them is
    // reported.
    if (n.Get("sysexIndex") || n.Get("changingByte") || n.Get("sysexIndexTI")) {
      Error(n, "sysexIndex, sysexIndexTI and changingByte are written by the build: give sysex=\"page part number\"");
      return "";
    }
    const std::string* v = n.Get(attr);
    if (!v) {
      Error(n, "a SysEx control needs " + attr + "=\"page part number\" (hexadecimal)");
      return "";
    }
    std::vector<std::string> t;
    // The value is split on spaces with empty pieces dropped, so extra spaces between the bytes
    // are accepted.
    for (const std::string& piece : Split(*v, ' '))
      if (!Trim(piece).empty()) t.push_back(Trim(piece));
    int bytes[3];
    bool ok = t.size() == 3;
    for (size_t i = 0; ok && i < 3; ++i) {
      char* end = nullptr;
      const long b = std::strtol(t[i].c_str(), &end, 16);
      // Each piece must be one or two hex digits read to its end; a piece such as "1G" stops
      // strtol early and fails here.
      ok = t[i].size() <= 2 && *end == 0;
      if (ok && b > 0x7F) {
        Error(n, attr + "=\"" + *v + "\": byte " + t[i] + " is above 7F");
        return "";
      }
      bytes[i] = int(b);
    }
    if (!ok) {
      Error(n, attr + "=\"" + *v + "\" is not three hexadecimal bytes: page, part and parameter number");
      return "";
    }
    // Only outside part copies is the part byte limited to 00 to 0F.
    if (s.lastPart < 0 && bytes[1] > 0x0F) {
      Error(n, attr + "=\"" + *v + "\": part byte " + t[1] + " outside part copies names no part (00 to 0F)");
      return "";
    }
    char text[64];
    // The three bytes are set into a fixed message frame, and the formatted text is the key for
    // pooling. Example: sysex="70 00 1F" gives "00 20 33 01 00 70 00 1F 00".
    std::snprintf(text, sizeof text, "00 20 33 01 00 %02X %02X %02X 00", bytes[0], bytes[1], bytes[2]);
    // Identical messages share one index: the first "70 00 1F" gets the next free index, say 0,
    // and every later identical one returns "0" as well.
    auto it = mSysexIndex.find(text);
    if (it != mSysexIndex.end()) return std::to_string(it->second);
    mSysexIndex[text] = int(mTemplates.size());
    mTemplates.push_back(text);
    return std::to_string(mTemplates.size() - 1);
  }

  void Control(const Node& n, const Scope& s, std::string* sysexIndex, std::string* sysexIndexTI) {
    const std::string type = n.GetOr("type", "");
    const ControlType* t = nullptr;
    // For an unknown type the error is reported and no other check of the control runs.
    for (const ControlType& c : kControlTypes)
      if (type == c.name) t = &c;
    if (!t) {
      Error(n, "<" + n.name + "> type \"" + type + "\" is none of seKnob, seSliderVer, seSliderHor, seButton, "
                                                   "ccSliderVer, ccSliderHor, ccKnob, ccButton, seMenu, ccMenu");
      return;
    }
    std::vector<long> v;
    long x = 0;
    // Menus give x, y and width; other controls give x and y. The vector v is reused just below
    // for valueBounds.
    Numbers(n, "position", t->menu ? 3 : 2, &v);
    if (t->slider) Int(n, "length", 1, 2000, true, &x);
    if (!t->menu) Image(n, true);
    if (t->menu) {
      Menu(n, true);
    } else if (Numbers(n, "valueBounds", size_t(t->valueBounds), &v, 4)) {
      if (t->valueBounds >= 3 && v[1] > v[2])
        Error(n, "valueBounds: the minimum " + std::to_string(v[1]) + " lies above the maximum " + std::to_string(v[2]));
      if (t->sysex && t->valueBounds >= 3 && (v[1] < 0 || v[1] > 127))
        Error(n, "valueBounds: the minimum " + std::to_string(v[1]) + " gives SysEx values outside 00 to 7F");
      if (type == "ccButton" && (v[1] < 0 || v[1] > 127 || v[2] < 0 || v[2] > 127))
        Error(n, "valueBounds: the off and on values of a CC button are control-change values 0 to 127");
    }
    if (t->menu && t->sysex) {
      // Menu checks only that lo lies below hi, so for SysEx menus lo is parsed again here and
      // held to 0 to 127. A malformed valueBounds has already been reported by Menu.
      std::vector<long> vb;
      if (ParseInts(n.GetOr("valueBounds", ""), &vb) && vb.size() == 3 && (vb[1] < 0 || vb[1] > 127))
        Error(n, "valueBounds: lo " + std::to_string(vb[1]) + " gives SysEx values outside 00 to 7F");
    }
    // sysexTI is optional and is pooled the same way as sysex. A non-SysEx type that carries
    // either attribute is reported.
    if (t->sysex) {
      *sysexIndex = Sysex(n, s);
      if (n.Get("sysexTI")) *sysexIndexTI = Sysex(n, s, "sysexTI");
    } else if (n.Get("sysex") || n.Get("sysexTI")) {
      Error(n, "sysex on a " + type + ", which sends no SysEx");
    }
    if (!t->cc && n.Get("ccNumberTI")) Error(n, "ccNumberTI on a " + type + ", which sends no control change");
    if (t->cc) {
      Int(n, "ccNumber", 0, 127, true, &x);
      if (n.Get("ccNumberTI")) Int(n, "ccNumberTI", 0, 127, true, &x);
      // Channel 1 to 16 is required only outside part copies. Element's own check, which runs for
      // every element, allows 0 to 16.
      if (s.lastPart < 0) {
        const std::string* c = n.Get("channel");
        if (!c || !ParseInt(*c, &x) || x < 1 || x > 16)
          Error(n, "a " + type + " outside part copies needs channel 1 to 16 (got " + (c ? "\"" + *c + "\"" : "none") + ")");
      }
    }
    Link(n, s);
    // These are checked only for being whole numbers within plus or minus a million.
    for (const char* a : {"msgZeroVal", "color", "white"})
      if (n.Get(a)) Int(n, a, -1000000, 1000000, false, &x);
  }

  // ---- Elements ----

  void Element(const Node& n, const Scope& s, tinyxml2::XMLElement* parent) {
    const ElementRule* rule = nullptr;
    for (const ElementRule& r : kElements)
      if (n.name == r.name) rule = &r;
    if (!rule) {
      Error(n, "unknown element <" + n.name + ">" +
                   (n.name == "valueLists" ? ": the value lists come from the list tables" : ""));
      return;
    }
    // Captions are neither written out nor counted in the element total.
    if (rule->kind == Kind::Caption) return;  // painted by the art tool
    if (rule->kind == Kind::Canvas) {
      // Build-only: names the image the captions of its controls are painted on; the controls
      // themselves belong to the enclosing layer.
      for (const panelsrc::Attr& a : n.attrs)
        if (a.name != "image" && a.name != "position") Error(n, "<canvas> has no attribute " + a.name);
      if (!FindImageRow(n.GetOr("image", "").c_str())) Error(n, "<canvas> needs image=\"a registered image\"");
      std::vector<long> v;
      Numbers(n, "position", 2, &v);
      // The children of a canvas go into the canvas's parent with the same scope, so the canvas
      // adds no level to the output.
      for (const Node& c : n.children)
        if (c.name != "caption") Element(c, s, parent);
      return;
    }
    // Attributes the art tool reads (the caption beside a control, the well under a menu), left
    // out of the description.
    static const std::set<std::string> kArtOnly = {"label", "labelAt", "well"};
    static const std::set<std::string> kCommon = {"paramId", "paramGroup", "imageId", "channel"};
    // Every attribute must be common, allowed for the kind, or art-only. Each stray attribute is
    // reported, and the element is still checked and written.
    const std::set<std::string>& allowed = AllowedAttributes().at(rule->kind);
    for (const panelsrc::Attr& a : n.attrs)
      if (!kCommon.count(a.name) && !allowed.count(a.name) && !kArtOnly.count(a.name))
        Error(n, "<" + n.name + "> has no attribute " + a.name);

    ParamId(n, s);
    long x = 0;
    if (n.Get("channel")) Int(n, "channel", 0, 16, false, &x);
    // Everything except layers, multilayers, backgrounds and patch browsers stands for a parameter
    // and needs a paramId. All of these except displays and device-selection drop menus also need
    // a name.
    const bool control = rule->kind != Kind::Layer && rule->kind != Kind::Multilayer &&
                         rule->kind != Kind::Background && rule->kind != Kind::PatchBrowser;
    if (control && !n.Get("paramId")) Error(n, "<" + n.name + "> needs paramId");
    if (control && rule->kind != Kind::Display && !(rule->kind == Kind::DropMenu && n.GetOr("type", "") == "deviceSelection") &&
        n.GetOr("name", "").empty())
      Error(n, "<" + n.name + "> needs a name for its parameter");

    std::vector<long> v;
    std::string sysexIndex, sysexIndexTI;
    // Only a multilayer changes inner; the children of any other kind see the scope unchanged.
    Scope inner = s;
    switch (rule->kind) {
      case Kind::Layer:
        if (n.GetOr("name", "").empty()) Error(n, "<" + n.name + "> needs a name");
        if (n.Get("id")) Int(n, "id", -1000000, 1000000, false, &x);
        Image(n, false);
        NoteLayer(n.GetOr("name", ""), n, s.builds);
        break;
      case Kind::Multilayer: {
        long copies = 0;
        // Each copy is noted under its own name plus an index: name "part" with create 3 notes
        // part0, part1 and part2. When create is missing or outside 1 to 16, the children keep the
        // outer scope.
        if (Int(n, "create", 1, 16, true, &copies)) {
          for (long i = 0; i < copies; ++i) NoteLayer(n.GetOr("name", "") + std::to_string(i), n, s.builds);
          inner.lastPart = int(copies - 1);
          inner.builds = s.builds * copies;
        }
        Image(n, false);
        break;
      }
      case Kind::PatchBrowser:
        Image(n, true);
        Numbers(n, "bounds", 4, &v);
        break;
      case Kind::Background:
        Image(n, true);
        Numbers(n, "position", 2, &v);
        break;
      case Kind::Display:
        Numbers(n, "bounds", 4, &v);
        if (n.Get("displaySize")) Numbers(n, "displaySize", 1, &v);
        if (n.Get("white")) Int(n, "white", -1000000, 1000000, false, &x);
        Image(n, false);
        break;
      case Kind::Switch:
        Image(n, true);
        Numbers(n, "position", 2, &v);
        Numbers(n, "valueBounds", 1, &v, 4);
        break;
      case Kind::AutoOff:
        Image(n, true);
        Numbers(n, "position", 2, &v);
        break;
      case Kind::Radio:
        Image(n, true, 2);
        Numbers(n, "position", 2, &v);
        Int(n, "buttons", 2, 128, true, &x);
        break;
      case Kind::DropMenu: {
        const std::string type = n.GetOr("type", "");
        Image(n, false);
        Numbers(n, "bounds", 4, &v);
        // Each type reads its own attributes; textSelection needs nothing beyond bounds.
        if (type == "deviceSelection") {
          Numbers(n, "inputDev", 1, &v);
        } else if (type == "nameSelection") {
          Int(n, "nameLen", 1, 54, true, &x);
        } else if (type == "dropSelection") {
          Menu(n, false);
        } else if (type != "textSelection") {
          Error(n, "<dropMenu> type \"" + type + "\" is none of textSelection, deviceSelection, nameSelection, "
                                                 "dropSelection");
        }
        break;
      }
      case Kind::MultiFx: {
        const std::string type = n.GetOr("type", "");
        Link(n, s);
        if (type == "Knob") {
          Image(n, true);
          Numbers(n, "position", 2, &v);
          Numbers(n, "valueBounds", 3, &v, 4);
        } else if (type == "Menu") {
          Image(n, false);
          Numbers(n, "position", 4, &v);
          Menu(n, false);
          if (n.Get("visible")) Numbers(n, "visible", 1, &v);
        } else {
          Error(n, "<multiFx> type \"" + type + "\" is none of Knob, Menu");
        }
        break;
      }
      case Kind::Control:
        Control(n, s, &sysexIndex, &sysexIndexTI);
        break;
      case Kind::Caption:
      case Kind::Canvas:
        break;
    }

    tinyxml2::XMLElement* e = mDoc.NewElement(n.name.c_str());
    for (const panelsrc::Attr& a : n.attrs) {
      // Attributes are copied in source order. Art-only attributes are dropped, and sysex and
      // sysexTI are replaced by the pooled indices, with a fixed changingByte added for sysex.
      if (a.name == "label" || a.name == "labelAt" || a.name == "well") continue;
      if (a.name == "sysex") {
        e->SetAttribute("sysexIndex", sysexIndex.c_str());
        e->SetAttribute("changingByte", "9");
      } else if (a.name == "sysexTI") {
        e->SetAttribute("sysexIndexTI", sysexIndexTI.c_str());
      } else {
        e->SetAttribute(a.name.c_str(), a.value.c_str());
      }
    }
    parent->InsertEndChild(e);
    // Counts the written elements; canvases and captions add nothing.
    ++mElements;

    const bool hasTree = rule->kind == Kind::Layer || rule->kind == Kind::Multilayer;
    // Layers nest their children under the new element with the inner scope. A background's
    // controls become its siblings in the parent, with the outer scope. Any other element may hold
    // only captions.
    for (const Node& c : n.children) {
      if (hasTree) {
        Element(c, inner, e);
      } else if (rule->kind == Kind::Background && c.name != "caption") {
        // The controls of a section, placed on its background: they follow it in its layer.
        Element(c, s, parent);
      } else if (c.name != "caption") {
        Error(c, "<" + c.name + "> inside <" + n.name + ">, which holds no elements but captions");
      }
    }
  }

  // Remembers where a layer of a looked-up name is built (and how often).
  void NoteLayer(const std::string& name, const Node& n, long builds) {
    // Built once from LookedUpLayerNames; names outside that list are ignored.
    static const std::set<std::string> kNames(LookedUpLayerNames().begin(), LookedUpLayerNames().end());
    if (!kNames.count(name)) return;
    LayerPlace& p = mLayerPlaces[name];
    // builds adds up over all places: a layer inside a multilayer of 16 counts 16 at once, and two
    // separate single places count 2.
    p.builds += builds;
    p.wheres.push_back(n.Where() + (builds > 1 ? " (in " + std::to_string(builds) + " part copies)" : ""));
  }

  void CheckLayerNames() {
    // mLayerPlaces is ordered by name, so these errors come in name order; each one is placed at
    // the last place noted for its name.
    for (const auto& [name, place] : mLayerPlaces)
      if (place.builds > 1)
        Error(place.wheres.back(), "layer \"" + name + "\" is built " + std::to_string(place.builds) +
                                       " times (" + Join(place.wheres, ", ") +
                                       "); the editor looks it up by name and would find only the last");
  }

  struct LayerPlace {
    long builds = 0;
    std::vector<std::string> wheres;
  };

  std::vector<Message>* mErrors;
  std::map<std::string, const ValueList*> mLists;
  std::vector<const ValueList*> mListOrder;
  // Maps a template text to its index in mTemplates.
  std::map<std::string, int> mSysexIndex;
  std::vector<std::string> mTemplates;
  std::map<std::string, LayerPlace> mLayerPlaces;
  tinyxml2::XMLDocument mDoc;
  int mElements = 0;
};

}  // namespace

bool Build(const panelsrc::PanelSources& sources, const std::vector<ValueList>& lists, Result* out,
           std::vector<Message>* errors) {
  // Counting from before ignores any messages the caller already had, so only this build's
  // problems make it fail.
  const size_t before = errors->size();
  Builder b(lists, errors);
  b.Run(sources.Tree(), out);
  return errors->size() == before;
}

}  // namespace panelbuild
