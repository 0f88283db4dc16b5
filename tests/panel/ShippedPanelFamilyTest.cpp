// The shipped panel as the host program serves it to a script, with the simulated synthesizer on
// its ports (ravazed-host --serve --sim --virtual-clock): each family's models get their own
// addresses (the global settings on page 72 or 73, the envelope follower's controllers), the TI
// models' settings page moves the global settings' controls, and the TI Snow never edits its missing
// parts 5 to 16, whichever road selects one. One session serves every case; each test reads its part
// of the answers.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// A global setting: its number on the settings pages, a value the panel sets and one the synth
// sends back.
struct Global {
  const char* symbol;
  int number;
  int set, back;
};
// The set values differ from the start-up ones, so that each is a change.
const Global kGlobals[] = {
    {"kKbdLocal", 64, 1, 0},          {"kKdbMode", 65, 1, 0},           {"kKbdAssignModwheel", 67, 5, 9},
    {"kKbdAssignPedal1", 68, 11, 4},  {"kKbdAssignPedal2", 69, 12, 3},  {"kKbdAftertouchSens", 70, 1, 0},
    {"kProgramRx", 85, 0, 1},         {"kVolumeRx", 87, 1, 0},          {"kMasterTune", 92, 70, 40},
    {"kArpMIDIout", 96, 1, 0},        {"kClockSource", 106, 2, 1},      {"kKnobMode", 117, 3, 1},
    {"kGlobalMIDIch", 124, 9, 4},     {"kLedMode", 125, 2, 1},          {"kGlobalMasterVolume", 127, 100, 90},
};

// The part selector's button of part 8 (0-based 7) and of part 2, panel coordinates.
constexpr const char* kClickPart8 = "click 22 276";
constexpr const char* kClickPart2 = "click 22 132";

// The roads by which part 8 (0-based 7) could become the edited part. Each starts from part 2 on a
// sound tab, sets the path's scene up, clears the synth's record, takes the road with the model in
// question, then asks for the edited part and the synth's record.
struct SnowPath {
  const char* name;
  std::vector<std::string> scene;  // from part 2 and the model of the case
  std::string road;                // "MODEL" stands for the model of the case
};
const SnowPath kSnowPaths[] = {
    {"a click in the settings view of tab 0", {"set kMainTab 0", "set kMultiSettings 1"}, kClickPart8},
    {"a click in the mixer view of tab 0", {"set kMainTab 0", "set kMultiSettings 0"}, kClickPart8},
    {"a click on tab 2", {}, kClickPart8},
    {"the model changed while part 8 is edited", {"set kVirusModel 3", "set kQuickTab 7"}, "set kVirusModel MODEL"},
    {"a saved state with part 8, loaded", {}, "load STATE"},
    {"the synth's part select", {}, "sim send part 7"},
};

class ShippedPanelFamilies : public testing::Test {
 protected:
  // The session, once for the test program: the script's commands and their answers, by command.
  struct Session {
    std::vector<std::string> commands, answers;
    std::map<std::string, size_t> marks;  // a comment line of the script: the command after it
    std::string errors;
    // The answer of the command n places after the mark.
    std::string AtMark(const std::string& mark, size_t n) const {
      const auto m = marks.find(mark);
      if (m == marks.end() || m->second + n >= answers.size()) return "(no answer)";
      return answers[m->second + n];
    }
    // The answer of the n-th command that equals command (from 0).
    std::string Answer(const std::string& command, int n = 0) const {
      for (size_t i = 0; i < commands.size() && i < answers.size(); ++i)
        if (commands[i] == command && n-- == 0) return answers[i];
      return "(no such command in the script)";
    }
    // The answers of the commands after the n-th command that equals marker.
    std::vector<std::string> After(const std::string& marker, int n = 0) const {
      for (size_t i = 0; i < commands.size(); ++i)
        if (commands[i] == marker && n-- == 0)
          return std::vector<std::string>(answers.begin() + long(std::min(i + 1, answers.size())), answers.end());
      return {};
    }
  };

