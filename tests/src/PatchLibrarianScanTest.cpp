// The scan of the Patches tree: which files count, content detection, filling, the split of big
// files, and damaged trees and files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "BankFixtures.h"
#include "PatchLibrarian.h"

using fixtures::Bytes;
namespace fs = std::filesystem;

namespace {

class PatchLibrarianScan : public ::testing::Test {
 protected:
  void SetUp() override { lib.mDataFolder = data.path(); }

  void put(const std::string& relative, const Bytes& bytes) {
    const fs::path path = fs::path(data.patches()) / relative;
    fs::create_directories(path.parent_path());
    fixtures::writeFile(path.string(), bytes);
  }
  void scan() {
    lib.clearLists();
    lib.loadPatchesFromFilesystem(data.patches());
  }
  const PatchFile* find(const std::string& fileName) const {
    for (const auto* list : {&lib.mSinglesFiles, &lib.mMultisFiles}) {
      for (const PatchFile* bank : *list) if (bank->mFileName == fileName) return bank;
    }
    return nullptr;
  }
  std::vector<std::string> names(const std::vector<PatchFile*>& list) const {
    std::vector<std::string> out;
    for (const PatchFile* bank : list) out.push_back(bank->mFileName);
    return out;
  }

  fixtures::TempDataFolder data;
  PatchLibrarian lib;
};

// A SysEx bank of one classic single padded with zero bytes to exactly size bytes.
Bytes paddedBank(size_t size) {
  Bytes bytes = fixtures::single("Padded");
  bytes.resize(size, 0x00);
  return bytes;
}

}  // namespace

TEST_F(PatchLibrarianScan, MissingPatchesFolderGivesEmptyLists) {
  fs::remove_all(data.patches());
  scan();
  EXPECT_TRUE(lib.mSinglesFiles.empty());
  EXPECT_TRUE(lib.mMultisFiles.empty());
  EXPECT_TRUE(lib.mCategoryFiles.empty());
}

TEST_F(PatchLibrarianScan, BankFilesAreChosenBySizeAndExtension) {
  put("Small.syx", paddedBank(1500));
  put("Big.syx", paddedBank(1501));
  put("Upper.MID", paddedBank(2000));
  put("Mixed.Mvr", paddedBank(2000));
  put("Other.txt", paddedBank(2000));
  put("NoExtension", paddedBank(2000));
  fs::create_directories(data.patches() + "/Folder.mid");
  scan();
  std::vector<std::string> found = names(lib.mSinglesFiles);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"Big.syx", "Mixed.Mvr", "Upper.MID"}));
}

TEST_F(PatchLibrarianScan, ContentDecidesNotTheExtension) {
  const auto dumps = fixtures::singles(10, false);
  put("Raw.mid", fixtures::sysexBank(dumps));
  put("Smf.syx", fixtures::classicSmf(dumps));
  scan();
  for (const char* name : {"Raw.mid", "Smf.syx"}) {
    SCOPED_TRACE(name);
    const PatchFile* bank = find(name);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->mPatches[9].mMessages[0].mBytes, dumps[9]);
  }
}

TEST_F(PatchLibrarianScan, ShortBanksAreFilledWithTheInitRecordOfTheirLayout) {
  put("Classic127.mid", fixtures::classicSmf(fixtures::singles(127, false)));
  put("TI64.mid", fixtures::tiSmf(fixtures::singles(64, true)));
  put("TI63.mid", fixtures::tiSmf(fixtures::singles(63, true)));
  scan();

  const PatchFile* classic = find("Classic127.mid");
  ASSERT_NE(classic, nullptr);
  ASSERT_EQ(classic->mPatches.size(), 128u);
  EXPECT_EQ(classic->mPatches[127].mName, " - Init - ");

  const PatchFile* ti64 = find("TI64.mid");
  ASSERT_NE(ti64, nullptr);
  ASSERT_EQ(ti64->mPatches.size(), 128u);
  EXPECT_EQ(ti64->mIsTIBank, 1);
  EXPECT_EQ(ti64->mPatches[64].mName, "Empty     ");
  EXPECT_EQ(ti64->mPatches[127].mMessages[0].mBytes.size(), 524u);

  const PatchFile* ti63 = find("TI63.mid");
  ASSERT_NE(ti63, nullptr);
  EXPECT_EQ(ti63->mIsTIBank, 0);
  const auto inits = std::count_if(ti63->mPatches.begin(), ti63->mPatches.end(),
                                   [](const LibrarianPatch& r) { return r.mName == " - Init - "; });
  EXPECT_EQ(inits, 65);
}

