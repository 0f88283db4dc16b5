// The nineteen control factories: each makes its control, places it, initialises the bound
// parameter, binds the control to the parameter's action and registers it in a lookup table.
#include <cmath>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "ControlLayer.h"
#include "ICustomRadioButtonsControl.h"
#include "IGraphics.h"
#include "IKitBase.h"
#include "IParam.h"
#include "UIConfigManager.h"
#include "UIConfigManagerInitParams.h"

namespace {

// The text styles of the menus and displays: font "Monaco", the rest as IText's defaults.
IText Style(int size, int a, int r, int g, int b) {
  // IColor takes alpha first, then red, green and blue, so the leading 0 in StyleC is the alpha
  // value.
  const IColor color(a, r, g, b);
  return IText(size, &color, "Monaco");
}
IText StyleA() { return Style(14, 255, 255, 173, 0); }   // text menu, name display
IText StyleB() { return Style(13, 255, 255, 173, 0); }   // value menus, device selector
IText StyleC() { return Style(15, 0, 255, 173, 0); }     // value menu without MIDI whose text is hidden
// Size 1 gives 14-point text with all channels at 255, and size 2 gives 13-point text in the
// second colour. Any other value, 0 included, falls back to 13-point text with all channels at
// 255.
IText StyleD(int displaySize) {                          // value displays
  if (displaySize == 1) return Style(14, 255, 255, 255, 255);
  if (displaySize == 2) return Style(13, 255, 255, 132, 180);
  return Style(13, 255, 255, 255, 255);
}

// "[p] name" inside part copy p - 1, the name itself outside.
std::string PartName(const std::string& name, int part) {
  // part is the zero-based copy index, and the prefix counts from 1. PartName("Cutoff", 0) gives
  // "[1] Cutoff", PartName("Cutoff", 2) gives "[3] Cutoff", and any negative part, such as -1,
  // keeps "Cutoff".
  return part >= 0 ? "[" + std::to_string(part + 1) + "] " + name : name;
}

// Gives the parameter index of a registered symbol, or -1 when FindParamSymbolRow has no row for
// it. It is looked up on each call, not cached.
int SymbolIndex(const char* symbol) {
  const ParamSymbolRow* row = FindParamSymbolRow(symbol);
  return row ? row->index : -1;
}

// The fixed row-1 entries of the delay and reverb settings that have controls without MIDI.
struct FixedEntry {
  // Each entry sends one control into one of the manager's four row tables. The control is the one
  // made for the named symbol by the factory of the matching kind.
  const char* kind;  // "knob" (value knob), "menu" (value menu), "list" (drop-down list)
  const char* symbol;
  // This is a pointer to one of the manager's CCControlTable members. registerFixed applies it to
  // the manager with ->*, so a single entry list can fill delay and reverb, knob and menu tables
  // alike.
  CCControlTable UIConfigManager::*table;
  // This is the second key given to set, next to the fixed row 1. Delay and reverb entries reuse
  // the same numbers because they land in different tables, and no table gets one number twice.
  int controller;
};
// registerFixed searches all thirteen entries in order on every call, and every match is written,
// not only the first.
const FixedEntry kFixedEntries[] = {
    {"knob", "kMultiDelayTime", &UIConfigManager::mDlyKnobTable, 114},
    {"knob", "kMultiDelayFeedback", &UIConfigManager::mDlyKnobTable, 115},
    {"knob", "kMultiDelayRate", &UIConfigManager::mDlyKnobTable, 116},
    {"knob", "kMultiDelayDepth", &UIConfigManager::mDlyKnobTable, 117},
    {"knob", "kMultiDelayColor", &UIConfigManager::mDlyKnobTable, 119},
    {"knob", "kMultiReverbPreDelay", &UIConfigManager::mRvbKnobTable, 114},
    {"knob", "kMultiReverbFeedback", &UIConfigManager::mRvbKnobTable, 115},
    {"knob", "kMultiReverbDecay", &UIConfigManager::mRvbKnobTable, 116},
    {"knob", "kMultiReverbDamping", &UIConfigManager::mRvbKnobTable, 118},
    {"knob", "kMultiReverbColor", &UIConfigManager::mRvbKnobTable, 119},
    {"menu", "kMultiDelayWaveform", &UIConfigManager::mDlyMenuTable, 118},
    {"menu", "kMultiReverbType", &UIConfigManager::mRvbMenuTable, 117},
    {"list", "kMultiDelayType", &UIConfigManager::mDlyMenuTable, 112},
};

// The menu texts made so far in this process, by their texts: the part copies of a panel and every
// further editor show the same lists, so each is made once and shared. Kept for the life of the
// process (a panel's worth of distinct lists).
std::shared_ptr<const DisplayTextList> SharedMenuTexts(const std::vector<std::string>& texts) {
  // A cache entry keeps its texts as well as the list, so that two different lists with an equal
  // hash can be told apart.
  struct Made {
    std::vector<std::string> texts;
    std::shared_ptr<const DisplayTextList> list;
  };
  static std::mutex lock;
  // This is a multimap because distinct lists may share a hash, and a lookup only returns an entry
  // whose stored texts compare equal in full.
  static std::unordered_multimap<size_t, Made> made;  // by a hash of the texts; guarded by lock
  // The hash starts from the text count and folds in each text's std::hash by a multiply and an
  // xor, so order takes part. It is computed before the lock is taken, to keep the locked section
  // short.
  size_t hash = texts.size();
  for (const std::string& t : texts) hash = (hash * 1099511628211ull) ^ std::hash<std::string_view>{}(t);
  std::lock_guard<std::mutex> guard(lock);  // guards made
  const auto range = made.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second.texts == texts) return it->second.list;
  // On a miss the list is made and stored while the lock is still held. Every later call with
  // equal texts, from any thread, then gets the same shared_ptr.
  return made.emplace(hash, Made{texts, IParam::MakeDisplayTexts(texts)})->second.list;
}

}  // namespace

