#pragma once
// The panel's page sources (resources/panel/*.xml) as the build tools see them: the main file
// panel.xml with every <include> replaced by the content of the page it names, and every <repeat>
// unrolled with its counter substituted. Each element keeps the file and line it came from, so
// that a tool can name them in its messages.
//
// Build-only forms handled here:
//   <include file="page.xml"/>      the children of that file's <page> root, in place. Every other
//                                   *.xml of the folder must be included exactly once.
//   <repeat count="16" var="p">     its children count times, with {expr} in attribute values
//                                   replaced by the value of expr for var = 0, 1, ... (var defaults
//                                   to p). expr is integer arithmetic: numbers, the counters of the
//                                   enclosing repeats, + - * / % and parentheses. In a sysex
//                                   attribute the value is written as two hexadecimal digits,
//                                   elsewhere in decimal.
//   let-NAME="a|b|c" on a repeat    a text per copy, in order (count of them): {NAME} in attribute
//                                   values of the copy becomes that text.
#include <map>
#include <string>
#include <vector>

namespace panelsrc {

struct Attr {
  std::string name;
  std::string value;
};

struct Node {
  std::string name;
  std::vector<Attr> attrs;  // in document order, substituted
  std::vector<Node> children;
  std::string file;         // file name within the source folder
  int line = 0;
  std::string context;      // the repeat counters that made this copy, e.g. "p=3", or empty

  // The attribute's value, or null when the element has none.
  const std::string* Get(const std::string& attr) const;
  std::string GetOr(const std::string& attr, const std::string& fallback) const;
  // "file:line" followed by " (p=3)" for a repeated copy.
  std::string Where() const;
};

struct Message {
  std::string where;
  std::string text;
  std::string ToString() const { return where.empty() ? text : where + ": " + text; }
};

// Evaluates an integer expression over the named values; false with a reason on a syntax error, an
// unknown name, a division by zero, a result a long cannot hold, or parentheses and signs nested
// deeper than 64 levels.
bool EvalExpression(const std::string& expr, const std::map<std::string, long>& vars, long* value,
                    std::string* error);

// The text without the blanks (spaces, tabs, carriage returns) around it.
std::string Trim(const std::string& s);
// A whole decimal number within +-1,000,000, blanks around it allowed.
bool ParseInt(const std::string& text, long* value);

class PanelSources {
 public:
  // Reads folder/panel.xml and what it includes. A folder without panel.xml holds no sources: that
  // is no error (Present() is false then). Problems are collected in Errors(); Load returns false
  // when there is one. Elements nested deeper than 100 levels (includes counted) and repeats that
  // would make more than 200,000 elements in all are problems too.
  bool Load(const std::string& folder);

  bool Present() const { return mPresent; }
  // The elements under the <panel> root, in document order.
  const std::vector<Node>& Tree() const { return mTree; }
  // The same, for the passes that rewrite build-only elements (BindSounds).
  std::vector<Node>* MutableTree() { return &mTree; }
  const std::vector<Message>& Errors() const { return mErrors; }
  // The source files read, the main file first (names within the folder).
  const std::vector<std::string>& Files() const { return mFiles; }

 private:
  struct Loaded;
  // level: where the file's elements go in the whole panel (0 for panel.xml).
  bool ReadFile(const std::string& name, const char* root, int level, Node* out);
  void Expand(const Node& in, const std::map<std::string, long>& vars,
              const std::map<std::string, std::string>& texts, const std::string& context, std::vector<Node>* out,
              int depth);
  void Error(const std::string& where, const std::string& text) { mErrors.push_back({where, text}); }

  std::string mFolder;
  bool mPresent = false;
  std::vector<Node> mTree;
  std::vector<Message> mErrors;
  std::vector<std::string> mFiles;
  std::map<std::string, int> mIncluded;  // page file -> times included
  size_t mExpandedElements = 0;          // elements the expansion has made so far
  bool mTooManyElements = false;         // it went past the bound: the expansion stops
};

}  // namespace panelsrc
