// The scan of the Patches tree and the readers that find the device dumps in a bank file.
#include <algorithm>
#include <cstring>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <exception>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <dirent.h>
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

// The folder's real path, so that a folder reached through a link is recognised; *known tells
// whether it could be found (else the result is folder itself).
std::string realFolderPath(const std::string& folder, bool* known = nullptr) {
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(folder, error);
  if (known) *known = !error;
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

constexpr size_t kMaxScanThreads = 4;       // reading threads of a scan at most
constexpr size_t kFilesPerScanThread = 32;  // a thread more for each so many entries
constexpr size_t kFilesPerWake = 8;         // the readers are woken for each so many entries

// The entries of folder in the order the system lists them, "." and ".." left out, each with the
// type the listing gives (DT_UNKNOWN where it gives none). Throws as the directory iterator does
// when the folder cannot be listed: the iterator says why, in the words of the other log lines.
std::vector<std::pair<std::string, unsigned char>> listFolder(const std::string& folder) {
  std::vector<std::pair<std::string, unsigned char>> entries;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    Poco::DirectoryIterator end;
    for (Poco::DirectoryIterator it(folder); it != end; ++it) entries.emplace_back(it.name(), DT_UNKNOWN);
    return entries;
  }
  struct Closer {
    DIR* dir;
    ~Closer() { ::closedir(dir); }
  } closer{dir};
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
#ifdef _DIRENT_HAVE_D_TYPE
    entries.emplace_back(name, entry->d_type);
#else
    entries.emplace_back(name, DT_UNKNOWN);
#endif
  }
  return entries;
}

std::string stripTrailingSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

}  // namespace

// One entry of a scan: from the listing, the folder and the entry; from reading, the log lines and
// the bank that taking it in says and registers.
struct PatchLibrarian::ScanEntry {
  std::string folder;
  std::string name;
  unsigned char type = DT_UNKNOWN;  // the listing's entry type
  std::string extension;            // lower case
  std::string path;                 // the full path, from reading on
  bool bankFile = false;            // a bank file, so "loaded file" is due
  bool readFailed = false;
  std::unique_ptr<PatchFile> bank;
  std::string skippedLine;
  std::string failure;  // why the entry was passed over part-way
};

// The scan's thread adds entries as it lists folders; reading threads, started as the entries
// grow, take them in the order added. finish() reads what is left on the scan's thread and waits
// for the others, after which every entry is the scan's thread's again.
class PatchLibrarian::ScanReading {
 public:
  // threadLimit threads at most, the scan's own included; all of them at once when atOnce, else
  // one more for each kFilesPerScanThread entries. arena serves every reading thread.
  ScanReading(size_t threadLimit, bool atOnce, SysexBytes::Arena* arena, int rootDepth)
      : mThreadLimit(threadLimit), mArena(arena), mRootDepth(rootDepth) {
    if (atOnce) {
      while (mHelpers.size() + 1 < mThreadLimit && startHelper()) {
      }
    }
  }
  ~ScanReading() { finish(); }
  ScanReading(const ScanReading&) = delete;
  ScanReading& operator=(const ScanReading&) = delete;

  // Scan's thread.
  ScanEntry& newEntry() { return mEntries.emplace_back(); }
  // Hands an entry made by newEntry, complete from its listing, to the readers.
  void submit(ScanEntry& entry) {
    size_t submitted;
    {
      std::lock_guard<std::mutex> lock(mMutex);  // guards mQueue
      mQueue.push_back(&entry);
      submitted = mQueue.size();
    }
    // Readers are woken a few entries at a time: a wake per file costs the walk more than the file.
    if (submitted % kFilesPerWake == 0) mWake.notify_all();
    if (mHelpers.size() + 1 < std::min(mThreadLimit, submitted / kFilesPerScanThread)) startHelper();
  }
  void finish() {
    {
      std::lock_guard<std::mutex> lock(mMutex);  // guards mClosed
      mClosed = true;
    }
    mWake.notify_all();
    readUntilClosed(mArena);
    for (std::thread& helper : mHelpers) helper.join();
    mHelpers.clear();
  }

