// An .aupreset file of any content, read through the property-list stand-in and handed to the
// plug-in's state restore through the Audio Unit dispatcher, as a host does when the user opens a
// preset.
#include <memory>

#include "AUTestPlug.h"
#include "CraftedPlist.h"
#include "FuzzSupport.h"

namespace {

std::unique_ptr<testhost::AUTestHost>& Host() {
  static std::unique_ptr<testhost::AUTestHost> host;
  return host;
}

void OpenHost() {
  Component component = testhost::AUTestHost::Register(&autest::TestEntry, autest::TestDescription(), "Fuzz: Test Editor");
  Host() = std::make_unique<testhost::AUTestHost>(component);
  Host()->Initialize();
}

// A saved state of the test plug-in, in both forms the property-list stand-in writes, and the
// crafted lists that once ended the host.
fuzzsupport::Seeds PresetSeeds() {
  OpenHost();
  CFPropertyListRef state = nullptr;
  Host()->GetClassInfo(&state);
  fuzzsupport::Seeds seeds = {testsupport::PlistWithZeroInValue(), testsupport::PlistWithZeroInKey()};
  for (CFPropertyListFormat format : {kCFPropertyListXMLFormat_v1_0, kCFPropertyListBinaryFormat_v1_0}) {
    CFDataRef data = CFPropertyListCreateData(kCFAllocatorDefault, state, format, 0, nullptr);
    seeds.emplace_back(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), CFDataGetLength(data));
    CFRelease(data);
  }
  CFRelease(state);
  Host().reset();
  return seeds;
}

}  // namespace

RAVAZED_FUZZ_SEEDS_AND_INIT(PresetSeeds, OpenHost)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFDataRef bytes = CFDataCreate(kCFAllocatorDefault, data, static_cast<CFIndex>(size));
  CFPropertyListRef state = CFPropertyListCreateWithData(kCFAllocatorDefault, bytes, 0, nullptr, nullptr);
  CFRelease(bytes);
  if (!state) return 0;
  Host()->SetClassInfo(state);
  // What was read goes out again as the host would save it.
  CFDataRef again = CFPropertyListCreateData(kCFAllocatorDefault, state, kCFPropertyListBinaryFormat_v1_0, 0, nullptr);
  if (again) CFRelease(again);
  CFRelease(state);
  return 0;
}
