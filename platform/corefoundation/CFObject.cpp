// Objects, reference counts, strings, data, numbers, booleans, dictionaries and arrays.
#include "CFObject.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <mutex>

// The record only gives CFAllocatorRef a complete type. Every allocator argument in this file is
// ignored.
struct CFAllocatorRecord {
  int unused;
};
const CFAllocatorRef kCFAllocatorDefault = nullptr;

void* CFAllocatorAllocate(CFAllocatorRef, CFIndex size, CFOptionFlags) {
  // A zero or negative size returns nullptr rather than a zero-byte block.
  if (size <= 0) return nullptr;
  return std::malloc(static_cast<size_t>(size));
}

void CFAllocatorDeallocate(CFAllocatorRef, void* ptr) { std::free(ptr); }

// ---------------------------------------------------------------------------------------------
// Reference counting

static void DestroyObject(CFObject* object) {
  // Collections release each held key, value or item through their own callbacks with a null
  // allocator. A collection created without release callbacks leaves its contents alone, and a
  // bundle drops its URL.
  switch (object->type) {
    case kCFKindDictionary:
      for (auto& entry : object->entries) {
        if (object->keyCallBacks.release) object->keyCallBacks.release(nullptr, entry.first);
        if (object->valueCallBacks.release) object->valueCallBacks.release(nullptr, entry.second);
      }
      break;
    case kCFKindArray:
      for (const void* item : object->items)
        if (object->arrayCallBacks.release) object->arrayCallBacks.release(nullptr, item);
      break;
    case kCFKindBundle:
      if (object->bundleURL) CFRelease(object->bundleURL);
      break;
    default:
      break;
  }
  delete object;
}

CFTypeRef CFRetain(CFTypeRef ref) {
  if (!ref) return nullptr;
  CFObject* object = CFMutableObj(ref);
  // Immortal objects are never counted, so a later CFRelease can never bring them to destruction.
  if (!object->immortal) object->refs.fetch_add(1);
  return ref;
}

void CFRelease(CFTypeRef ref) {
  if (!ref) return;
  CFObject* object = CFMutableObj(ref);
  if (object->immortal) return;
  // fetch_sub returns the count before the decrement. Seeing 1 means this call dropped the last
  // reference, and with concurrent releases only one caller can see 1.
  if (object->refs.fetch_sub(1) == 1) DestroyObject(object);
}

CFIndex CFGetRetainCount(CFTypeRef ref) {
  if (!ref) return 0;
  const CFObject* object = CFObj(ref);
  // Immortal objects report the largest CFIndex rather than a real count.
  return object->immortal ? std::numeric_limits<CFIndex>::max() : object->refs.load();
}

// A type ID is simply the object's kind, and null gives 0.
CFTypeID CFGetTypeID(CFTypeRef ref) { return ref ? CFObj(ref)->type : 0; }
CFTypeID CFStringGetTypeID() { return kCFKindString; }
CFTypeID CFDataGetTypeID() { return kCFKindData; }
CFTypeID CFNumberGetTypeID() { return kCFKindNumber; }
CFTypeID CFBooleanGetTypeID() { return kCFKindBoolean; }
CFTypeID CFDictionaryGetTypeID() { return kCFKindDictionary; }
CFTypeID CFArrayGetTypeID() { return kCFKindArray; }
CFTypeID CFURLGetTypeID() { return kCFKindURL; }
CFTypeID CFBundleGetTypeID() { return kCFKindBundle; }
CFTypeID CFErrorGetTypeID() { return kCFKindError; }

// With no equal callback, entries are compared by pointer identity.
static bool ValuesEqual(CFEqualCallBack equal, const void* a, const void* b) {
  return equal ? equal(a, b) != 0 : a == b;
}

// The forward declaration lets CFEqual compare dictionaries before FindValue is defined.
static const void* FindValue(const CFObject* dict, const void* key, bool* found);

