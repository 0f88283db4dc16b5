// The configuration manager's start-up: loading and decrypting the two descriptions, the SysEx
// value list, the value lists, and the small text parsers of the description's attributes.
#include "UIConfigManager.h"

#include <tinyxml2.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <mutex>
#include <cerrno>
#include <cstdlib>

#include "ControlLayer.h"
#include "IGraphics.h"
#include "IKitBase.h"
#include "IParam.h"
#include "PlatformLog.h"
#include "tea.h"

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// The key filled here is what decrypt uses for both descriptions, and what the SysEx memo compares
// to decide whether an earlier read can be reused.
UIConfigManager::UIConfigManager() { Tea::configuredKey(mTeaKey); }

// Only a pointer that still equals this manager's action is cleared, so a parameter whose action
// was replaced elsewhere keeps its pointer.
UIConfigManager::~UIConfigManager() {
  // The parameters outlive the manager inside the plug-in's teardown: leave none pointing to a
  // freed action.
  if (!mPlug) return;
  for (const auto& a : mActions) {
    // An index outside the plug-in's parameter list is skipped rather than passed to GetParam.
    if (a.param < 0 || a.param >= mPlug->NParams()) continue;
    IParam* p = mPlug->GetParam(a.param);
    if (p->mControlAction == a.action.get()) p->mControlAction = nullptr;
  }
}

void UIConfigManager::logLine(const std::string& text) {
  if (mDebugLogEnabled) DebuggerOutput::printDebugInfo(mLogFilePath, "CONFIG READER: " + text);
}

void UIConfigManager::logProblem(const std::string& text) {
  platform::Log("CONFIG READER: %s", text.c_str());
  logLine(text);
}

// The function-local static gives a reference that stays valid for any caller, and find, unlike
// operator[], neither inserts nor needs a non-const map, so the MIDI thread can read at the same
// time.
const std::vector<std::string>& UIConfigManager::valueList(const std::string& name) const {
  static const std::vector<std::string> kEmpty;
  const auto it = mValueLists.find(name);
  return it == mValueLists.end() ? kEmpty : it->second;
}

ControlLayer* UIConfigManager::layer(const std::string& name) const {
  const auto it = mLayers.find(name);
  return it == mLayers.end() ? nullptr : it->second;
}

// Eight SysEx tables and twelve CC tables are summed, the twenty the header speaks of.
size_t UIConfigManager::lookupTableBytes() const {
  size_t n = 0;
  for (const SysExControlTable* t : {&mSysexKnobTable, &mSysexKnob2Table, &mSysexKnob3Table, &mSysexSliderTable,
                                     &mSysexButtonTable, &mSysexButton2Table, &mSysexMenuTable, &mSysexMenu2Table})
    n += t->bytes();
  for (const CCControlTable* t : {&mCCKnobTable, &mCCKnob2Table, &mCCKnob3Table, &mDlyKnobTable, &mRvbKnobTable,
                                  &mCCSliderTable, &mCCButtonTable, &mCCButton2Table, &mCCMenuTable, &mCCMenu2Table,
                                  &mDlyMenuTable, &mRvbMenuTable})
    n += t->bytes();
  return n;
}

size_t UIConfigManager::actionMessageBytes() const {
  size_t n = 0;
  // Both the plain and the TI message lists of every owned action are counted.
  for (const auto& a : mActions) n += a.action->mSysExMessages.heapBytes() + a.action->mSysExMessagesTI.heapBytes();
  return n;
}

// ---- Start-up ----

void UIConfigManager::readUIConfig(IGraphics* graphics, IKitBase* plug, PatchLibrarian* librarian, std::string text) {
  // The pointers are stored before the null check, so after a refused call mPlug is null and the
  // destructor does nothing.
  mGraphics = graphics;
  mPlug = plug;
  mLibrarian = librarian;
  if (!graphics || !plug) {
    logProblem("no GUI or plug-in to build the panel for; nothing is built");
    return;
  }
  // The tree is interpreted last, after the SysEx entries, images, parameter symbols and value
  // lists are in place, so the name lookups made while building find them.
  readSysexValues();
  initImages(graphics, text);
  initParams();
  // The elements handed to processXMLElement belong to this local document, so the whole tree must
  // be interpreted before the function returns.
  XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  XMLElement* root = loadDescription(kPanelDescriptionId, kPanelDescriptionFile, "uiconfig", &doc);
  if (!root) return;
  readReasources(&doc);
  // Building starts at the root's first child node, with no enclosing layer and part -1, and
  // continues through its siblings.
  processXMLElement(root->FirstChild(), nullptr, -1, text);
}

void UIConfigManager::decrypt(const char* data, int length, std::string& text) {
  Tea::decryptBuffer(data, length, mTeaKey, text);
}

