// Control actions: SysEx templates and the messages made from them, binding controls and links to
// a parameter's action, the choice of lookup table per control, group texts.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <initializer_list>
#include <utility>

#include "ControlLayer.h"
#include "IGraphics.h"
#include "IKitBase.h"
#include "IParam.h"
#include "UIConfigManager.h"
#include "UIConfigManagerInitParams.h"

namespace {

// More messages than this for one control are refused: the device's values have 7 bits, and a
// range that large only comes from a broken description.
constexpr int kMaxSysExMessages = 16384;

// The indices a list of symbols names: a block symbol its 16 indices, a single symbol its own.
class SymbolRanges {
 public:
  // Delegates to the vector constructor, so both forms skip symbols the same way.
  SymbolRanges(std::initializer_list<const char*> symbols) : SymbolRanges(std::vector<const char*>(symbols)) {}
  // Each symbol found by FindParamSymbolRow adds the half-open range [index, index + count); a
  // symbol with no row adds nothing and is not reported.
  explicit SymbolRanges(const std::vector<const char*>& symbols) {
    for (const char* s : symbols)
      if (const ParamSymbolRow* row = FindParamSymbolRow(s)) mRanges.emplace_back(row->index, row->index + row->count);
  }
  // Scans every stored range, so an index inside any one of them counts; with no ranges it is
  // always false.
  bool Contains(int index) const {
    for (const auto& r : mRanges)
      if (index >= r.first && index < r.second) return true;
    return false;
  }

 private:
  std::vector<std::pair<int, int>> mRanges;
};

// The symbol lists by which a control kind chooses its lookup table: A and B the second and third
// CC knob tables (inside part copies), C the second SysEx menu table.
const std::vector<const char*> kListA = {
    "kOscillator1Shape", "kOscillator1PW", "kOscillator2Shape", "kOscillator2PW",  "kOscillator1Wave",
    "kOscillator2Wave",  "kReverbPredelay", "kReverbDecay",    "kReverbFeedback", "kReverbDamping",
    "kReverbColor",      "kVocCarFreq",    "kVocCarQFac",      "kVocCarSprd",     "kVocModSprd",
    "kVocModQFac",       "kVocModOffset",  "kVocSpecBalance",  "kVocAttack",      "kVocDecay",
    "kVocBands",         "kVocSrcBalance", "kChorusDistance",  "kChorusMic",      "kChorusLoHiBal"};
const std::vector<const char*> kListB = {
    "kChorusDepth",  "kEnvFA",       "kEnvFR",        "kEnvFG",        "kOsc1LocalD",       "kOsc1Density",
    "kOsc2LocalD",   "kOsc2Density", "kOsc2SyncFreq", "kTIDelayFreq",  "kTIDelayModulation", "kTIOscRingMod",
    "kTIChorusAmount"};
const std::vector<const char*> kListC = {
    "kReverbClock",     "kFmMode2",         "kPatchDistortTI",  "kTIDelayMode",     "kArpResolutionTI",
    "kLfo1AssignTI",    "kLfo2AssignTI",    "kSlot1Dest1TI",    "kSlot1Dest2TI",    "kSlot1Dest3TI",
    "kSlot2Dest1TI",    "kSlot2Dest2TI",    "kSlot2Dest3TI",    "kSlot3Dest1TI",    "kSlot3Dest2TI",
    "kSlot3Dest3TI",    "kSlot4Dest1TI",    "kSlot4Dest2TI",    "kSlot4Dest3TI",    "kSlot5Dest1TI",
    "kSlot5Dest2TI",    "kSlot5Dest3TI",    "kSlot6Dest1TI",    "kSlot6Dest2TI",    "kSlot6Dest3TI",
    "kMM1SourceTI",     "kMM2SourceTI",     "kMM3SourceTI",     "kMM4SourceTI",     "kMM5SourceTI",
    "kMM6SourceTI",     "kSoftKnob1NameTI", "kSoftKnob2NameTI", "kSoftKnob3NameTI", "kSoftKnob1FuncTI",
    "kSoftKnob2FuncTI", "kSoftKnob3FuncTI", "kSmoothModeTI"};

// Gives -1 for anything that is not a hex digit, which is what ends a token's number in
// convertStringSysextoVector.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes each value in uppercase hex with at least two digits and a space before all but the
// first, e.g. {240, 67} gives "F0 43"; used only to quote a template in log text.
std::string Hex(const std::vector<int>& bytes) {
  std::string s;
  char b[16];
  for (int v : bytes) {
    std::snprintf(b, sizeof b, s.empty() ? "%02X" : " %02X", v);
    s += b;
  }
  return s;
}

}  // namespace

// ---- SysEx templates ----