  static std::vector<std::string> Script() {
    std::vector<std::string> s = {"sim model 5", "set kVirusModel 5", "clock 3000", "wait-idle 5000",
                                  // The global settings on a TI: what each sends, and what moves each.
                                  "# TI globals"};
    for (const Global& g : kGlobals) {
      s.push_back("sim clear");
      s.push_back(std::string("set ") + g.symbol + " " + std::to_string(g.set));
      s.push_back("sim received");
      s.push_back("sim send param 0x73 0 " + std::to_string(g.number) + " " + std::to_string(g.back));
      s.push_back("idle 20");
      s.push_back(std::string("get ") + g.symbol);
    }
    // The envelope follower's attack on a TI, then both on a classic model.
    for (const char* model : {"5", "3"}) {
      s.push_back(std::string("set kVirusModel ") + model);
      s.push_back("sim clear");
      s.push_back(std::string("set kEnvFA+0 ") + (model[0] == '5' ? "33" : "34"));
      s.push_back("sim received");
    }
    s.push_back("sim clear");
    s.push_back("set kMasterTune 71");
    s.push_back("sim received");
    // The TI Snow: a click on part 8's button, on a sound tab and on the multi tab, and one on part
    // 2's (the tab is switched after the model, as the player does, so that the covers follow).
    for (const char* line : {"set kVirusModel 6", "set kMainTab 2", "clock 100", "sim clear", kClickPart8,
                             "get kQuickTab", "sim received", "set kMainTab 0", kClickPart8, "get kQuickTab",
                             "sim received", "set kMainTab 2", kClickPart2, "get kQuickTab", "sim received"})
      s.push_back(line);
    // Every road to part 8, on the Snow and on the TI. The saved states: the TI's with part 8, and
    // the Snow's with part 1, of which SetUpTestSuite makes one with part 8 (as an older editor
    // could save it).
    for (const char* line : {"set kVirusModel 5", "set kQuickTab 7"}) s.push_back(line);
    s.push_back("save " + State(5));
    for (const char* line : {"set kVirusModel 6", "set kQuickTab 0"}) s.push_back(line);
    s.push_back("save " + SnowPart1State());
    for (const char* model : {"6", "5"}) {
      for (const SnowPath& path : kSnowPaths) {
        for (const char* line : {"set kMultiSettings 0", "set kMainTab 2"}) s.push_back(line);
        s.push_back(std::string("set kVirusModel ") + model);
        s.push_back("set kQuickTab 1");
        for (const std::string& line : path.scene) s.push_back(line);
        s.push_back("sim clear");
        s.push_back(Mark(path, model));
        std::string road = path.road;
        if (road == "set kVirusModel MODEL") road = std::string("set kVirusModel ") + model;
        if (road == "load STATE") road = "load " + State(model[0] - '0');
        s.push_back(road);
        for (const char* line : {"wait-idle 5000", "get kQuickTab", "sim received"}) s.push_back(line);
      }
    }
    s.push_back("quit");
    return s;
  }
  static std::string Mark(const SnowPath& path, const char* model) {
    return std::string("# snow: ") + path.name + ", model " + model;
  }
  // The saved states with part 8 of model 5 and 6.
  static std::string State(int model) {
    return (sDir->path() / ("part8-model" + std::to_string(model) + ".aupreset")).string();
  }
  static std::string SnowPart1State() { return (sDir->path() / "part1-model6.aupreset").string(); }