XMLElement* UIConfigManager::loadDescription(int id, const char* file, const char* root, XMLDocument* doc) {
  // Without a GUI no data is loaded, which parseDescription reports as a missing file.
  return parseDescription(mGraphics ? mGraphics->LoadFile(id, file) : nullptr, file, root, doc);
}

XMLElement* UIConfigManager::parseDescription(char* data, const char* file, const char* root, XMLDocument* doc) {
  if (!data) {
    logProblem(std::string(file) + " is missing: it is not read");
    return nullptr;
  }
  std::string text;
  // The length is the GUI's size of the last loaded file, so this must follow the LoadFile that
  // produced data. The buffer is freed whether or not it parses.
  decrypt(data, mGraphics->mLoadedFileSize, text);
  delete[] data;
  // The document ends at the first zero byte: the padding never reaches the parser.
  doc->Parse(text.c_str());
  // A parse error and a root element with another name both give null and the same log line.
  XMLElement* element = doc->Error() ? nullptr : doc->FirstChildElement(root);
  if (!element) logProblem(std::string(file) + " cannot be read (wrong key or damaged file): it is not used");
  return element;
}

namespace {

// The entries of the last SysEx description read without a problem in this process, with its file's
// bytes and the key it was read with: further editors take a copy instead of decrypting and parsing
// the same file again.
struct SysExDescriptionMemo {
  // One memo is shared by every manager in the process. The function-local static is created once
  // even when several threads reach Instance.
  std::mutex lock;
  std::string file;                         // guarded by lock
  std::array<unsigned int, 4> key{};        // guarded by lock
  std::vector<SysExContainer> entries;      // guarded by lock
  bool filled = false;                      // guarded by lock

  static SysExDescriptionMemo& Instance() {
    static SysExDescriptionMemo memo;
    return memo;
  }
};

}  // namespace

void UIConfigManager::readSysexValues() {
  logLine("Started to read SysEx Data...");
  char* data = mGraphics ? mGraphics->LoadFile(kSysExDescriptionId, kSysExDescriptionFile) : nullptr;
  // The raw encrypted bytes are copied before parseDescription frees data; a negative loaded size
  // gives an empty copy.
  std::string file = data ? std::string(data, size_t(std::max(mGraphics->mLoadedFileSize, 0))) : std::string();
  std::array<unsigned int, 4> key;
  // The key is copied into a std::array so it can be compared with == against the memo's.
  std::copy(std::begin(mTeaKey), std::end(mTeaKey), key.begin());
  if (data) {
    SysExDescriptionMemo& memo = SysExDescriptionMemo::Instance();
    std::lock_guard<std::mutex> guard(memo.lock);  // guards the memo's fields
    // The memo is reused only for the same key and the same file bytes. Its entries are appended,
    // so whatever mSysExValues already held stays in front.
    if (memo.filled && memo.key == key && memo.file == file) {
      delete[] data;
      mSysExValues.insert(mSysExValues.end(), memo.entries.begin(), memo.entries.end());
      logLine("Completed reading SysEx data!");
      return;
    }
  }
  // before marks where this read's entries begin, so the memo stores only them.
  const size_t before = mSysExValues.size();
  bool problem = false;
  XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  XMLElement* list = parseDescription(data, kSysExDescriptionFile, "sysexlist", &doc);
  if (!list) problem = true;
  // From the first `sysex` (and, inside it, the first `values`) on, every following sibling counts,
  // whatever its name.
  for (XMLElement* entry = list ? list->FirstChildElement("sysex") : nullptr; entry; entry = entry->NextSiblingElement()) {
    SysExContainer container;
    for (XMLElement* values = entry->FirstChildElement("values"); values; values = values->NextSiblingElement()) {
      // A values element counts as plain when it has a value child; otherwise it is read as
      // multivalue groups, possibly none.
      if (XMLElement* value = values->FirstChildElement("value")) {
        Values texts;
        for (; value; value = value->NextSiblingElement()) {
          const char* t = value->GetText();
          // A value without text reads as one blank. A value whose text is an empty string is left
          // out, so later texts move up one place.
          std::string s = t ? t : " ";
          if (!s.empty()) texts.push_back(std::move(s));
        }
        container.values.push_back(std::move(texts));
        continue;
      }
      std::vector<Values> groups;
      for (XMLElement* group = values->FirstChildElement("multivalue"); group; group = group->NextSiblingElement()) {
        Values texts;
        for (XMLElement* value = group->FirstChildElement("value"); value; value = value->NextSiblingElement()) {
          const char* t = value->GetText();
          if (!t) {
            // The entry number logged is the index this entry will get. Only multivalue groups
            // mark the read as a problem; plain lists do not.
            logProblem("SysEx entry " + std::to_string(mSysExValues.size()) +
                       ": a value without text in a multivalue group reads as a blank");
            problem = true;
          }
          texts.push_back(t ? t : " ");
        }
        groups.push_back(std::move(texts));
      }
      container.multiValues.push_back(std::move(groups));
      container.isMulti = true;
    }
    mSysExValues.push_back(std::move(container));
  }
  // Only a read with no problem is remembered. A missing or unreadable file never fills the memo,
  // so the next editor tries again.
  if (!problem) {
    SysExDescriptionMemo& memo = SysExDescriptionMemo::Instance();
    std::lock_guard<std::mutex> guard(memo.lock);  // guards the memo's fields
    memo.file = std::move(file);
    memo.key = key;
    // The memo keeps its own copy of this read's entries.
    memo.entries.assign(mSysExValues.begin() + std::ptrdiff_t(before), mSysExValues.end());
    memo.filled = true;
  }
  logLine("Completed reading SysEx data!");
}

