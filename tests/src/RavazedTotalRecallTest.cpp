// The total-recall chunk: its layout, the names it stores, a round trip between two plug-in
// objects through a host's .aupreset file (with and without a synth attached), the push after a
// restore, and damaged chunks that are refused without changing anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <chrono>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <regex>
#include <thread>

#include "EditorTestSupport.h"
#include "IControl.h"
#include "IParam.h"
#include "LogCapture.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageSenderProtocol.h"
#include "RavazedTotalRecall.h"
#include "UIConfigManager.h"
#include "WaitUntil.h"

namespace {

using namespace RavazedParam;
using editortest::EditorEnvironment;
using editortest::HostedEditor;
using Bytes = std::vector<uint8>;

// A parameter of the saved range that the fixture panel leaves at the framework's range 0..1 with
// step 1 (the host's redraw after a restore rounds values to their step).
constexpr int kSoundParam = 100;
const std::string kLongPort = "Virus TI Desktop Synth Port With A Long Name";  // 44 characters

Bytes Data(const ByteChunk& c) { return Bytes(c.Data(), c.Data() + c.Size()); }

ByteChunk ChunkOf(const Bytes& b) {
  ByteChunk c;
  if (!b.empty()) c.AppendBytes(b.data(), static_cast<int>(b.size()));
  return c;
}

double DoubleAt(const Bytes& b, size_t at) {
  double v;
  std::memcpy(&v, b.data() + at, 8);
  return v;
}

// Where the fields of a full chunk lie.
struct Layout {
  size_t snapshotLength = 28, snapshot = 32, names, selections, values, end;
  std::vector<size_t> nameFields;
  explicit Layout(const Bytes& b) {
    const size_t n = (size_t(b[28]) << 24) | (size_t(b[29]) << 16) | (size_t(b[30]) << 8) | size_t(b[31]);
    names = snapshot + n;
    size_t at = names;
    for (int i = 0; i < 19; ++i) {
      nameFields.push_back(at);
      int32_t l;
      std::memcpy(&l, b.data() + at, 4);
      at += 4 + size_t(l);
    }
    selections = at;
    values = at + 32;
    end = values + 9773 * 8;
  }
};

TEST(PatchManagerTest, StringFieldsAreCutAtTheirLimitAndAtAZeroByte) {
  struct Case {
    std::string text;
    int maxLen;
    std::string stored;
  };
  const Case cases[] = {
      {"Short", 10, "Short"},
      {"ExactlyTen", 10, "ExactlyTen"},
      {"Eleven Char", 10, "Eleven Cha"},
      {std::string(40, 'p'), 32, std::string(32, 'p')},
      {std::string("ab\0cd", 5), 10, "ab"},
      {"", 10, ""},
  };
  for (const Case& c : cases) {
    ByteChunk chunk;
    PatchManager::putStringToChunk(&chunk, c.text, c.maxLen);
    std::string read;
    EXPECT_EQ(chunk.ReadString(read, 0), chunk.Size());
    EXPECT_EQ(read, c.stored) << c.text;
  }
}

TEST(RavazedTotalRecallTest, ShortAndFullFormsHaveTheirLayout) {
  EditorEnvironment env;
  auto plug = env.Make();
  ByteChunk shortForm;
  ASSERT_TRUE(plug->SerializeState2(&shortForm, false));
  EXPECT_EQ(shortForm.Size(), 4 + 8 + 8 + 9773 * 8);
  EXPECT_EQ(shortForm.Size(), 78204);

  plug->GetParam(kQuickTab)->mValue = 5;
  ByteChunk full;
  ASSERT_TRUE(plug->SerializeState(&full));
  const Bytes b = Data(full);
  const Bytes golden = {0x00, 0x00, 0x00, 0x01};
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), golden);
  EXPECT_EQ(DoubleAt(b, 4), 5.0);
  EXPECT_EQ(DoubleAt(b, 12), 3.0);
  const Bytes block = {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x31, 0x7C};  // N = 78,204
  EXPECT_EQ(Bytes(b.begin() + 20, b.begin() + 32), block);
  const Bytes snapshot = Data(plug->mPatchManager->getData());
  EXPECT_EQ(Bytes(b.begin() + 32, b.begin() + 32 + 78204), snapshot) << "the snapshot taken at start-up";
  const Layout at(b);
  EXPECT_EQ(at.end, b.size());
  // 17 names "- INIT -" and twice "Reset MIDI Device" (no port chosen).
  EXPECT_EQ(b.size(), size_t(20 + (12 + 78204 + 17 * (4 + 8) + 2 * (4 + 17)) + 32 + 9773 * 8));
  EXPECT_EQ(DoubleAt(b, at.values + 8 * kVirusModel), 3.0);
}