// ---- Shared steps ----

IParam* UIConfigManager::factoryParam(int index, ControlLayer* layer, const char* what) {
  // A control needs somewhere to go: a layer, or mGraphics for top-level placement. With neither,
  // the parameter is left untouched and the factory returns null.
  if (!layer && !mGraphics) {
    logProblem(std::string(what) + ": neither a layer nor a GUI to place it on; not built");
    return nullptr;
  }
  // Every factory treats a null answer from paramAt as "not built" and returns null before
  // creating any control.
  return paramAt(index, what);
}

bool UIConfigManager::setMenuTexts(IParam* param, int n, const std::vector<std::string>& list, bool numbered,
                                   int from, int to, const char* what) {
  // The given list is used only when it has exactly n texts, for example four texts for n = 4.
  // Otherwise numbered menus may fall back to generated numbers, which needs from and to to
  // differ; to takes part only in that test.
  const bool fromList = n >= 0 && list.size() == size_t(n);
  if (!fromList && !(numbered && from != to)) {
    logProblem(std::string(what) + " \"" + param->GetNameForHost() + "\": its value list has " +
               std::to_string(list.size()) + " texts for " + std::to_string(n) + " values; no control is made");
    // false makes the calling factory return null before any control exists, but the parameter
    // keeps the InitEnum set-up it already received.
    return false;
  }
  // A parameter set up again ends with exactly n texts.
  if (fromList) {
    param->SetDisplayTexts(SharedMenuTexts(list));
  } else {
    // Numbers run upward from from, one per value, for n values. For example, n = 3 and from = 1
    // give "1", "2", "3". The end is counted from n, not from to.
    std::vector<std::string> numbers;
    for (int i = 0; i < n; ++i) numbers.push_back(std::to_string(from + i));
    param->SetDisplayTexts(SharedMenuTexts(numbers));
  }
  return true;
}

