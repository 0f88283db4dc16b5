// Whole sessions over a real JACK server, two programs talking MIDI: ravazed-host --serve hosts the
// editor on the synth's ports, virus-sim plays the synth, and the test drives both through their
// command lines. Every wait is for a line or a condition, with a time limit.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "ChildProcess.h"
#include "JackTestSupport.h"
#include "KitBitmap.h"
#include "KitPNG.h"
#include "PatchLibrarian.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

using jacktest::Message;

fs::path HostProgram() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self.parent_path().parent_path() / "tools" / "ravazed-host" / "ravazed-host";
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
bool Has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// "<clock ms> F0 00 ..." as virus-sim lists a message.
Message MessageOf(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;  // the time
  Message m;
  while (in >> word) m.push_back(static_cast<unsigned char>(std::stoi(word, nullptr, 16)));
  return m;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class JackServeSession : public jacktest::JackTest {
 protected:
  void SetUp() override {
    jacktest::JackTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(fs::exists(HostProgram())) << HostProgram();
    const std::string name = jacktest::UniqueClientName("ServeSim");
    sim = std::make_unique<testsupport::ChildProcess>(VIRUS_SIM_PROGRAM, std::vector<std::string>{"--name", name},
                                                      (dir.path() / "sim-err.txt").string());
    simIn = SimAsk("port in").substr(3);
    simOut = SimAsk("port out").substr(3);
    ASSERT_EQ(simIn, name + " in:Device In") << ReadAll(dir.path() / "sim-err.txt");
  }
  void TearDown() override {
    if (host) {
      host->CloseInput();
      host->Wait(20000);
    }
    host.reset();
    // Both programs end by themselves: a JACK client killed stalls the synchronous server until
    // the server notices.
    if (sim) {
      while (sim->ReadLine(200)) {
      }  // what a failed test left unread, so that the program is not stuck writing it
      sim->Ask("quit");
      sim->Wait(20000);
    }
    sim.reset();
    jacktest::JackTest::TearDown();
  }

  // Starts ravazed-host --serve on the simulator's ports and waits until both ways carry messages.
  void StartHost(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--serve", "--log", (dir.path() / "host.log").string(), "--midi-out", simIn,
                                     "--midi-in", simOut};
    args.insert(args.end(), extra.begin(), extra.end());
    host = std::make_unique<testsupport::ChildProcess>(HostProgram().string(), args, (dir.path() / "host-err.txt").string());
    ASSERT_TRUE(StartsWith(Host("get kQuickTab"), "ok kQuickTab = 0")) << HostErrors();
    // To the synth: a volume change from the host passes through to it (its value is the
    // sound's own). JACK carries a new connection some cycles after it was made.
    const bool out = testsupport::WaitUntil([&] {
      Host("hostmidi B0 07 64");
      Host("render 1");
      return StartsWith(SimAsk("wait 1 50"), "ok");
    });
    ASSERT_TRUE(out) << "nothing reaches the synth";
    // From the synth: its part select moves the editor's part tab. Read with get only, without
    // redraws: the panel is not drawn while the synth moves a value.
    // The start-up device enquiry holds the transfer thread and its capture; let it end first.
    WaitIdle();
    const bool in = testsupport::WaitUntil([&] {
      SimAsk("send part 1");
      return WaitForHost("get kQuickTab", "ok kQuickTab = 1", false, std::chrono::milliseconds(500));
    });
    ASSERT_TRUE(in) << "nothing arrives from the synth";
    SimAsk("send part 0");
    ASSERT_TRUE(WaitForHost("get kQuickTab", "ok kQuickTab = 0", false));
    ASSERT_EQ(SimAsk("clear"), "ok");
  }
  // Quits the host and waits for its end.
  void QuitHost() {
    EXPECT_TRUE(StartsWith(Host("quit"), "ok closed in ")) << HostErrors();
    EXPECT_EQ(host->Wait(20000), 0) << HostErrors();
    host.reset();
  }

  std::string Host(const std::string& command, int timeoutMs = 30000) {
    return host->Ask(command, timeoutMs).value_or("(no answer to " + command + ")");
  }
  // Asks until the answer starts with the text, 20 ms apart, with the host's idle ticks (main-thread
  // work and redraws) in between or without; false when it did not within the limit.
  bool WaitForHost(const std::string& command, const std::string& start, bool ticks = true,
                   std::chrono::milliseconds limit = testsupport::kHungAfter) {
    return testsupport::WaitUntil(
        [&] {
          if (StartsWith(Host(command), start)) return true;
          if (ticks) Host("idle 20");
          else std::this_thread::sleep_for(std::chrono::milliseconds(20));
          return false;
        },
        limit);
  }
  // The transfer's end: the host's own wait-idle, with its time limit.
  void WaitIdle(int ms = jacktest::kHung) { ASSERT_EQ(Host("wait-idle " + std::to_string(ms), ms + 10000), "ok idle"); }
  std::string Texts() { return Host("texts"); }

  std::string SimAsk(const std::string& command, int timeoutMs = 10000) {
    return sim->Ask(command, timeoutMs).value_or("(no answer)");
  }
  // Until the simulator has received n messages since its last clear; its answer.
  std::string SimWait(int n) {
    return SimAsk("wait " + std::to_string(n) + " " + std::to_string(jacktest::kHung), jacktest::kHung + 10000);
  }
  // What the simulator received since its last clear.
  std::vector<Message> SimReceived() {
    const std::string head = SimAsk("received");
    std::vector<Message> out;
    if (!StartsWith(head, "ok ")) return out;
    const int n = std::stoi(head.substr(3));
    for (int i = 0; i < n; ++i) out.push_back(MessageOf(sim->ReadLine(10000).value_or("")));
    return out;
  }
  std::string HostErrors() const { return ReadAll(dir.path() / "host-err.txt"); }
  std::string Path(const std::string& name) const { return (dir.path() / name).string(); }

  testsupport::TempDir dir{"ravazed-serve-jack"};
  jacktest::ScopedEnv dataEnv{"RAVAZED_DATA_DIR", dir.path().c_str()};
  jacktest::ScopedEnv resources{"RAVAZED_RESOURCES", RAVAZED_FIXTURE_PANEL_DIR};
  std::unique_ptr<testsupport::ChildProcess> sim, host;
  std::string simIn, simOut;
};