 private:
  bool startHelper() {
    if (mNoMoreThreads) return false;
    try {
      mHelpers.emplace_back([this] { readUntilClosed(mArena); });  // one arena for all: no area left part-filled per thread
      return true;
    } catch (const std::exception&) {
      mNoMoreThreads = true;  // no thread to be had: the threads there are read the rest
      return false;
    }
  }
  // Reads entries as they come until the scan's thread has closed the queue and none is left.
  void readUntilClosed(SysexBytes::Arena* arena) {
    for (;;) {
      ScanEntry* entry = nullptr;
      {
        std::unique_lock<std::mutex> lock(mMutex);  // guards mQueue, mTaken, mClosed
        mWake.wait(lock, [this] { return mTaken < mQueue.size() || mClosed; });
        if (mTaken == mQueue.size()) return;
        entry = mQueue[mTaken++];
      }
      readScanEntry(*entry, arena, mRootDepth);
    }
  }

  const size_t mThreadLimit;
  SysexBytes::Arena* const mArena;
  const int mRootDepth;
  std::deque<ScanEntry> mEntries;     // scan's thread only; an entry never moves
  std::vector<std::thread> mHelpers;  // scan's thread only
  bool mNoMoreThreads = false;        // scan's thread only
  std::mutex mMutex;
  std::condition_variable mWake;      // an entry was submitted, or the queue closed
  std::vector<ScanEntry*> mQueue;     // guarded by mMutex
  size_t mTaken = 0;                  // entries of mQueue taken by a reader; guarded by mMutex
  bool mClosed = false;               // no more entries come; guarded by mMutex
};

// A pass of a scan, from its walk to its taking. The entries of its folders live in its reading.
struct PatchLibrarian::ScanPass {
  std::string root;
  SysexBytes::Arena arena;  // a pass of its own arena: the areas of a pass thrown away go with its banks
  std::vector<FolderListing> folders;
  std::unique_ptr<ScanReading> reading;
  bool walked = false;            // the root was there and was walked
  std::thread walker;             // reads the pass beside other work, else not started
  std::exception_ptr failure;     // what the walker threw, thrown again when the pass is taken
  ~ScanPass() {
    if (walker.joinable()) walker.join();
  }
};

void PatchLibrarian::ScanPassDeleter::operator()(ScanPass* pass) const { delete pass; }

void PatchLibrarian::loadPatchesFromFilesystem(std::string root) {
  startLoadingPatches(std::move(root), false);
  finishLoadingPatches();
}

void PatchLibrarian::startLoadingPatches(std::string root, bool beside) {
  finishLoadingPatches();  // one still pending ends first
  std::unique_ptr<ScanPass, ScanPassDeleter> pass(new ScanPass);
  pass->root = stripTrailingSeparators(std::move(root));
  mConversionFailed = false;
  bool started = false;
  if (beside && !mDebugLogEnabled) {
    ScanPass* reading = pass.get();
    try {
      pass->walker = std::thread([this, reading] {
        try {
          readPass(*reading);
        } catch (...) {
          reading->failure = std::current_exception();
        }
      });
      started = true;
    } catch (const std::system_error&) {
      // no thread to be had: the pass is read here
    }
  }
  if (!started) readPass(*pass);
  mPendingPass = std::move(pass);
  if (!started) finishLoadingPatches();  // not beside anything: the scan is done whole, as it says
}

void PatchLibrarian::finishLoadingPatches() {
  if (!mPendingPass) return;
  std::unique_ptr<ScanPass, ScanPassDeleter> pass = std::move(mPendingPass);
  if (pass->walker.joinable()) pass->walker.join();
  if (pass->failure) std::rethrow_exception(pass->failure);
  const std::string root = pass->root;
  for (int count = 0;; ++count) {
    takePass(*pass);
    pass.reset();
    if (!mReloadNeeded) break;
    mReloadNeeded = false;
    mSplitDone = false;
    if (count >= kMaxRescans) {
      logLine("stopped rescanning " + root + " after " + std::to_string(count + 1) + " passes");
      break;
    }
    clearLists();
    pass.reset(new ScanPass);
    pass->root = root;
    readPass(*pass);
  }
  createNewCategoryPatchFiles(true);  // the names are as the scan read them
}

