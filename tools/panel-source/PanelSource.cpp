/*
 * Reads a folder of XML panel sources into a tree of Node elements, in two stages. ReadFile parses
 * one file with tinyxml2, and its Loaded converter copies elements into Nodes, splicing an
 * included page's children in place of each include. Expand then copies that tree into mTree,
 * running each repeat's body once per counter value and replacing {expr} in attribute values
 * through Substitute and the recursive-descent Parser. Load resets all state before each run and
 * reports every folder page that no include reached. Problems are collected through Error rather
 * than stopping the load, and Load succeeds only if none were recorded.
 */
#include "PanelSource.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>

namespace panelsrc {

namespace fs = std::filesystem;

// Returns a pointer into attrs to the first attribute with this name, or null when there is none;
// the pointer is valid only while attrs is not changed.
const std::string* Node::Get(const std::string& attr) const {
  for (const Attr& a : attrs)
    if (a.name == attr) return &a.value;
  return nullptr;
}

// An attribute that is present but empty yields the empty string, not the fallback.
std::string Node::GetOr(const std::string& attr, const std::string& fallback) const {
  const std::string* v = Get(attr);
  return v ? *v : fallback;
}

// Gives text such as "page.xml:12 (p=3)"; the context part holds the repeat counters that Expand
// records.
std::string Node::Where() const {
  std::string w = file + ":" + std::to_string(line);
  if (!context.empty()) w += " (" + context + ")";
  return w;
}

// ---- Expressions ----

namespace {

// Parentheses and signs deeper than this are refused: each level is a call, and a page source
// is no reason to run out of stack.
constexpr int kMaxExpressionDepth = 64;

// Grammar: Sum is Products joined by + or -, Product is Unary joined by *, / or %, and Unary is
// minus signs before a Primary. Both levels are left-associative, so "2+3*4" gives 14 and "8-2-1"
// gives 5.
class Parser {
 public:
  Parser(const std::string& s, const std::map<std::string, long>& vars) : mS(s), mVars(vars) {}

  // The whole text must be consumed: "3 4" parses 3, then fails with unexpected "4".
  bool Parse(long* value, std::string* error) {
    long v = 0;
    if (!Sum(&v)) {
      *error = mError;
      return false;
    }
    Skip();
    if (mPos != mS.size()) {
      *error = "unexpected \"" + mS.substr(mPos) + "\"";
      return false;
    }
    *value = v;
    return true;
  }

