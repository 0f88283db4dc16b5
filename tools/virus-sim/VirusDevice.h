#pragma once
// The simulated Zizadi Virus itself: what the device holds (its model, its device ID, 16 part edit
// buffers, the multi edit buffer, stored singles and multis, the global data) and what it does with one
// message it receives (keep a dump, apply a parameter or control change, answer a request). It has no
// threads and no ports; VirusSim carries it to a MIDI port.
//
// Every byte is formed here from the device's message layouts, on purpose apart from the editor's own
// protocol code: a fault there is caught here, not repeated. Like the device, it checks what it is sent
// (manufacturer and product bytes, its device ID, sizes, data bytes below 80 hex, checksums) and refuses
// what fails, saying why.
//
// Byte positions are wire indices: F0 = 0.
#include <array>
#include <map>
#include <string>
#include <vector>

namespace virussim {

using Message = std::vector<unsigned char>;

// The device's message layouts.
namespace wire {
constexpr int kDeviceId = 5;
constexpr int kCommand = 6;  // a request's or dump's command, a parameter change's page
constexpr int kBank = 7;     // a parameter change's part
constexpr int kProgram = 8;  // a parameter change's parameter number
constexpr int kData = 9;     // a dump's first data byte, a parameter change's value
constexpr int kChecksum = 265;       // every dump's; checksum 1 of a TI single
constexpr int kTISecondHalf = 266;   // the TI single's second 256 data bytes, 266 to 521
constexpr int kTIChecksum2 = 522;    // over 5 to 521, checksum 1 included
constexpr int kSingleName = 249;     // ten characters
constexpr int kSingleCategory1 = 260;
constexpr int kSingleCategory2 = 261;
constexpr int kMultiName = 13;       // ten characters
constexpr int kMultiTempo = 24;
constexpr int kMultiChannel = 73;    // + part
constexpr int kMultiPartFlags = 249; // + part; bit 6: the part follows program changes
constexpr int kGlobalDeviceId = 102;
constexpr int kNameLength = 10;

constexpr size_t kClassicSingleSize = 267;
constexpr size_t kTISingleSize = 524;
constexpr size_t kMultiSize = 267;
constexpr size_t kGlobalSize = 267;
constexpr size_t kRequestSize = 10;
constexpr size_t kGlobalRequestSize = 8;
constexpr size_t kParameterChangeSize = 11;

constexpr unsigned char kSingleDump = 0x10;
constexpr unsigned char kMultiDump = 0x11;
constexpr unsigned char kGlobalDump = 0x12;
constexpr unsigned char kSingleRequest = 0x30;
constexpr unsigned char kMultiRequest = 0x31;
constexpr unsigned char kGlobalRequest = 0x35;

// Parameter pages: single data (6E and 6F on TI models only), part and multi settings, TI settings.
constexpr unsigned char kPageC = 0x6E;
constexpr unsigned char kPageD = 0x6F;
constexpr unsigned char kPageA = 0x70;
constexpr unsigned char kPageB = 0x71;
constexpr unsigned char kPageMulti = 0x72;
constexpr unsigned char kPageSettings = 0x73;
// Fixed parameter numbers.
constexpr unsigned char kParamDeviceId = 0x5D;        // page 73 (page 72 on classic models too)
constexpr unsigned char kParamMode = 0x7A;            // page 72: 2 = multi mode
constexpr unsigned char kParamProgramChanged = 0x21;  // page 72, sent: part pp plays program nn
constexpr unsigned char kParamPartSelectClassic = 0x7B;
constexpr unsigned char kParamPartSelectTI = 0x1D;
}  // namespace wire

// The sum of wire indices 5 to last, modulo 128: the checksum that stands at last + 1.
unsigned char DeviceChecksum(const Message& m, int last);

class VirusDevice {
 public:
  static constexpr int kModels = 7;      // 0 to 4 classic, 5 and 6 TI (6: four parts)
  static constexpr int kParts = 16;
  static constexpr int kPrograms = 128;  // per bank
  static constexpr int kDeviceIds = 16;

