// The saved-state dictionary: round trip through an .aupreset file and the refusals.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "AUTestPlug.h"
#include "CraftedPlist.h"

namespace autest {
namespace {

using testhost::AUTestHost;

// Each test gets its own preset path in the gtest temporary directory, made unique by process id
// and test name. TearDown removes the file, and std::remove only fails quietly when no file was
// written.
class AUState : public AUFixture {
 protected:
  void SetUp() override {
    AUFixture::SetUp();
    path = ::testing::TempDir() + "ikit_au_state_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".aupreset";
  }
  void TearDown() override {
    std::remove(path.c_str());
    AUFixture::TearDown();
  }

  // Writes mValue directly, so no change handler runs. v must hold at least kNParams values.
  void SetValues(const std::vector<double>& v) {
    for (int i = 0; i < TestPlug::kNParams; ++i) plug->GetParam(i)->mValue = v[i];
  }
  std::vector<double> Values() const {
    std::vector<double> v;
    for (int i = 0; i < TestPlug::kNParams; ++i) v.push_back(plug->GetParam(i)->mValue);
    return v;
  }

  // The saved dictionary, changed by `edit`, handed back to the unit.
  OSStatus RestoreEdited(const std::function<void(CFMutableDictionaryRef)>& edit) {
    // GetClassInfo hands over a reference that this function owns and releases once SetClassInfo
    // has returned.
    CFPropertyListRef saved = nullptr;
    EXPECT_EQ(host->GetClassInfo(&saved), noErr);
    CFMutableDictionaryRef d = const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(saved));
    // The edit runs after the state was saved and before it is handed back. The tests also set
    // other values inside it, so a refused restore shows whether anything was written.
    edit(d);
    OSStatus r = host->SetClassInfo(d);
    CFRelease(saved);
    return r;
  }

