#pragma once
// The one representation behind every object of the stand-in (private to this library).
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "CoreFoundation.h"

enum CFKind : CFTypeID {
  kCFKindString = 1,
  kCFKindData,
  kCFKindNumber,
  kCFKindBoolean,
  kCFKindDictionary,
  kCFKindArray,
  kCFKindURL,
  kCFKindBundle,
  kCFKindError,
};

struct CFObject {
  explicit CFObject(CFTypeID kind) : type(kind) {}

  std::atomic<long> refs{1};
  bool immortal = false;  // constants, booleans and registered bundles
  CFTypeID type;

  std::string text;  // string, URL path, bundle identifier, error description
  std::vector<uint8_t> bytes;

  CFNumberType numberType = 0;
  bool numberIsFloat = false;
  int64_t integer = 0;
  double real = 0.0;

  bool boolean = false;

  // Dictionary entries in insertion order and the callbacks they are kept with.
  std::vector<std::pair<const void*, const void*>> entries;
  CFDictionaryKeyCallBacks keyCallBacks{};
  CFDictionaryValueCallBacks valueCallBacks{};

  // Array items and their callbacks.
  std::vector<const void*> items;
  CFArrayCallBacks arrayCallBacks{};

  CFURLRef bundleURL = nullptr;  // a bundle's folder
};

inline const CFObject* CFObj(CFTypeRef ref) { return static_cast<const CFObject*>(ref); }
inline CFObject* CFMutableObj(CFTypeRef ref) { return const_cast<CFObject*>(static_cast<const CFObject*>(ref)); }
inline bool CFIsKind(CFTypeRef ref, CFTypeID kind) { return ref && CFObj(ref)->type == kind; }

CFErrorRef CFErrorMake(const std::string& description);
