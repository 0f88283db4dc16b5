// The host program with the synth's ports on a real JACK server: the ports are chosen in the
// editor's menus, and the state round trip restores the sound values too.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "JackTestSupport.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

fs::path HostProgram() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self.parent_path().parent_path() / "tools" / "ravazed-host" / "ravazed-host";
}

class JackHostProgram : public jacktest::JackTest {};

TEST_F(JackHostProgram, OpensTheSynthPortsAndRestoresTheSoundValues) {
  const fs::path host = HostProgram();
  ASSERT_TRUE(fs::exists(host)) << host;
  jacktest::VirtualDevice& device = Device();
  testsupport::TempDir dir("ravazed-host-jack");
  const std::string cmd = "cd '" + dir.path().string() + "' && RAVAZED_MIDI_API=jack RAVAZED_RESOURCES='" +
                          RAVAZED_FIXTURE_PANEL_DIR + "' RAVAZED_DATA_DIR='" + dir.path().string() + "' '" +
                          host.string() + "' --buffers 1 --midi-out '" + device.InPortName() + "' --midi-in '" +
                          device.OutPortName() + "' >out.txt 2>err.txt";
  const int status = std::system(cmd.c_str());
  std::ifstream in(dir.path() / "out.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string output = ss.str();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  for (const std::string& line : {"MIDI: opened output \"" + device.InPortName() + "\"",
                                 "MIDI: opened input \"" + device.OutPortName() + "\"", std::string("edited part: 4, as saved"),
                                 std::string("synth model: 5, as saved")})
    EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
  // The sound value saved is the parameter's maximum, whatever range the panel gave it (without a
  // control, the range the dump decoders need: 0..127).
  const size_t sound = output.find("sound parameter (part 1 volume): ");
  ASSERT_NE(sound, std::string::npos) << output;
  EXPECT_NE(output.substr(sound, output.find('\n', sound) - sound).find(", as saved"), std::string::npos) << output;
}

}  // namespace