void PatchLibrarian::readPass(ScanPass& pass) {
  const std::string& root = pass.root;
  try {
    if (!Poco::File(root).exists()) return;
  } catch (const std::exception& e) {
    logLine("cannot reach folder " + root + ": " + e.what());
    return;
  }

  Poco::Path rootPath(root);
  rootPath.makeDirectory();
  const int rootDepth = rootPath.depth();

  // Files are read while the walk goes on; each folder is listed once, and its entries are taken
  // in the order of that listing, after all folders inside it. A folder that could not be listed
  // is said again where its files would be, as a second listing would.
  mVisitedFolders.clear();
  bool known = false;
  const std::string realRoot = realFolderPath(root, &known);
  mVisitedFolders.insert(realRoot);
  pass.reading = std::make_unique<ScanReading>(scanThreadLimit(), mScanThreads > 0, &pass.arena, rootDepth);
  walkFolder(root, known ? realRoot : std::string(), &pass.folders, pass.reading.get());
  pass.reading->finish();
  pass.walked = true;
}

void PatchLibrarian::takePass(ScanPass& pass) {
  if (!pass.walked) return;
  mArena = &pass.arena;
  struct Done {
    SysexBytes::Arena*& arena;
    ~Done() { arena = nullptr; }
  } done{mArena};
  for (const FolderListing& folder : pass.folders) {
    if (!folder.failure.empty()) logLine("cannot list folder " + folder.path + ": " + folder.failure);
    for (ScanEntry* entry : folder.files) takeScanEntry(*entry);
  }
}

void PatchLibrarian::rec_dir(const std::string& folder, std::vector<std::string>* folders) {
  bool known = false;
  const std::string real = realFolderPath(folder, &known);
  std::vector<FolderListing> listings;
  walkFolder(folder, known ? real : std::string(), &listings, nullptr);
  listings.pop_back();  // folder itself
  for (FolderListing& listing : listings) folders->push_back(std::move(listing.path));
}

void PatchLibrarian::walkFolder(const std::string& folder, const std::string& realFolder,
                                std::vector<FolderListing>* folders, ScanReading* reading) {
  FolderListing listing;
  listing.path = folder;
  std::vector<std::pair<std::string, unsigned char>> entries;
  try {
    entries = listFolder(folder);
  } catch (const std::exception& e) {
    logLine("cannot list folder " + folder + ": " + e.what());
    listing.failure = e.what();
  }
  Poco::Path base(folder);
  base.makeDirectory();
  for (auto& [name, type] : entries) {
    Poco::Path entryPath(base);
    entryPath.setFileName(name);
    const std::string path = entryPath.toString();
    bool isFolder = false;
    try {
      // The listing's type spares a stat for plain files and folders; a link is followed.
      isFolder = type == DT_DIR || (type != DT_REG && Poco::File(path).isDirectory());
      if (isFolder) {
        // A folder that is no link lies where its name says below the real folder.
        bool known = type == DT_DIR && !realFolder.empty();
        const std::string real = known ? realFolder + (realFolder.back() == '/' ? "" : "/") + name
                                       : realFolderPath(path, &known);
        if (mVisitedFolders.insert(real).second) {
          walkFolder(path, known ? real : std::string(), folders, reading);
        } else {
          logLine("folder " + path + " leads to a folder scanned already, passed over");
        }
      }
    } catch (const std::exception& e) {
      logLine("passed over " + path + ": " + e.what());
    }
    if (reading == nullptr || isFolder) continue;
    std::string extension = lowerExtension(name);
    if (!isBankExtension(extension)) continue;
    ScanEntry& entry = reading->newEntry();
    entry.folder = folder;
    entry.name = std::move(name);
    entry.type = type;
    entry.extension = std::move(extension);
    listing.files.push_back(&entry);
    reading->submit(entry);
  }
  folders->push_back(std::move(listing));
}

size_t PatchLibrarian::scanThreadLimit() const {
  if (mScanThreads > 0) return static_cast<size_t>(mScanThreads);
  return std::min<size_t>(kMaxScanThreads, std::max(1u, std::thread::hardware_concurrency()));
}