  // The Snow's saved state with part 8 written in: the chunk starts with its header word, the
  // edited part and the model as two 8-byte doubles (little-endian here), so the first 24 bytes of
  // the data are its first 32 base64 characters.
  static void MakeSnowState() {
    std::ifstream in(SnowPart1State());
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    size_t at = text.find("<data>");
    ASSERT_NE(at, std::string::npos) << "no data in the saved state";
    at += 6;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    std::vector<unsigned char> head = FromBase64(text.substr(at, 32));
    ASSERT_EQ(head.size(), 24u);
    double part, model;
    std::memcpy(&part, &head[4], 8);
    std::memcpy(&model, &head[12], 8);
    ASSERT_EQ(part, 0.0);
    ASSERT_EQ(model, 6.0);
    part = 7.0;
    std::memcpy(&head[4], &part, 8);
    text.replace(at, 32, ToBase64(head));
    std::ofstream(State(6)) << text;
  }
  static std::vector<unsigned char> FromBase64(const std::string& text) {
    std::vector<unsigned char> out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
      const size_t v = kBase64.find(c);
      if (v == std::string::npos) continue;
      bits = (bits << 6) | unsigned(v);
      count += 6;
      if (count >= 8) {
        count -= 8;
        out.push_back(static_cast<unsigned char>((bits >> count) & 0xFF));
      }
    }
    return out;
  }
  static std::string ToBase64(const std::vector<unsigned char>& bytes) {  // whole groups of three only
    std::string out;
    for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
      const unsigned v = unsigned(bytes[i]) << 16 | unsigned(bytes[i + 1]) << 8 | bytes[i + 2];
      for (int shift : {18, 12, 6, 0}) out += kBase64[(v >> shift) & 63];
    }
    return out;
  }
  static inline const std::string kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

  static void SetUpTestSuite() {
    sDir = new testsupport::TempDir("ravazed-shipped-families");
    sSession = new Session;
    const std::string err = (sDir->path() / "err.txt").string();
    setenv("RAVAZED_RESOURCES", RAVAZED_PANEL_RESOURCES, 1);
    setenv("RAVAZED_DATA_DIR", sDir->path().string().c_str(), 1);
    testsupport::ChildProcess host(RAVAZED_HOST_EXE,
                                   {"--serve", "--sim", "--virtual-clock", "--log", (sDir->path() / "host.log").string()},
                                   err);
    unsetenv("RAVAZED_RESOURCES");
    unsetenv("RAVAZED_DATA_DIR");
    for (const std::string& line : Script()) {
      if (line.empty()) continue;
      if (line[0] == '#') {
        sSession->marks[line] = sSession->commands.size();
        continue;
      }
      sSession->commands.push_back(line);
      host.WriteLine(line);
      // The first answer waits for the whole panel to be built (minutes under the sanitizers).
      const std::optional<std::string> answer = host.ReadLine(sSession->answers.empty() ? 300000 : 60000);
      if (!answer) break;
      sSession->answers.push_back(*answer);
      if (line == "save " + SnowPart1State()) MakeSnowState();
    }
    host.Wait(30000);
    std::ifstream in(err);
    std::stringstream ss;
    ss << in.rdbuf();
    sSession->errors = ss.str();
  }
  static void TearDownTestSuite() {
    delete sSession;
    delete sDir;
  }
  void SetUp() override {
    ASSERT_EQ(sSession->answers.size(), sSession->commands.size())
        << "the session ended early; its standard error:\n" << sSession->errors;
  }

  static std::string Hex(int v) {
    char b[4];
    std::snprintf(b, sizeof b, "%02X", v);
    return b;
  }

  static testsupport::TempDir* sDir;
  static Session* sSession;
};

testsupport::TempDir* ShippedPanelFamilies::sDir = nullptr;
ShippedPanelFamilies::Session* ShippedPanelFamilies::sSession = nullptr;

// On a TI each global setting goes out at its TI address, page 73 with its own number, and the
// synth's 73 00 nn moves it; a classic model keeps page 72.
TEST_F(ShippedPanelFamilies, TheGlobalSettingsUseTheSettingsPageOfTheModelsFamily) {
  const Session& s = *sSession;
  for (const Global& g : kGlobals) {
    SCOPED_TRACE(g.symbol);
    const std::string set = std::string("set ") + g.symbol + " " + std::to_string(g.set);
    ASSERT_EQ(s.Answer(set).rfind("ok ", 0), 0u) << s.Answer(set);
    // The answers after the set: the synth's record of it, then the synth's own change.
    const std::vector<std::string> after = s.After(set);
    ASSERT_GE(after.size(), 4u);
    EXPECT_NE(after[0].find("F0 00 20 33 01 00 73 00 " + Hex(g.number) + " " + Hex(g.set) + " F7"), std::string::npos)
        << "sent: " << after[0];
    EXPECT_EQ(after[0].rfind("ok 1 |", 0), 0u) << "one message, at the TI address only: " << after[0];
    EXPECT_EQ(after[3].rfind(std::string("ok ") + g.symbol + " = " + std::to_string(g.back) + " ", 0), 0u)
        << "after the synth's 73 00 " << Hex(g.number) << " " << Hex(g.back) << ": " << after[3];
  }
  EXPECT_NE(s.Answer("sim received", int(std::size(kGlobals)) + 2).find("F0 00 20 33 01 00 72 00 5C 47 F7"),
            std::string::npos)
      << "a classic model sends master tune at page 72: " << s.Answer("sim received", int(std::size(kGlobals)) + 2);
}

