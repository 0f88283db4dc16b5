#pragma once
// The single dump's byte map as one table: for each wire byte from 5 to 523 (bytes 267 and up only
// in TI dumps) the parameters it carries, the section lock that guards it, how the decoder
// (MIDIMessageManager::sysexPartPatchParse, MIDIMessageManagerPatch.cpp) reads it, and how the
// classic and the TI encoder (MIDIMessageSenderPatch.cpp) write it. The two encoders differ only
// in the column they take. Beside it: the delay/reverb table of bytes 122 to 128 and 157.
//
// A per-part parameter is a block of 16 indices; the part's parameter is base + part. A run row
// covers several bytes: byte first + i uses each of its parameters + 16 i (the raw bytes kMDB1 to
// kMDB3 at 73 to 75 are one run), except the arpeggiator pattern run, whose bytes take their three
// parameters in turn, one step (+16) every three bytes.
//
// Symbols are looked up in the parameter registry once, on first use of the table (any thread).
#include <array>
#include <atomic>
#include <functional>
#include <vector>

#include "MIDIMessageManagerParams.h"
#include "MIDIMessageSenderProtocol.h"

class DumpParameters;

namespace SingleDump {

constexpr int kFirstMapped = 5;
constexpr int kLastMapped = 523;
constexpr int kFirstData = 9;     // the decoder's walk starts here
constexpr int kLastDataTI = 521;  // and stops after this byte
// Byte 13 on classic models and byte 259 on TI models read as linked from this value up; both
// encoders write it for a linked filter, so the system's own dumps read back linked.
constexpr int kLinkedFrom = 2;
constexpr int kLinkedByte = 2;
// Caps of byte 106 (unison voices): model index 0, TI models.
constexpr int kUnisonCapModel0 = 12;
constexpr int kUnisonCapTI = 8;

enum class Decode : uint8_t {
  kNotRead,       // 5 to 8 (the header, taken by the input routing), 41, 266, 522, 523
  kRaw,           // raw dump byte kMDBn: stored on every model whatever the locks
  kDirect,        // stored in every parameter of the row (model columns included)
  kFilterLink,    // 13: TI model kFootController; classic model kFilter1n2AdjLink, linked from 2 up
  kRingMod,       // 47: both parameters; a non-zero byte sets the decode's ring-modulation flag
  kRingModNew,    // 59: only when non-zero and byte 47 was 0
  kFilter1Type,   // 60: 0 on model indices 0 to 2
  kLayoutMark,    // 101: kTIosDefine; enters the layout test
  kUnisonVoices,  // 106: capped by model; enters the layout test
  kLayoutOld,     // 107 to 111: direct; enter the layout test
  kChorusMode,    // 112
  kSendType,      // 121
  kEffect,        // 122 to 128, 157: delay or reverb by model and send type (EffectRow)
  kArpMode,       // 138: a non-zero byte marks the arpeggiator mode as seen in this dump
  kArpModeNew,    // 152: TI dump on a TI model, unless byte 138 was seen
  kSecondaryOut,  // 195: part 0 kSecondaryOutBal; other parts kept beside the raw bytes
  kName,          // 249 to 258
  kTILink,        // 259: TI model only, linked from 2 up
  kMinusOne,      // 267: the byte minus 1
  kPreDelay,      // 273: the reverb pre-delay and its three capped views
  kLayoutNew,     // 514 to 519: only a non-zero byte; sets the new-layout flag
};

enum class Encode : uint8_t {
  kTemplate,     // the template's byte (arg)
  kValue,        // the parameter truncated
  kOn127,        // 127 when the parameter is 1, else 0
  kLinked,       // kLinkedByte when the parameter is 1, else 0
  kOldLayout,    // the parameter when kDefineTIOS is not 0, else 0
  kNewLayout,    // the parameter when kDefineTIOS is 0, else 0
  kPlusOne,      // the parameter plus 1
  kTIModelValue, // the parameter on a TI model, arg on a classic model
  kTIModelLinked,// kLinked on a TI model, arg on a classic model
  kFootOrLink,   // 13 (TI encoder): kFootController on a TI model, else kLinked of kFilter1n2AdjLink
  kByMode,       // parameter pick[0] when the mode parameter is 0, pick[1] when 1, pick[2] otherwise
  kBelowLimit,   // parameter pick[0] while the mode parameter is below arg, else pick[1]
  kEffect,       // classic 122 to 128, 157: delay or reverb by kSendType
  kPreDelay,     // TI 273: the pre-delay view of kTIRvbType 0 to 3, else arg
  kDeviceId,     // the plug-in's device ID (classic)
  kDeviceIdParam,// kDeviceID (TI)
  kPart,         // the part
  kName,         // the name (written after the walk)
  kChecksum,     // written after the walk
  kSecondaryOut, // part 0 kSecondaryOutBal, other parts their kept byte
};

// How one encoder writes a byte. Without parameters of its own a rule reads the row's first
// parameter (of every model, else of the encoder's model column).
struct EncodeRule {
  Encode kind = Encode::kValue;
  const char* param = nullptr;  // a parameter of its own
  const char* mode = nullptr;   // kByMode, kBelowLimit: the parameter that chooses
  int pick[3] = {0, 0, 0};      // kByMode, kBelowLimit: positions in the row's parameters
  int arg = 0;
  // Resolved on first use.
  int paramIndex = -1;
  int modeIndex = -1;
};

struct Row {
  int first = 0, last = 0;  // wire bytes
  Decode decode = Decode::kDirect;
  SectionLock lock = SectionLock::kNone;
  bool arpSteps = false;                     // the pattern run: three parameters in turn
  const char* params[4] = {nullptr, nullptr, nullptr, nullptr};  // written on every model
  const char* classicOnly = nullptr;         // written only on classic models
  const char* tiOnly = nullptr;              // written only on TI models
  EncodeRule classic, ti;
  // Resolved on first use: parameter bases, -1 where none.
  int param[4] = {-1, -1, -1, -1};
  int classicParam = -1, tiParam = -1;
  int lockBase = -1;