 private:
  void Skip() {
    while (mPos < mS.size() && std::isspace(static_cast<unsigned char>(mS[mPos]))) ++mPos;
  }
  // Keeps only the first message, so an outer failure cannot overwrite the inner cause. It always
  // returns false, so callers can return it directly.
  bool Fail(const std::string& e) {
    if (mError.empty()) mError = e;
    return false;
  }
  bool Sum(long* v) {
    if (!Product(v)) return false;
    for (;;) {
      Skip();
      if (mPos >= mS.size() || (mS[mPos] != '+' && mS[mPos] != '-')) return true;
      const char op = mS[mPos++];
      long r = 0;
      if (!Product(&r)) return false;
      // The GCC/Clang overflow builtins store the wrapped result in *v and report overflow, which
      // turns into an error instead of undefined behaviour.
      const bool overflow = op == '+' ? __builtin_add_overflow(*v, r, v) : __builtin_sub_overflow(*v, r, v);
      if (overflow) return Fail(TooLarge(op));
    }
  }
  bool Product(long* v) {
    if (!Unary(v)) return false;
    for (;;) {
      Skip();
      if (mPos >= mS.size() || (mS[mPos] != '*' && mS[mPos] != '/' && mS[mPos] != '%')) return true;
      const char op = mS[mPos++];
      long r = 0;
      if (!Unary(&r)) return false;
      if (op == '*') {
        if (__builtin_mul_overflow(*v, r, v)) return Fail(TooLarge(op));
      } else {
        // C++ division truncates toward zero: -7/2 gives -3, and -7%2 gives -1.
        if (r == 0) return Fail("division by zero");
        // The one quotient of two longs that a long cannot hold (the processor traps on it).
        if (*v == std::numeric_limits<long>::min() && r == -1) return Fail(TooLarge(op));
        *v = op == '/' ? *v / r : *v % r;
      }
    }
  }
  bool Unary(long* v) {
    Skip();
    // Each minus sign is one recursion level and is counted by Deeper, so "--5" gives 5.
    if (mPos < mS.size() && mS[mPos] == '-') {
      ++mPos;
      Deeper deeper(this);
      if (!deeper.ok) return false;
      if (!Unary(v)) return false;
      if (__builtin_sub_overflow(0L, *v, v)) return Fail(TooLarge('-'));
      return true;
    }
    return Primary(v);
  }
  bool Primary(long* v) {
    Skip();
    if (mPos >= mS.size()) return Fail("expression ends early");
    const char c = mS[mPos];
    if (c == '(') {
      ++mPos;
      Deeper deeper(this);
      if (!deeper.ok) return false;
      if (!Sum(v)) return false;
      Skip();
      if (mPos >= mS.size() || mS[mPos] != ')') return Fail("missing \")\"");
      ++mPos;
      return true;
    }
    // Literals carry no sign; negatives come from Unary. The check after each digit keeps n at
    // most ten digits, so 1000000000 passes, 1000000001 fails, and n cannot overflow.
    if (std::isdigit(static_cast<unsigned char>(c))) {
      long n = 0;
      while (mPos < mS.size() && std::isdigit(static_cast<unsigned char>(mS[mPos]))) {
        n = n * 10 + (mS[mPos++] - '0');
        if (n > 1000000000L) return Fail("number too large");
      }
      *v = n;
      return true;
    }
    // A name is letters then letters or digits, with no underscore. It is looked up only among the
    // numeric counters, so a text variable here is an unknown name.
    if (std::isalpha(static_cast<unsigned char>(c))) {
      size_t start = mPos;
      while (mPos < mS.size() && std::isalnum(static_cast<unsigned char>(mS[mPos]))) ++mPos;
      const std::string name = mS.substr(start, mPos - start);
      auto it = mVars.find(name);
      if (it == mVars.end()) return Fail("unknown name \"" + name + "\" (not a repeat counter here)");
      *v = it->second;
      return true;
    }
    return Fail(std::string("unexpected \"") + c + "\"");
  }

  // One level of parentheses or signs for the life of the scope; not ok (and failed) past the
  // limit.
  struct Deeper {
    Parser* p;
    bool ok;
    explicit Deeper(Parser* parser) : p(parser), ok(++parser->mDepth <= kMaxExpressionDepth) {
      if (!ok) p->Fail("nested deeper than " + std::to_string(kMaxExpressionDepth) + " levels");
    }
    ~Deeper() { --p->mDepth; }
  };
  static std::string TooLarge(char op) {
    return std::string("the result of \"") + op + "\" is too large for a number of the panel";
  }

