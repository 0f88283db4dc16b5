#pragma once
// The patch library: bank files under the data folder's "Patches" tree, read into banks of 128
// records, the category banks built from them, and the writers that save a bank back to disk.
//
// Byte positions in this file are counted in the complete message: the F0 of a dump is byte 0.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <Poco/File.h>
#include <Poco/Path.h>

#include "IKitStructs.h"
#include "InlineVector.h"
#include "SysexBytes.h"

class Ravazed;
class DebuggerOutput;

// Records per bank from disk, slots per librarian grid, and the size of every bank written.
constexpr int kBankSize = 128;

// Device dump sizes the library accepts.
constexpr size_t kClassicSingleSize = 267;
constexpr size_t kTISingleSize = 524;
constexpr size_t kMultiSize = 267;

// The record that fills a short classic bank (" - Init - ") and a short TI bank ("Empty     ").
extern const uint8_t initPatchClassic[267];
extern const uint8_t initPatchTI[524];

// Standard MIDI file pieces of the bank files. Each header ends with the start of the first
// record's SysEx event; records after the first are preceded by the in-between bytes.
extern const uint8_t patchClassicHeader[53];
extern const uint8_t multiBankHeader[53];
extern const uint8_t patchClassicInBetween[5];
extern const uint8_t multiBankInBetween[5];
extern const uint8_t patchTIHeader[26];
extern const uint8_t patchTIInBetween[4];

// One complete SysEx message, F0 to F7. Copies share the bytes until one of them is changed.
struct PatchSysexMessage {
  SysexBytes mBytes;

  // Puts this message into a bank image: sets its address bytes (device id 0, bank 1, program
  // index), cleans its name, converts a single to the classic or the TI layout, recomputes its
  // checksums and appends it to chunk, with its event start in a MIDI bank. firstEvent tells that
  // no record was written into the chunk yet (its event start is the one the header fixes).
  // The message itself is changed. Returns false, appending nothing, for a message that is not
  // a device single (267 or 524 bytes) or a multi of at least 23 bytes.
  bool save(ByteChunk* chunk, bool midiFile, int index, bool multi, bool classic, bool firstEvent);
  bool save(ByteChunk* chunk, bool midiFile, int index, bool multi, bool classic) {
    return save(chunk, midiFile, index, multi, classic, index == 0);
  }
};

// A single in the other family's layout, the library's conversion when a bank is saved for the
// other family and when a TI single goes to a classic model: a TI single (524 bytes) becomes a
// classic one (267 bytes), and a classic single a TI one (its second half from the TI init
// record). Only the bytes the two layouts keep apart change; the checksums are left to the caller.
// A message of another size is left as it is.
void convertTISingleToClassic(std::vector<uint8_t>& message);
void convertClassicSingleToTI(std::vector<uint8_t>& message);

// One record (one slot) of a bank. No messages: an empty slot.
struct LibrarianPatch {
  int32_t mIsTI = 0;
  std::string mName;
  int32_t mCategory1 = 0;
  int32_t mCategory2 = 0;
  InlineVector<PatchSysexMessage, 1> mMessages;  // a record of one message needs no allocation
};

// One bank: read from a file, or a category bank built in memory.
struct PatchFile {
  int32_t mIsMulti = 0;
  int32_t mIsTIBank = 0;
  std::vector<LibrarianPatch> mPatches;
  std::string mFileName;
  std::string mFolderName;
  std::vector<std::string> mFolderChain;
  int32_t mKind = 0;

  // A copy for the writers (caller owns it): records and file name, no folder, no folder chain.
  PatchFile* clone() const;
};

// The save dialog of the GUI: proposes fileName, starts in startFolder (empty: the desktop) and
// allows only extension. Returns the chosen full path, or "" when the user cancels.
class SaveFileDialog {
 public:
  virtual ~SaveFileDialog() = default;
  virtual std::string promptForSavePath(const std::string& fileName, const std::string& startFolder,
                                        const std::string& extension) = 0;
};

// Removes from text every occurrence of each character of characters.
void removeCharsFromString(std::string& text, const char* characters);

