/*
 * Loads the synthesizer's device tables from tab-separated files into DeviceTables: value lists
 * from up to three list tables, per-part sound rows from ranges.tsv, and multi and global settings
 * from ranges-multi-global.tsv. Each file is read line by line, skipping blank lines and lines
 * starting with '#', and the first remaining line is the header; columns are then found by name,
 * so their order may vary. Small parsers turn cell texts such as "C 0 / TI 6" or "0x72 (classic) /
 * 0x73 (TI)" into per-family numbers. Every problem goes into the shared message list with its
 * file and line, and reading goes on. Name lookups use index maps into the vectors.
 */
#include "PanelDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace panelsrc {

namespace {

namespace fs = std::filesystem;

// Always yields at least one piece, so callers may index [0] without a check: "" gives one empty
// piece, and "a//b" on "/" gives "a", "", "b".
std::vector<std::string> SplitOn(const std::string& s, const std::string& sep) {
  std::vector<std::string> out;
  size_t p = 0;
  while (true) {
    const size_t q = s.find(sep, p);
    out.push_back(s.substr(p, q == std::string::npos ? std::string::npos : q - p));
    if (q == std::string::npos) break;
    p = q + sep.size();
  }
  return out;
}

// A tab-separated table with a header row; each row as a map from column name to text.
struct Table {
  std::vector<std::string> header;
  struct Row {
    std::vector<std::string> cells;
    std::string where;
  };
  std::vector<Row> rows;

  // Rows keep "file:line" in where for later messages. A row may have fewer cells than the header,
  // so callers must check its width before indexing.
  bool Read(const std::string& path, const std::string& shown, std::vector<Message>* errors) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
      errors->push_back({shown, "cannot read the table"});
      return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(f, line)) {
      ++number;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Only a '#' in the first column marks a comment; blanks before it make the line a row.
      if (Trim(line).empty() || line[0] == '#') continue;
      std::vector<std::string> cells = SplitOn(line, "\t");
      if (header.empty()) {
        header = cells;
        continue;
      }
      rows.push_back({cells, shown + ":" + std::to_string(number)});
    }
    if (header.empty()) {
      errors->push_back({shown, "the table has no header"});
      return false;
    }
    return true;
  }
  // Matches by prefix, so "wire byte" also finds a longer header such as "wire byte (...)". The
  // first match wins, and -1 means no column starts so.
  int Column(const std::string& prefix) const {
    for (size_t i = 0; i < header.size(); ++i)
      if (header[i].compare(0, prefix.size(), prefix) == 0) return int(i);
    return -1;
  }
};

// "0", or "C 0 / TI 6": the smaller (lowest) or larger (highest) value of the families.
bool ParseRange(const std::string& text, bool highest, int* value) {
  // Example: "C 0 / TI 6" gives the pieces 0 and 6, so 6 with highest and 0 without. If any piece
  // fails to parse, the function returns false and *value keeps what the caller set.
  std::vector<long> values;
  for (std::string piece : SplitOn(text, "/")) {
    piece = Trim(piece);
    if (piece.compare(0, 2, "C ") == 0) piece = piece.substr(2);
    else if (piece.compare(0, 3, "TI ") == 0) piece = piece.substr(3);
    long v = 0;
    if (!ParseInt(piece, &v)) return false;
    values.push_back(v);
  }
  if (values.empty()) return false;
  *value = int(highest ? *std::max_element(values.begin(), values.end()) : *std::min_element(values.begin(), values.end()));
  return true;
}

// The classic models' value of "C 2 / TI 6" (or the only value of "2").
bool ParseClassicRange(const std::string& text, int* value) {
  // Only the first "/" piece counts: "C 2 / TI 6" gives 2. On failure *value is untouched, which
  // Load relies on to keep its preset.
  const std::string first = Trim(SplitOn(text, "/")[0]);
  long v = 0;
  if (!ParseInt(first.compare(0, 2, "C ") == 0 ? first.substr(2) : first, &v)) return false;
  *value = int(v);
  return true;
}

