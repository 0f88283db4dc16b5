// The simulator's command language, and the virus-sim program that reads it on standard input.
#include "SimCommandLine.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

#include "ChildProcess.h"
#include "SimTestSupport.h"

namespace {

using simtest::EditorPorts;
using simtest::Message;
using simtest::Request;
using virussim::SimCommandLine;
using virussim::VirusSim;

// Waits for the simulator's thread or the program: as long as they may take on a busy machine.
constexpr int kHung = static_cast<int>(testsupport::kHungAfter.count());

// Members are built in declaration order and destroyed in reverse. The simulator needs the
// backend, the editor's ports need both, and the command line needs the simulator, so this order
// must hold.
class SimCommands : public ::testing::Test {
 protected:
  platform::InProcessMidiBackend backend;
  VirusSim sim{std::make_unique<virussim::InProcessSimPorts>(backend)};
  EditorPorts editor{backend, sim};
  SimCommandLine commands{sim};
};

// Every command in the table is run on the same command line, so the cases share one device's
// state.
TEST_F(SimCommands, EveryCommandGetsOneAnswerLine) {
  struct Case {
    const char* line;
    const char* answer;  // exact, or the start of it when it ends in "..."
  };
  // The cases run in order and depend on each other. "model 5" and "id 0x0C" set the state that
  // the bare "model" and the "status" line report. The hex 0x0C comes back as decimal 12, and the
  // 524-byte TI model (5) decides which part-select message "send part" produces.
  const Case cases[] = {
      {"model 5", "ok model 5 TI"},
      {"model", "ok model 5 TI"},
      {"model 7", "error usage: model 0..6"},
      {"id 0x0C", "ok id 12"},
      {"id 16", "error usage: id 0..15"},
      {"id 3 4", "error usage: id [0..15]"},
      {"port in", "ok Virus Sim In"},
      {"port out", "ok Virus Sim Out"},
      {"port", "error usage: port in|out"},
      {"status", "ok model 5 TI id 12 mode single received 0 sent 0 refused 0 waiting 0"},
      {"answer twice", "ok twice"},
      {"answer polls 3", "ok polls 3"},
      {"answer polls x", "error usage: answer ..."},
      {"answer truncate 1", "error usage: answer ..."},
      {"answer garbage eleven", "ok garbage eleven"},
      {"answer normal", "ok normal"},
      {"send param 0x70 0 0x28 64", "ok"},
      {"send param 0x70 0 0x28 128", "error usage: send param ..."},
      {"send cc 16 7 100", "ok"},
      {"send cc 0 7 100", "error usage: send cc ..."},
      {"send program 1 5", "ok"},
      {"send part 2", "ok"},
      {"send single 0 16", "error the device has no single at bank 0 program 16"},
      {"send multi 1 0", "ok"},
      {"send global", "ok"},
      {"send raw F0 7D 02 F7", "ok"},
      {"send raw F0 7", "error usage: send raw HEX BYTES"},
      {"send", "error usage: send ..."},
      {"bogus 1", "error unknown command: bogus"},
  };
  // An answer ending in "..." is compared only up to that point. For "error usage: answer ..."
  // that is the first 20 characters, "error usage: answer ", so any usage text after it passes.
  for (const Case& c : cases) {
    const std::vector<std::string> out = commands.Execute(c.line);
    ASSERT_EQ(out.size(), 1u) << c.line;
    const std::string want = c.answer;
    if (want.size() > 3 && want.compare(want.size() - 3, 3, "...") == 0) {
      EXPECT_EQ(out[0].substr(0, want.size() - 3), want.substr(0, want.size() - 3)) << c.line;
    } else {
      EXPECT_EQ(out[0], want) << c.line;
    }
  }
  // Blank lines and lines starting with "#" produce no answer at all, and the session keeps
  // running until "quit".
  EXPECT_TRUE(commands.Execute("").empty());
  EXPECT_TRUE(commands.Execute("# a comment").empty());
  EXPECT_FALSE(commands.Done());
  EXPECT_EQ(commands.Execute("quit"), std::vector<std::string>{"ok bye"});
  EXPECT_TRUE(commands.Done());

  // What the commands did: sent in order, at ID 12, as the answer came after each had gone.
  const std::vector<Message> got = editor.Got();
  // Seven messages arrive, one for each "send" that answered "ok". "send single 0 16" was refused,
  // and the "answer" settings send nothing by themselves.
  ASSERT_EQ(got.size(), 7u);
  EXPECT_EQ(got[0], simtest::Param(12, 0x70, 0, 0x28, 64));
  // "send cc 16 7 100" gives status 0xBF, so command-line channels count from 1; that is why
  // channel 0 is refused.
  EXPECT_EQ(got[1], (Message{0xBF, 0x07, 0x64}));
  EXPECT_EQ(got[2], simtest::Param(12, 0x72, 1, 0x21, 5));
  EXPECT_EQ(got[3], simtest::Param(12, 0x72, 0x40, 0x1D, 2));
  // Multi and global dumps are 267 bytes each, even on the TI model.
  EXPECT_EQ(got[4].size(), 267u);
  EXPECT_EQ(got[5].size(), 267u);
  EXPECT_EQ(got[6], (Message{0xF0, 0x7D, 0x02, 0xF7}));
}

// A fresh fixture, so the device is back at its default ID 0 and the request at ID 0 is addressed
// to it.
TEST_F(SimCommands, ReceivedListsMessagesAsHexLinesThatTheAnswerCounts) {
  editor.Send({0xF8});
  editor.Send(Request(0, 0x30, 0, 1));
  std::vector<std::string> out = commands.Execute("received");
  // The "ok" line carries the count, then one line per message. Each line has one leading field
  // before the first space, then the bytes in hex.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "ok 2");
  EXPECT_NE(out[1].find(" F8"), std::string::npos);
  EXPECT_EQ(out[2].substr(out[2].find(' ')), " F0 00 20 33 01 00 30 00 01 F7");
  // The argument skips that many messages. With two received, "received 1" lists one and "received
  // 5" lists none.
  EXPECT_EQ(commands.Execute("received 1").size(), 2u);
  EXPECT_EQ(commands.Execute("received 5"), std::vector<std::string>{"ok 0"});

  // "wait N MS" answers at once when N have already arrived, and otherwise gives up after MS with
  // the count so far.
  EXPECT_EQ(commands.Execute("wait 2 0"), std::vector<std::string>{"ok 2"});
  EXPECT_EQ(commands.Execute("wait 3 10"), std::vector<std::string>{"error timeout: 2 received"});
  // The answer to the request comes from the simulator's thread, so it has to be waited for before
  // "sent" can list it.
  ASSERT_TRUE(sim.WaitForSent(1, kHung));
  out = commands.Execute("sent");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "ok 1");
  std::istringstream bytes(out[1]);
  // One leading field plus the 267 hex bytes of the classic single dump.
  EXPECT_EQ(std::distance(std::istream_iterator<std::string>(bytes), std::istream_iterator<std::string>()), 1 + 267);