TEST_F(PatchLibrarianScan, FoldersComeDepthFirstAndPatchesLast) {
  const Bytes bank = fixtures::sysexBank(fixtures::singles(8, false));
  put("A/B/Deep.syx", bank);
  put("A/Mid.syx", bank);
  put("Top.syx", bank);
  put("A/B/C/D/Deeper.syx", bank);
  scan();
  EXPECT_EQ(names(lib.mSinglesFiles), (std::vector<std::string>{"Deeper.syx", "Deep.syx", "Mid.syx", "Top.syx"}));
  EXPECT_EQ(find("Deeper.syx")->mFolderChain, (std::vector<std::string>{"Patches", "A", "B", "C", "D"}));
  EXPECT_EQ(find("Deep.syx")->mFolderName, "B");
  EXPECT_EQ(find("Mid.syx")->mFolderChain, (std::vector<std::string>{"Patches", "A"}));
  EXPECT_EQ(find("Top.syx")->mFolderChain, (std::vector<std::string>{"Patches"}));
  EXPECT_EQ(find("Top.syx")->mFolderName, "Patches");
  EXPECT_EQ(find("Top.syx")->mKind, 0);
}

TEST_F(PatchLibrarianScan, OversizedFileIsSplitMovedAndRescannedOnce) {
  put("Sub/Big.mid", fixtures::classicSmf(fixtures::singles(129, false, "Big", 1, 0)));
  scan();
  EXPECT_TRUE(fs::exists(data.converted() + "/Big.mid"));
  EXPECT_FALSE(fs::exists(data.patches() + "/Sub/Big.mid"));
  EXPECT_EQ(fixtures::readFile(data.patches() + "/Sub/Big Singles 1.mid").size(), 34740u);
  ASSERT_EQ(lib.mSinglesFiles.size(), 2u);
  const PatchFile* second = find("Big Singles 2.mid");
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->mPatches.size(), 128u);
  EXPECT_EQ(second->mPatches[0].mName, "Big128    ");
  EXPECT_EQ(second->mPatches[1].mName, " - Init - ");
  EXPECT_EQ(find("Big Singles 1.mid")->mPatches[127].mName, "Big127    ");
  // The category banks are built once, from the rescan: 129 Leads singles.
  EXPECT_EQ(names(lib.mCategoryFiles), (std::vector<std::string>{"Leads 1", "Leads 2"}));
  EXPECT_FALSE(lib.mSplitDone);
  EXPECT_FALSE(lib.mReloadNeeded);

  // A second scan changes nothing on disk.
  scan();
  EXPECT_EQ(lib.mSinglesFiles.size(), 2u);
  EXPECT_FALSE(fs::exists(data.patches() + "/Sub/Big Singles 3.mid"));
}

