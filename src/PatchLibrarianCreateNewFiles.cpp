// The record writer, bank images, the filling of short banks and the files written when a bank
// file holding more than 128 records is split.
#include <algorithm>

#include <Poco/File.h>
#include <Poco/Path.h>

#include "MIDIMessageSenderProtocol.h"
#include "PatchLibrarian.h"

namespace {

// Each of these pairs is an inclusive range of ten name bytes: a single's name sits at 249 to 258
// and a multi's at 13 to 22.
constexpr int kNameFirst = 249;
constexpr int kNameLast = 258;
constexpr int kMultiNameFirst = 13;
constexpr int kMultiNameLast = 22;

// From the first control character on, the rest of a single's name becomes blanks; a character
// outside 7 bits becomes a blank of its own.
void cleanSingleName(std::vector<uint8_t>& m) {
  // blankRest latches at the first control byte. A name with a zero at 251 keeps its first two
  // characters and gets eight blanks, even where later bytes were printable.
  bool blankRest = false;
  for (int i = kNameFirst; i <= kNameLast; ++i) {
    if (m[i] < 0x20) blankRest = true;
    if (blankRest || m[i] >= 0x80) m[i] = 0x20;
  }
}

// Writes a MIDI file variable-length number: seven bits a byte, most significant group first,
// every byte but the last with its top bit set. For example, 300 gives groups 44 and 2, written as
// 0x82 0x2C. Five groups cover any 32-bit value.
void appendVariableLength(std::vector<uint8_t>* out, uint32_t value) {
  uint8_t groups[5];
  int n = 0;
  do {
    groups[n++] = value & 0x7F;
    value >>= 7;
  } while (value != 0);
  while (n > 1) out->push_back(groups[--n] | 0x80);
  out->push_back(groups[0]);
}

// Stores the value most significant byte first, as MIDI file lengths are stored; image must
// already hold at least at + 4 bytes.
void putBigEndian32(std::vector<uint8_t>& image, size_t at, uint32_t value) {
  image[at] = (value >> 24) & 0xFF;
  image[at + 1] = (value >> 16) & 0xFF;
  image[at + 2] = (value >> 8) & 0xFF;
  image[at + 3] = value & 0xFF;
}

// Offsets in the headers: the record track's length field and where that track's data starts.
constexpr size_t kClassicTrackLengthAt = 45;
constexpr size_t kClassicTrackStart = 49;
constexpr size_t kTITrackLengthAt = 18;
constexpr size_t kTITrackStart = 22;
constexpr size_t kFirstEventStartSize = 4;

}  // namespace

// Only a message of exactly kTISingleSize changes. When any of bytes 516 to 521 is nonzero, the
// six bytes from 514 are copied to 106. The message is then cut to classic length, and its last
// byte becomes the F7 end mark.
void convertTISingleToClassic(std::vector<uint8_t>& m) {
  if (m.size() != kTISingleSize) return;
  m[112] = 0;
  m[113] = 0;
  if (std::any_of(m.begin() + 516, m.begin() + 522, [](uint8_t b) { return b != 0; })) {
    std::copy(m.begin() + 514, m.begin() + 520, m.begin() + 106);
  }
  m.resize(kClassicSingleSize);
  m[kClassicSingleSize - 1] = 0xF7;
}

// Keeps the first 266 bytes and appends bytes 266 to 522 of the TI init record. When byte 101 was
// 1, bytes 106 to 111 move to 514 and are zeroed. With the final F7 the length is 266 + 257 + 1 =
// 524.
void convertClassicSingleToTI(std::vector<uint8_t>& m) {
  if (m.size() != kClassicSingleSize) return;
  const uint8_t byte101 = m[101];
  m.resize(266);
  m.insert(m.end(), initPatchTI + 266, initPatchTI + 523);
  if (byte101 == 1) {
    std::copy(m.begin() + 106, m.begin() + 112, m.begin() + 514);
    std::fill(m.begin() + 106, m.begin() + 112, 0);
  }
  m.push_back(0xF7);
}