TEST(RavazedTotalRecallTest, NamesAreCutWhenSavedAndPaddedWhenRestored) {
  EditorEnvironment env;
  env.midi.AddOutputPort(kLongPort);
  auto plug = env.Make();
  plug->mPatchManager->setName(1, "A Long Patch Name");
  EditorEnvironment::OpenPorts(*plug, kLongPort, "");
  plug->GetParam(kDeviceInSelection)->mValue = 7;  // an index the menu has no text for
  ByteChunk chunk;
  plug->SerializeState(&chunk);
  EXPECT_EQ(plug->mPatchManager->getName(kNameMidiIn), "Set Name");
  EXPECT_EQ(plug->mPatchManager->getName(kNameMidiOut), kLongPort);

  PatchManagerBlock block;
  ASSERT_GT(PatchManager::parseBlock(chunk, 20, &block), 0);
  EXPECT_EQ(block.names[1], std::string("A Long Pat"));
  EXPECT_EQ(block.names[0], std::string("- INIT -\0\0", 10)) << "restored names are ten characters";
  EXPECT_EQ(block.names[kNameMidiIn], "Set Name");
  EXPECT_EQ(block.names[kNameMidiOut], kLongPort.substr(0, 32));
}

// The reader refuses numbers that are not finite, so a project must never be saved with one.
// A multi dump whose name holds a line feed, other control bytes and bytes of 0x80 and above: the
// panel and the saved state keep the name as it came, and at the restore each of the debug log's
// entries stays one stamped line of printable text.
TEST(RavazedTotalRecallTest, ANameFromTheSynthIsKeptAsItCameAndLoggedPrintable) {
  EditorEnvironment env;
  env.CreateLog();
  auto plug = env.Make();
  EditorEnvironment::OpenPorts(*plug, editortest::kSynthIn, editortest::kSynthOut);  // names come back with a port
  const std::string name("AB\nCD\x01\xF1\x80GH", 10);
  VirusProtocol::SysExBytes dump = VirusProtocol::multiDump(0, 0, 0, nullptr);
  std::copy(name.begin(), name.end(), dump.begin() + VirusProtocol::kMultiNameIndex);
  VirusProtocol::writeChecksums(dump);
  plug->mMidiManager->mEditorRequestActive = true;
  ISysEx message(0, dump.data(), static_cast<int>(dump.size()));
  plug->ProcessSysEx(&message, true);
  ASSERT_EQ(plug->GetParam(kMultiName)->GetDisplayText(0), name);

  ByteChunk chunk;
  ASSERT_TRUE(plug->SerializeState(&chunk));
  PatchManagerBlock block;
  ASSERT_GT(PatchManager::parseBlock(chunk, 20, &block), 0);
  EXPECT_EQ(block.names[kNameMulti], name);
  ASSERT_EQ(plug->UnserializeState(&chunk, 0), chunk.Size());
  EXPECT_EQ(plug->GetParam(kMultiName)->GetDisplayText(0), name);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return plug->mMidiManager->isIdle(JobThread::kTransfer); }))
      << "the push after the restore never ended";

  std::ifstream in(env.LogPath(), std::ios::binary);
  const std::regex entry(R"(\d{4}-\d{2}-\d{2}\.\d{2}:\d{2}:\d{2}\t [\x20-\x7E]*)");
  int recalled = 0;
  for (std::string line; std::getline(in, line);) {
    EXPECT_TRUE(std::regex_match(line, entry)) << line;
    recalled += line.find("\t PROJECT RECALL: Multi name AB\\x0ACD\\x01\\xF1\\x80GH") != std::string::npos;
  }
  EXPECT_EQ(recalled, 1);
}