  // Byte 265 holds the checksum of a 267-byte dump. Flipping its low bit makes the device refuse
  // the dump.
  Message bad = sim.WithDevice([](virussim::VirusDevice& d) { return d.SingleDump(0, 0); });
  bad[265] ^= 1;
  editor.Send(bad);
  out = commands.Execute("refusals");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "ok 1");
  EXPECT_NE(out[1].find("checksum"), std::string::npos);
  // "clear" empties the received list and the refusals together.
  EXPECT_EQ(commands.Execute("clear"), std::vector<std::string>{"ok"});
  EXPECT_EQ(commands.Execute("received"), std::vector<std::string>{"ok 0"});
  EXPECT_EQ(commands.Execute("refusals"), std::vector<std::string>{"ok 0"});
}

// The program itself: one line on standard output per command, however much the simulator logs, and
// the end of input ends it.
TEST(VirusSimProgram, AnswersEachLineOnStandardOutputAndEndsAtEndOfInput) {
  // The options set the model and ID that "status" reports, so a single dump is 524 bytes (model
  // 5) and is addressed at ID 2.
  testsupport::ChildProcess program(VIRUS_SIM_PROGRAM, {"--in-process", "--model", "5", "--id", "2"});
  ASSERT_TRUE(program.Running());
  EXPECT_EQ(program.Ask("status").value_or("none"), "ok model 5 TI id 2 mode single received 0 sent 0 refused 0 waiting 0");
  EXPECT_EQ(program.Ask("send single 1 2").value_or("none"), "ok");
  EXPECT_EQ(program.Ask("sent").value_or("none"), "ok 1");
  // "sent" answers its count first. The dump's own line follows and has to be read separately.
  std::istringstream bytes(program.ReadLine(kHung).value_or(""));
  EXPECT_EQ(std::distance(std::istream_iterator<std::string>(bytes), std::istream_iterator<std::string>()), 1 + 524);
  EXPECT_EQ(program.Ask("frobnicate").value_or("none"), "error unknown command: frobnicate");
  EXPECT_EQ(program.Ask("port in").value_or("none"), "ok Virus Sim in:Device In");
  // Closing standard input is what ends the program, with exit status 0 and nothing more on
  // standard output.
  program.CloseInput();
  EXPECT_EQ(program.Wait(kHung), 0);
  EXPECT_FALSE(program.ReadLine(100).has_value());
}

TEST(VirusSimProgram, RefusesBadOptions) {
  // A model out of range, an unknown API value, "--id" without its value, and an unknown option.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--model", "9"}, {"--api", "auto"}, {"--id"}, {"--frobnicate", "1"}}) {
    testsupport::ChildProcess program(VIRUS_SIM_PROGRAM, args);
    // Each one exits with status 2 and writes nothing on standard output.
    EXPECT_EQ(program.Wait(kHung), 2) << args[0];
    EXPECT_FALSE(program.ReadLine(100).has_value()) << "usage goes to standard error";
  }
}

}  // namespace