// Returns false and appends nothing when the size does not fit the kind. Otherwise it stamps the
// sysex start, the kind byte 0x10 or 0x11 and the slot index, then cleans the name, fixes the
// layout and sums, and appends the message to chunk.
bool PatchSysexMessage::save(ByteChunk* chunk, bool midiFile, int index, bool multi, bool classic,
                             bool firstEvent) {
  std::vector<uint8_t>* image = &chunk->mBytes;
  std::vector<uint8_t>& m = mBytes.writable();
  if (multi) {
    if (m.size() <= static_cast<size_t>(kMultiNameLast)) return false;
  } else if (m.size() != kClassicSingleSize && m.size() != kTISingleSize) {
    return false;
  }

  m[0] = 0xF0;
  m[5] = 0x00;
  m[6] = multi ? 0x11 : 0x10;
  m[7] = 0x01;
  m[8] = VirusProtocol::dataByte(index);

  if (multi) {
    for (int i = kMultiNameFirst; i <= kMultiNameLast; ++i) {
      if (m[i] < 0x20 || m[i] >= 0x80) m[i] = 0x20;
    }
    // The trailing F7 is dropped before padding, so the message ends with exactly one F7 at
    // kMultiSize - 1, whether it was shorter or longer.
    if (m.back() == 0xF7) m.pop_back();
    m.resize(kMultiSize, 0x00);
    m[kMultiSize - 1] = 0xF7;
  } else {
    cleanSingleName(m);
    const bool isTI = m.size() == kTISingleSize;
    // The layout follows the bank, not the record: a TI single in a classic bank is cut down, and
    // a classic single in a TI bank is extended.
    if (classic && isTI) {
      convertTISingleToClassic(m);
    } else if (!classic && !isTI) {
      convertClassicSingleToTI(m);
    }
  }

  // Every byte between F0 and F7 goes out as a data byte, and every sum matches the bytes above.
  VirusProtocol::limitDataBytes(m);
  VirusProtocol::writeChecksums(m);

  // In a MIDI file each record is a sysex event: a delta time, F0, the variable length of the
  // rest, then the bytes after F0. Because the header already ends with the first event's start,
  // the first record adds only its bytes after F0.
  if (midiFile) {
    if (!firstEvent) {
      const bool tiEvent = !multi && !classic;
      if (tiEvent) {
        image->push_back(0x78);
      } else {
        image->push_back(0x83);
        image->push_back(0x74);
      }
      image->push_back(0xF0);
      appendVariableLength(image, static_cast<uint32_t>(m.size() - 1));
    }
    image->insert(image->end(), m.begin() + 1, m.end());
  } else {
    image->insert(image->end(), m.begin(), m.end());
  }
  return true;
}

// A raw sysex image is the saved messages back to back. A MIDI image adds a fixed header, the
// end-of-track event and the track length. Only the first kBankSize records are written.
std::vector<uint8_t> PatchLibrarian::buildBankImage(const std::vector<LibrarianPatch>& records,
                                                    bool midiFile, bool layoutMulti, bool classic,
                                                    uint8_t endDelta) {
  ByteChunk chunk;
  std::vector<uint8_t>& image = chunk.mBytes;
  const bool tiFile = midiFile && !layoutMulti && !classic;
  if (midiFile) {
    if (tiFile) {
      image.assign(patchTIHeader, patchTIHeader + sizeof(patchTIHeader));
    } else if (layoutMulti) {
      image.assign(multiBankHeader, multiBankHeader + sizeof(multiBankHeader));
    } else {
      image.assign(patchClassicHeader, patchClassicHeader + sizeof(patchClassicHeader));
    }
  }

  bool written = false;
  const int count = std::min<int>(static_cast<int>(records.size()), kBankSize);
  for (int i = 0; i < count; ++i) {
    for (const PatchSysexMessage& source : records[i].mMessages) {
      PatchSysexMessage message = source;
      // Only a message that was saved makes later ones non-first, so a skipped first record leaves
      // the header's event start for the next one. Every message of one record gets the same slot
      // index i.
      if (message.save(&chunk, midiFile, i, layoutMulti, classic, !written)) {
        written = true;
      } else {
        logLine("skipped record " + std::to_string(i) + " of " + std::to_string(source.mBytes.size()) +
                " bytes while writing a bank: not a device dump of that kind");
      }
    }
  }

  if (midiFile) {
    // The header ends with the first event's start; with no record written there is no event.
    if (!written) image.resize(image.size() - kFirstEventStartSize);
    image.push_back(endDelta);
    image.push_back(0xFF);
    image.push_back(0x2F);
    image.push_back(0x00);
    const size_t lengthAt = tiFile ? kTITrackLengthAt : kClassicTrackLengthAt;
    const size_t trackStart = tiFile ? kTITrackStart : kClassicTrackStart;
    // The length counts from the track's data start to the end, including the end-of-track event.
    // For example, a 120-byte classic image stores 71 at byte 45.
    putBigEndian32(image, lengthAt, static_cast<uint32_t>(image.size() - trackStart));
  }
  return std::move(chunk.mBytes);
}

// Pads the bank with init singles up to kBankSize records; a bank already at that size or beyond
// is left as it is.
void PatchLibrarian::fillUncompletedBankFiles(PatchFile* bank, bool classic) {
  if (bank == nullptr) return;
  // Every fill record shares one copy of its init record; a change to one gives it its own bytes.
  static const SysexBytes kClassicFill(initPatchClassic, initPatchClassic + sizeof(initPatchClassic));
  static const SysexBytes kTIFill(initPatchTI, initPatchTI + sizeof(initPatchTI));
  const uint8_t* init = classic ? initPatchClassic : initPatchTI;
  while (bank->mPatches.size() < static_cast<size_t>(kBankSize)) {
    LibrarianPatch record;
    PatchSysexMessage message;
    message.mBytes = classic ? kClassicFill : kTIFill;
    // The name and both categories are read from the init record's own bytes, at the offsets the
    // name cleaning uses.
    record.mName.assign(init + 249, init + 259);
    record.mCategory1 = init[260];
    record.mCategory2 = init[261];
    record.mIsTI = classic ? 0 : 1;
    record.mMessages.push_back(std::move(message));
    bank->mPatches.push_back(std::move(record));
  }
}