void UIConfigManager::bindSysExMessages(ControlAction* action, const std::string& type, int index, int sysexIndex,
                                        int changingByte, int count, int firstValue, int part, IControl* control) {
  ControlActionSysExMessage generated;
  // sysexTemplate gives null for an index without a template. In that case, or when
  // calculateSysexWithChangingByte reports failure, nothing is registered, but the action still
  // receives generated's messages.
  const std::string* text = sysexTemplate(sysexIndex);
  // count and firstValue come from the caller. A knob over 0..127 asks for 128 messages starting
  // at 0, and a button asks for 2 starting at 0.
  if (text && calculateSysexWithChangingByte(*text, changingByte, count, &generated, firstValue, part)) {
    // The first message is read here, before the move below hands the messages to the action;
    // swapping the two steps would read a moved-from container.
    registerSysExControl(type, index, generated.messages.message(0), control);
  }
  action->mSysExMessages = std::move(generated.messages);
}

void UIConfigManager::registerFixed(const std::string& kind, int index, IControl* control) {
  // Both kind and index must match an entry. For example, a value menu bound to kMultiDelayType
  // registers nothing, because that symbol is listed only as a "list". Each entry's symbol is
  // looked up afresh on every call.
  for (const FixedEntry& e : kFixedEntries)
    if (kind == e.kind && index == SymbolIndex(e.symbol)) (this->*e.table).set(1, e.controller, control);
}

// ---- Switches and the radio strip ----

ICustomRadioButtonsControl* UIConfigManager::createRadioControl(std::string name, int index, int x, int y,
                                                                std::string image, int buttons, int part,
                                                                ControlLayer* layer, std::string group) {
  IBitmap bitmap = getImageByName(mGraphics, image);
  IParam* param = factoryParam(index, layer, "radio strip");
  if (!param) return nullptr;
  // The parameter gets buttons values numbered from 0, starting at 0, and the name is used as
  // given, without the part prefix.
  param->InitEnum(name.c_str(), 0, buttons, "", getParamGroup(part, group), -1, -1);
  param->mIsMeta = true;
  // One frame of the two-frame picture: stacked frames give a row of buttons, side by side a column.
  const bool sideBySide = bitmap.mFramesAreHorizontal;
  // The rectangle is half the picture in the direction its two frames lie. For example, a 60 x 20
  // picture with frames side by side gives a 30 x 20 rectangle at x, y, and a 20 x 60 stacked
  // picture gives 20 x 30.
  const IRECT rect = sideBySide ? IRECT(x, y, x + bitmap.W / 2, y + bitmap.H) : IRECT(x, y, x + bitmap.W, y + bitmap.H / 2);
  auto* control = new ICustomRadioButtonsControl(mPlug, rect, index, buttons, &bitmap,
                                                 sideBySide ? kVertical : kHorizontal);
  place(control, layer);
  // With kNoMidi, neither a CC number nor SysEx messages are set on the action here.
  bindControl(index, control, kNoMidi);
  return control;
}

ISwitchControl* UIConfigManager::createBoolControl(std::string name, int index, double, int x, int y,
                                                   std::string image, int part, ControlLayer* layer,
                                                   std::string group) {
  // The unnamed double is never read, so every switch made here starts off, whatever default the
  // caller passes.
  IBitmap bitmap = getImageByName(mGraphics, image);
  IParam* param = factoryParam(index, layer, "switch");
  if (!param) return nullptr;
  param->InitBool(name.c_str(), false, "", getParamGroup(part, group), -1, -1);
  auto* control = new ISwitchControl(mPlug, x, y, index, &bitmap);
  place(control, layer);
  bindControl(index, control, kNoMidi);
  return control;
}

IContactControl* UIConfigManager::createSwitchControl(std::string name, int index, int, int x, int y,
                                                      std::string image, int part, ControlLayer* layer,
                                                      std::string group) {
  // The unnamed int is dropped; the result is exactly what createAutoOffSwitchControl makes.
  return createAutoOffSwitchControl(name, index, x, y, image, part, layer, group);
}

