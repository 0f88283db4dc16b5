// The property layer of the Audio Unit wrapper: reading and setting properties, stream-format
// negotiation and connections.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "IGraphics.h"
#include "IKitAU.h"
#include "PlatformLog.h"

namespace {

// The text of a host string, whatever its length; "" for a null or non-string value.
std::string TextOf(CFStringRef s) {
  if (!s || CFGetTypeID(s) != CFStringGetTypeID()) return std::string();
  // When the string already holds UTF-8 bytes it can hand out directly, they are copied without a
  // conversion buffer.
  if (const char* p = CFStringGetCStringPtr(s, kCFStringEncodingUTF8)) return p;
  // The room is the worst-case UTF-8 size of the string plus one byte for the terminator, so the
  // conversion below cannot run out of space.
  CFIndex room = CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8) + 1;
  // When the worst-case size would overflow, Core Foundation reports kCFNotFound (-1), so room
  // becomes 0 and the text counts as empty.
  if (room <= 0) return std::string();
  std::string out(static_cast<size_t>(room), '\0');
  if (!CFStringGetCString(s, &out[0], room, kCFStringEncodingUTF8)) return std::string();
  // The buffer is sized for the worst case, so it is trimmed at the terminator; for example "abc"
  // converted into 13 bytes of room ends as a 3-character string.
  out.resize(std::strlen(out.c_str()));
  return out;
}

CFStringRef NewString(const char* text) {
  // A null text yields an empty string; the caller owns the created string and must release it or
  // hand it to a receiver that releases it.
  return CFStringCreateWithCString(kCFAllocatorDefault, text ? text : "", kCFStringEncodingUTF8);
}

}  // namespace

IKitAU::BusChannels* IKitAU::GetBus(AudioUnitScope scope, AudioUnitElement element) {
  std::vector<BusChannels>* buses = nullptr;
  // Global scope is answered with the output buses, so global element 0 means output bus 0.
  if (scope == kAudioUnitScope_Input)
    buses = &mInBuses;
  else if (scope == kAudioUnitScope_Global || scope == kAudioUnitScope_Output)
    buses = &mOutBuses;
  // Any other scope, or an element past the bus count, gives null; the property layer turns that
  // into kAudioUnitErr_InvalidProperty.
  if (!buses || element >= buses->size()) return nullptr;
  return &(*buses)[element];
}

void IKitAU::GetStreamFormat(const BusChannels& bus, AudioStreamBasicDescription* f) const {
  // The reported format is always 32-bit float, packed and non-interleaved, so the per-packet and
  // per-frame sizes describe one channel of one buffer: 4 bytes.
  std::memset(f, 0, sizeof *f);
  f->mSampleRate = mSampleRate;
  f->mFormatID = kAudioFormatLinearPCM;
  f->mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
  f->mBytesPerPacket = 4;
  f->mFramesPerPacket = 1;
  f->mBytesPerFrame = 4;
  // A bus the host never gave a format reports the plug-in's channel count instead; for example
  // mNHostChannels -1 with mNPlugChannels 2 reports 2.
  f->mChannelsPerFrame = static_cast<UInt32>(bus.mNHostChannels >= 0 ? bus.mNHostChannels : bus.mNPlugChannels);
  f->mBitsPerChannel = 32;
}

// Sums the host channel counts of every bus that has a format, skipping excludeIdx, and gives -1
// when no counted bus has one. For example {2, -1, 1} with excludeIdx 0 gives 1, and {-1, -1}
// gives -1, so "nothing set" stays distinct from a total of 0.
int IKitAU::NHostChannelsConnected(const std::vector<BusChannels>& buses, int excludeIdx) const {
  bool any = false;
  int sum = 0;
  for (int i = 0; i < static_cast<int>(buses.size()); ++i) {
    if (i == excludeIdx || buses[i].mNHostChannels < 0) continue;
    any = true;
    sum += buses[i].mNHostChannels;
  }
  return any ? sum : -1;
}

bool IKitAU::CheckLegalIO(AudioUnitScope scope, int busIdx, int nChannels) {
  int nIn, nOut;
  if (scope == kAudioUnitScope_Input) {
    // The other input buses (none set counts as 0) plus the proposed count; for example bus 1
    // proposing 2 channels while bus 0 holds 2 gives nIn 4. The output side enters only while
    // mActive, otherwise -1 is handed to LegalIO.
    nIn = std::max(NHostChannelsConnected(mInBuses, busIdx), 0) + nChannels;
    nOut = mActive ? NHostChannelsConnected(mOutBuses, -1) : -1;
  } else {
    nIn = mActive ? NHostChannelsConnected(mInBuses, -1) : -1;
    // The mirror case for output or global scope: the other output buses plus the proposed count,
    // with the input side counted only while mActive.
    nOut = std::max(NHostChannelsConnected(mOutBuses, busIdx), 0) + nChannels;
  }
  return LegalIO(nIn, nOut);
}