// Singles and multis mixed in one big file go to their own groups, each in file order.
TEST_F(PatchLibrarianScan, MixedOversizedFileIsSplitIntoSinglesAndMultisInFileOrder) {
  std::vector<Bytes> dumps;
  for (int i = 0; i < 300; ++i) {
    dumps.push_back(fixtures::single("S" + std::to_string(i), 1, 0, false, i, i));
    if (i % 2 == 0) dumps.push_back(fixtures::multi("M" + std::to_string(i / 2), i / 2, i));
  }
  put("Mix.syx", fixtures::sysexBank(dumps));
  scan();
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(names(lib.mSinglesFiles)),
            (std::vector<std::string>{"Mix Singles 1.syx", "Mix Singles 2.syx", "Mix Singles 3.syx"}));
  EXPECT_EQ(sorted(names(lib.mMultisFiles)), (std::vector<std::string>{"Mix Multis 2.syx", "Mix Multis.syx"}));
  struct Slot {
    const char* file;
    size_t slot;
    const char* name;
  };
  for (const Slot& s : {Slot{"Mix Singles 1.syx", 0, "S0        "}, Slot{"Mix Singles 2.syx", 0, "S128      "},
                        Slot{"Mix Singles 3.syx", 43, "S299      "}, Slot{"Mix Singles 3.syx", 44, " - Init - "},
                        Slot{"Mix Multis.syx", 127, "M127      "}, Slot{"Mix Multis 2.syx", 21, "M149      "}}) {
    SCOPED_TRACE(std::string(s.file) + " slot " + std::to_string(s.slot));
    const PatchFile* bank = find(s.file);
    ASSERT_NE(bank, nullptr);
    ASSERT_GT(bank->mPatches.size(), s.slot);
    EXPECT_EQ(bank->mPatches[s.slot].mName, s.name);
  }
}

TEST_F(PatchLibrarianScan, SplitReplacesNoExistingFile) {
  const Bytes existing = fixtures::sysexBank(fixtures::singles(5, false, "Old"));
  put("Big Singles 1.syx", existing);
  fs::create_directories(data.converted());
  fixtures::writeFile(data.converted() + "/Big.syx", existing);

  std::vector<Bytes> dumps = fixtures::singles(130, true, "New");
  for (int i = 0; i < 300; ++i) dumps.push_back(fixtures::multi("Multi" + std::to_string(i)));
  put("Big.syx", fixtures::sysexBank(dumps));
  scan();

  EXPECT_EQ(fixtures::readFile(data.patches() + "/Big Singles 1.syx"), existing);
  EXPECT_EQ(fixtures::readFile(data.converted() + "/Big.syx"), existing);
  EXPECT_EQ(fixtures::readFile(data.converted() + "/Big (2).syx"), fixtures::sysexBank(dumps));
  ASSERT_NE(find("Big Singles 1 (2).syx"), nullptr);
  EXPECT_EQ(find("Big Singles 1 (2).syx")->mPatches[0].mName, "New000    ");
  ASSERT_NE(find("Big Singles 2.syx"), nullptr);
  // 130 TI singles against 300 multis: most records are classic, so the singles groups are written
  // in the classic layout.
  EXPECT_EQ(find("Big Singles 2.syx")->mPatches[0].mMessages[0].mBytes.size(), 267u);
  // Each group of multis gets a name of its own.
  for (const char* name : {"Big Multis.syx", "Big Multis 2.syx", "Big Multis 3.syx"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(find(name), nullptr);
    EXPECT_EQ(find(name)->mIsMulti, 1);
  }
  EXPECT_EQ(find("Big Multis 3.syx")->mPatches[43].mName, "Multi299  ");
  EXPECT_EQ(lib.mMultisFiles.size(), 3u);
}

TEST_F(PatchLibrarianScan, FailedMoveEndsTheScanWithoutSplitting) {
  // "Converted Banks" is a file here, so the folder cannot be made and the big file cannot move.
  fixtures::writeFile(data.converted(), Bytes{1, 2, 3});
  put("Big.mid", fixtures::classicSmf(fixtures::singles(200, false)));
  put("Fine.mid", fixtures::classicSmf(fixtures::singles(8, false)));
  scan();
  EXPECT_TRUE(fs::exists(data.patches() + "/Big.mid"));
  EXPECT_FALSE(fs::exists(data.patches() + "/Big Singles 1.mid"));
  EXPECT_EQ(names(lib.mSinglesFiles), (std::vector<std::string>{"Fine.mid"}));
}

TEST_F(PatchLibrarianScan, LinkLoopsAndBrokenEntriesDoNotStopTheScan) {
  const Bytes bank = fixtures::sysexBank(fixtures::singles(8, false));
  put("A/InA.syx", bank);
  fs::create_directory_symlink(data.patches(), data.patches() + "/A/Loop");
  fs::create_directory_symlink("../A", data.patches() + "/A/Self");
  fs::create_symlink(data.patches() + "/nowhere.syx", data.patches() + "/Dead.syx");
  const std::string outside = data.path() + "Outside";
  fs::create_directories(outside);
  fixtures::writeFile(outside + "/Linked.syx", bank);
  fs::create_directory_symlink(outside, data.patches() + "/Link");
  put("Root.syx", bank);

  lib.mDebugLogEnabled = true;
  lib.mLogFilePath = data.path() + "Ravazed Editor LOG.txt";
  scan();
  std::vector<std::string> found = names(lib.mSinglesFiles);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"InA.syx", "Linked.syx", "Root.syx"}));
  const Bytes log = fixtures::readFile(lib.mLogFilePath);
  const std::string text(log.begin(), log.end());
  EXPECT_NE(text.find("PATCH LIBRARIAN: folder "), std::string::npos);
  EXPECT_NE(text.find("PATCH LIBRARIAN: passed over "), std::string::npos);
}

