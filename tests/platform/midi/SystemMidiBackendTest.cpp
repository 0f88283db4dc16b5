// The system backend's choice of MIDI system. These tests point JACK at a server name that does
// not exist, so they behave the same whether or not a JACK server runs on the machine.
#include "SystemMidiBackend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "PlatformLog.h"
#include "ScopedEnv.h"

using platform::MidiApi;
using platform::MidiPortError;
using platform::SystemMidiBackend;

namespace {

using testsupport::LogCapture;
using testsupport::ScopedEnv;

bool AlsaSequencerPresent() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

TEST(SystemMidiBackend, ParsesTheSetting) {
  EXPECT_EQ(platform::ParseMidiApi("alsa"), MidiApi::Alsa);
  EXPECT_EQ(platform::ParseMidiApi("JACK"), MidiApi::Jack);
  EXPECT_EQ(platform::ParseMidiApi("auto"), MidiApi::Auto);
  EXPECT_EQ(platform::ParseMidiApi(""), MidiApi::Auto);
  EXPECT_EQ(platform::ParseMidiApi("coremidi"), std::nullopt);

  ScopedEnv unset("RAVAZED_MIDI_API", nullptr);
  EXPECT_EQ(SystemMidiBackend().RequestedApi(), MidiApi::Auto);
  ScopedEnv jack("RAVAZED_MIDI_API", "jack");
  EXPECT_EQ(SystemMidiBackend().RequestedApi(), MidiApi::Jack);
  EXPECT_EQ(SystemMidiBackend(MidiApi::Alsa).RequestedApi(), MidiApi::Alsa);
}

TEST(SystemMidiBackend, UnknownSettingIsLoggedAndTakenAsAuto) {
  ScopedEnv env("RAVAZED_MIDI_API", "winmm");
  LogCapture log;
  EXPECT_EQ(SystemMidiBackend().RequestedApi(), MidiApi::Auto);
  EXPECT_TRUE(log.Contains("unknown RAVAZED_MIDI_API value \"winmm\"")) << (log.lines.empty() ? "" : log.lines[0]);
}

// With neither the ALSA sequencer nor a JACK server, creating a port object throws a clear error
// for both directions and in every mode; nothing crashes and RtMidi's dummy interface is never taken.
TEST(SystemMidiBackend, NoReachableSystemThrowsMidiPortErrorSayingWhy) {
  if (AlsaSequencerPresent()) GTEST_SKIP() << "this machine has an ALSA sequencer";
  ScopedEnv noServer("JACK_DEFAULT_SERVER", ("ravazed-no-server-" + std::to_string(getpid())).c_str());
  ScopedEnv noStart("JACK_NO_START_SERVER", "1");

  struct Case {
    const char* setting;
    std::vector<std::string> inMessage;
  };
  const std::vector<Case> cases = {
      {"auto", {"no MIDI system can be reached", "ALSA: ", "JACK: "}},
      {"alsa", {"the ALSA MIDI interface cannot be reached"}},
      {"jack", {"the JACK MIDI interface cannot be reached", "JACK server not running"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    ScopedEnv env("RAVAZED_MIDI_API", c.setting);
    LogCapture log;
    SystemMidiBackend backend;
    try {
      backend.CreateOut("RtMidi Output Client");
      ADD_FAILURE() << "output created";
    } catch (const MidiPortError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("MIDI output"), std::string::npos) << what;
      for (const auto& part : c.inMessage) EXPECT_NE(what.find(part), std::string::npos) << what;
    }
    EXPECT_THROW(backend.CreateIn("RtMidi Input Client", 100), MidiPortError);
    if (std::string(c.setting) == "auto") {
      EXPECT_TRUE(log.Contains("trying JACK"));
    }
  }
}

}  // namespace