class PatchLibrarian {
 public:
  PatchLibrarian();
  ~PatchLibrarian();
  PatchLibrarian(const PatchLibrarian&) = delete;
  PatchLibrarian& operator=(const PatchLibrarian&) = delete;

  int mSelectedUpperBank = 0;
  int mSelectedLowerBank = -1;
  int mBankSplitCount = 0;
  int mPatchType = 0;
  bool mReloadNeeded = false;
  bool mSplitDone = false;
  std::stringstream mLogStream;
  Ravazed* mPlug = nullptr;
  DebuggerOutput* mDebugOutput = nullptr;
  int mSelectedUpperSlot = 0;
  int mSelectedLowerSlot = 0;
  int mPasteTargetSlot = 0;
  std::vector<PatchFile*> mSinglesFiles;
  std::vector<PatchFile*> mMultisFiles;
  std::vector<PatchFile*> mCategoryFiles;

  // What the librarian takes from the plug-in object. The plug-in sets them; tests set them
  // directly.
  bool mDebugLogEnabled = false;     // the debug log is on
  std::string mLogFilePath;          // the debug log's path
  std::string mDataFolder;           // data folder with a final "/"; empty: the editor's default
  bool mMultiMode = false;           // the panel is in multis mode (Save As form, selection)
  SaveFileDialog* mSaveDialog = nullptr;  // the GUI's save dialog, not owned; null: no dialog
  // Shows a text in the first status line (a failed save, a bank file that could not be converted).
  std::function<void(const std::string&)> mStatusCallback;
  // What the first status line shows when a bank file of more than 128 records could not be
  // converted, and whether the last scan met one (set on the scanning thread, read by the plug-in's
  // Reset on the host's; each scan starts it anew).
  static constexpr const char* kNotConvertedStatus = "Bank could not be converted!";
  std::atomic<bool> mConversionFailed{false};
  // Takes the file that Save As wrote as the upper pane's selection (multis, folder, file).
  std::function<void(bool, const std::string&, const std::string&)> mUpperSelectionCallback;
  // Threads that read the bank files of a scan, the scan's own included: 0 lets the scan choose
  // (up to 4, fewer on a smaller machine, none besides its own for a small library); 1 reads every
  // file on the scan's thread. Whatever the count, the banks, their order and the log lines are
  // the same. Set before a scan (tests compare counts).
  int mScanThreads = 0;

  // Scan (PatchLibrarianReadMIDI.cpp).
  void loadPatchesFromFilesystem(std::string root);
  // The same in two steps, so that other work can go on between them: the start walks the folders
  // and reads the bank files, on a thread of its own when beside is set and the debug log is off
  // (it then says nothing, so nothing it says can come out of order), else the start does the
  // whole scan; the finish, on the caller's thread, says what the reading found, registers the
  // banks and makes the category banks, exactly as loadPatchesFromFilesystem does. Between the two
  // the bank lists stay as they were before the start and may only be read; nothing else of the
  // librarian may be used. A finish with nothing pending does nothing.
  void startLoadingPatches(std::string root, bool beside);
  void finishLoadingPatches();
  void rec_dir(const std::string& folder, std::vector<std::string>* folders);
  void parseFolderFiles(Poco::File file, Poco::Path path, int depth, int kind, int,
                        std::string extension);
  // Reads the records in the first length bytes of a bank file into bank. Dumps that are not in a
  // device size are passed over and counted; the debug log gets one line per file with their count
  // and the first reason.
  void loadFromChunk(ByteChunk* chunk, int length, PatchFile* bank, int);
  int readMIDIMessage(ByteChunk* chunk, int& position, PatchFile* bank, int);
  int readSysExMessage(ByteChunk* chunk, int& position, PatchFile* bank, int);

  // Split and filling (PatchLibrarianCreateNewFiles.cpp).
  void fillUncompletedBankFiles(PatchFile* bank, bool classic);
  // Writes one group of a split; returns false when the group could not be written. Each call
  // walks the whole source; the scan's own split sorts the records once (writeSplitGroup).
  bool createNewPatchFile(PatchFile* source, std::string folder, std::string fileName,
                          std::string extension, std::string path, int kind, int index,
                          bool midiFile, bool multis);

