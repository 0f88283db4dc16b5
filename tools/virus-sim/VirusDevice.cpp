/*
 * Models a Virus's memory and how it reacts to MIDI. It keeps an edit buffer per part, an edit
 * multi and global data, plus stored singles and multis that exist only once written; all of it
 * starts from deterministic factory content. Receive sorts each incoming message into a channel
 * message, parameter change, request or dump, changes state to match, and reports through an
 * Outcome whether the message was addressed or refused, what answers to send and a note. Frame
 * lays out outgoing dumps, and the same DeviceChecksum rule checks incoming ones; reading a slot
 * that was never written regenerates its factory data.
 */
#include "VirusDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>

namespace virussim {

namespace {

// Every device sysex starts with these five bytes, followed by the device ID; Receive compares
// against them and Frame begins every dump with them.
constexpr unsigned char kHeader[] = {0xF0, 0x00, 0x20, 0x33, 0x01};
constexpr int kHalf = 256;  // data bytes of a multi, a global or one half of a single

// Data index of a wire byte of the first 256 data bytes, and of a TI single's second half.
constexpr int D(int wireIndex) { return wireIndex - wire::kData; }
// The second half of a TI single starts at data index 256, the wire index wire::kTISecondHalf.
constexpr int D2(int wireIndex) { return kHalf + wireIndex - wire::kTISecondHalf; }

// Bytes of a single that differ from sound to sound in the factory banks: continuous 0..127 settings
// (volume, panorama, oscillator mix, filters, both envelopes), so every value is one the device takes.
constexpr int kVariedSingleBytes[] = {16, 19, 42, 43, 45, 46, 49, 50, 51, 52, 53, 54,
                                      63, 64, 65, 66, 68, 69, 70, 71, 72};

// Control changes that are no sound parameter: bank select, data entry, (N)RPN, channel mode.
bool IsSoundController(int cc) {
  // Excludes 0, 6, 32, 38, 96..101 and everything from 120 up: cc 7 passes, 121 does not; the
  // controller number also serves as the data index, so it stays in the first half.
  return cc != 0 && cc != 6 && cc != 32 && cc != 38 && !(cc >= 96 && cc <= 101) && cc < 120;
}

// Settings of the global data that the classic models take on page 72 (on TI models page 73 carries
// them all); the data byte is wire 9 + the parameter number.
bool IsClassicGlobalParam(int param) {
  static const int kParams[] = {64, 65, 66, 67, 68, 69, 70, 85, 87, 92, 96, 106, 117, 121, 124, 125, 127};
  return std::find(std::begin(kParams), std::end(kParams), param) != std::end(kParams);
}

// A deterministic hash of seed and salt, so factory content is the same on every call but differs
// from slot to slot and byte to byte.
unsigned char Mix(int seed, int salt) {
  uint32_t x = static_cast<uint32_t>(seed) * 2654435761u ^ static_cast<uint32_t>(salt) * 40503u;
  x ^= x >> 15;
  x *= 2246822519u;
  x ^= x >> 13;
  // Keeps the low 7 bits, so the result is always a valid MIDI data byte, 0..127.
  return static_cast<unsigned char>(x & 0x7F);
}

// Ten characters, padded with blanks.
void PutName(unsigned char* first, const std::string& name) {
  // Names longer than wire::kNameLength are cut off.
  for (int i = 0; i < wire::kNameLength; ++i) {
    first[i] = i < static_cast<int>(name.size()) ? static_cast<unsigned char>(name[i]) : ' ';
  }
}

std::string Hex(int v) {
  char b[8];
  // Masking to 8 bits keeps the result at two digits: -1 prints as "FF".
  std::snprintf(b, sizeof b, "%02X", v & 0xFF);
  return b;
}

// Sets refused and replaces any earlier note.
void Refuse(VirusDevice::Outcome& out, const std::string& why) {
  out.refused = true;
  out.note = "refused: " + why;
}

}  // namespace

// Sums the bytes from the device ID through last inclusive, stopping at the end of the message,
// and keeps the low 7 bits: a sum of 0x1A3 gives 0x23.
unsigned char DeviceChecksum(const Message& m, int last) {
  unsigned sum = 0;
  for (int i = wire::kDeviceId; i <= last && i < static_cast<int>(m.size()); ++i) sum += m[i];
  return static_cast<unsigned char>(sum & 0x7F);
}

// An out-of-range model or ID falls back to 0 here, whereas SetModel and SetDeviceId report
// failure instead.
VirusDevice::VirusDevice(int model, int deviceId)
    : mModel(model >= 0 && model < kModels ? model : 0),
      mDeviceId(deviceId >= 0 && deviceId < kDeviceIds ? deviceId : 0) {
  Reset();
}

void VirusDevice::Reset() {
  // Part p's edit buffer is the bank 0 factory single for p, so its name is "Part" followed by p +
  // 1.
  for (int p = 0; p < kParts; ++p) mEdit[p] = FactorySingle(0, p);
  mStoredSingles.clear();
  mEditMulti = FactoryMulti(0, 0);
  mStoredMultis.clear();
  mGlobal = FactoryGlobal();
  // Every part starts on bank 1, the bank a program change reads from until a bank select arrives.
  mBankSelect.fill(1);
  mMultiMode = false;
}

bool VirusDevice::SetModel(int model) {
  if (model < 0 || model >= kModels) return false;
  mModel = model;
  return true;
}

bool VirusDevice::SetDeviceId(int id) {
  if (id < 0 || id >= kDeviceIds) return false;
  mDeviceId = id;
  return true;
}

// ---- Factory content ---------------------------------------------------------------------------

VirusDevice::SingleData VirusDevice::FactorySingle(int bank, int program) {
  SingleData d{};
  d[D(29)] = d[D(34)] = d[D(180)] = 0x40;  // the three oscillator semitones at their centre (range 16..112)
  d[D2(388)] = d[D2(389)] = d[D2(390)] = 1; // TI settings whose range starts at 1
  // Seeded from the slot key, so each slot gets its own varied bytes but the same ones on every
  // call; SingleAt relies on this to regenerate unwritten slots.
  const int seed = Key(bank, program) + 1;
  for (int w : kVariedSingleBytes) d[D(w)] = Mix(seed, w);
  char name[32];
  if (bank == 0) {
    // Bank 0 program 2 gives "Part 03"; bank 5 program 7 gives "Bnk05-007".
    std::snprintf(name, sizeof name, "Part %02d", program + 1);
  } else {
    std::snprintf(name, sizeof name, "Bnk%02d-%03d", bank, program);
  }
  PutName(d.data() + D(wire::kSingleName), name);
  // The category cycles through 1..16: program 17 gets 2.
  d[D(wire::kSingleCategory1)] = static_cast<unsigned char>(1 + program % 16);
  return d;
}

// The multi as the device ships it: the multi dump layout's standard image (part p on channel p + 1,
// full key range, every part enabled), with a name and part volumes of its own.
VirusDevice::MultiData VirusDevice::FactoryMulti(int bank, int program) {
  MultiData m{};
  auto at = [&m](int w) -> unsigned char& { return m[D(w)]; };
  at(9) = 0x02;
  at(wire::kMultiTempo) = 0x40;
  const unsigned char delay[] = {0x01, 0x3C, 0x00, 0x10, 0x00, 0x01, 0x01, 0x00};  // 25..32
  for (int i = 0; i < 8; ++i) at(25 + i) = delay[i];
  for (int w = 33; w <= 40; ++w) at(w) = 0x40;
  const unsigned char pan[] = {0x41, 0x46, 0x40, 0x48, 0x41, 0x49, 0x47, 0x41,
                               0x42, 0x47, 0x40, 0x45, 0x41, 0x49, 0x47, 0x46};
  const int seed = 0x4000 + Key(bank, program);
  for (int p = 0; p < kParts; ++p) {
    at(57 + p) = static_cast<unsigned char>(p);
    // The channel byte is 0-based, and ReceiveChannelMessage compares it against the low nibble of
    // the status byte.
    at(wire::kMultiChannel + p) = static_cast<unsigned char>(p);
    at(105 + p) = 0x7F;                 // highest key
    at(121 + p) = at(137 + p) = 0x40;   // detune
    at(153 + p) = Mix(seed, 153 + p);   // volume
    at(185 + p) = 0x01;                 // output
    at(217 + p) = pan[p];
    // 0x47 includes bit 0x40, which ReceiveChannelMessage checks before acting on a program
    // change.
    at(wire::kMultiPartFlags + p) = 0x47;  // enabled, volume received, hold pedal, program changes
  }
  char name[32];
  if (bank == 0) {
    std::snprintf(name, sizeof name, "Multi Edit");
  } else {
    std::snprintf(name, sizeof name, "Multi %03d", program);
  }
  PutName(m.data() + D(wire::kMultiName), name);
  return m;
}

VirusDevice::GlobalData VirusDevice::FactoryGlobal() {
  GlobalData g{};
  auto put = [&g](int first, std::initializer_list<int> bytes) {
    for (int b : bytes) g[D(first++)] = static_cast<unsigned char>(b);
  };
  put(56, {0x2A, 0x0A, 0x01, 0x04, 0x03, 0x02, 0x01, 0x28});
  put(69, {0x1E, 0x0C, 0x0B, 0x01, 0x01, 0x00, 0x40});
  put(94, {0x01, 0x00, 0x01});
  put(101, {0x40, 0x10, 0x01});
  put(106, {0x2A, 0x03, 0x01});
  put(115, {0x01});
  put(118, {0x6C});
  put(121, {0x4E, 0x1B});
  put(125, {0x01, 0x02});
  put(130, {0x01});
  put(134, {0x02, 0x4B});
  for (int k = 1; k <= 0x7E; ++k) g[D(137 + k)] = static_cast<unsigned char>(k);
  return g;
}

// ---- Storage -----------------------------------------------------------------------------------

bool VirusDevice::HasSingle(int bank, int program) const {
  // Bank 0 holds the edit buffers, with the program selecting a part; banks 1..127 hold kPrograms
  // programs each.
  if (bank == 0) return program >= 0 && program < PartCount();
  return bank >= 1 && bank <= 127 && program >= 0 && program < kPrograms;
}

VirusDevice::SingleData VirusDevice::SingleAt(int bank, int program) const {
  if (bank == 0) return mEdit[program];
  auto it = mStoredSingles.find(Key(bank, program));
  // Reading an unwritten slot returns its factory single without storing it.
  return it != mStoredSingles.end() ? it->second : FactorySingle(bank, program);
}

VirusDevice::SingleData& VirusDevice::SingleForWrite(int bank, int program) {
  if (bank == 0) return mEdit[program];
  auto it = mStoredSingles.find(Key(bank, program));
  // The factory content is stored before the reference is handed out, so a partial write keeps the
  // rest of the sound.
  if (it == mStoredSingles.end()) it = mStoredSingles.emplace(Key(bank, program), FactorySingle(bank, program)).first;
  return it->second;
}

bool VirusDevice::HasMulti(int bank, int program) {
  // Any program 0..127 in bank 0 refers to the single edit multi; only bank 1 holds stored multis.
  return (bank == 0 && program >= 0 && program <= 127) || (bank == 1 && program >= 0 && program < kPrograms);
}

VirusDevice::MultiData VirusDevice::MultiAt(int bank, int program) const {
  if (bank == 0) return mEditMulti;
  // Keyed by program alone, since bank 1 is the only stored multi bank.
  auto it = mStoredMultis.find(program);
  return it != mStoredMultis.end() ? it->second : FactoryMulti(bank, program);
}

VirusDevice::MultiData& VirusDevice::MultiForWrite(int bank, int program) {
  if (bank == 0) return mEditMulti;
  auto it = mStoredMultis.find(program);
  if (it == mStoredMultis.end()) it = mStoredMultis.emplace(program, FactoryMulti(bank, program)).first;
  return it->second;
}

// ---- Dumps -------------------------------------------------------------------------------------

// Header, command, bank, program, 256 data bytes and the checksum; for a TI single then the second
// 256 data bytes and checksum 2 (taken after checksum 1); F7.
Message VirusDevice::Frame(unsigned char command, int bank, int program, const unsigned char* data, bool tiSingle) const {
  Message m(std::begin(kHeader), std::end(kHeader));
  m.push_back(static_cast<unsigned char>(mDeviceId));
  m.push_back(command);
  m.push_back(static_cast<unsigned char>(bank));
  m.push_back(static_cast<unsigned char>(program));
  m.insert(m.end(), data, data + kHalf);
  // Checksum 1 covers the device ID through the last data byte before it.
  m.push_back(DeviceChecksum(m, wire::kChecksum - 1));
  if (tiSingle) {
    m.insert(m.end(), data + kHalf, data + 2 * kHalf);
    // Checksum 2 is summed over the whole message so far, so it includes checksum 1 and has to be
    // computed after it.
    m.push_back(DeviceChecksum(m, wire::kTIChecksum2 - 1));
  }
  m.push_back(0xF7);
  return m;
}

Message VirusDevice::SingleDump(int bank, int program) const {
  // An empty message means there is no such slot; callers test for empty.
  if (!HasSingle(bank, program)) return {};
  const SingleData d = SingleAt(bank, program);
  return Frame(wire::kSingleDump, bank, program, d.data(), IsTI());
}

Message VirusDevice::MultiDump(int bank, int program) const {
  if (!HasMulti(bank, program)) return {};
  const MultiData d = MultiAt(bank, program);
  return Frame(wire::kMultiDump, bank, program, d.data(), false);
}

Message VirusDevice::GlobalDump() const {
  GlobalData g = mGlobal;
  // The dump carries the ID in effect, even if the stored global data holds another value.
  g[D(wire::kGlobalDeviceId)] = static_cast<unsigned char>(mDeviceId);
  return Frame(wire::kGlobalDump, 0x01, 0x66, g.data(), false);
}

std::string VirusDevice::SingleName(int bank, int program) const {
  if (!HasSingle(bank, program)) return "";
  const SingleData d = SingleAt(bank, program);
  // The name comes back with its padding blanks.
  return std::string(d.begin() + D(wire::kSingleName), d.begin() + D(wire::kSingleName) + wire::kNameLength);
}

std::string VirusDevice::MultiName(int bank, int program) const {
  if (!HasMulti(bank, program)) return "";
  const MultiData d = MultiAt(bank, program);
  return std::string(d.begin() + D(wire::kMultiName), d.begin() + D(wire::kMultiName) + wire::kNameLength);
}

bool VirusDevice::PlayProgram(int part, int program) {
  // Reads the bank this part last selected; on an invalid part or program the edit buffer is left
  // unchanged.
  if (part < 0 || part >= PartCount() || !HasSingle(mBankSelect[part], program)) return false;
  mEdit[part] = SingleAt(mBankSelect[part], program);
  return true;
}

namespace {
// Data index of a single parameter: pages 70 and 71 are the first 256 data bytes, 6E and 6F (TI) the
// second 256. -1 for another page.
int SingleParamIndex(int page, int param) {
  switch (page) {
    case wire::kPageA: return param;
    case wire::kPageB: return 128 + param;
    case wire::kPageC: return 256 + param;
    case wire::kPageD: return 384 + param;
    default: return -1;
  }
}
}  // namespace

int VirusDevice::EditBufferValue(int part, int page, int param) const {
  const int index = SingleParamIndex(page, param);
  // A page that is not a single page, or a param outside 0..127, gives -1.
  if (part < 0 || part >= PartCount() || index < 0 || param < 0 || param > 127) return -1;
  return mEdit[part][index];
}

// ---- Receiving ---------------------------------------------------------------------------------

VirusDevice::Outcome VirusDevice::Receive(const Message& m, bool omni) {
  Outcome out;
  if (m.empty()) return out;
  // Status bytes 80..EF are channel messages; they skip the device ID check, and the channel alone
  // decides which parts react.
  if (m[0] >= 0x80 && m[0] < 0xF0) {
    ReceiveChannelMessage(m, out);
    return out;
  }
  // Short sysex or sysex with another header is ignored silently: neither addressed nor refused.
  if (m.size() < 7 || !std::equal(std::begin(kHeader), std::end(kHeader), m.begin())) return out;  // not for a Virus
  // With omni, any device ID is accepted.
  if (m[wire::kDeviceId] != mDeviceId && !omni) return out;
  out.addressed = true;
  size_t highByte = 0;
  // Scans the bytes between the first and the last; index 0 can never be found, so 0 means no high
  // byte, and the scan stops at the first one found.
  for (size_t i = 1; i + 1 < m.size() && !highByte; ++i) {
    if (m[i] >= 0x80) highByte = i;
  }
  const unsigned char command = m[wire::kCommand];
  if (m.back() != 0xF7) {
    Refuse(out, "no F7 at the end");
  } else if (highByte) {
    Refuse(out, "data byte " + Hex(m[highByte]) + " at " + std::to_string(highByte));
  } else if (m.size() == wire::kParameterChangeSize) {
    ReceiveParameterChange(m, out);
  } else if (command == wire::kSingleRequest || command == wire::kMultiRequest || command == wire::kGlobalRequest) {
    ReceiveRequest(m, out);
  } else if (command == wire::kSingleDump || command == wire::kMultiDump || command == wire::kGlobalDump) {
    ReceiveDump(m, out);
  } else {
    Refuse(out, "unknown command " + Hex(command) + " in " + std::to_string(m.size()) + " bytes");
  }
  return out;
}

void VirusDevice::ReceiveRequest(const Message& m, Outcome& out) {
  const unsigned char command = m[wire::kCommand];
  // A global request has a size of its own; other requests share wire::kRequestSize.
  const size_t size = command == wire::kGlobalRequest ? wire::kGlobalRequestSize : wire::kRequestSize;
  if (m.size() != size) return Refuse(out, "a request of " + std::to_string(m.size()) + " bytes");
  if (command == wire::kGlobalRequest) {
    out.answers.push_back(GlobalDump());
    out.note = "answered the global request";
    return;
  }
  const int bank = m[wire::kBank], program = m[wire::kProgram];
  const bool single = command == wire::kSingleRequest;
  Message answer = single ? SingleDump(bank, program) : MultiDump(bank, program);
  const std::string what = std::string(single ? "single" : "multi") + " request " + Hex(bank) + " " + Hex(program);
  // what.find(' ') cuts "single" or "multi" off the front of the description.
  if (answer.empty()) return Refuse(out, "no " + what.substr(0, what.find(' ')) + " at bank " + Hex(bank) + " program " + Hex(program));
  out.answers.push_back(std::move(answer));
  out.note = "answered the " + what;
}

void VirusDevice::ReceiveDump(const Message& m, Outcome& out) {
  const unsigned char command = m[wire::kCommand];
  const int bank = m[wire::kBank], program = m[wire::kProgram];
  const bool single = command == wire::kSingleDump;
  const bool tiSize = m.size() == wire::kTISingleSize;
  // A multi or global dump must have the classic single size, since all three carry 256 data
  // bytes; a single may also have the TI size.
  if (m.size() != wire::kClassicSingleSize && !(single && tiSize)) {
    return Refuse(out, "a dump " + Hex(command) + " of " + std::to_string(m.size()) + " bytes");
  }
  if (tiSize && !IsTI()) return Refuse(out, "a TI single (524 bytes) on a classic model");
  const unsigned char sum1 = DeviceChecksum(m, wire::kChecksum - 1);
  if (m[wire::kChecksum] != sum1) {
    return Refuse(out, "checksum " + Hex(m[wire::kChecksum]) + " at 265, the bytes sum to " + Hex(sum1));
  }
  if (tiSize) {
    const unsigned char sum2 = DeviceChecksum(m, wire::kTIChecksum2 - 1);
    if (m[wire::kTIChecksum2] != sum2) {
      return Refuse(out, "checksum " + Hex(m[wire::kTIChecksum2]) + " at 522, the bytes sum to " + Hex(sum2));
    }
  }
  const unsigned char* data = m.data() + wire::kData;
  const std::string where = "bank " + Hex(bank) + " program " + Hex(program);
  if (command == wire::kGlobalDump) {
    std::copy(data, data + kHalf, mGlobal.begin());
    out.note = "kept the global data";
    // The global data is kept even when the ID inside it is out of range; that case is only noted.
    TakeDeviceId(m[wire::kGlobalDeviceId], out);
  } else if (command == wire::kMultiDump) {
    if (!HasMulti(bank, program)) return Refuse(out, "no multi at " + where);
    std::copy(data, data + kHalf, MultiForWrite(bank, program).begin());
    out.note = bank == 0 ? "kept the multi edit buffer" : "stored the multi at " + where;
  } else {
    if (!HasSingle(bank, program)) return Refuse(out, "no single at " + where);
    SingleData& target = SingleForWrite(bank, program);
    std::copy(data, data + kHalf, target.begin());
    // A classic single on a TI model: the second half takes the settings a new sound starts from.
    const SingleData base = FactorySingle(bank, program);
    // A TI-size dump brings its own second half.
    const unsigned char* second = tiSize ? m.data() + wire::kTISecondHalf : base.data() + kHalf;
    std::copy(second, second + kHalf, target.begin() + kHalf);
    out.note = bank == 0 ? "kept the single in the edit buffer of part " + std::to_string(program)
                         : "stored the single at " + where;
  }
}

bool VirusDevice::TakeDeviceId(int value, Outcome& out) {
  if (value < 0 || value >= kDeviceIds) {
    // The note is appended after "; ", so the note written before stays.
    out.note += (out.note.empty() ? "" : "; ") + std::string("device ID ") + Hex(value) + " not taken";
    return false;
  }
  mDeviceId = value;
  out.note += (out.note.empty() ? "" : "; ") + std::string("device ID now ") + std::to_string(value);
  return true;
}

void VirusDevice::ReceiveParameterChange(const Message& m, Outcome& out) {
  // A parameter change reuses the dump positions: the page sits at the command byte, the part at
  // the bank, the parameter at the program and the value at the first data byte.
  const int page = m[wire::kCommand], part = m[wire::kBank], param = m[wire::kProgram], value = m[wire::kData];
  const std::string what = "parameter " + Hex(page) + " " + Hex(part) + " " + Hex(param) + " = " + Hex(value);
  const int singleIndex = SingleParamIndex(page, param);
  if (singleIndex >= 0) {
    if (singleIndex >= kHalf && !IsTI()) return Refuse(out, "page " + Hex(page) + " on a classic model");
    // On classic models page B, part 0, parameter 0x10 sets the multi tempo instead of a single
    // byte.
    if (page == wire::kPageB && part == 0 && param == 0x10 && !IsTI()) {
      mEditMulti[D(wire::kMultiTempo)] = static_cast<unsigned char>(value);  // the classic tempo
      out.note = "tempo " + what;
      return;
    }
    const int p = part == 0x40 ? 0 : part;  // 40: the part the device plays in single mode
    // Parts at or beyond PartCount are refused.
    if (p >= PartCount()) return Refuse(out, "no part " + std::to_string(p) + " for " + what);
    mEdit[p][singleIndex] = static_cast<unsigned char>(value);
    out.note = "kept " + what;
    return;
  }
  auto global = [&](int n) {
    mGlobal[D(wire::kData + n)] = static_cast<unsigned char>(value);
    out.note = "kept global " + what;
  };
  if (page == wire::kPageSettings) {
    if (param == wire::kParamDeviceId) {
      out.note = what;
      TakeDeviceId(value, out);
    } else {
      global(param);
    }
    return;
  }
  if (page != wire::kPageMulti) return Refuse(out, "unknown page in " + what);
  // Parts 16 and up fall back to part 0 for multi parameters.
  const int p = part < kParts ? part : 0;
  if (param == wire::kParamMode) {
    // Value 2 means multi mode; any other value means single mode.
    mMultiMode = value == 2;
    out.note = std::string(mMultiMode ? "multi" : "single") + " mode";
  } else if (param == wire::kParamDeviceId && !IsTI()) {
    out.note = what;
    TakeDeviceId(value, out);
  } else if (param >= 5 && param <= 14) {
    // Parameters 5..14 write the 10 name characters.
    mEditMulti[D(wire::kMultiName) + param - 5] = static_cast<unsigned char>(value);
    out.note = "kept multi name " + what;
  } else if (param == 0x0F && IsTI()) {
    mEditMulti[D(wire::kMultiTempo)] = static_cast<unsigned char>(value);
    out.note = "tempo " + what;
  } else if (param >= 34 && param <= 43) {
    // Parameters 34..43 each address a 16-byte row starting at the channel table: parameter 35 for
    // part 3 writes wire::kMultiChannel + 16 + 3.
    mEditMulti[D(wire::kMultiChannel) + 16 * (param - 34) + p] = static_cast<unsigned char>(value);
    out.note = "kept multi " + what;
  } else if (param >= 72 && param <= 78) {
    unsigned char& flags = mEditMulti[D(wire::kMultiPartFlags) + p];
    // Parameters 72..78 are bits 0..6 of the part's flags: 78 is bit 0x40, the program-change bit;
    // any nonzero value sets the bit.
    const unsigned char bit = static_cast<unsigned char>(1u << (param - 72));
    flags = static_cast<unsigned char>(value ? flags | bit : flags & ~bit);
    out.note = "kept multi " + what;
  } else if (!IsTI() && IsClassicGlobalParam(param)) {
    global(param);
  } else {
    // Unknown multi parameters are noted as ignored, not refused.
    out.note = "ignored " + what;
  }
}

void VirusDevice::ReceiveChannelMessage(const Message& m, Outcome& out) {
  const int kind = m[0] & 0xF0, channel = m[0] & 0x0F;
  const bool controlChange = kind == 0xB0 && m.size() >= 3;
  const bool programChange = kind == 0xC0 && m.size() >= 2;
  // Other channel messages, and control or program changes that are too short, are dropped without
  // a note.
  if (!controlChange && !programChange) return;
  std::string parts;
  for (int p = 0; p < PartCount(); ++p) {
    // Every part on this channel reacts, so several parts can take the same message.
    if (mEditMulti[D(wire::kMultiChannel) + p] != channel) continue;
    if (controlChange) {
      const int cc = m[1] & 0x7F, value = m[2] & 0x7F;
      if (cc == 32) {
        // The bank select value is stored plus one, capped at 127: value 0 selects bank 1, and
        // both 126 and 127 select bank 127.
        mBankSelect[p] = std::min(value + 1, 127);
      } else if (IsSoundController(cc)) {
        mEdit[p][cc] = static_cast<unsigned char>(value);
      } else {
        // A controller that is no sound parameter changes nothing, and this part is not listed.
        continue;
      }
    } else {
      if (!(mEditMulti[D(wire::kMultiPartFlags) + p] & 0x40)) continue;  // the part ignores program changes
      // The part is listed even when PlayProgram finds no such program.
      PlayProgram(p, m[1] & 0x7F);
    }
    parts += " " + std::to_string(p);
  }
  // When no part reacted, the message stays unaddressed and gets no note.
  if (parts.empty()) return;
  out.addressed = true;
  out.note = std::string(controlChange ? "control change" : "program change") + " on channel " +
             std::to_string(channel + 1) + " for part" + parts;
}

}  // namespace virussim
