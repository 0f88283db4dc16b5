/*
 * Checks the component and Audio Unit calls end to end. Each test's fixture registers
 * RecordingEntry as a component's entry function and opens one instance of it. Every call on that
 * instance reaches the entry as a selector plus arguments packed into pointer-sized slots, last
 * argument first, and the entry copies them into gSeen for the test to inspect. Opening stores the
 * address of gObject as the instance storage, which later calls get back. Component info lookup,
 * parameter-change listeners and Gestalt are checked as well.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AudioUnit.h"

namespace {

// A component that records what its entry receives.
struct Seen {
  // Selector of the latest call, how many argument slots it carried, a copy of those slots, and
  // the storage pointer handed to the entry beside them.
  SInt16 what = 0;
  int argCount = 0;
  std::vector<intptr_t> slots;
  void* storage = nullptr;
};
// Shared by all tests and overwritten by every call that reaches RecordingEntry, so a test must
// read it before making its next call.
Seen gSeen;
// Only its address matters: the open call installs it as the instance storage.
int gObject = 42;

OSStatus RecordingEntry(ComponentParameters* p, void* storage) {
  gSeen.what = p->what;
  gSeen.argCount = ComponentArgCount(p);
  // The slots are copied so that the test can rebuild a ComponentParameters after the call has
  // returned.
  gSeen.slots.assign(p->params, p->params + gSeen.argCount);
  gSeen.storage = storage;
  // For the open selector, slot 0 holds the instance being opened.
  if (p->what == kComponentOpenSelect) SetComponentInstanceStorage(GetComponentArg<ComponentInstance>(p, 0), &gObject);
  // Slot 0 is the out pointer and slot 3 the parameter ID, so asking for ID 2 yields 0.25 * 2 =
  // 0.5.
  if (p->what == kAudioUnitGetParameterSelect) {
    *GetComponentArg<AudioUnitParameterValue*>(p, 0) = 0.25f * float(GetComponentArg<AudioUnitParameterID>(p, 3));
  }
  return noErr;
}

struct Opened : ::testing::Test {
  void SetUp() override {
    ComponentDescription d{kAudioUnitType_MusicDevice, FourCC("test"), FourCC("Manu"), 0, 0};
    component = RegisterComponentEntry(&d, RecordingEntry, "Test Unit");
    ASSERT_EQ(OpenAComponent(component, &unit), noErr);
  }
  // The instance is closed before the component it was opened from is unregistered.
  void TearDown() override {
    CloseComponent(unit);
    UnregisterComponent(component);
  }
  Component component = nullptr;
  AudioUnit unit = nullptr;
};

TEST_F(Opened, ArgumentsArriveLastFirstInPointerSizedSlots) {
  EXPECT_EQ(GetComponentInstanceStorage(unit), &gObject);
  float value = 0;
  UInt32 size = 0;
  // Six arguments counting the instance. Read last first they are: offset 64, value 0.5, element
  // 3, scope, ID 7, then the instance.
  AudioUnitSetParameter(unit, 7, kAudioUnitScope_Global, 3, 0.5f, 64);
  EXPECT_EQ(gSeen.what, kAudioUnitSetParameterSelect);
  EXPECT_EQ(gSeen.storage, &gObject);
  ASSERT_EQ(gSeen.argCount, 6);
  ComponentParameters p{};
  // Six slots of 8 bytes each give 48 on a 64-bit build, which fits the UInt8 size field that
  // GetComponentArg uses as its bound.
  p.paramSize = UInt8(gSeen.argCount * sizeof(intptr_t));
  std::copy(gSeen.slots.begin(), gSeen.slots.end(), p.params);
  EXPECT_EQ(GetComponentArg<UInt32>(&p, 0), 64u);                 // buffer offset, the last argument
  EXPECT_EQ(GetComponentArg<Float32>(&p, 1), 0.5f);               // a float travels in its own slot
  EXPECT_EQ(GetComponentArg<AudioUnitElement>(&p, 2), 3u);
  EXPECT_EQ(GetComponentArg<AudioUnitParameterID>(&p, 4), 7u);
  EXPECT_EQ(GetComponentArg<ComponentInstance>(&p, 5), unit);     // the instance, the first argument

  // RecordingEntry answers 0.25 * ID, so ID 2 reads back as 0.5.
  AudioUnitGetParameter(unit, 2, kAudioUnitScope_Global, 0, &value);
  EXPECT_EQ(value, 0.5f);
  AudioUnitGetProperty(unit, kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &value, &size);
  EXPECT_EQ(gSeen.what, kAudioUnitGetPropertySelect);
}

TEST_F(Opened, ComponentInfoComesFromTheRegistration) {
  ComponentDescription d{};
  // Five bytes hold four characters and the terminator, so the name is cut to "Test".
  char name[5];
  EXPECT_EQ(GetComponentInfo(unit, &d, name, sizeof name), noErr);
  EXPECT_EQ(d.componentType, kAudioUnitType_MusicDevice);
  EXPECT_EQ(d.componentSubType, FourCC("test"));
  EXPECT_STREQ(name, "Test");  // cut to the buffer
  // Zero fields match anything, so only the subtype decides the search.
  ComponentDescription want{0, FourCC("test"), 0, 0, 0};
  EXPECT_EQ(FindNextComponent(nullptr, &want), component);
}

// refCon is the test's vector; each delivered event appends its type and value.
void ParameterListener(void* refCon, void* object, const AudioUnitEvent* event, UInt64, AudioUnitParameterValue value) {
  static_cast<std::vector<std::pair<UInt32, float>>*>(refCon)->push_back({event->mEventType, value});
}

TEST_F(Opened, ParameterEventsReachListenersWithTheCurrentValue) {
  std::vector<std::pair<UInt32, float>> got;
  AUEventListenerRef listener = nullptr;
  ASSERT_EQ(AUEventListenerCreate(ParameterListener, &got, &listener), noErr);
  AudioUnitEvent e{};
  e.mEventType = kAudioUnitEvent_ParameterValueChange;
  e.mArgument.mParameter = {unit, 4, kAudioUnitScope_Global, 0};
  AUEventListenerAddEventType(listener, nullptr, &e);
  // A null sender is heard by every listener that registered for parameter 4.
  AUEventListenerNotify(nullptr, nullptr, &e);
  e.mArgument.mParameter.mParameterID = 5;  // not asked for
  AUEventListenerNotify(nullptr, nullptr, &e);
  e.mArgument.mParameter.mParameterID = 4;
  AUEventListenerNotify(listener, nullptr, &e);  // the sender does not hear itself
  ASSERT_EQ(got.size(), 1u);
  // The value comes from the entry's get-parameter answer, 0.25 * 4 = 1.0.
  EXPECT_EQ(got[0].second, 1.0f);
  AUListenerDispose(listener);
}

// Only the system-version selector is answered, with whatever SetGestaltSystemVersion last set;
// any other selector returns gestaltUndefSelectorErr.
TEST(Gestalt, AnswersTheSystemVersionOnly) {
  SInt32 v = 0;
  SetGestaltSystemVersion(0x1050);
  EXPECT_EQ(Gestalt(gestaltSystemVersion, &v), noErr);
  EXPECT_EQ(v, 0x1050);
  EXPECT_EQ(Gestalt(FourCC("cpuf"), &v), gestaltUndefSelectorErr);
  SetGestaltSystemVersion(0x1068);
}

}  // namespace