// The part's sound requested from the bank edit menu: the synth gets the edit-buffer request, the
// panel takes its answer (status line, part name, the pixels of the name display).
TEST_F(JackServeSession, TheEditBufferRequestBringsTheSynthsSound) {
  StartHost();
  if (HasFatalFailure()) return;
  ASSERT_EQ(Host("set kMainTab 1"), "ok kMainTab = 1 \"Librarian\"");
  ASSERT_TRUE(StartsWith(Host("png " + Path("before.png")), "ok"));
  ASSERT_EQ(Host("menu 0/0"), "ok 1 menu answer waiting");
  const std::string click = Host("click 700 74");
  EXPECT_TRUE(Has(click, "chose 0/0 \"from Active Slot to Plug-in GUI\"")) << click;
  WaitIdle();
  const std::string texts = Texts();
  EXPECT_TRUE(Has(texts, "status1=\"Data request completed!\"")) << texts;
  EXPECT_TRUE(Has(texts, "part1=\"Part 01   \"")) << texts;
  ASSERT_TRUE(StartsWith(Host("png " + Path("after.png")), "ok"));

  const std::vector<Message> got = SimReceived();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front(), (Message{0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x30, 0x00, 0x00, 0xF7}));
  std::unique_ptr<KitMemBitmap> one(KitLoadPNG(Path("before.png").c_str())), two(KitLoadPNG(Path("after.png").c_str()));
  ASSERT_TRUE(one && two);
  int changed = 0;
  for (int y = 20; y < 33; ++y)  // the part 1 name display
    for (int x = 20; x < 100; ++x) changed += one->GetPixel(x, y) != two->GetPixel(x, y);
  EXPECT_GT(changed, 0);
}

