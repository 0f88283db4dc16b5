// virus-sim: a simulated Zizadi Virus on virtual MIDI ports, driven by commands on standard input.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "PlatformLog.h"
#include "SimCommandLine.h"

namespace {

// Printed to standard output for -h or --help, and to standard error after a bad option.
const char* kUsage =
    "Usage: virus-sim [options]\n"
    "\n"
    "Plays a Zizadi Virus synthesizer on two virtual MIDI ports, \"<name> in:Device In\" (send to it)\n"
    "and \"<name> out:Device Out\" (listen to it): it answers single, multi and global requests at its\n"
    "device ID with dumps of its model, keeps the dumps it is sent and records everything it receives.\n"
    "It reads one command per line on standard input and answers each with one line, \"ok ...\" or\n"
    "\"error ...\", on standard output; `help` lists the commands, `quit` or the end of input ends it.\n"
    "Everything else it and the MIDI libraries have to say goes to standard error.\n"
    "\n"
    "Options:\n"
    "  --name NAME        the base of the client names (default: Virus Sim)\n"
    "  --api jack|alsa    the MIDI system (default: jack)\n"
    "  --model N          0..4 classic models, 5 and 6 TI (default: 0)\n"
    "  --id N             the device ID, 0..15 (default: 0)\n"
    "  --in-process       no MIDI system: ports inside the program only (to try the commands)\n"
    "  -h, --help         show this text\n"
    "\n"
    "Exit status: 0 after quit or the end of input, 1 when the ports cannot be made, 2 for bad options.\n"
    "\n"
    "Example:\n"
    "  answer polls 3\n"
    "  wait 1 5000\n"
    "  received\n";

// Accepts only a whole decimal number in lo..hi inclusive, so with 0..6, "3" passes but "7" and
// "3x" fail; out is written only on success.
bool ParseInt(const char* text, int lo, int hi, int* out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // The empty-text test matters because strtol leaves end at the start of "", so *end alone would
  // let it pass as 0.
  if (!text[0] || *end || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = "Virus Sim";
  platform::MidiApi api = platform::MidiApi::Jack;
  bool inProcess = false;
  virussim::VirusSim::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--in-process") {
      inProcess = true;
      continue;
    }
    // Every option past this point takes the next argument as its value, which is consumed even
    // when the option turns out to be unknown; an option given last has no value and ends in
    // status 2.
    const char* v = i + 1 < argc ? argv[++i] : nullptr;
    bool good = v != nullptr;
    if (!good) {
    } else if (a == "--name") {
      name = v;
    } else if (a == "--api") {
      std::optional<platform::MidiApi> parsed = platform::ParseMidiApi(v);
      // Auto is refused, so the MIDI system is always named explicitly.
      good = parsed && *parsed != platform::MidiApi::Auto;
      if (good) api = *parsed;
    } else if (a == "--model") {
      good = ParseInt(v, 0, 6, &options.model);
    } else if (a == "--id") {
      good = ParseInt(v, 0, 15, &options.deviceId);
    } else {
      good = false;
    }
    if (!good) {
      std::fprintf(stderr, "virus-sim: unknown option or bad value: %s\n\n%s", a.c_str(), kUsage);
      return 2;
    }
  }

  // Set before any ports are opened, so the MIDI libraries' messages go to standard error and
  // standard output carries only the command replies.
  platform::SetLogSink([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  // Declared ahead of ports and sim, so it is destroyed after both.
  platform::InProcessMidiBackend backend;  // --in-process only
  std::unique_ptr<virussim::SimPorts> ports;
  if (inProcess) {
    ports = std::make_unique<virussim::InProcessSimPorts>(backend, name + " in:Device In", name + " out:Device Out");
  } else {
    std::string error;
    ports = virussim::SystemSimPorts::Open(api, name, &error);
    if (!ports) {
      std::fprintf(stderr, "virus-sim: the device's ports cannot be made: %s\n", error.c_str());
      return 1;
    }
  }
  // The simulator starts receiving here, before the ready line is printed.
  virussim::VirusSim sim(std::move(ports), options);
  sim.SetLog([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  std::fprintf(stderr, "virus-sim: ready: send to \"%s\", listen to \"%s\"\n", sim.InPortName().c_str(),
               sim.OutPortName().c_str());

  virussim::SimCommandLine commands(sim);
  std::string line;
  // Ends after quit or at the end of input; the flush after each command's lines lets a program on
  // the other end of a pipe read each reply at once.
  while (!commands.Done() && std::getline(std::cin, line)) {
    for (const std::string& out : commands.Execute(line)) std::fprintf(stdout, "%s\n", out.c_str());
    std::fflush(stdout);
  }
  // Leaving main destroys sim, which stops answering, and any answers still waiting are dropped.
  return 0;
}