// Identity is checked first, so null equals null, and any object equals itself even for kinds the
// switch below rejects.
Boolean CFEqual(CFTypeRef a, CFTypeRef b) {
  if (a == b) return true;
  if (!a || !b) return false;
  const CFObject* x = CFObj(a);
  const CFObject* y = CFObj(b);
  if (x->type != y->type) return false;
  switch (x->type) {
    case kCFKindString:
    case kCFKindURL:
    case kCFKindError:
      return x->text == y->text;
    case kCFKindData:
      return x->bytes == y->bytes;
    case kCFKindNumber:
      // If either number is a float, both sides are compared as doubles, so integer 3 equals real
      // 3.0. Two integers are compared exactly, so large int64 values do not round together.
      if (x->numberIsFloat || y->numberIsFloat) {
        double p = x->numberIsFloat ? x->real : static_cast<double>(x->integer);
        double q = y->numberIsFloat ? y->real : static_cast<double>(y->integer);
        return p == q;
      }
      return x->integer == y->integer;
    case kCFKindBoolean:
      return x->boolean == y->boolean;
    case kCFKindDictionary:
      // Comparison ignores order. Each key of x is looked up in y with y's key equality, and the
      // values are compared with x's value equality.
      if (x->entries.size() != y->entries.size()) return false;
      for (auto& entry : x->entries) {
        bool found = false;
        const void* other = FindValue(y, entry.first, &found);
        if (!found || !ValuesEqual(x->valueCallBacks.equal, entry.second, other)) return false;
      }
      return true;
    case kCFKindArray:
      if (x->items.size() != y->items.size()) return false;
      // Arrays compare position by position with x's equal callback.
      for (size_t i = 0; i < x->items.size(); ++i)
        if (!ValuesEqual(x->arrayCallBacks.equal, x->items[i], y->items[i])) return false;
      return true;
    default:
      return false;
  }
}

CFHashCode CFHash(CFTypeRef ref) {
  if (!ref) return 0;
  const CFObject* object = CFObj(ref);
  switch (object->type) {
    case kCFKindString:
    case kCFKindURL:
      // Strings and URLs hash their text.
      return std::hash<std::string>()(object->text);
    case kCFKindNumber:
      return object->numberIsFloat ? std::hash<double>()(object->real) : std::hash<int64_t>()(object->integer);
    case kCFKindData:
      // Data hashes only its length, so equal data hashes equal but all data of one length
      // collides. Kinds not listed hash by address.
      return object->bytes.size();
    case kCFKindBoolean:
      return object->boolean ? 1 : 0;
    default:
      return reinterpret_cast<uintptr_t>(ref);
  }
}

// A new string object is returned; its caller owns it and must release it.
static CFStringRef MakeString(std::string text) {
  CFObject* object = new CFObject(kCFKindString);
  object->text = std::move(text);
  return object;
}

// The result is built recursively. Numbers use %.17g so a double prints with enough digits to
// round-trip. A dictionary key is described only if a copyDescription callback exists, else "?". A
// dictionary with key "a" mapped to the number 1 gives "{a = 1; }".
static std::string Describe(CFTypeRef ref) {
  if (!ref) return "(null)";
  const CFObject* object = CFObj(ref);
  char buffer[64];
  switch (object->type) {
    case kCFKindString:
    case kCFKindError:
      return object->text;
    case kCFKindURL:
      return "file://" + object->text;
    case kCFKindNumber:
      if (object->numberIsFloat)
        std::snprintf(buffer, sizeof buffer, "%.17g", object->real);
      else
        std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(object->integer));
      return buffer;
    case kCFKindBoolean:
      return object->boolean ? "true" : "false";
    case kCFKindData:
      std::snprintf(buffer, sizeof buffer, "<data, %zu bytes>", object->bytes.size());
      return buffer;
    case kCFKindDictionary: {
      std::string out = "{";
      for (auto& entry : object->entries) {
        out += object->keyCallBacks.copyDescription ? Describe(entry.first) : "?";
        out += " = ";
        if (object->valueCallBacks.copyDescription) {
          // The callback returns a new string, which is released once its text has been appended.
          CFStringRef text = object->valueCallBacks.copyDescription(entry.second);
          out += Describe(text);
          CFRelease(text);
        }
        out += "; ";
      }
      return out + "}";
    }
    case kCFKindArray: {
      std::string out = "(";
      for (const void* item : object->items) {
        if (object->arrayCallBacks.copyDescription) {
          CFStringRef text = object->arrayCallBacks.copyDescription(item);
          out += Describe(text);
          CFRelease(text);
        }
        out += ", ";
      }
      return out + ")";
    }
    case kCFKindBundle:
      return "bundle " + object->text;
    default:
      return "?";
  }
}