std::vector<int> UIConfigManager::convertStringSysextoVector(const std::string& text) {
  // Token by token in place: every SysEx control of a panel reads its template.
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // Each blank-separated token gives one value from its leading hex digits; a token with no
  // leading digit still gives 0, so "F0 7g zz" yields {240, 7, 0}.
  std::vector<int> bytes;
  bytes.reserve(16);
  for (size_t i = 0; i < text.size();) {
    if (isBlank(text[i])) {
      ++i;
      continue;
    }
    long v = 0;
    for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
      v = v * 16 + HexDigit(text[i]);
      if (v > INT_MAX) v = INT_MAX;  // far outside any byte: refused by its users
    }
    while (i < text.size() && !isBlank(text[i])) ++i;  // the rest of the token after its digits
    bytes.push_back(int(v));
  }
  return bytes;
}

// changingByte counts from 1. A firstValue of -1 takes the start value from the template's own
// byte at that position. A part of 0..127 overwrites the template's part byte, and a negative part
// keeps it.
bool UIConfigManager::calculateSysexWithChangingByte(const std::string& templateText, int changingByte, int count,
                                                     ControlActionSysExMessage* out, int firstValue, int part) {
  if (!out) return false;
  // Cleared before any check, so every refusal leaves an empty list behind.
  out->messages.clear();
  const std::vector<int> bytes = convertStringSysextoVector(templateText);
  std::string problem;
  if (bytes.size() < size_t(kSysExValueIndex)) {
    problem = "is shorter than 8 bytes";
  } else if (std::any_of(bytes.begin(), bytes.end(), [](int b) { return b < 0 || b > 127; })) {
    problem = "has a byte outside 00..7F";
  } else if (changingByte < 1 || changingByte > int(bytes.size())) {
    problem = "has no byte " + std::to_string(changingByte) + " to change";
  } else if (count <= 0 || count > kMaxSysExMessages) {
    problem = "is asked for " + std::to_string(count) + " messages";
  } else if (firstValue < -1) {
    problem = "is asked to start at the value " + std::to_string(firstValue);
  } else if (part > 127) {
    problem = "is asked for the part byte " + std::to_string(part);
  }
  if (!problem.empty()) {
    logProblem("the SysEx template \"" + Hex(bytes) + "\" " + problem + ": no messages");
    return false;
  }
  // Made from the template when a message is asked for: no list of its own per value.
  std::vector<int> base = bytes;
  if (part >= 0) base[kSysExPartIndex] = part;
  const size_t changing = size_t(changingByte - 1);
  // Both branches count from the changing byte's start value for count messages. With firstValue
  // -1 that start is bytes[changing], and the parsed template is also handed over.
  out->messages = firstValue == -1
                      ? SysExMessageList::counting(base, changing, bytes[changing], size_t(count), &bytes)
                      : SysExMessageList::counting(base, changing, firstValue, size_t(count));
  return true;
}

// The pointer refers into mSysExValues and stays valid only while that container is not changed.
// The template is the first text of the entry's first list.
const std::string* UIConfigManager::sysexTemplate(int sysexIndex) {
  if (sysexIndex < 0 || sysexIndex >= int(mSysExValues.size())) {
    logProblem("sysexIndex " + std::to_string(sysexIndex) + " names no entry of the SysEx description (it has " +
               std::to_string(mSysExValues.size()) + "): no messages");
    return nullptr;
  }
  const SysExContainer& entry = mSysExValues[size_t(sysexIndex)];
  if (entry.values.empty() || entry.values[0].empty()) {
    logProblem("SysEx entry " + std::to_string(sysexIndex) + " has no plain list with a text: no messages");
    return nullptr;
  }
  return &entry.values[0][0];
}

// On failure *text is left as it was; text must not be null.
bool UIConfigManager::getSysexTemplate(int sysexIndex, std::string* text) {
  const std::string* found = sysexTemplate(sysexIndex);
  if (found) *text = *found;
  return found != nullptr;
}

// part is 0-based but shown 1-based: part 2 with "Filter" gives "Part 3:Filter". The returned
// pointer belongs to mParamGroupText and is overwritten by the next call, except for the literal
// "" returned when part is negative and group empty.
const char* UIConfigManager::getParamGroup(int part, std::string group) {
  if (part < 0) {
    if (group.empty()) return "";
    mParamGroupText = group;
  } else {
    mParamGroupText = "Part " + std::to_string(part + 1) + (group.empty() ? "" : ":" + group);
  }
  return mParamGroupText.c_str();
}

// ---- Binding ----

IParam* UIConfigManager::paramAt(int index, const char* what) {
  // A missing mPlug fails the same way as an index outside 0..NParams()-1.
  if (mPlug && index >= 0 && index < mPlug->NParams()) return mPlug->GetParam(index);
  logProblem(std::string(what) + ": parameter index " + std::to_string(index) +
             " lies outside the parameter list; not built");
  return nullptr;
}

