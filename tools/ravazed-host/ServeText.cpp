/*
 * Builds the one-line texts of answer lines and parses the words of commands. The describers quote
 * every editor text and nest each submenu inside its item. The parsers return an empty optional,
 * never a partial value, when any character is out of place, so a caller can answer with an error.
 * A menu pick is checked twice: MenuPath checks only its syntax, then MenuPathProblem walks it
 * through the menu actually shown and names the failing prefix with MenuPathText.
 */
#include "ServeText.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "ViewDialogs.h"
#include "ViewMenu.h"

namespace hostprogram {

std::string Quote(const std::string& text) {
  std::string out = "\"";
  // Bytes are read as unsigned, so those from 0x80 up stay above 0x20 and pass through unchanged,
  // which keeps UTF-8 intact; only ASCII control characters and DEL are escaped.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char b[8];
          std::snprintf(b, sizeof b, "\\x%02X", c);
          out += b;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  // Any whitespace separates words, and a run of it gives no empty word, so a blank line yields an
  // empty vector.
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string Rest(const std::string& line, size_t count) {
  size_t at = 0;
  // Each pass skips blanks to the start of a word, then moves to the blank after it. For "type
  // name My Patch" with count 2, the second pass stops at index 9, so "My Patch" comes back with
  // its inner blank.
  for (size_t i = 0; i < count; ++i) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos) return "";
    at = line.find_first_of(" \t", at);
    if (at == std::string::npos) return "";
  }
  return at + 1 <= line.size() ? line.substr(at + 1) : "";
}

std::optional<long> Integer(const std::string& text, long lo, long hi) {
  // The 0x prefix needs at least one character after it, and a minus sign is taken only in
  // decimal: "0x1F" gives 31, "-5" gives -5, and "0x-1" fails the digit check.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  const size_t first = !hex && !digits.empty() && digits[0] == '-' ? 1 : 0;
  // Text with no digits, such as "" or "-", is refused here, and so is text with more than 18
  // digit characters, before strtol runs.
  if (digits.size() <= first || digits.size() > 18) return std::nullopt;
  for (size_t i = first; i < digits.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(digits[i]);
    if (!(hex ? std::isxdigit(c) : std::isdigit(c))) return std::nullopt;
  }
  const long v = std::strtol(digits.c_str(), nullptr, hex ? 16 : 10);
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

std::optional<double> Number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Trailing characters are refused, and so are the infinities and NaN that strtod accepts.
  if (*end || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<std::vector<unsigned char>> HexBytes(const std::string& text) {
  std::string digits;
  for (char c : text) {
    // Blanks are dropped before the digits are paired, so "F 0" also gives the byte F0; an odd
    // digit count or no digits at all yields nothing.
    if (c == ' ' || c == '\t') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    digits += c;
  }
  if (digits.empty() || digits.size() % 2 != 0) return std::nullopt;
  std::vector<unsigned char> bytes;
  for (size_t i = 0; i < digits.size(); i += 2)
    bytes.push_back(static_cast<unsigned char>(std::strtol(digits.substr(i, 2).c_str(), nullptr, 16)));
  return bytes;
}

std::string Hex(const std::vector<unsigned char>& bytes) {
  std::string s;
  char b[4];
  for (unsigned char c : bytes) {
    // The four-byte buffer holds a blank, two digits and the terminator; the first byte gets no
    // blank, which gives "F0 7D F7".
    std::snprintf(b, sizeof b, s.empty() ? "%02X" : " %02X", c);
    s += b;
  }
  return s;
}

std::string DescribeMenu(const platform::Menu* menu) {
  std::string s = "[";
  for (int i = 0; i < menu->NumberOfItems(); ++i) {
    const platform::MenuItem* item = menu->ItemAt(i);
    if (i) s += ", ";
    s += std::to_string(i) + " ";
    if (item->IsSeparator()) {
      s += "---";
      continue;
    }
    if (item->IsOn()) s += "*";
    if (!item->IsEnabled()) s += "!";
    if (item->IndentationLevel() > 0 || item->IsSectionHeader()) s += "#";
    s += Quote(item->Title());
    if (item->Submenu()) s += " > " + DescribeMenu(item->Submenu());
  }
  return s + "]";
}

std::optional<std::vector<int>> MenuPath(const std::string& text) {
  std::vector<int> path;
  size_t at = 0;
  // An empty part, as in "", "1/" or "1//2", fails Integer, and so the whole path fails.
  while (at <= text.size()) {
    const size_t slash = text.find('/', at);
    const std::string part = text.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    std::optional<long> v = part.rfind("0x", 0) == 0 ? std::nullopt : Integer(part, 0, 100000);
    if (!v) return std::nullopt;
    path.push_back(static_cast<int>(*v));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  if (path.empty()) return std::nullopt;
  return path;
}

std::string MenuPathText(const std::vector<int>& path) {
  std::string s;
  for (int i : path) s += (s.empty() ? "" : "/") + std::to_string(i);
  return s;
}

std::string MenuPathProblem(const platform::Menu* menu, const std::vector<int>& path) {
  const platform::Menu* level = menu;
  for (size_t i = 0; i < path.size(); ++i) {
    // where is the path up to this level, e.g. "1/2" at the second step of "1/2/0".
    const std::string where = MenuPathText(std::vector<int>(path.begin(), path.begin() + static_cast<long>(i) + 1));
    const platform::MenuItem* item = level ? level->ItemAt(path[i]) : nullptr;
    if (!item) return "no item " + where;
    const bool last = i + 1 == path.size();
    // Every item before the last must open a submenu; the last must be an enabled, plain item.
    if (!last) {
      level = item->Submenu();
      if (!level) return "item " + where + " has no submenu";
      continue;
    }
    if (item->IsSeparator()) return "item " + where + " is a separator";
    if (!item->IsEnabled()) return "item " + where + " is disabled";
    if (item->Submenu()) return "item " + where + " opens a submenu";
  }
  return "";
}

namespace {

std::string List(const std::vector<std::string>& texts) {
  std::string s = "[";
  for (size_t i = 0; i < texts.size(); ++i) s += (i ? ", " : "") + Quote(texts[i]);
  return s + "]";
}

}  // namespace

std::string DescribeFilePanel(const platform::FilePanel& panel) {
  std::string s = panel.kind == platform::FilePanel::kSave ? "save" : "open";
  s += " types " + List(panel.allowedFileTypes);
  if (panel.canChooseDirectories && !panel.canChooseFiles) s += " folders";
  s += " in " + Quote(panel.directory);
  if (panel.kind == platform::FilePanel::kSave) s += " name " + Quote(panel.nameFieldValue);
  return s;
}

std::string DescribeAlert(const platform::Alert& alert) {
  return Quote(alert.messageText) + " " + Quote(alert.informativeText) + " buttons " + List(alert.buttons);
}

}  // namespace hostprogram
