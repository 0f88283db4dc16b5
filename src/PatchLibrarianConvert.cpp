// The conversion of a bank file of more than 128 records: its groups written beside it, the file
// moved to the Converted Banks folder, all or nothing, and the note of files that could not be
// converted, so that a full disk is not tried again at every start.
//
// The note is "Ravazed Editor Not Converted.txt" in the data folder: one line per file, its size
// in bytes, its modification time (microseconds since 1970) and its path, separated by tabs. A
// file whose path, size and modification time match a line is passed over; a file that was
// changed, replaced, renamed or moved is tried again. Deleting the note tries every file again.
#include <algorithm>
#include <fstream>
#include <vector>

#include <Poco/File.h>

#include "PatchLibrarian.h"
#include "RavazedDataFolder.h"

namespace {

// What tells one state of a file from another.
struct FileStamp {
  long long size = -1;
  long long modified = 0;  // microseconds since 1970
};

bool StampOf(const std::string& path, FileStamp* out) {
  try {
    Poco::File file(path);
    out->size = static_cast<long long>(file.getSize());
    out->modified = static_cast<long long>(file.getLastModified().epochMicroseconds());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string NoteLine(const std::string& path, const FileStamp& stamp) {
  return std::to_string(stamp.size) + "\t" + std::to_string(stamp.modified) + "\t" + path;
}

// The note's lines; none when it is missing or cannot be read.
std::vector<std::string> ReadNote(const std::string& notePath) {
  std::vector<std::string> lines;
  std::ifstream in(notePath);
  std::string line;
  while (in && std::getline(in, line)) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The path a note line names (after its second tab).
std::string NotedPath(const std::string& line) {
  const size_t first = line.find('\t');
  const size_t second = first == std::string::npos ? std::string::npos : line.find('\t', first + 1);
  return second == std::string::npos ? std::string() : line.substr(second + 1);
}

void RemoveQuietly(const std::string& path) {
  try {
    Poco::File file(path);
    if (file.exists()) file.remove();
  } catch (const std::exception&) {
  }
}

}  // namespace

std::string PatchLibrarian::notConvertedNotePath() const {
  return dataFolder() + RavazedDataFolder::kNotConvertedNoteName;
}

bool PatchLibrarian::convertOversizedFile(Poco::File& file, const PatchFile& bank, const std::string& fullPath,
                                          const std::string& extension) {
  FileStamp stamp;
  const bool stamped = StampOf(fullPath, &stamp);
  const std::string notePath = notConvertedNotePath();
  const std::vector<std::string> note = ReadNote(notePath);
  if (stamped && std::find(note.begin(), note.end(), NoteLine(fullPath, stamp)) != note.end()) {
    return false;  // it failed before and has not changed since: said then, not again
  }

  // The groups first, the file last: until the file has gone, everything written can be taken
  // back and the file is where it was.
  // One pass sorts the records into singles and multis; each group of 128 is then written from
  // its own slice, so that splitting stays linear in the size of the file.
  std::vector<std::string> written;
  std::string why;
  const SplitRecords split = collectSplitRecords(bank);
  mBankSplitCount = static_cast<int>(bank.mPatches.size() / kBankSize);
  const bool midiFile = extension == "mid";
  for (bool multis : {false, true}) {
    const size_t records = (multis ? split.multis : split.singles).size();
    const size_t groups = (records + kBankSize - 1) / kBankSize;
    for (size_t g = 0; g < groups && why.empty(); ++g) {
      std::string path;
      if (!writeSplitGroup(split, multis, bank.mFileName, extension, fullPath, static_cast<int>(g) - 1, midiFile,
                           &path)) {
        why = "a bank of its records could not be written";
      } else if (!path.empty()) {
        written.push_back(path);
      }
    }
  }

  // Moving is copying and removing, so a copy that fails part-way (a full disk) leaves a piece
  // behind: it is removed, and so is a whole copy when the file itself cannot be removed.
  const std::string convertedFolder = dataFolder() + RavazedDataFolder::kConvertedBanksFolderName + "/";
  std::string target;
  if (why.empty()) {
    try {
      Poco::File folder(convertedFolder);
      if (!folder.exists()) folder.createDirectories();
      target = freeFileName(convertedFolder + bank.mFileName);
      file.copyTo(target);
      file.remove();
    } catch (const std::exception& e) {
      why = std::string("it could not be moved to ") + convertedFolder + ": " + e.what();
      if (!target.empty()) RemoveQuietly(target);
    }
  }
  if (why.empty()) {
    logLine("moved file " + convertedFolder + " due to mismatching data in package!");
    return true;
  }

  for (const std::string& path : written) RemoveQuietly(path);
  logLine("could not convert file " + fullPath + ": " + why + "; it stays where it is and is not tried again until it changes");
  if (!mConversionFailed.exchange(true) && mStatusCallback) mStatusCallback(kNotConvertedStatus);

  if (!stamped) return false;
  std::vector<uint8_t> bytes;
  for (const std::string& line : note) {
    if (NotedPath(line) == fullPath) continue;  // the file's earlier state
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back('\n');
  }
  const std::string line = NoteLine(fullPath, stamp) + "\n";
  bytes.insert(bytes.end(), line.begin(), line.end());
  if (!writeFileAtomically(notePath, bytes)) logLine("could not note " + fullPath + " as not converted");
  return false;
}