// With a layer, the control only goes into the layer's list and is not attached to the graphics
// here; without one, it is attached at once.
void UIConfigManager::place(IControl* control, ControlLayer* layer) {
  if (layer) {
    layer->mControls.push_back(control);
  } else {
    mGraphics->AttachControl(control);
  }
}

// Does no range check, so callers must have validated index. Creates at most one action per
// parameter; mActions owns it and the parameter keeps a raw pointer. type is used only when the
// action is created.
ControlAction* UIConfigManager::actionFor(int index, int type) {
  IParam* param = mPlug->GetParam(index);
  if (!param->mControlAction) {
    mActions.push_back(OwnedAction{index, std::make_unique<ControlAction>(type)});
    param->mControlAction = mActions.back().action.get();
  }
  return param->mControlAction;
}

ControlAction* UIConfigManager::bindControl(int index, IControl* control, int type) {
  if (!paramAt(index, "binding a control")) return nullptr;
  // Read before actionFor, which would otherwise create the action and hide whether one existed.
  const bool existed = mPlug->GetParam(index)->mControlAction != nullptr;
  ControlAction* action = actionFor(index, type);
  // A later binding overrides the type of an existing action, so the last control bound decides
  // the type for all its controls.
  if (existed) action->mActionType = type;
  action->mControls.push_back(control);
  return action;
}

// Links both ways. The linked parameter's action, created as kSysExContinuous if missing, points
// back to index under the same enable parameter.
void UIConfigManager::bindLink(ControlAction* action, int index, LinkInfo link) {
  if (!action || !link.IsPresent()) return;
  if (!mPlug || link.mLinkedParam >= mPlug->NParams() || link.mEnableParam >= mPlug->NParams()) {
    logProblem("a link of parameter " + std::to_string(index) + " names parameter " +
               std::to_string(link.mLinkedParam) + " or " + std::to_string(link.mEnableParam) +
               ", outside the parameter list: nothing is linked");
    return;
  }
  action->mLink = link;
  ControlAction* back = actionFor(link.mLinkedParam, kSysExContinuous);
  back->mLink = LinkInfo{index, link.mEnableParam, -1};
}

// ---- Lookup tables ----

SysExControlTable* UIConfigManager::sysexTableFor(const std::string& type, int index) {
  // Built once, on the first call, from the symbol rows FindParamSymbolRow finds at that time.
  static const SymbolRanges kKnob2{"kFilterBSlope", "kFilterBPoles", "kTIRvbPreDlySR", "kTIInputDirect",
                                   "kTIInputBoost"};
  static const SymbolRanges kKnob3{"kFilterBShpL", "kTIRvbPreDlyLR"};
  static const SymbolRanges kKnobInSliders{"kTIRvbPreDlyHall"};
  static const SymbolRanges kButton2{"kVocCtrlLink"};
  static const SymbolRanges kMenu2(kListC);
  // The order of checks decides overlaps: the second table wins over the third, and the third over
  // the slider table. Any other index falls to the main knob table.
  if (type == "seKnob") {
    if (kKnob2.Contains(index)) return &mSysexKnob2Table;
    if (kKnob3.Contains(index)) return &mSysexKnob3Table;
    if (kKnobInSliders.Contains(index)) return &mSysexSliderTable;
    return &mSysexKnobTable;
  }
  if (type == "seSliderVer" || type == "seSliderHor") return &mSysexSliderTable;
  if (type == "seButton") return kButton2.Contains(index) ? &mSysexButton2Table : &mSysexButtonTable;
  if (type == "seMenu") return kMenu2.Contains(index) ? &mSysexMenu2Table : &mSysexMenuTable;
  // An unknown type gives no table, and the register functions then record nothing.
  return nullptr;
}

CCControlTable* UIConfigManager::ccTableFor(const std::string& type, int index, int part) {
  static const SymbolRanges kKnob2(kListA);
  static const SymbolRanges kKnob3(kListB);
  static const SymbolRanges kButton2{"kChorusSpeed"};
  static const SymbolRanges kMenu2{"kReverbType", "kChorusMode", "kTISendType"};
  // The second and third tables serve only part copies; a control outside any part always gets its
  // kind's main table.
  const bool inCopy = part >= 0;
  if (type == "ccKnob") {
    if (inCopy && kKnob2.Contains(index)) return &mCCKnob2Table;
    if (inCopy && kKnob3.Contains(index)) return &mCCKnob3Table;
    return &mCCKnobTable;
  }
  if (type == "ccSliderVer" || type == "ccSliderHor") return &mCCSliderTable;
  if (type == "ccButton") return inCopy && kButton2.Contains(index) ? &mCCButton2Table : &mCCButtonTable;
  if (type == "ccMenu") return inCopy && kMenu2.Contains(index) ? &mCCMenu2Table : &mCCMenuTable;
  return nullptr;
}

