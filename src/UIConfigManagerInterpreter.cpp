// The panel description's tree: each element becomes a layer, a multilayer's copies, the librarian
// slot view, a background picture or one factory call (UIConfigManagerFactories.cpp). The element
// kinds and the control types are two tables of (name, builder).
#include <tinyxml2.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "ControlLayer.h"
#include "IGraphics.h"
#include "IKitBase.h"
#include "IParam.h"
#include "UIConfigManager.h"

using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

// Walks a run of sibling XML elements and resolves each one's parameter before dispatching on the
// element name through kElements. Layer kinds read their children recursively, and control kinds
// dispatch again on their type attribute to one factory. Every member is static, so the state of
// one element travels in Element.
class PanelElementReader {
 public:
  // What the interpreter reads of one element before building it.
  struct Element {
    UIConfigManager* m;
    XMLElement* xml;
    ControlLayer* layer;
    // This is the copy index that Multilayer sets for its children and that nested layers pass on
    // unchanged; Describe and ParamIndex treat a negative value as outside any copy.
    int part;
    // The text is passed unchanged to nested Reads and to the factories that take it; nothing in
    // this reader inspects it.
    const std::string* text;
    const char* kind;   // the element's name
    std::string image;  // imageId
    std::string group;  // paramGroup
    // This comes from the channel attribute and is 0 when absent. Outside a copy, Epilogue uses
    // channel - 1 as the action's part.
    int channel;
    int index;          // the bound parameter, -1 for none
    // The element's attributes (name, value), read once: a builder asks for a dozen of them, and a
    // multilayer's elements are read once per part copy. An element with more than the table holds
    // is asked through tinyxml2. Left unset past attributeCount (no clearing per element).
    static constexpr int kAttributes = 40;
    struct NameAndValue {
      const char* name;
      const char* value;
    };
    struct AttributeTable {
      NameAndValue items[kAttributes];
      // A count of -1 means the table is not in use, and every lookup then goes to tinyxml2.
      int count = -1;
    };
    // This points at a table on Read's stack, one per element, so reading a layer's children never
    // overwrites the parent's table.
    AttributeTable* attributes;

    // Attribute name and value pointers are copied in document order. At the 41st attribute the
    // copy stops and count becomes -1, so an element with 41 attributes is answered wholly by
    // tinyxml2.
    void ReadAttributes() {
      attributes->count = 0;
      for (const tinyxml2::XMLAttribute* a = xml->FirstAttribute(); a; a = a->Next()) {
        if (attributes->count == kAttributes) {
          attributes->count = -1;
          return;
        }
        attributes->items[attributes->count++] = {a->Name(), a->Value()};
      }
    }
    // The value of an attribute; null when the element has none of that name (the first one of it,
    // as tinyxml2 answers).
    const char* Attribute(const char* attr) const {
      if (attributes->count < 0) return xml->Attribute(attr);
      for (int i = 0; i < attributes->count; ++i) {
        const char* name = attributes->items[i].name;
        // Comparing first characters before strcmp skips most full comparisons.
        if (name[0] == attr[0] && std::strcmp(name, attr) == 0) return attributes->items[i].value;
      }
      return nullptr;
    }
    std::string Str(const char* attr) const {
      const char* v = Attribute(attr);
      return v ? v : "";
    }
    // An integer attribute: 0 when absent; its leading number otherwise.
    int Int(const char* attr) const {
      const char* v = Attribute(attr);
      // strtol reads base 10 and stops at the first non-digit, so "12px" reads 12, "abc" reads 0
      // and "-3,4" reads -3.
      return v ? int(std::strtol(v, nullptr, 10)) : 0;
    }
    // The first need numbers of a comma-separated attribute into out (up to 4; zeros where the
    // attribute has none, which is logged).
    void Numbers(const char* attr, int need, int* out) const {
      // All four slots are cleared first, so callers may read past need. For example, valueBounds
      // "0,127,64" asked with need 3 leaves the fourth slot at 0 without a log.
      std::fill(out, out + 4, 0);
      const int got = UIConfigManager::getCSValues(Str(attr), out, 4);
      if (got < need)
        m->logProblem(Describe() + ": " + attr + " gives " + std::to_string(got) + " of " + std::to_string(need) +
                      " numbers; the missing ones read 0");
    }
    int First(const char* attr) const {
      int v[4];
      Numbers(attr, 1, v);
      return v[0];
    }
    LinkInfo Link() const {
      int l[3];
      // getBiDirectLinkValues fills the three link values from the biDirectLink text and the
      // element's part.
      m->getBiDirectLinkValues(Str("biDirectLink"), l, part);
      return LinkInfo{l[0], l[1], l[2]};
    }
    // This returns the manager's named list by reference; an absent valueList attribute asks for
    // the empty name.
    const std::vector<std::string>& List() const { return m->valueList(Str("valueList")); }
    std::string Describe() const {
      // Only the attributes present are listed, for example <knobcontrol name="Cutoff"
      // type="ccKnob"> in part copy 2.
      std::string d = std::string("<") + kind;
      for (const char* a : {"name", "type", "paramId"})
        if (const char* v = Attribute(a)) d += std::string(" ") + a + "=\"" + v + "\"";
      return d + (part >= 0 ? "> in part copy " + std::to_string(part) : ">");
    }
  };
  using Builder = void (*)(Element& e);
  using BuilderTable = std::unordered_map<std::string_view, Builder>;

