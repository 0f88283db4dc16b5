// The panel description's interpreter, its attribute parsers, and the whole start-up from encrypted
// descriptions into a plug-in with the editor's parameters.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include "ICustomRadioButtonsControl.h"
#include "PanelTestSupport.h"
#include "ScopedEnv.h"

using paneltest::CountContaining;
using paneltest::PanelFixture;

namespace {

int S(const char* symbol) { return FindParamSymbolRow(symbol)->index; }

// Three SysEx templates, loaded by readSysexValues; a control's sysexIndex selects one of them by
// position (0, 1 or 2), and the sysex lookup keys tested below differ with the template chosen.
const char* kSysEx =
    "<sysexlist>"
    "<sysex><values><value>00 20 33 01 00 70 00 05 00</value></values></sysex>"
    "<sysex><values><value>00 20 33 01 00 71 00 20 00</value></values></sysex>"
    "<sysex><values><value>00 20 33 01 00 72 00 30 00</value></values></sysex>"
    "</sysexlist>";

// Registers symbols and images and interprets body as the content of a panel description.
void Build(PanelFixture& f, const std::string& body) {
  // Images and parameters are registered before parsing so imageId and paramId attributes resolve,
  // and readReasources runs before the interpreter so valueLists are known when a control names
  // one; some tests call Build twice on one fixture, which repeats the registration.
  f.manager->initImages(f.gui, "");
  f.manager->initParams();
  tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  // The body is wrapped in a uiconfig root; a failed ASSERT here returns from Build only, so the
  // calling test carries on.
  ASSERT_EQ(doc.Parse(("<uiconfig>" + body + "</uiconfig>").c_str()), tinyxml2::XML_SUCCESS);
  f.manager->readReasources(&doc);
  // Interpretation starts at the wrapper's first child with no parent layer and part -1, so body
  // elements act as top-level elements outside part copies.
  f.manager->processXMLElement(doc.FirstChildElement("uiconfig")->FirstChild(), nullptr, -1, "text");
}

// An action alone does not count: the parameter is bound only when its action holds at least one
// control, and a missing action reads as unbound.
bool Bound(PanelFixture& f, int index) { return f.Action(index) && !f.Action(index)->mControls.empty(); }

}  // namespace

// ---- Parsers ----

TEST(DescriptionParsers, TokenizeAndNumberLists) {
  // Tokenize appends to the vector, so the earlier "kept" stays, and the empty pieces between
  // consecutive commas are dropped.
  std::vector<std::string> tokens = {"kept"};
  UIConfigManager::Tokenize(",,1,,2,,", tokens, ",");
  EXPECT_EQ(tokens, (std::vector<std::string>{"kept", "1", "2"}));

  // Slots the text does not reach keep their old value, so only the first two of the four 7s are
  // replaced.
  int values[4] = {7, 7, 7, 7};
  EXPECT_EQ(UIConfigManager::getCSValues("10, 20", values, 4), 2);
  EXPECT_EQ(std::vector<int>(values, values + 4), (std::vector<int>{10, 20, 7, 7}));
  // Five pieces into four slots: "x" is no number, so slot 1 keeps its 20 while 3 and 4 still land
  // in slots 2 and 3; the fifth number has no slot, and the return value 3 counts only the numbers
  // stored.
  EXPECT_EQ(UIConfigManager::getCSValues("1,x,3,4,5", values, 4), 3);
  EXPECT_EQ(std::vector<int>(values, values + 4), (std::vector<int>{1, 20, 3, 4}));

  // Only exactly two numbers joined by a colon give a range; a single number, three pieces,
  // letters or empty text set both ends to -1, and negative ends are kept.
  struct Case {
    const char* text;
    int from, to;
  } cases[] = {{"0:127", 0, 127}, {"5", -1, -1}, {"1:2:3", -1, -1}, {"a:b", -1, -1}, {"", -1, -1}, {"-3:4", -3, 4}};
  for (const Case& c : cases) {
    int from = 9, to = 9;
    UIConfigManager::valueDisplay(c.text, &from, &to);
    EXPECT_EQ(from, c.from) << c.text;
    EXPECT_EQ(to, c.to) << c.text;
  }
}

