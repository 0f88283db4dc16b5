// Property lists, written and read by libplist.
#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CFObject.h"

namespace {

// Builds the libplist tree of an object; null (with a reason) for what a property list cannot hold.
plist_t ToNode(CFTypeRef ref, std::string* why, int depth) {
  if (!ref) {
    *why = "a property list cannot hold a null value";
    return nullptr;
  }
  if (depth > 512) {
    *why = "property list nested too deeply";
    return nullptr;
  }
  const CFObject* object = CFObj(ref);
  switch (object->type) {
    case kCFKindString:
      return plist_new_string(object->text.c_str());
    case kCFKindData:
      return plist_new_data(reinterpret_cast<const char*>(object->bytes.data()), object->bytes.size());
    case kCFKindNumber:
      if (object->numberIsFloat) return plist_new_real(object->real);
      return plist_new_uint(static_cast<uint64_t>(object->integer));  // read back as signed
    case kCFKindBoolean:
      return plist_new_bool(object->boolean ? 1 : 0);
    case kCFKindDictionary: {
      plist_t dict = plist_new_dict();
      for (auto& entry : object->entries) {
        if (!CFIsKind(entry.first, kCFKindString)) {
          *why = "property-list dictionary keys must be strings";
          plist_free(dict);
          return nullptr;
        }
        plist_t value = ToNode(entry.second, why, depth + 1);
        if (!value) {
          plist_free(dict);
          return nullptr;
        }
        plist_dict_set_item(dict, CFObj(entry.first)->text.c_str(), value);
      }
      return dict;
    }
    case kCFKindArray: {
      plist_t array = plist_new_array();
      for (const void* item : object->items) {
        plist_t value = ToNode(item, why, depth + 1);
        if (!value) {
          plist_free(array);
          return nullptr;
        }
        plist_array_append_item(array, value);
      }
      return array;
    }
    default:
      *why = "object type cannot be stored in a property list";
      return nullptr;
  }
}

// libplist keeps each string and key with its stored length, but its copying getters assert that
// the length equals strlen() of the text and so end the whole process on a string with a zero byte
// inside, which a crafted binary or XML list can hold. Strings and keys are therefore read with their
// stored lengths only, and such a list is refused.
const char* const kZeroInString = "property list holds a string or key with a zero byte inside";

// Appends the code point as UTF-8.
void AppendUTF8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The text of a key node with its stored length. libplist offers no length-aware getter for keys,
// so the key node is written out on its own as a one-object binary list, whose string object
// (ASCII or UTF-16) carries the stored length, and read back from there. The node is written where
// it is: a copy would be made with strdup() and so be shorter than its stored length. False (with
// the reason) for a key with a zero inside or one that cannot be read.
bool KeyText(plist_t key, std::string* text, std::string* why) {
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(key, &bytes, &length);
  std::string bin = bytes ? std::string(bytes, length) : std::string();
  std::free(bytes);
  auto at = [&bin](size_t i) { return static_cast<uint8_t>(bin[i]); };
  size_t pos = 8;  // after "bplist00": the only object
  if (bin.size() < pos + 1 + 32) {
    *why = "property-list key could not be read";
    return false;
  }
  const uint8_t marker = at(pos++);
  uint64_t count = marker & 0x0F;
  if (count == 0x0F) {  // the count follows as an integer object of 1, 2, 4 or 8 bytes
    const size_t size = size_t(1) << (at(pos) & 0x03);
    if ((at(pos) & 0xF0) != 0x10 || pos + 1 + size > bin.size()) {
      *why = "property-list key could not be read";
      return false;
    }
    count = 0;
    for (size_t i = 0; i < size; ++i) count = (count << 8) | at(pos + 1 + i);
    pos += 1 + size;
  }
  const bool utf16 = (marker & 0xF0) == 0x60;
  if (((marker & 0xF0) != 0x50 && !utf16) || count > bin.size() || pos + count * (utf16 ? 2 : 1) > bin.size()) {
    *why = "property-list key could not be read";
    return false;
  }
  text->clear();
  for (uint64_t i = 0; i < count; ++i) {
    uint32_t c = utf16 ? (uint32_t(at(pos + 2 * i)) << 8 | at(pos + 2 * i + 1)) : at(pos + i);
    if (c == 0) {
      *why = kZeroInString;
      return false;
    }
    if (utf16 && c >= 0xD800 && c < 0xDC00 && i + 1 < count) {  // a surrogate pair
      const uint32_t low = uint32_t(at(pos + 2 * i + 2)) << 8 | at(pos + 2 * i + 3);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    AppendUTF8(c, text);
  }
  return true;
}

CFTypeRef FromNode(plist_t node, std::string* why, int depth) {
  if (depth > 512) {
    *why = "property list nested too deeply";
    return nullptr;
  }
  switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
      uint64_t length = 0;
      const char* text = plist_get_string_ptr(node, &length);
      if (text && std::memchr(text, 0, length)) {
        *why = kZeroInString;
        return nullptr;
      }
      return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const uint8_t*>(text ? text : ""),
                                     text ? static_cast<CFIndex>(length) : 0, kCFStringEncodingUTF8, false);
    }
    case PLIST_KEY: {
      std::string text;
      if (!KeyText(node, &text, why)) return nullptr;
      return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const uint8_t*>(text.data()),
                                     static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
    }
    case PLIST_DATA: {
      uint64_t length = 0;
      const char* bytes = plist_get_data_ptr(node, &length);
      return CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const uint8_t*>(bytes), bytes ? static_cast<CFIndex>(length) : 0);
    }
    case PLIST_UINT: {
      uint64_t raw = 0;
      plist_get_uint_val(node, &raw);
      int64_t value = static_cast<int64_t>(raw);
      return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value);
    }
    case PLIST_REAL: {
      double value = 0.0;
      plist_get_real_val(node, &value);
      return CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat64Type, &value);
    }
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return value ? kCFBooleanTrue : kCFBooleanFalse;
    }
    case PLIST_DICT: {
      CFMutableDictionaryRef dict =
          CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      for (;;) {
        plist_t value = nullptr;
        plist_dict_next_item(node, it, nullptr, &value);  // the key is read by its node, below
        if (!value) break;
        plist_t keyNode = plist_dict_item_get_key(value);
        CFTypeRef k = keyNode ? FromNode(keyNode, why, depth + 1) : nullptr;
        CFTypeRef v = k ? FromNode(value, why, depth + 1) : nullptr;
        if (!v) {
          if (!keyNode) *why = "property-list dictionary entry without a key";
          if (k) CFRelease(k);
          std::free(it);
          CFRelease(dict);
          return nullptr;
        }
        CFDictionarySetValue(dict, k, v);
        CFRelease(k);
        CFRelease(v);
      }
      std::free(it);
      return dict;
    }
    case PLIST_ARRAY: {
      CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
      uint32_t n = plist_array_get_size(node);
      for (uint32_t i = 0; i < n; ++i) {
        CFTypeRef v = FromNode(plist_array_get_item(node, i), why, depth + 1);
        if (!v) {
          CFRelease(array);
          return nullptr;
        }
        CFArrayAppendValue(array, v);
        CFRelease(v);
      }
      return array;
    }
    default:
      *why = "property list holds a value type this platform does not read (date or uid)";
      return nullptr;
  }
}