  // Writers (PatchLibrarianSaveAs.cpp, PatchLibrarianOverwrite.cpp). Both return true when the
  // file was written; a failure is logged and shown through the status callback.
  bool savePatchAs(const char* fileName, std::string folder, bool midiFile);
  bool saveEditedPatch(std::string path, std::string fileName);

  // Category banks (PatchLibrarianCreateCategoryFiles.cpp). A large library's banks are filled on a
  // few threads, as many as a scan reads its files on, a category by one thread. A record's name
  // comes from its single's name bytes; namesAsRead tells that every single's mName holds those
  // bytes (as the scan reads them), so it is taken from there.
  void createNewCategoryPatchFiles(bool namesAsRead = false);

  // Destroys the banks of the three lists and empties them.
  void clearLists();

  // Stores a completed librarian capture into a slot (mostly mSelectedUpperSlot) of the selected
  // upper bank (mSelectedUpperBank of the singles list with mPatchType 0, of the multis list with
  // 1): the bank is brought to exactly kBankSize records, and the slot takes the record's name,
  // categories and messages, with the TI flag set when its first message is longer than a classic
  // single. False, storing nothing, for a null record, no such bank or a slot outside the bank. The
  // unsaved state is not touched. Called under the plug lock (a rescan replaces the banks).
  bool setSysexDataToSlot(const LibrarianPatch* record, int slot);
  // The same into the selected upper slot (mSelectedUpperSlot).
  bool setSysexDatatoSelectedSlot(const LibrarianPatch* record) { return setSysexDataToSlot(record, mSelectedUpperSlot); }

  // The data folder in force (mDataFolder, else the editor's default), with a final "/".
  std::string dataFolder() const;
  // Writes one "PATCH LIBRARIAN: " line to the debug log while it is on.
  void logLine(const std::string& text);

  // Names of the patch categories 1 to 21; "" for any other number.
  static std::string categoryName(int category);

  // Builds the image of a whole bank file. layoutMulti: records are multis; midiFile: a Standard
  // MIDI file (classic: the classic layout, else the TI layout), else a SysEx bank; endDelta is
  // the delta time of the end-of-track event. Records that cannot be saved are skipped with a
  // log line.
  std::vector<uint8_t> buildBankImage(const std::vector<LibrarianPatch>& records, bool midiFile,
                                      bool layoutMulti, bool classic, uint8_t endDelta);
  // Writes bytes to path through a temporary file beside it that is renamed into place, so that
  // an existing file is replaced only by a complete one, which keeps the old file's permission
  // bits. An existing file whose owner-write bit is clear is left untouched and refused. Logs and
  // returns false on failure.
  bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
  // path itself when nothing exists there, else the first free "name (n).ext" beside it.
  static std::string freeFileName(const std::string& path);

 private:
  // The records of one file passed over: their count and why the first of them was.
  struct SkippedRecords {
    long long count = 0;
    std::string firstReason;
    void note(const std::string& reason);
    // The file's one log line ("skipped ..."); "" when none was passed over.
    std::string logText(const std::string& path) const;
  };
  // One entry of a scan that may be a bank file, and what reading it found. Filled on a reading
  // thread (readScanEntry), taken on the scan's thread in scan order (takeScanEntry); the two never
  // touch one entry at once.
  struct ScanEntry;
  // The reading of a scan's bank files on a few threads while the scan walks its folders.
  class ScanReading;
  // A folder of the tree that a scan walks, as its listing found it: the entries that may be bank
  // files (a bank extension, not a folder), in listing order.
  struct FolderListing {
    std::string path;
    std::string failure;  // why the folder could not be listed, else ""
    std::vector<ScanEntry*> files;
  };

