#pragma once
// Where the editor keeps its library, settings file and debug log, and their file names. The
// plug-in object's getDataFolder() and its constructor use these; they need no plug-in object, so
// the librarian and the tests can call them too.
#include <string>

namespace RavazedDataFolder {

constexpr const char* kFolderTail = "/Documents/Duzidiri/Zizadi Ravazed Editor/";
constexpr const char* kSettingsFileName = "Ravazed Editor UI.txt";
constexpr const char* kLogFileName = "Ravazed Editor LOG.txt";
constexpr const char* kPatchesFolderName = "Patches";
constexpr const char* kConvertedBanksFolderName = "Converted Banks";
// The librarian's note of bank files it could not convert (PatchLibrarianConvert.cpp).
constexpr const char* kNotConvertedNoteName = "Ravazed Editor Not Converted.txt";
// Points the data folder elsewhere (tests, portable set-ups).
constexpr const char* kOverrideVariable = "RAVAZED_DATA_DIR";

// The data folder, always ending in "/", built anew on each call:
//  - RAVAZED_DATA_DIR when it is set and not empty (a missing final "/" is added);
//  - on macOS "/Users/" + USER + the tail, on other systems HOME + the tail.
// When USER (macOS) or HOME is missing or empty, the account database gives the login name or
// home folder; failing that, the system's temporary folder stands in. A fallback is reported once
// through the platform log.
std::string getDataFolder();

// File and folder paths inside a data folder (which ends in "/").
std::string settingsFilePath(const std::string& dataFolder);
std::string logFilePath(const std::string& dataFolder);
std::string patchesFolderPath(const std::string& dataFolder);  // no final "/"

}  // namespace RavazedDataFolder