void UIConfigManager::readReasources(XMLDocument* doc) {
  // Only the first valueLists element under the uiconfig root is read.
  XMLElement* root = doc ? doc->FirstChildElement("uiconfig") : nullptr;
  XMLElement* lists = root ? root->FirstChildElement("valueLists") : nullptr;
  if (!lists) return;
  for (XMLElement* list = lists->FirstChildElement("list"); list; list = list->NextSiblingElement("list")) {
    const char* name = list->Attribute("name");
    // A list without a name is still read and stored under the empty name.
    if (!name) logProblem("a value list without a name is stored under the empty name");
    std::vector<std::string> texts;
    for (XMLElement* value = list->FirstChildElement("value"); value; value = value->NextSiblingElement("value")) {
      const char* t = value->GetText();
      if (!t) logProblem(std::string("value list \"") + (name ? name : "") + "\": a value without text reads as empty");
      texts.push_back(t ? t : "");
    }
    // Assignment replaces an earlier list of the same name.
    mValueLists[name ? name : ""] = std::move(texts);
  }
}

// ---- Text parsers ----

void UIConfigManager::Tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& delimiters) {
  // Runs of delimiters yield no empty token: "a,,b," with "," gives start 0 and end 1 ("a"), then
  // start 3 and end 4 ("b"), then npos.
  size_t start = text.find_first_not_of(delimiters);
  while (start != std::string::npos) {
    const size_t end = text.find_first_of(delimiters, start);
    tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
  }
}

// text is taken by value, so the pointer from c_str stays valid during the scan.
int UIConfigManager::getCSValues(std::string text, int* values, int count) {
  // Read in place, token by token: every element of a panel has a list or two of these.
  int written = 0;
  const char* p = text.c_str();
  for (int i = 0; i < count; ++i) {
    while (*p == ',') ++p;
    if (!*p) break;
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);  // a comma is no digit: it ends the number
    if (end != p) {                            // no number: the entry is not written
      values[i] = int(std::clamp(v, long(INT32_MIN), long(INT32_MAX)));
      ++written;
    }
    while (*p && *p != ',') ++p;
  }
  return written;
}

namespace {

// A whole decimal integer (blanks around it allowed); false for anything else.
bool ParseWholeInt(const std::string& text, int* value) {
  const char* s = text.c_str();
  char* end = nullptr;
  // errno is reset so that ERANGE reports an overflow from this call only; the range check also
  // covers platforms where long is wider than int.
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  if (end == s || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return false;
  *value = int(v);
  return true;
}

}  // namespace

void UIConfigManager::getBiDirectLinkValues(std::string text, int* link, int part) {
  // All three are set to -1 first, so every early return leaves them -1.
  link[0] = link[1] = link[2] = -1;
  std::vector<std::string> tokens;
  Tokenize(text, tokens, ",");
  // Fewer than two tokens returns without a log line.
  if (tokens.size() < 2) return;
  const int linked = getParamByName(tokens[0]);
  const int enable = getParamByName(tokens[1]);
  if (linked < 0 || enable < 0) {
    logProblem("biDirectLink \"" + text + "\" names a parameter that is not registered: nothing is linked");
    return;
  }
  // Outside a multilayer part is -1: the symbols name the parameters themselves, as in paramId.
  link[0] = linked + std::max(part, 0);
  link[1] = enable + std::max(part, 0);
  if (tokens.size() == 3) link[2] = int(std::strtol(tokens[2].c_str(), nullptr, 10));
}

// Colon runs count as one separator and blanks around numbers are allowed: " 3 :: 5" gives 3 and
// 5, "0:127" gives 0 and 127, and "1:2:3" or "a:5" gives -1 and -1.
void UIConfigManager::valueDisplay(const std::string& text, int* from, int* to) {
  *from = *to = -1;
  std::vector<std::string> tokens;
  Tokenize(text, tokens, ":");
  if (tokens.size() != 2) return;
  int a = 0, b = 0;
  if (!ParseWholeInt(tokens[0], &a) || !ParseWholeInt(tokens[1], &b)) return;
  *from = a;
  *to = b;
}
