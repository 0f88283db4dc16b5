/*
 * Turns one text line into the simulator's answer lines. Execute splits the line into words and
 * dispatches on the first word; it then queries or changes the VirusSim it holds by reference, and
 * Send and Answer handle the two commands that have sub-forms. The helpers in the anonymous
 * namespace parse numbers and hex bytes, returning nothing on bad input so that every command can
 * answer with its usage error, and they format message records as the clock followed by hex bytes.
 * Listing commands put "ok N" before their N lines, and quit only sets the done flag that the
 * caller reads.
 */
#include "SimCommandLine.h"

#include <cctype>
#include <cstdio>
#include <optional>
#include <sstream>

namespace virussim {

namespace {

using Lines = std::vector<std::string>;

// With no text the answer is exactly "ok"; otherwise "ok " and the text, always one line.
Lines Ok(const std::string& text = "") { return {text.empty() ? "ok" : "ok " + text}; }
Lines Error(const std::string& why) { return {"error " + why}; }

// Splits on runs of whitespace; a line of blanks gives no words, which Execute treats as a
// comment.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Decimal, or hex with 0x in front; nothing for anything else.
std::optional<long> Number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // "0x" alone is not taken as hex: it is parsed as decimal, stol reads only the "0", and the
  // length check below rejects it.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  size_t used = 0;
  try {
    // stol throws on text with no digits and on overflow, and both are caught below; it also
    // accepts a leading sign, so "-3" comes back negative and callers check the range.
    const long v = std::stol(hex ? text.substr(2) : text, &used, hex ? 16 : 10);
    // Trailing characters are refused: "12ab" uses only 2 of its 4 characters.
    if (used != (hex ? text.size() - 2 : text.size())) return std::nullopt;
    return v;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The numbers args[first..]; nothing when one is missing, not a number or outside 0..max.
std::optional<std::vector<int>> Numbers(const std::vector<std::string>& args, size_t first, size_t count, long max) {
  // The count must match exactly, so extra words fail too: "send part 3 4" has 4 words where first
  // + count is 3.
  if (args.size() != first + count) return std::nullopt;
  std::vector<int> out;
  for (size_t i = first; i < args.size(); ++i) {
    std::optional<long> v = Number(args[i]);
    if (!v || *v < 0 || *v > max) return std::nullopt;
    // The value is already within 0..max, so the cast keeps it unchanged.
    out.push_back(static_cast<int>(*v));
  }
  return out;
}

std::optional<Message> HexBytes(const std::vector<std::string>& args, size_t first) {
  std::string digits;
  // All the words are joined before pairing, so spacing does not matter: "F0 7D", "F07D" and "F
  // 07D" give the same digits.
  for (size_t i = first; i < args.size(); ++i) digits += args[i];
  // An odd digit count such as "F07", or no bytes at all, is refused.
  if (digits.empty() || digits.size() % 2 != 0) return std::nullopt;
  Message m;
  for (size_t i = 0; i < digits.size(); i += 2) {
    // Both characters are checked first, so stoi only ever sees two hex digits and cannot fail or
    // read a sign.
    if (!std::isxdigit(static_cast<unsigned char>(digits[i])) || !std::isxdigit(static_cast<unsigned char>(digits[i + 1]))) {
      return std::nullopt;
    }
    m.push_back(static_cast<unsigned char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return m;
}

// A record becomes one line, its clock in ms followed by each byte as two upper-case hex digits:
// time 1500 with bytes F0 F7 gives "1500 F0 F7".
std::string HexLine(const VirusSim::Record& r) {
  std::string s = std::to_string(r.timeMs);
  // Four bytes are enough for a space, two digits and the terminator, since an unsigned char
  // prints in at most two hex digits.
  char b[4];
  for (unsigned char c : r.bytes) {
    std::snprintf(b, sizeof b, " %02X", c);
    s += b;
  }
  return s;
}

Lines Records(const std::vector<VirusSim::Record>& records, const std::vector<std::string>& args) {
  size_t first = 0;
  // args[0] is the command word, so the usage names `received` or `sent` as typed.
  if (args.size() > 2) return Error("usage: " + args[0] + " [FIRST]");
  if (args.size() == 2) {
    std::optional<long> v = Number(args[1]);
    if (!v || *v < 0) return Error("usage: " + args[0] + " [FIRST]");
    first = static_cast<size_t>(*v);
  }
  Lines out;
  // A FIRST past the end gives no lines, and the answer is "ok 0".
  for (size_t i = first; i < records.size(); ++i) out.push_back(HexLine(records[i]));
  // The count goes in after the lines are built, so it always equals the number of lines that
  // follow it.
  out.insert(out.begin(), "ok " + std::to_string(out.size()));
  return out;
}

// Models 5 and up are named TI and lower ones classic: 5 gives "5 TI".
std::string ModelText(int model) {
  return std::to_string(model) + (model >= 5 ? " TI" : " classic");
}

}  // namespace

std::vector<std::string> SimCommandLine::Execute(const std::string& line) {
  const std::vector<std::string> args = Words(line);
  // Words are never empty, so args[0][0] exists; any first word that starts with #, such as "#x",
  // makes the line a comment.
  if (args.empty() || args[0][0] == '#') return {};
  const std::string& cmd = args[0];

  if (cmd == "model" || cmd == "id") {
    const bool model = cmd == "model";
    if (args.size() == 2) {
      std::optional<long> v = Number(args[1]);
      // The setter decides the range; a word that is not a number and a value the setter refuses
      // both give the usage error.
      const bool taken = v && (model ? mSim.SetModel(static_cast<int>(*v)) : mSim.SetDeviceId(static_cast<int>(*v)));
      if (!taken) return Error(model ? "usage: model 0..6" : "usage: id 0..15");
    } else if (args.size() != 1) {
      return Error(model ? "usage: model [0..6]" : "usage: id [0..15]");
    }
    // A query and a successful set both end here, answering with the value now in effect.
    return model ? Ok("model " + ModelText(mSim.Model())) : Ok("id " + std::to_string(mSim.DeviceId()));
  }
  if (cmd == "port") {
    if (args.size() == 2 && args[1] == "in") return Ok(mSim.InPortName());
    if (args.size() == 2 && args[1] == "out") return Ok(mSim.OutPortName());
    return Error("usage: port in|out");
  }
  if (cmd == "status") {
    // The mode is read by a lambda on the VirusDevice passed through WithDevice.
    const bool multi = mSim.WithDevice([](VirusDevice& d) { return d.MultiMode(); });
    return Ok("model " + ModelText(mSim.Model()) + " id " + std::to_string(mSim.DeviceId()) + " mode " +
              (multi ? "multi" : "single") + " received " + std::to_string(mSim.ReceivedCount()) + " sent " +
              std::to_string(mSim.Sent().size()) + " refused " + std::to_string(mSim.Refusals().size()) + " waiting " +
              std::to_string(mSim.Pending()));
  }
  if (cmd == "send") return Send(args);
  if (cmd == "answer") return Answer(args);
  if (cmd == "received") return Records(mSim.Received(), args);
  if (cmd == "sent") return Records(mSim.Sent(), args);
  if (cmd == "refusals") {
    // Refusals are already text lines, so they are listed as they are, after their count.
    Lines out = mSim.Refusals();
    out.insert(out.begin(), "ok " + std::to_string(out.size()));
    return out;
  }
  if (cmd == "probes") return Ok(std::to_string(mSim.ProbesSeen()));
  if (cmd == "wait") {
    // MS defaults to 2000 when only N is given; a non-number, a negative value or a fourth word
    // gives the usage error.
    std::optional<long> n = args.size() >= 2 ? Number(args[1]) : std::nullopt;
    std::optional<long> ms = args.size() == 3 ? Number(args[2]) : std::optional<long>(2000);
    if (!n || !ms || *n < 0 || *ms < 0 || args.size() > 3) return Error("usage: wait N [MS]");
    // A timeout reports how many messages had arrived by then.
    if (!mSim.WaitForReceived(static_cast<size_t>(*n), static_cast<int>(*ms))) {
      return Error("timeout: " + std::to_string(mSim.ReceivedCount()) + " received");
    }
    return Ok(std::to_string(mSim.ReceivedCount()));
  }
  if (cmd == "clear") {
    mSim.ClearReceived();
    return Ok();
  }
  if (cmd == "reset") {
    mSim.Reset();
    return Ok();
  }
  if (cmd == "help") {
    return Ok("model id port status send answer received sent refusals probes wait clear reset help quit");
  }
  if (cmd == "quit") {
    // Only marks the session as finished; the caller reads it through Done().
    mDone = true;
    return Ok("bye");
  }
  return Error("unknown command: " + cmd);
}

std::vector<std::string> SimCommandLine::Send(const std::vector<std::string>& args) {
  // A missing sub-command becomes the empty string, which falls through to the usage error.
  const std::string what = args.size() >= 2 ? args[1] : "";

  if (what == "param") {
    auto v = Numbers(args, 2, 4, 127);
    if (!v) return Error("usage: send param PAGE PART PARAM VALUE (each 0..127)");
    mSim.SendParameterChange((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
  } else if (what == "cc") {
    auto v = Numbers(args, 2, 3, 127);
    // The channel is typed as 1..16 and passed on 0-based: channel 1 becomes 0.
    if (!v || (*v)[0] < 1 || (*v)[0] > 16) return Error("usage: send cc CHANNEL(1..16) CONTROLLER VALUE");
    mSim.SendControlChange((*v)[0] - 1, (*v)[1], (*v)[2]);
  } else if (what == "program") {
    auto v = Numbers(args, 2, 2, 127);
    if (!v) return Error("usage: send program PART PROGRAM");
    mSim.SendProgramChangeNotification((*v)[0], (*v)[1]);
  } else if (what == "part") {
    auto v = Numbers(args, 2, 1, 127);
    if (!v) return Error("usage: send part PART");
    mSim.SendPartSelect((*v)[0]);
  } else if (what == "single" || what == "multi") {
    auto v = Numbers(args, 2, 2, 127);
    if (!v) return Error("usage: send " + what + " BANK PROGRAM");
    // Bank and program are only checked here against 0..127; the device decides whether the slot
    // exists, and the error repeats the words as typed, e.g. "0x01".
    const bool sent = what == "single" ? mSim.SendSingleDump((*v)[0], (*v)[1]) : mSim.SendMultiDump((*v)[0], (*v)[1]);
    if (!sent) return Error("the device has no " + what + " at bank " + args[2] + " program " + args[3]);
  } else if (what == "global") {
    // The global dump takes no further words.
    if (args.size() != 2) return Error("usage: send global");
    mSim.SendGlobalDump();
  } else if (what == "raw") {
    std::optional<Message> m = HexBytes(args, 2);
    if (!m) return Error("usage: send raw HEX BYTES");
    mSim.SendRaw(*m);
  } else {
    return Error("usage: send param|cc|program|part|single|multi|global|raw ...");
  }
  // The answer comes when the message has gone out, so what the script does next happens after it.
  // The limit only ends a script whose device has hung: on a busy machine the simulator's thread
  // may wait seconds for its turn.
  if (!mSim.WaitForCommands(60000)) return Error("not sent within 60 s");
  return Ok();
}

std::vector<std::string> SimCommandLine::Answer(const std::vector<std::string>& args) {
  // Starts from the current behaviour, so each answer command changes one setting and keeps the
  // others.
  Behaviour b = mSim.GetBehaviour();
  const std::string mode = args.size() >= 2 ? args[1] : "";
  const std::string arg = args.size() == 3 ? args[2] : "";
  const std::optional<long> n = Number(arg);
  // Sets the field only for "on" or "off"; any other word leaves it untouched and reports failure.
  auto onOff = [&](bool& field) {
    if (arg != "on" && arg != "off") return false;
    field = arg == "on";
    return true;
  };
  // normal, never and twice take no argument (2 words), every other mode exactly one (3 words); a
  // wrong count skips every branch and leaves good false.
  bool good = args.size() == (mode == "normal" || mode == "never" || mode == "twice" ? 2u : 3u);
  if (!good) {
  } else if (mode == "normal") {
    // A default-constructed Behaviour is the well-behaved device.
    b = Behaviour();
  } else if (mode == "never") {
    b.answer = false;
  } else if (mode == "twice") {
    b.answer = true;
    b.copies = 2;
  } else if (mode == "polls" || mode == "delay" || mode == "clock" || mode == "truncate") {
    // "truncate off" stores 0; a numeric truncate needs at least 2 and the other modes at least 0,
    // all at most 100000, so "truncate 1" is refused.
    const bool off = mode == "truncate" && arg == "off";
    good = off || (n && *n >= (mode == "truncate" ? 2 : 0) && *n <= 100000);
    // b is a copy that is applied only when good is true, so writing v on bad input leaves the
    // simulator unchanged.
    const int v = off ? 0 : static_cast<int>(n.value_or(0));
    if (mode == "polls") b.afterPolls = v;
    if (mode == "delay") b.delayMs = v;
    if (mode == "clock") b.clockBytes = v;
    if (mode == "truncate") b.truncateTo = v;
  } else if (mode == "at-id") {
    good = arg == "off" || (n && *n >= 0 && *n <= 127);
    // off is stored as -1.
    b.answerId = arg == "off" ? -1 : static_cast<int>(n.value_or(-1));
  } else if (mode == "omni") {
    good = onOff(b.omni);
  } else if (mode == "echo") {
    good = onOff(b.echoChannel);
  } else if (mode == "checksum") {
    good = arg == "bad" || arg == "good";
    b.wrongChecksum = arg == "bad";
  } else if (mode == "garbage") {
    good = arg == "none" || arg == "command" || arg == "eleven";
    // Any word other than "command" or "eleven" maps to None; bad words are already rejected by
    // good.
    b.garbage = arg == "command" ? Behaviour::Garbage::WrongCommand
                : arg == "eleven" ? Behaviour::Garbage::ElevenByteFirst
                                  : Behaviour::Garbage::None;
  } else {
    good = false;
  }
  if (!good) {
    return Error("usage: answer normal|never|twice | polls N | delay MS | at-id N|off | omni on|off | "
                 "checksum bad|good | truncate N|off | garbage none|command|eleven | clock N | echo on|off");
  }
  // Applied only after validation, as one whole Behaviour.
  mSim.SetBehaviour(b);
  // Echoes the setting back, e.g. "ok delay 50".
  return Ok(mode + (arg.empty() ? "" : " " + arg));
}

}  // namespace virussim