bool IKitAU::CheckLegalIO() {
  const int nIn = NHostChannelsConnected(mInBuses, -1);
  const int nOut = NHostChannelsConnected(mOutBuses, -1);
  // Both totals exactly 0 pass without asking LegalIO; any other pair, including -1 for a side
  // with no formats, is left to LegalIO.
  return (nIn == 0 && nOut == 0) || LegalIO(nIn, nOut);
}

OSStatus IKitAU::GetParamInfo(int idx, AudioUnitParameterInfo* info) {
  // The caller has already checked that idx is below the host-visible parameter count.
  IParam* p = GetParam(idx);
  std::memset(info, 0, sizeof *info);
  // The name-release flag tells the host that it owns cfNameString (and unitName, when set) and
  // must release them.
  info->flags = kAudioUnitParameterFlag_CFNameRelease | kAudioUnitParameterFlag_HasCFNameString |
                kAudioUnitParameterFlag_IsReadable;
  if (p->mIsMeta) info->flags |= kAudioUnitParameterFlag_IsElementMeta;
  if (p->mCanAutomate) info->flags |= kAudioUnitParameterFlag_IsWritable;

  const char* name = p->GetNameForHost();
  // A longer name is cut to the field; the full one goes in the string.
  const size_t n = std::min(std::strlen(name), sizeof info->name - 1);
  std::memcpy(info->name, name, n);
  info->name[n] = '\0';
  info->cfNameString = NewString(name);

  // Int and enum parameters are shown as indexed and bools as boolean; any other type gets a
  // custom unit named by its label, or generic when the label is empty.
  switch (p->Type()) {
    case IParam::kTypeInt:
    case IParam::kTypeEnum:
      info->unit = kAudioUnitParameterUnit_Indexed;
      break;
    case IParam::kTypeBool:
      info->unit = kAudioUnitParameterUnit_Boolean;
      break;
    default:
      if (p->mLabel[0]) {
        info->unit = kAudioUnitParameterUnit_CustomUnit;
        info->unitName = NewString(p->mLabel);
      } else {
        info->unit = kAudioUnitParameterUnit_Generic;
      }
      break;
  }
  double lo = 0.0, hi = 0.0;
  p->GetBounds(&lo, &hi);
  info->minValue = static_cast<AudioUnitParameterValue>(lo);
  info->maxValue = static_cast<AudioUnitParameterValue>(hi);
  // The parameter's value at the time of the query, mValue, is what the host receives as the
  // default.
  info->defaultValue = static_cast<AudioUnitParameterValue>(p->mValue);

  const char* group = p->GetParamGroupForHost();
  // Clump IDs are 1-based positions in mParamGroupNames, appended on first sight. For example
  // groups "Filter" then "Env" get 1 and 2, and a later "Filter" parameter gets 1 again.
  // ParameterClumpName maps the ID back through the same list, and 0 stays free for "no clump".
  if (group && group[0]) {
    info->flags |= kAudioUnitParameterFlag_HasClump;
    size_t i = 0;
    while (i < mParamGroupNames.size() && std::strcmp(mParamGroupNames[i], group) != 0) ++i;
    if (i == mParamGroupNames.size()) mParamGroupNames.push_back(group);
    info->clumpID = static_cast<UInt32>(i + 1);
  }
  return noErr;
}

