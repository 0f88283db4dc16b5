// The scan of the Patches tree and the readers that find the device dumps in a bank file.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <limits>

#include <Poco/DirectoryIterator.h>
#include <Poco/Exception.h>
#include <Poco/File.h>
#include <Poco/Path.h>

#include "PatchLibrarian.h"

namespace {

constexpr Poco::File::FileSize kMinBankFileSize = 1501;  // smaller files are passed over unread
constexpr int kMaxRescans = 3;  // a split moves its file away, so one rescan is normally enough

std::string lowerExtension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

bool isBankExtension(const std::string& extension) {
  return extension == "mid" || extension == "syx" || extension == "mvr";
}

// The folder's real path, so that a folder reached through a link is recognised.
std::string realFolderPath(const std::string& folder) {
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(folder, error);
  return error ? folder : real.string();
}

// The files of a scan are read into one buffer, kept from file to file and released when the scan
// ends: a buffer made and freed for each file is handed back to the system and faulted in again.
thread_local ByteChunk tReadBuffer;

std::string stripTrailingSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

}  // namespace

void PatchLibrarian::loadPatchesFromFilesystem(std::string root) {
  root = stripTrailingSeparators(root);
  mConversionFailed = false;
  for (int pass = 0;; ++pass) {
    scanOnce(root);
    if (!mReloadNeeded) break;
    mReloadNeeded = false;
    mSplitDone = false;
    if (pass >= kMaxRescans) {
      logLine("stopped rescanning " + root + " after " + std::to_string(pass + 1) + " passes");
      break;
    }
    clearLists();
  }
  std::vector<uint8_t>().swap(tReadBuffer.mBytes);
  createNewCategoryPatchFiles();
}

void PatchLibrarian::scanOnce(const std::string& root) {
  try {
    if (!Poco::File(root).exists()) return;
  } catch (const std::exception& e) {
    logLine("cannot reach folder " + root + ": " + e.what());
    return;
  }

  mVisitedFolders.clear();
  mVisitedFolders.insert(realFolderPath(root));
  std::vector<std::string> folders;
  rec_dir(root, &folders);
  folders.push_back(root);

  Poco::Path rootPath(root);
  rootPath.makeDirectory();
  const int rootDepth = rootPath.depth();

  for (const std::string& folder : folders) {
    try {
      Poco::DirectoryIterator end;
      for (Poco::DirectoryIterator it(folder); it != end; ++it) {
        try {
          const std::string extension = lowerExtension(it.name());
          if (!isBankExtension(extension)) continue;
          Poco::File entry(it.path());
          if (!entry.isFile() || entry.getSize() < kMinBankFileSize) continue;
          Poco::Path path(it.path());
          parseFolderFiles(entry, path, path.depth() - rootDepth, 0, 1, extension);
        } catch (const std::exception& e) {
          logLine("passed over " + it.path().toString() + ": " + e.what());
        }
      }
    } catch (const std::exception& e) {
      logLine("cannot list folder " + folder + ": " + e.what());
    }
  }
}

void PatchLibrarian::rec_dir(const std::string& folder, std::vector<std::string>* folders) {
  try {
    Poco::DirectoryIterator end;
    for (Poco::DirectoryIterator it(folder); it != end; ++it) {
      const std::string path = it.path().toString();
      try {
        if (!Poco::File(path).isDirectory()) continue;
        if (!mVisitedFolders.insert(realFolderPath(path)).second) {
          logLine("folder " + path + " leads to a folder scanned already, passed over");
          continue;
        }
        rec_dir(path, folders);
        folders->push_back(path);
      } catch (const std::exception& e) {
        logLine("passed over " + path + ": " + e.what());
      }
    }
  } catch (const std::exception& e) {
    logLine("cannot list folder " + folder + ": " + e.what());
  }
}

void PatchLibrarian::parseFolderFiles(Poco::File file, Poco::Path path, int depth, int kind, int,
                                      std::string extension) {
  PatchFile* bank = new PatchFile();
  bank->mFileName = path.getFileName();
  const int folderCount = path.depth();
  if (folderCount > 0) bank->mFolderName = path.directory(folderCount - 1);
  for (int i = std::max(0, folderCount - depth - 1); i < folderCount; ++i) {
    bank->mFolderChain.push_back(path.directory(i));
  }
  bank->mKind = kind;

  const std::string fullPath = path.toString();
  logLine("loaded file " + fullPath);

  // The whole file in one read, into the scan's buffer.
  ByteChunk& chunk = tReadBuffer;
  {
    std::ifstream in(fullPath, std::ios::binary | std::ios::ate);
    std::streamoff length = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    if (length > std::numeric_limits<int>::max()) length = -1;  // no bank is that big
    if (length >= 0) {
      chunk.mBytes.resize(static_cast<size_t>(length));
      in.seekg(0);
      in.read(reinterpret_cast<char*>(chunk.Data()), length);
    }
    if (length < 0 || !in) {
      logLine("cannot read file " + fullPath);
      delete bank;
      return;
    }
  }
  bank->mPatches.reserve(kBankSize);
  mCurrentFile = fullPath;
  loadFromChunk(&chunk, chunk.Size(), bank, extension == "mid" ? 1 : 0);

  if (bank->mPatches.size() > static_cast<size_t>(kBankSize)) {
    // The file's own bank is not registered, converted or not: a rescan finds its groups, and a
    // file that could not be converted stays out of the library.
    if (convertOversizedFile(file, *bank, fullPath, extension)) {
      mSplitDone = true;
      mReloadNeeded = true;
    }
    delete bank;
    return;
  }

  if (!bank->mPatches.empty() && !mSplitDone) {
    fillUncompletedBankFiles(bank, bank->mIsTIBank == 0);
    (bank->mIsMulti == 1 ? mMultisFiles : mSinglesFiles).push_back(bank);
    return;
  }
  delete bank;
}

