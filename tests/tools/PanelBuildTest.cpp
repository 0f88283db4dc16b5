/*
 * Tests the panel build, which turns XML page sources and value-list tables into a uiconfig
 * description and a SysEx table, and the command-line tool that writes both. BuildPage writes a
 * one-page source folder, loads it with PanelSources and calls panelbuild::Build only when loading
 * succeeded, so every test sees load errors and build errors through one message string. The tests
 * check the lists read from the device tables and the unrolled control tree. They also check the
 * sharing of SysEx entries between identical messages, the file-and-line errors for refused
 * sources, and that the tool writes nothing when a source is bad.
 */
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "PanelBuild.h"
#include "PanelSource.h"
#include "TempDir.h"
#include "ToolTestSupport.h"

namespace {

namespace fs = std::filesystem;
using panelbuild::Message;
using panelbuild::ValueList;
using testsupport::TempDir;
using tooltest::Quote;
using tooltest::WriteFile;

// RAVAZED_SOURCE_DIR must be defined for the test target; the device tables are read from the
// checked-in resources, so the list counts below follow those files.
const fs::path kDevice = fs::path(RAVAZED_SOURCE_DIR) / "resources" / "device";

// Joins every message on its own line, so a test can search the whole text for one expected error
// with find().
std::string Text(const std::vector<Message>& messages) {
  std::string all;
  for (const Message& m : messages) all += m.ToString() + "\n";
  return all;
}

// Small lists for the menus of the tests.
std::vector<ValueList> TestLists() {
  // The names are the ones the test pages give in valueList; threeTexts fits a menu with
  // valueBounds hi - lo = 3 and fourTexts one with hi - lo = 4.
  return {{"threeTexts", {"One", "Two", "Three"}, "t:1"}, {"fourTexts", {"A", "B", "C", "D"}, "t:2"}};
}

// Builds one page of sources; errors as "page.xml:line: text" lines.
bool BuildPage(const std::string& page, panelbuild::Result* out, std::string* errors) {
  // Each call gets a fresh folder, so no page leaks into another case.
  TempDir dir;
  // The page is reached through an include, which is why errors name page.xml and not panel.xml.
  WriteFile(dir.path() / "panel.xml", "<panel><include file=\"page.xml\"/></panel>");
  WriteFile(dir.path() / "page.xml", page);
  panelsrc::PanelSources sources;
  std::vector<Message> messages;
  // A failed load leaves the messages non-empty, and the build below is then skipped, so the
  // result stays untouched.
  if (!sources.Load(dir.path().string())) messages = sources.Errors();
  const std::vector<ValueList> lists = TestLists();
  if (messages.empty()) panelbuild::Build(sources, lists, out, &messages);
  *errors = Text(messages);
  // Success means no message at all; a warning would also count as failure here.
  return messages.empty();
}

// Reads the real device table and then a hand-made one whose bad rows must be reported while the
// good row is still returned.
TEST(PanelBuildLists, TheDeviceTablesGiveTheirListsAndBadRowsAreNamed) {
  std::vector<ValueList> lists;
  std::vector<Message> errors;
  ASSERT_TRUE(panelbuild::ReadListTable((kDevice / "value-lists.tsv").string(), "value-lists.tsv", &lists, &errors))
      << Text(errors);
  // The count and the entries checked below follow the checked-in value-lists.tsv and change with
  // it.
  ASSERT_EQ(lists.size(), 76u);
  std::map<std::string, const ValueList*> byName;
  for (const ValueList& l : lists) byName[l.name] = &l;
  ASSERT_TRUE(byName.count("keyList") && byName.count("virusModel") && byName.count("arpMode"));
  EXPECT_EQ(byName["keyList"]->texts.size(), 128u);
  EXPECT_EQ(byName["keyList"]->texts[60], "C3");
  EXPECT_EQ(byName["virusModel"]->texts.size(), 7u);
  EXPECT_EQ(byName["arpMode"]->texts[3], "Up&Down");

  // The lines are: 1 header, 2 a comment, 3 a good row, 4 empty, 5 a row whose entries column says
  // 3 but gives two texts, 6 a row with an empty text after the last separator.
  TempDir dir;
  WriteFile(dir.path() / "lists.tsv",
            "list\tentries\ttexts\n"
            "# the panel's own\n"
            "uiSize\t3\tsmall | normal | large\n"
            "\n"
            "short\t3\ta | b\n"
            "hole\t2\ta | \n");
  std::vector<ValueList> own;
  errors.clear();
  // The read reports failure yet still appends the one good row, so callers can use the partial
  // result.
  EXPECT_FALSE(panelbuild::ReadListTable((dir.path() / "lists.tsv").string(), "lists.tsv", &own, &errors));
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].texts, (std::vector<std::string>{"small", "normal", "large"}));
  const std::string e = Text(errors);
  EXPECT_NE(e.find("lists.tsv:5: list short: entries says 3, the texts are 2"), std::string::npos) << e;
  EXPECT_NE(e.find("lists.tsv:6: list hole has an empty text"), std::string::npos) << e;
}

