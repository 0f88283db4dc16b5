/*
 * Works out the folder where the editor keeps its data, and the paths of files inside it.
 * getDataFolder tries its sources in turn: the override variable, then USER on macOS or HOME
 * elsewhere, then the account database, then the temporary folder. The anonymous helpers each read
 * one source and return "" when it yields nothing, so the next source is tried. The path helpers
 * only append a name to a folder that already ends in "/".
 */
#include "RavazedDataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "PlatformLog.h"

namespace RavazedDataFolder {

namespace {

// An unset variable and one set to an empty value both give "", so callers treat the two alike.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string withSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// base (a home or temporary folder) followed by the documents tail, without a doubled "/".
std::string underFolder(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + kFolderTail;
}

// The login name (field 0) or home folder (field 1) of the current user from the account
// database, or "" when there is no entry.
std::string accountField(int field) {
  passwd entry{};
  passwd* found = nullptr;
  // A fixed 16 KiB buffer: an entry too large for it makes getpwuid_r fail, which gives "" just as
  // a missing entry does.
  std::vector<char> buffer(16384);
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return std::string();
  const char* value = field == 0 ? entry.pw_name : entry.pw_dir;
  return value != nullptr ? std::string(value) : std::string();
}

std::string temporaryFolder() {
  std::error_code error;
  std::string tmp = std::filesystem::temp_directory_path(error).string();
  // Falls back to "/tmp" when the library reports an error or an empty path.
  return error || tmp.empty() ? std::string("/tmp") : tmp;
}

void reportFallback(const char* variable, const std::string& used) {
  // One flag for the whole process, swapped atomically, so only the first fallback is logged even
  // when several threads get here.
  static std::atomic<bool> reported{false};
  if (!reported.exchange(true))
    platform::Log("Data folder: %s is not set, using %s", variable, used.c_str());
}

}  // namespace

std::string getDataFolder() {
  std::string override = environment(kOverrideVariable);
  if (!override.empty()) return withSlash(override);

#ifdef __APPLE__
  std::string user = environment("USER");
  if (!user.empty()) return std::string("/Users/") + user + kFolderTail;
  std::string name = accountField(0);
  if (!name.empty()) {
    reportFallback("USER", name);
    return std::string("/Users/") + name + kFolderTail;
  }
  std::string home = environment("HOME");
  if (home.empty()) home = temporaryFolder();
  reportFallback("USER", home);
  return underFolder(home);
#else
  std::string home = environment("HOME");
  if (home.empty()) {
    home = accountField(1);
    if (home.empty()) home = temporaryFolder();
    reportFallback("HOME", home);
  }
  return underFolder(home);
#endif
}

std::string settingsFilePath(const std::string& dataFolder) { return dataFolder + kSettingsFileName; }

std::string logFilePath(const std::string& dataFolder) { return dataFolder + kLogFileName; }

std::string patchesFolderPath(const std::string& dataFolder) { return dataFolder + kPatchesFolderName; }

}  // namespace RavazedDataFolder