TEST(RavazedTotalRecallTest, AValueThatIsNotANumberIsSavedAsItsDefault) {
  EditorEnvironment env;
  auto plug = env.Make();
  plug->GetParam(kSoundParam)->mValue = std::numeric_limits<double>::quiet_NaN();
  plug->GetParam(kMultiName)->SetNormalized(plug->GetParam(kMultiName)->GetNormalized());  // a text parameter
  ByteChunk chunk;
  plug->SerializeState(&chunk);
  const Bytes b = Data(chunk);
  EXPECT_EQ(DoubleAt(b, Layout(b).values + 8 * kSoundParam), plug->GetParam(kSoundParam)->mDefault);
  EXPECT_EQ(plug->UnserializeState(&chunk, 0), chunk.Size());
}

TEST(RavazedTotalRecallTest, AModelOutsideTheModelListShowsNothing) {
  EditorEnvironment env;
  auto plug = env.Make();
  plug->GetParam(kVirusModel)->mValue = 5;
  ByteChunk chunk;
  plug->SerializeState2(&chunk, false);
  plug->mUIConfig->mValueLists["virusModel"] = {"Virus A"};
  plug->displayModel("something");
  EXPECT_EQ(plug->UnserializeState2(&chunk, 0, false), chunk.Size());
  EXPECT_EQ(plug->mVirusModel, 5);
  EXPECT_EQ(plug->mModelDisplay->GetTextForPlug(), "");
}

// Two plug-in objects in one host process: the first saves an .aupreset, the second restores it.
class RoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    env.midi.AddOutputPort(kLongPort);
    preset = (env.dataDir.path() / "state.aupreset").string();
  }
  // Saves the state of a first editor with the given ports, model and values.
  void SaveFirst(const std::string& out, int model) {
    HostedEditor a;
    ASSERT_TRUE(a.plug);
    ASSERT_EQ(a.host.Initialize(), noErr);
    Ravazed& p = *a.plug;
    EditorEnvironment::OpenPorts(p, out, editortest::kSynthOut);
    p.GetParam(kQuickTab)->mValue = 9;
    p.GetParam(kVirusModel)->mValue = model;
    p.GetParam(kDeviceID)->mValue = 4;
    p.GetParam(kSoundParam)->mValue = 1.0;
    p.GetParam(kMIDIFilterDAWCCPassThrough + 2)->mValue = 0.0;  // notes from the host blocked
    p.GetParam(kBankSelection)->SetNormalized(1.0);
    p.mPatchManager->setName(0, "My Multi");
    p.mPatchManager->setName(4, "Bass 4");
    std::string error;
    ASSERT_EQ(a.host.SaveClassInfo(preset, &error), noErr) << error;
    CFPropertyListRef state = nullptr;
    ASSERT_EQ(a.host.GetClassInfo(&state), noErr);
    savedData = DataOf(state);
    CFRelease(state);
  }
  static Bytes DataOf(CFPropertyListRef state) {
    ByteChunk c;
    GetDataFromDict(static_cast<CFDictionaryRef>(state), "data", &c);
    return Data(c);
  }
  // The jobs the second editor starts, with the virtual time, the messages sent before each and
  // the restored state each job starts from (the push ends the recall state and stores the name).
  struct JobSeen {
    int job;
    uint64_t sleptMs;
    size_t sentBefore;
    bool stateRecalled, pushActive;
    std::string multiName;
  };
  void WatchJobs(Ravazed& p, const std::string& port = editortest::kSynthIn) {
    p.mMidiManager->mJobHook = [this, &p, port](MIDIMessageSender& r) {
      std::lock_guard<std::mutex> lock(jobsLock);
      seenJobs.push_back({r.mJob, env.clock.SleptMs(), env.midi.Received(port).size(), p.mStateRecalled,
                          p.mArrangementPushActive, p.mPatchManager->getName(0)});
    };
  }
  // Waits until the transfer thread is idle, then takes what its jobs recorded.
  void WaitForJobs(Ravazed& p) {
    EXPECT_TRUE(testsupport::WaitUntil([&] { return p.mMidiManager->isIdle(JobThread::kTransfer); }))
        << "the transfer job never ended";
    std::lock_guard<std::mutex> lock(jobsLock);
    jobs = seenJobs;
  }

  EditorEnvironment env;
  std::string preset;
  Bytes savedData;
  std::mutex jobsLock;
  std::vector<JobSeen> seenJobs;  // guarded by jobsLock
  std::vector<JobSeen> jobs;      // the copy a test reads
};

