// The saved-state dictionary of the Audio Unit wrapper and the preset records of the
// factory-presets array.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "IKitAU.h"
#include "PlatformLog.h"

namespace {

// Returns a new string the caller must release; every use below releases it right after the lookup
// or store.
CFStringRef NewKey(const char* key) { return CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8); }

// Looks a key up without taking ownership: the value returned belongs to the dictionary and stays
// valid only while the dictionary holds it. It is null when the key is absent.
const void* ValueOf(CFDictionaryRef dict, const char* key) {
  CFStringRef k = NewKey(key);
  const void* value = CFDictionaryGetValue(dict, k);
  CFRelease(k);
  return value;
}

// Replaces any value already under the key. The dictionary made in GetState uses the CFType
// callbacks, so it retains the key and the value itself, and the caller releases only its own
// reference.
void Put(CFMutableDictionaryRef dict, const char* key, CFTypeRef value) {
  CFStringRef k = NewKey(key);
  CFDictionarySetValue(dict, k, value);
  CFRelease(k);
}

}  // namespace

// The value is stored as a 32-bit signed number; GetState passes the four-character component
// codes through here after casting them to SInt32.
void PutNumberInDict(CFMutableDictionaryRef dict, const char* key, SInt32 value) {
  CFNumberRef n = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
  Put(dict, key, n);
  CFRelease(n);
}

// Returns false when the key is missing or holds something other than a number; otherwise returns
// the result of CFNumberGetValue, which is false when the stored number does not fit a 32-bit
// signed value exactly.
bool GetNumberFromDict(CFDictionaryRef dict, const char* key, SInt32* value) {
  const void* v = ValueOf(dict, key);
  if (!v || CFGetTypeID(v) != CFNumberGetTypeID()) return false;
  return CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt32Type, value);
}

// A null text is stored as an empty string, so the key is always present afterwards.
void PutStrInDict(CFMutableDictionaryRef dict, const char* key, const char* value) {
  CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, value ? value : "", kCFStringEncodingUTF8);
  Put(dict, key, s);
  CFRelease(s);
}

bool GetStrFromDict(CFDictionaryRef dict, const char* key, std::string* value) {
  // Cleared first, so every false return leaves an empty string.
  value->clear();
  const void* v = ValueOf(dict, key);
  if (!v || CFGetTypeID(v) != CFStringGetTypeID()) return false;
  CFStringRef s = static_cast<CFStringRef>(v);
  // The fast path uses the string's own UTF-8 storage when it has one; that storage belongs to the
  // string, so it is copied into value at once.
  if (const char* p = CFStringGetCStringPtr(s, kCFStringEncodingUTF8)) {
    *value = p;
    return true;
  }
  // Worst-case UTF-8 size plus the terminator. The size call answers kCFNotFound (-1) when the
  // count would overflow, which makes room zero, and the next line refuses that.
  CFIndex room = CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8) + 1;
  if (room <= 0) return false;
  std::vector<char> buffer(static_cast<size_t>(room), '\0');
  if (!CFStringGetCString(s, buffer.data(), room, kCFStringEncodingUTF8)) return false;
  *value = buffer.data();
  return true;
}

// The bytes are copied into the new data object, so the chunk may change or go away afterwards.
void PutDataInDict(CFMutableDictionaryRef dict, const char* key, const ByteChunk* chunk) {
  CFDataRef d = CFDataCreate(kCFAllocatorDefault, chunk->Data(), chunk->Size());
  Put(dict, key, d);
  CFRelease(d);
}

bool GetDataFromDict(CFDictionaryRef dict, const char* key, ByteChunk* chunk) {
  const void* v = ValueOf(dict, key);
  if (!v || CFGetTypeID(v) != CFDataGetTypeID()) return false;
  CFDataRef d = static_cast<CFDataRef>(v);
  const CFIndex n = CFDataGetLength(d);
  // ByteChunk::AppendBytes takes an int, so longer data is refused before the chunk is touched;
  // every false return leaves the chunk as it was.
  if (n > static_cast<CFIndex>(INT32_MAX)) return false;
  chunk->Clear();
  // Empty data still succeeds and leaves an empty chunk.
  if (n > 0) chunk->AppendBytes(CFDataGetBytePtr(d), static_cast<int>(n));
  return true;
}