// For example, if Bank.syx is taken, Bank (2).syx is tried, then Bank (3).syx. A dot inside a
// folder name is not taken for an extension.
std::string PatchLibrarian::freeFileName(const std::string& path) {
  auto exists = [](const std::string& p) {
    try {
      return Poco::File(p).exists();
    } catch (...) {
      return true;  // a path that cannot be checked is not free
    }
  };
  if (!exists(path)) return path;
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = hasExtension ? path.substr(0, dot) : path;
  const std::string extension = hasExtension ? path.substr(dot) : "";
  for (int n = 2;; ++n) {
    std::string candidate = stem + " (" + std::to_string(n) + ")" + extension;
    if (!exists(candidate)) return candidate;
  }
}

// Keeps pointers into source.mPatches, which stay valid only while that vector is unchanged. The
// kind is read from byte 6, where save writes 0x10 or 0x11.
PatchLibrarian::SplitRecords PatchLibrarian::collectSplitRecords(const PatchFile& source) {
  SplitRecords split;
  for (const LibrarianPatch& record : source.mPatches) {
    if (record.mIsTI == 0) ++split.classicRecords;
    if (record.mMessages.empty() || record.mMessages[0].mBytes.size() <= 6) continue;
    const uint8_t kind = record.mMessages[0].mBytes[6];
    if (kind == 0x10) split.singles.push_back(&record);
    if (kind == 0x11) split.multis.push_back(&record);
  }
  // Singles are written in the TI layout when most of the source's records are TI singles.
  split.classicSingles = split.classicRecords >= static_cast<int>(source.mPatches.size() / 2);
  return split;
}

bool PatchLibrarian::createNewPatchFile(PatchFile* source, std::string folder, std::string fileName,
                                        std::string extension, std::string path, int kind, int index,
                                        bool midiFile, bool multis) {
  // Collects the records anew on each call, whereas convertOversizedFile collects once and calls
  // writeSplitGroup for each group.
  const SplitRecords split = collectSplitRecords(*source);
  return writeSplitGroup(split, multis, fileName, extension, path, index, midiFile);
}

bool PatchLibrarian::writeSplitGroup(const SplitRecords& split, bool multis, const std::string& fileName,
                                     const std::string& extension, const std::string& path, int index,
                                     bool midiFile, std::string* writtenPath) {
  const std::vector<const LibrarianPatch*>& collected = multis ? split.multis : split.singles;
  // Index -1 is the first group, and index 0 starts at record kBankSize. A group past the end is
  // empty: nothing is written and the call still succeeds.
  const size_t first = static_cast<size_t>(kBankSize) * static_cast<size_t>(index + 1);
  const size_t count = collected.size();
  const size_t groupSize = first < count ? std::min<size_t>(kBankSize, count - first) : 0;
  // Recomputed on every call as the number of full groups, plus one for a short trailing group of
  // singles only.
  mBankSplitCount = static_cast<int>(count / kBankSize);
  if (!multis && groupSize > 0 && groupSize < static_cast<size_t>(kBankSize)) ++mBankSplitCount;
  if (groupSize == 0) return true;

  std::vector<LibrarianPatch> group;
  group.reserve(groupSize);
  for (size_t i = first; i < first + groupSize; ++i) group.push_back(*collected[i]);

  // Multis are always written in the classic layout; singles follow the majority found in
  // collectSplitRecords.
  const bool classic = multis || split.classicSingles;
  // A short group of singles is written filled up, as the library shows it: a file of a few
  // records would fall under the size below which the scan passes files over.
  if (!multis) {
    PatchFile filled;
    filled.mPatches = std::move(group);
    fillUncompletedBankFiles(&filled, classic);
    group = std::move(filled.mPatches);
  }

  // For example, with Bank.mid and extension mid, singles at index 0 become Bank Singles 2.mid.
  // Multis at index -1 become Bank Multis.mid, and at index 0 Bank Multis 2.mid.
  const size_t dot = fileName.find_last_of('.');
  const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
  std::string name = stem;
  if (multis) {
    name += " Multis";
    if (index >= 0) name += " " + std::to_string(index + 2);
  } else {
    name += " Singles " + std::to_string(index + 2);
  }
  name += "." + extension;

  const size_t slash = path.find_last_of("/\\");
  // The folder keeps its trailing slash; a path with no slash gives a bare name relative to the
  // working folder.
  const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string target = freeFileName(directory + name);

  // An end delta of zero puts the end-of-track event right after the last record.
  const std::vector<uint8_t> image = buildBankImage(group, midiFile, multis, classic, 0x00);
  if (!writeFileAtomically(target, image)) return false;
  logLine("wrote file " + target);
  // Set only after a successful write, so the caller can remove exactly the files it made.
  if (writtenPath) *writtenPath = target;
  return true;
}