// One family's side of a wire byte cell: "-", "26", "47 (old layout), 59 (new layout)",
// "268, 122 (classic dump only)", "126 (decoded on classic models only)". The new layout's byte
// wins; a byte that only the other family's dump carries does not count.
int ParseByte(const std::string& text) {
  const std::string s = Trim(text);
  if (s.empty() || s == "-") return -1;
  // Example: "47 (old layout), 59 (new layout)" sets first to 47 and newLayout to 59, giving 59;
  // "268, 122 (classic dump only)" skips 122 and gives 268. An entry whose leading word is not a
  // number is skipped.
  int first = -1, newLayout = -1;
  for (const std::string& entry : SplitOn(s, ",")) {
    long v = 0;
    const std::string e = Trim(entry);
    const size_t space = e.find(' ');
    if (!ParseInt(e.substr(0, space), &v)) continue;
    if (e.find("classic dump only") != std::string::npos) continue;
    if (e.find("new layout") != std::string::npos) newLayout = int(v);
    if (first < 0) first = int(v);
  }
  return newLayout >= 0 ? newLayout : first;
}

// "list X (part 1 only; ...)" gives rule "list" and X; other rules lose their parenthesis.
void ParseRule(const std::string& text, std::string* rule, std::string* list) {
  std::string s = Trim(text);
  // Example: "signed offset (part 1 only)" becomes the rule "signed offset".
  const size_t paren = s.find(" (");
  if (paren != std::string::npos) s = s.substr(0, paren);
  if (s.compare(0, 5, "list ") == 0) {
    *rule = "list";
    *list = Trim(s.substr(5));
    // "outputList1 (TI: outputList1TI)" has lost its parenthesis above.
  } else {
    *rule = s;
    list->clear();
  }
}

// "0x72", "0x72 (classic) / 0x73 (TI)": the classic page (ti false) or the TI's (the last one);
// -1 for "-".
int ParsePage(const std::string& text, bool ti = false) {
  const std::vector<std::string> pieces = SplitOn(text, "/");
  // Without a "/" both families read the same piece. strtol stops at the blank, so "0x73 (TI)"
  // gives 0x73; "-" has no 0x prefix and gives -1.
  const std::string s = Trim(ti ? pieces.back() : pieces[0]);
  if (s.compare(0, 2, "0x") != 0) return -1;
  return int(std::strtol(s.c_str() + 2, nullptr, 16));
}

// "93", "16 (classic) / 15 (TI)": the classic number or the TI's; -1 for none.
int ParseNumber(const std::string& text, bool ti) {
  const std::vector<std::string> pieces = SplitOn(text, "/");
  long n = -1;
  // Takes the text before " (" in the chosen piece, so "16 (classic) / 15 (TI)" parses the part
  // ahead of "(TI)" for the TI side.
  return ParseInt(SplitOn(ti ? pieces.back() : pieces[0], " (")[0], &n) ? int(n) : -1;
}

// "both", "classic", "TI", "TI (classic unconfirmed)": what the families column says for certain.
std::string ParseFamilies(const std::string& text) {
  const std::string s = Trim(text);
  // Only the leading word counts, so "TI (classic unconfirmed)" is "TI"; any other text is "both".
  if (s.compare(0, 2, "TI") == 0) return "TI";
  if (s.compare(0, 7, "classic") == 0) return "classic";
  return "both";
}

}  // namespace

// ---- List tables ----

bool ReadListTable(const std::string& path, const std::string& shownName, std::vector<ValueList>* out,
                   std::vector<Message>* errors) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    errors->push_back({shownName, "cannot read the list table"});
    return false;
  }
  // The list may already hold messages, so success means this call added none.
  const size_t before = errors->size();
  std::string line;
  int number = 0;
  // list and entries must match exactly, while texts matches by prefix.
  int nameCol = -1, countCol = -1, textCol = -1;
  bool header = true;
  while (std::getline(f, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trim(line).empty() || line[0] == '#') continue;
    const std::string where = shownName + ":" + std::to_string(number);
    const std::vector<std::string> cols = SplitOn(line, "\t");
    if (header) {
      for (size_t c = 0; c < cols.size(); ++c) {
        if (cols[c] == "list") nameCol = int(c);
        else if (cols[c] == "entries") countCol = int(c);
        else if (cols[c].compare(0, 5, "texts") == 0) textCol = int(c);
      }
      if (nameCol < 0 || countCol < 0 || textCol < 0) {
        errors->push_back({where, "the header must name the columns list, entries and texts"});
        return false;
      }
      header = false;
      continue;
    }
    // The highest needed column index; a row no wider than it is reported and skipped.
    const int need = std::max({nameCol, countCol, textCol});
    if (int(cols.size()) <= need) {
      errors->push_back({where, "the row has " + std::to_string(cols.size()) + " columns"});
      continue;
    }
    ValueList list;
    list.name = Trim(cols[nameCol]);
    list.where = where;
    long count = -1;
    if (list.name.empty()) {
      errors->push_back({where, "a list without a name"});
      continue;
    }
    // Texts are joined by " | "; each keeps its own blanks.
    list.texts = SplitOn(cols[textCol], " | ");
    if (!ParseInt(cols[countCol], &count) || count != long(list.texts.size())) {
      errors->push_back({where, "list " + list.name + ": entries says " + Trim(cols[countCol]) + ", the texts are " +
                                    std::to_string(list.texts.size())});
      continue;
    }
    if (std::any_of(list.texts.begin(), list.texts.end(), [](const std::string& t) { return t.empty(); })) {
      errors->push_back({where, "list " + list.name + " has an empty text"});
      continue;
    }
    out->push_back(std::move(list));
  }
  // header still set means the file held no line besides blanks and comments.
  if (header) errors->push_back({shownName, "the list table has no header"});
  return errors->size() == before;
}