TEST_F(PatchLibrarianScan, DamagedFilesAreSkippedWithALogLine) {
  Bytes noise(3000);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 131 + 7);
  put("Noise.mid", noise);
  put("Zeros.syx", Bytes(1600, 0x00));
  Bytes headers;
  for (int i = 0; i < 600; ++i) headers.insert(headers.end(), {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00});
  put("Headers.syx", headers);
  Bytes truncatedSmf = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 1, 0xE0};
  const Bytes one = fixtures::single("Cut");
  for (int i = 0; i < 8; ++i) truncatedSmf.insert(truncatedSmf.end(), one.begin(), one.end());
  truncatedSmf.insert(truncatedSmf.end(), one.begin(), one.begin() + 200);
  put("Truncated.mid", truncatedSmf);
  Bytes shortDumps;
  for (int i = 0; i < 2000; ++i) {
    Bytes s(one.begin(), one.begin() + 120);
    s.push_back(0xF7);
    shortDumps.insert(shortDumps.end(), s.begin(), s.end());
  }
  put("Short.syx", shortDumps);

  lib.mDebugLogEnabled = true;
  lib.mLogFilePath = data.path() + "Ravazed Editor LOG.txt";
  scan();
  EXPECT_EQ(names(lib.mSinglesFiles), (std::vector<std::string>{"Truncated.mid"}));
  EXPECT_EQ(find("Truncated.mid")->mPatches[7].mName, "Cut       ");
  EXPECT_EQ(find("Truncated.mid")->mPatches[8].mName, " - Init - ");
  const Bytes log = fixtures::readFile(lib.mLogFilePath);
  const std::string text(log.begin(), log.end());
  EXPECT_NE(text.find("PATCH LIBRARIAN: loaded file " + data.patches() + "/Short.syx"), std::string::npos);
  // One line per damaged file, however many dumps it holds, with the count and the first reason.
  const std::string shortLine = "PATCH LIBRARIAN: skipped 2000 records in " + data.patches() +
                                "/Short.syx; the first: a single dump of 121 bytes";
  EXPECT_NE(text.find(shortLine), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7) << text;  // five files read, two with skips
}