CFStringRef CFCopyDescription(CFTypeRef ref) { return MakeString(Describe(ref)); }

// ---------------------------------------------------------------------------------------------
// Strings

static CFIndex Utf16Length(const std::string& text) {
  // The result counts UTF-16 units from UTF-8 bytes: continuation bytes are skipped and four-byte
  // lead bytes count twice. For the bytes C3 A9 F0 9F 98 80, the result is 1 + 2 = 3.
  CFIndex units = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += (c >= 0xF0) ? 2 : 1;      // four-byte sequences are surrogate pairs
  }
  return units;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding) {
  if (!text) return nullptr;
  // The encoding is ignored; the bytes are stored as given and treated as UTF-8 elsewhere.
  return MakeString(text);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const uint8_t* bytes, CFIndex count, CFStringEncoding, Boolean) {
  // Null bytes are accepted only with count 0, which yields an empty string.
  if (!bytes && count > 0) return nullptr;
  if (count < 0) return nullptr;
  return MakeString(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count)));
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef text) {
  if (!CFIsKind(text, kCFKindString)) return nullptr;
  return MakeString(CFObj(text)->text);
}

CFIndex CFStringGetLength(CFStringRef text) {
  // The length is in UTF-16 units, not bytes; a non-string gives 0.
  return CFIsKind(text, kCFKindString) ? Utf16Length(CFObj(text)->text) : 0;
}

Boolean CFStringGetCString(CFStringRef text, char* buffer, CFIndex bufferSize, CFStringEncoding) {
  if (!buffer || bufferSize <= 0) return false;
  // The buffer is emptied first so every later failure leaves "" in it.
  buffer[0] = '\0';
  if (!CFIsKind(text, kCFKindString)) return false;
  const std::string& s = CFObj(text)->text;
  // The string plus its terminator must fit. "abc" needs a bufferSize of 4; with 3 the call fails
  // and the buffer holds "".
  if (static_cast<CFIndex>(s.size()) + 1 > bufferSize) return false;
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return true;
}

const char* CFStringGetCStringPtr(CFStringRef text, CFStringEncoding encoding) {
  if (!CFIsKind(text, kCFKindString)) return nullptr;
  const std::string& s = CFObj(text)->text;
  // For UTF-8 the stored text is returned directly. For other encodings a pointer is given only
  // when every byte is below 0x80. The pointer lives as long as the string object.
  if (encoding == kCFStringEncodingUTF8) return s.c_str();
  for (unsigned char c : s)
    if (c >= 0x80) return nullptr;
  return s.c_str();
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
  if (length < 0) return kCFNotFound;
  // Each UTF-16 unit takes at most three UTF-8 bytes, so a length of 10 gives 30; other encodings
  // are counted at one byte per unit.
  return encoding == kCFStringEncodingUTF8 ? length * 3 : length;
}

CFStringRef CFStringMakeConstant(const char* text) {
  // Kept for the life of the process (never destroyed, so the strings stay reachable at exit).
  static std::mutex* lock = new std::mutex;
  static std::map<std::string, CFObject*>* constants = new std::map<std::string, CFObject*>;
  std::lock_guard<std::mutex> guard(*lock);
  // Equal text always returns the same immortal object, so callers can compare these strings by
  // pointer and never release them.
  auto it = constants->find(text);
  if (it != constants->end()) return it->second;
  CFObject* object = new CFObject(kCFKindString);
  object->text = text;
  object->immortal = true;
  constants->emplace(text, object);
  return object;
}