TEST_F(RoundTrip, WithASynthAttachedEverythingComesBackAndATIModelIsPushed) {
  SaveFirst(kLongPort, 5);
  HostedEditor b;
  Ravazed& p = *b.plug;
  WatchJobs(p, kLongPort);
  env.clock.ResetCounts();
  std::string error;
  ASSERT_EQ(b.host.RestoreClassInfo(preset, &error), noErr) << error;
  WaitForJobs(p);

  // Ports reopened by name; the output's name had been cut to 32 characters.
  const auto& outs = p.getExternalMIDIOutNames();
  EXPECT_EQ(outs[size_t(p.GetParam(kDeviceOutSelection)->Int())], kLongPort);
  EXPECT_EQ(env.midi.OpenOutputCount(kLongPort), 1);
  EXPECT_EQ(env.midi.OpenInputCount(editortest::kSynthOut), 1);
  EXPECT_TRUE(p.mMidiOutputReady);
  // Values, part, model, names.
  EXPECT_EQ(p.mEditedPart, 9);
  EXPECT_EQ(p.mVirusModel, 5);
  EXPECT_EQ(p.GetParam(kSoundParam)->mValue, 1.0);
  EXPECT_EQ(p.mDeviceId, 4);
  EXPECT_TRUE(p.mDawFilterBlocked[2]);
  EXPECT_FALSE(p.mDawFilterBlocked[0]);
  EXPECT_EQ(p.GetParam(kBankSelection)->GetNormalized(), 1.0);
  EXPECT_STREQ(p.GetParam(kMultiName)->GetDisplayText(0), "My Multi");
  EXPECT_STREQ(p.GetParam(kPatchName + 3)->GetDisplayText(0), "Bass 4");
  EXPECT_EQ(p.mModelDisplay->GetTextForPlug(), "Virus TI");
  EXPECT_EQ(p.GetParam(kLibSyncTimer)->mValue, 3.0);

  // TI: the start-up message goes out 50 ms before the arrangement push (job 0), which starts from
  // the restored state and ends the recall state.
  const std::vector<std::vector<unsigned char>> sent = env.midi.Received(kLongPort);
  ASSERT_GE(sent.size(), 1u);
  EXPECT_EQ(sent[0], (std::vector<unsigned char>{0xF0, 0x00, 0x20, 0x33, 0x01, 0x04, 0x73, 0x00, 0x40, 0x00, 0xF7}));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].job, MIDIMessageSender::kJobTIArrangementPush);
  EXPECT_EQ(jobs[0].sleptMs, 50u);
  EXPECT_EQ(jobs[0].sentBefore, 1u);
  EXPECT_TRUE(jobs[0].stateRecalled);
  EXPECT_TRUE(jobs[0].pushActive);
  EXPECT_EQ(jobs[0].multiName, std::string("My Multi\0\0", 10));
  EXPECT_FALSE(p.mMidiManager->mSender->mToLibrarian);
  EXPECT_FALSE(p.mStateRecalled);
  EXPECT_FALSE(p.mArrangementPushActive);

  // Saving again gives the same bytes.
  CFPropertyListRef again = nullptr;
  ASSERT_EQ(b.host.GetClassInfo(&again), noErr);
  EXPECT_EQ(DataOf(again), savedData) << "the host's redraw after the restore changed no value";
  CFRelease(again);
}

// The stored port appeared after the editor opened and after its menu last read the ports: the
// restore reads them afresh, opens the port, and the selector shows it from the new list.
TEST_F(RoundTrip, AStoredPortThatAppearedAfterTheEditorOpenedIsReopened) {
  SaveFirst(kLongPort, 5);
  ASSERT_TRUE(env.midi.RemoveOutputPort(kLongPort));
  HostedEditor b;
  Ravazed& p = *b.plug;
  const std::vector<std::string> menu = editortest::ClickPortMenu(p, kDeviceOutSelection);
  ASSERT_EQ(std::find(menu.begin(), menu.end(), kLongPort), menu.end());
  env.midi.AddOutputPort(kLongPort);
  WatchJobs(p, kLongPort);
  ASSERT_EQ(b.host.RestoreClassInfo(preset), noErr);
  WaitForJobs(p);
  EXPECT_EQ(env.midi.OpenOutputCount(kLongPort), 1);
  EXPECT_TRUE(p.mMidiOutputReady);
  const IParam* selector = p.GetParam(kDeviceOutSelection);
  EXPECT_EQ(selector->GetDisplayText(selector->Int()), kLongPort);
  EXPECT_EQ(editortest::ClickPortMenu(p, kDeviceOutSelection).back(), kLongPort);
}