  // Lists folder and, depth-first, every folder below it, appending their listings to folders with
  // each folder after all folders inside it (folder itself last). Logs as rec_dir does. realFolder
  // is folder's real path, "" when it is not known. With reading, each entry that may be a bank
  // file is handed to it as soon as its folder is listed.
  void walkFolder(const std::string& folder, const std::string& realFolder, std::vector<FolderListing>* folders,
                  ScanReading* reading);
  // Reading threads: what an entry of the scan is and, for a bank file, its bank. Touches no member.
  static void readScanEntry(ScanEntry& entry, SysexBytes::Arena* arena, int rootDepth);
  // Reads the bank file at path, whose folder depth under the Patches folder is depth, into a new
  // bank: from fd when it is open (closed by the caller), else by path. Touches no member.
  static void readBankFile(ScanEntry& entry, const Poco::Path& path, int depth, int kind, int fd,
                           SysexBytes::Arena* arena);
  // Scan's thread: the log lines of an entry read, and its bank registered, split or dropped.
  void takeScanEntry(ScanEntry& entry);
  // The threads a part of a scan may use, the scan's own included: mScanThreads when set, else at
  // most 4 and no more than the machine has.
  size_t scanThreadLimit() const;
  // Runs work(0) .. work(count - 1), each once, on count threads, the caller's being the first
  // (a piece no thread could be had for runs on the caller's); returns when all have ended. work
  // must not throw.
  static void runOnThreads(size_t count, const std::function<void(size_t)>& work);

  // Reads the whole open file fd into a new block (from arena, else on its own); *bytes is the
  // block's writable pointer. False when the file cannot be read whole.
  static bool readOpenFile(int fd, SysexBytes::Arena* arena, SysexBytes* block, uint8_t** bytes);
  // Reads the records of a bank file's bytes: block holds them, d is the writable pointer that
  // SysexBytes::newBlock gave. Each record holds a slice of the block.
  static void readRecords(const SysexBytes& block, uint8_t* d, PatchFile* bank, SkippedRecords* skipped);
  // Finds the next dump in d[position, n) and appends it to bank: with a block (d being its bytes) as
  // a slice of it where the bytes from its start on belong to no record before (heldUpTo: the end of
  // the last slice taken), else as bytes of its own; a dump passed over is counted in skipped.
  // Returns the new position, -1 at the end.
  static int readDump(uint8_t* d, int n, int& position, PatchFile* bank, const SysexBytes* block, int& heldUpTo,
                      SkippedRecords* skipped);
  // The records of a file to split, in file order, sorted into singles and multis in one pass.
  struct SplitRecords {
    std::vector<const LibrarianPatch*> singles, multis;
    int classicRecords = 0;
    bool classicSingles = true;  // singles go out in the classic layout (else TI)
  };
  static SplitRecords collectSplitRecords(const PatchFile& source);
  // Writes group index + 1 (128 records from (index + 1) * 128) of the singles or the multis beside
  // path, named after fileName, and gives the path written in *writtenPath when asked; true when
  // there is no such group (nothing written).
  bool writeSplitGroup(const SplitRecords& split, bool multis, const std::string& fileName,
                       const std::string& extension, const std::string& path, int index, bool midiFile,
                       std::string* writtenPath = nullptr);
  // Converts a bank file of more than 128 records read into bank (PatchLibrarianConvert.cpp): its
  // groups are written beside it and it is moved to the Converted Banks folder. All or nothing:
  // when a step fails (a full disk), what was written is removed, the file stays where it is, the
  // debug log and (once per scan) the status line say so, and the file is noted so that later
  // scans pass it over until it changes. A noted file is passed over silently. True when converted.
  bool convertOversizedFile(Poco::File& file, const PatchFile& bank, const std::string& fullPath,
                            const std::string& extension);
  std::string notConvertedNotePath() const;
  // A pass of a scan: its folders walked and files read (readPass), then what it found said and
  // registered (takePass). It keeps the arena of its blocks and, while it is read beside other
  // work, the thread that reads it.
  struct ScanPass;
  struct ScanPassDeleter {
    void operator()(ScanPass* pass) const;
  };
  void readPass(ScanPass& pass);
  void takePass(ScanPass& pass);
  // The bank of the upper pane, copied and brought to 128 records; null when there is none.
  PatchFile* copyUpperBank();
  void reportSaveFailure(const std::string& path);
  SysexBytes::Arena* mArena = nullptr;    // the blocks of the files of the scan running, else null
  std::string mCurrentFile;               // the file being read, for log lines
  SkippedRecords mSkipped;                // records of that file passed over so far
  std::set<std::string> mVisitedFolders;  // real paths of the folders walked in this scan
  std::unique_ptr<ScanPass, ScanPassDeleter> mPendingPass;  // the first pass, from start to finish
};