// Formats one printf conversion taken from the argument list; returns false for one it does not know.
static bool FormatOne(const std::string& directive, char conversion, const std::string& length, va_list* args,
                      std::string* out) {
  // snprintf reports the full length even when it truncates, so the append below clamps to 511
  // bytes. A 600-character %s result keeps only its first 511 characters.
  char buffer[512];
  int n = -1;
  switch (conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
    case 'c':
      // The length modifier picks the va_arg type: ll or j read a long long, l, z or t read a
      // long, and anything else, including h and none, reads the promoted int.
      if (length == "ll" || length == "j")
        n = std::snprintf(buffer, sizeof buffer, directive.c_str(), va_arg(*args, long long));
      else if (length == "l" || length == "z" || length == "t")
        n = std::snprintf(buffer, sizeof buffer, directive.c_str(), va_arg(*args, long));
      else
        n = std::snprintf(buffer, sizeof buffer, directive.c_str(), va_arg(*args, int));
      break;
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'e':
    case 'E':
      // Float arguments arrive promoted to double, so one va_arg type serves every floating
      // conversion.
      n = std::snprintf(buffer, sizeof buffer, directive.c_str(), va_arg(*args, double));
      break;
    case 's':
      n = std::snprintf(buffer, sizeof buffer, directive.c_str(), va_arg(*args, const char*));
      break;
    case 'p':
      n = std::snprintf(buffer, sizeof buffer, directive.c_str(), va_arg(*args, void*));
      break;
    default:
      return false;
  }
  if (n < 0) return false;
  out->append(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
  return true;
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef, CFDictionaryRef, CFStringRef format, ...) {
  if (!CFIsKind(format, kCFKindString)) return nullptr;
  const std::string& f = CFObj(format)->text;
  std::string out;
  va_list args;
  va_start(args, format);
  // Literal characters are copied one at a time. A directive's flags, width and precision are
  // skipped but kept in the substring later handed to snprintf.
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') {
      out += f[i];
      continue;
    }
    size_t start = i++;
    if (i < f.size() && f[i] == '%') {
      out += '%';
      continue;
    }
    while (i < f.size() && std::strchr("-+ #0123456789.", f[i])) ++i;
    std::string length;
    while (i < f.size() && std::strchr("hlqjzt", f[i])) length += f[i++];
    // A directive cut off by the end of the format ends the output without consuming an argument.
    if (i >= f.size()) break;
    char conversion = f[i];
    // %@ reads one CF object argument and ignores any flags or width given before it.
    if (conversion == '@') {
      out += Describe(va_arg(args, CFTypeRef));
      continue;
    }
    // The directive runs from '%' through the conversion, so "%5.2f" is passed whole to snprintf.
    std::string directive = f.substr(start, i + 1 - start);
    // After an unknown conversion the argument type is unknown, and reading further arguments
    // would misalign them. The output built so far is kept and the rest of the format is dropped.
    if (!FormatOne(directive, conversion, length, &args, &out)) break;  // unknown conversion: stop safely
  }
  va_end(args);
  return MakeString(out);
}

// ---------------------------------------------------------------------------------------------
// Data

CFDataRef CFDataCreate(CFAllocatorRef, const uint8_t* bytes, CFIndex length) {
  // Null bytes are accepted only with length 0, which gives empty data.
  if (length < 0 || (!bytes && length > 0)) return nullptr;
  CFObject* object = new CFObject(kCFKindData);
  if (length > 0) object->bytes.assign(bytes, bytes + length);
  return object;
}

CFIndex CFDataGetLength(CFDataRef data) {
  return CFIsKind(data, kCFKindData) ? static_cast<CFIndex>(CFObj(data)->bytes.size()) : 0;
}

const uint8_t* CFDataGetBytePtr(CFDataRef data) {
  if (!CFIsKind(data, kCFKindData)) return nullptr;
  // This points into the object's vector, so it is valid while the object lives and may be null
  // for empty data.
  return CFObj(data)->bytes.data();
}

void CFDataGetBytes(CFDataRef data, CFRange range, uint8_t* buffer) {
  // A negative location, a non-positive length or a null buffer copies nothing and leaves the
  // buffer untouched.
  if (!CFIsKind(data, kCFKindData) || !buffer || range.location < 0 || range.length <= 0) return;
  const auto& bytes = CFObj(data)->bytes;
  if (static_cast<size_t>(range.location) >= bytes.size()) return;
  // The copy is clamped to the bytes that exist: location 8 and length 10 on 12 bytes copy 4
  // bytes.
  size_t n = std::min(bytes.size() - static_cast<size_t>(range.location), static_cast<size_t>(range.length));
  std::memcpy(buffer, bytes.data() + range.location, n);
}

