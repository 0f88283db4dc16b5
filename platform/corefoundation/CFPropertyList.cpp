// Property lists, written and read by libplist.
#include <plist/plist.h>

#include <cstdlib>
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

CFTypeRef FromNode(plist_t node, std::string* why, int depth) {
  if (depth > 512) {
    *why = "property list nested too deeply";
    return nullptr;
  }
  switch (plist_get_node_type(node)) {
    case PLIST_STRING:
    case PLIST_KEY: {
      char* text = nullptr;
      if (plist_get_node_type(node) == PLIST_STRING)
        plist_get_string_val(node, &text);
      else
        plist_get_key_val(node, &text);
      CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, text ? text : "", kCFStringEncodingUTF8);
      std::free(text);
      return s;
    }
    case PLIST_DATA: {
      char* bytes = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &bytes, &length);
      CFDataRef d = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const uint8_t*>(bytes), bytes ? static_cast<CFIndex>(length) : 0);
      std::free(bytes);
      return d;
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
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, it, &key, &value);
        if (!value) {
          std::free(key);
          break;
        }
        CFTypeRef v = FromNode(value, why, depth + 1);
        if (!v) {
          std::free(key);
          std::free(it);
          CFRelease(dict);
          return nullptr;
        }
        CFStringRef k = CFStringCreateWithCString(kCFAllocatorDefault, key ? key : "", kCFStringEncodingUTF8);
        CFDictionarySetValue(dict, k, v);
        CFRelease(k);
        CFRelease(v);
        std::free(key);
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