// One page exercises repeat unrolling, multilayer part copies, menus with lists and a numbered
// menu, and a duplicate SysEx message.
TEST(PanelBuild, WritesListsTreeAndOneSysexEntryPerMessage) {
  panelbuild::Result r;
  std::string errors;
  ASSERT_TRUE(BuildPage(
                  "<page>\n"
                  "<layer name=\"root\" id=\"0\">\n"
                  "  <background imageId=\"BG_ID_MULTIMODE\" position=\"150,64\">\n"
                  "    <caption bounds=\"150,64,100,20\" text=\"MIXER\"/>\n"
                  "  </background>\n"
                  "  <repeat count=\"16\">\n"
                  "    <knobcontrol type=\"seKnob\" name=\"Volume\" paramId=\"kPartVolume+{p}\" position=\"{160+60*p},100\"\n"
                  "                 imageId=\"IKNOBROTATERCONTROL_ID3\" valueBounds=\"64,0,127\" sysex=\"72 {p} 27\"/>\n"
                  "    <knobcontrol type=\"ccKnob\" name=\"Pan\" paramId=\"kPartPan+{p}\" position=\"{160+60*p},140\"\n"
                  "                 imageId=\"IKNOBROTATERCONTROL_ID3\" valueBounds=\"64,0,127\" ccNumber=\"10\" channel=\"{p+1}\"/>\n"
                  "  </repeat>\n"
                  "  <multilayer name=\"osc\" create=\"16\">\n"
                  "    <knobcontrol type=\"seKnob\" name=\"Shape\" paramId=\"kOscillator1Shape\" position=\"10,10\"\n"
                  "                 imageId=\"IKNOBROTATERCONTROL_ID2\" valueBounds=\"0,0,127\" sysex=\"70 00 11\"\n"
                  "                 biDirectLink=\"kOscillator1Shape,kLfo1OscLinkSW\"/>\n"
                  "    <menucontrol type=\"seMenu\" name=\"Wave\" paramId=\"kOscillator1Wave\" position=\"10,60,80\"\n"
                  "                 valueBounds=\"0,0,3\" valueList=\"threeTexts\" sysex=\"70 05 13\"/>\n"
                  "    <menucontrol type=\"ccMenu\" name=\"Numbered\" paramId=\"kOscillator2Wave\" position=\"10,80,80\"\n"
                  "                 valueBounds=\"0,0,64\" valueDisplay=\"1:64\" ccNumber=\"20\"/>\n"
                  "  </multilayer>\n"
                  "  <dropMenu type=\"dropSelection\" name=\"Size\" paramId=\"kUserInterfaceSize\" bounds=\"1,2,60,14\"\n"
                  "            valueBounds=\"1,0,4\" valueList=\"fourTexts\"/>\n"
                  "  <radio name=\"Tab\" paramId=\"kMainTab\" position=\"154,4\" buttons=\"7\" imageId=\"BUTTON_TAB_TOPBAR_ID\"/>\n"
                  "  <knobcontrol type=\"seKnob\" name=\"Again\" paramId=\"kPartVolume\" position=\"0,0\"\n"
                  "               imageId=\"IKNOBROTATERCONTROL_ID3\" valueBounds=\"64,0,127\" sysex=\"72 00 27\"/>\n"
                  "</layer>\n"
                  "</page>\n",
                  &r, &errors))
      << errors;

  tinyxml2::XMLDocument doc;
  // The description's first child must be the valueLists element, ahead of any layer.
  ASSERT_EQ(doc.Parse(r.uiconfig.c_str()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* ui = doc.RootElement();
  ASSERT_STREQ(ui->Name(), "uiconfig");
  const tinyxml2::XMLElement* lists = ui->FirstChildElement();
  ASSERT_STREQ(lists->Name(), "valueLists");
  EXPECT_STREQ(lists->FirstChildElement("list")->Attribute("name"), "threeTexts");
  EXPECT_STREQ(lists->FirstChildElement("list")->FirstChildElement("value")->GetText(), "One");

  const tinyxml2::XMLElement* root = lists->NextSiblingElement("layer");
  ASSERT_NE(root, nullptr);
  const tinyxml2::XMLElement* background = root->FirstChildElement("background");
  ASSERT_NE(background, nullptr);
  // The caption is a child in the source but must not appear as a child in the output.
  EXPECT_EQ(background->FirstChildElement(), nullptr) << "captions stay out of the description";
  // The repeat is unrolled: knob of part p sends page 72, part p, number 27; all distinct.
  std::vector<const tinyxml2::XMLElement*> knobs;
  // Only direct children of root are visited, so the Shape knob inside the multilayer is not
  // counted.
  for (const tinyxml2::XMLElement* e = root->FirstChildElement("knobcontrol"); e; e = e->NextSiblingElement("knobcontrol"))
    if (std::string(e->Attribute("type")) == "seKnob") knobs.push_back(e);
  // 17 = the 16 Volume knobs unrolled from the repeat plus the single Again knob; the ccKnob Pan
  // copies are filtered out by type.
  ASSERT_EQ(knobs.size(), 17u);
  EXPECT_STREQ(knobs[15]->Attribute("paramId"), "kPartVolume+15");
  // An unrolled SysEx control loses its sysex attribute and instead carries the index of its entry
  // in the SysEx table plus changingByte.
  EXPECT_STREQ(knobs[15]->Attribute("changingByte"), "9");
  EXPECT_EQ(knobs[15]->Attribute("sysex"), nullptr);
  // Again sends 72 00 27, the same bytes as the part 0 Volume knob, so it must reuse that entry
  // rather than add one.
  EXPECT_STREQ(knobs[16]->Attribute("sysexIndex"), knobs[0]->Attribute("sysexIndex")) << "one entry per message";

  tinyxml2::XMLDocument sysex;
  ASSERT_EQ(sysex.Parse(r.sysex.c_str()), tinyxml2::XML_SUCCESS);
  std::vector<std::string> templates;
  for (const tinyxml2::XMLElement* e = sysex.RootElement()->FirstChildElement("sysex"); e;
       e = e->NextSiblingElement("sysex"))
    templates.push_back(e->FirstChildElement("values")->FirstChildElement("value")->GetText());
  // 18 entries = 16 distinct Volume messages (parts 0 to 15) + Shape + Wave; Again adds none, and
  // the CC controls have no entry.
  ASSERT_EQ(r.sysexEntries, 18);
  ASSERT_EQ(templates.size(), 18u);
  // For part 15 the template holds 0F in the place where the sysex attribute had {p}, between page
  // 72 and number 27.
  EXPECT_EQ(templates[std::stoi(knobs[15]->Attribute("sysexIndex"))], "00 20 33 01 00 72 0F 27 00");
  const tinyxml2::XMLElement* shape = root->FirstChildElement("multilayer")->FirstChildElement("knobcontrol");
  // The Shape knob sits in the multilayer, and its entry keeps the 00 written in its sysex
  // attribute.
  EXPECT_EQ(templates[std::stoi(shape->Attribute("sysexIndex"))], "00 20 33 01 00 70 00 11 00");
}

TEST(PanelBuild, RefusesWhatTheEditorWouldBuildWrongNamingFileAndLine) {
  // Each case gives a page that must fail and a substring the joined errors must contain; the
  // substring may omit the file prefix when only the reason matters.
  struct Case {
    const char* what;
    const char* page;
    const char* expected;
  };
  // Lines: the element in question is on line 2 of every page.
  const Case cases[] = {
      {"unknown element", "<page>\n<knob name=\"x\"/>\n</page>", "page.xml:2: unknown element <knob>"},
      {"unknown type",
       "<page>\n<knobcontrol type=\"seKnobb\" name=\"x\" paramId=\"kPartVolume\" position=\"0,0\"/>\n</page>",
       "page.xml:2: <knobcontrol> type \"seKnobb\" is none of"},
      {"unknown symbol",
       "<page>\n<switch name=\"x\" paramId=\"kNoSuchThing\" position=\"0,0\" valueBounds=\"0\" imageId=\"BUTTON_ONOFFSW_ID1\"/>\n</page>",
       "page.xml:2: paramId: unknown parameter symbol \"kNoSuchThing\""},
      {"symbol in other letter case",
       "<page>\n<switch name=\"x\" paramId=\"kpartvolume\" position=\"0,0\" valueBounds=\"0\" imageId=\"BUTTON_ONOFFSW_ID1\"/>\n</page>",
       "unknown parameter symbol \"kpartvolume\""},
      {"offset beyond the block",
       "<page>\n<switch name=\"x\" paramId=\"kPartVolume+16\" position=\"0,0\" valueBounds=\"0\" imageId=\"BUTTON_ONOFFSW_ID1\"/>\n</page>",
       "page.xml:2: paramId: kPartVolume + 16 leaves the 16 parameters of kPartVolume"},
      {"single parameter in part copies",
       "<page><multilayer name=\"m\" create=\"16\">\n<switch name=\"x\" paramId=\"kVirusModel\" position=\"0,0\" "
       "valueBounds=\"0\" imageId=\"BUTTON_ONOFFSW_ID1\"/>\n</multilayer></page>",
       "page.xml:2: paramId: kVirusModel + 15 in part copy 15 leaves the 1 parameter of kVirusModel"},
      {"unknown image",
       "<page>\n<switch name=\"x\" paramId=\"kVirusModel\" position=\"0,0\" valueBounds=\"0\" imageId=\"BUTTON_NONE\"/>\n</page>",
       "page.xml:2: imageId: unknown image \"BUTTON_NONE\""},
      {"unknown list",
       "<page>\n<dropMenu type=\"dropSelection\" name=\"x\" paramId=\"kVirusModel\" bounds=\"0,0,9,9\" valueBounds=\"0,0,3\" "
       "valueList=\"nope\"/>\n</page>",
       "page.xml:2: valueList: unknown list \"nope\""},
      {"menu list of the wrong length",
       "<page>\n<dropMenu type=\"dropSelection\" name=\"x\" paramId=\"kVirusModel\" bounds=\"0,0,9,9\" valueBounds=\"0,0,5\" "
       "valueList=\"fourTexts\"/>\n</page>",
       "page.xml:2: valueList fourTexts has 4 texts; the menu has hi - lo = 5 values"},
      {"SysEx menu of the wrong length, not numbered",
       "<page><multilayer name=\"m\" create=\"16\">\n<menucontrol type=\"seMenu\" name=\"x\" paramId=\"kOsc1Mode\" "
       "position=\"0,0,50\" valueBounds=\"0,0,4\" valueList=\"threeTexts\" sysex=\"70 00 01\"/>\n</multilayer></page>",
       "page.xml:2: valueList threeTexts has 3 texts"},
      {"SysEx byte above 7F",
       "<page><multilayer name=\"m\" create=\"16\">\n<knobcontrol type=\"seKnob\" name=\"x\" paramId=\"kPartVolume\" "
       "position=\"0,0\" imageId=\"IKNOBROTATERCONTROL_ID2\" valueBounds=\"0,0,127\" sysex=\"70 00 80\"/>\n</multilayer></page>",
       "page.xml:2: sysex=\"70 00 80\": byte 80 is above 7F"},
      {"SysEx part byte outside part copies",
       "<page>\n<knobcontrol type=\"seKnob\" name=\"x\" paramId=\"kPartVolume\" position=\"0,0\" "
       "imageId=\"IKNOBROTATERCONTROL_ID2\" valueBounds=\"0,0,127\" sysex=\"72 10 27\"/>\n</page>",
       "page.xml:2: sysex=\"72 10 27\": part byte 10 outside part copies names no part"},
      {"SysEx index written by hand",
       "<page>\n<knobcontrol type=\"seKnob\" name=\"x\" paramId=\"kPartVolume\" position=\"0,0\" "
       "imageId=\"IKNOBROTATERCONTROL_ID2\" valueBounds=\"0,0,127\" sysexIndex=\"3\" changingByte=\"9\"/>\n</page>",
       "page.xml:2: sysexIndex, sysexIndexTI and changingByte are written by the build"},
      {"CC control outside part copies without channel",
       "<page>\n<knobcontrol type=\"ccKnob\" name=\"x\" paramId=\"kGlobalTempo\" position=\"0,0\" ccNumber=\"7\" "
       "imageId=\"IKNOBROTATERCONTROL_ID2\" valueBounds=\"0,0,127\"/>\n</page>",
       "page.xml:2: a ccKnob outside part copies needs channel 1 to 16 (got none)"},
      {"CC control with channel 17",
       "<page>\n<buttoncontrol type=\"ccButton\" name=\"x\" paramId=\"kOverrideTempo\" position=\"0,0\" ccNumber=\"7\" "
       "channel=\"17\" imageId=\"BUTTON_ONOFFSW_ID1\" valueBounds=\"0,0,127\"/>\n</page>",
       "page.xml:2: channel=\"17\" is not a whole number from 0 to 16"},
      {"top-level link",
       "<page>\n<knobcontrol type=\"seKnob\" name=\"x\" paramId=\"kPartVolume\" position=\"0,0\" "
       "imageId=\"IKNOBROTATERCONTROL_ID2\" valueBounds=\"0,0,127\" sysex=\"72 00 27\" "
       "biDirectLink=\"kPartPan,kLfo1OscLinkSW\"/>\n</page>",
       "page.xml:2: biDirectLink outside a multilayer"},
      {"looked-up layer name twice",
       "<page><layer name=\"root\"/>\n<layer name=\"root\"/>\n</page>",
       "page.xml:2: layer \"root\" is built 2 times (page.xml:1, page.xml:2)"},
      {"looked-up layer inside part copies",
       "<page><multilayer name=\"m\" create=\"16\">\n<layer name=\"secoutc\"/>\n</multilayer></page>",
       "page.xml:2 (in 16 part copies): layer \"secoutc\" is built 16 times"},
      {"unknown attribute",
       "<page>\n<layer name=\"x\" hidden=\"true\"/>\n</page>", "page.xml:2: <layer> has no attribute hidden"},
      {"radio strip of one button",
       "<page>\n<radio name=\"x\" paramId=\"kMainTab\" position=\"0,0\" buttons=\"1\" imageId=\"BUTTON_TAB_TOPBAR_ID\"/>\n</page>",
       "page.xml:2: buttons=\"1\" is not a whole number from 2 to 128"},
      {"short position",
       "<page>\n<switch name=\"x\" paramId=\"kVirusModel\" position=\"4\" valueBounds=\"0\" imageId=\"BUTTON_ONOFFSW_ID1\"/>\n</page>",
       "page.xml:2: position=\"4\" is not 2 comma-separated whole numbers"},
      {"value lists written into the sources", "<page>\n<valueLists/>\n</page>",
       "page.xml:2: unknown element <valueLists>: the value lists come from the list tables"},
  };
  // Every case runs its own build, so one case's errors never show in another's text.
  for (const Case& c : cases) {
    panelbuild::Result r;
    std::string errors;
    // The case name is printed with each failure, so a broken case is named.
    EXPECT_FALSE(BuildPage(c.page, &r, &errors)) << c.what;
    EXPECT_NE(errors.find(c.expected), std::string::npos) << c.what << ":\n" << errors;
  }
}

// Runs the built tool as a process twice: once with a source folder that does not exist, once with
// a bad source.
TEST(PanelBuildTool, FailsTheBuildOnBadSourcesAndWritesListsWithoutSources) {
  TempDir dir;
  // Without page sources: the lists alone.
  auto r = tooltest::Run(std::string(PANEL_BUILD_EXE) + " --sources " + Quote(dir.path() / "none") + " --device " +
                         Quote(kDevice) + " --out " + Quote(dir.path() / "out"));
  // A missing sources folder is not an error: the tool still writes the lists and an empty SysEx
  // table.
  ASSERT_EQ(r.status, 0) << r.output;
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.LoadFile((dir.path() / "out" / "uiconfig.xml").string().c_str()), tinyxml2::XML_SUCCESS);
  int lists = 0;
  for (const tinyxml2::XMLElement* l = doc.RootElement()->FirstChildElement("valueLists")->FirstChildElement("list"); l;
       l = l->NextSiblingElement("list"))
    ++lists;
  // 77 lists in the tool's output, one more than the 76 the first test reads from value-lists.tsv,
  // so the tool's lists do not come from that table alone.
  EXPECT_EQ(lists, 77);
  ASSERT_TRUE(fs::exists(dir.path() / "out" / "sysex.xml"));

  // A bad source: the run fails, names file and line, and writes nothing.
  WriteFile(dir.path() / "src" / "panel.xml",
            "<panel>\n<dropMenu type=\"dropSelection\" name=\"Model\" paramId=\"kVirusModel\" bounds=\"0,0,9,9\"\n"
            "  valueBounds=\"3,0,5\" valueList=\"virusModel\"/>\n</panel>\n");
  // The output goes to a different folder than the first run, so the absence check below cannot
  // see the earlier files.
  r = tooltest::Run(std::string(PANEL_BUILD_EXE) + " --sources " + Quote(dir.path() / "src") + " --device " +
                    Quote(kDevice) + " --out " + Quote(dir.path() / "bad"));
  // Status 1 marks refused sources; the tool prints each message with error: after the file and
  // line.
  EXPECT_EQ(r.status, 1);
  // virusModel has 7 texts but valueBounds 3,0,5 gives hi - lo = 5, the same length rule the
  // in-process menu case checks.
  EXPECT_NE(r.output.find("panel.xml:2: error: valueList virusModel has 7 texts; the menu has hi - lo = 5 values"),
            std::string::npos)
      << r.output;
  // A failed run must leave no partial description behind.
  EXPECT_FALSE(fs::exists(dir.path() / "bad" / "uiconfig.xml"));
}

}  // namespace