IContactControl* UIConfigManager::createAutoOffSwitchControl(std::string name, int index, int x, int y,
                                                             std::string image, int part, ControlLayer* layer,
                                                             std::string group) {
  IBitmap bitmap = getImageByName(mGraphics, image);
  IParam* param = factoryParam(index, layer, "momentary switch");
  if (!param) return nullptr;
  param->InitBool(name.c_str(), false, "", getParamGroup(part, group), -1, -1);
  // This follows the same steps as createBoolControl, with an IContactControl instead of an
  // ISwitchControl.
  auto* control = new IContactControl(mPlug, x, y, index, &bitmap);
  place(control, layer);
  bindControl(index, control, kNoMidi);
  return control;
}

ISwitchControl* UIConfigManager::createCCBoolControl(int ccNumber, int channel, std::string name, int index, int x,
                                                     int y, std::string image, double defaultValue, double offValue,
                                                     double onValue, LinkInfo link, int part, ControlLayer* layer,
                                                     std::string group) {
  IBitmap bitmap = getImageByName(mGraphics, image);
  IParam* param = factoryParam(index, layer, "CC button");
  if (!param) return nullptr;
  // Any nonzero default starts the button on: 0.5 gives on and 0 gives off. Unlike the plain
  // switches, the host name carries the part prefix.
  param->InitBool(PartName(name, part).c_str(), defaultValue != 0, "", getParamGroup(part, group), -1, -1);
  auto* control = new ISwitchControl(mPlug, x, y, index, &bitmap);
  place(control, layer);
  ControlAction* action = bindControl(index, control, kCCButton);
  action->mCCNumber = ccNumber;
  // The off and on values are truncated toward zero when stored, so 127.9 becomes 127 and 0.4
  // becomes 0.
  action->mCCOffValue = int(offValue);
  action->mCCOnValue = int(onValue);
  bindLink(action, index, link);
  // The channel reaches only this registration, under the "ccButton" type; the action itself gets
  // the CC number and the off and on values, not the channel.
  registerCCControl("ccButton", index, part, channel, ccNumber, control);
  return control;
}

ISwitchControl* UIConfigManager::createSysExBoolControl(std::string name, int index, int x, int y, std::string image,
                                                        double defaultValue, int, int sysexIndex, int changingByte,
                                                        int part, LinkInfo link, ControlLayer* layer,
                                                        std::string group) {
  IBitmap bitmap = getImageByName(mGraphics, image);
  IParam* param = factoryParam(index, layer, "SysEx button");
  if (!param) return nullptr;
  param->InitBool(PartName(name, part).c_str(), defaultValue != 0, "", getParamGroup(part, group), -1, -1);
  auto* control = new ISwitchControl(mPlug, x, y, index, &bitmap);
  place(control, layer);
  ControlAction* action = bindControl(index, control, kSysExButton);
  bindLink(action, index, link);
  // The two messages are for values 0 and 1, one for each state of the bool parameter.
  bindSysExMessages(action, "seButton", index, sysexIndex, changingByte, 2, 0, part, control);
  return control;
}

// ---- Knobs and sliders ----

IKnobMultiControl* UIConfigManager::createNoValKnobControl(std::string name, int index, int x, int y,
                                                           std::string image, double defaultValue, double minValue,
                                                           double maxValue, double, int part, ControlLayer* layer,
                                                           std::string group) {
  IBitmap bitmap = getImageByName(mGraphics, image);
  IParam* param = factoryParam(index, layer, "value knob");
  if (!param) return nullptr;
  // The unnamed double after maxValue is not read. The step is 1, and the name carries no part
  // prefix, unlike the CC and SysEx knobs.
  param->InitDouble(name.c_str(), defaultValue, minValue, maxValue, 1, "", getParamGroup(part, group), -1, -1);
  auto* control = new IKnobMultiControl(mPlug, x, y, index, &bitmap, kVertical, 4.0);
  place(control, layer);
  registerFixed("knob", index, control);  // no action: the plug-in sends these settings itself
  return control;
}