void PatchLibrarian::loadFromChunk(ByteChunk* chunk, int length, PatchFile* bank, int) {
  if (chunk == nullptr || bank == nullptr || length < 15) return;
  ByteChunk shortened;
  if (length < chunk->Size()) {
    shortened.mBytes.assign(chunk->mBytes.begin(), chunk->mBytes.begin() + length);
    chunk = &shortened;
  }
  const std::vector<uint8_t>& d = chunk->mBytes;
  if (d.size() < 15) return;

  static const uint8_t kMidiHeader[8] = {'M', 'T', 'h', 'd', 0x00, 0x00, 0x00, 0x06};
  int position = 0;
  int calls = 0;
  mSkippedRecords = 0;
  mFirstSkipReason.clear();
  if (std::equal(kMidiHeader, kMidiHeader + 8, d.begin())) {
    position = 14;
    while (readMIDIMessage(chunk, position, bank, ++calls) > 0) {
    }
  } else if (d[1] == 0x00 && d[2] == 0x20 && d[3] == 0x33 && d[4] == 0x01) {
    while (readSysExMessage(chunk, position, bank, ++calls) > 0) {
    }
  }
  // One line per file: a damaged file of millions of short dumps must not flood the log.
  if (mSkippedRecords > 0) {
    logLine("skipped " + std::to_string(mSkippedRecords) + (mSkippedRecords == 1 ? " record" : " records") +
            " in " + mCurrentFile + "; the first: " + mFirstSkipReason);
  }
}

void PatchLibrarian::noteSkippedRecord(const std::string& reason) {
  if (mSkippedRecords++ == 0) mFirstSkipReason = reason;
}

// The two readers differ only in the file form they are called for; both take a dump only in the
// device's sizes, so that no name, category or address byte is ever read or written past its end.
int PatchLibrarian::readMIDIMessage(ByteChunk* chunk, int& position, PatchFile* bank, int) {
  return readDump(chunk->mBytes, position, bank);
}

int PatchLibrarian::readSysExMessage(ByteChunk* chunk, int& position, PatchFile* bank, int) {
  return readDump(chunk->mBytes, position, bank);
}

int PatchLibrarian::readDump(const std::vector<uint8_t>& d, int& position, PatchFile* bank) {
  const int n = static_cast<int>(d.size());
  int p = position < 0 ? n : position;
  auto endOfData = [&position]() {
    position = -1;
    return -1;
  };

  // Up to and past the next 00, then the rest of the maker and product bytes.
  while (p < n && d[p] != 0x00) ++p;
  if (p >= n) return endOfData();
  ++p;
  for (uint8_t expected : {0x20, 0x33, 0x01}) {
    if (p >= n) return endOfData();
    if (d[p++] != expected) return position = p;
  }
  if (p + 1 >= n) return endOfData();
  ++p;  // the device id is not kept
  const uint8_t kind = d[p++];
  if ((kind & 0xFE) != 0x10) return position = p;

  // The dump runs to its F7; any other status byte ends it early (a damaged dump whose next
  // message starts there). One allocation per message.
  static const uint8_t kHeader[6] = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00};
  const auto bodyEnd = std::find_if(d.begin() + p, d.end(), [](uint8_t b) { return b >= 0x80; });
  PatchSysexMessage message;
  message.mBytes.reserve(sizeof kHeader + 1 + (bodyEnd - (d.begin() + p)) + 1);
  message.mBytes.assign(kHeader, kHeader + sizeof kHeader);
  message.mBytes.push_back(kind);
  message.mBytes.insert(message.mBytes.end(), d.begin() + p, bodyEnd);
  message.mBytes.push_back(0xF7);
  p = static_cast<int>(bodyEnd - d.begin());
  const bool dataEnded = p >= n;
  if (!dataEnded && d[p] == 0xF7) ++p;
  position = dataEnded ? -1 : p;

  const size_t size = message.mBytes.size();
  LibrarianPatch record;
  if (kind == 0x11) {
    if (size != kMultiSize) {
      noteSkippedRecord("a multi dump of " + std::to_string(size) + " bytes");
      return position;
    }
    record.mName.assign(message.mBytes.begin() + 13, message.mBytes.begin() + 23);
    bank->mIsMulti = 1;
  } else {
    if (size != kClassicSingleSize && size != kTISingleSize) {
      noteSkippedRecord("a single dump of " + std::to_string(size) + " bytes");
      return position;
    }
    auto& m = message.mBytes;
    bool blankRest = false;
    for (int i = 249; i <= 258; ++i) {
      if (m[i] < 0x20) blankRest = true;
      if (blankRest) m[i] = 0x20;
    }
    record.mName.assign(m.begin() + 249, m.begin() + 259);
    record.mCategory1 = m[260];
    record.mCategory2 = m[261];
    record.mIsTI = size > kClassicSingleSize ? 1 : 0;
    bank->mIsMulti = 0;
  }
  record.mMessages.push_back(std::move(message));
  bank->mPatches.push_back(std::move(record));
  bank->mIsTIBank = (bank->mPatches[0].mIsTI == 1 && bank->mPatches.size() >= 64) ? 1 : 0;
  return position;
}