// Builds a new dictionary that the caller owns and must release. The version, the three component
// codes and the current preset's name are always stored. "data" is stored only when SerializeState
// succeeds, and SetState refuses a dictionary without it.
OSStatus IKitAU::GetState(CFPropertyListRef* out) {
  if (!out) return paramErr;
  ComponentDescription desc{};
  OSStatus err = GetComponentInfo(mComponentInstance, &desc);
  if (err != noErr) return err;

  CFMutableDictionaryRef dict =
      CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  PutNumberInDict(dict, "version", GetEffectVersion(false));
  PutNumberInDict(dict, "type", static_cast<SInt32>(desc.componentType));
  PutNumberInDict(dict, "subtype", static_cast<SInt32>(desc.componentSubType));
  PutNumberInDict(dict, "manufacturer", static_cast<SInt32>(desc.componentManufacturer));
  PutStrInDict(dict, "name", GetPresetName(mCurrentPresetIndex));

  ByteChunk chunk;
  if (SerializeState(&chunk)) PutDataInDict(dict, "data", &chunk);
  *out = dict;
  return noErr;
}

OSStatus IKitAU::SetState(CFPropertyListRef plist) {
  ComponentDescription desc{};
  OSStatus err = GetComponentInfo(mComponentInstance, &desc);
  if (err != noErr) return err;
  // The component is looked up before the property list is checked, so a failing lookup's status
  // is returned even for an invalid list.
  if (!plist || CFGetTypeID(plist) != CFDictionaryGetTypeID()) return kAudioUnitErr_InvalidPropertyValue;
  CFDictionaryRef dict = static_cast<CFDictionaryRef>(plist);

  SInt32 version = 0, type = 0, subtype = 0, manufacturer = 0;
  // All four numbers must be present. The saved identity is compared with this component's below,
  // while the version is only read.
  if (!GetNumberFromDict(dict, "version", &version) || !GetNumberFromDict(dict, "type", &type) ||
      !GetNumberFromDict(dict, "subtype", &subtype) || !GetNumberFromDict(dict, "manufacturer", &manufacturer))
    return kAudioUnitErr_InvalidPropertyValue;

  std::string name;
  // The codes are compared after casting back to OSType, which undoes the SInt32 cast made in
  // GetState.
  if (!GetStrFromDict(dict, "name", &name) || static_cast<OSType>(type) != desc.componentType ||
      static_cast<OSType>(subtype) != desc.componentSubType ||
      static_cast<OSType>(manufacturer) != desc.componentManufacturer)
    return kAudioUnitErr_InvalidPropertyValue;

  // Runs before the data is checked, so a dictionary with a known name but no "data" entry still
  // switches to that preset before it is refused. An unknown or empty name changes nothing.
  RestorePreset(name.c_str());

  ByteChunk chunk;
  if (!GetDataFromDict(dict, "data", &chunk)) return kAudioUnitErr_InvalidPropertyValue;

  // A restore that fails part-way must not leave values behind that were never saved.
  std::vector<double> before(static_cast<size_t>(NParams()));
  for (int i = 0; i < NParams(); ++i) before[static_cast<size_t>(i)] = GetParam(i)->mValue;

  TakeStateRefusal();  // a reason left from an earlier call is not this one's
  const int pos = UnserializeState(&chunk, 0);
  // A result below 1 counts as a failed restore. The range readers in IKitBase return a negative
  // position when the chunk ends early, and the log below tells that apart from zero.
  if (pos < 1) {
    // Puts the snapshot back value by value, then redraws so the controls show the restored values
    // rather than whatever was read part-way.
    for (int i = 0; i < NParams(); ++i) GetParam(i)->mValue = before[static_cast<size_t>(i)];
    RedrawParamControls();
    // The plug-in's own reason when it gave one; the framework's reader refuses only data that
    // ends early.
    const std::string why = TakeStateRefusal();
    platform::Log("Audio Unit: saved state not restored, its data (%d bytes) %s", chunk.Size(),
                  !why.empty() ? ("was refused: " + why).c_str()
                  : pos < 0    ? "ended before every value was read"
                               : "was refused");
    return kAudioUnitErr_InvalidPropertyValue;
  }
  RedrawParamControls();
  return noErr;
}