IKnobMultiControl* UIConfigManager::createCCKnobControl(int ccNumber, int channel, std::string name, int index, int x,
                                                        int y, std::string image, double defaultValue,
                                                        double minValue, double maxValue, double, LinkInfo link,
                                                        int part, ControlLayer* layer, std::string group) {
  IBitmap bitmap = getImageByName(mGraphics, image);
  IParam* param = factoryParam(index, layer, "CC knob");
  if (!param) return nullptr;
  // The part prefix goes on the name, the range is used as given with step 1, and the trailing
  // unnamed double is ignored.
  param->InitDouble(PartName(name, part).c_str(), defaultValue, minValue, maxValue, 1, "", getParamGroup(part, group),
                    -1, -1);
  auto* control = new IKnobMultiControl(mPlug, x, y, index, &bitmap, kVertical, 4.0);
  place(control, layer);
  // As with the CC button, the channel goes only to registerCCControl below, and the action
  // receives the CC number alone.
  ControlAction* action = bindControl(index, control, kCCContinuous);
  action->mCCNumber = ccNumber;
  bindLink(action, index, link);
  registerCCControl("ccKnob", index, part, channel, ccNumber, control);
  return control;
}

IKnobMultiControl* UIConfigManager::createSysExKnobControl(std::string name, int index, int x, int y,
                                                           std::string image, double defaultValue, double minValue,
                                                           double maxValue, double, int, int sysexIndex,
                                                           int changingByte, int part, LinkInfo link,
                                                           ControlLayer* layer, std::string group) {
  IBitmap bitmap = getImageByName(mGraphics, image);
  IParam* param = factoryParam(index, layer, "SysEx knob");
  if (!param) return nullptr;
  param->InitDouble(PartName(name, part).c_str(), defaultValue, minValue, maxValue, 1, "", getParamGroup(part, group),
                    -1, -1);
  auto* control = new IKnobMultiControl(mPlug, x, y, index, &bitmap, kVertical, 4.0);
  place(control, layer);
  ControlAction* action = bindControl(index, control, kSysExContinuous);
  bindLink(action, index, link);
  // The range ends are truncated to int. minValue 0 and maxValue 127 give lo 0 and hi 127, so 128
  // messages, one per integer value starting at 0.
  const int lo = int(minValue), hi = int(maxValue);
  bindSysExMessages(action, "seKnob", index, sysexIndex, changingByte, hi - lo + 1, lo, part, control);
  return control;
}

IFaderControl* UIConfigManager::createCCSliderControl(int ccNumber, int channel, std::string name, int index, int x,
                                                      int y, int length, std::string image, double defaultValue,
                                                      double minValue, double maxValue, LinkInfo link, int part,
                                                      ControlLayer* layer, std::string group, EDirection direction,
                                                      bool) {
  IBitmap bitmap = getImageByName(mGraphics, image);
  IParam* param = factoryParam(index, layer, "CC slider");
  if (!param) return nullptr;
  param->InitDouble(PartName(name, part).c_str(), defaultValue, minValue, maxValue, 1, "", getParamGroup(part, group),
                    -1, -1);
  // The fader is always made with false as its last argument; the factory's own trailing bool is
  // not read.
  auto* control = new IFaderControl(mPlug, x, y, length, index, &bitmap, direction, false);
  place(control, layer);
  ControlAction* action = bindControl(index, control, kCCContinuous);
  action->mCCNumber = ccNumber;
  bindLink(action, index, link);
  // Any direction other than kVertical is registered as horizontal.
  registerCCControl(direction == kVertical ? "ccSliderVer" : "ccSliderHor", index, part, channel, ccNumber, control);
  return control;
}

