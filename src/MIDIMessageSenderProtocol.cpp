/*
 * Builds and reads the synthesizer's SysEx messages: requests, parameter changes, framed dumps
 * with their checksums, names, and tests that sort incoming messages. The model rules choose the
 * TI or the classic variant of sizes, part counts and parameter pages. Each builder starts from
 * header() and passes each value through dataByte, which clamps it into 0..127. Dump builders call
 * writeChecksums only after every other byte is in place, because the sums cover those bytes.
 * readdressDump retargets an existing dump the same way: it rewrites the address bytes, caps the
 * data and then recomputes the sums.
 */
#include "MIDIMessageSenderProtocol.h"

#include <algorithm>
#include <climits>

// Sums from the device ID byte through the third-last byte. For a dump of n bytes, the checksum
// stored at n-2 covers bytes up to n-3, so F0, the fixed header bytes before the ID, the checksum
// itself and F7 are left out.
unsigned char calculateCheckSum(const std::vector<unsigned char>& message) {
  const int size = static_cast<int>(message.size());
  return VirusProtocol::checksumOver(message.data(), size, VirusProtocol::kDeviceIdIndex, size - 3);
}

namespace VirusProtocol {

namespace {

// Six bytes: the start byte, three manufacturer bytes, the product byte and the clamped device ID.
SysExBytes header(int deviceId) {
  return SysExBytes{kSysExStart, kManufacturerId[0], kManufacturerId[1], kManufacturerId[2],
                    kProductVirus, dataByte(deviceId)};
}

// A dump of the given size with header, command, bank and program, data copied from data (count
// bytes at wire 9 onward; the byte after the first 256 is left for checksum 1 of a TI single).
SysExBytes dumpFrame(int size, int deviceId, unsigned char command, int bank, int program) {
  SysExBytes dump = header(deviceId);
  // Resizing zero-fills every byte after the header, so any byte that no later step writes is sent
  // as 0.
  dump.resize(static_cast<size_t>(size), 0);
  dump[kCommandIndex] = command;
  dump[kBankIndex] = dataByte(bank);
  dump[kProgramIndex] = dataByte(program);
  dump[static_cast<size_t>(size - 1)] = kSysExEnd;
  return dump;
}

void copyData(SysExBytes& dump, int at, const unsigned char* data, int count) {
  if (data == nullptr) return;
  // Bytes above 0x7F are capped rather than masked, so 0x80 becomes 0x7F. A null data pointer
  // leaves the zeros from dumpFrame.
  for (int i = 0; i < count; ++i) dump[static_cast<size_t>(at + i)] = std::min<unsigned char>(data[i], 0x7F);
}

}  // namespace

// ---- Model and device-ID rules -------------------------------------------------------------------

bool isTIModel(int model) { return model >= kFirstTIModel; }

int singleDumpSize(int model) { return isTIModel(model) ? kSingleDumpSizeTI : kSingleDumpSize; }

// Only kTIModelFourParts has four parts; every other model index gives 16.
int partCount(int model) { return model == kTIModelFourParts ? 4 : 16; }

bool arrangementRequestsGlobal(int model) { return !isTIModel(model); }

bool usesTIPages(int model) { return isTIModel(model); }

unsigned char bankByteFromSetting(double bankSetting) {
  // Truncated toward zero; a setting far outside any bank number still yields a valid data byte.
  if (!(bankSetting > -2.0)) return dataByte(0);
  // Above 1000 the byte saturates at 127. In between, the setting is truncated and shifted up by
  // one: 2.7 gives 3, and -1.5 gives int -1 plus 1, which is 0. A NaN fails the first test and
  // also gives 0.
  if (bankSetting > 1000.0) return dataByte(127);
  return dataByte(static_cast<int>(bankSetting) + 1);
}

unsigned char storedSingleBankByte(int model, double classicSetting, double tiSetting) {
  return bankByteFromSetting(isTIModel(model) ? tiSetting : classicSetting);
}

// When a new ID is being announced, the global dump is addressed to the previous ID instead of the
// current one.
int globalDumpDeviceId(int currentId, int previousId, bool announcesNewId) {
  return announcesNewId ? previousId : currentId;
}

// ---- Data bytes ----------------------------------------------------------------------------------

unsigned char dataByte(int value) { return static_cast<unsigned char>(std::clamp(value, 0, 127)); }

// Bytes of 0x80 and above become spaces; all bytes below 0x80, control characters included, pass
// unchanged.
unsigned char nameByte(unsigned char c) { return c < 0x80 ? c : static_cast<unsigned char>(' '); }

// Caps each byte above 0x7F at 0x7F, skipping a leading F0 and a trailing F7, and returns how many
// bytes changed. An empty message returns 0.
int limitDataBytes(SysExBytes& message) {
  int changed = 0;
  const size_t size = message.size();
  size_t first = (size > 0 && message[0] == kSysExStart) ? 1 : 0;
  size_t end = (size > first && message[size - 1] == kSysExEnd) ? size - 1 : size;
  for (size_t i = first; i < end; ++i) {
    if (message[i] > 0x7F) {
      message[i] = 0x7F;
      ++changed;
    }
  }
  return changed;
}

// ---- Requests ------------------------------------------------------------------------------------

SysExBytes singleRequest(int deviceId, int bank, int program) {
  SysExBytes m = header(deviceId);
  m.insert(m.end(), {kCmdSingleRequest, dataByte(bank), dataByte(program), kSysExEnd});
  return m;
}

SysExBytes multiRequest(int deviceId, int bank, int program) {
  SysExBytes m = header(deviceId);
  m.insert(m.end(), {kCmdMultiRequest, dataByte(bank), dataByte(program), kSysExEnd});
  return m;
}

SysExBytes globalRequest(int deviceId) {
  SysExBytes m = header(deviceId);
  m.insert(m.end(), {kCmdGlobalRequest, kSysExEnd});
  return m;
}

SysExBytes partRequest(int deviceId, int part) { return singleRequest(deviceId, kEditBufferBank, part); }

SysExBytes multiEditBufferRequest(int deviceId) { return multiRequest(deviceId, kEditBufferBank, 0); }

// ---- Parameter changes and fixed messages --------------------------------------------------------

SysExBytes parameterChange(int deviceId, int page, int part, int param, int value) {
  SysExBytes m = header(deviceId);
  m.insert(m.end(), {dataByte(page), dataByte(part), dataByte(param), dataByte(value), kSysExEnd});
  return m;
}

SysExBytes modeSwitchMessage(int deviceId) {
  return parameterChange(deviceId, kPageMulti, 0, kParamModeSwitch, 2);
}

std::vector<SysExBytes> tiStartupMessages(int deviceId) {
  return {parameterChange(deviceId, kPageTISetup, 0, 0x63, 1), parameterChange(deviceId, kPageTISetup, 0, 0x78, 0),
          parameterChange(deviceId, kPageTISetup, 0, 0x5E, 1), parameterChange(deviceId, kPageTISetup, 0, 0x5F, 0),
          parameterChange(deviceId, kPageTISetup, 0, 0x40, 0)};
}

SysExBytes tempoMessage(int deviceId, int model, int tempoValue) {
  if (isTIModel(model)) return parameterChange(deviceId, kPageMulti, 0, kParamTITempo, tempoValue);
  return parameterChange(deviceId, kPageB, 0, kParamClassicTempo, tempoValue);
}

SysExBytes programChangeRelay(int deviceId, int part) {
  return parameterChange(deviceId, kPageMulti, part, kParamProgramRelay, 0);
}

int modeSwitchPauseBeforePushMs(int model) { return isTIModel(model) ? 600 : 500; }

// ---- Dumps ---------------------------------------------------------------------------------------

unsigned char checksumOver(const unsigned char* data, int size, int first, int last) {
  // Returns 0 for null data or a negative first index. last is cut back to the final byte, and if
  // last falls below first the loop adds nothing, so the result is 0.
  if (data == nullptr || first < 0) return 0;
  last = std::min(last, size - 1);
  int sum = 0;
  for (int i = first; i <= last; ++i) sum = (sum + data[i]) & 0x7F;  // the sum modulo 128
  return static_cast<unsigned char>(sum);
}

// Returns false when the message is too short to hold a checksum. A TI single dump gets two sums:
// both start at the device ID, one ends just before kChecksumIndex and the other just before
// kChecksum2IndexTI. A dump of any other size gets one sum, at size-2.
bool writeChecksums(SysExBytes& dump) {
  const int size = static_cast<int>(dump.size());
  if (size < kHeaderSize + 2) return false;
  if (size == kSingleDumpSizeTI) {
    dump[kChecksumIndex] = checksumOver(dump.data(), size, kDeviceIdIndex, kChecksumIndex - 1);
    dump[kChecksum2IndexTI] = checksumOver(dump.data(), size, kDeviceIdIndex, kChecksum2IndexTI - 1);
    return true;
  }
  dump[static_cast<size_t>(size - 2)] = calculateCheckSum(dump);
  return true;
}

SysExBytes singleDump(int deviceId, int bank, int program, const unsigned char* data) {
  SysExBytes d = dumpFrame(kSingleDumpSize, deviceId, kCmdSingleDump, bank, program);
  copyData(d, kDataIndex, data, kDumpDataSize);
  writeChecksums(d);
  return d;
}

SysExBytes singleDumpTI(int deviceId, int bank, int program, const unsigned char* data) {
  SysExBytes d = dumpFrame(kSingleDumpSizeTI, deviceId, kCmdSingleDump, bank, program);
  copyData(d, kDataIndex, data, kDumpDataSize);
  // The second half of the source, kDumpDataSize bytes further on, goes to kDataIndex2TI. A null
  // pointer stays null, so both halves remain zero.
  copyData(d, kDataIndex2TI, data == nullptr ? nullptr : data + kDumpDataSize, kDumpDataSize);
  writeChecksums(d);
  return d;
}

SysExBytes multiDump(int deviceId, int bank, int program, const unsigned char* data) {
  SysExBytes d = dumpFrame(kMultiDumpSize, deviceId, kCmdMultiDump, bank, program);
  copyData(d, kDataIndex, data, kDumpDataSize);
  writeChecksums(d);
  return d;
}

SysExBytes globalDump(int deviceId, const unsigned char* data) {
  SysExBytes d = dumpFrame(kGlobalDumpSize, deviceId, kCmdGlobalDump, kGlobalBank, kGlobalProgram);
  copyData(d, kDataIndex, data, kDumpDataSize);
  writeChecksums(d);
  return d;
}

bool readdressDump(SysExBytes& dump, int deviceId, int command, int bank, int program) {
  // Dumps shorter than kMinDumpSize are rejected unchanged. Otherwise the four address bytes are
  // rewritten, the data is capped and the checksums are recomputed, and the checksum result is
  // returned.
  if (static_cast<int>(dump.size()) < kMinDumpSize) return false;
  dump[kDeviceIdIndex] = dataByte(deviceId);
  dump[kCommandIndex] = dataByte(command);
  dump[kBankIndex] = dataByte(bank);
  dump[kProgramIndex] = dataByte(program);
  limitDataBytes(dump);
  return writeChecksums(dump);
}

namespace {
// True when the ten name characters from firstIndex lie inside a message of size bytes. Compared
// without adding to firstIndex, which may be any int.
bool nameFits(int size, int firstIndex) {
  // With a size of 20, first indexes 0 to 10 fit; an index of 11 would need a byte at 20.
  return firstIndex >= 0 && size >= kNameLength && firstIndex <= size - kNameLength;
}
}  // namespace

std::string readName(const unsigned char* data, int size, int firstIndex) {
  if (data == nullptr || !nameFits(size, firstIndex)) return std::string();
  // Copies exactly ten bytes, zero bytes and trailing spaces included; nothing is trimmed.
  return std::string(reinterpret_cast<const char*>(data + firstIndex), kNameLength);
}

bool writeName(SysExBytes& message, int firstIndex, const std::string& name) {
  if (message.size() > static_cast<size_t>(INT_MAX) || !nameFits(static_cast<int>(message.size()), firstIndex))
    return false;
  for (int i = 0; i < kNameLength; ++i) {
    // Names shorter than ten are padded with spaces, and longer ones are cut at ten.
    unsigned char c = i < static_cast<int>(name.size()) ? static_cast<unsigned char>(name[static_cast<size_t>(i)]) : ' ';
    message[static_cast<size_t>(firstIndex + i)] = nameByte(c);
  }
  return true;
}

// ---- Recognising incoming SysEx ------------------------------------------------------------------

bool isDump(int size) { return size >= kMinDumpSize; }

// Accepts either single-dump size. The size test comes first, so command and bank bytes are read
// only from a dump-sized message.
bool isEditBufferSingleDump(const unsigned char* data, int size) {
  return data != nullptr && (size == kSingleDumpSize || size == kSingleDumpSizeTI) &&
         data[kCommandIndex] == kCmdSingleDump && data[kBankIndex] == kEditBufferBank;
}

bool isEditBufferMultiDump(const unsigned char* data, int size) {
  return data != nullptr && size == kMultiDumpSize && data[kCommandIndex] == kCmdMultiDump &&
         data[kBankIndex] == kEditBufferBank;
}

bool isGlobalDump(const unsigned char* data, int size) {
  return data != nullptr && size == kGlobalDumpSize && data[kCommandIndex] == kCmdGlobalDump &&
         data[kBankIndex] == kGlobalBank;
}

bool completesSingleCapture(int size) { return size == kSingleDumpSize || size == kSingleDumpSizeTI; }

bool completesMultiCapture(int size) { return size == kMultiDumpSize; }

int deviceIdOf(const unsigned char* data, int size) {
  // Returns -1 for null data or a message too short to hold the ID byte; dumpChangesDeviceId
  // counts that as no change.
  if (data == nullptr || size <= kDeviceIdIndex) return -1;
  return data[kDeviceIdIndex];
}

bool dumpChangesDeviceId(const unsigned char* data, int size, int currentId) {
  int id = deviceIdOf(data, size);
  return id >= 0 && id != currentId;
}

bool parseParameterChange(const unsigned char* data, int size, ParameterChange& out) {
  // Parses only a message of exactly kParameterChangeSize bytes; otherwise out is left as it was.
  if (data == nullptr || size != kParameterChangeSize) return false;
  out.page = data[kPageIndex];
  out.part = data[kPartIndex];
  out.param = data[kParamIndex];
  out.value = data[kValueIndex];
  return true;
}

bool isProgramChangeNotification(const ParameterChange& pc) {
  return pc.page == kPageMulti && pc.param == kParamProgramChanged;
}

bool isPartSelect(const ParameterChange& pc, int model) {
  return pc.page == kPageMulti &&
         pc.param == (isTIModel(model) ? kParamPartSelectTI : kParamPartSelectClassic);
}

// Matches only on TI models and only for values 0 or 1; any other value on the same parameter is
// not ignored.
bool isIgnoredTIStatus(const ParameterChange& pc, int model) {
  return isTIModel(model) && pc.page == kPageTISetup && pc.part == kPartTIStatus &&
         pc.param == kParamTIStatus && (pc.value == 0 || pc.value == 1);
}

}  // namespace VirusProtocol
