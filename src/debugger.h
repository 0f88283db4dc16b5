#pragma once
// The editor's debug log "Ravazed Editor LOG.txt" in the data folder. Logging is switched on for a
// plug-in object only when that file exists at start-up (openDebugFile, which also empties it). Each
// entry is one line: the local time formatted "%Y-%m-%d.%X", a tab and a blank, the text, a line
// feed; it is echoed on standard output as "Build LOG: \t <text>". The text is written printable
// (platform::PrintableLogText): names and file names from outside cannot split an entry or put
// control bytes into the file. Every caller tests the plug-in's log switch itself and passes the
// plug-in's log file path. The class holds no data, so its operations need no instance.
#include <ctime>
#include <string>

class DebuggerOutput {
 public:
  // True when the file at path exists and can be opened for reading; it is then emptied. Otherwise
  // prints "Unable to open file" and a line feed on standard output, creates nothing and returns
  // false.
  static bool openDebugFile(const std::string& path);

  // Appends one log line for text to the file at path and echoes it. A file that cannot be opened is
  // passed over silently (nothing written, nothing printed).
  static void printDebugInfo(const std::string& path, const std::string& text);

  // printDebugInfo only while enabled is true: the form the callers use.
  static void log(bool enabled, const std::string& path, const std::string& text) {
    if (enabled) printDebugInfo(path, text);
  }

  // The log line for text at time t, without the line feed: "2014-05-03.21:07:55\t text", the
  // text made printable.
  static std::string formatLine(std::time_t t, const std::string& text);
};
