/*
 * Tests the loading of panel sources: a folder's panel.xml is read, include elements are replaced
 * in place by a page's elements, repeat elements are expanded with their counters substituted into
 * attributes, and mistakes are reported with file, line and counter values. Each test writes files
 * into a fresh TempDir, calls Load on the folder path, then checks either the nodes of Tree() with
 * their Where() and context, or phrases in the joined Errors(). Load returns false whenever errors
 * were recorded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanelSource.h"
#include "TempDir.h"
#include "ToolTestSupport.h"

namespace {

using panelsrc::Node;
using panelsrc::PanelSources;
using testsupport::TempDir;
using tooltest::WriteFile;

// Joins every error's ToString into one newline-separated text, so a single find can look for an
// expected phrase and a failing check prints all the errors.
std::string Errors(const PanelSources& s) {
  std::string all;
  for (const auto& m : s.Errors()) all += m.ToString() + "\n";
  return all;
}

// A folder without panel.xml is not an error: Load succeeds, Present is false and the tree stays
// empty.
TEST(PanelSource, AFolderWithoutPanelXmlHoldsNoSources) {
  TempDir dir;
  PanelSources s;
  EXPECT_TRUE(s.Load(dir.path().string()));
  EXPECT_FALSE(s.Present());
  EXPECT_TRUE(s.Tree().empty());
}

// The page's own element is dropped and its two layers take the include's place, so root has three
// children in source order, each keeping its own file and line.
TEST(PanelSource, IncludesPutPagesInPlaceAndKeepTheirFilesAndLines) {
  TempDir dir;
  WriteFile(dir.path() / "panel.xml",
            "<panel>\n"
            "  <layer name=\"root\">\n"
            "    <include file=\"tab0.xml\"/>\n"
            "    <layer name=\"after\"/>\n"
            "  </layer>\n"
            "</panel>\n");
  WriteFile(dir.path() / "tab0.xml",
            "<page>\n"
            "  <!-- the mixer -->\n"
            "  <layer name=\"mixer\" id=\"0\"/>\n"
            "  <layer name=\"settings\" id=\"1\"/>\n"
            "</page>\n");
  PanelSources s;
  ASSERT_TRUE(s.Load(dir.path().string())) << Errors(s);
  ASSERT_EQ(s.Tree().size(), 1u);
  const Node& root = s.Tree()[0];
  ASSERT_EQ(root.children.size(), 3u);
  EXPECT_EQ(*root.children[0].Get("name"), "mixer");
  EXPECT_EQ(root.children[0].Where(), "tab0.xml:3");
  EXPECT_EQ(*root.children[1].Get("name"), "settings");
  EXPECT_EQ(*root.children[2].Get("name"), "after");
  EXPECT_EQ(root.children[2].Where(), "panel.xml:4");
}

// The first repeat names no var and is referred to as p; the nested pair makes 2 * 3 = 6 captions
// after the 16 knobs.
TEST(PanelSource, RepeatSubstitutesItsCounterDecimalAndInSysexHexadecimal) {
  TempDir dir;
  WriteFile(dir.path() / "panel.xml",
            "<panel>\n"
            "  <repeat count=\"16\">\n"
            "    <knobcontrol name=\"Part {p+1}\" paramId=\"kPartVolume+{p}\" position=\"{160+60*p},300\"\n"
            "                 channel=\"{p+1}\" sysex=\"72 {p} 27\"/>\n"
            "  </repeat>\n"
            "  <repeat count=\"2\" var=\"r\"><repeat count=\"3\" var=\"c\">\n"
            "    <caption image=\"BG_ID_PLAIN\" bounds=\"{c*10},{r*100+(c+1)*2},5,5\"/>\n"
            "  </repeat></repeat>\n"
            "</panel>\n");
  PanelSources s;
  ASSERT_TRUE(s.Load(dir.path().string())) << Errors(s);
  ASSERT_EQ(s.Tree().size(), 16u + 6u);
  // Index 15 is the last knob, p=15: {p+1} gives 16, {160+60*p} gives 1060, and inside sysex {p}
  // is written as the hex byte 0F.
  const Node& last = s.Tree()[15];
  EXPECT_EQ(*last.Get("name"), "Part 16");
  EXPECT_EQ(*last.Get("paramId"), "kPartVolume+15");
  EXPECT_EQ(*last.Get("position"), "1060,300");
  EXPECT_EQ(*last.Get("channel"), "16");
  EXPECT_EQ(*last.Get("sysex"), "72 0F 27");
  EXPECT_EQ(last.Where(), "panel.xml:3 (p=15)");
  // Index 21 is the sixth caption, r=1 and c=2: c*10 = 20 and r*100+(c+1)*2 = 100+6 = 106.
  EXPECT_EQ(*s.Tree()[16 + 5].Get("bounds"), "20,106,5,5");
  EXPECT_EQ(s.Tree()[16 + 5].context, "r=1, c=2");
}

TEST(PanelSource, MistakesAreNamedWithFileAndLine) {
  struct Case {
    const char* what;
    const char* panel;
    const char* expected;  // in the error text
  };
  const Case cases[] = {
      {"counter outside a repeat", "<panel>\n<layer name=\"a{p}\"/>\n</panel>", "panel.xml:2: name: {p}: unknown name \"p\""},
      {"unclosed brace", "<panel>\n<repeat count=\"2\">\n<layer name=\"a{p\"/>\n</repeat>\n</panel>",
       "panel.xml:3 (p=0): name: \"{\" without \"}\""},
      {"division by zero", "<panel><repeat count=\"2\">\n<layer name=\"{1/p}\"/></repeat></panel>", "division by zero"},
      {"repeat without count", "<panel>\n\n<repeat><layer name=\"x\"/></repeat></panel>", "panel.xml:3: <repeat> needs a count"},
      {"repeat counter reused", "<panel><repeat count=\"2\"><repeat count=\"2\"/></repeat></panel>", "already the counter"},
      {"sysex value beyond a byte", "<panel><repeat count=\"2\"><knobcontrol sysex=\"72 {p*300} 01\"/></repeat></panel>",
       "not a byte"},
      {"include of another folder", "<panel>\n<include file=\"../x.xml\"/></panel>", "panel.xml:2: <include> names"},
      {"include of a missing page", "<panel><include file=\"none.xml\"/></panel>", "none.xml: page source not found"},
      {"wrong root", "<page/>", "panel.xml:1: the root element must be <panel>"},
      {"broken XML", "<panel>\n<layer>\n</panel>", "panel.xml:"},
      {"stray text", "<panel>\nhello\n</panel>", "stray text"},
  };
  // Arithmetic past what a number holds, and nesting past what the stack is for. 2^29 * 2^29 * 16
  // * -2 is the smallest long: dividing it by -1 traps the processor.
  const std::string smallest = "536870912*536870912*16*-2";
  // 100000 brackets (or signs) go far past the 64 levels the evaluator allows, which the expected
  // message checks.
  const std::string deepBrackets = std::string(100000, '(') + "1" + std::string(100000, ')');
  const std::string manySigns = std::string(100000, '-') + "1";
  const std::string arithmetic[][2] = {
      {"1000000000*1000000000*1000000000", "the result of \"*\" is too large"},
      {"999999999*999999999*9+999999999*999999999", "the result of \"+\" is too large"},
      {"-999999999*999999999*9-999999999*999999999", "the result of \"-\" is too large"},
      {smallest + "/-1", "the result of \"/\" is too large"},
      {smallest + "%-1", "the result of \"%\" is too large"},
      {"-(" + smallest + ")", "the result of \"-\" is too large"},
      {deepBrackets, "nested deeper than 64 levels"},
      {manySigns, "nested deeper than 64 levels"},
  };
  std::vector<std::pair<std::string, std::string>> more;
  for (const auto& a : arithmetic)
    more.emplace_back("<panel>\n<layer name=\"{" + a[0] + "}\"/>\n</panel>", "panel.xml:2: name: {");
  for (size_t i = 0; i < more.size(); ++i) {
    TempDir dir;
    WriteFile(dir.path() / "panel.xml", more[i].first);
    PanelSources s;
    EXPECT_FALSE(s.Load(dir.path().string())) << arithmetic[i][0].substr(0, 60);
    EXPECT_NE(Errors(s).find(more[i].second), std::string::npos) << Errors(s).substr(0, 300);
    EXPECT_NE(Errors(s).find(arithmetic[i][1]), std::string::npos) << Errors(s).substr(0, 300);
  }
  // Dividing the smallest value by 2 gives -2^62, which must evaluate; only results that do not
  // fit are refused. EvalExpression takes an empty set of names here.
  long v = 0;
  std::string e;
  EXPECT_TRUE(panelsrc::EvalExpression(smallest + "/2", {}, &v, &e)) << e;
  EXPECT_EQ(v, -4611686018427387904L) << "the extreme values themselves are numbers";
  // Each malformed panel must make Load fail and mention its expected phrase somewhere in the
  // errors.
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir.path() / "panel.xml", c.panel);
    PanelSources s;
    EXPECT_FALSE(s.Load(dir.path().string())) << c.what;
    EXPECT_NE(Errors(s).find(c.expected), std::string::npos) << c.what << ":\n" << Errors(s);
  }
}

// Nesting is counted through the includes, and nested repeats that would make a flood of elements
// stop at a bound instead of filling the memory.
TEST(PanelSource, DeepNestingAndRepeatFloodsAreRefusedWithTheirPlace) {
  {
    // 60 layers around the include plus 60 inside the page, under panel, go past 100 levels; the
    // error names the page's line, showing depth is carried through the include.
    TempDir dir;
    std::string open, close;
    for (int i = 0; i < 60; ++i) {
      open += "<layer>";
      close += "</layer>";
    }
    WriteFile(dir.path() / "panel.xml", "<panel>" + open + "<include file=\"deep.xml\"/>" + close + "</panel>");
    WriteFile(dir.path() / "deep.xml", "<page>\n" + open + close + "</page>");
    PanelSources s;
    EXPECT_FALSE(s.Load(dir.path().string()));
    EXPECT_NE(Errors(s).find("deep.xml:2: elements are nested deeper than 100 levels (includes counted)"),
              std::string::npos)
        << Errors(s);
  }
  {
    // 1024^3 elements would be made; the bound is hit at a=0, b=195, c=320, since 195 * 1024 + 320
    // = 200000 elements came before.
    TempDir dir;
    WriteFile(dir.path() / "panel.xml",
              "<panel>\n<repeat count=\"1024\" var=\"a\"><repeat count=\"1024\" var=\"b\">\n"
              "<repeat count=\"1024\" var=\"c\"><layer name=\"{a}\"/></repeat></repeat></repeat>\n</panel>");
    PanelSources s;
    EXPECT_FALSE(s.Load(dir.path().string()));
    const std::string e = Errors(s);
    EXPECT_NE(e.find("panel.xml:3 (a=0, b=195, c=320): the repeats make more than 200000 elements"), std::string::npos)
        << e;
    // Expansion must stop at the first overflow instead of reporting every further element.
    EXPECT_EQ(s.Errors().size(), 1u) << "said once";
  }
}

// A page included twice and a page included nowhere are both errors; the first is placed at the
// second include's line, the orphan only by file name.
TEST(PanelSource, EveryPageBelongsToThePanelOnce) {
  TempDir dir;
  WriteFile(dir.path() / "panel.xml",
            "<panel>\n<include file=\"a.xml\"/>\n<include file=\"a.xml\"/>\n</panel>");
  WriteFile(dir.path() / "a.xml", "<page/>");
  WriteFile(dir.path() / "orphan.xml", "<page/>");
  PanelSources s;
  EXPECT_FALSE(s.Load(dir.path().string()));
  const std::string e = Errors(s);
  EXPECT_NE(e.find("panel.xml:3: page \"a.xml\" is included a second time"), std::string::npos) << e;
  EXPECT_NE(e.find("orphan.xml: page source is included nowhere"), std::string::npos) << e;
}

}  // namespace