IFaderControl* UIConfigManager::createSysExSliderControl(std::string name, int index, int x, int y, int length,
                                                         std::string image, double defaultValue, double minValue,
                                                         double maxValue, double, int, int sysexIndex,
                                                         int changingByte, int part, LinkInfo link,
                                                         ControlLayer* layer, std::string group,
                                                         EDirection direction, bool) {
  IBitmap bitmap = getImageByName(mGraphics, image);
  IParam* param = factoryParam(index, layer, "SysEx slider");
  if (!param) return nullptr;
  param->InitDouble(PartName(name, part).c_str(), defaultValue, minValue, maxValue, 1, "", getParamGroup(part, group),
                    -1, -1);
  auto* control = new IFaderControl(mPlug, x, y, length, index, &bitmap, direction, false);
  place(control, layer);
  ControlAction* action = bindControl(index, control, kSysExContinuous);
  bindLink(action, index, link);
  const int lo = int(minValue), hi = int(maxValue);
  // The message count and start are the same as for the SysEx knob, hi - lo + 1 from lo, and the
  // registry type follows the direction.
  bindSysExMessages(action, direction == kVertical ? "seSliderVer" : "seSliderHor", index, sysexIndex, changingByte,
                    hi - lo + 1, lo, part, control);
  return control;
}

// ---- Menus ----

ICaptionControl* UIConfigManager::createDropDownMenu(std::string name, int index, int x, int y, int width,
                                                     int height, int part, ControlLayer* layer, std::string group,
                                                     std::string) {
  IParam* param = factoryParam(index, layer, "text menu");
  if (!param) return nullptr;
  // The parameter holds a single value whose only text is "----". ResetDisplayTexts first drops
  // texts left by an earlier set-up, so a rebuilt editor ends with exactly one text.
  param->InitEnum(name.c_str(), 0, 1, "", getParamGroup(part, group), -1, -1);
  param->ResetDisplayTexts();
  param->SetDisplayText(0, "----");
  IText style = StyleA();
  auto* control = new ICaptionControl(mPlug, IRECT(x, y, x + width, y + height), index, &style, true);
  place(control, layer);  // the prompt stays disabled: the plug-in opens its own menu
  bindControl(index, control, kNoMidi);
  return control;
}

ICaptionControl* UIConfigManager::createDropDownMenu2(std::string name, int index, int x, int y, int width,
                                                      int height, int defaultValue, int lo, int hi,
                                                      const std::vector<std::string>& list, int part, ControlLayer* layer,
                                                      std::string group, std::string) {
  IParam* param = factoryParam(index, layer, "drop-down list");
  if (!param) return nullptr;
  // There are hi - lo values, starting at defaultValue. For example, lo 0 and hi 4 give four
  // values, 0 to 3, so exactly four list texts are required.
  param->InitEnum(name.c_str(), defaultValue, hi - lo, "", getParamGroup(part, group), -1, -1);
  // numbered is false here, so a list of the wrong length always stops the build with null, even
  // if from and to would differ.
  if (!setMenuTexts(param, hi - lo, list, false, 0, 0, "drop-down list")) return nullptr;
  IText style = StyleB();
  auto* control = new ICaptionControl(mPlug, IRECT(x, y, x + width, y + height), index, &style, true);
  // The prompt is enabled, so this caption offers the parameter's own texts, unlike the text menu
  // above.
  control->mDisablePrompt = false;
  place(control, layer);
  bindControl(index, control, kNoMidi);
  // Among the fixed entries only kMultiDelayType is a "list", so only a control bound to it
  // reaches a table here.
  registerFixed("list", index, control);
  return control;
}

ICaptionControl* UIConfigManager::createMIDIDeviceSelectionControl(std::string, int index, int x, int y, int width,
                                                                   int height, int inputDev, int, ControlLayer*,
                                                                   std::string) {
  // The selector is always placed at top level, so only mGraphics can satisfy factoryParam; the
  // layer, part and name arguments are not used.
  IParam* param = factoryParam(index, nullptr, "MIDI port selector");
  if (!param) return nullptr;
  // inputDev 1 selects the input port names; any other value, 0 included, selects the output
  // names.
  const std::vector<std::string>& names =
      inputDev == 1 ? mPlug->getExternalMIDIInNames() : mPlug->getExternalMIDIOutNames();
  // The parameter gets one value per port name known at build time, and its group is left empty.
  param->InitEnum("Device Selection", 0, int(names.size()), "", "", -1, -1);
  // This list does not go through SharedMenuTexts, because refreshMIDIDeviceSelection replaces
  // these texts each time the menu opens; the list belongs to this parameter alone.
  param->SetDisplayTexts(IParam::MakeDisplayTexts(names));
  IText style = StyleB();
  auto* control = new ICaptionControl(mPlug, IRECT(x, y, x + width, y + height), index, &style, true);
  control->mDisablePrompt = false;
  IKitBase* plug = mPlug;
  // The lambda runs under the plug-in's mutex each time the menu opens. It captures the plug-in,
  // the control, the index and the direction, but not the manager.
  control->mMenuOpening = [plug, control, index, input = inputDev == 1] {
    IKitMutexLock lock(plug->mMutex);
    refreshMIDIDeviceSelection(plug, index, input);
    // This step is needed because the refresh can change the parameter's value. The control is
    // then set to the new normalized value so it shows the entry now selected.
    control->SetValueFromPlug(plug->GetParam(index)->GetNormalized());
  };
  place(control, nullptr);  // top level, so hiding a layer never hides the port choice
  bindControl(index, control, kNoMidi);
  return control;
}

