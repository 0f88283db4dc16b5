/*
 * Checks the CoreFoundation functions the program relies on. It covers reference counting in
 * dictionaries, string copying and formatting, and number conversion that clamps and reports any
 * loss. It also covers property lists written and read in XML and binary form, refusal of lists
 * that cannot be written or read, and bundles found by identifier. Every object a test creates is
 * released, so the retain counts the tests assert are exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "CoreFoundation.h"
#include "CraftedPlist.h"

namespace {

// Yields "<null>" when no direct UTF-8 pointer is available, so a failed comparison prints a
// marker instead of dereferencing null.
std::string Text(CFStringRef s) {
  const char* p = CFStringGetCStringPtr(s, kCFStringEncodingUTF8);
  return p ? p : "<null>";
}

// The CFType callbacks make the dictionary retain its keys and values and match keys by equal
// content rather than by identity.
CFMutableDictionaryRef NewDict() {
  return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

// The dictionary retains the number, so releasing it here leaves the dictionary as its only owner.
void PutInt(CFMutableDictionaryRef d, const char* key, int32_t v) {
  CFNumberRef n = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &v);
  CFDictionarySetValue(d, CFStringMakeConstant(key), n);
  CFRelease(n);
}

TEST(CoreFoundation, DictionaryRetainsKeysAndValuesAndReplacesInPlace) {
  CFMutableDictionaryRef d = NewDict();
  CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, "name", kCFStringEncodingUTF8);
  CFStringRef v1 = CFStringCreateWithCString(kCFAllocatorDefault, "one", kCFStringEncodingUTF8);
  CFStringRef v2 = CFStringCreateWithCString(kCFAllocatorDefault, "two", kCFStringEncodingUTF8);
  CFDictionarySetValue(d, key, v1);
  // Count 1 from creation plus 1 held by the dictionary.
  EXPECT_EQ(CFGetRetainCount(key), 2);
  EXPECT_EQ(CFGetRetainCount(v1), 2);
  // A different key object with equal text finds and replaces the entry.
  CFDictionarySetValue(d, CFSTR("name"), v2);
  EXPECT_EQ(CFDictionaryGetCount(d), 1);
  // The replaced value was released by the dictionary, bringing v1 back to its own single
  // reference.
  EXPECT_EQ(CFGetRetainCount(v1), 1);
  EXPECT_EQ(Text(static_cast<CFStringRef>(CFDictionaryGetValue(d, CFSTR("name")))), "two");
  EXPECT_EQ(CFDictionaryGetValue(d, CFSTR("missing")), nullptr);
  CFRelease(d);
  // Releasing the dictionary drops the original key object, so the dictionary kept that object
  // rather than the CFSTR key used for the replacement.
  EXPECT_EQ(CFGetRetainCount(key), 1);
  EXPECT_EQ(CFGetRetainCount(v2), 1);
  CFRelease(key);
  CFRelease(v1);
  CFRelease(v2);
}

TEST(CoreFoundation, StringCopyRefusesSmallBufferAndFormatsObjects) {
  CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, "preset", kCFStringEncodingUTF8);
  // "preset" needs 7 bytes with its terminator, so 6 must be refused, and the buffer is left
  // holding an empty string.
  char small[6] = "xxxxx";
  EXPECT_FALSE(CFStringGetCString(s, small, sizeof small, kCFStringEncodingUTF8));
  EXPECT_STREQ(small, "");
  char fits[7];
  EXPECT_TRUE(CFStringGetCString(s, fits, sizeof fits, kCFStringEncodingUTF8));
  EXPECT_STREQ(fits, "preset");

  // %@ inserts the object's own text, and %% gives a single percent sign.
  CFStringRef f = CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("n = %d, %s, name = %@, %%"), -7, "x", s);
  EXPECT_EQ(Text(f), "n = -7, x, name = preset, %");
  CFRelease(f);
  CFRelease(s);

  CFStringRef utf = CFStringCreateWithCString(kCFAllocatorDefault, "\xC3\xA9t\xC3\xA9", kCFStringEncodingUTF8);  // "été"
  EXPECT_EQ(CFStringGetLength(utf), 3);
  // Five bytes of UTF-8 plus a terminator make 6, which the maximum-size estimate must cover.
  EXPECT_GE(CFStringGetMaximumSizeForEncoding(CFStringGetLength(utf), kCFStringEncodingUTF8) + 1, 6);
  CFRelease(utf);
}

TEST(CoreFoundation, NumbersConvertAndReportLoss) {
  int64_t big = int64_t(1) << 40;
  CFNumberRef n = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &big);
  int32_t small = 0;
  // 2^40 is above INT32_MAX, so the conversion reports loss.
  EXPECT_FALSE(CFNumberGetValue(n, kCFNumberSInt32Type, &small));
  double d = 0;
  EXPECT_TRUE(CFNumberGetValue(n, kCFNumberFloat64Type, &d));
  EXPECT_EQ(d, double(big));
  CFRelease(n);
}

// Saved state from a host can hold any double: every one converts without overflow, is clamped into
// the integer's range and reports the loss.
TEST(CoreFoundation, FloatsOutOfAnIntegersRangeAreClampedAndReportedLossy) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double in;
    int32_t expected;
    bool exact;
  };
  const Case cases[] = {
      {42.0, 42, true},
      {-2.5, -2, false},
      {2147483647.0, INT32_MAX, true},
      {2147483648.0, INT32_MAX, false},
      {-2147483648.0, INT32_MIN, true},
      {-2147483649.0, INT32_MIN, false},
      {1e300, INT32_MAX, false},
      {-1e300, INT32_MIN, false},
      {inf, INT32_MAX, false},
      {-inf, INT32_MIN, false},
      {std::nan(""), 0, false},
  };
  for (const Case& c : cases) {
    CFNumberRef n = CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &c.in);
    // Starting at 7 proves that a value is written even when the conversion reports loss; for NaN
    // that value is 0.
    int32_t out = 7;
    EXPECT_EQ(bool(CFNumberGetValue(n, kCFNumberSInt32Type, &out)), c.exact) << c.in;
    EXPECT_EQ(out, c.expected) << c.in;
    CFRelease(n);
  }

  // The widest types too: 2^63 does not fit an int64_t, and a float has a largest value.
  const double twoTo63 = 9223372036854775808.0;
  CFNumberRef n = CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &twoTo63);
  int64_t wide = 0;
  // 2^63 is one above INT64_MAX, so it is clamped and reported lossy.
  EXPECT_FALSE(CFNumberGetValue(n, kCFNumberSInt64Type, &wide));
  EXPECT_EQ(wide, INT64_MAX);
  float narrow = 0;
  // A power of two is exact in a float, so this conversion reports no loss.
  EXPECT_TRUE(CFNumberGetValue(n, kCFNumberFloat32Type, &narrow));
  CFRelease(n);
  const double huge = -1e300;
  n = CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &huge);
  // -1e300 lies below the float range and is clamped to the most negative finite float.
  EXPECT_FALSE(CFNumberGetValue(n, kCFNumberFloat32Type, &narrow));
  EXPECT_EQ(narrow, -std::numeric_limits<float>::max());
  CFRelease(n);

  // An integer at the top of int64_t rounds to 2^63 as a double: lossy, not undefined.
  const int64_t top = INT64_MAX;
  n = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &top);
  double d = 0;
  // INT64_MAX rounds up to 2^63 as a double, so the result differs and loss is reported.
  EXPECT_FALSE(CFNumberGetValue(n, kCFNumberFloat64Type, &d));
  int8_t tiny = 0;
  // Clamped to 127, the top of int8_t.
  EXPECT_FALSE(CFNumberGetValue(n, kCFNumberSInt8Type, &tiny));
  EXPECT_EQ(tiny, INT8_MAX);
  CFRelease(n);
}

TEST(CoreFoundation, PropertyListRoundTripsThroughXmlAndBinary) {
  CFMutableDictionaryRef d = NewDict();
  PutInt(d, "version", 0x1050E);
  PutInt(d, "negative", -10851);
  const uint8_t bytes[] = {0, 1, 2, 0xFF, 0x80};
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, bytes, sizeof bytes);
  CFDictionarySetValue(d, CFSTR("data"), data);
  CFRelease(data);
  // The & and < must be escaped in XML for the string to survive the round trip.
  CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, "A & <b>", kCFStringEncodingUTF8);
  CFDictionarySetValue(d, CFSTR("name"), name);
  CFRelease(name);
  // Text outside ASCII, a surrogate pair included, in a key and in a value.
  CFStringRef piano = CFStringCreateWithCString(kCFAllocatorDefault, "Fl\xC3\xBCgel \xF0\x9F\x8E\xB9", kCFStringEncodingUTF8);
  CFDictionarySetValue(d, CFSTR("Gr\xC3\xB6\xC3\x9F" "e \xF0\x9F\x8E\xB9"), piano);
  CFRelease(piano);
  CFDictionarySetValue(d, CFSTR("flag"), kCFBooleanTrue);

  // The same dictionary is written in each format and read back. The detected format, deep
  // equality and the negative integer are checked for each.
  for (CFPropertyListFormat format : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
    CFDataRef out = CFPropertyListCreateData(kCFAllocatorDefault, d, format, 0, nullptr);
    ASSERT_NE(out, nullptr);
    if (format == kCFPropertyListXMLFormat_v1_0) {
      std::string xml(reinterpret_cast<const char*>(CFDataGetBytePtr(out)), CFDataGetLength(out));
      EXPECT_NE(xml.find("<key>negative</key>"), std::string::npos);
      EXPECT_NE(xml.find("<plist"), std::string::npos);
    }
    // Receives the format the reader detected in the bytes.
    CFPropertyListFormat seen = 0;
    CFPropertyListRef back = CFPropertyListCreateWithData(kCFAllocatorDefault, out, 0, &seen, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(seen, format);
    EXPECT_TRUE(CFEqual(back, d));
    int32_t neg = 0;
    EXPECT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(back), CFSTR("negative"))),
                                 kCFNumberSInt32Type, &neg));
    EXPECT_EQ(neg, -10851);
    CFRelease(back);
    CFRelease(out);
  }
  CFRelease(d);
}

TEST(CoreFoundation, PropertyListRefusesWhatItCannotHoldOrRead) {
  CFMutableDictionaryRef d = NewDict();
  CFStringRef path = CFStringCreateWithCString(kCFAllocatorDefault, "/tmp", kCFStringEncodingUTF8);
  CFURLRef url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, path, kCFURLPOSIXPathStyle, true);
  // A URL is not a property-list type, so writing the dictionary must fail with an error.
  CFDictionarySetValue(d, CFSTR("url"), url);
  CFErrorRef error = nullptr;
  EXPECT_EQ(CFPropertyListCreateData(kCFAllocatorDefault, d, kCFPropertyListXMLFormat_v1_0, 0, &error), nullptr);
  ASSERT_NE(error, nullptr);
  CFRelease(error);

  // An unclosed dict, which the reader must refuse with an error instead of returning a partial
  // list.
  const char junk[] = "<plist><dict><key>a</key>";
  CFDataRef bad = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const uint8_t*>(junk), std::strlen(junk));
  EXPECT_EQ(CFPropertyListCreateWithData(kCFAllocatorDefault, bad, 0, nullptr, &error), nullptr);
  ASSERT_NE(error, nullptr);
  CFRelease(error);
  CFRelease(bad);
  CFRelease(url);
  CFRelease(path);
  CFRelease(d);
}

// A string or key with a zero inside made the property-list library assert and end the process.
// Such a list is refused with a reason, whichever form it comes in.
TEST(CoreFoundation, PropertyListWithAZeroInsideAStringOrKeyIsRefused) {
  const std::string xmlWithZero =
      std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>name</key><string>Pad") + '\0' +
      "x</string></dict></plist>";
  struct Case {
    const char* what;
    std::string bytes;
  };
  for (const Case& c : {Case{"binary, zero in a value", testsupport::PlistWithZeroInValue()},
                        Case{"binary, zero in a key", testsupport::PlistWithZeroInKey()},
                        Case{"XML, zero in a value", xmlWithZero}}) {
    SCOPED_TRACE(c.what);
    CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    CFErrorRef error = nullptr;
    EXPECT_EQ(CFPropertyListCreateWithData(kCFAllocatorDefault, data, 0, nullptr, &error), nullptr);
    ASSERT_NE(error, nullptr);
    CFStringRef why = CFErrorCopyDescription(error);
    // The error's description must name the zero byte as the reason.
    EXPECT_NE(Text(why).find("zero byte"), std::string::npos) << Text(why);
    CFRelease(why);
    CFRelease(error);
    CFRelease(data);
  }
  // The same builder without the zero gives a list that is read.
  const std::string good = testsupport::BinaryPlistOfStrings({{"name", "Pad"}});
  CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const uint8_t*>(good.data()), good.size());
  CFPropertyListRef list = CFPropertyListCreateWithData(kCFAllocatorDefault, data, 0, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Text(static_cast<CFStringRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(list), CFSTR("name")))), "Pad");
  CFRelease(list);
  CFRelease(data);
}

TEST(CoreFoundation, BundlesAreFoundByIdentifier) {
  CFBundleRegister("com.example.bundle", "/opt/example.component");
  CFBundleRef b = CFBundleGetBundleWithIdentifier(CFSTR("com.example.bundle"));
  ASSERT_NE(b, nullptr);
  CFURLRef url = CFBundleCopyBundleURL(b);
  CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
  EXPECT_EQ(Text(path), "/opt/example.component");
  CFRelease(path);
  CFRelease(url);
  EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("com.example.other")), nullptr);
  // The main bundle reports whatever identifier was set; clearing it with nullptr makes
  // CFBundleGetMainBundle return null.
  CFBundleSetMainBundleIdentifier("com.example.host");
  EXPECT_EQ(Text(CFBundleGetIdentifier(CFBundleGetMainBundle())), "com.example.host");
  CFBundleSetMainBundleIdentifier(nullptr);
  EXPECT_EQ(CFBundleGetMainBundle(), nullptr);
}

}  // namespace