  // A model outside 0 to 6 is taken as 0, an ID outside 0 to 15 as 0.
  explicit VirusDevice(int model = 0, int deviceId = 0);

  // The factory state: factory sounds in every edit buffer and bank, single mode; model and ID kept.
  void Reset();

  int Model() const { return mModel; }
  bool SetModel(int model);  // false (nothing changes) outside 0 to 6; what is stored is kept
  bool IsTI() const { return mModel >= 5; }
  int PartCount() const { return mModel == 6 ? 4 : kParts; }
  size_t SingleSize() const { return IsTI() ? wire::kTISingleSize : wire::kClassicSingleSize; }
  int DeviceId() const { return mDeviceId; }
  bool SetDeviceId(int id);  // false outside 0 to 15
  bool MultiMode() const { return mMultiMode; }

  // The device's dumps, addressed from its ID. Single: bank 0 is the edit buffer of part `program`
  // (below PartCount()), banks 1 to 127 hold 128 stored singles each; 267 bytes on classic models,
  // 524 on TI models. Multi: bank 0 the edit buffer (any program byte, echoed), bank 1 the 128 stored
  // multis. Empty when there is no such bank, program or part.
  Message SingleDump(int bank, int program) const;
  Message MultiDump(int bank, int program) const;
  Message GlobalDump() const;

  // The ten name characters of a single or multi (same banks as above); "" when there is none.
  std::string SingleName(int bank, int program) const;
  std::string MultiName(int bank, int program) const;

  // The value a single parameter change would change: page 70, 71 (and 6E, 6F on TI models) of a part's
  // edit buffer; -1 for another page or part.
  int EditBufferValue(int part, int page, int param) const;

  // The part's edit buffer takes the program of the bank last chosen for it (control change 32; bank 1 at
  // first), as when the device's own controls change the program. False for no such part or program.
  bool PlayProgram(int part, int program);

  struct Outcome {
    bool addressed = false;        // a device message for this device (its ID, or any ID with omni)
    bool refused = false;          // addressed, but refused; note says why
    std::vector<Message> answers;  // dumps answering a request, in order
    std::string note;              // what the device did, for the log; "" for messages it ignores
  };
  // What the device does with one whole message from its MIDI in. With omni it takes device messages
  // addressed to any ID (the device's "omni" ID setting). Channel messages: control changes and program
  // changes reach the parts listening on that channel; everything else is ignored.
  Outcome Receive(const Message& m, bool omni = false);

 private:
  using SingleData = std::array<unsigned char, 512>;  // wire 9..264, then (TI) wire 266..521
  using MultiData = std::array<unsigned char, 256>;   // wire 9..264
  using GlobalData = std::array<unsigned char, 256>;  // wire 9..264

  static SingleData FactorySingle(int bank, int program);
  static MultiData FactoryMulti(int bank, int program);
  static GlobalData FactoryGlobal();
  static int Key(int bank, int program) { return bank * kPrograms + program; }

  bool HasSingle(int bank, int program) const;
  SingleData SingleAt(int bank, int program) const;  // only where HasSingle
  SingleData& SingleForWrite(int bank, int program);
  static bool HasMulti(int bank, int program);
  MultiData MultiAt(int bank, int program) const;    // only where HasMulti
  MultiData& MultiForWrite(int bank, int program);
  Message Frame(unsigned char command, int bank, int program, const unsigned char* data, bool tiSingle) const;

  void ReceiveChannelMessage(const Message& m, Outcome& out);
  void ReceiveRequest(const Message& m, Outcome& out);
  void ReceiveDump(const Message& m, Outcome& out);
  void ReceiveParameterChange(const Message& m, Outcome& out);
  bool TakeDeviceId(int value, Outcome& out);

  int mModel;
  int mDeviceId;
  bool mMultiMode = false;
  std::array<SingleData, kParts> mEdit{};
  std::map<int, SingleData> mStoredSingles;  // only those written; the rest are factory sounds
  MultiData mEditMulti{};
  std::map<int, MultiData> mStoredMultis;
  GlobalData mGlobal{};
  std::array<int, kParts> mBankSelect{};  // bank byte chosen by control change 32, per part
};

}  // namespace virussim