  std::string path;
  // saved and other differ at every one of the six positions, so any restored value is visible.
  const std::vector<double> saved{1.0, 2.0, 0.125, -7.5, 42.0, 99.0};
  const std::vector<double> other{0.0, 1.0, 0.5, 3.0, 1.0, 2.0};
};

TEST_F(AUState, RoundTripThroughAnAUPresetFileRestoresEveryValue) {
  // The values are saved to the file and then overwritten, so a good restore must bring the saved
  // ones back.
  SetValues(saved);
  std::string error;
  ASSERT_EQ(host->SaveClassInfo(path, &error), noErr) << error;
  SetValues(other);

  // A new instance, as when a host reopens a project.
  AUTestHost reopened(component);
  auto* fresh = static_cast<TestPlug*>(reopened.Storage());
  ASSERT_EQ(reopened.RestoreClassInfo(path, &error), noErr) << error;
  for (int i = 0; i < TestPlug::kNParams; ++i) EXPECT_EQ(fresh->GetParam(i)->mValue, saved[i]) << i;

  // The file is an XML property list with the dictionary's keys and the component's codes.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // Checks the raw XML text for each key of the saved dictionary.
  for (const char* key : {"version", "type", "subtype", "manufacturer", "name", "data"})
    EXPECT_NE(text.str().find(std::string("<key>") + key + "</key>"), std::string::npos) << key;
  CFPropertyListRef state = AUTestHost::ReadAUPreset(path, &error);
  ASSERT_NE(state, nullptr);
  SInt32 v = 0;
  ASSERT_TRUE(GetNumberFromDict(static_cast<CFDictionaryRef>(state), "type", &v));
  EXPECT_EQ(OSType(v), kAudioUnitType_MusicDevice);
  ASSERT_TRUE(GetNumberFromDict(static_cast<CFDictionaryRef>(state), "manufacturer", &v));
  EXPECT_EQ(OSType(v), FourCC("Vlq1"));
  ASSERT_TRUE(GetNumberFromDict(static_cast<CFDictionaryRef>(state), "version", &v));
  // 0x1050E is the version the TestPlug passes to the wrapper.
  EXPECT_EQ(v, 0x1050E);
  ByteChunk data;
  ASSERT_TRUE(GetDataFromDict(static_cast<CFDictionaryRef>(state), "data", &data));
  // Four host-visible values plus the two hidden ones, kNParams − kNHostVisible, at eight bytes
  // each: 6 × 8 = 48 bytes.
  EXPECT_EQ(data.Size(), TestPlug::kNParams * 8);
  CFRelease(state);
}

// Each case edits the saved dictionary and then sets other before the restore. A refusal must
// leave other in place, which shows that the checks come before any value is written.
TEST_F(AUState, MalformedOrForeignDictionariesAreRefusedBeforeAnythingChanges) {
  SetValues(saved);
  struct Case {
    const char* what;
    std::function<void(CFMutableDictionaryRef)> edit;
  } cases[] = {
      {"missing version", [](CFMutableDictionaryRef d) { CFDictionaryRemoveValue(d, CFSTR("version")); }},
      {"missing type", [](CFMutableDictionaryRef d) { CFDictionaryRemoveValue(d, CFSTR("type")); }},
      {"foreign manufacturer", [](CFMutableDictionaryRef d) { PutNumberInDict(d, "manufacturer", SInt32(FourCC("Othr"))); }},
      {"foreign subtype", [](CFMutableDictionaryRef d) { PutNumberInDict(d, "subtype", 1); }},
      {"effect type", [](CFMutableDictionaryRef d) { PutNumberInDict(d, "type", SInt32(kAudioUnitType_Effect)); }},
      {"missing name", [](CFMutableDictionaryRef d) { CFDictionaryRemoveValue(d, CFSTR("name")); }},
      {"name not a string", [](CFMutableDictionaryRef d) { PutNumberInDict(d, "name", 5); }},
      {"missing data", [](CFMutableDictionaryRef d) { CFDictionaryRemoveValue(d, CFSTR("data")); }},
      {"data not data", [](CFMutableDictionaryRef d) { PutStrInDict(d, "data", "abc"); }},
  };
  for (const Case& c : cases) {
    SetValues(saved);
    EXPECT_EQ(RestoreEdited([&](CFMutableDictionaryRef d) {
                c.edit(d);
                SetValues(other);
              }),
              kAudioUnitErr_InvalidPropertyValue)
        << c.what;
    EXPECT_EQ(Values(), other) << c.what;
  }
  // A version that differs is not compared.
  SetValues(saved);
  // A version of 0x10000 instead of 0x1050E still restores, and the values go back to saved.
  EXPECT_EQ(RestoreEdited([&](CFMutableDictionaryRef d) {
              PutNumberInDict(d, "version", 0x10000);
              SetValues(other);
            }),
            noErr);
  EXPECT_EQ(Values(), saved);
  // Not a dictionary at all.
  EXPECT_EQ(host->SetClassInfo(CFSTR("state")), kAudioUnitErr_InvalidPropertyValue);
}

TEST_F(AUState, DataThatEndsEarlyIsReportedAndNoValueIsMadeUp) {
  SetValues(saved);
  // The data is cut to 28 bytes: three whole doubles and four bytes of the fourth. Values still
  // reading other afterwards shows that not even the first three complete values are applied.
  EXPECT_EQ(RestoreEdited([&](CFMutableDictionaryRef d) {
              ByteChunk data;
              ASSERT_TRUE(GetDataFromDict(d, "data", &data));
              data.Resize(3 * 8 + 4);  // three values and half of the fourth
              PutDataInDict(d, "data", &data);
              SetValues(other);
            }),
            kAudioUnitErr_InvalidPropertyValue);
  EXPECT_EQ(Values(), other);
}

TEST_F(AUState, ANameOfAnyLengthIsReadWhole) {
  SetValues(saved);
  // A 300-character name is accepted, and the restore goes through.
  EXPECT_EQ(RestoreEdited([&](CFMutableDictionaryRef d) {
              PutStrInDict(d, "name", std::string(300, 'x').c_str());
              SetValues(other);
            }),
            noErr);
  EXPECT_EQ(Values(), saved);
}

TEST_F(AUState, AStateWithoutDataCannotBeRestored) {
  // With mSerializeOk false, SerializeState fails. GetClassInfo still succeeds, but its dictionary
  // carries no "data" key, and handing it back is refused.
  plug->mSerializeOk = false;
  CFPropertyListRef state = nullptr;
  ASSERT_EQ(host->GetClassInfo(&state), noErr);
  EXPECT_FALSE(CFDictionaryContainsKey(static_cast<CFDictionaryRef>(state), CFSTR("data")));
  EXPECT_EQ(host->SetClassInfo(state), kAudioUnitErr_InvalidPropertyValue);
  CFRelease(state);
  std::string error;
  // A path with no file behind it is refused, and a reason is written to error.
  EXPECT_EQ(host->RestoreClassInfo(path + ".missing", &error), kAudioUnitErr_InvalidPropertyValue);
  EXPECT_FALSE(error.empty());
}

// A preset file holding a string with a zero inside used to end the host process in the property-
// list library. Its restore is refused with the reason, and no value changes.
TEST_F(AUState, APresetFileWithAZeroInsideAStringIsRefusedAndNothingChanges) {
  SetValues(saved);
  // One file has a zero byte inside a string value and the other inside a key. Each must be
  // refused with a reason that names the zero byte, and no value may change.
  for (const std::string& bytes : {testsupport::PlistWithZeroInValue(), testsupport::PlistWithZeroInKey()}) {
    // The temporary stream is closed at the end of the statement, so the whole file is written
    // before the restore reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    std::string error;
    EXPECT_EQ(host->RestoreClassInfo(path, &error), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_NE(error.find("zero byte"), std::string::npos) << error;
    EXPECT_EQ(Values(), saved);
  }
}

// A CFAUPreset is counted by its own retainCount field. The array callbacks retain and release it,
// so appending raises the count to 2 and CFAUPresetRelease lowers it to 1. It stays valid because
// the array holds it.
TEST(CFAUPreset, RecordsCountReferencesAndDescribeThemselves) {
  CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, "Init", kCFStringEncodingUTF8);
  CFAUPresetRef preset = CFAUPresetCreate(kCFAllocatorDefault, 3, name);
  CFRelease(name);
  ASSERT_NE(preset, nullptr);
  CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFAUPresetArrayCallBacks);
  CFArrayAppendValue(array, preset);
  EXPECT_EQ(preset->retainCount, 2);
  EXPECT_EQ(CFGetRetainCount(preset->auPreset.presetName), 2);
  CFAUPresetRelease(preset);  // the array holds the only reference now
  EXPECT_EQ(preset->retainCount, 1);

