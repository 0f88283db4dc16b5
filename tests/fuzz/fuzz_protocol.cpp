// The device-protocol recognisers and the name and checksum functions, with messages and indices
// from outside: an incoming SysEx message of any size, a name index and checksum range of any value.
#include <cstring>

#include "FuzzSupport.h"
#include "MIDIMessageSenderProtocol.h"

namespace {

fuzzsupport::Seeds ProtocolSeeds() {
  using namespace VirusProtocol;
  // One message each of a single, TI single, multi and global dump, a parameter change and a
  // single request, so every recogniser gets a matching seed.
  std::vector<SysExBytes> messages = {singleDump(0, 0, 3, nullptr), singleDumpTI(1, 0, 0, nullptr),
                                      multiDump(0, 0, 0, nullptr),  globalDump(2, nullptr),
                                      parameterChange(0, kPageMulti, 1, kParamProgramChanged, 5),
                                      singleRequest(0, 1, 2)};
  fuzzsupport::Seeds seeds;
  for (const SysExBytes& m : messages) {
    // Eight bytes of indices, then the message.
    std::string seed(8, '\0');
    // Seed layout: bytes 0–3 hold the name index and bytes 4–7 hold the last checksum index. A
    // 100-byte message gets last = 97.
    const int32_t nameIndex = kSingleNameIndex, last = static_cast<int32_t>(m.size()) - 3;
    std::memcpy(&seed[0], &nameIndex, 4);
    std::memcpy(&seed[4], &last, 4);
    seeds.push_back(seed + std::string(m.begin(), m.end()));
  }
  return seeds;
}

}  // namespace

RAVAZED_FUZZ_SEEDS(ProtocolSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace VirusProtocol;
  // Inputs too short for the eight index bytes are skipped.
  if (size < 8) return 0;
  int32_t index = 0, last = 0;
  std::memcpy(&index, data, 4);
  std::memcpy(&last, data + 4, 4);
  SysExBytes m(data + 8, data + size);
  // An empty message gives a null pointer with n = 0, so every function is also called with no
  // data.
  const unsigned char* p = m.empty() ? nullptr : m.data();
  const int n = static_cast<int>(m.size());

  isDump(n);
  isEditBufferSingleDump(p, n);
  isEditBufferMultiDump(p, n);
  isGlobalDump(p, n);
  completesSingleCapture(n);
  completesMultiCapture(n);
  // The mask keeps the device ID between 0 and 15.
  dumpChangesDeviceId(p, n, index & 0x0F);
  ParameterChange pc;
  // Only a successfully parsed change is passed to the checks that take one. The part numbers come
  // from index & 7, so they range from 0 to 7.
  if (parseParameterChange(p, n, pc)) {
    isProgramChangeNotification(pc);
    isPartSelect(pc, index & 7);
    isIgnoredTIStatus(pc, index & 7);
  }
  const std::string name = readName(p, n, index);
  // readName must return either nothing or exactly kNameLength characters.
  if (!name.empty() && name.size() != static_cast<size_t>(kNameLength)) fuzzsupport::Finding("a name of the wrong length");
  checksumOver(p, n, index, last);
  calculateCheckSum(m);
  SysExBytes copy = m;
  // The copy keeps m unchanged for the size check. An empty name is replaced by "Fuzz" so that
  // writeName always gets text.
  writeName(copy, index, name.empty() ? "Fuzz" : name);
  if (copy.size() != m.size()) fuzzsupport::Finding("writeName changed the message's size");
  writeChecksums(copy);
  // The upper bits of both indices, shifted down by 8, supply the other two arguments.
  readdressDump(copy, index, last, index >> 8, last >> 8);
  limitDataBytes(copy);
  return 0;
}
