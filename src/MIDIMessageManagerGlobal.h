#pragma once
// The global dump (267 bytes, the synthesizer's own settings): its template, the settings it
// carries and the device ID addressing. The decoder (MIDIMessageManager::sysexSettingsParse) lives
// in MIDIMessageManagerGlobal.cpp, the encoder (job 2, MIDIMessageSender::sendGlobalToDevice) in
// MIDIMessageSenderGlobal.cpp.
//
// Wire indices. The dump is sent as its body, wire 1 to 265; the send adds F0 and F7.
#include <array>
#include <cstdint>
#include <vector>

#include "MIDIMessageSenderProtocol.h"

class DumpParameters;

namespace GlobalDump {

constexpr int kDeviceIdSetting = 102;  // the device ID the device is to take
constexpr int kMidiDestination = 130;  // 2: the device passes its panel's messages on
constexpr int kLastDecoded = 136;
constexpr int kPassThroughDestination = 2;

// The template, wire 0 to 266 (F0 and F7 at the ends are not sent from here).
const std::array<uint8_t, VirusProtocol::kGlobalDumpSize>& dumpTemplate();

// One setting: its byte, its parameter, and whether kSectionLockSettings2 (part 0's) guards it.
// The arpeggiator and delay switches sit at 35 and 36 both ways.
struct SettingRow {
  int wire;
  const char* param;
  bool lockable;
  int index = -1;  // resolved on first use
};
const std::vector<SettingRow>& settings();

// The dump addressed to deviceId (wire 5) from the settings' parameters, checksum included;
// wire 0 to 266.
VirusProtocol::SysExBytes buildGlobalDump(DumpParameters& params, int deviceId);

std::vector<int> decodedIndices();

}  // namespace GlobalDump
