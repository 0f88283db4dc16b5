#pragma once
// The plug-in bundle stand-in: a resource folder that takes the place of the bundle's resources,
// resource lookup by file name and type, whole-file loading, and the workspace's URL opening.
//
// The resource folder is RAVAZED_RESOURCES when that is set, else the build's staged resources/ folder
// (fixed when the program is built), else, for an installed program, resources/ beside the program
// or share/ravazed-editor/resources above it.
#include <cstddef>
#include <memory>
#include <string>

namespace platform {

std::string ResourceFolder();

class Bundle {
 public:
  // The bundle with that identifier; null for an empty identifier. Every identifier names the one
  // plug-in bundle, whose resources lie in ResourceFolder().
  static std::unique_ptr<Bundle> WithIdentifier(const std::string& identifier);

  const std::string& Identifier() const { return mIdentifier; }
  // The folder that stands for the bundle: the resource folder's parent, without a trailing "/".
  std::string BundlePath() const;
  // The executable of the bundle: the running program.
  std::string ExecutablePath() const;
  // The path of the resource "name.type" (type may be empty), or "" when the bundle has none. The
  // resources lie flat in a bundle; here the resource folder is searched first, then its
  // subfolders in name order.
  std::string PathForResource(const std::string& name, const std::string& type) const;

 private:
  explicit Bundle(std::string id) : mIdentifier(std::move(id)) {}
  std::string mIdentifier;
};

// Splits "dir/sub/main-bg.png" into the resource name "main-bg" and the type "png". A name without
// an extension gives an empty type.
void SplitResourceName(const std::string& path, std::string* name, std::string* type);

// Reads a whole file into a new buffer (free it with delete[]) that holds the file's bytes followed
// by kZeroTailBytes zero bytes, so text readers always find an end and a reader of 8-byte blocks
// finds its last block completed with zeros. *size receives the byte count without the
// zero. Null when the file cannot be opened or read, or is larger than maxBytes; *error then says
// why.
constexpr size_t kZeroTailBytes = 8;
constexpr size_t kMaxResourceFileBytes = 256u * 1024u * 1024u;
char* LoadFileWhole(const std::string& path, size_t* size, std::string* error,
                    size_t maxBytes = kMaxResourceFileBytes);

// The workspace: opens a URL through the view responder; true when it was opened.
bool WorkspaceOpenURL(const std::string& url);

// The user's home folder (HOME).
std::string HomeFolder();

}  // namespace platform