TEST(DescriptionParsers, LinksAddThePartOnlyInsidePartCopies) {
  PanelFixture f;
  f.manager->initParams();
  // A link holds two parameter indices and a third number; inside a part copy the part is added to
  // both indices.
  const int reso = S("kFilter2Reso"), adj = S("kFilter1n2AdjLink");
  struct Case {
    const char* text;
    int part;
    std::vector<int> link;
  } cases[] = {
      {"kFilter2Reso,kFilter1n2AdjLink", -1, {reso, adj, -1}},
      {"kFilter2Reso,kFilter1n2AdjLink", 3, {reso + 3, adj + 3, -1}},
      {"kFilter2Reso,kFilter1n2AdjLink,5", 0, {reso, adj, 5}},
      {"kFilter2Reso,kFilter1n2AdjLink,5,6", 0, {reso, adj, -1}},
      {"kFilter2Reso", 0, {-1, -1, -1}},
      {"", 0, {-1, -1, -1}},
      {"kFilter2Reso,kNoSuchSwitch", 2, {-1, -1, -1}},
  };
  // Case by case: with part -1 the indices stay as they are, and with part 3 both move up by 3; a
  // third number is stored as given; four pieces, one piece or empty text give all -1; and one
  // unknown symbol voids the whole link even though the first symbol is known.
  for (const Case& c : cases) {
    int link[3] = {9, 9, 9};
    f.manager->getBiDirectLinkValues(c.text, link, c.part);
    EXPECT_EQ(std::vector<int>(link, link + 3), c.link) << c.text << " part " << c.part;
  }
}

// ---- Elements ----

TEST(Interpreter, ParameterIndexRule) {
  PanelFixture f;
  testsupport::LogCapture log;
  // Elements b to e sit in four part copies, so each is interpreted four times; that is why each
  // failure below is counted 4 times.
  Build(f,
        "<autooff name=\"a\" paramId=\"kPartVolume\"/>"
        "<multilayer name=\"M\" create=\"4\">"
        "  <autooff name=\"b\" paramId=\"kPartVolume\"/>"
        "  <autooff name=\"c\" paramId=\"kPartVolume+2\"/>"
        "  <autooff name=\"d\" paramId=\"kNoSuchSymbol\"/>"
        "  <autooff name=\"e\" paramId=\"kOscillator3Volume+x\"/>"
        "</multilayer>"
        "<autooff name=\"f\" paramId=\"kPartPan+\"/>");
  const int volume = S("kPartVolume");
  EXPECT_TRUE(Bound(f, volume)) << "16 outside part copies";
  // Inside a copy the copy index is added to the symbol's index: copy 3 binds kPartVolume + 3.
  EXPECT_TRUE(Bound(f, volume + 3)) << "19 in copy 3";
  // An offset after + adds to the copy index: "kPartVolume+2" in copy 3 binds kPartVolume + 2 + 3.
  EXPECT_TRUE(Bound(f, volume + 2 + 3)) << "21 in copy 3 with +2";
  EXPECT_TRUE(Bound(f, S("kPartPan"))) << "a trailing + is the symbol alone";
  // An unknown symbol binds nothing (not part - 1), nor does a piece after + that is no number.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Bound(f, i)) << i;
  // "kOscillator3Volume+x" fails in each of the four copies, so no copy binds a control.
  for (int part = 0; part < 4; ++part) EXPECT_FALSE(Bound(f, S("kOscillator3Volume") + part)) << part;
  // d (unknown symbol) and e (offset that is no number) each fail once per copy, 4 copies giving 4
  // log lines of each kind.
  EXPECT_EQ(log.Count("parameter symbol is not registered; nothing is bound"), 4);
  EXPECT_EQ(log.Count("is not a number; nothing is bound"), 4);
  EXPECT_EQ(CountContaining(f.Log(), "CONFIG READER: parameter kNoSuchSymbol NOT FOUND!"), 4);
}