// ---------------------------------------------------------------------------------------------
// Numbers

static bool IsFloatType(CFNumberType type) {
  return type == kCFNumberFloat32Type || type == kCFNumberFloat64Type || type == kCFNumberFloatType ||
         type == kCFNumberDoubleType;
}

// Integer types are widened into the int64 field and float types into the double field. numberType
// keeps the requested type, and an unknown type returns nullptr.
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* value) {
  if (!value) return nullptr;
  CFObject* object = new CFObject(kCFKindNumber);
  object->numberType = type;
  switch (type) {
    case kCFNumberSInt8Type: object->integer = *static_cast<const int8_t*>(value); break;
    case kCFNumberSInt16Type: object->integer = *static_cast<const int16_t*>(value); break;
    case kCFNumberSInt32Type: object->integer = *static_cast<const int32_t*>(value); break;
    case kCFNumberIntType: object->integer = *static_cast<const int*>(value); break;
    case kCFNumberSInt64Type: object->integer = *static_cast<const int64_t*>(value); break;
    case kCFNumberLongType: object->integer = *static_cast<const long*>(value); break;
    case kCFNumberFloat32Type:
    case kCFNumberFloatType: object->real = *static_cast<const float*>(value); break;
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType: object->real = *static_cast<const double*>(value); break;
    default:
      delete object;
      return nullptr;
  }
  object->numberIsFloat = IsFloatType(type);
  return object;
}

// A non-number yields type 0.
CFNumberType CFNumberGetType(CFNumberRef number) { return CFIsKind(number, kCFKindNumber) ? CFObj(number)->numberType : 0; }

Boolean CFNumberIsFloatType(CFNumberRef number) { return CFIsKind(number, kCFKindNumber) && CFObj(number)->numberIsFloat; }