  // The description has three lines: a header, the number and the name.
  CFStringRef description = kCFAUPresetArrayCallBacks.copyDescription(preset);
  EXPECT_STREQ(CFStringGetCStringPtr(description, kCFStringEncodingUTF8), "AUPreset:\npreset number = 3\npreset name = Init");
  CFRelease(description);
  CFAUPresetRef same = CFAUPresetCreate(kCFAllocatorDefault, 3, CFSTR("Init"));
  CFAUPresetRef another = CFAUPresetCreate(kCFAllocatorDefault, 4, CFSTR("Init"));
  // Equality compares number and name. Number 3 with "Init" equals the preset, and number 4 does
  // not.
  EXPECT_TRUE(kCFAUPresetArrayCallBacks.equal(preset, same));
  EXPECT_FALSE(kCFAUPresetArrayCallBacks.equal(preset, another));
  CFAUPresetRelease(same);
  CFAUPresetRelease(another);
  // Releasing the array drops the preset's last reference.
  CFRelease(array);
}

}  // namespace
}  // namespace autest

namespace autest {
namespace {

// A TestPlug made directly has no component instance, so GetState and SetState return
// badComponentInstance. GetState leaves its output pointer null.
TEST(AUStateUnopened, APlugInNotOpenedAsAComponentHasNoStateToGive) {
  TestPlug plug;  // made directly, not through the component manager
  CFPropertyListRef state = nullptr;
  EXPECT_EQ(plug.GetState(&state), badComponentInstance);
  EXPECT_EQ(state, nullptr);
  CFMutableDictionaryRef d =
      CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  EXPECT_EQ(plug.SetState(d), badComponentInstance);
  CFRelease(d);
}

}  // namespace
}  // namespace autest