// Exact string match; a symbol present in more than one list reports the first, in the order A, B,
// C. It returns 0 when the symbol is in none.
char UIConfigManager::lookupListOf(const std::string& symbol) {
  for (const auto& [letter, list] : {std::pair<char, const std::vector<const char*>*>{'A', &kListA},
                                     {'B', &kListB}, {'C', &kListC}})
    for (const char* s : *list)
      if (symbol == s) return letter;
  return 0;
}

void UIConfigManager::registerSysExControl(const std::string& type, int index, const SysExTemplate& firstMessage,
                                           IControl* control) {
  SysExControlTable* table = sysexTableFor(type, index);
  // A message too short to hold the parameter byte, or a type with no table, is skipped without a
  // log entry.
  if (!table || firstMessage.size() <= size_t(kSysExParamIndex)) return;
  // The key is the first message's part, page and parameter bytes, so all messages of one control
  // share a single table entry.
  const int part = firstMessage[kSysExPartIndex], page = firstMessage[kSysExPageIndex];
  const int number = firstMessage[kSysExParamIndex];
  if (!table->set(part, page, number, control))
    logProblem("the " + type + " of parameter " + std::to_string(index) + " answers to part " + std::to_string(part) +
               ", page " + std::to_string(page) + ", parameter " + std::to_string(number) +
               ", outside the lookup tables: no entry");
}

// part 2 is stored in row 3; a control with part -1 on channel 5 is stored in row 5.
void UIConfigManager::registerCCControl(const std::string& type, int index, int part, int channel, int ccNumber,
                                        IControl* control) {
  CCControlTable* table = ccTableFor(type, index, part);
  if (!table) return;
  const int row = part >= 0 ? part + 1 : channel;
  if (!table->set(row, ccNumber, control))
    logProblem("the " + type + " of parameter " + std::to_string(index) + " answers to channel " + std::to_string(row) +
               ", controller " + std::to_string(ccNumber) + ", outside the lookup tables: no entry");
}

// ---- TI addresses ----

void UIConfigManager::bindTIAddress(ControlAction* action, const std::string& type, int index, int part, int channel,
                                    int sysexIndexTI, int ccNumberTI, int changingByte, IControl* control) {
  if (!action) return;
  // Cleared first, so any later return leaves the action sending only its own address.
  action->mTIAddress = false;
  action->mCCNumberTI = -1;
  action->mSysExMessagesTI.clear();
  if (sysexIndexTI < 0 && ccNumberTI < 0) return;
  const bool sysex = type.compare(0, 2, "se") == 0;
  // A SysEx control ("se" prefix) needs a SysEx TI index and a CC control needs a CC number. A CC
  // control given both, or a number above 127, is refused as well.
  if (sysex != (sysexIndexTI >= 0) || (!sysex && ccNumberTI > 127)) {
    logProblem("the " + type + " of parameter " + std::to_string(index) +
               " has a TI address of the other kind, or none it can send; it sends its own on every model");
    return;
  }
  if (!sysex) {
    // The control is also entered in the CC lookup under its TI number, so incoming messages on
    // either number reach it.
    registerCCControl(type, index, part, channel, ccNumberTI, control);
    action->mCCNumberTI = ccNumberTI;
    action->mTIAddress = true;
    return;
  }
  // As many messages as the control's own, from the same first value.
  const SysExMessageList& own = action->mSysExMessages;
  if (own.empty() || changingByte < 1 || size_t(changingByte) > own.messageSize()) return;  // logged when made
  ControlActionSysExMessage generated;
  const std::string* text = sysexTemplate(sysexIndexTI);
  // The count and first value are taken from the control's own list. If its own list has 128
  // messages starting at 0, the TI list also has 128 starting at 0.
  if (!text ||
      !calculateSysexWithChangingByte(*text, changingByte, int(own.size()), &generated,
                                      own.message(0)[size_t(changingByte - 1)], part))
    return;
  // Equal lengths keep the changing byte at the same position in both lists.
  if (generated.messages.messageSize() != own.messageSize()) {
    logProblem("the TI template of parameter " + std::to_string(index) +
               " is not as long as its own; it sends its own on every model");
    return;
  }
  registerSysExControl(type, index, generated.messages.message(0), control);
  // Moved only after registration succeeded on every check above, so a refused TI template never
  // replaces the cleared list.
  action->mSysExMessagesTI = std::move(generated.messages);
  action->mTIAddress = true;
}