// Panel changes arrive as the bytes the synth expects: a part name typed in goes out as that part's
// single dump with the name in place, a new device ID as the global dump the synth takes it from.
TEST_F(JackServeSession, PanelChangesArriveAsTheirExactBytes) {
  StartHost();
  if (HasFatalFailure()) return;
  ASSERT_EQ(Host("type kPatchName+1 Evening"), "ok kPatchName+1 = \"Evening\"");
  WaitIdle();
  ASSERT_EQ(SimWait(1), "ok 1");
  const std::vector<Message> got = SimReceived();
  ASSERT_EQ(got.size(), 1u);
  const Message& dump = got[0];
  ASSERT_EQ(dump.size(), 267u);
  EXPECT_EQ(Message(dump.begin(), dump.begin() + 9), (Message{0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x10, 0x00, 0x01}));
  EXPECT_EQ(std::string(dump.begin() + 249, dump.begin() + 259), "Evening   ");
  EXPECT_EQ(SimAsk("refusals"), "ok 0");

  ASSERT_EQ(Host("set kDeviceID 3"), "ok kDeviceID = 3 \"4\"");
  WaitIdle();
  EXPECT_EQ(SimAsk("id"), "ok id 3");
}

// The state saved, the editor quit and started again on the saved file: the synth gets the same
// arrangement it got from the first session's push.
TEST_F(JackServeSession, ALoadedStatePushesTheSavedSound) {
  StartHost();
  if (HasFatalFailure()) return;
  ASSERT_EQ(Host("type kMultiName Evening"), "ok kMultiName = \"Evening\"");
  WaitIdle();
  ASSERT_EQ(Host("set kPartMidiChannel+2 5"), "ok kPartMidiChannel+2 = 5 \"6\"");
  ASSERT_EQ(Host("set kMainTab 1"), "ok kMainTab = 1 \"Librarian\"");
  ASSERT_EQ(SimAsk("clear"), "ok");
  ASSERT_EQ(Host("menu 5"), "ok 1 menu answer waiting");
  EXPECT_TRUE(Has(Host("click 700 74"), "chose 5 \"Push Current Arrangement to HW\""));
  WaitIdle();
  ASSERT_TRUE(StartsWith(SimWait(1), "ok"));
  const std::vector<Message> pushed = SimReceived();
  ASSERT_FALSE(pushed.empty());
  const Message multi = pushed.back();
  ASSERT_GT(multi.size(), 23u);
  EXPECT_EQ(std::string(multi.begin() + 13, multi.begin() + 23), "Evening   ");
  ASSERT_EQ(Host("save " + Path("state.aupreset")), "ok saved \"" + Path("state.aupreset") + "\"");
  QuitHost();

  // A new session on a synth that has forgotten it all: loading the file pushes the same arrangement.
  ASSERT_EQ(SimAsk("reset"), "ok");
  StartHost();
  if (HasFatalFailure()) return;
  ASSERT_EQ(Host("load " + Path("state.aupreset")), "ok restored \"" + Path("state.aupreset") + "\"");
  WaitIdle();
  ASSERT_TRUE(StartsWith(SimWait(1), "ok"));
  const std::vector<Message> again = SimReceived();
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again.back(), multi);
  EXPECT_EQ(Host("get kPartMidiChannel+2"), "ok kPartMidiChannel+2 = 5 \"6\"");
  EXPECT_TRUE(Has(Texts(), "multi=\"Evening\""));
}