TEST(Interpreter, LayersAndPartCopies) {
  PanelFixture f;
  // All eleven element names build a plain layer: each becomes a sublayer of the enclosing layer,
  // in document order, with its own id.
  const char* synonyms[] = {"layer",           "fxlayer",        "multifxlayer",    "envelopelayer",
                            "oscillator1layer", "oscillator2layer", "osccommonlayer", "virusmodellayer",
                            "rvblayer",        "modlayer",       "banklayer"};
  std::string body = "<layer name=\"root\" id=\"3\" overlay=\"true\">";
  for (int i = 0; i < 11; ++i)
    body += std::string("<") + synonyms[i] + " name=\"L" + std::to_string(i) + "\" id=\"" + std::to_string(10 + i) +
            "\"/>";
  body += "<multilayer name=\"M\" create=\"3\" id=\"77\">"
          "  <layer name=\"inner\"><autooff name=\"x\" paramId=\"kPartVolume\"/></layer>"
          "  <multilayer name=\"N\" create=\"2\"><autooff name=\"y\" paramId=\"kPartPan\"/></multilayer>"
          "</multilayer></layer>"
          "<layer name=\"loud\" overlay=\"TRUE\"/><layer id=\"4\"/><multilayer name=\"none\" create=\"0\"/>";
  testsupport::LogCapture log;
  Build(f, body);

  ControlLayer* root = f.manager->layer("root");
  ASSERT_NE(root, nullptr);
  // Only top-level layers enter the GUI's list: root, loud and the unnamed one; nested layers and
  // copies are sublayers.
  ASSERT_EQ(f.gui->mLayers.size(), 3u);
  EXPECT_EQ(f.gui->mLayers[0], root);
  EXPECT_EQ(root->GetId(), 3);
  EXPECT_TRUE(root->mIgnoreHidden);
  EXPECT_FALSE(f.manager->layer("loud")->mIgnoreHidden) << "only an exact \"true\" counts";
  EXPECT_EQ(f.manager->layer("")->GetId(), 4);
  EXPECT_TRUE(log.Contains("a layer without a name"));
  // 11 synonym layers plus the 3 copies of M. M itself is no layer: its copies are named M0 to M2,
  // and each takes its copy index as id, ignoring id="77".
  ASSERT_EQ(root->mSubLayers.size(), 14u);
  for (int i = 0; i < 11; ++i) {
    ControlLayer* l = f.manager->layer("L" + std::to_string(i));
    ASSERT_NE(l, nullptr) << synonyms[i];
    EXPECT_EQ(l->GetId(), 10 + i);
    EXPECT_EQ(root->mSubLayers[size_t(i)], l);
  }
  for (int i = 0; i < 3; ++i) {
    ControlLayer* copy = f.manager->layer("M" + std::to_string(i));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetId(), i);
    EXPECT_EQ(root->mSubLayers[size_t(11 + i)], copy);
    // Each copy interprets its children with the copy index as part, so copy i binds kPartVolume +
    // i.
    EXPECT_TRUE(Bound(f, S("kPartVolume") + i)) << "copy " << i << " builds with part " << i;
  }
  // Nested copies take the inner index; the map keeps the most recent layer of a name.
  EXPECT_TRUE(Bound(f, S("kPartPan")));
  EXPECT_TRUE(Bound(f, S("kPartPan") + 1));
  EXPECT_FALSE(Bound(f, S("kPartPan") + 2));
  // N is nested in each of M's three copies, with two copies of its own that use their own index 0
  // or 1; kPartPan + 1 therefore gets one control from each M copy, 3 in all, and kPartPan + 2
  // gets none.
  EXPECT_EQ(f.Action(S("kPartPan") + 1)->mControls.size(), 3u);
  // "inner" is built once per M copy; the name map keeps the last one built, which is M2's first
  // sublayer.
  EXPECT_EQ(f.manager->layer("inner"), f.manager->layer("M2")->mSubLayers[0]);
  EXPECT_EQ(f.manager->layer("M"), nullptr);
  EXPECT_EQ(f.manager->layer("none0"), nullptr);
}