OSStatus IKitAU::GetProperty(AudioUnitPropertyID propID, AudioUnitScope scope, AudioUnitElement element, UInt32* size,
                             Boolean* writable, void* data) {
  UInt32 localSize = 0;
  Boolean localWritable = false;
  // Null size or writable pointers are pointed at locals, so every case below may write them
  // unconditionally.
  if (!size) size = &localSize;
  if (!writable) writable = &localWritable;
  // The caller's room must be read before write() overwrites *size with the needed size; a null
  // data pointer gives 0 room.
  const UInt32 room = data ? *size : 0;
  // Reports the size; true when the value is to be written now. Otherwise *result is the answer:
  // noErr for a size query, a refusal when the caller's buffer is too small.
  auto write = [&](UInt32 n, OSStatus* result) {
    *size = n;
    if (!data) {
      *result = noErr;
      return false;
    }
    // For example a 4-byte buffer for the 8-byte sample rate is refused, but *size already says 8,
    // so the caller learns what to allocate.
    if (room < n) {
      *result = kAudioUnitErr_InvalidPropertyValue;
      return false;
    }
    return true;
  };
  const bool global = scope == kAudioUnitScope_Global;
  // Only the first NParams() minus mNonAutomatedCount parameters are visible to the host, with IDs
  // equal to their indexes; for example 10 parameters with 3 non-automated give IDs 0 to 6. The
  // clamp keeps the count from going negative.
  const int nHostVisible = std::max(NParams() - mNonAutomatedCount, 0);
  OSStatus r = noErr;

  switch (propID) {
    case kAudioUnitProperty_ClassInfo:
      *writable = true;
      if (!write(sizeof(CFPropertyListRef), &r)) return r;
      // GetState writes a new dictionary through the caller's pointer.
      return GetState(static_cast<CFPropertyListRef*>(data));

    case kAudioUnitProperty_MakeConnection:
      if (!global && scope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidProperty;
      *writable = true;
      // Only size and writable flag are answered; even with a large enough buffer nothing is
      // written and noErr is returned. The same holds for the render callback and host callbacks
      // below.
      write(sizeof(AudioUnitConnection), &r);
      return r;

    case kAudioUnitProperty_SampleRate:
      *writable = true;
      if (!write(sizeof(Float64), &r)) return r;
      *static_cast<Float64*>(data) = mSampleRate;
      return noErr;

    case kAudioUnitProperty_ParameterList: {
      // Parameters exist only in global scope, so any other scope reports an empty list rather
      // than an error.
      if (!global) {
        *size = 0;
        return noErr;
      }
      if (!write(static_cast<UInt32>(sizeof(AudioUnitParameterID) * nHostVisible), &r)) return r;
      auto* ids = static_cast<AudioUnitParameterID*>(data);
      for (int i = 0; i < nHostVisible; ++i) ids[i] = static_cast<AudioUnitParameterID>(i);
      return noErr;
    }

    case kAudioUnitProperty_ParameterInfo:
      if (!global) return kAudioUnitErr_InvalidProperty;
      // For parameter info the element is the parameter ID, checked against the host-visible
      // count.
      if (element >= static_cast<AudioUnitElement>(nHostVisible)) return kAudioUnitErr_InvalidElement;
      if (!write(sizeof(AudioUnitParameterInfo), &r)) return r;
      return GetParamInfo(static_cast<int>(element), static_cast<AudioUnitParameterInfo*>(data));

    case kAudioUnitProperty_FastDispatch: {
      void* proc = nullptr;
      // The element selects which fast-dispatch procedure is wanted; its address is copied byte
      // for byte into the caller's pointer-sized slot.
      if (element == kAudioUnitRenderSelect)
        proc = reinterpret_cast<void*>(&IKitAU::RenderProc);
      else if (element == kAudioUnitSetParameterSelect)
        proc = reinterpret_cast<void*>(&IKitAU::SetParamProc);
      else if (element == kAudioUnitGetParameterSelect)
        proc = reinterpret_cast<void*>(&IKitAU::GetParamProc);
      else
        return kAudioUnitErr_InvalidElement;
      if (!write(sizeof(void*), &r)) return r;
      std::memcpy(data, &proc, sizeof proc);
      return noErr;
    }

    case kAudioUnitProperty_StreamFormat: {
      // In global scope this reads output bus 0's format, as GetBus maps it.
      BusChannels* bus = GetBus(scope, element);
      if (!bus) return kAudioUnitErr_InvalidProperty;
      *writable = true;
      if (!write(sizeof(AudioStreamBasicDescription), &r)) return r;
      GetStreamFormat(*bus, static_cast<AudioStreamBasicDescription*>(data));
      return noErr;
    }

    case kAudioUnitProperty_ElementCount: {
      if (!write(sizeof(UInt32), &r)) return r;
      UInt32 n = 0;
      // Global scope always counts as one element.
      if (global)
        n = 1;
      else if (scope == kAudioUnitScope_Input)
        n = static_cast<UInt32>(mInBuses.size());
      else if (scope == kAudioUnitScope_Output)
        n = static_cast<UInt32>(mOutBuses.size());
      *static_cast<UInt32*>(data) = n;
      return noErr;
    }

    case kAudioUnitProperty_Latency:
    case kAudioUnitProperty_TailTime:
      if (!global) return kAudioUnitErr_InvalidProperty;
      if (!write(sizeof(Float64), &r)) return r;
      *static_cast<Float64*>(data) = static_cast<double>(mLatency) / mSampleRate;
      return noErr;

    case kAudioUnitProperty_SupportedNumChannels: {
      if (!global) return kAudioUnitErr_InvalidProperty;
      // One AUChannelInfo per channel configuration, with the counts narrowed to SInt16.
      if (!write(static_cast<UInt32>(sizeof(AUChannelInfo) * mChannelConfigs.size()), &r)) return r;
      auto* out = static_cast<AUChannelInfo*>(data);
      for (size_t i = 0; i < mChannelConfigs.size(); ++i)
        out[i] = AUChannelInfo{static_cast<SInt16>(mChannelConfigs[i].mNIn), static_cast<SInt16>(mChannelConfigs[i].mNOut)};
      return noErr;
    }

    case kAudioUnitProperty_MaximumFramesPerSlice:
      if (!global) return kAudioUnitErr_InvalidProperty;
      *writable = true;
      if (!write(sizeof(UInt32), &r)) return r;
      *static_cast<UInt32*>(data) = static_cast<UInt32>(std::max(GetBlockSize(), 0));
      return noErr;

    case kAudioUnitProperty_ParameterValueStrings: {
      if (!global) return kAudioUnitErr_InvalidProperty;
      if (element >= static_cast<AudioUnitElement>(nHostVisible)) return kAudioUnitErr_InvalidElement;
      IParam* p = GetParam(static_cast<int>(element));
      const int n = p->GetNDisplayTexts();
      // Parameters without display texts refuse this property with a size of 0.
      if (n <= 0) {
        *size = 0;
        return kAudioUnitErr_InvalidProperty;
      }
      if (!write(sizeof(CFArrayRef), &r)) return r;
      // The caller owns the array; the array retains each string, so each string's creation
      // reference is dropped right after appending it.
      CFMutableArrayRef texts = CFArrayCreateMutable(kCFAllocatorDefault, n, &kCFTypeArrayCallBacks);
      for (int i = 0; i < n; ++i) {
        CFStringRef s = NewString(p->GetDisplayText(i));
        CFArrayAppendValue(texts, s);
        CFRelease(s);
      }
      *static_cast<CFArrayRef*>(data) = texts;
      return noErr;
    }

    case kAudioUnitProperty_GetUIComponentList: {
      if (!GetGUI()) return kAudioUnitErr_InvalidProperty;
      // A Carbon view description is offered only when the plug-in has a GUI, with the unique ID
      // and manufacturer ID as subtype and manufacturer.
      if (!write(sizeof(ComponentDescription), &r)) return r;
      *static_cast<ComponentDescription*>(data) = ComponentDescription{
          kAudioUnitCarbonViewComponentType, static_cast<OSType>(mUniqueID), static_cast<OSType>(mMfrID), 0, 0};
      return noErr;
    }

    case kAudioUnitProperty_AudioChannelLayout:
      return kAudioUnitErr_InvalidPropertyValue;

    case kAudioUnitProperty_BypassEffect:
      if (!global) return kAudioUnitErr_InvalidProperty;
      *writable = true;
      if (!write(sizeof(UInt32), &r)) return r;
      *static_cast<UInt32*>(data) = mBypassed ? 1 : 0;
      return noErr;

    case kAudioUnitProperty_LastRenderError:
      if (!global) return kAudioUnitErr_InvalidProperty;
      if (!write(sizeof(OSStatus), &r)) return r;
      *static_cast<OSStatus*>(data) = noErr;
      return noErr;

    case kAudioUnitProperty_SetRenderCallback:
      // Reading checks the element against mInBuses, while setting checks it against
      // mInputConnections and also refuses global scope.
      if ((!global && scope != kAudioUnitScope_Input) || element >= mInBuses.size()) return kAudioUnitErr_InvalidProperty;
      *writable = true;
      write(sizeof(AURenderCallbackStruct), &r);
      return r;

    case kAudioUnitProperty_FactoryPresets: {
      if (!write(sizeof(CFArrayRef), &r)) return r;
      // The preset array callbacks retain each preset, so releasing the creation reference after
      // appending leaves the array holding the only one. A preset that fails to create is skipped,
      // but the others keep their own numbers.
      CFMutableArrayRef presets = CFArrayCreateMutable(kCFAllocatorDefault, NPresets(), &kCFAUPresetArrayCallBacks);
      if (!presets) return coreFoundationUnknownErr;
      for (int i = 0; i < NPresets(); ++i) {
        CFStringRef name = NewString(GetPresetName(i));
        CFAUPresetRef preset = CFAUPresetCreate(kCFAllocatorDefault, i, name);
        CFRelease(name);
        if (!preset) continue;
        CFArrayAppendValue(presets, preset);
        CFAUPresetRelease(preset);
      }
      *static_cast<CFArrayRef*>(data) = presets;
      return noErr;
    }

    case kAudioUnitProperty_HostCallbacks:
      if (!global) return kAudioUnitErr_InvalidProperty;
      *writable = true;
      write(sizeof(HostCallbackInfo), &r);
      return r;

    case kAudioUnitProperty_CurrentPreset:
    case kAudioUnitProperty_PresentPreset: {
      *writable = true;
      if (!write(sizeof(AUPreset), &r)) return r;
      auto* preset = static_cast<AUPreset*>(data);
      // The preset name is a new string the caller must release.
      preset->presetNumber = mCurrentPresetIndex;
      preset->presetName = NewString(GetPresetName(mCurrentPresetIndex));
      return noErr;
    }

    case kAudioUnitProperty_ElementName: {
      *size = sizeof(CFStringRef);
      if (!data) return kAudioUnitErr_InvalidProperty;
      const std::string* label = nullptr;
      if (scope == kAudioUnitScope_Output) {
        if (element >= mOutputBusLabels.size()) return kAudioUnitErr_InvalidElement;
        label = &mOutputBusLabels[element];
      } else if (scope == kAudioUnitScope_Input) {
        // Input bus names are given only for elements 0 and 1, and only as far as mInputBusLabels
        // reaches.
        if (element > 1 || element >= mInputBusLabels.size()) return kAudioUnitErr_InvalidElement;
        label = &mInputBusLabels[element];
      } else {
        return kAudioUnitErr_InvalidScope;
      }
      if (!write(sizeof(CFStringRef), &r)) return r;
      *static_cast<CFStringRef*>(data) = NewString(label->c_str());
      return noErr;
    }

    case kAudioUnitProperty_CocoaUI: {
      SInt32 version = 0;
      // The Cocoa view is offered only with a GUI and a Gestalt system version of at least 0x1050;
      // a failed Gestalt call refuses it too.
      if (!GetGUI() || Gestalt(gestaltSystemVersion, &version) != noErr || version < 0x1050)
        return kAudioUnitErr_InvalidProperty;
      if (!write(sizeof(AudioUnitCocoaViewInfo), &r)) return r;
      CFStringRef id = NewString(mBundleID.c_str());
      // The view bundle is found by mBundleID; when none is loaded the refusal is logged.
      CFBundleRef bundle = CFBundleGetBundleWithIdentifier(id);
      CFRelease(id);
      if (!bundle) {
        platform::Log("Audio Unit: no bundle \"%s\" for the Cocoa view", mBundleID.c_str());
        return kAudioUnitErr_InvalidProperty;
      }
      auto* info = static_cast<AudioUnitCocoaViewInfo*>(data);
      // The copied URL and the class-name string belong to the caller; only the first view-class
      // slot is filled.
      info->mCocoaAUViewBundleLocation = CFBundleCopyBundleURL(bundle);
      info->mCocoaAUViewClass[0] = NewString(mViewClassName.c_str());
      return noErr;
    }

    case kAudioUnitProperty_SupportedChannelLayoutTags: {
      // Layout tags are offered only by instruments with more than one output bus, and only in
      // output scope.
      if (!mIsInstrument || mOutBuses.size() == 1 || scope != kAudioUnitScope_Output) return kAudioUnitErr_InvalidProperty;
      if (element >= mOutBuses.size()) return kAudioUnitErr_InvalidElement;
      *writable = true;
      if (!write(sizeof(AudioChannelLayoutTag), &r)) return r;
      const int n = mOutBuses[element].mNPlugChannels;
      *static_cast<AudioChannelLayoutTag*>(data) =
          n == 1 ? kAudioChannelLayoutTag_Mono : n == 2 ? kAudioChannelLayoutTag_Stereo : kAudioChannelLayoutTag_Unknown;
      return noErr;
    }

    case kAudioUnitProperty_ParameterStringFromValue: {
      // Without data or outside global scope only the struct size is reported, with noErr.
      if (!global || !data) {
        *size = sizeof(AudioUnitParameterStringFromValue);
        return noErr;
      }
      if (!write(sizeof(AudioUnitParameterStringFromValue), &r)) return r;
      auto* q = static_cast<AudioUnitParameterStringFromValue*>(data);
      // The ID is checked against all parameters, not only the host-visible ones.
      if (q->inParamID >= static_cast<AudioUnitParameterID>(NParams())) return kAudioUnitErr_InvalidParameter;
      if (!q->inValue) return kAudioUnitErr_InvalidPropertyValue;
      GetParam(static_cast<int>(q->inParamID))->GetDisplayForHost(*q->inValue, false, mHostText, true);
      // The display text goes into the 56-byte mHostText, and the last byte is forced to a
      // terminator so a cut text still ends.
      mHostText[sizeof mHostText - 1] = '\0';
      q->outString = NewString(mHostText);
      return noErr;
    }

    case kAudioUnitProperty_ParameterIDName: {
      if (!global || !data) {
        *size = sizeof(AudioUnitParameterIDName);
        return noErr;
      }
      if (!write(sizeof(AudioUnitParameterIDName), &r)) return r;
      auto* q = static_cast<AudioUnitParameterIDName*>(data);
      if (q->inID >= static_cast<UInt32>(NParams())) return kAudioUnitErr_InvalidParameter;
      std::string name = GetParam(static_cast<int>(q->inID))->GetNameForHost();
      // Except for the full-name request, the name is cut to inDesiredLength, clamped to 0 through
      // kNameSize - 1; for example a desired length of 4 turns "Cutoff" into "Cuto".
      if (q->inDesiredLength != kAudioUnitParameterName_Full) {
        const size_t cut = static_cast<size_t>(std::max(0, std::min<int>(q->inDesiredLength, IParam::kNameSize - 1)));
        if (name.size() > cut) name.resize(cut);
      }
      q->outName = NewString(name.c_str());
      return noErr;
    }

    case kAudioUnitProperty_ParameterClumpName: {
      if (!global || !data) {
        *size = sizeof(AudioUnitParameterNameInfo);
        return noErr;
      }
      if (!write(sizeof(AudioUnitParameterNameInfo), &r)) return r;
      auto* q = static_cast<AudioUnitParameterNameInfo*>(data);
      // Clump IDs start at 1, as GetParamInfo hands them out, so 0 names no clump.
      if (q->inID < 1) return kAudioUnitErr_PropertyNotInUse;
      if (q->inID > mParamGroupNames.size()) return kAudioUnitErr_InvalidParameter;
      q->outName = NewString(mParamGroupNames[q->inID - 1]);
      return noErr;
    }

    case kAudioUnitProperty_ParameterValueFromString: {
      if (!global || !data) {
        *size = sizeof(AudioUnitParameterValueFromString);
        return noErr;
      }
      if (!write(sizeof(AudioUnitParameterValueFromString), &r)) return r;
      auto* q = static_cast<AudioUnitParameterValueFromString*>(data);
      if (q->inParamID >= static_cast<AudioUnitParameterID>(NParams())) return kAudioUnitErr_InvalidParameter;
      if (!q->inString) return kAudioUnitErr_InvalidPropertyValue;
      IParam* p = GetParam(static_cast<int>(q->inParamID));
      const std::string text = TextOf(q->inString);
      // A parameter without display texts parses the text as a number, with the sign flipped when
      // its display is negated; for example "-6" becomes 6. Text that is not a number gives 0.
      if (p->GetNDisplayTexts() == 0) {
        double v = std::atof(text.c_str());
        if (p->mNegateDisplay) v = -v;
        q->outValue = static_cast<AudioUnitParameterValue>(v);
      } else {
        int v = 0;
        // With display texts, the text is mapped to its index; text that matches none leaves
        // outValue as the host passed it.
        if (p->MapDisplayText(text.c_str(), &v)) q->outValue = static_cast<AudioUnitParameterValue>(v);
      }
      return noErr;
    }

    case kMusicDeviceProperty_InstrumentCount:
      // An instrument always reports one instrument.
      if (!global || !mIsInstrument) return kAudioUnitErr_InvalidProperty;
      if (!write(sizeof(UInt32), &r)) return r;
      *static_cast<UInt32*>(data) = 1;
      return noErr;

    default:
      return kAudioUnitErr_InvalidProperty;
  }
}

OSStatus IKitAU::SetProperty(AudioUnitPropertyID propID, AudioUnitScope scope, AudioUnitElement element, UInt32* size,
                             const void* data) {
  // Listeners are told before the value is checked or applied, so they hear of refused sets too.
  InformListeners(propID, scope);

  const UInt32 given = size ? *size : 0;
  // The new value is read only when data is present and the caller's size covers the type;
  // anything shorter is refused as an invalid value.
  auto has = [&](size_t n) { return data && given >= n; };
  const bool global = scope == kAudioUnitScope_Global;

  switch (propID) {
    case kAudioUnitProperty_ClassInfo:
      if (!has(sizeof(CFPropertyListRef))) return kAudioUnitErr_InvalidPropertyValue;
      return SetState(*static_cast<const CFPropertyListRef*>(data));

    case kAudioUnitProperty_MakeConnection: {
      if (!global && scope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidProperty;
      if (!has(sizeof(AudioUnitConnection))) return kAudioUnitErr_InvalidPropertyValue;
      auto* c = static_cast<const AudioUnitConnection*>(data);
      // The destination input must have a connection slot, which DoMakeConnection indexes without
      // checking again.
      if (c->destInputNumber >= mInputConnections.size()) return kAudioUnitErr_InvalidProperty;
      return DoMakeConnection(c);
    }

    case kAudioUnitProperty_SampleRate:
      if (!has(sizeof(Float64))) return kAudioUnitErr_InvalidPropertyValue;
      SetSampleRate(*static_cast<const Float64*>(data));
      // Each change of sample rate, block size or bypass is followed by Reset().
      Reset();
      return noErr;

    case kAudioUnitProperty_StreamFormat: {
      if (!GetBus(scope, element)) return kAudioUnitErr_InvalidProperty;
      if (!has(sizeof(AudioStreamBasicDescription))) return kAudioUnitErr_InvalidPropertyValue;
      return DoStreamFormat(scope, static_cast<int>(element), static_cast<const AudioStreamBasicDescription*>(data));
    }

    case kAudioUnitProperty_MaximumFramesPerSlice: {
      if (!has(sizeof(UInt32))) return kAudioUnitErr_InvalidPropertyValue;
      UInt32 frames = *static_cast<const UInt32*>(data);
      // Counts above INT_MAX are refused, since the block size is an int.
      if (frames > static_cast<UInt32>(INT_MAX)) return kAudioUnitErr_InvalidPropertyValue;
      SetBlockSize(static_cast<int>(frames));
      Reset();
      return noErr;
    }

    case kAudioUnitProperty_BypassEffect:
      if (!has(sizeof(UInt32))) return kAudioUnitErr_InvalidPropertyValue;
      mBypassed = *static_cast<const UInt32*>(data) != 0;
      // Bypassing deactivates the plug-in and clearing it reactivates it.
      OnActivate(!mBypassed);
      Reset();
      return noErr;

    case kAudioUnitProperty_SetRenderCallback: {
      // Unlike the read, global scope is refused here.
      if (scope != kAudioUnitScope_Input || element >= mInputConnections.size()) return kAudioUnitErr_InvalidProperty;
      if (!has(sizeof(AURenderCallbackStruct))) return kAudioUnitErr_InvalidPropertyValue;
      auto* cb = static_cast<const AURenderCallbackStruct*>(data);
      InputConnection& conn = mInputConnections[element];
      // The slot is cleared first, so any upstream unit is dropped; a null inputProc leaves the
      // input disconnected.
      conn = InputConnection{};
      if (cb->inputProc) conn.mCallbackInfo = *cb;
      AssessInputConnections();
      return noErr;
    }

    case kAudioUnitProperty_HostCallbacks: {
      if (!global) return kAudioUnitErr_InvalidProperty;
      if (!data) return kAudioUnitErr_InvalidPropertyValue;
      // A host may hand fewer callbacks than we know; the missing ones stay null.
      HostCallbackInfo info{};
      // At most sizeof info bytes are copied; a longer struct from the host is cut.
      std::memcpy(&info, data, std::min<size_t>(given, sizeof info));
      mHostCallbacks = info;
      return noErr;
    }

    case kAudioUnitProperty_CurrentPreset:
    case kAudioUnitProperty_PresentPreset:
      if (!has(sizeof(AUPreset))) return kAudioUnitErr_InvalidPropertyValue;
      RestorePreset(static_cast<int>(static_cast<const AUPreset*>(data)->presetNumber));
      return noErr;

    case kAudioUnitProperty_OfflineRender:
      if (!has(sizeof(UInt32))) return kAudioUnitErr_InvalidPropertyValue;
      // This flag is what IsRenderingOffline() returns.
      mOffline = *static_cast<const UInt32*>(data) != 0;
      return noErr;

    case kAudioUnitProperty_AUHostIdentifier: {
      if (!has(sizeof(AUHostIdentifier))) return kAudioUnitErr_InvalidPropertyValue;
      auto* id = static_cast<const AUHostIdentifier*>(data);
      const std::string name = TextOf(id->hostName);
      const int minorAndRev = id->hostVersion.minorAndBugRev;
      // Packs the major version above the two nibbles of minorAndBugRev; for example major 3 with
      // minorAndBugRev 0x21 gives 0x030201.
      const int version = (id->hostVersion.majorRev << 16) | (((minorAndRev >> 4) & 0xF) << 8) | (minorAndRev & 0xF);
      SetHost(name.c_str(), version);
      OnHostIdentified();
      return noErr;
    }

    default:
      return kAudioUnitErr_InvalidProperty;
  }
}

OSStatus IKitAU::DoStreamFormat(AudioUnitScope scope, int busIdx, const AudioStreamBasicDescription* format) {
  // SetProperty has already checked that this bus exists.
  BusChannels* bus = GetBus(scope, static_cast<AudioUnitElement>(busIdx));
  // The host count is zeroed before the check, so a refused format leaves the bus at 0 rather than
  // its old count. The check itself skips this bus, so the zero does not change it.
  bus->mNHostChannels = 0;
  // A count beyond INT_MAX becomes -1 and then fails the positive-count test.
  const int nChannels = format->mChannelsPerFrame > static_cast<UInt32>(INT_MAX) ? -1 : static_cast<int>(format->mChannelsPerFrame);
  const bool acceptable = nChannels > 0 && CheckLegalIO(scope, busIdx, nChannels) &&
                          format->mFormatID == kAudioFormatLinearPCM &&
                          (format->mFormatFlags & (kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked)) != 0;
  if (acceptable) {
    bus->mNHostChannels = nChannels;
    // A sample rate of 0 or below leaves the current rate unchanged.
    if (format->mSampleRate > 0.0) SetSampleRate(format->mSampleRate);
  }
  // The input connections are reassessed whether or not the format was accepted.
  AssessInputConnections();
  return acceptable ? noErr : kAudioUnitErr_InvalidProperty;
}

OSStatus IKitAU::DoMakeConnection(const AudioUnitConnection* c) {
  InputConnection& conn = mInputConnections[c->destInputNumber];
  // The connection is cleared first, so a null source unit simply disconnects the input and
  // returns noErr.
  conn = InputConnection{};
  OSStatus result = noErr;
  if (c->sourceAudioUnit) {
    AudioStreamBasicDescription format{};
    UInt32 size = sizeof format;
    // The upstream output format is applied to this input through SetProperty, so it passes the
    // same checks and listener notices as a host-set format.
    OSStatus r = AudioUnitGetProperty(c->sourceAudioUnit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output,
                                      c->sourceOutputNumber, &format, &size);
    if (r == noErr) {
      UInt32 formatSize = sizeof format;
      r = SetProperty(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, c->destInputNumber, &formatSize, &format);
    }
    if (r == noErr) {
      conn.mUpstreamUnit = c->sourceAudioUnit;
      conn.mUpstreamBusIdx = c->sourceOutputNumber;
      AudioUnitRenderProc proc = nullptr;
      UInt32 procSize = sizeof proc;
      // When the upstream unit offers a fast render procedure, that procedure and its instance
      // storage are kept; otherwise only the unit and bus index are stored.
      if (AudioUnitGetProperty(c->sourceAudioUnit, kAudioUnitProperty_FastDispatch, kAudioUnitScope_Global,
                               kAudioUnitRenderSelect, &proc, &procSize) == noErr &&
          proc) {
        conn.mUpstreamRenderProc = proc;
        conn.mUpstreamObj = GetComponentInstanceStorage(c->sourceAudioUnit);
      }
    } else {
      // A format that cannot be read or applied leaves the input cleared.
      result = kAudioUnitErr_InvalidProperty;
    }
  }
  AssessInputConnections();
  return result;
}