// Keeps the port that was shown selected across a change in the port list, by matching its text in
// the new list.
void UIConfigManager::refreshMIDIDeviceSelection(IKitBase* plug, int index, bool input) {
  IParam* param = plug->GetParam(index);
  // A parameter without texts has not yet been made into a selector. Its port list is still
  // refreshed below, since that call comes before the early return, but the parameter is left
  // unchanged.
  const bool made = param && param->GetNDisplayTexts() > 0;
  // The shown text is read before SetDisplayTexts replaces the texts it is looked up in.
  const std::string shown = made ? param->GetDisplayText(param->Int()) : "";
  const std::vector<std::string>& names =
      input ? plug->refreshExternalMIDIInNames() : plug->refreshExternalMIDIOutNames();
  if (!made) return;
  param->SetDisplayTexts(IParam::MakeDisplayTexts(names));
  int value = 0;
  // A port that has gone away falls back to the first entry. For example, shown "B" with new names
  // "A", "C" selects 0, while shown "C" with the same names selects 1.
  if (!param->MapDisplayText(shown.c_str(), &value)) value = 0;
  // The value is written straight into mValue, and the menu-opening lambda then passes the
  // normalized value on to the control.
  param->mValue = value;
}

ICaptionControl* UIConfigManager::createNoValDropDown(std::string name, int index, int x, int y, int width,
                                                      int height, int defaultValue, int lo, int hi, int, int,
                                                      int visible, const std::vector<std::string>& list, int part,
                                                      ControlLayer* layer, std::string group, std::string, bool) {
  IParam* param = factoryParam(index, layer, "value menu");
  if (!param) return nullptr;
  // This uses the same value-count rule as the drop-down list: hi - lo values need exactly hi - lo
  // texts, with no numbered fallback.
  param->InitEnum(name.c_str(), defaultValue, hi - lo, "", getParamGroup(part, group), -1, -1);
  if (!setMenuTexts(param, hi - lo, list, false, 0, 0, "value menu")) return nullptr;
  // visible 1 shows the text in StyleB and registers the control below. Any other value uses the
  // transparent StyleC and registers nothing.
  IText style = visible == 1 ? StyleB() : StyleC();
  auto* control = new ICaptionControl(mPlug, IRECT(x, y, x + width, y + height), index, &style, true);
  control->mDisablePrompt = false;
  // bindControl is never called, so this menu has no action whether it is visible or not.
  place(control, layer);
  if (visible == 1) registerFixed("menu", index, control);  // no action: the plug-in sends it itself
  return control;
}