// Integers in range are stored as they are and floats are truncated toward zero; a value outside the
// type's range is clamped to it and NaN stores 0, both reported as lossy. No conversion may overflow:
// the numbers come from saved state that the host hands over unchecked.
template <typename T>
static bool StoreInteger(const CFObject* n, void* out) {
  using Limits = std::numeric_limits<T>;
  T* result = static_cast<T*>(out);
  if (!n->numberIsFloat) {
    // An integer of 300 read as int8_t stores 127 and reports the read as lossy.
    if (n->integer > static_cast<int64_t>(Limits::max())) { *result = Limits::max(); return false; }
    if (n->integer < static_cast<int64_t>(Limits::min())) { *result = Limits::min(); return false; }
    *result = static_cast<T>(n->integer);
    return true;
  }
  const double real = n->real;
  if (std::isnan(real)) { *result = 0; return false; }
  const double bound = std::ldexp(1.0, Limits::digits);  // 2^31 for int32_t: every T lies in [-bound, bound)
  if (real >= bound) { *result = Limits::max(); return false; }
  if (real < -bound) { *result = Limits::min(); return false; }
  *result = static_cast<T>(real);
  // Truncation is reported as lossy: 2.5 read as int32_t stores 2, and 2.0 differs from 2.5. A
  // real of 2.0 reads back exactly.
  return static_cast<double>(*result) == real;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* value) {
  if (!CFIsKind(number, kCFKindNumber) || !value) return false;
  const CFObject* n = CFObj(number);
  // The conversion is chosen by the requested type, not the stored one, so any stored number can
  // be read as any supported type.
  switch (type) {
    case kCFNumberSInt8Type: return StoreInteger<int8_t>(n, value);
    case kCFNumberSInt16Type: return StoreInteger<int16_t>(n, value);
    case kCFNumberSInt32Type: return StoreInteger<int32_t>(n, value);
    case kCFNumberIntType: return StoreInteger<int>(n, value);
    case kCFNumberSInt64Type: return StoreInteger<int64_t>(n, value);
    case kCFNumberLongType: return StoreInteger<long>(n, value);
    case kCFNumberFloat32Type:
    case kCFNumberFloatType: {
      double v = n->numberIsFloat ? n->real : static_cast<double>(n->integer);
      constexpr double kMax = std::numeric_limits<float>::max();
      if (std::isfinite(v) && std::fabs(v) > kMax) {  // clamped: too large for a float
        *static_cast<float*>(value) = static_cast<float>(v > 0 ? kMax : -kMax);
        return false;
      }
      *static_cast<float*>(value) = static_cast<float>(v);
      // The read is exact only if the float converts back to the same double: 0.1 does not, while
      // 0.5 does. NaN and infinities pass through unchanged, and NaN counts as exact even though
      // it never compares equal.
      return static_cast<double>(static_cast<float>(v)) == v || std::isnan(v);
    }
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType: {
      // A stored integer of 2^53 + 1 becomes the double 2^53 and casts back differently, so it is
      // reported as lossy.
      double v = n->numberIsFloat ? n->real : static_cast<double>(n->integer);
      *static_cast<double*>(value) = v;
      // An integer near the top of int64_t rounds up to 2^63, which has no int64_t to compare with.
      return n->numberIsFloat || (v < std::ldexp(1.0, 63) && static_cast<int64_t>(v) == n->integer);
    }
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Booleans

static CFObject* MakeBoolean(bool value) {
  CFObject* object = new CFObject(kCFKindBoolean);
  object->boolean = value;
  // Both boolean constants are immortal singletons made during static initialisation, so retain
  // and release never touch them.
  object->immortal = true;
  return object;
}
const CFBooleanRef kCFBooleanTrue = MakeBoolean(true);
const CFBooleanRef kCFBooleanFalse = MakeBoolean(false);

// A non-boolean reads as false.
Boolean CFBooleanGetValue(CFBooleanRef value) { return CFIsKind(value, kCFKindBoolean) && CFObj(value)->boolean; }

// ---------------------------------------------------------------------------------------------
// Dictionaries and arrays

static const void* RetainType(CFAllocatorRef, const void* value) { return CFRetain(value); }
static void ReleaseType(CFAllocatorRef, const void* value) { CFRelease(value); }
static CFStringRef DescribeType(const void* value) { return CFCopyDescription(value); }
static Boolean EqualType(const void* a, const void* b) { return CFEqual(a, b); }
static CFHashCode HashType(const void* value) { return CFHash(value); }

// These callback sets make a collection retain, release, describe and compare its entries as CF
// objects. Only the key set supplies a hash.
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0, RetainType, ReleaseType, DescribeType, EqualType, HashType};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, RetainType, ReleaseType, DescribeType, EqualType};
const CFArrayCallBacks kCFTypeArrayCallBacks = {0, RetainType, ReleaseType, DescribeType, EqualType};

// Without callbacks, entries are stored as raw pointers: they are never retained or released and
// are compared by address. Capacity only reserves space.
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity, const CFDictionaryKeyCallBacks* keys,
                                                 const CFDictionaryValueCallBacks* values) {
  CFObject* object = new CFObject(kCFKindDictionary);
  if (keys) object->keyCallBacks = *keys;
  if (values) object->valueCallBacks = *values;
  if (capacity > 0) object->entries.reserve(static_cast<size_t>(capacity));
  return object;
}

// The search is linear and uses the key equal callback; the hash callback is never consulted. It
// returns -1 when the key is absent.
static long FindKey(const CFObject* dict, const void* key) {
  for (size_t i = 0; i < dict->entries.size(); ++i)
    if (ValuesEqual(dict->keyCallBacks.equal, dict->entries[i].first, key)) return static_cast<long>(i);
  return -1;
}

static const void* FindValue(const CFObject* dict, const void* key, bool* found) {
  long i = FindKey(dict, key);
  *found = i >= 0;
  return i >= 0 ? dict->entries[static_cast<size_t>(i)].second : nullptr;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary) {
  return CFIsKind(dictionary, kCFKindDictionary) ? static_cast<CFIndex>(CFObj(dictionary)->entries.size()) : 0;
}