namespace {

// What a scan of a library gave, in a form two scans can be compared in: each bank of the three
// lists with its place, kind and records (names, categories, bytes), and the debug log's lines
// without their time, the data folder written as "<data>/".
struct ScanOutcome {
  std::vector<std::string> banks;
  std::vector<std::string> log;
  size_t banksAtStart = 0;               // banks in the three lists right after a start in two steps
  bool categoryNamesAreTheirBytes = true;  // every category record's name is its name bytes
};

// How a scan is run: in one step, or started and finished, with the debug log off (the files are
// then read beside the caller) or on.
enum class Loading { kOneStep, kBeside, kTwoStepsLogged };

// A library of several folders and some fifty bank files of every form, with a damaged file, noise,
// a file too small to count, a broken link, a link back to the top and a file of 200 records to
// split in the middle of it all; scanned with the given number of reading threads.
ScanOutcome scanLibraryWith(int threads, Loading loading = Loading::kOneStep) {
  fixtures::TempDataFolder data;
  auto put = [&data](const std::string& relative, const Bytes& bytes) {
    const fs::path path = fs::path(data.patches()) / relative;
    fs::create_directories(path.parent_path());
    fixtures::writeFile(path.string(), bytes);
  };
  const char* const kFolders[] = {"A/", "A/B/", "C/", ""};
  for (int i = 0; i < 48; ++i) {
    const std::string name = std::string(kFolders[i % 4]) + "F" + std::to_string(i);
    if (i % 3 == 0) {
      put(name + ".mid", fixtures::classicSmf(fixtures::singles(40 + i, false, "S" + std::to_string(i), 1 + i % 2, 3)));
    } else if (i % 3 == 1) {
      put(name + ".syx", fixtures::sysexBank(fixtures::singles(70, true, "T" + std::to_string(i), 2, 0)));
    } else {
      std::vector<Bytes> multis;
      for (int m = 0; m < 12; ++m) multis.push_back(fixtures::multi("M" + std::to_string(i * 100 + m), m, i));
      put(name + ".syx", fixtures::sysexBank(multis));
    }
  }
  std::vector<Bytes> damaged = fixtures::singles(30, false, "D", 4);
  damaged[7].resize(120);
  damaged[20].resize(200);
  put("A/B/Damaged.syx", fixtures::sysexBank(damaged));
  Bytes noise(4000);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 131 + 7);
  put("C/Noise.mid", noise);
  put("A/Small.syx", fixtures::sysexBank(fixtures::singles(5, false)));
  put("C/Big.syx", fixtures::sysexBank(fixtures::singles(200, false, "Big", 5)));
  fs::create_symlink(data.patches() + "/nowhere.syx", data.patches() + "/A/Dead.syx");
  fs::create_directory_symlink(data.patches(), data.patches() + "/A/B/Loop");

  PatchLibrarian lib;
  lib.mDataFolder = data.path();
  lib.mScanThreads = threads;
  lib.mDebugLogEnabled = true;
  lib.mLogFilePath = data.path() + "Ravazed Editor LOG.txt";
  ScanOutcome outcome;
  if (loading == Loading::kOneStep) {
    lib.loadPatchesFromFilesystem(data.patches());
  } else {
    lib.mDebugLogEnabled = loading == Loading::kTwoStepsLogged;
    lib.startLoadingPatches(data.patches(), true);
    outcome.banksAtStart = lib.mSinglesFiles.size() + lib.mMultisFiles.size() + lib.mCategoryFiles.size();
    lib.finishLoadingPatches();
  }
  for (const PatchFile* bank : lib.mCategoryFiles) {
    for (const LibrarianPatch& record : bank->mPatches) {
      const uint8_t* bytes = record.mMessages.at(0).mBytes.data();
      if (record.mName != std::string(reinterpret_cast<const char*>(bytes) + 249, 10))
        outcome.categoryNamesAreTheirBytes = false;
    }
  }
  const std::pair<const char*, const std::vector<PatchFile*>*> lists[] = {
      {"singles", &lib.mSinglesFiles}, {"multis", &lib.mMultisFiles}, {"categories", &lib.mCategoryFiles}};
  for (const auto& [list, banks] : lists) {
    for (const PatchFile* bank : *banks) {
      std::string text = std::string(list) + " " + bank->mFolderName + " " + bank->mFileName + " kind " +
                         std::to_string(bank->mKind) + " multi " + std::to_string(bank->mIsMulti) + " TI " +
                         std::to_string(bank->mIsTIBank) + " in";
      for (const std::string& folder : bank->mFolderChain) text += " " + folder;
      for (const LibrarianPatch& record : bank->mPatches) {
        text += "|" + record.mName + " " + std::to_string(record.mCategory1) + " " + std::to_string(record.mCategory2) +
                " " + std::to_string(record.mIsTI);
        for (const PatchSysexMessage& message : record.mMessages) text.append(message.mBytes.begin(), message.mBytes.end());
      }
      outcome.banks.push_back(text);
    }
  }
  const Bytes log = fixtures::readFile(lib.mLogFilePath);
  std::string line;
  for (const uint8_t c : log) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    line.erase(0, line.find("\t ") + 2);  // the time
    for (size_t at; (at = line.find(data.path())) != std::string::npos;) line.replace(at, data.path().size(), "<data>/");
    outcome.log.push_back(line);
    line.clear();
  }
  return outcome;
}

}  // namespace