void PatchLibrarian::runOnThreads(size_t count, const std::function<void(size_t)>& work) {
  std::vector<std::thread> helpers;
  size_t started = 1;
  for (; started < count; ++started) {
    try {
      helpers.emplace_back(work, started);
    } catch (const std::exception&) {
      break;  // no thread to be had
    }
  }
  work(0);
  for (size_t piece = started; piece < count; ++piece) work(piece);
  for (std::thread& helper : helpers) helper.join();
}

void PatchLibrarian::readScanEntry(ScanEntry& entry, SysexBytes::Arena* arena, int rootDepth) {
  int fd = -1;
  try {
    Poco::Path path(entry.folder);
    path.makeDirectory();
    path.setFileName(entry.name);
    entry.path = path.toString();
    // A plain file is opened at once and its size taken from the open file; any other entry (a
    // link, a type the listing does not give) is looked at as it stands.
    struct stat info {};
    bool regular = false;
    if (entry.type == DT_REG) {
      fd = ::open(entry.path.c_str(), O_RDONLY | O_CLOEXEC);
      regular = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
      if (!regular && fd >= 0) {
        ::close(fd);
        fd = -1;
      }
    }
    bool bankFile = false;
    if (regular) {
      bankFile = info.st_size >= static_cast<off_t>(kMinBankFileSize);
    } else {
      Poco::File file(entry.path);
      bankFile = file.isFile() && file.getSize() >= kMinBankFileSize;
    }
    if (bankFile) readBankFile(entry, path, path.depth() - rootDepth, 0, fd, arena);
  } catch (const std::exception& e) {
    entry.failure = e.what();
  } catch (...) {
    entry.failure = "unknown exception";
  }
  if (fd >= 0) ::close(fd);
}

void PatchLibrarian::parseFolderFiles(Poco::File, Poco::Path path, int depth, int kind, int,
                                      std::string extension) {
  ScanEntry entry;
  entry.path = path.toString();
  entry.extension = std::move(extension);
  readBankFile(entry, path, depth, kind, -1, mArena);
  takeScanEntry(entry);
}

void PatchLibrarian::readBankFile(ScanEntry& entry, const Poco::Path& path, int depth, int kind, int fd,
                                  SysexBytes::Arena* arena) {
  entry.bankFile = true;
  auto bank = std::make_unique<PatchFile>();
  bank->mFileName = path.getFileName();
  const int folderCount = path.depth();
  if (folderCount > 0) bank->mFolderName = path.directory(folderCount - 1);
  for (int i = std::max(0, folderCount - depth - 1); i < folderCount; ++i) {
    bank->mFolderChain.push_back(path.directory(i));
  }
  bank->mKind = kind;

  // The whole file in one read, into the block that its records keep as slices.
  SysexBytes block;
  uint8_t* bytes = nullptr;
  bool read = false;
  if (fd >= 0) {
    read = readOpenFile(fd, arena, &block, &bytes);
  } else {
    const int own = ::open(entry.path.c_str(), O_RDONLY | O_CLOEXEC);
    read = own >= 0 && readOpenFile(own, arena, &block, &bytes);
    if (own >= 0) ::close(own);
  }
  if (!read) {
    entry.readFailed = true;
    return;
  }
  bank->mPatches.reserve(kBankSize);
  SkippedRecords skipped;
  readRecords(block, bytes, bank.get(), &skipped);
  entry.skippedLine = skipped.logText(entry.path);
  entry.bank = std::move(bank);
}

void PatchLibrarian::takeScanEntry(ScanEntry& entry) {
  try {
    if (entry.bankFile) logLine("loaded file " + entry.path);
    if (entry.readFailed) logLine("cannot read file " + entry.path);
    if (entry.bank) {
      mCurrentFile = entry.path;
      if (!entry.skippedLine.empty()) logLine(entry.skippedLine);
      PatchFile& bank = *entry.bank;
      if (bank.mPatches.size() > static_cast<size_t>(kBankSize)) {
        // The file's own bank is not registered, converted or not: a rescan finds its groups, and
        // a file that could not be converted stays out of the library.
        Poco::File file(entry.path);
        if (convertOversizedFile(file, bank, entry.path, entry.extension)) {
          mSplitDone = true;
          mReloadNeeded = true;
        }
        entry.bank.reset();
      } else if (!bank.mPatches.empty() && !mSplitDone) {
        fillUncompletedBankFiles(&bank, bank.mIsTIBank == 0);
        (bank.mIsMulti == 1 ? mMultisFiles : mSinglesFiles).push_back(entry.bank.release());
      } else {
        entry.bank.reset();
      }
    }
    if (!entry.failure.empty()) logLine("passed over " + entry.path + ": " + entry.failure);
  } catch (const std::exception& e) {
    logLine("passed over " + entry.path + ": " + e.what());
  }
}