// ---- Device tables ----

bool DeviceTables::Load(const std::string& deviceFolder, const std::string& ownLists, std::vector<Message>* errors) {
  // Success means this call added no message, though a table that fails still lets the others
  // load.
  const size_t before = errors->size();
  auto shown = [](const fs::path& p) { return p.filename().string(); };
  std::vector<ValueList> lists;
  const fs::path device(deviceFolder);
  ReadListTable((device / "value-lists.tsv").string(), shown(device / "value-lists.tsv"), &lists, errors);
  // Taken before the other tables append, so DeviceListCount counts only the lists read from
  // value-lists.tsv.
  mDeviceLists = lists.size();
  ReadListTable((device / "value-lists-multi-global.tsv").string(), shown(device / "value-lists-multi-global.tsv"),
                &lists, errors);
  // The panel's own table is optional; a missing file is skipped without a message.
  if (!ownLists.empty() && fs::exists(ownLists)) ReadListTable(ownLists, shown(ownLists), &lists, errors);
  for (const ValueList& l : lists) {
    // The first definition of a name wins; a later one is reported and dropped.
    if (mListIndex.count(l.name)) {
      errors->push_back({l.where, "list " + l.name + " is defined a second time (first at " +
                                      mLists[mListIndex[l.name]].where + ")"});
      continue;
    }
    AddList(l);
  }

  Table sounds;
  if (sounds.Read((device / "ranges.tsv").string(), "ranges.tsv", errors)) {
    const int cSymbol = sounds.Column("symbol"), cByte = sounds.Column("wire byte"), cLabel = sounds.Column("label"),
              cMin = sounds.Column("min"), cMax = sounds.Column("max"), cRule = sounds.Column("value list"),
              cFamilies = sounds.Column("families");
    // All seven columns are needed; with any one missing, no sound row is read.
    if (std::min({cSymbol, cByte, cLabel, cMin, cMax, cRule, cFamilies}) < 0) {
      errors->push_back({"ranges.tsv", "the header lacks a column (symbol, wire byte, label, min, max, value list, families)"});
    } else {
      for (const Table::Row& r : sounds.rows) {
        if (int(r.cells.size()) <= std::max({cSymbol, cByte, cLabel, cMin, cMax, cRule, cFamilies})) {
          errors->push_back({r.where, "the row has too few columns"});
          continue;
        }
        SoundRow row;
        row.symbol = Trim(r.cells[cSymbol]);
        row.label = Trim(r.cells[cLabel]);
        row.where = r.where;
        row.families = Trim(r.cells[cFamilies]);
        // The classic side comes first; without " / " the tiByte stays -1.
        const std::vector<std::string> bytes = SplitOn(r.cells[cByte], " / ");
        row.classicByte = ParseByte(bytes[0]);
        if (bytes.size() > 1) row.tiByte = ParseByte(bytes[1]);
        ParseRule(r.cells[cRule], &row.rule, &row.list);
        // A row without a range (the checksum position) keeps 0..0.
        ParseRange(r.cells[cMin], false, &row.min);
        ParseRange(r.cells[cMax], true, &row.max);
        // A repeated symbol is reported and its later row dropped, so Sound() returns the first
        // row.
        if (mSoundIndex.count(row.symbol)) {
          errors->push_back({r.where, "symbol " + row.symbol + " has a second row"});
          continue;
        }
        AddSound(row);
      }
    }
  }

  Table settings;
  if (settings.Read((device / "ranges-multi-global.tsv").string(), "ranges-multi-global.tsv", errors)) {
    const int cSymbol = settings.Column("symbol"), cDump = settings.Column("dump"), cPage = settings.Column("page"),
              cNumber = settings.Column("number"), cPart = settings.Column("part byte"),
              cLabel = settings.Column("label"), cMin = settings.Column("min"), cMax = settings.Column("max"),
              cRule = settings.Column("value list"), cFamilies = settings.Column("families"),
              cNote = settings.Column("note");
    // families and note are not required here; rows without them fall back to "both" below.
    if (std::min({cSymbol, cDump, cPage, cNumber, cPart, cLabel, cMin, cMax, cRule}) < 0) {
      errors->push_back({"ranges-multi-global.tsv", "the header lacks a column"});
    } else {
      for (const Table::Row& r : settings.rows) {
        if (int(r.cells.size()) <= std::max({cSymbol, cDump, cPage, cNumber, cPart, cLabel, cMin, cMax, cRule})) {
          errors->push_back({r.where, "the row has too few columns"});
          continue;
        }
        SettingRow row;
        row.symbol = Trim(r.cells[cSymbol]);
        if (mSettingIndex.count(row.symbol)) continue;  // kDeviceID is in both dumps: the first row holds
        row.dump = Trim(r.cells[cDump]);
        row.label = Trim(r.cells[cLabel]);
        row.where = r.where;
        row.page = ParsePage(r.cells[cPage]);
        row.number = ParseNumber(r.cells[cNumber], false);
        row.tiPage = ParsePage(r.cells[cPage], true);
        row.tiNumber = ParseNumber(r.cells[cNumber], true);
        row.partSelects = Trim(r.cells[cPart]) == "yes";
        row.families = cFamilies >= 0 && cFamilies < int(r.cells.size()) ? ParseFamilies(r.cells[cFamilies]) : "both";
        // A marked row: the editor's behaviour holds over the row (the README's "Marked rows").
        if (cNote >= 0 && cNote < int(r.cells.size()) && r.cells[cNote].find("editor: both families") != std::string::npos)
          row.families = "both";
        ParseRange(r.cells[cMin], false, &row.min);
        ParseRange(r.cells[cMax], true, &row.max);
        // Preset to the wider maximum so that a max cell that ParseClassicRange cannot read leaves
        // classicMax equal to max.
        row.classicMax = row.max;
        ParseClassicRange(r.cells[cMax], &row.classicMax);
        ParseRule(r.cells[cRule], &row.rule, &row.list);
        // The index is taken before push_back, so it equals the row's position in mSettings.
        mSettingIndex[row.symbol] = mSettings.size();
        mSettings.push_back(row);
      }
    }
  }
  return errors->size() == before;
}