  static void Read(UIConfigManager& m, XMLNode* node, ControlLayer* layer, int part, const std::string& text);

 private:
  static int ParamIndex(Element& e, const std::string& paramId);
  static void Epilogue(const Element& e);
  static void AddLayer(Element& e, ControlLayer* l);
  static void Place(Element& e, IControl* c) { e.m->place(c, e.layer); }

  static void Layer(Element& e);
  static void Multilayer(Element& e);
  static void PatchBrowser(Element& e);
  static void Background(Element& e);
  static void Radio(Element& e);
  static void Switch(Element& e);
  static void AutoOff(Element& e);
  static void Display(Element& e);
  static void DropMenu(Element& e);
  static void MultiFx(Element& e);
  static void ControlElement(Element& e);
  // The TI address of the control that e made, if e made one (the action's controls grew past
  // before).
  static void TIAddress(const Element& e, size_t before);
  // Runs the builder of e's type from table; an unknown type builds nothing (logged).
  static void ByType(Element& e, const BuilderTable& table);
};

void UIConfigManager::processXMLElement(XMLNode* node, ControlLayer* layer, int part, std::string text) {
  PanelElementReader::Read(*this, node, layer, part, text);
}

void PanelElementReader::Read(UIConfigManager& m, XMLNode* node, ControlLayer* layer, int part,
                              const std::string& text) {
  // The table maps element names to builders. "valueLists" maps to null, so it is recognised and
  // skipped without a log.
  static const BuilderTable kElements = {
      {"layer", Layer},           {"fxlayer", Layer},         {"multifxlayer", Layer},
      {"envelopelayer", Layer},   {"oscillator1layer", Layer}, {"oscillator2layer", Layer},
      {"osccommonlayer", Layer},  {"virusmodellayer", Layer}, {"rvblayer", Layer},
      {"modlayer", Layer},        {"banklayer", Layer},       {"multilayer", Multilayer},
      {"patchBrowser", PatchBrowser}, {"background", Background}, {"display", Display},
      {"switch", Switch},         {"autooff", AutoOff},       {"dropMenu", DropMenu},
      {"multiFx", MultiFx},       {"radio", Radio},           {"knobcontrol", ControlElement},
      {"buttoncontrol", ControlElement}, {"menucontrol", ControlElement}, {"slidercontrol", ControlElement},
      {"valueLists", nullptr},
  };
  // This is checked only when there is a node, so an empty child list never logs; each nested Read
  // repeats the check.
  if (node && (!m.mGraphics || !m.mPlug)) {
    m.logProblem("no GUI or plug-in to build the panel for; nothing is built");
    return;
  }
  // Siblings are handled in document order, and each one is read, resolved, built and finished by
  // Epilogue before the next.
  for (; node; node = node->NextSibling()) {
    XMLElement* xml = node->ToElement();
    if (!xml) continue;  // comments, stray text
    // A fresh table is made for each element and lives until its builder and Epilogue return.
    Element::AttributeTable attributes;
    Element e{&m, xml, layer, part, &text, xml->Name(), "", "", 0, -1, &attributes};
    e.ReadAttributes();
    e.image = e.Str("imageId");
    e.group = e.Str("paramGroup");
    e.channel = e.Int("channel");
    // The index is resolved before dispatch because builders and Epilogue both use it; an element
    // without paramId gets -1 and logs nothing.
    e.index = ParamIndex(e, e.Str("paramId"));
    const auto it = kElements.find(std::string_view(e.kind));
    if (it == kElements.end()) {
      m.logProblem(e.Describe() + ": no such element; nothing is built");
    } else if (it->second) {
      it->second(e);
    }
    // Epilogue runs for every element, unknown kinds and skipped "valueLists" included.
    Epilogue(e);
  }
}