// The librarian's round: a device bank requested into the upper grid, a slot renamed from its menu
// and stored back to the synth, the bank saved over its file; the library scan reads the file back
// with the synth's records and the new name.
TEST_F(JackServeSession, ABankFromTheSynthRenamedStoredAndSaved) {
  // A bank file for the upper pane to show: the synth's bank 3 as it leaves the factory.
  const fs::path patches = dir.path() / "Patches";
  fs::create_directories(patches);
  {
    std::ofstream seed(patches / "Seed.syx", std::ios::binary);
    for (int program = 0; program < 128; ++program) {
      const Message dump = Device().Sim().WithDevice([&](virussim::VirusDevice& d) { return d.SingleDump(3, program); });
      seed.write(reinterpret_cast<const char*>(dump.data()), static_cast<std::streamsize>(dump.size()));
    }
  }
  StartHost();
  if (HasFatalFailure()) return;
  ASSERT_EQ(Host("get kPatchSelectionListUpper"), "ok kPatchSelectionListUpper = 0 \"Seed.syx\"");
  ASSERT_EQ(Host("set kLibSyncTimer 0"), "ok kLibSyncTimer = 0 \"200 ms\"");
  ASSERT_EQ(Host("set kMainTab 1"), "ok kMainTab = 1 \"Librarian\"");
  ASSERT_EQ(Host("menu 0/3"), "ok 1 menu answer waiting");
  EXPECT_TRUE(Has(Host("click 700 74"), "chose 0/3 \"All Patches from Selected Bank\""));
  WaitIdle(180000);
  ASSERT_TRUE(Has(Texts(), "status1=\"Data request completed!\""));
  std::vector<Message> bank;  // the dumps the synth answered with, in program order
  {
    const std::string head = SimAsk("sent");
    ASSERT_TRUE(StartsWith(head, "ok ")) << head;
    for (int i = std::stoi(head.substr(3)); i > 0; --i) {
      const Message m = MessageOf(sim->ReadLine(10000).value_or(""));
      if (m.size() > 259) bank.push_back(m);
    }
  }
  ASSERT_EQ(bank.size(), 128u);
  ASSERT_EQ(SimAsk("clear"), "ok");

  // Slot 1 of the upper grid: its menu's Rename, the name typed into the entry, then stored to the
  // synth at the slot's place in the bank.
  ASSERT_EQ(Host("menu 2"), "ok 1 menu answer waiting");
  EXPECT_TRUE(Has(Host("click 22 92 right"), "chose 2 \"Rename\""));
  ASSERT_EQ(Host("type kPatchRename Renamed"), "ok kPatchRename = \"Renamed\"");
  ASSERT_EQ(Host("menu 2/0"), "ok 1 menu answer waiting");
  EXPECT_TRUE(Has(Host("click 700 74"), "chose 2/0 \"To Currently Selected Slot & Bank\""));
  WaitIdle();
  ASSERT_EQ(SimWait(1), "ok 1");
  const std::vector<Message> stored = SimReceived();
  ASSERT_EQ(stored.size(), 1u);
  ASSERT_EQ(stored[0].size(), bank[0].size());
  EXPECT_EQ(Message(stored[0].begin(), stored[0].begin() + 9), (Message{0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x10, 0x01, 0x00}));
  EXPECT_EQ(std::string(stored[0].begin() + 249, stored[0].begin() + 259), "Renamed   ");
  EXPECT_EQ(SimAsk("refusals"), "ok 0");

  ASSERT_EQ(Host("menu 7"), "ok 1 menu answer waiting");
  EXPECT_TRUE(Has(Host("click 700 74"), "chose 7 \"Save (Overwrite current bank)\""));
  ASSERT_TRUE(WaitForHost("texts", "ok status1=\"Bank saved!\""));

  PatchLibrarian library;
  library.mDataFolder = dir.path().string() + "/";
  library.loadPatchesFromFilesystem(patches.string());
  const PatchFile* saved = nullptr;
  for (const PatchFile* file : library.mSinglesFiles)
    if (file->mFileName == "Seed.syx") saved = file;
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->mPatches.size(), 128u);
  EXPECT_EQ(saved->mPatches[0].mName, "Renamed   ");
  // The renamed record: the synth's sound with the new name.
  const SysexBytes& renamed = saved->mPatches[0].mMessages.at(0).mBytes;
  ASSERT_GE(renamed.size(), 259u);
  EXPECT_EQ(std::string(renamed.begin() + 249, renamed.begin() + 259), "Renamed   ");
  EXPECT_TRUE(std::equal(bank[0].begin() + 9, bank[0].begin() + 249, renamed.begin() + 9));
  // Every other record holds the dump as the synth sent it.
  for (size_t i = 1; i < 128; ++i) {
    ASSERT_FALSE(saved->mPatches[i].mMessages.empty()) << i;
    EXPECT_EQ(saved->mPatches[i].mName, std::string(bank[i].begin() + 249, bank[i].begin() + 259)) << i;
    EXPECT_TRUE(jacktest::RecordHolds(saved->mPatches[i].mMessages[0].mBytes, bank[i])) << "record " << i;
  }
}