std::string DeviceAddress::ToString() const {
  char b[48];
  // A controller wins over a page. The page is printed as two hexadecimal digits, so 0x72 reads
  // "page 72".
  if (cc >= 0) std::snprintf(b, sizeof b, "controller %d", cc);
  else if (page >= 0) std::snprintf(b, sizeof b, "page %02X number %d", page, number);
  else std::snprintf(b, sizeof b, "none");
  return b;
}

const ValueList* DeviceTables::List(const std::string& name) const {
  auto it = mListIndex.find(name);
  // The pointer is into mLists, so a later AddList can move the vector and leave it dangling.
  return it == mListIndex.end() ? nullptr : &mLists[it->second];
}

const SoundRow* DeviceTables::Sound(const std::string& symbol) const {
  auto it = mSoundIndex.find(symbol);
  return it == mSoundIndex.end() ? nullptr : &mSounds[it->second];
}

const SettingRow* DeviceTables::Setting(const std::string& symbol) const {
  auto it = mSettingIndex.find(symbol);
  return it == mSettingIndex.end() ? nullptr : &mSettings[it->second];
}

void DeviceTables::AddList(const ValueList& list) {
  // Adding the same name twice points the index at the later list; Load checks for duplicates
  // before calling.
  mListIndex[list.name] = mLists.size();
  mLists.push_back(list);
}

void DeviceTables::AddSound(const SoundRow& row) {
  // As with AddList, the index and the vector must grow together, or Sound() returns the wrong
  // row.
  mSoundIndex[row.symbol] = mSounds.size();
  mSounds.push_back(row);
}

}  // namespace panelsrc