TEST_F(RoundTrip, AClassicModelStartsTheClassicPushAndSendsNoTIMessage) {
  SaveFirst(editortest::kSynthIn, 3);
  HostedEditor b;
  WatchJobs(*b.plug);
  ASSERT_EQ(b.host.RestoreClassInfo(preset), noErr);
  WaitForJobs(*b.plug);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].job, MIDIMessageSender::kJobArrangementPush);
  EXPECT_EQ(jobs[0].sleptMs, 0u);
  EXPECT_EQ(jobs[0].sentBefore, 0u);
  for (const auto& m : env.midi.Received(editortest::kSynthIn)) EXPECT_NE(m[6], 0x73);
  EXPECT_EQ(b.plug->GetParam(kLibSyncTimer)->mValue, 1.0);
}

TEST_F(RoundTrip, AwayFromTheSynthOnlyPartModelAndSelectionsComeBackAndTheValuesAreKept) {
  SaveFirst(kLongPort, 5);
  ASSERT_TRUE(env.midi.RemoveOutputPort(kLongPort));
  ASSERT_TRUE(env.midi.RemoveOutputPort(editortest::kSynthIn));
  HostedEditor b;
  Ravazed& p = *b.plug;
  WatchJobs(p);
  ASSERT_EQ(b.host.RestoreClassInfo(preset), noErr);
  WaitForJobs(p);
  EXPECT_EQ(p.mEditedPart, 9);
  EXPECT_EQ(p.mVirusModel, 5);
  EXPECT_EQ(p.GetParam(kBankSelection)->GetNormalized(), 1.0);
  EXPECT_EQ(p.GetParam(kDeviceOutSelection)->mValue, 0.0);
  EXPECT_FALSE(p.mMidiOutputReady);
  EXPECT_EQ(p.GetParam(kSoundParam)->mValue, 0.0) << "no value is restored away from the synth";
  EXPECT_FALSE(p.mStateRecalled);
  EXPECT_TRUE(jobs.empty());

  // The next save keeps the project's sound: every value not changed since goes back as it came.
  CFPropertyListRef state = nullptr;
  ASSERT_EQ(b.host.GetClassInfo(&state), noErr);
  const Bytes again = DataOf(state);
  CFRelease(state);
  const Layout a(savedData), c(again);
  EXPECT_EQ(Bytes(again.begin() + long(c.values), again.end()), Bytes(savedData.begin() + long(a.values), savedData.end()));

  p.GetParam(kSoundParam + 1)->mValue = 1.0;  // changed since the restore: saved as it is now
  ByteChunk changed;
  p.SerializeState(&changed);
  const Bytes d = Data(changed);
  EXPECT_EQ(DoubleAt(d, Layout(d).values + 8 * (kSoundParam + 1)), 1.0);
  EXPECT_EQ(DoubleAt(d, Layout(d).values + 8 * kSoundParam), 1.0);
}

// A port chosen before the restore restores the values, but when the stored port is gone the old
// one is closed and nothing is pushed to a port that is not open.
TEST_F(RoundTrip, AStoredPortThatIsGoneRestoresValuesButPushesNothing) {
  SaveFirst(kLongPort, 5);
  ASSERT_TRUE(env.midi.RemoveOutputPort(kLongPort));
  HostedEditor b;
  Ravazed& p = *b.plug;
  EditorEnvironment::OpenPorts(p, editortest::kSynthIn, "");
  WatchJobs(p);
  ASSERT_EQ(b.host.RestoreClassInfo(preset), noErr);
  WaitForJobs(p);
  EXPECT_EQ(p.GetParam(kSoundParam)->mValue, 1.0);
  EXPECT_EQ(env.midi.OpenOutputCount(editortest::kSynthIn), 0);
  EXPECT_FALSE(p.mMidiOutputReady);
  EXPECT_TRUE(jobs.empty());
  EXPECT_TRUE(env.midi.Received(editortest::kSynthIn).empty());
}

