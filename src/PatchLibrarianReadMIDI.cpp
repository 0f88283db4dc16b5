// The scan of the Patches tree and the readers that find the device dumps in a bank file.
#include <algorithm>
#include <cstring>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The first byte from 0x80 up in [from, to), or to. Eight bytes at a time: the bodies of a library's
// dumps are most of the bytes a scan reads.
const uint8_t* firstStatusByte(const uint8_t* from, const uint8_t* to) {
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  for (; to - from >= 8; from += 8) {
    uint64_t word;
    std::memcpy(&word, from, sizeof word);
    if (word & kHighBits) break;
  }
  while (from < to && *from < 0x80) ++from;
  return from;
}

std::string stripTrailingSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

}  // namespace

void PatchLibrarian::loadPatchesFromFilesystem(std::string root) {
  root = stripTrailingSeparators(root);
  mConversionFailed = false;
  for (int pass = 0;; ++pass) {
    {
      // A pass of its own arena: the areas of a pass that is thrown away go with its banks.
      SysexBytes::Arena arena;
      mArena = &arena;
      struct Done {
        SysexBytes::Arena*& arena;
        ~Done() { arena = nullptr; }
      } done{mArena};
      scanOnce(root);
    }
    if (!mReloadNeeded) break;
    mReloadNeeded = false;
    mSplitDone = false;
    if (pass >= kMaxRescans) {
      logLine("stopped rescanning " + root + " after " + std::to_string(pass + 1) + " passes");
      break;
    }
    clearLists();
  }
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

  // The whole file in one read, into the block that its records keep as slices.
  SysexBytes block;
  uint8_t* bytes = nullptr;
  if (!readWholeFile(fullPath, &block, &bytes)) {
    logLine("cannot read file " + fullPath);
    delete bank;
    return;
  }
  bank->mPatches.reserve(kBankSize);
  mCurrentFile = fullPath;
  loadFromBlock(block, bytes, bank);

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

bool PatchLibrarian::readWholeFile(const std::string& path, SysexBytes* block, uint8_t** bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && info.st_size >= 0 && info.st_size <= std::numeric_limits<int>::max();
  if (ok && info.st_size > 0) {
    const size_t length = static_cast<size_t>(info.st_size);
    *block = mArena ? mArena->newBlock(length, bytes) : SysexBytes::newBlock(length, bytes);
    ok = *bytes != nullptr;
    for (size_t done = 0; ok && done < length;) {
      const ssize_t got = ::read(fd, *bytes + done, length - done);
      if (got < 0 && errno == EINTR) continue;
      ok = got > 0;  // a file that shrank since its size was taken is not read
      if (ok) done += static_cast<size_t>(got);
    }
  }
  ::close(fd);
  return ok;
}

void PatchLibrarian::loadFromChunk(ByteChunk* chunk, int length, PatchFile* bank, int) {
  if (chunk == nullptr || bank == nullptr || length < 15) return;
  const size_t n = std::min(static_cast<size_t>(length), chunk->mBytes.size());
  uint8_t* bytes = nullptr;
  const SysexBytes block = SysexBytes::newBlock(n, &bytes);
  std::copy(chunk->mBytes.begin(), chunk->mBytes.begin() + static_cast<std::ptrdiff_t>(n), bytes);
  loadFromBlock(block, bytes, bank);
}

void PatchLibrarian::loadFromBlock(const SysexBytes& block, uint8_t* d, PatchFile* bank) {
  const int n = static_cast<int>(block.size());
  if (bank == nullptr || d == nullptr || n < 15) return;
  static const uint8_t kMidiHeader[8] = {'M', 'T', 'h', 'd', 0x00, 0x00, 0x00, 0x06};
  int position = 0;
  int heldUpTo = 0;
  mSkippedRecords = 0;
  mFirstSkipReason.clear();
  if (std::equal(kMidiHeader, kMidiHeader + 8, d)) {
    position = 14;
  } else if (!(d[1] == 0x00 && d[2] == 0x20 && d[3] == 0x33 && d[4] == 0x01)) {
    position = -1;
  }
  if (position >= 0) {
    while (readDump(d, n, position, bank, &block, heldUpTo) > 0) {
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
  int heldUpTo = 0;
  return readDump(chunk->Data(), chunk->Size(), position, bank, nullptr, heldUpTo);
}

int PatchLibrarian::readSysExMessage(ByteChunk* chunk, int& position, PatchFile* bank, int) {
  int heldUpTo = 0;
  return readDump(chunk->Data(), chunk->Size(), position, bank, nullptr, heldUpTo);
}

int PatchLibrarian::readDump(uint8_t* d, int n, int& position, PatchFile* bank, const SysexBytes* block,
                             int& heldUpTo) {
  int p = position < 0 ? n : position;
  auto endOfData = [&position]() {
    position = -1;
    return -1;
  };

  // Up to and past the next 00, then the rest of the maker and product bytes.
  const void* zero = p < n ? std::memchr(d + p, 0x00, static_cast<size_t>(n - p)) : nullptr;
  if (zero == nullptr) return endOfData();
  const int start = static_cast<int>(static_cast<const uint8_t*>(zero) - d) - 1;  // where its F0 goes
  p = start + 2;
  for (uint8_t expected : {0x20, 0x33, 0x01}) {
    if (p >= n) return endOfData();
    if (d[p++] != expected) return position = p;
  }
  if (p + 1 >= n) return endOfData();
  ++p;  // the device id is not kept
  const uint8_t kind = d[p++];
  if ((kind & 0xFE) != 0x10) return position = p;

  // The dump runs to its F7; any other status byte ends it early (a damaged dump whose next
  // message starts there). The message is F0 00 20 33 01 00, the kind, the body and F7.
  const int body = p;
  p = static_cast<int>(firstStatusByte(d + body, d + n) - d);
  const bool dataEnded = p >= n;
  const bool endsWithF7 = !dataEnded && d[p] == 0xF7;
  position = dataEnded ? -1 : endsWithF7 ? p + 1 : p;
  const size_t size = 7 + static_cast<size_t>(p - body) + 1;

  if (kind == 0x11 ? size != kMultiSize : size != kClassicSingleSize && size != kTISingleSize) {
    noteSkippedRecord(std::string(kind == 0x11 ? "a multi" : "a single") + " dump of " + std::to_string(size) +
                      " bytes");
    return position;
  }

  // Within the file's block the message is written over the bytes it came from: its F0 over the
  // byte before the 00 (an event length in a MIDI bank), device id 0, F7 over its end. Where that
  // byte is the end of the record before, or the data ran out, the message gets bytes of its own.
  static const uint8_t kHeader[6] = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00};
  PatchSysexMessage message;
  uint8_t* m = nullptr;
  if (block != nullptr && start >= heldUpTo && !dataEnded) {
    m = d + start;
    std::copy(kHeader, kHeader + sizeof kHeader, m);
    m[size - 1] = 0xF7;
    heldUpTo = p + 1;
  } else {
    std::vector<uint8_t> own(size);
    std::copy(kHeader, kHeader + sizeof kHeader, own.begin());
    own[6] = kind;
    std::copy(d + body, d + p, own.begin() + 7);
    own[size - 1] = 0xF7;
    message.mBytes = SysexBytes(std::move(own));
    m = message.mBytes.writable().data();
  }

  if (message.mBytes.empty()) message.mBytes = block->slice(static_cast<size_t>(start), size);
  LibrarianPatch& record = bank->mPatches.emplace_back();
  if (kind == 0x11) {
    record.mName.assign(reinterpret_cast<const char*>(m) + 13, 10);
    bank->mIsMulti = 1;
  } else {
    bool blankRest = false;
    for (int i = 249; i <= 258; ++i) {
      if (m[i] < 0x20) blankRest = true;
      if (blankRest) m[i] = 0x20;
    }
    record.mName.assign(reinterpret_cast<const char*>(m) + 249, 10);
    record.mCategory1 = m[260];
    record.mCategory2 = m[261];
    record.mIsTI = size > kClassicSingleSize ? 1 : 0;
    bank->mIsMulti = 0;
  }
  record.mMessages.push_back(std::move(message));
  bank->mIsTIBank = (bank->mPatches[0].mIsTI == 1 && bank->mPatches.size() >= 64) ? 1 : 0;
  return position;
}
