#pragma once
// The MIDI binding of one parameter: which message a change of the parameter sends (a control
// change with a fixed controller number, or one SysEx message per value), which controls show the
// parameter, and which other parameter follows it. The configuration manager (UIConfigManager)
// creates, fills and owns the actions while the panel is built; each parameter points to its own
// through IParam::mControlAction. After the build only mLastValue changes.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class IControl;

// The value of ControlAction::mActionType: what a change of the parameter sends.
enum ControlActionType {
  kNoMidi = 0,           // nothing
  kCCMenu = 1,           // a control change carrying the menu's value
  kCCContinuous = 2,     // a control change carrying the parameter's value
  kCCButton = 3,         // a control change carrying mCCOnValue or mCCOffValue
  kSysExMenu = 4,        // the SysEx message of the chosen value
  kSysExButton = 5,      // the SysEx message of value 0 or 1
  kSysExContinuous = 6,  // the SysEx message of the value; also the type of an action made for a link target
};

// A parameter link: mLinkedParam follows changes of the parameter while the value of mEnableParam
// is not 0. Present only when both indices are 0 or more; -1 means none. mValue is the optional
// third number of the description's biDirectLink attribute, stored and never consulted.
struct LinkInfo {
  int mLinkedParam = -1;
  int mEnableParam = -1;
  int mValue = -1;

  bool IsPresent() const { return mLinkedParam >= 0 && mEnableParam >= 0; }
  bool operator==(const LinkInfo& o) const {
    return mLinkedParam == o.mLinkedParam && mEnableParam == o.mEnableParam && mValue == o.mValue;
  }
};

// One SysEx template: one int per byte of a message without its F0 and F7. The device's
// single-parameter message is 00 20 33 01, device ID, page, part, parameter number, value.
using SysExTemplate = std::vector<int>;

// List indices of a single-parameter template.
constexpr int kSysExDeviceIdIndex = 4;
constexpr int kSysExPageIndex = 5;
constexpr int kSysExPartIndex = 6;
constexpr int kSysExParamIndex = 7;
constexpr int kSysExValueIndex = 8;

// The SysEx messages of an action, one per value in value order. They are copies of one template
// and so equally long. A list made from a template (counting()) keeps the template and the rule
// instead of the messages: message v is the template with its changing byte counting up from a first
// value (a full panel's lists would otherwise hold hundreds of thousands of messages); the template's
// block is one for every list of the process made from the same bytes. A list built
// message by message keeps them back to back in one block. Copies of a list share its block; a
// list changed after it was copied gets a block of its own first (a counting list then
// holds its messages one by one).
// Threads: a shared block is never written, so copies may be read on any thread.
class SysExMessageList {
 public:
  // count messages from a template: message v (v < count) is base with byte changingIndex set to
  // (first + v) % 128 (first is 0 or more). With raw, message 0 is raw itself and the counting starts at message 1
  // (message v carries (first + v - 1) % 128). raw, where given, is as long as base. An empty list
  // when count is 0, base is empty or changingIndex is not an index of base.
  static SysExMessageList counting(const SysExTemplate& base, size_t changingIndex, int first, size_t count,
                                   const SysExTemplate* raw = nullptr);

  // Number of messages.
  size_t size() const { return mCount; }
  bool empty() const { return mCount == 0; }
  // Bytes per message; 0 while the list is empty.
  size_t messageSize() const { return mLength; }

  // A copy of message v as ints, for the sender to patch and send; empty when v is not an index
  // of the list.
  SysExTemplate message(size_t v) const;
  SysExTemplate operator[](size_t v) const { return message(v); }

  // Appends a message. Refused (false, nothing appended) when it is empty, holds a number outside
  // 0..255, or its length differs from that of the messages already in the list.
  bool append(const SysExTemplate& message);
  void clear() {
    mBytes.reset();
    mLength = 0;
    mCount = 0;
    mChanging = kNoRule;
  }
  // Heap bytes of the list's block (shared with its copies).
  size_t heapBytes() const { return mBytes ? mBytes->capacity() : 0; }

  bool operator==(const SysExMessageList& o) const;

 private:
  static constexpr uint32_t kNoRule = UINT32_MAX;
  // The block, made this list's own first when it is shared; a counting list's messages are written
  // out into it.
  std::vector<uint8_t>& writable();

  // Every action holds two lists: the fields are kept small.
  std::shared_ptr<std::vector<uint8_t>> mBytes;  // none while empty; a counting list: [raw] base
  uint32_t mLength = 0;
  uint32_t mCount = 0;
  uint32_t mChanging = kNoRule;  // a counting list: the index of its changing byte
  int32_t mFirst = 0;            // a counting list: the changing byte's value in its first counted message
  bool mRaw = false;             // a counting list: message 0 is the raw template
};

// The result of generating the messages of a template (UIConfigManager::calculateSysexWithChangingByte).
struct ControlActionSysExMessage {
  SysExMessageList messages;
};

struct ControlAction {
  explicit ControlAction(int actionType = kNoMidi) : mActionType(actionType) {}
  ControlAction(const ControlAction&) = delete;
  ControlAction& operator=(const ControlAction&) = delete;

  // The value last handled; -1 until the first, so that the first value always counts as changed.
  // Written by the change dispatch from the main thread and the MIDI input thread.
  std::atomic<double> mLastValue{-1.0};
  // The part whose MIDI channel carries the control changes: the copy index inside a multilayer,
  // else the element's channel - 1 (set by the interpreter after each element).
  int mPart = 0;
  // A ControlActionType; the last factory that binds a control to the parameter decides.
  int mActionType;
  // Controller number of the CC types; -1 until a CC factory writes it.
  int mCCNumber = -1;
  // Every control bound to the parameter, in binding order; not owned. The first is the
  // parameter's main control.
  std::vector<IControl*> mControls;
  LinkInfo mLink;
  // The messages of the SysEx types, one per value.
  SysExMessageList mSysExMessages;
  // Where the TI models address the parameter elsewhere than the classic models (the global
  // settings' page, the envelope follower's controllers), the description gives the control a TI
  // address: on a TI model the action sends mCCNumberTI or mSysExMessagesTI instead, and the
  // control answers there too. Written by the last binding, like the fields above.
  bool mTIAddress = false;
  int mCCNumberTI = -1;
  SysExMessageList mSysExMessagesTI;
  // Control-change numbers of a CC button's off (value 0) and on states; read only for kCCButton.
  int mCCOffValue = 0;
  int mCCOnValue = 0;
};