// Stored projects may hold other values in the three header words: the reader skips them and
// restores the chunk as it restores one written with 00 00 00 01.
TEST_F(RoundTrip, HeaderWordsAreSkippedWhateverTheyHold) {
  SaveFirst(editortest::kSynthIn, 5);
  Bytes other = savedData;
  const uint8 words[3][4] = {{0x00, 0x00, 0x00, 0x02}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x01, 0x00, 0x00, 0x00}};
  for (int w = 0; w < 3; ++w) std::memcpy(&other[w == 0 ? 0 : 16 + 4 * w], words[w], 4);
  HostedEditor b;
  Ravazed& p = *b.plug;
  WatchJobs(p);
  ByteChunk chunk = ChunkOf(other);
  EXPECT_EQ(p.UnserializeState(&chunk, 0), static_cast<int>(other.size())) << p.TakeStateRefusal();
  WaitForJobs(p);
  EXPECT_EQ(p.mEditedPart, 9);
  EXPECT_EQ(p.mVirusModel, 5);
  EXPECT_EQ(p.GetParam(kSoundParam)->mValue, 1.0);
  EXPECT_EQ(p.mPatchManager->getName(4), std::string("Bass 4\0\0\0\0", 10));
  ASSERT_EQ(jobs.size(), 1u) << "the arrangement is pushed as after any restore";
  EXPECT_EQ(jobs[0].multiName, std::string("My Multi\0\0", 10));
  ByteChunk again;
  p.SerializeState(&again);
  const Bytes saved = Data(again);
  EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 4), (Bytes{0x00, 0x00, 0x00, 0x01})) << "saved as always";
}