int PanelElementReader::ParamIndex(Element& e, const std::string& paramId) {
  if (paramId.empty()) return -1;
  // "symbol" or "symbol+offset": the first two pieces between the "+" signs that are not empty.
  std::string pieces[2];
  // paramId "kSym+3" gives the pieces "kSym" and "3". Empty pieces are skipped, so "kSym++3" reads
  // the same, and anything after the second piece, as in "kSym+3+4", is ignored.
  int found = 0;
  for (size_t start = 0; found < 2 && start < paramId.size();) {
    const size_t end = std::min(paramId.find('+', start), paramId.size());
    if (end > start) pieces[found++].assign(paramId, start, end - start);
    start = end + 1;
  }
  // A negative answer from getParamByName, or a paramId made only of "+" signs, binds nothing.
  const int base = found == 0 ? -1 : e.m->getParamByName(pieces[0]);
  if (base < 0) {
    e.m->logProblem(e.Describe() + ": the parameter symbol is not registered; nothing is bound");
    return -1;
  }
  int offset = 0;
  if (found >= 2) {
    char* end = nullptr;
    // strtol skips leading blanks, and the loop below also allows trailing spaces and tabs after
    // the offset.
    const long v = std::strtol(pieces[1].c_str(), &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // Having no digits, or anything else left over, refuses the offset, so "x" and "3x" are both
    // rejected.
    if (end == pieces[1].c_str() || (end && *end)) {
      e.m->logProblem(e.Describe() + ": \"" + pieces[1] + "\" after + is not a number; nothing is bound");
      return -1;
    }
    offset = int(v);
  }
  // Inside part copy p, block entry p is chosen before the offset is added. So "kSym+3" in copy 2
  // gives base + 5, and outside any copy gives base + 3.
  return base + std::max(e.part, 0) + offset;
}

void PanelElementReader::Epilogue(const Element& e) {
  // Only an index inside the plug-in's parameter range is looked up.
  if (e.index < 0 || !e.m->mPlug || e.index >= e.m->mPlug->NParams()) return;
  ControlAction* action = e.m->mPlug->GetParam(e.index)->mControlAction;
  // Inside a copy the part is the copy index. Outside, channel 1 gives part 0 and an absent
  // channel gives -1.
  if (action) action->mPart = e.part >= 0 ? e.part : e.channel - 1;
}

void PanelElementReader::AddLayer(Element& e, ControlLayer* l) {
  // A layer is nested under the enclosing layer, or attached to the GUI at the outer level.
  if (e.layer) {
    e.layer->mSubLayers.push_back(l);
  } else {
    e.m->mGraphics->AttachLayer(l);
  }
}

void PanelElementReader::Layer(Element& e) {
  if (!e.Attribute("name")) e.m->logProblem(e.Describe() + ": a layer without a name gets the empty name");
  const std::string name = e.Str("name");
  // The layer's id comes from its id attribute and is 0 when absent.
  ControlLayer* l = new ControlLayer(e.Int("id"), name);
  AddLayer(e, l);
  // Layers are registered by name, so a later layer with the same name replaces this entry.
  e.m->mLayers[name] = l;
  // The children are read after the layer is attached and registered, and with the same part.
  Read(*e.m, e.xml->FirstChild(), l, e.part, *e.text);
  // The overlay flag is set only after the children are built, and only the exact text "true"
  // turns it on.
  l->setIgnoreHiddenWhenUpdatingScreen(e.Str("overlay") == "true");
}

void PanelElementReader::Multilayer(Element& e) {
  // An absent create attribute, or one that is not a number, gives no copies.
  const int copies = e.Int("create");
  const std::string name = e.Str("name");
  for (int i = 0; i < copies; ++i) {
    const std::string copyName = name + std::to_string(i);
    // Copy i gets id i, the name with i appended (name "fx" with create 2 gives "fx0" and "fx1"),
    // and part i for all its children.
    ControlLayer* l = new ControlLayer(i, copyName);
    // Unlike Layer, the children are built before the copy is registered and attached.
    Read(*e.m, e.xml->FirstChild(), l, i, *e.text);
    e.m->mLayers[copyName] = l;
    AddLayer(e, l);
  }
}

void PanelElementReader::PatchBrowser(Element& e) {
  UIConfigManager& m = *e.m;
  // The picture and bounds are read first, so missing bounds are logged even when no view can be
  // made.
  IBitmap bitmap = m.getImageByName(m.mGraphics, e.image);
  int b[4];
  e.Numbers("bounds", 4, b);
  if (!m.mLibrarianViewCreator) {
    m.logProblem(e.Describe() + ": no librarian slot view can be made; nothing is built");
    return;
  }
  if (!m.paramAt(UIConfigManager::kLibrarianAreaParam, "the librarian slot view")) return;
  // bounds are x, y, width and height, so "10,20,300,200" gives the rectangle from 10,20 to
  // 310,220.
  const UIConfigManager::CreatedLibrarianView made =
      m.mLibrarianViewCreator(m.mPlug, b[0], b[1], UIConfigManager::kLibrarianAreaParam, &bitmap,
                              IRECT(b[0], b[1], b[0] + b[2], b[1] + b[3]), m.mLibrarian);
  if (!made.control) {
    m.logProblem(e.Describe() + ": the librarian slot view was not made");
    return;
  }
  // The view and control are stored on the manager only once a control exists.
  m.mLibrarianView = made.view;
  m.mLibrarianViewControl = made.control;
  Place(e, made.control);
}

void PanelElementReader::Background(Element& e) {
  IBitmap bitmap = e.m->getImageByName(e.m->mGraphics, e.image);
  int p[4];
  // Only x and y are required, and the picture is placed without binding any parameter.
  e.Numbers("position", 2, p);
  Place(e, new IBitmapControl(e.m->mPlug, p[0], p[1], &bitmap));
}

void PanelElementReader::Radio(Element& e) {
  int p[4];
  e.Numbers("position", 2, p);
  // The button count comes from the buttons attribute and is 0 when absent.
  e.m->createRadioControl(e.Str("name"), e.index, p[0], p[1], e.image, e.Int("buttons"), e.part, e.layer, e.group);
}

void PanelElementReader::Switch(Element& e) {
  int p[4], vb[4];
  e.Numbers("position", 2, p);
  // The first valueBounds number is passed as the switch's default.
  e.Numbers("valueBounds", 1, vb);
  e.m->createBoolControl(e.Str("name"), e.index, vb[0], p[0], p[1], e.image, e.part, e.layer, e.group);
}

void PanelElementReader::AutoOff(Element& e) {
  int p[4];
  e.Numbers("position", 2, p);
  // The unused int argument is passed as 0.
  e.m->createSwitchControl(e.Str("name"), e.index, 0, p[0], p[1], e.image, e.part, e.layer, e.group);
}

void PanelElementReader::Display(Element& e) {
  int b[4];
  e.Numbers("bounds", 4, b);
  // The display is always named "Display". Its size is the first number of displaySize, and white
  // is true for any nonzero integer.
  e.m->createControlDisplay("Display", e.index, b[0], b[1], b[2], b[3], e.part, e.layer, e.group,
                            e.First("displaySize"), *e.text, e.Int("white") != 0);
}

void PanelElementReader::DropMenu(Element& e) {
  static const BuilderTable kTypes = {
      {"textSelection",
       [](Element& e) {
         int b[4];
         e.Numbers("bounds", 4, b);
         e.m->createDropDownMenu(e.Str("name"), e.index, b[0], b[1], b[2], b[3], e.part, e.layer, e.group, *e.text);
       }},
      {"deviceSelection",
       [](Element& e) {
         int b[4];
         e.Numbers("bounds", 4, b);
         // inputDev 1 makes an input port selector, and anything else makes an output one.
         e.m->createMIDIDeviceSelectionControl("MIDI Setup", e.index, b[0], b[1], b[2], b[3], e.First("inputDev"),
                                               e.part, e.layer, e.group);
       }},
      {"nameSelection",
       [](Element& e) {
         int b[4];
         e.Numbers("bounds", 4, b);
         e.m->createNameDisplay(e.Str("name"), e.index, b[0], b[1], b[2], b[3], e.Int("nameLen"), e.part, e.layer,
                                e.group);
       }},
      {"dropSelection",
       [](Element& e) {
         int b[4], vb[4];
         e.Numbers("bounds", 4, b);
         // The three numbers are the default, lo and hi, in that order.
         e.Numbers("valueBounds", 3, vb);
         e.m->createDropDownMenu2(e.Str("name"), e.index, b[0], b[1], b[2], b[3], vb[0], vb[1], vb[2], e.List(), e.part,
                                  e.layer, e.group, *e.text);
       }},
  };
  ByType(e, kTypes);
}

void PanelElementReader::MultiFx(Element& e) {
  static const BuilderTable kTypes = {
      {"Knob",
       [](Element& e) {
         int p[4], vb[4];
         e.Numbers("position", 2, p);
         e.Numbers("valueBounds", 3, vb);
         e.Link();  // read (unknown symbols are logged) but not passed on
         e.m->createNoValKnobControl(e.Str("name"), e.index, p[0], p[1], e.image, vb[0], vb[1], vb[2], vb[3], e.part,
                                     e.layer, e.group);
       }},
      {"Menu",
       [](Element& e) {
         int p[4], vb[4], from, to;
         // For this type, position carries four numbers: x, y, width and height.
         e.Numbers("position", 4, p);
         e.Numbers("valueBounds", 3, vb);
         e.Link();
         // valueDisplay sets from and to from the valueDisplay text, for the numbered fallback.
         UIConfigManager::valueDisplay(e.Str("valueDisplay"), &from, &to);
         e.m->createNoValDropDown(e.Str("name"), e.index, p[0], p[1], p[2], p[3], vb[0], vb[1], vb[2], from, to,
                                  e.First("visible"), e.List(), e.part, e.layer, e.group, *e.text,
                                  e.Int("white") != 0);
       }},
  };
  ByType(e, kTypes);
}

namespace {

using Element = PanelElementReader::Element;

// The vertical and horizontal SysEx slider types share this helper, and only direction differs
// between them.
void SysExSlider(Element& e, EDirection direction) {
  int p[4], vb[4];
  e.Numbers("position", 2, p);
  e.Numbers("valueBounds", 3, vb);
  e.m->createSysExSliderControl(e.Str("name"), e.index, p[0], p[1], e.Int("length"), e.image, vb[0], vb[1], vb[2],
                                vb[3], e.Int("msgZeroVal"), e.Int("sysexIndex"), e.Int("changingByte"), e.part,
                                e.Link(), e.layer, e.group, direction, false);
}

// The vertical and horizontal CC slider types share this helper. The channel comes from the
// element, and direction picks the registry type.
void CCSlider(Element& e, EDirection direction) {
  int p[4], vb[4];
  e.Numbers("position", 2, p);
  e.Numbers("valueBounds", 3, vb);
  e.m->createCCSliderControl(e.Int("ccNumber"), e.channel, e.Str("name"), e.index, p[0], p[1], e.Int("length"),
                             e.image, vb[0], vb[1], vb[2], e.Link(), e.part, e.layer, e.group, direction, false);
}

}  // namespace

void PanelElementReader::ControlElement(Element& e) {
  static const BuilderTable kTypes = {
      {"seKnob",
       [](Element& e) {
         int p[4], vb[4];
         e.Numbers("position", 2, p);
         e.Numbers("valueBounds", 3, vb);
         e.m->createSysExKnobControl(e.Str("name"), e.index, p[0], p[1], e.image, vb[0], vb[1], vb[2], vb[3],
                                     e.Int("msgZeroVal"), e.Int("sysexIndex"), e.Int("changingByte"), e.part,
                                     e.Link(), e.layer, e.group);
       }},
      {"seSliderVer", [](Element& e) { SysExSlider(e, kVertical); }},
      {"seSliderHor", [](Element& e) { SysExSlider(e, kHorizontal); }},
      {"seButton",
       [](Element& e) {
         int p[4], vb[4];
         e.Numbers("position", 2, p);
         e.Numbers("valueBounds", 1, vb);
         e.m->createSysExBoolControl(e.Str("name"), e.index, p[0], p[1], e.image, vb[0], e.Int("msgZeroVal"),
                                     e.Int("sysexIndex"), e.Int("changingByte"), e.part, e.Link(), e.layer, e.group);
       }},
      {"ccSliderVer", [](Element& e) { CCSlider(e, kVertical); }},
      {"ccSliderHor", [](Element& e) { CCSlider(e, kHorizontal); }},
      {"ccKnob",
       [](Element& e) {
         int p[4], vb[4];
         e.Numbers("position", 2, p);
         e.Numbers("valueBounds", 3, vb);
         e.m->createCCKnobControl(e.Int("ccNumber"), e.channel, e.Str("name"), e.index, p[0], p[1], e.image, vb[0],
                                  vb[1], vb[2], vb[3], e.Link(), e.part, e.layer, e.group);
       }},
      {"ccButton",
       [](Element& e) {
         int p[4], vb[4];
         e.Numbers("position", 2, p);
         e.Numbers("valueBounds", 3, vb);
         e.m->createCCBoolControl(e.Int("ccNumber"), e.channel, e.Str("name"), e.index, p[0], p[1], e.image, vb[0],
                                  vb[1], vb[2], e.Link(), e.part, e.layer, e.group);
       }},
      {"seMenu",
       [](Element& e) {
         int p[4], vb[4], from, to;
         // For both menu types, position is x, y and width, and the height is fixed at 13.
         e.Numbers("position", 3, p);
         e.Numbers("valueBounds", 3, vb);
         UIConfigManager::valueDisplay(e.Str("valueDisplay"), &from, &to);
         e.m->createMultiSelectionSysExControl(e.Str("name"), e.index, p[0], p[1], p[2], 13, vb[0], vb[1], vb[2], from,
                                               to, e.List(), e.Int("msgZeroVal"), e.Int("color"), e.Int("sysexIndex"),
                                               e.Int("changingByte"), e.part, e.layer, e.group, *e.text,
                                               e.Int("white") != 0);
       }},
      {"ccMenu",
       [](Element& e) {
         int p[4], vb[4], from, to;
         e.Numbers("position", 3, p);
         e.Numbers("valueBounds", 3, vb);
         UIConfigManager::valueDisplay(e.Str("valueDisplay"), &from, &to);
         e.m->createMultiSelectionCCControl(e.Int("ccNumber"), e.channel, e.Str("name"), e.index, p[0], p[1], p[2], 13,
                                            vb[0], vb[1], vb[2], from, to, e.List(), e.part, e.layer, e.group,
                                            *e.text);
       }},
  };
  // The action is looked up before building, so that TIAddress can tell whether this element added
  // a control to it.
  ControlAction* action = e.index >= 0 && e.index < e.m->mPlug->NParams() ? e.m->mPlug->GetParam(e.index)->mControlAction
                                                                          : nullptr;
  // Without an action the count is 0, so any control the builder then binds counts as new.
  const size_t before = action ? action->mControls.size() : 0;
  ByType(e, kTypes);
  TIAddress(e, before);
}

void PanelElementReader::TIAddress(const Element& e, size_t before) {
  if (e.index < 0 || e.index >= e.m->mPlug->NParams()) return;
  ControlAction* action = e.m->mPlug->GetParam(e.index)->mControlAction;
  if (!action || action->mControls.size() <= before) return;  // no control was made
  // Absent TI attributes pass -1, and the control passed is the one most recently added to the
  // action.
  e.m->bindTIAddress(action, e.Str("type"), e.index, e.part, e.channel,
                     e.Attribute("sysexIndexTI") ? e.Int("sysexIndexTI") : -1,
                     e.Attribute("ccNumberTI") ? e.Int("ccNumberTI") : -1, e.Int("changingByte"),
                     action->mControls.back());
}

void PanelElementReader::ByType(Element& e, const BuilderTable& table) {
  // A missing type is looked up as the empty string, which no table holds, so it is logged as an
  // unknown type.
  const char* type = e.Attribute("type");
  const auto it = table.find(std::string_view(type ? type : ""));
  if (it == table.end()) {
    e.m->logProblem(e.Describe() + ": no such type; nothing is built");
    return;
  }
  it->second(e);
}