  // The base of the parameter at position pos for wire byte b of this row (runs included).
  int paramFor(int pos, int wire) const;
};

// Bytes 122 to 128 and 157: where the byte goes as delay, as classic reverb, on classic models
// also, on classic models for the delay-owning part also (plain parameters), and as TI reverb
// (a classic dump on a TI model in reverb mode).
struct EffectRow {
  int wire;
  const char* delay;
  const char* classicReverb;
  const char* classicAlso;
  const char* multiCopy[2];
  const char* tiReverb;
  int delayIndex = -1, classicReverbIndex = -1, classicAlsoIndex = -1;
  int multiCopyIndex[2] = {-1, -1};
  int tiReverbIndex = -1;
};

// The map in wire order; every byte from 5 to 523 lies in exactly one row.
const std::vector<Row>& byteMap();
// The row of a wire byte, or none outside 5 to 523.
const Row* rowOf(int wire);
// Every parameter index the decoder may write (all parts), for the start-up ranges.
std::vector<int> decodedIndices();

// The delay/reverb row of a wire byte, or none.
const EffectRow* effectRowOf(int wire);

// A classic send type (kSendType) from 2 to 5 puts the classic encoder's bytes 123 to 128 and 157
// in reverb mode; a TI model reads a classic dump's bytes that way for 2 to 4.
bool classicReverbMode(int sendType);

// Part 1 to 15's byte 195, kept beside the raw bytes (part 0's is the parameter kSecondaryOutBal,
// which has no block). Written by the decoder and the randomizer, read by the encoders. Starts at
// the init sound's value.
struct PartBytesKept {
  PartBytesKept();
  std::array<std::atomic<int>, 16> secondaryOutBalance;
};

// Builds part's complete dump (267 bytes, or 524 with ti) from the parameters by the classic or
// TI column of the map: template, bytes 5 to 265 (521), the name from the display text of
// kPatchName + part (nameOut receives that text), and the checksums. Every byte is a data byte
// (0 to 127) and every name character 7-bit. part must be 0 to 15.
VirusProtocol::SysExBytes buildPartDump(DumpParameters& params, int part, bool ti, const PartBytesKept& kept,
                                        std::string* nameOut = nullptr);

// A parameter value as a dump byte: truncated toward zero (a value a rounding error below a whole
// number counts as that number), then limited to 0..127.
unsigned char valueByte(double value);

}  // namespace SingleDump