ICaptionControl* UIConfigManager::createMultiSelectionCCControl(int ccNumber, int channel, std::string name,
                                                                int index, int x, int y, int width, int height,
                                                                int defaultValue, int lo, int hi, int from, int to,
                                                                const std::vector<std::string>& list, int part,
                                                                ControlLayer* layer, std::string group, std::string) {
  IParam* param = factoryParam(index, layer, "CC menu");
  if (!param) return nullptr;
  param->InitEnum(PartName(name, part).c_str(), defaultValue, hi - lo, "", getParamGroup(part, group), -1, -1);
  // numbered is true here. If the list does not match, from and to that differ produce number
  // texts instead, so hi - lo = 16 with from 1 gives "1" to "16".
  if (!setMenuTexts(param, hi - lo, list, true, from, to, "CC menu")) return nullptr;
  IText style = StyleB();
  auto* control = new ICaptionControl(mPlug, IRECT(x, y, x + width, y + height), index, &style, true);
  control->mDisablePrompt = false;
  place(control, layer);
  ControlAction* action = bindControl(index, control, kCCMenu);
  // Only the CC number goes on the action; the channel is passed to registerCCControl alone.
  action->mCCNumber = ccNumber;
  registerCCControl("ccMenu", index, part, channel, ccNumber, control);
  return control;
}

ICaptionControl* UIConfigManager::createMultiSelectionSysExControl(std::string name, int index, int x, int y,
                                                                   int width, int height, int defaultValue, int lo,
                                                                   int hi, int from, int to,
                                                                   const std::vector<std::string>& list, int, int,
                                                                   int sysexIndex, int changingByte, int part,
                                                                   ControlLayer* layer, std::string group,
                                                                   std::string, bool) {
  IParam* param = factoryParam(index, layer, "SysEx menu");
  if (!param) return nullptr;
  param->InitEnum(PartName(name, part).c_str(), defaultValue, hi - lo, "", getParamGroup(part, group), -1, -1);
  if (!setMenuTexts(param, hi - lo, list, true, from, to, "SysEx menu")) return nullptr;
  IText style = StyleB();
  auto* control = new ICaptionControl(mPlug, IRECT(x, y, x + width, y + height), index, &style, true);
  control->mDisablePrompt = false;
  place(control, layer);
  ControlAction* action = bindControl(index, control, kSysExMenu);
  // The action gets hi - lo + 1 messages starting at lo, so lo 0 and hi 3 ask for four.
  bindSysExMessages(action, "seMenu", index, sysexIndex, changingByte, hi - lo + 1, lo, part, control);
  return control;
}

// ---- Displays ----

ITextControl* UIConfigManager::createControlDisplay(std::string, int index, int x, int y, int width, int height, int,
                                                    ControlLayer* layer, std::string, int displaySize, std::string,
                                                    bool) {
  // This only checks that the parameter exists and does not set it up; the name, group and part
  // arguments are not used.
  if (!factoryParam(index, layer, "value display")) return nullptr;
  IText style = StyleD(displaySize);
  // The display starts with empty text in the style that StyleD picks for displaySize.
  auto* control = new ITextControl(mPlug, IRECT(x, y, x + width, y + height), &style, "");
  place(control, layer);
  bindControl(index, control, kNoMidi);  // the plug-in finds it through the action and writes into it
  return control;
}

ICaptionControl* UIConfigManager::createNameDisplay(std::string name, int index, int x, int y, int width, int height,
                                                    int nameLen, int part, ControlLayer* layer, std::string group) {
  IParam* param = factoryParam(index, layer, "name display");
  if (!param) return nullptr;
  // The parameter is set up as a one-value enum and then as text. Its texts are then reset, so
  // exactly one starting name remains.
  param->InitEnum(name.c_str(), 0, 1, "", getParamGroup(part, group), -1, -1);
  param->InitText();
  param->ResetDisplayTexts();
  // The starting name depends on the symbol the display is bound to; every other name display
  // starts as "-- INIT --".
  const char* start = index == SymbolIndex("kPatchRename") ? "New Name"
                      : index == SymbolIndex("kMultiName") ? "Multi"
                                                            : "-- INIT --";
  param->SetDisplayText(0, start);
  IText style = StyleA();
  auto* control = new ICaptionControl(mPlug, IRECT(x, y, x + width, y + height), index, &style, true);
  control->mDisablePrompt = false;
  // nameLen is passed on as the control's text entry length.
  control->mTextEntryLength = nameLen;
  place(control, layer);
  bindControl(index, control, kNoMidi);
  return control;
}