TEST(Interpreter, ControlElementsAndTheirTypes) {
  PanelFixture f;
  // The SysEx templates must be loaded before Build so that sysexIndex attributes resolve.
  f.WriteDescriptions("", kSysEx);
  f.manager->readSysexValues();
  testsupport::LogCapture log;
  // The element name does not choose the control: a knobcontrol with type ccButton becomes a CC
  // button, and a buttoncontrol with type seKnob becomes a continuous SysEx control.
  Build(f,
        "<valueLists><list name=\"three\"><value>a</value><value>b</value><value>c</value></list></valueLists>"
        "<layer name=\"L\">"
        "<knobcontrol type=\"ccButton\" paramId=\"kOscillatorsSync\" channel=\"2\" ccNumber=\"30\" position=\"1,2\""
        "  valueBounds=\"0,0,127\" imageId=\"BUTTON_ONOFFSW_ID1\"/>"
        "<buttoncontrol type=\"seKnob\" paramId=\"kFilter1Reso\" position=\"3,4\" valueBounds=\"0,0,127\""
        "  sysexIndex=\"1\" changingByte=\"9\" biDirectLink=\"kFilter2Reso,kFilter1n2AdjLink\""
        "  imageId=\"IKNOBROTATERCONTROL_ID2\"/>"
        "<menucontrol type=\"seMenu\" paramId=\"kOsc1Mode\" position=\"5,6,70\" valueBounds=\"0,0,3\""
        "  valueList=\"three\" sysexIndex=\"2\" changingByte=\"9\"/>"
        "<slidercontrol type=\"ccMenu\" paramId=\"kLfo1Shape\" channel=\"1\" ccNumber=\"40\" position=\"7,8,60\""
        "  valueBounds=\"0,0,4\" valueDisplay=\"1:4\"/>"
        "<knobcontrol type=\"ccSliderHor\" paramId=\"kPartPan\" channel=\"3\" ccNumber=\"10\" position=\"9,10\""
        "  length=\"50\" valueBounds=\"64,0,127\" imageId=\"SLIDER_VAAKA\"/>"
        "<knobcontrol type=\"seSliderVer\" paramId=\"kPartVolume\" position=\"11,12\" length=\"60\""
        "  valueBounds=\"100,0,127\" sysexIndex=\"0\" changingByte=\"9\" imageId=\"SLIDER_PYSTY\"/>"
        "<knobcontrol type=\"seButton\" paramId=\"kVocMode\" position=\"13,14\" valueBounds=\"1\" sysexIndex=\"0\""
        "  changingByte=\"9\" imageId=\"BUTTON_LINKSW_ID\"/>"
        "<knobcontrol type=\"noSuchType\" paramId=\"kPunchIntensity\" position=\"1,1\"/>"
        "<multiFx type=\"Knob\" paramId=\"kMultiDelayTime\" position=\"15,16\" valueBounds=\"10,0,127,99\""
        "  biDirectLink=\"kNoSuchA,kNoSuchB\" imageId=\"IKNOBROTATERCONTROL_ID3\"/>"
        "<multiFx type=\"Menu\" paramId=\"kMultiReverbType\" position=\"17,18,40,13\" valueBounds=\"0,0,3\""
        "  valueList=\"three\" visible=\"1\"/>"
        "</layer>"
        "<radio name=\"Tab\" paramId=\"kMainTab\" position=\"19,20\" buttons=\"4\" imageId=\"BUTTON_TAB_TOPBAR_ID\"/>"
        "<switch name=\"Arp\" paramId=\"kArpOnOffSW\" position=\"21,22\" valueBounds=\"1\" imageId=\"BUTTON_ONOFFSW_ID1\"/>"
        "<display paramId=\"kControlDisplayName\" bounds=\"1,2,300,14\" displaySize=\"2\"/>"
        "<dropMenu type=\"textSelection\" name=\"Lib\" paramId=\"kControlLibrary\" bounds=\"1,2,3,4\"/>"
        "<dropMenu type=\"deviceSelection\" paramId=\"kDeviceOutSelection\" bounds=\"1,2,3,4\" inputDev=\"0\"/>"
        "<dropMenu type=\"nameSelection\" name=\"Name\" paramId=\"kPatchRename\" bounds=\"1,2,3,4\" nameLen=\"10\"/>"
        "<dropMenu type=\"dropSelection\" name=\"Type\" paramId=\"kMultiDelayType\" bounds=\"1,2,3,4\""
        "  valueBounds=\"0,0,3\" valueList=\"three\"/>"
        "<background imageId=\"IKNOBROTATERCONTROL_ID2\" position=\"30,40\"/>"
        "<autooff name=\"Go\" paramId=\"kRandomize+1\" position=\"1,1\"/>");
  UIConfigManager& m = *f.manager;
  ControlLayer* l = m.layer("L");
  ASSERT_NE(l, nullptr);
  // Seven MIDI controls and the two multiFx controls; the element with type noSuchType adds
  // nothing.
  EXPECT_EQ(l->mControls.size(), 9u);

  struct Case {
    const char* symbol;
    int action;
  } cases[] = {
      {"kOscillatorsSync", kCCButton}, {"kFilter1Reso", kSysExContinuous}, {"kOsc1Mode", kSysExMenu},
      {"kLfo1Shape", kCCMenu},         {"kPartPan", kCCContinuous},         {"kPartVolume", kSysExContinuous},
      {"kVocMode", kSysExButton},      {"kMainTab", kNoMidi},               {"kArpOnOffSW", kNoMidi},
      {"kControlDisplayName", kNoMidi}, {"kControlLibrary", kNoMidi},       {"kDeviceOutSelection", kNoMidi},
      {"kPatchRename", kNoMidi},       {"kMultiDelayType", kNoMidi},
  };
  for (const Case& c : cases) {
    ASSERT_NE(f.Action(S(c.symbol)), nullptr) << c.symbol;
    EXPECT_EQ(f.Action(S(c.symbol))->mActionType, c.action) << c.symbol;
  }
  // Where device messages find them.
  EXPECT_EQ(m.mCCButtonTable.lookup(2, 30), f.Action(S("kOscillatorsSync"))->mControls[0]);
  EXPECT_EQ(m.mSysexKnobTable.lookup(0, 0x71, 0x20), f.Action(S("kFilter1Reso"))->mControls[0]);
  EXPECT_EQ(m.mSysexMenuTable.lookup(0, 0x72, 0x30), f.Action(S("kOsc1Mode"))->mControls[0]);
  EXPECT_EQ(m.mCCMenuTable.lookup(1, 40), f.Action(S("kLfo1Shape"))->mControls[0]);
  EXPECT_EQ(m.mCCSliderTable.lookup(3, 10), f.Action(S("kPartPan"))->mControls[0]);
  EXPECT_EQ(m.mSysexButtonTable.lookup(0, 0x70, 5), f.Action(S("kVocMode"))->mControls[0]);
  // The multiFx controls are reachable through the delay and reverb tables even though they create
  // no action.
  EXPECT_NE(m.mDlyKnobTable.lookup(1, 114), nullptr);
  EXPECT_NE(m.mRvbMenuTable.lookup(1, 117), nullptr);
  EXPECT_NE(m.mDlyMenuTable.lookup(1, 112), nullptr);
  // A top-level link names the parameters themselves.
  EXPECT_EQ(f.Action(S("kFilter1Reso"))->mLink, (LinkInfo{S("kFilter2Reso"), S("kFilter1n2AdjLink"), -1}));
  EXPECT_EQ(f.Action(S("kFilter2Reso"))->mLink, (LinkInfo{S("kFilter1Reso"), S("kFilter1n2AdjLink"), -1}));
  // Menu texts: numbered 1.. from valueDisplay, and the list.
  EXPECT_STREQ(f.Param(S("kLfo1Shape"))->GetDisplayText(3), "4");
  EXPECT_STREQ(f.Param(S("kOsc1Mode"))->GetDisplayText(2), "c");
  // The value knob and menu without MIDI have no action; the multiFx link was read, not used.
  EXPECT_EQ(f.Action(S("kMultiDelayTime")), nullptr);
  EXPECT_EQ(f.Action(S("kMultiReverbType")), nullptr);
  EXPECT_TRUE(log.Contains("biDirectLink \"kNoSuchA,kNoSuchB\""));
  EXPECT_TRUE(log.Contains("type=\"noSuchType\" paramId=\"kPunchIntensity\">: no such type"));
  EXPECT_EQ(f.Action(S("kPunchIntensity")), nullptr);
  EXPECT_TRUE(log.Contains("10465 lies outside the parameter list"));
  // The background: a bitmap control without parameter, one frame high.
  IControl* background = f.gui->GetControl(f.gui->NControls() - 1);
  EXPECT_EQ(background->ParamIdx(), -1);
  EXPECT_EQ(*background->GetRECT(), IRECT(30, 40, 38, 48));
  // The tab strip is created as a radio-button control, which the dynamic_cast checks.
  auto* radio = dynamic_cast<ICustomRadioButtonsControl*>(f.Action(S("kMainTab"))->mControls[0]);
  ASSERT_NE(radio, nullptr);
  EXPECT_EQ(*radio->GetRECT(), IRECT(19, 20, 219, 40));
}

