// Save: the upper pane's bank written over its file, and the safe file replacement that every
// bank writer uses.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>

#include <unistd.h>

#include <Poco/File.h>

#include "PatchLibrarian.h"

bool PatchLibrarian::writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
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
