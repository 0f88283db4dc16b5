// Save: the upper pane's bank written over its file, and the safe file replacement that every
// bank writer uses.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include <Poco/File.h>

#include "PatchLibrarian.h"

bool PatchLibrarian::writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The rename below would replace a write-protected file as easily as any other, and the new file
  // would come with default permissions. A file its owner may not write is refused as a direct
  // write would refuse it; the mode bits decide, whoever runs the editor (root may write anything).
  struct stat existing {};
  const bool replacing = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  if (replacing && (existing.st_mode & S_IWUSR) == 0) {
    logLine("cannot replace file " + path + ": it is write-protected");
    return false;
  }

  static int counter = 0;
  const std::string temporary =
      path + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  bool ok = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      out.close();
      ok = !out.fail();
    }
  }
  if (ok && replacing && ::chmod(temporary.c_str(), existing.st_mode & 07777) != 0) {
    logLine("cannot give the new file the permissions of " + path);
    ok = false;
  }
  if (ok) {
    try {
      Poco::File(temporary).renameTo(path);
      return true;
    } catch (const std::exception& e) {
      logLine("cannot replace file " + path + ": " + e.what());
    }
  } else {
    logLine("cannot write file " + path);
  }
  std::remove(temporary.c_str());
  return false;
}

bool PatchLibrarian::saveEditedPatch(std::string path, std::string fileName) {
  std::unique_ptr<PatchFile> copy(copyUpperBank());
  if (!copy) {
    logLine("no bank selected to save to " + path);
    reportSaveFailure(path);
    return false;
  }
  copy->mFileName = fileName;

  const size_t dot = fileName.find_last_of('.');
  std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

  std::vector<uint8_t> image;
  if (extension == "mid") {
    const bool classic = mMultiMode || copy->mIsTIBank != 1;
    image = buildBankImage(copy->mPatches, true, mMultiMode, classic, 0x00);
  } else {
    image = buildBankImage(copy->mPatches, false, mMultiMode, false, 0x00);
  }

  if (!writeFileAtomically(path, image)) {
    reportSaveFailure(path);
    return false;
  }
  return true;
}