TEST(Interpreter, TheEpilogueSetsThePartForEveryElement) {
  PanelFixture f;
  Build(f,
        "<knobcontrol type=\"ccKnob\" paramId=\"kPartPan\" channel=\"5\" ccNumber=\"10\" position=\"0,0\""
        "  valueBounds=\"0,0,127\"/>");
  // Outside part copies the part is channel - 1: channel 5 gives part 4.
  EXPECT_EQ(f.Action(S("kPartPan"))->mPart, 4) << "channel - 1 outside part copies";
  // On the same fixture, an element of unknown name reruns the epilogue for kPartPan and sets the
  // part from its channel, 7 - 1 = 6, without building any control.
  Build(f,
        "<somethingElse paramId=\"kPartPan\" channel=\"7\"><autooff name=\"hidden\" paramId=\"kPartDetune\"/>"
        "</somethingElse>");
  EXPECT_EQ(f.Action(S("kPartPan"))->mPart, 6) << "an unknown element still sets the part";
  EXPECT_FALSE(Bound(f, S("kPartDetune"))) << "an unknown element's children are not visited";

  // A fresh fixture, so no earlier part setting carries over.
  PanelFixture g;
  Build(g,
        "<knobcontrol type=\"ccKnob\" paramId=\"kPartPan+2\" channel=\"5\" ccNumber=\"10\" position=\"0,0\""
        "  valueBounds=\"0,0,127\"/>"
        "<multilayer name=\"M\" create=\"3\"><unknownElement paramId=\"kPartPan\" channel=\"9\"/></multilayer>");
  // The knob first sets part 4 from channel 5; the unknown element in copy 2 then resolves
  // kPartPan + 2 and sets part 2, the copy index, ignoring channel 9.
  EXPECT_EQ(g.Action(S("kPartPan") + 2)->mPart, 2) << "the copy index inside part copies, on an unknown element too";
}

