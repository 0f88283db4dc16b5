#pragma once
// The command language of the virus-sim program: one command per line, each answered by exactly one
// line that starts with "ok" or "error". Only `received`, `sent` and `refusals` follow their answer
// with more lines, exactly as many as the answer announces ("ok 3" and three lines), so a script
// always knows how much to read.
//
// Numbers are decimal or, with 0x in front, hex. The bytes of `send raw` are hex, with or without
// spaces ("F0 7D 01 F7" or "F07D01F7"). A message line is "<clock ms> <hex bytes>".
//
//   model [N]                  the model 0..6 (0..4 classic, 5 and 6 TI); without N, the model now
//   id [N]                     the device ID 0..15
//   port in|out                the name of the device's MIDI in (the editor sends there) or out
//   status                     model, ID, mode, counts of received, sent, refused and waiting messages
//   send param PAGE PART PARAM VALUE    a parameter change at the device's ID
//   send cc CHANNEL CONTROLLER VALUE    a control change, channel 1..16
//   send program PART PROGRAM           the program-change notification 72 pp 21 nn
//   send part PART                      the part-select message
//   send single BANK PROGRAM | send multi BANK PROGRAM | send global   a dump of the device's
//   send raw HEX...                     any bytes, as one message
//                              each send is answered once the message has gone out (at most 60 s)
//   answer normal              a well-behaved device again
//   answer never|twice         silence; every answer twice
//   answer polls N | delay MS | at-id N|off | omni on|off | checksum bad|good | truncate N|off
//   answer garbage none|command|eleven | clock N | echo on|off
//   received [FIRST]           what it received, from record FIRST (0) on
//   sent [FIRST]               what it sent
//   refusals                   the messages it refused, with why
//   probes                     how many connection probes (F0 7D 01 F7) it has seen: a new
//                              connection to its MIDI in carries messages once this is above 0
//   wait N [MS]                until N messages were received since the last clear (at most MS, 2000)
//   clear                      forget what was received, sent and refused
//   reset                      the factory state and a well-behaved device
//   help                       the commands
//   quit                       ends the program (end of input does too)
#include <string>
#include <vector>

#include "VirusSim.h"

namespace virussim {

class SimCommandLine {
 public:
  explicit SimCommandLine(VirusSim& sim) : mSim(sim) {}

  // Runs one line; returns the answer line and the lines it announces. An empty line or one that
  // starts with # is a comment: no output.
  std::vector<std::string> Execute(const std::string& line);
  // Set by quit.
  bool Done() const { return mDone; }

 private:
  std::vector<std::string> Send(const std::vector<std::string>& args);
  std::vector<std::string> Answer(const std::vector<std::string>& args);

  VirusSim& mSim;
  bool mDone = false;
};

}  // namespace virussim