bool PatchLibrarian::readOpenFile(int fd, SysexBytes::Arena* arena, SysexBytes* block, uint8_t** bytes) {
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && info.st_size >= 0 && info.st_size <= std::numeric_limits<int>::max();
  if (ok && info.st_size > 0) {
    const size_t length = static_cast<size_t>(info.st_size);
    *block = arena ? arena->newBlock(length, bytes) : SysexBytes::newBlock(length, bytes);
    ok = *bytes != nullptr;
    for (size_t done = 0; ok && done < length;) {
      const ssize_t got = ::read(fd, *bytes + done, length - done);
      if (got < 0 && errno == EINTR) continue;
      ok = got > 0;  // a file that shrank since its size was taken is not read
      if (ok) done += static_cast<size_t>(got);
    }
  }
  return ok;
}

void PatchLibrarian::loadFromChunk(ByteChunk* chunk, int length, PatchFile* bank, int) {
  if (chunk == nullptr || bank == nullptr || length < 15) return;
  const size_t n = std::min(static_cast<size_t>(length), chunk->mBytes.size());
  uint8_t* bytes = nullptr;
  const SysexBytes block = SysexBytes::newBlock(n, &bytes);
  std::copy(chunk->mBytes.begin(), chunk->mBytes.begin() + static_cast<std::ptrdiff_t>(n), bytes);
  mSkipped = SkippedRecords();
  readRecords(block, bytes, bank, &mSkipped);
  const std::string line = mSkipped.logText(mCurrentFile);
  if (!line.empty()) logLine(line);
}

void PatchLibrarian::readRecords(const SysexBytes& block, uint8_t* d, PatchFile* bank, SkippedRecords* skipped) {
  const int n = static_cast<int>(block.size());
  if (bank == nullptr || d == nullptr || n < 15) return;
  static const uint8_t kMidiHeader[8] = {'M', 'T', 'h', 'd', 0x00, 0x00, 0x00, 0x06};
  int position = 0;
  int heldUpTo = 0;
  if (std::equal(kMidiHeader, kMidiHeader + 8, d)) {
    position = 14;
  } else if (!(d[1] == 0x00 && d[2] == 0x20 && d[3] == 0x33 && d[4] == 0x01)) {
    position = -1;
  }
  if (position >= 0) {
    while (readDump(d, n, position, bank, &block, heldUpTo, skipped) > 0) {
    }
  }
}

void PatchLibrarian::SkippedRecords::note(const std::string& reason) {
  if (count++ == 0) firstReason = reason;
}

std::string PatchLibrarian::SkippedRecords::logText(const std::string& path) const {
  // One line per file: a damaged file of millions of short dumps must not flood the log.
  if (count == 0) return "";
  return "skipped " + std::to_string(count) + (count == 1 ? " record" : " records") + " in " + path +
         "; the first: " + firstReason;
}

// The two readers differ only in the file form they are called for; both take a dump only in the
// device's sizes, so that no name, category or address byte is ever read or written past its end.
int PatchLibrarian::readMIDIMessage(ByteChunk* chunk, int& position, PatchFile* bank, int) {
  int heldUpTo = 0;
  return readDump(chunk->Data(), chunk->Size(), position, bank, nullptr, heldUpTo, &mSkipped);
}

int PatchLibrarian::readSysExMessage(ByteChunk* chunk, int& position, PatchFile* bank, int) {
  int heldUpTo = 0;
  return readDump(chunk->Data(), chunk->Size(), position, bank, nullptr, heldUpTo, &mSkipped);
}

int PatchLibrarian::readDump(uint8_t* d, int n, int& position, PatchFile* bank, const SysexBytes* block,
                             int& heldUpTo, SkippedRecords* skipped) {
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
    skipped->note(std::string(kind == 0x11 ? "a multi" : "a single") + " dump of " + std::to_string(size) +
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