// A bank request cancelled half-way: the synth got only some requests, the status says so, and the
// editor takes commands again.
TEST_F(JackServeSession, ABankRequestCancelledHalfWay) {
  StartHost();
  if (HasFatalFailure()) return;
  ASSERT_EQ(Host("set kLibSyncTimer 0"), "ok kLibSyncTimer = 0 \"200 ms\"");
  ASSERT_EQ(Host("set kMainTab 1"), "ok kMainTab = 1 \"Librarian\"");
  ASSERT_EQ(Host("menu 0/3"), "ok 1 menu answer waiting");
  EXPECT_TRUE(Has(Host("click 700 74"), "chose 0/3 \"All Patches from Selected Bank\""));
  // Some records in: the request runs and commands that change the sound are refused.
  ASSERT_TRUE(StartsWith(SimWait(4), "ok"));
  EXPECT_TRUE(StartsWith(Host("set kVirusModel 1"), "error busy: a transfer runs"));
  ASSERT_TRUE(StartsWith(Host("set kCancelDataRequest 1"), "ok kCancelDataRequest = 1"));
  WaitIdle();
  EXPECT_TRUE(Has(Texts(), "status1=\"Data request cancelled!\""));
  const size_t requests = SimReceived().size();
  EXPECT_GE(requests, 4u);
  EXPECT_LT(requests, 64u);
  EXPECT_EQ(Host("set kVirusModel 1"), "ok kVirusModel = 1 \"Virus B\"");
}

// A synth that does not answer: the request ends with the time-out text after trying every device
// ID, and the editor takes commands again.
TEST_F(JackServeSession, ASynthThatDoesNotAnswer) {
  StartHost();
  if (HasFatalFailure()) return;
  ASSERT_EQ(SimAsk("answer never"), "ok never");
  ASSERT_EQ(Host("set kLibSyncTimer 0"), "ok kLibSyncTimer = 0 \"200 ms\"");
  ASSERT_EQ(Host("set kMainTab 1"), "ok kMainTab = 1 \"Librarian\"");
  ASSERT_EQ(Host("menu 0/0"), "ok 1 menu answer waiting");
  Host("click 700 74");
  WaitIdle(90000);
  EXPECT_TRUE(Has(Texts(), "status1=\"CONNECTION TIMED OUT!\""));
  const std::vector<Message> got = SimReceived();
  ASSERT_GE(got.size(), 17u);  // the request, then one at each of the 16 device IDs
  for (int id = 0; id < 16; ++id) {
    const Message request{0xF0, 0x00, 0x20, 0x33, 0x01, static_cast<unsigned char>(id), 0x30, 0x00, 0x00, 0xF7};
    EXPECT_NE(std::find(got.begin(), got.end(), request), got.end()) << "no request at device ID " << id;
  }
  EXPECT_EQ(Host("set kVirusModel 1"), "ok kVirusModel = 1 \"Virus B\"");
}

}  // namespace