void SetError(CFErrorRef* error, const std::string& why) {
  if (error) *error = CFErrorMake(why);
}

}  // namespace

CFDataRef CFPropertyListCreateData(CFAllocatorRef, CFPropertyListRef list, CFPropertyListFormat format, CFOptionFlags,
                                   CFErrorRef* error) {
  if (error) *error = nullptr;
  if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0) {
    SetError(error, "unsupported property-list format");
    return nullptr;
  }
  std::string why;
  plist_t root = ToNode(list, &why, 0);
  if (!root) {
    SetError(error, why);
    return nullptr;
  }
  char* bytes = nullptr;
  uint32_t length = 0;
  if (format == kCFPropertyListXMLFormat_v1_0)
    plist_to_xml(root, &bytes, &length);
  else
    plist_to_bin(root, &bytes, &length);
  plist_free(root);
  if (!bytes) {
    SetError(error, "property list could not be serialised");
    return nullptr;
  }
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const uint8_t*>(bytes), length);
  std::free(bytes);
  return data;
}

CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data, CFOptionFlags, CFPropertyListFormat* format,
                                               CFErrorRef* error) {
  if (error) *error = nullptr;
  CFIndex length = CFDataGetLength(data);
  if (!CFIsKind(data, kCFKindData) || length <= 0 || length > static_cast<CFIndex>(UINT32_MAX)) {
    SetError(error, "no property-list data");
    return nullptr;
  }
  const char* bytes = reinterpret_cast<const char*>(CFDataGetBytePtr(data));
  bool binary = plist_is_binary(bytes, static_cast<uint32_t>(length)) != 0;
  plist_t root = nullptr;
  if (binary)
    plist_from_bin(bytes, static_cast<uint32_t>(length), &root);
  else
    plist_from_xml(bytes, static_cast<uint32_t>(length), &root);
  if (!root) {
    SetError(error, "data is not a property list");
    return nullptr;
  }
  std::string why;
  CFTypeRef list = FromNode(root, &why, 0);
  plist_free(root);
  if (!list) {
    SetError(error, why);
    return nullptr;
  }
  if (format) *format = binary ? kCFPropertyListBinaryFormat_v1_0 : kCFPropertyListXMLFormat_v1_0;
  return list;
}