// The envelope follower's attack: controller 54 on a TI (the filter envelope's byte), 59 on a
// classic model, on the part's channel.
TEST_F(ShippedPanelFamilies, TheEnvelopeFollowerSendsTheControllerOfTheModelsFamily) {
  const Session& s = *sSession;
  EXPECT_EQ(s.After("set kEnvFA+0 33").at(0).rfind("ok 1 |", 0), 0u) << s.After("set kEnvFA+0 33").at(0);
  EXPECT_NE(s.After("set kEnvFA+0 33").at(0).find(" B0 36 21"), std::string::npos) << s.After("set kEnvFA+0 33").at(0);
  EXPECT_NE(s.After("set kEnvFA+0 34").at(0).find(" B0 3B 22"), std::string::npos) << s.After("set kEnvFA+0 34").at(0);
}

// The TI Snow's cover takes the whole strip of parts 5 to 16, part buttons included, on a sound tab
// and on the multi tab: a click on part 8 selects nothing and sends nothing; part 2's still works.
TEST_F(ShippedPanelFamilies, TheSnowsPartsFiveToSixteenTakeNoClick) {
  const Session& s = *sSession;
  for (int tab : {0, 1}) {
    SCOPED_TRACE(tab == 0 ? "tab 2" : "tab 0");
    EXPECT_EQ(s.Answer("get kQuickTab", tab).rfind("ok kQuickTab = 0 ", 0), 0u) << s.Answer("get kQuickTab", tab);
    const std::vector<std::string> after = s.After(kClickPart8, tab);
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[1], "ok 0") << "nothing goes to the synth";
  }
  EXPECT_EQ(s.Answer("get kQuickTab", 2).rfind("ok kQuickTab = 1 ", 0), 0u) << s.Answer("get kQuickTab", 2);
  EXPECT_NE(s.After(kClickPart2).at(1).find("F0 00 20 33 01 00 72 00 1D 01 F7"), std::string::npos)
      << s.After(kClickPart2).at(1);
}

// Whichever road leads to part 8, the Snow ends on one of its parts 1 to 4 (part 2 where it was,
// part 1 where the model or the saved state left part 8) and tells the synth of no part 5 to 16;
// the TI takes part 8 by every road.
TEST_F(ShippedPanelFamilies, TheSnowNeverEditsItsPartsFiveToSixteen) {
  const Session& s = *sSession;
  auto selects = [](const std::string& received, int part) {  // a part select for part (0-based)
    char b[40];
    std::snprintf(b, sizeof b, " 72 %s 1D %s F7", Hex(part >= 2 ? part - 1 : 0).c_str(), Hex(part).c_str());
    return received.find(b) != std::string::npos;
  };
  for (const SnowPath& path : kSnowPaths) {
    for (const char* model : {"6", "5"}) {
      const std::string mark = Mark(path, model);
      SCOPED_TRACE(mark);
      ASSERT_EQ(s.AtMark(mark, 0).rfind("ok", 0), 0u) << s.AtMark(mark, 0);
      const std::string part = s.AtMark(mark, 2), received = s.AtMark(mark, 3);
      const bool firstPart = path.road == "set kVirusModel MODEL" || path.road == "load STATE";
      if (model[0] == '6') {
        EXPECT_EQ(part.rfind(firstPart ? "ok kQuickTab = 0 " : "ok kQuickTab = 1 ", 0), 0u) << part;
        for (int p = 4; p < 16; ++p) EXPECT_FALSE(selects(received, p)) << "part " << p + 1 << ": " << received;
        if (path.road == "set kVirusModel MODEL") {
          EXPECT_TRUE(selects(received, 0)) << "part 1 is selected as its button does: " << received;
        }
      } else {
        EXPECT_EQ(part.rfind("ok kQuickTab = 7 ", 0), 0u) << part;
        if (path.road == kClickPart8 && path.scene.empty()) {
          EXPECT_TRUE(selects(received, 7)) << "the click on tab 2 selects part 8 on the synth: " << received;
        }
      }
    }
  }
}

}  // namespace