const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key) {
  if (!CFIsKind(dictionary, kCFKindDictionary)) return nullptr;
  bool found = false;
  // A missing key and a key holding null both return nullptr; use CFDictionaryGetValueIfPresent to
  // tell them apart.
  return FindValue(CFObj(dictionary), key, &found);
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, const void* key, const void** value) {
  if (!CFIsKind(dictionary, kCFKindDictionary)) return false;
  bool found = false;
  const void* v = FindValue(CFObj(dictionary), key, &found);
  if (found && value) *value = v;
  return found;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key) {
  return CFIsKind(dictionary, kCFKindDictionary) && FindKey(CFObj(dictionary), key) >= 0;
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys, const void** values) {
  if (!CFIsKind(dictionary, kCFKindDictionary)) return;
  const auto& entries = CFObj(dictionary)->entries;
  // The caller's arrays must hold CFDictionaryGetCount entries; they are filled in insertion
  // order.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (keys) keys[i] = entries[i].first;
    if (values) values[i] = entries[i].second;
  }
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value) {
  if (!CFIsKind(dictionary, kCFKindDictionary)) return;
  CFObject* dict = dictionary;
  // The new value is retained before the old one is released. Setting the same object again
  // therefore never drops it to zero in between.
  if (dict->valueCallBacks.retain) value = dict->valueCallBacks.retain(nullptr, value);
  long i = FindKey(dict, key);
  if (i >= 0) {
    const void* old = dict->entries[static_cast<size_t>(i)].second;
    // On replacement the existing key object stays and the passed key is not retained.
    dict->entries[static_cast<size_t>(i)].second = value;
    if (dict->valueCallBacks.release) dict->valueCallBacks.release(nullptr, old);
    return;
  }
  // A new key is retained and appended, so iteration follows insertion order.
  if (dict->keyCallBacks.retain) key = dict->keyCallBacks.retain(nullptr, key);
  dict->entries.emplace_back(key, value);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key) {
  if (!CFIsKind(dictionary, kCFKindDictionary)) return;
  CFObject* dict = dictionary;
  long i = FindKey(dict, key);
  if (i < 0) return;
  // The entry is copied and erased before its release callbacks run, so the dictionary no longer
  // holds it when they are called.
  auto entry = dict->entries[static_cast<size_t>(i)];
  dict->entries.erase(dict->entries.begin() + i);
  if (dict->keyCallBacks.release) dict->keyCallBacks.release(nullptr, entry.first);
  if (dict->valueCallBacks.release) dict->valueCallBacks.release(nullptr, entry.second);
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex capacity, const CFArrayCallBacks* callBacks) {
  CFObject* object = new CFObject(kCFKindArray);
  if (callBacks) object->arrayCallBacks = *callBacks;
  if (capacity > 0) object->items.reserve(static_cast<size_t>(capacity));
  return object;
}

CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex count, const CFArrayCallBacks* callBacks) {
  if (count < 0 || (!values && count > 0)) return nullptr;
  CFMutableArrayRef array = CFArrayCreateMutable(allocator, count, callBacks);
  // Each value goes through CFArrayAppendValue, so it is retained by the given callbacks just as a
  // later append would be.
  for (CFIndex i = 0; i < count; ++i) CFArrayAppendValue(array, values[i]);
  return array;
}

CFIndex CFArrayGetCount(CFArrayRef array) {
  return CFIsKind(array, kCFKindArray) ? static_cast<CFIndex>(CFObj(array)->items.size()) : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
  // An out-of-range index returns nullptr, the same as a stored null item.
  if (!CFIsKind(array, kCFKindArray) || index < 0 || index >= CFArrayGetCount(array)) return nullptr;
  return CFObj(array)->items[static_cast<size_t>(index)];
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value) {
  if (!CFIsKind(array, kCFKindArray)) return;
  // The value is retained only if the array has a retain callback, matching the release done in
  // DestroyObject.
  if (array->arrayCallBacks.retain) value = array->arrayCallBacks.retain(nullptr, value);
  array->items.push_back(value);
}

// ---------------------------------------------------------------------------------------------
// Errors

CFErrorRef CFErrorMake(const std::string& description) {
  // The error holds only its description text, so two errors compare equal when their text
  // matches.
  CFObject* object = new CFObject(kCFKindError);
  object->text = description;
  return object;
}

CFStringRef CFErrorCopyDescription(CFErrorRef error) {
  // A fresh copy of the text is returned, which the caller must release.
  return CFIsKind(error, kCFKindError) ? MakeString(error->text) : nullptr;
}