// The files are read on several threads, but the banks, their order, the category banks and the
// log lines are those of a scan on one thread, the split of a big file in the middle included.
TEST(PatchLibrarianScanThreads, ManyReadingThreadsGiveWhatOneGives) {
  const ScanOutcome one = scanLibraryWith(1);
  auto logHas = [&one](const std::string& text) {
    return std::any_of(one.log.begin(), one.log.end(),
                       [&text](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  // The library shows every road: banks of all lists, skipped records, links and a split.
  ASSERT_GT(one.banks.size(), 50u);
  EXPECT_TRUE(logHas("PATCH LIBRARIAN: skipped 2 records in <data>/Patches/A/B/Damaged.syx"));
  EXPECT_TRUE(logHas("PATCH LIBRARIAN: passed over <data>/Patches/A/Dead.syx"));
  EXPECT_TRUE(logHas("leads to a folder scanned already"));
  EXPECT_TRUE(logHas("PATCH LIBRARIAN: moved file <data>/Converted Banks/"));
  EXPECT_FALSE(logHas("Small.syx"));
  for (int threads : {2, 4, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const ScanOutcome many = scanLibraryWith(threads);
    EXPECT_EQ(many.banks, one.banks);
    EXPECT_EQ(many.log, one.log);
  }
  EXPECT_TRUE(one.categoryNamesAreTheirBytes);
}

// A scan in two steps gives what a scan in one gives. With the debug log off its files are read
// beside the caller, who finds the lists as they were until the finish; with the log on the start
// does the whole scan and says everything in order.
TEST(PatchLibrarianScanThreads, AScanInTwoStepsGivesWhatOneStepGives) {
  const ScanOutcome whole = scanLibraryWith(4);
  ASSERT_FALSE(whole.banks.empty());
  ASSERT_TRUE(std::any_of(whole.banks.begin(), whole.banks.end(),
                          [](const std::string& bank) { return bank.rfind("categories ", 0) == 0; }));

  const ScanOutcome beside = scanLibraryWith(4, Loading::kBeside);
  EXPECT_EQ(beside.banksAtStart, 0u);
  EXPECT_EQ(beside.banks, whole.banks);
  EXPECT_TRUE(beside.log.empty());
  EXPECT_TRUE(beside.categoryNamesAreTheirBytes);

  const ScanOutcome logged = scanLibraryWith(4, Loading::kTwoStepsLogged);
  EXPECT_EQ(logged.banksAtStart, whole.banks.size());
  EXPECT_EQ(logged.banks, whole.banks);
  EXPECT_EQ(logged.log, whole.log);
}