// A chunk that ends early or carries damage is refused: -1, its reason, and nothing changed.
TEST_F(RoundTrip, DamagedChunksAreRefusedAndChangeNothing) {
  SaveFirst(editortest::kSynthIn, 5);
  const Layout at(savedData);
  using Damage = std::function<void(Bytes&)>;
  auto cut = [](size_t n) -> Damage { return [n](Bytes& b) { b.resize(n); }; };
  auto put32 = [](size_t pos, int32_t v) -> Damage { return [pos, v](Bytes& b) { std::memcpy(&b[pos], &v, 4); }; };
  auto putBE = [](size_t pos, uint32_t v) -> Damage {
    return [pos, v](Bytes& b) {
      b[pos] = uint8(v >> 24);
      b[pos + 1] = uint8(v >> 16);
      b[pos + 2] = uint8(v >> 8);
      b[pos + 3] = uint8(v);
    };
  };
  auto putNaN = [](size_t pos) -> Damage {
    return [pos](Bytes& b) {
      const double nan = std::numeric_limits<double>::quiet_NaN();
      std::memcpy(&b[pos], &nan, 8);
    };
  };
  struct Case {
    std::string what;
    Damage damage;
    std::string reason;  // in the refusal the framework is given
  };
  const std::string ends = "the chunk ends before ";
  std::vector<Case> cases = {
      {"empty", cut(0), ends + "the header word"},
      {"inside the header word", cut(2), ends + "the header word"},
      {"after the header word", cut(4), ends + "the part"},
      {"inside the part", cut(8), ends + "the part"},
      {"after the model", cut(20), ends + "the first header word of the name block"},
      {"inside the block's header", cut(26), ends + "the second header word of the name block"},
      {"inside the snapshot length", cut(30), ends + "the snapshot"},
      {"inside the snapshot", cut(at.snapshot + 1000), "the length of the snapshot (78204 bytes) is more than the 1000 bytes left"},
      {"after the snapshot", cut(at.names), ends + "a patch name"},
      {"inside a name", cut(at.nameFields[3] + 5), "the length of a patch name (8 bytes) is more than the 1 bytes left"},
      {"inside the port names", cut(at.nameFields[18] + 2), ends + "a port name"},
      {"inside the selections", cut(at.selections + 12), ends + "the output port selection"},
      {"after the selections", cut(at.values), ends + "a parameter value"},
      {"inside the values", cut(at.values + 8 * 5000 + 3), ends + "a parameter value"},
      {"one value short", cut(at.end - 8), ends + "a parameter value"},
      {"huge snapshot length", putBE(28, 0x7FFFFFF0), "the length of the snapshot (2147483632 bytes) is more than the "},
      {"negative snapshot length", putBE(28, 0xFFFFFFF0), "the length of the snapshot (4294967280 bytes) is more than the "},
      {"negative name length", put32(at.nameFields[2], -5), "a patch name has a negative length (-5)"},
      {"huge name length", put32(at.nameFields[17], 0x40000000), "the length of a port name (1073741824 bytes) is more than the "},
      {"part is not a number", putNaN(4), "the part is not a finite number"},
      {"model is infinite", [](Bytes& b) { const double inf = INFINITY; std::memcpy(&b[12], &inf, 8); },
       "the model is not a finite number"},
      {"a selection is not a number", putNaN(at.selections + 16), "the bank selection is not a finite number"},
      {"a value is not a number", putNaN(at.values + 8 * 42), "a parameter value is not a finite number"},
  };

  HostedEditor b;
  Ravazed& p = *b.plug;
  WatchJobs(p);
  p.GetParam(kSoundParam + 2)->mValue = 1.0;
  const std::vector<std::string> namesBefore = p.mPatchManager->getNames();
  const Bytes snapshotBefore = Data(p.mPatchManager->getData());
  ByteChunk before;
  p.SerializeState2(&before, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes damaged = savedData;
    c.damage(damaged);
    ByteChunk chunk = ChunkOf(damaged);
    EXPECT_EQ(p.UnserializeState(&chunk, 0), -1);
    const std::string why = p.TakeStateRefusal();
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    ByteChunk after;
    p.SerializeState2(&after, false);
    EXPECT_EQ(Data(after), Data(before)) << "no value, part or model changed";
    EXPECT_EQ(p.mPatchManager->getNames(), namesBefore);
    EXPECT_EQ(Data(p.mPatchManager->getData()), snapshotBefore);
    EXPECT_EQ(env.midi.OpenOutputCount(editortest::kSynthIn), 0) << "no port opened (the first editor has closed)";
    EXPECT_FALSE(p.mStateRecalled);
  }
  WaitForJobs(p);
  EXPECT_TRUE(jobs.empty());
  EXPECT_TRUE(env.midi.Received(editortest::kSynthIn).empty());

  // Through the host: refused, still nothing changed, and the wrapper's one log line gives the
  // reason (a damaged length is no data that ended early).
  CFPropertyListRef state = nullptr;
  ASSERT_EQ(b.host.GetClassInfo(&state), noErr);  // the wrapper makes its dictionary mutable
  auto dict = static_cast<CFMutableDictionaryRef>(const_cast<void*>(state));
  struct HostCase {
    Bytes data;
    std::string line;
  };
  Bytes hugeName = savedData;
  put32(at.nameFields[17], 0x40000000)(hugeName);
  const HostCase hostCases[] = {
      {Bytes(savedData.begin(), savedData.begin() + long(at.values) + 100),
       "was refused: the chunk ends before a parameter value"},
      {hugeName, "was refused: the length of a port name (1073741824 bytes) is more than the "},
  };
  for (const HostCase& c : hostCases) {
    testsupport::LogCapture log;
    ByteChunk bad = ChunkOf(c.data);
    PutDataInDict(dict, "data", &bad);
    EXPECT_EQ(b.host.SetClassInfo(dict), kAudioUnitErr_InvalidPropertyValue);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("Audio Unit: saved state not restored, its data (" + std::to_string(c.data.size()) +
                                " bytes) " + c.line),
              std::string::npos)
        << log.lines[0];
    EXPECT_EQ(p.GetParam(kSoundParam + 2)->mValue, 1.0);
  }
  CFRelease(dict);

  // Trailing bytes are ignored.
  Bytes longer = savedData;
  longer.insert(longer.end(), {1, 2, 3});
  ByteChunk withTail = ChunkOf(longer);
  EXPECT_EQ(p.UnserializeState(&withTail, 0), static_cast<int>(savedData.size()));
}

}  // namespace