TEST(Interpreter, MissingNumbersReadZeroAndAreLogged) {
  PanelFixture f;
  testsupport::LogCapture log;
  // Each element gives fewer numbers than its attribute needs; the missing numbers read 0 and a
  // log line names the attribute and both counts.
  Build(f,
        "<switch name=\"s\" paramId=\"kArpOnOffSW\" position=\"5\" valueBounds=\"1\" imageId=\"BUTTON_ONOFFSW_ID1\"/>"
        "<display paramId=\"kControlDisplayValue\" bounds=\"1,2,3\"/>"
        "<dropMenu type=\"deviceSelection\" paramId=\"kDeviceInSelection\" bounds=\"1,2,3,4\"/>"
        "<multiFx type=\"Menu\" paramId=\"kMultiDelayWaveform\" position=\"1,2,3,4\" valueBounds=\"0,0\"/>");
  IControl* s = f.Action(S("kArpOnOffSW"))->mControls[0];
  EXPECT_EQ(s->GetRECT()->L, 5);
  EXPECT_EQ(s->GetRECT()->T, 0);
  // bounds reads as x, y, width, height: "1,2,3" with height 0 gives IRECT(1, 2, 1 + 3, 2 + 0).
  EXPECT_EQ(*f.Action(S("kControlDisplayValue"))->mControls[0]->GetRECT(), IRECT(1, 2, 4, 2));
  for (const char* text : {"position gives 1 of 2 numbers", "bounds gives 3 of 4 numbers", "inputDev gives 0 of 1",
                           "valueBounds gives 2 of 3", "visible gives 0 of 1"})
    EXPECT_TRUE(log.Contains(text)) << text;
  // hi - lo = 0 values with an empty list: a menu of no values.
  EXPECT_EQ(f.Param(S("kMultiDelayWaveform"))->GetNDisplayTexts(), 0);
}

