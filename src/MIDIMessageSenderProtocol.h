#pragma once
// The bytes exchanged with the Zizadi Virus: requests, dumps, parameter changes, the fixed messages,
// the device-ID and model rules and the dump checksum. The transfer jobs, the incoming-SysEx
// interpreter and the librarian form and check their messages with these functions, so that every
// message that leaves the editor has the same header and keeps its data bytes within 0 to 127.
//
// Byte positions: a "wire index" counts from F0 = 0 in the complete message; a "body index" counts
// in a message built without F0 and F7 (body index + 1 = wire index). All builders below return
// complete messages, F0 ... F7.
#include <cstddef>
#include <string>
#include <vector>

// The checksum of a complete dump: the sum of wire indices 5 (the device ID) to size - 3, modulo 128,
// i.e. the byte that belongs just before F7. A message shorter than 8 bytes has nothing to sum: 0.
unsigned char calculateCheckSum(const std::vector<unsigned char>& message);

namespace VirusProtocol {

using SysExBytes = std::vector<unsigned char>;

// ---- Framing and header -------------------------------------------------------------------------
constexpr unsigned char kSysExStart = 0xF0;
constexpr unsigned char kSysExEnd = 0xF7;
constexpr unsigned char kManufacturerId[3] = {0x00, 0x20, 0x33};
constexpr unsigned char kProductVirus = 0x01;
constexpr int kHeaderSize = 6;  // wire indices 0 to 5: F0 00 20 33 01 dd

// Wire indices.
constexpr int kDeviceIdIndex = 5;
constexpr int kCommandIndex = 6;  // command of a request or dump, page of a parameter change
constexpr int kBankIndex = 7;
constexpr int kProgramIndex = 8;
constexpr int kDataIndex = 9;  // first data byte of a dump
constexpr int kPageIndex = 6;
constexpr int kPartIndex = 7;
constexpr int kParamIndex = 8;
constexpr int kValueIndex = 9;

constexpr int wireIndex(int bodyIndex) { return bodyIndex + 1; }
constexpr int bodyIndex(int wireIndex) { return wireIndex - 1; }

// ---- Commands (wire index 6) --------------------------------------------------------------------
constexpr unsigned char kCmdSingleDump = 0x10;
constexpr unsigned char kCmdMultiDump = 0x11;
constexpr unsigned char kCmdGlobalDump = 0x12;
constexpr unsigned char kCmdSingleRequest = 0x30;
constexpr unsigned char kCmdMultiRequest = 0x31;
constexpr unsigned char kCmdGlobalRequest = 0x35;

// ---- Parameter pages (wire index 6 of an 11-byte parameter change) ------------------------------
constexpr unsigned char kPageTIA = 0x6E;       // TI models only
constexpr unsigned char kPageTIB = 0x6F;       // TI models only
constexpr unsigned char kPageA = 0x70;         // single parameters, all models
constexpr unsigned char kPageB = 0x71;         // single parameters, all models (classic tempo)
constexpr unsigned char kPageMulti = 0x72;     // part and multi settings, commands
constexpr unsigned char kPageTISetup = 0x73;   // TI settings

// Parameter numbers of the fixed messages.
constexpr unsigned char kParamClassicTempo = 0x10;      // page 0x71, part 0
constexpr unsigned char kParamTITempo = 0x0F;           // page 0x72, part 0
constexpr unsigned char kParamModeSwitch = 0x7A;        // page 0x72, value 2
constexpr unsigned char kParamProgramRelay = 0x4E;      // page 0x72, value 0
constexpr unsigned char kParamProgramChanged = 0x21;    // page 0x72, received
constexpr unsigned char kParamPartSelectClassic = 0x7B; // page 0x72, received
constexpr unsigned char kParamPartSelectTI = 0x1D;      // page 0x72, received
constexpr unsigned char kParamTIStatus = 0x10;          // page 0x73, part 0x40, received and ignored
constexpr unsigned char kPartTIStatus = 0x40;

// ---- Sizes ---------------------------------------------------------------------------------------
constexpr int kDumpDataSize = 256;
constexpr int kSingleDumpSize = 267;    // classic single
constexpr int kSingleDumpSizeTI = 524;  // TI single
constexpr int kMultiDumpSize = 267;
constexpr int kGlobalDumpSize = 267;
constexpr int kParameterChangeSize = 11;
constexpr int kRequestSize = 10;        // single and multi request
constexpr int kGlobalRequestSize = 8;
constexpr int kMinDumpSize = 100;       // an incoming message this long or longer is a dump

constexpr int kChecksumIndex = 265;     // singles, multis, globals; checksum 1 of a TI single
constexpr int kDataIndex2TI = 266;      // second half of a TI single's data, 266 to 521
constexpr int kChecksum2IndexTI = 522;  // over wire indices 5 to 521, checksum 1 included

// Global dump as the editor sends it: 12 01 66 at wire 6 to 8.
constexpr unsigned char kGlobalBank = 0x01;
constexpr unsigned char kGlobalProgram = 0x66;

// Names inside dumps: ten characters at these wire indices.
constexpr int kNameLength = 10;
constexpr int kSingleNameIndex = 249;
constexpr int kMultiNameIndex = 13;

// ---- Banks and programs -------------------------------------------------------------------------
constexpr int kEditBufferBank = 0;   // singles: program = part 0..15; multi: program 0
constexpr int kStoredMultiBank = 1;  // stored multis: program = slot 0..127
constexpr int kNumSlots = 128;

// ---- Device ID and model rules ------------------------------------------------------------------
constexpr int kNumDeviceIds = 16;  // the IDs the editor addresses and scans: 0 to 15
constexpr int kFirstTIModel = 5;
constexpr int kTIModelFourParts = 6;

// Model index (kVirusModel): below 5 classic, 5 and above TI, 6 a TI model with four parts.
bool isTIModel(int model);
int singleDumpSize(int model);          // 267 classic, 524 TI
int partCount(int model);               // 4 for model 6, else 16
bool arrangementRequestsGlobal(int model);  // classic models also ask for the global data
bool usesTIPages(int model);            // pages 0x6E and 0x6F

// Bank byte of a stored single or store target from its bank setting (kMemSlot2 / kMemSlotTI,
// kStorePatchToBank / kStorePatchToBankTI): the setting truncated, plus 1, as a data byte.
unsigned char bankByteFromSetting(double bankSetting);
// The same, choosing the classic setting (kMemSlot2 / kStorePatchToBank) below model 5 and the TI
// setting (kMemSlotTI / kStorePatchToBankTI) from model 5 on.
unsigned char storedSingleBankByte(int model, double classicSetting, double tiSetting);

// The device ID a global dump is addressed to: the previous ID (kDeviceID_old) when the dump tells
// the device its new ID, the current one otherwise.
int globalDumpDeviceId(int currentId, int previousId, bool announcesNewId);

// ---- Data bytes ---------------------------------------------------------------------------------
// Every byte between F0 and F7 must stay below 0x80, or the message ends early on the wire.
// dataByte limits an int to 0..127 (so an empty slot's -1 becomes 0 and 200 becomes 127).
unsigned char dataByte(int value);
// A name character: 7-bit characters pass unchanged, anything else becomes a blank.
unsigned char nameByte(unsigned char c);
// Limits every byte between the leading F0 and the final F7 of a complete message to 0..127 (a name
// byte or any other data byte that left that range). Returns the number of bytes changed.
int limitDataBytes(SysExBytes& message);

// ---- Requests (no checksum) ---------------------------------------------------------------------
SysExBytes singleRequest(int deviceId, int bank, int program);  // F0 00 20 33 01 dd 30 bb pp F7
SysExBytes multiRequest(int deviceId, int bank, int program);   // F0 00 20 33 01 dd 31 bb pp F7
SysExBytes globalRequest(int deviceId);                         // F0 00 20 33 01 dd 35 F7
// One part's edit buffer (single request 00 part).
SysExBytes partRequest(int deviceId, int part);
// The multi edit buffer (multi request 00 00), also the device-ID enquiry.
SysExBytes multiEditBufferRequest(int deviceId);

// ---- Parameter changes and fixed messages (11 bytes, no checksum) -------------------------------
SysExBytes parameterChange(int deviceId, int page, int part, int param, int value);
SysExBytes modeSwitchMessage(int deviceId);              // 72 00 7A 02
std::vector<SysExBytes> tiStartupMessages(int deviceId);  // 73 00 63 01, 78 00, 5E 01, 5F 00, 40 00
// Tempo: value = tempo in BPM - 63, limited to the device's 0..127 (63 to 190 BPM).
// Classic 71 00 10 vv, TI 72 00 0F vv.
SysExBytes tempoMessage(int deviceId, int model, int tempoValue);
SysExBytes programChangeRelay(int deviceId, int part);   // 72 pp 4E 00

// Pauses that belong with the fixed messages, in milliseconds.
constexpr int kStartupPauseMs = 50;  // after each TI start-up message and the classic mode switch
int modeSwitchPauseBeforePushMs(int model);  // 500 classic, 600 TI

// ---- Dumps (with checksum) ----------------------------------------------------------------------
// data points to 256 bytes (512 for a TI single: both halves in order); a null pointer gives zeros.
// Every data byte is limited to 0..127.
SysExBytes singleDump(int deviceId, int bank, int program, const unsigned char* data);
SysExBytes singleDumpTI(int deviceId, int bank, int program, const unsigned char* data);
SysExBytes multiDump(int deviceId, int bank, int program, const unsigned char* data);
SysExBytes globalDump(int deviceId, const unsigned char* data);  // 12 01 66

// Writes the checksum(s) of a complete dump in place: at size - 2 for any dump, and for a 524-byte
// TI single checksum 1 at 265 first, then checksum 2 at 522. Returns false (and changes nothing)
// for a message that is too short to hold one.
bool writeChecksums(SysExBytes& dump);
// Checksum of wire indices first..last (inclusive) of a message, as the device sums them.
unsigned char checksumOver(const unsigned char* data, int size, int first, int last);

// Prepares a stored or captured dump for sending: sets the device ID and wire bytes 6 to 8 for
// the destination (command 10 or 11, bank, program), limits every data byte to 0..127 and writes
// the checksum(s) again by the dump's size. A message too short to be a dump is left alone and
// false is returned.
bool readdressDump(SysExBytes& dump, int deviceId, int command, int bank, int program);

// Reads the ten name characters at firstIndex; "" when they do not all lie inside the message
// (any index, negative or past the end, is safe).
std::string readName(const unsigned char* data, int size, int firstIndex);
// Writes up to ten characters of name at firstIndex, padded with blanks, each through nameByte.
// Returns false, changing nothing, when the ten characters do not all lie inside the message.
bool writeName(SysExBytes& message, int firstIndex, const std::string& name);

// ---- Recognising incoming SysEx -----------------------------------------------------------------
// Incoming messages are told apart by length and wire indices 6 to 9 only: the manufacturer and
// product bytes and the checksum are not looked at. All functions accept any size safely.
bool isDump(int size);                                          // 100 bytes or more
bool isEditBufferSingleDump(const unsigned char* data, int size);  // 267/524, 10 at 6, bank 0
bool isEditBufferMultiDump(const unsigned char* data, int size);   // 267, 11 at 6, bank 0
bool isGlobalDump(const unsigned char* data, int size);            // 267, 12 at 6, 01 at 7
bool completesSingleCapture(int size);                          // 267 or 524
bool completesMultiCapture(int size);                           // 267
// The device ID byte (wire 5), or -1 when the message is too short.
int deviceIdOf(const unsigned char* data, int size);
// True when a dump decoded into the editor should make its ID the current one.
bool dumpChangesDeviceId(const unsigned char* data, int size, int currentId);

struct ParameterChange {
  int page = 0;
  int part = 0;
  int param = 0;
  int value = 0;
};
// An 11-byte message, whatever its bytes 1 to 4 say. False for any other length.
bool parseParameterChange(const unsigned char* data, int size, ParameterChange& out);

bool isProgramChangeNotification(const ParameterChange& pc);  // 72 pp 21 nn: part pp plays nn
bool isPartSelect(const ParameterChange& pc, int model);     // classic 72 pp 7B nn, TI 72 pp 1D nn
bool isIgnoredTIStatus(const ParameterChange& pc, int model);  // TI 73 40 10 00 / 01

}  // namespace VirusProtocol