// ---------------------------------------------------------------------------------------------
// Preset records

CFAUPresetRef CFAUPresetCreate(CFAllocatorRef allocator, SInt32 number, CFStringRef name) {
  // The memory comes from the given allocator and the record is built in it with placement new.
  // CFAUPresetRelease therefore destroys it explicitly and hands it back to the same allocator,
  // which the record keeps.
  void* memory = CFAllocatorAllocate(allocator, sizeof(CFAUPreset), 0);
  if (!memory) return nullptr;
  CFAUPreset* preset = new (memory) CFAUPreset;
  preset->auPreset.presetNumber = number;
  // The record holds its own copy of the name; a null name stays null.
  preset->auPreset.presetName = name ? CFStringCreateCopy(allocator, name) : nullptr;
  preset->allocator = allocator;
  preset->retainCount = 1;
  return preset;
}

CFAUPresetRef CFAUPresetRetain(CFAUPresetRef preset) {
  if (!preset) return nullptr;
  // Each retain also retains the name, matching the name release made by every CFAUPresetRelease,
  // so the name lives exactly as long as the record.
  if (preset->auPreset.presetName) CFRetain(preset->auPreset.presetName);
  ++preset->retainCount;
  return preset;
}

void CFAUPresetRelease(CFAUPresetRef preset) {
  // A record whose count is already zero is ignored.
  if (!preset || preset->retainCount <= 0) return;
  if (preset->auPreset.presetName) CFRelease(preset->auPreset.presetName);
  // Only the last release destroys the record. The allocator is read out first because the record
  // is gone after the destructor runs.
  if (--preset->retainCount == 0) {
    CFAllocatorRef allocator = preset->allocator;
    preset->~CFAUPreset();
    CFAllocatorDeallocate(allocator, preset);
  }
}

namespace {

// These four adapt the record functions to the callback signatures of an array, so an array made
// with kCFAUPresetArrayCallBacks retains, releases, describes and compares its presets through
// them.
const void* PresetArrayRetain(CFAllocatorRef, const void* value) {
  return CFAUPresetRetain(static_cast<CFAUPresetRef>(const_cast<void*>(value)));
}

void PresetArrayRelease(CFAllocatorRef, const void* value) {
  CFAUPresetRelease(static_cast<CFAUPresetRef>(const_cast<void*>(value)));
}

CFStringRef PresetArrayDescription(const void* value) {
  auto* preset = static_cast<const CFAUPreset*>(value);
  return CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("AUPreset:\npreset number = %d\npreset name = %@"),
                                  static_cast<int>(preset->auPreset.presetNumber), preset->auPreset.presetName);
}

// Two presets are equal only when both the number and the name are equal.
Boolean PresetArrayEqual(const void* a, const void* b) {
  auto* p = static_cast<const CFAUPreset*>(a);
  auto* q = static_cast<const CFAUPreset*>(b);
  if (p->auPreset.presetNumber != q->auPreset.presetNumber) return false;
  return CFEqual(p->auPreset.presetName, q->auPreset.presetName);
}

}  // namespace

// The fields are the structure version (0), then retain, release, copy-description and equal, in
// that order.
const CFArrayCallBacks kCFAUPresetArrayCallBacks = {0, PresetArrayRetain, PresetArrayRelease, PresetArrayDescription,
                                                    PresetArrayEqual};