TEST(Interpreter, TheLibrarianSlotViewComesFromItsCreator) {
  // Records the arguments the creator receives, so the test can check which patchBrowser was built
  // last.
  struct Call {
    int x, y, param;
    IRECT rect;
    int frames;
  } call{};
  PanelFixture f;
  testsupport::LogCapture log;
  // Without a creator, no control is made, the view pointer stays null and a log line says so.
  Build(f, "<layer name=\"lib\"><patchBrowser imageId=\"MANAGER_BG_ID2\" bounds=\"10,20,300,200\"/></layer>");
  EXPECT_EQ(f.manager->mLibrarianViewControl, nullptr);
  EXPECT_TRUE(f.manager->layer("lib")->mControls.empty());
  EXPECT_TRUE(log.Contains("no librarian slot view can be made"));

  PanelFixture g;
  // The creator records its arguments and returns a text control as the view.
  g.manager->mLibrarianViewCreator = [&call](IKitBase* plug, int x, int y, int param, IBitmap* bitmap, IRECT rect,
                                             PatchLibrarian*) {
    call = Call{x, y, param, rect, bitmap->N};
    return UIConfigManager::CreatedLibrarianView{nullptr, new ITextControl(plug, rect, nullptr, "")};
  };
  // Two patchBrowser elements: the creator runs for both, so call ends with the later one's
  // arguments, whose bounds 1,2,3,4 give IRECT(1, 2, 1 + 3, 2 + 4).
  Build(g, "<layer name=\"lib\"><patchBrowser imageId=\"MANAGER_BG_ID2\" bounds=\"10,20,300,200\"/></layer>"
           "<patchBrowser imageId=\"MANAGER_BG_ID2\" bounds=\"1,2,3,4\"/>");
  // The view made inside layer lib is added to that layer once.
  ASSERT_EQ(g.manager->layer("lib")->mControls.size(), 1u);
  EXPECT_EQ(call.x, 1);
  EXPECT_EQ(call.param, 10463);
  EXPECT_EQ(call.rect, IRECT(1, 2, 4, 6));
  EXPECT_EQ(g.manager->mLibrarianViewControl, g.gui->GetControl(g.gui->NControls() - 1)) << "the later one, on the GUI";
}

// ---- Start-up from encrypted descriptions ----

namespace {

// A full description: a comment node, two value lists, a background, 16 part copies of three
// controls each, and two top-level controls; the test below counts 16 * 3 + 2 actions from it.
const char* kPanel =
    "<?xml version=\"1.0\"?>\n"
    "<uiconfig>\n"
    "  <valueLists><list name=\"categoryList\"><value>Off</value><value>Lead</value></list>\n"
    "    <list name=\"waves\"><value>saw</value><value>pulse</value><value>wave</value></list></valueLists>\n"
    "  <!-- the frame -->\n"
    "  <background imageId=\"BG_ID_PLAIN\" position=\"0,0\"/>\n"
    "  <layer name=\"root\" id=\"0\">\n"
    "    <multilayer name=\"part\" create=\"16\">\n"
    "      <knobcontrol type=\"seKnob\" name=\"Cutoff\" paramId=\"kFilter1Cutoff\" position=\"10,10\"\n"
    "        valueBounds=\"64,0,127\" sysexIndex=\"0\" changingByte=\"9\" imageId=\"IKNOBROTATERCONTROL_ID2\"\n"
    "        paramGroup=\"Filter\"/>\n"
    "      <knobcontrol type=\"ccKnob\" name=\"Shape\" paramId=\"kOscillator1Shape\" ccNumber=\"17\"\n"
    "        position=\"50,10\" valueBounds=\"0,0,127\" imageId=\"IKNOBROTATERCONTROL_ID2\"/>\n"
    "      <menucontrol type=\"seMenu\" name=\"Wave\" paramId=\"kOsc1Mode\" position=\"90,10,60\"\n"
    "        valueBounds=\"0,0,3\" valueList=\"waves\" sysexIndex=\"1\" changingByte=\"9\"/>\n"
    "    </multilayer>\n"
    "  </layer>\n"
    "  <display paramId=\"kControlDisplayName\" bounds=\"400,5,300,14\" displaySize=\"1\"/>\n"
    "  <dropMenu type=\"deviceSelection\" paramId=\"kDeviceOutSelection\" bounds=\"800,5,120,13\" inputDev=\"0\"/>\n"
    "</uiconfig>\n";

}  // namespace