  // Held by reference: a Parser must not outlive the text and map it was built from, which
  // EvalExpression ensures by keeping it local.
  const std::string& mS;
  const std::map<std::string, long>& mVars;
  size_t mPos = 0;
  int mDepth = 0;
  std::string mError;
};

// Has the same shape as the names Primary reads, so every accepted repeat variable can be used in
// an expression.
bool IsIdentifier(const std::string& s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// A page file name: letters, digits, '-', '_' and '.', ending in ".xml"; no folders.
bool IsPageFileName(const std::string& s) {
  // At least one character must come before ".xml". A leading dot is refused, and '/' is not in
  // the allowed set, so no folder can be named.
  if (s.size() < 5 || s.compare(s.size() - 4, 4, ".xml") != 0 || s[0] == '.') return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
  return true;
}

}  // namespace

// *value is written only on success.
bool EvalExpression(const std::string& expr, const std::map<std::string, long>& vars, long* value,
                    std::string* error) {
  Parser p(expr, vars);
  return p.Parse(value, error);
}

// ---- Numbers in text ----

std::string Trim(const std::string& s) {
  // Trims only space, tab and carriage return, not newline.
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Fails on empty text, on trailing characters ("12abc") and outside -1000000..1000000; *value is
// left untouched on failure.
bool ParseInt(const std::string& text, long* value) {
  const std::string s = Trim(text);
  if (s.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (*end || v < -1000000 || v > 1000000) return false;
  *value = v;
  return true;
}

// ---- Files ----

namespace {

std::string At(const std::string& file, int line) { return file + ":" + std::to_string(line); }

// Elements nested deeper than this, counted through the includes, are refused (each level is a
// call of the readers and of the expansion).
constexpr int kMaxElementDepth = 100;
// The repeats of the whole panel may make at most this many elements: nested repeats multiply.
constexpr size_t kMaxExpandedElements = 200000;

}  // namespace

// Converts an element and its children; <include> is resolved here, before any repeat, so that an
// include counts once however often a repeat around it runs.
struct PanelSources::Loaded {
  // file refers to the name passed to ReadFile; a Loaded lives only inside that call.
  PanelSources* self;
  const std::string& file;

  // n is at the given level of the whole panel (the page roots do not count: their children take
  // the place of the include).
  void Element(const tinyxml2::XMLElement* e, Node* n, int level) {
    n->name = e->Name();
    n->file = file;
    n->line = e->GetLineNum();
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next())
      n->attrs.push_back({a->Name(), a->Value()});
    // When the children would pass the limit, the error names the first child's line and none of
    // the children are read.
    if (e->FirstChildElement() && level + 1 > kMaxElementDepth) {
      self->Error(At(file, e->FirstChildElement()->GetLineNum()),
                  "elements are nested deeper than " + std::to_string(kMaxElementDepth) + " levels (includes counted)");
      return;
    }
    // Only non-blank text is an error; comments, declarations and white-space text are skipped.
    for (const tinyxml2::XMLNode* c = e->FirstChild(); c; c = c->NextSibling()) {
      const tinyxml2::XMLElement* ce = c->ToElement();
      if (!ce) {
        const tinyxml2::XMLText* t = c->ToText();
        if (t) {
          const std::string s = t->Value();
          if (s.find_first_not_of(" \t\r\n") != std::string::npos)
            self->Error(At(file, c->GetLineNum()), "stray text \"" + s + "\" in <" + n->name + ">");
        }
        continue;  // comments and white space
      }
      // The include is handled in the loop, so the page's elements keep their place and order
      // among their siblings.
      if (std::string(ce->Name()) == "include") {
        Include(ce, n, level);
        continue;
      }
      n->children.emplace_back();
      Element(ce, &n->children.back(), level + 1);
    }
  }

  void Include(const tinyxml2::XMLElement* e, Node* parent, int level) {
    const std::string where = At(file, e->GetLineNum());
    const char* f = e->Attribute("file");
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next())
      if (std::string(a->Name()) != "file") self->Error(where, std::string("<include> has no attribute ") + a->Name());
    if (!f) {
      self->Error(where, "<include> needs a file attribute");
      return;
    }
    const std::string name = f;
    if (!IsPageFileName(name) || name == "panel.xml") {
      self->Error(where, "<include> names \"" + name + "\": a page file of the same folder (name.xml) is expected");
      return;
    }
    // The count is raised before the file is read. A page can therefore be read once at most,
    // which also stops a page that includes itself or an include cycle.
    if (++self->mIncluded[name] > 1) {
      self->Error(where, "page \"" + name + "\" is included a second time");
      return;
    }
    Node page;
    // Reading at the parent's own level lets the page root take the include's place, so its
    // children sit one level deeper, like their siblings.
    if (!self->ReadFile(name, "page", level, &page)) return;
    for (Node& c : page.children) parent->children.push_back(std::move(c));
  }
};

bool PanelSources::ReadFile(const std::string& name, const char* root, int level, Node* out) {
  const std::string path = (fs::path(mFolder) / name).string();
  if (!fs::is_regular_file(path)) {
    Error(name, "page source not found");
    return false;
  }
  // Entities are processed and white space is kept, so stray text is reported exactly as written.
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  if (doc.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS) {
    const int line = doc.ErrorLineNum();
    Error(line > 0 ? At(name, line) : name,
          std::string("not readable XML: ") + (doc.ErrorStr() ? doc.ErrorStr() : "unknown error"));
    return false;
  }
  // The file is listed once it parses, even if its root is then refused.
  mFiles.push_back(name);
  const tinyxml2::XMLElement* top = doc.RootElement();
  if (!top || std::string(top->Name()) != root) {
    Error(At(name, top ? top->GetLineNum() : 1), std::string("the root element must be <") + root + ">");
    return false;
  }
  // Root attributes are reported, but reading goes on.
  if (top->FirstAttribute()) Error(At(name, top->GetLineNum()), std::string("<") + root + "> takes no attributes");
  Loaded conv{this, name};
  conv.Element(top, out, level);
  // Returns true even if elements inside reported errors; only file, XML or root failures return
  // false.
  return true;
}

// ---- Repeat and substitution ----

namespace {

// Replaces every {expr} of value; sysex values get two hexadecimal digits. {name} of a text
// variable (a repeat's let- list) is replaced by its text.
bool Substitute(const std::string& value, bool hex, const std::map<std::string, long>& vars,
                const std::map<std::string, std::string>& texts, std::string* out, std::string* error) {
  out->clear();
  size_t i = 0;
  while (i < value.size()) {
    const char c = value[i];
    if (c == '}') {
      *error = "\"}\" without \"{\"";
      return false;
    }
    if (c != '{') {
      out->push_back(c);
      ++i;
      continue;
    }
    const size_t end = value.find('}', i + 1);
    if (end == std::string::npos) {
      *error = "\"{\" without \"}\"";
      return false;
    }
    // Text variables are tried first and must match exactly: "{ name }" with spaces is no text
    // name and then fails as an expression.
    auto text = texts.find(value.substr(i + 1, end - i - 1));
    if (text != texts.end()) {
      out->append(text->second);
      i = end + 1;
      continue;
    }
    long v = 0;
    std::string e;
    if (!EvalExpression(value.substr(i + 1, end - i - 1), vars, &v, &e)) {
      *error = "{" + value.substr(i + 1, end - i - 1) + "}: " + e;
      return false;
    }
    char buf[32];
    // Only sysex values are hexadecimal: "{p+16}" with p=0 gives "10", and a result outside 0..255
    // is an error.
    if (hex) {
      if (v < 0 || v > 0xFF) {
        *error = "{" + value.substr(i + 1, end - i - 1) + "} gives " + std::to_string(v) + ", not a byte";
        return false;
      }
      std::snprintf(buf, sizeof buf, "%02X", unsigned(v));
    } else {
      std::snprintf(buf, sizeof buf, "%ld", v);
    }
    out->append(buf);
    i = end + 1;
  }
  return true;
}

}  // namespace

void PanelSources::Expand(const Node& in, const std::map<std::string, long>& vars,
                          const std::map<std::string, std::string>& texts, const std::string& context,
                          std::vector<Node>* out, int depth) {
  if (mTooManyElements) return;
  // A repeat leaves no element of its own; its body's copies go straight into the parent's list.
  if (in.name == "repeat") {
    const std::string where = At(in.file, in.line) + (context.empty() ? "" : " (" + context + ")");
    // The counter is named p unless var says otherwise.
    std::string var = "p";
    std::string countText;
    bool haveCount = false;
    std::vector<std::pair<std::string, std::vector<std::string>>> lets;  // let-NAME="a|b|c"
    for (const Attr& a : in.attrs) {
      if (a.name == "var") {
        var = a.value;
      } else if (a.name == "count") {
        std::string e;
        if (!Substitute(a.value, false, vars, texts, &countText, &e)) {
          Error(where, "count: " + e);
          return;
        }
        haveCount = true;
      } else if (a.name.compare(0, 4, "let-") == 0) {
        const std::string name = a.name.substr(4);
        if (!IsIdentifier(name) || vars.count(name) || texts.count(name)) {
          Error(where, "<repeat> " + a.name + ": \"" + name + "\" is not a free name");
          return;
        }
        std::string value, e;
        if (!Substitute(a.value, false, vars, texts, &value, &e)) {
          Error(where, a.name + ": " + e);
          return;
        }
        // Splits on '|': "a|b|c" gives three texts, and an empty value gives one empty text.
        std::vector<std::string> items;
        size_t p = 0;
        while (true) {
          const size_t bar = value.find('|', p);
          items.push_back(value.substr(p, bar == std::string::npos ? std::string::npos : bar - p));
          if (bar == std::string::npos) break;
          p = bar + 1;
        }
        lets.emplace_back(name, items);
      } else {
        Error(where, "<repeat> has no attribute " + a.name);
      }
    }
    if (!IsIdentifier(var)) {
      Error(where, "<repeat> var \"" + var + "\" is not a name");
      return;
    }
    if (vars.count(var) || texts.count(var)) {
      Error(where, "<repeat> var \"" + var + "\" is already the counter of an enclosing repeat");
      return;
    }
    long count = -1;
    std::string e;
    // The count may use counters and texts of enclosing repeats, for example "2*{n}", and must lie
    // in 1..1024.
    if (!haveCount || !EvalExpression(countText, vars, &count, &e) || count < 1 || count > 1024) {
      Error(where, "<repeat> needs a count from 1 to 1024");
      return;
    }
    for (const auto& let : lets)
      if (long(let.second.size()) != count) {
        Error(where, "<repeat> let-" + let.first + " has " + std::to_string(let.second.size()) +
                         " texts for a count of " + std::to_string(count));
        return;
      }
    for (long i = 0; i < count && !mTooManyElements; ++i) {
      // Each pass copies the maps, so counters and texts are visible only inside this repeat's
      // body and enclosing scopes stay unchanged.
      std::map<std::string, long> inner = vars;
      inner[var] = i;
      std::map<std::string, std::string> innerTexts = texts;
      for (const auto& let : lets) innerTexts[let.first] = let.second[size_t(i)];
      // The context grows per level, for example "p=1, q=0", so Where shows which pass made an
      // element.
      const std::string ctx = (context.empty() ? "" : context + ", ") + var + "=" + std::to_string(i);
      for (const Node& c : in.children) Expand(c, inner, innerTexts, ctx, out, depth + 1);
    }
    return;
  }
  Node n;
  n.name = in.name;
  n.file = in.file;
  n.line = in.line;
  n.context = context;
  // The count spans the whole load. Once it is passed, mTooManyElements stops all further
  // expansion, so the error is reported once.
  if (++mExpandedElements > kMaxExpandedElements) {
    mTooManyElements = true;
    Error(n.Where(), "the repeats make more than " + std::to_string(kMaxExpandedElements) +
                         " elements; nested repeats multiply their counts");
    return;
  }
  for (const Attr& a : in.attrs) {
    std::string v, e;
    if (!Substitute(a.value, a.name == "sysex", vars, texts, &v, &e)) {
      Error(n.Where(), a.name + ": " + e);
      // On failure the raw value is kept after the error, so the element still carries the
      // attribute.
      v = a.value;
    }
    n.attrs.push_back({a.name, v});
  }
  for (const Node& c : in.children) Expand(c, vars, texts, context, &n.children, depth + 1);
  out->push_back(std::move(n));
}

// Every member is reset, so a PanelSources can load again.
bool PanelSources::Load(const std::string& folder) {
  mFolder = folder;
  mPresent = false;
  mTree.clear();
  mErrors.clear();
  mFiles.clear();
  mIncluded.clear();
  mExpandedElements = 0;
  mTooManyElements = false;
  const fs::path main = fs::path(folder) / "panel.xml";
  // A folder without panel.xml is not an error: Load returns true with mPresent false.
  if (!fs::is_regular_file(main)) return true;
  mPresent = true;

  Node root;
  if (ReadFile("panel.xml", "panel", 0, &root)) {
    for (const Node& c : root.children) Expand(c, {}, {}, "", &mTree, 0);
  }
  // Every page of the folder belongs to the panel.
  std::vector<std::string> pages;
  std::error_code ec;
  // With an error code the listing never throws; an unreadable folder simply gives no pages.
  for (const fs::directory_entry& d : fs::directory_iterator(folder, ec)) {
    const std::string n = d.path().filename().string();
    // Any .xml file counts here, including names IsPageFileName would refuse, so such a file is
    // always reported as included nowhere.
    if (d.is_regular_file() && n != "panel.xml" && n.size() > 4 && n.compare(n.size() - 4, 4, ".xml") == 0)
      pages.push_back(n);
  }
  // Sorting fixes the order of these errors, whatever order the directory gives.
  std::sort(pages.begin(), pages.end());
  for (const std::string& p : pages)
    if (!mIncluded.count(p)) Error(p, "page source is included nowhere (add <include file=\"" + p + "\"/>)");
  return mErrors.empty();
}

}  // namespace panelsrc
