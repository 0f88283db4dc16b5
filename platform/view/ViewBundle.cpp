/*
 * Finds the program's resources on disk. ResourceFolder picks the folder: RAVAZED_RESOURCES, else
 * the build default, else a resources folder next to or above the executable found through
 * /proc/self/exe, else the default name even if it is missing. PathForResource builds the file
 * name and searches with FindIn, which checks the folder itself and then descends through sorted
 * subfolders. Subfolder listings come from a process-wide cache guarded by a mutex and keyed by
 * path, and an entry is reused only while the folder's stat stamp is unchanged. LoadFileWhole
 * reads a file into a new[] buffer followed by zero bytes.
 */
#include "ViewBundle.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ViewResponder.h"

#ifndef RAVAZED_DEFAULT_RESOURCES
#define RAVAZED_DEFAULT_RESOURCES "resources"
#endif

namespace fs = std::filesystem;

namespace platform {

// Trailing slashes are dropped but a lone "/" stays: "res//" becomes "res".
static std::string Trimmed(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string ResourceFolder() {
  const char* env = std::getenv("RAVAZED_RESOURCES");
  // An empty RAVAZED_RESOURCES counts as unset.
  if (env && *env) return Trimmed(env);
  std::error_code ec;
  // A relative default is resolved against the current working directory. Errors go to ec, so a
  // missing folder simply fails the test.
  if (fs::is_directory(RAVAZED_DEFAULT_RESOURCES, ec)) return Trimmed(RAVAZED_DEFAULT_RESOURCES);
  // An installed program without its source tree: resources/ beside it or in its share folder.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read, both executable-based candidates are skipped.
  if (!ec) {
    for (fs::path candidate : {exe.parent_path() / "resources", exe.parent_path().parent_path() / "share" / "ravazed-editor" / "resources"})
      if (fs::is_directory(candidate, ec)) return candidate.string();
  }
  // This is returned even when the folder does not exist, so lookups then find nothing.
  return Trimmed(RAVAZED_DEFAULT_RESOURCES);
}

std::unique_ptr<Bundle> Bundle::WithIdentifier(const std::string& identifier) {
  if (identifier.empty()) return nullptr;
  return std::unique_ptr<Bundle>(new Bundle(identifier));
}

std::string Bundle::BundlePath() const {
  // For "build/resources" this gives "build"; for "resources" the parent is empty, so it gives
  // ".".
  fs::path p = fs::path(ResourceFolder()).parent_path();
  return p.empty() ? std::string(".") : p.string();
}

std::string Bundle::ExecutablePath() const {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Gives an empty string when the link cannot be read.
  return ec ? std::string() : exe.string();
}

namespace {

// The subfolders of a folder, sorted. A panel asks for some 150 images in one start-up, each a walk
// of the same folders; a listing is kept while the folder's change time says it cannot have changed:
// it was taken more than a second after the folder's last change (a change in the same tick of the
// file system's clock would not move the time).
class SubfolderListings {
 public:
  static std::vector<fs::path> Of(const fs::path& folder) {
    static SubfolderListings listings;
    struct stat info {};
    // A folder that cannot be stat'ed lists nothing and is not cached.
    if (::stat(folder.c_str(), &info) != 0) return {};
    // Device and inode catch a folder that was replaced under the same path, and the nanosecond
    // times catch changes within one second.
    const Stamp stamp{info.st_dev, info.st_ino, info.st_ctim.tv_sec, info.st_ctim.tv_nsec, info.st_mtim.tv_sec,
                      info.st_mtim.tv_nsec};
    {
      std::lock_guard<std::mutex> lock(listings.mLock);  // guards mKept
      const auto it = listings.mKept.find(folder.string());
      // The lock is given up before the directory walk, so other threads wait only for the map
      // lookup.
      if (it != listings.mKept.end() && it->second.stamp == stamp) return it->second.subfolders;
    }
    std::vector<fs::path> subs;
    std::error_code ec;
    // An error ends the walk and returns a partial listing. The `settled` test below keeps such a
    // listing out of the cache.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_directory(ec)) subs.push_back(it->path());
    // Sorting makes the search order the same as name order.
    std::sort(subs.begin(), subs.end());
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Example: a folder last changed at second 100 is not cached by a listing taken at 101, but is
    // cached by one taken at 102.
    const bool settled = !ec && now.tv_sec > std::max(info.st_ctim.tv_sec, info.st_mtim.tv_sec) + 1;
    std::lock_guard<std::mutex> lock(listings.mLock);  // guards mKept
    if (settled) {
      listings.mKept[folder.string()] = Kept{stamp, subs};
    } else {
      // A listing that is not settled also drops any older entry for the folder.
      listings.mKept.erase(folder.string());
    }
    return subs;
  }

 private:
  struct Stamp {
    dev_t dev;
    ino_t inode;
    time_t changed;
    long changedNs;
    time_t modified;
    long modifiedNs;
    bool operator==(const Stamp& o) const {
      return dev == o.dev && inode == o.inode && changed == o.changed && changedNs == o.changedNs &&
             modified == o.modified && modifiedNs == o.modifiedNs;
    }
  };
  struct Kept {
    Stamp stamp;
    std::vector<fs::path> subfolders;
  };
  std::mutex mLock;
  std::map<std::string, Kept> mKept;  // guarded by mLock
};

// A file directly in the folder beats any deeper match. After that the subfolders are searched
// depth-first in name order, and the first hit wins.
std::string FindIn(const fs::path& folder, const std::string& file, int depth) {
  std::error_code ec;
  fs::path direct = folder / file;
  if (fs::is_regular_file(direct, ec)) return direct.string();
  // Depth 0 checks only the folder itself. A depth of 4 reaches four levels below the resource
  // folder.
  if (depth <= 0) return "";
  for (const fs::path& s : SubfolderListings::Of(folder)) {
    std::string found = FindIn(s, file, depth - 1);
    if (!found.empty()) return found;
  }
  return "";
}

}  // namespace

std::string Bundle::PathForResource(const std::string& name, const std::string& type) const {
  // A name or type containing '/' would name a path through other folders, so it finds nothing.
  if (name.empty() || name.find('/') != std::string::npos || type.find('/') != std::string::npos) return "";
  if (name == "." || name == "..") return "";
  // ("main-bg","png") becomes "main-bg.png"; an empty type keeps the bare name.
  std::string file = type.empty() ? name : name + "." + type;
  return FindIn(fs::path(ResourceFolder()), file, 4);
}

void SplitResourceName(const std::string& path, std::string* name, std::string* type) {
  size_t slash = path.find_last_of('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = last.find_last_of('.');
  // A leading dot is not a type separator: ".png" gives the name ".png" and no type. "a/b.tar.gz"
  // gives "b.tar" and "gz".
  if (dot == std::string::npos || dot == 0) {
    *name = last;
    type->clear();
  } else {
    *name = last.substr(0, dot);
    *type = last.substr(dot + 1);
  }
}

char* LoadFileWhole(const std::string& path, size_t* size, std::string* error, size_t maxBytes) {
  // The size is zeroed first so every failure leaves it at 0.
  if (size) *size = 0;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (error) *error = "failed to open file";
    return nullptr;
  }
  std::vector<char> data;
  char chunk[65536];
  size_t n;
  bool tooLarge = false;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    // The limit is checked before appending, so a file of exactly maxBytes loads and one byte more
    // fails.
    if (data.size() + n > maxBytes) {
      tooLarge = true;
      break;
    }
    data.insert(data.end(), chunk, chunk + n);
  }
  // fread returning 0 means either end of file or an error, so ferror tells them apart. A file
  // that is too large is reported ahead of a read error.
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (tooLarge) {
    if (error) *error = "file larger than " + std::to_string(maxBytes) + " bytes: " + path;
    return nullptr;
  }
  if (failed) {
    if (error) *error = "failed to read file: " + path;
    return nullptr;
  }
  // The zero tail means even an empty file gets a non-null buffer of kZeroTailBytes zeros.
  char* buffer = new char[data.size() + kZeroTailBytes];
  std::copy(data.begin(), data.end(), buffer);
  std::fill(buffer + data.size(), buffer + data.size() + kZeroTailBytes, 0);
  if (size) *size = data.size();
  return buffer;
}

bool WorkspaceOpenURL(const std::string& url) { return GetViewResponder().OpenURL(url); }

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  // An unset HOME gives an empty string.
  return home ? home : "";
}

}  // namespace platform