TEST(PanelStartUp, BuildsThePanelFromEncryptedDescriptions) {
  PanelFixture f;
  // Both descriptions are written to where Read looks for them, so start-up runs from the files
  // alone.
  f.WriteDescriptions(kPanel, kSysEx);
  testsupport::LogCapture log;
  f.Read();
  const auto lines = f.Log();
  ASSERT_GE(lines.size(), 6u);
  // The first six log lines come in this order: SysEx, images, then parameters.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
            (std::vector<std::string>{"CONFIG READER: Started to read SysEx Data...",
                                      "CONFIG READER: Completed reading SysEx data!",
                                      "CONFIG READER: Started to read image resources...", "CONFIG READER: Completed!",
                                      "CONFIG READER: Started to initialize parameters...",
                                      "CONFIG READER: Completed!"}));
  EXPECT_EQ(CountContaining(lines, "NOT FOUND"), 0);
  // Any seventh line fails here, so a clean panel adds no log lines of its own.
  EXPECT_EQ(lines.size(), 6u) << lines.back();
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();

  UIConfigManager& m = *f.manager;
  EXPECT_EQ(m.valueList("categoryList"), (std::vector<std::string>{"Off", "Lead"}));
  ASSERT_NE(m.layer("part15"), nullptr);
  // A device message for part 9, page 0x70, parameter 5 finds part 9's cutoff knob.
  IControl* knob = m.mSysexKnobTable.lookup(9, 0x70, 5);
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(knob->ParamIdx(), S("kFilter1Cutoff") + 9);
  // The host group is "Part" with the copy index plus one, then the element's paramGroup: copy 9
  // gives "Part 10:Filter".
  EXPECT_STREQ(f.Param(S("kFilter1Cutoff") + 9)->GetParamGroupForHost(), "Part 10:Filter");
  EXPECT_EQ(f.Action(S("kFilter1Cutoff") + 9)->mPart, 9);
  // The part is written into the action's stored SysEx message, so each copy's message is for its
  // own part.
  EXPECT_EQ(f.Action(S("kFilter1Cutoff") + 9)->mSysExMessages.message(5)[6], 9);
  // Control changes of part 4 (channel row 5) find its shape knob in the second knob table.
  EXPECT_EQ(m.mCCKnob2Table.lookup(5, 17)->ParamIdx(), S("kOscillator1Shape") + 4);
  // The last copy, 15, registers its menu under part 15.
  EXPECT_EQ(m.mSysexMenuTable.lookup(15, 0x71, 0x20)->ParamIdx(), S("kOsc1Mode") + 15);
  // Copies run 0 to 15, so part 16 finds nothing.
  EXPECT_EQ(m.mSysexKnobTable.lookup(16, 0x70, 5), nullptr);
  // Only root is a top-level layer; the background is a control, not a layer.
  EXPECT_EQ(f.gui->mLayers.size(), 1u);
  // Each part copy holds its own three controls.
  EXPECT_EQ(m.layer("part3")->mControls.size(), 3u);
  // 16 copies of three controls each, plus the display and the device menu.
  EXPECT_EQ(m.actionCount(), 16u * 3u + 2u);
  EXPECT_LT(m.lookupTableBytes(), 1024u * 1024u);
}

TEST(PanelStartUp, AnUnreadablePanelDescriptionBuildsNoPanel) {
  struct Case {
    const char* what;
    const char* key;       // the key the panel description is written with; none: missing
    const char* document;  // what it holds
    const char* line;
  } cases[] = {
      {"missing", nullptr, kPanel, "resources/uiconfig.tea is missing"},
      {"wrong key", "0f0e0d0c0b0a09080706050403020100", kPanel, "resources/uiconfig.tea cannot be read"},
      {"no uiconfig root", "", "<panel><layer name=\"root\"/></panel>", "resources/uiconfig.tea cannot be read"},
  };
  for (const Case& c : cases) {
    PanelFixture f;
    // The SysEx description is written outside the key scope below, so its three templates load in
    // every case, as the check of mSysExValues shows.
    f.WriteDescriptions("", kSysEx);
    if (c.key) {
      // Only the panel description is written under this key setting; Read runs after the block
      // has closed.
      testsupport::ScopedEnv key(Tea::kKeySetting, *c.key ? c.key : nullptr);
      f.WriteDescriptions(c.document, "");
    }
    testsupport::LogCapture log;
    f.Read();
    // Each failure case yields exactly one captured CONFIG READER line, which names the reason.
    EXPECT_EQ(log.Count("CONFIG READER"), 1) << c.what;
    EXPECT_TRUE(log.Contains(c.line)) << c.what;
    // A failed panel read still leaves the SysEx templates and parameter names loaded, but builds
    // no layer, control or action.
    EXPECT_TRUE(f.gui->mLayers.empty()) << c.what;
    EXPECT_EQ(f.gui->NControls(), 0) << c.what;
    EXPECT_EQ(f.manager->mSysExValues.size(), 3u) << c.what;
    EXPECT_EQ(f.manager->mParamNames.size(), 775u) << c.what;
    EXPECT_EQ(f.manager->actionCount(), 0u) << c.what;
  }
}
