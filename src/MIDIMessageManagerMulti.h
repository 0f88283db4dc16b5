#pragma once
// The multi dump (267 bytes, the arrangement): its template, the per-part settings, the part flag
// byte, the shared delay/reverb of the classic models and the tempo rule. The decoder
// (MIDIMessageManager::sysexMultiParse) and the flag unpacker live in MIDIMessageManagerMulti.cpp;
// the two arrangement pushes (jobs 0 and 1), which build the dump with buildMultiDump, and the
// flag packer in MIDIMessageSenderMulti.cpp.
//
// Wire indices; "p" is the part, 0 to 15.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "MIDIMessageSenderProtocol.h"

class DumpParameters;

namespace MultiDump {

constexpr int kNameIndex = 13;           // 13 to 22
constexpr int kTempoIndex = 24;          // tempo in BPM minus 63
constexpr int kTempoOffset = 63;
constexpr int kSharedEffectFirst = 25;   // 25 to 33: the classic models' shared delay or reverb
constexpr int kSharedEffectLast = 33;
constexpr int kTransposeIndex = 121;     // 121 + p: the part's transpose (not edited here)
constexpr int kEffectSendIndex = 201;    // 201 + p: classic models only
constexpr int kFlagIndex = 249;          // 249 + p: the part flag byte
constexpr int kKeptTranspose = 0x40;     // sent until a multi dump was read
constexpr int kKeyboardBit = 8;          // flag bit 3: kept, not edited here
constexpr int kUnusedBit = 16;           // flag bit 4: never sent

// The template both pushes start from, wire 0 to 266.
const std::array<uint8_t, VirusProtocol::kMultiDumpSize>& dumpTemplate();

// A per-part setting at wire first + p (73, 89, 105, 137, 153, 169, 185, 201, 217).
struct PartSettingRow {
  int first;
  const char* param;
  bool classicOnly;  // 201: written and read on classic models only
  int index = -1;    // resolved on first use
};
const std::vector<PartSettingRow>& partSettings();

// The settings of the part flag byte, by bit. Bit 1 is encoded from the classic or the TI
// parameter by the model and decoded into both.
struct FlagBitRow {
  int weight;
  const char* param;
  const char* tiParam;  // bit 1 only
  int index = -1, tiIndex = -1;
};
const std::vector<FlagBitRow>& flagBits();

// Bytes 25 to 33 of the classic push, from the multi's own delay parameters (kCopyDelay 0 or less)
// or from the single parameters of the delay-owning part, as delay or as reverb. A null reverb
// parameter stands for 0. The decoder always stores the byte into the multi's delay parameter.
struct SharedEffectRow {
  int wire;
  const char* multiDelay;
  const char* multiReverb;
  const char* partDelay;
  const char* partReverb;
  int multiDelayIndex = -1, multiReverbIndex = -1, partDelayIndex = -1, partReverbIndex = -1;
};
const std::vector<SharedEffectRow>& sharedEffects();

// The twelve part blocks that the TI push sends again, one parameter change each, in this order.
const std::vector<int>& tiResendBlocks();

// The bytes of the multi dump that the editor does not edit, kept from the last multi dump read
// and sent back unchanged by the pushes: the parts' transposes and flag bit 3.
struct MultiBytesKept {
  MultiBytesKept();
  std::array<std::atomic<int>, 16> transpose;
  std::array<std::atomic<int>, 16> keyboardBit;  // 0 or kKeyboardBit
};

// The tempo byte: the host tempo (with kOverrideTempo on) or kGlobalTempo, as a data byte.
unsigned char tempoByte(DumpParameters& params, double hostTempo);
// The part flag byte of part: the sum of its settings times their weights, the kept bit 3, as a
// data byte.
unsigned char flagByte(DumpParameters& params, int part, bool classicModel, int keptKeyboardBit);

// The multi dump the pushes send: template, device ID (kDeviceID), tempo, the name from the
// display text of kMultiName (nameOut receives the text), the parts' settings, the kept bytes,
// the flag bytes and the checksum. classicPush adds bytes 25 to 33 and 201 + p.
VirusProtocol::SysExBytes buildMultiDump(DumpParameters& params, bool classicPush, double hostTempo,
                                         const MultiBytesKept& kept, std::string* nameOut = nullptr);

// Every parameter index the decoder writes, for the start-up ranges.
std::vector<int> decodedIndices();

}  // namespace MultiDump
