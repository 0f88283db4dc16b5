/*
 * Tests the Carbon host of the GUI by building a window, and in compositing mode a parent user
 * pane, then opening the GUI into it. Synthetic mouse, key, wheel, deactivation and timer events
 * go through the window's dispatch, and each test checks what the ViewFixture panel recorded or
 * what the window surface shows. The text entry tests follow one sequence: open the entry, type,
 * then close it with Return, a click, deactivation or ForceEndUserEdit. The last test registers a
 * music device with its Carbon view component, and checks that a pane is created only when the
 * plug-in has a GUI.
 */
#include <gtest/gtest.h>

#include "IGraphicsCarbon.h"
#include "IKitAU.h"
#include "IPopupMenu.h"
#include "KitBitmap.h"
#include "ViewTestSupport.h"

namespace {

using platform::CarbonEvent;
using platform::CarbonEventKind;

// Adds a Carbon window, an optional parent pane and the GUI's pane to ViewFixture; OpenCarbon must
// run before Mouse or Key, which both dereference window and pane.
class CarbonFixture : public ViewFixture {
 protected:
  // A compositing window of 1200 x 700 with the pane in a parent control at (30, 40).
  void OpenCarbon(bool compositing = true) {
    // The window sits at (100, 50) on the screen, and the popup test adds that to its expected
    // menu point.
    window = new platform::CarbonWindow(1200, 700, compositing);
    window->SetPosition(platform::Point{100, 50});
    // Only a compositing window gets the parent user pane at (30, 40); the non-composited test
    // passes a null parent and expects a root control to be made.
    if (compositing) {
      parent = new platform::CarbonControl(platform::CarbonControl::kUserPane, platform::Rect{30, 40, 1124, 567});
      window->ContentView()->AddSubControl(parent);
      parent->Release();
    }
    // OpenWindow hands back the pane as an untyped pointer; a null result is recorded as a fatal
    // failure here.
    pane = static_cast<platform::CarbonControl*>(gui->OpenWindow(window, parent, 0, 0));
    ASSERT_NE(pane, nullptr);
  }
  // Closes the GUI's window before dropping the fixture's window reference; window stays null when
  // OpenCarbon never ran.
  void TearDown() override {
    gui->CloseWindow();
    if (window) window->Release();
    ViewFixture::TearDown();
  }
  // Takes pane-relative coordinates and adds the pane's window frame, so callers write points as
  // the GUI sees them; returns the window's dispatch status, kCarbonNoErr when handled.
  int32_t Mouse(CarbonEventKind kind, double px, double py, int button = 1, unsigned mods = 0, int clicks = 1) {
    CarbonEvent e;
    e.kind = kind;
    platform::Rect f = pane->WindowFrame();
    e.windowLocation = {px + f.x, py + f.y};
    e.button = button;
    e.modifiers = mods;
    e.clickCount = clicks;
    return window->SendEvent(e);
  }
  // Sends a raw key-down carrying both the character and the virtual key code; no position is
  // given, so the GUI uses the last moved one.
  int32_t Key(unsigned char ch, int vk = 0) {
    CarbonEvent e;
    e.kind = CarbonEventKind::kRawKeyDown;
    e.charCode = ch;
    e.virtualKey = vk;
    return window->SendEvent(e);
  }
  // All three stay null until OpenCarbon; TearDown releases only window.
  platform::CarbonWindow* window = nullptr;
  platform::CarbonControl* parent = nullptr;
  platform::CarbonControl* pane = nullptr;
};

TEST_F(CarbonFixture, MouseMapsFromThePaneAndCommandClickCountsAsRight) {
  OpenCarbon();
  EXPECT_STREQ(gui->GetGUIAPIName(), "Carbon Composited gui");
  EXPECT_EQ(pane->Parent(), parent);
  // Pane point (10, 10) reaches the panel as (8, 7); a plain button 1 sets L only.
  EXPECT_EQ(Mouse(CarbonEventKind::kMouseDown, 10, 10), platform::kCarbonNoErr);
  Mouse(CarbonEventKind::kMouseUp, 10, 10);
  // Fractions are dropped: (50.7, 60.2) arrives as (48, 57), the same offset as (10, 10) to (8,
  // 7); Command with button 1 sets both L and R.
  Mouse(CarbonEventKind::kMouseDown, 50.7, 60.2, 1, platform::kCarbonCmdKey | platform::kCarbonShiftKey);
  Mouse(CarbonEventKind::kMouseUp, 50, 60, 2);
  // clickCount 2 turns the down into "dbl", and Option and Control map to A and C.
  Mouse(CarbonEventKind::kMouseDown, 20, 20, 1, platform::kCarbonOptionKey | platform::kCarbonControlKey, 2);
  ASSERT_EQ(panel->events.size(), 5u);
  const auto& first = panel->events[0];
  EXPECT_EQ(first.what, "down");
  EXPECT_EQ(first.x, 8);
  EXPECT_EQ(first.y, 7);
  EXPECT_TRUE(first.mod.L);
  EXPECT_FALSE(first.mod.R);
  const auto& cmd = panel->events[2];
  EXPECT_EQ(cmd.x, 48);
  EXPECT_EQ(cmd.y, 57);
  EXPECT_TRUE(cmd.mod.L);
  EXPECT_TRUE(cmd.mod.R) << "a Command-click is a right click";
  EXPECT_TRUE(cmd.mod.S);
  EXPECT_TRUE(panel->events[3].mod.R) << "button 2";
  EXPECT_EQ(panel->events[4].what, "dbl");
  EXPECT_TRUE(panel->events[4].mod.A);
  EXPECT_TRUE(panel->events[4].mod.C);

  CarbonEvent wheel;
  wheel.kind = CarbonEventKind::kMouseWheelMoved;
  wheel.wheelAxis = 0;
  // Window point = parent origin (30, 40) plus (50, 50) inside the pane.
  wheel.windowLocation = {30 + 50, 40 + 50};
  // Axis 0 is refused as not handled; axis 1 reaches the panel with its delta unchanged.
  EXPECT_EQ(window->SendEvent(wheel), platform::kEventNotHandledErr) << "only the y axis";
  wheel.wheelAxis = 1;
  wheel.wheelDelta = -3;
  EXPECT_EQ(window->SendEvent(wheel), platform::kCarbonNoErr);
  EXPECT_EQ(panel->events.back().d, -3);
}

TEST_F(CarbonFixture, KeysUseTheLastMovedPositionAndUnknownKeysAreLeftToTheSystem) {
  OpenCarbon();
  // The moved position (12, 13) is what keys are sent with, arriving as (10, 10).
  Mouse(CarbonEventKind::kMouseMoved, 12, 13);
  // Virtual key 11 with 'b' gives GUI key code 16, the same code GUIKeyCode returns in the Cocoa
  // tests.
  EXPECT_EQ(Key('b', 11), platform::kCarbonNoErr);
  ASSERT_EQ(panel->events.back().what, "key");
  EXPECT_EQ(panel->events.back().d, 16);
  EXPECT_EQ(panel->events.back().x, 10);
  EXPECT_EQ(panel->events.back().y, 10);
  EXPECT_EQ(Key(' ', 49), platform::kCarbonNoErr);
  EXPECT_EQ(panel->events.back().d, 0);
  // '%' has no GUI key code, so it is returned as not handled.
  EXPECT_EQ(Key('%', 23), platform::kEventNotHandledErr);
  // When the panel refuses a key that does have a code, the event is also returned as not handled.
  panel->keyResult = false;
  EXPECT_EQ(Key('7', 26), platform::kEventNotHandledErr);
}

TEST_F(CarbonFixture, TextEntryKeyFilterPerParameterType) {
  OpenCarbon();
  struct {
    int type;
    int length;
    const char* typed;
    const char* kept;
  } cases[] = {
      {IParam::kTypeDouble, 16, "1.5a", "1.5"},
      {IParam::kTypeInt, 16, "-1.2+", "-12+"},
      {IParam::kTypeEnum, 16, "x3", "3"},
      {IParam::kTypeText, 16, "a.b~", "a.b~"},
      {IParam::kTypeNone, 16, "any~", "any~"},
      {IParam::kTypeDouble, 3, "12345", "123"},
  };
  // Double keeps digits and '.', Int drops '.' but keeps signs, Enum keeps digits only, Text and
  // no parameter keep everything; length 3 cuts "12345" to "123".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    IParam param;
    param.mType = c.type;
    panel->mTextEntryLength = c.length;
    // kTypeNone means no parameter is passed at all, so no type filter applies.
    gui->CreateTextEntry(panel, &panel->mText, panel->GetRECT(), "", c.type == IParam::kTypeNone ? nullptr : &param);
    platform::CarbonEditText* edit = gui->GetCarbon()->GetTextEntry();
    ASSERT_NE(edit, nullptr);
    edit->TypeText(c.typed);
    EXPECT_EQ(edit->Text(), c.kept);
    // Backspace (8) and the up arrow (0x1E, virtual 126) pass the filter unhandled, so the edit
    // field handles them itself.
    EXPECT_EQ(edit->PressKey(8), platform::kEventNotHandledErr) << "backspace passes";
    EXPECT_EQ(edit->PressKey(0x1E, 126), platform::kEventNotHandledErr) << "arrows pass";
    // Closing here lets the next case open a fresh entry.
    gui->ForceEndUserEdit();
    EXPECT_EQ(gui->GetCarbon()->GetTextEntry(), nullptr);
  }
}

TEST_F(CarbonFixture, ReturnAppliesTheTextAndAClickOutsideAppliesItBeforeTheClick) {
  OpenCarbon();
  IParam gain;
  gain.InitDouble("Gain", 0.0, 0.0, 10.0, 0.1);
  panel->mText.mSize = 14;
  // "9" starts fully selected, so typing "5" replaces it; Return applies 5, which on the 0 to 10
  // gain range is the normalized value 0.5.
  gui->CreateTextEntry(panel, &panel->mText, panel->GetRECT(), "9", &gain);
  platform::CarbonEditText* edit = gui->GetCarbon()->GetTextEntry();
  ASSERT_TRUE(edit);
  EXPECT_TRUE(edit->AllSelected());
  EXPECT_EQ(edit->FontSize(), 14);
  EXPECT_EQ(window->KeyboardFocus(), edit);
  // While the entry holds keyboard focus, a key the GUI would take goes unhandled and never
  // reaches the panel.
  EXPECT_EQ(Key('b', 11), platform::kEventNotHandledErr) << "keys are the entry's while it is open";
  edit->TypeText("5");
  EXPECT_EQ(edit->PressKey(13, 36), platform::kCarbonNoErr);
  EXPECT_EQ(gui->GetCarbon()->GetTextEntry(), nullptr);
  EXPECT_NEAR(panel->GetValue(), 0.5, 1e-9);

  // Without a parameter: a click inside is the entry's, a click outside applies the text first.
  panel->mRECT = IRECT(100, 100, 200, 120);
  gui->CreateTextEntry(panel, &panel->mText, panel->GetRECT(), "", nullptr);
  gui->GetCarbon()->GetTextEntry()->TypeText("Lead");
  // (150, 110) lies inside the entry's rect (100, 100, 200, 120), so the click stays with the
  // entry: not handled, and no panel event.
  EXPECT_EQ(Mouse(CarbonEventKind::kMouseDown, 150, 110), platform::kEventNotHandledErr);
  EXPECT_TRUE(panel->events.empty());
  panel->mRECT = IRECT(0, 0, 1124, 567);
  // The entry keeps the rect it was made with, so (300, 300) falls outside it: "Lead" is applied
  // first, then the down reaches the panel, whose rect now covers the point.
  Mouse(CarbonEventKind::kMouseDown, 300, 300);
  EXPECT_EQ(panel->entered, "Lead");
  ASSERT_EQ(panel->events.size(), 1u);
  EXPECT_EQ(panel->events[0].what, "down");

  // Deactivating the window or turning the wheel closes the entry without its text.
  gui->CreateTextEntry(panel, &panel->mText, panel->GetRECT(), "", nullptr);
  gui->GetCarbon()->GetTextEntry()->TypeText("Pad");
  CarbonEvent off;
  off.kind = CarbonEventKind::kWindowDeactivated;
  window->SendEvent(off);
  EXPECT_EQ(gui->GetCarbon()->GetTextEntry(), nullptr);
  // entered still holds "Lead", so "Pad" was thrown away by the deactivation.
  EXPECT_EQ(panel->entered, "Lead");
}

TEST_F(CarbonFixture, TypedTextIsCutAt63BytesWithoutSplittingACharacter) {
  OpenCarbon();
  panel->mTextEntryLength = 200;
  gui->CreateTextEntry(panel, &panel->mText, panel->GetRECT(), "", nullptr);
  platform::CarbonEditText* edit = gui->GetCarbon()->GetTextEntry();
  // 62 ASCII bytes, then a two-byte character on bytes 63 and 64; a cut at 63 bytes would split
  // it, so the character and everything after it are dropped.
  edit->SetText(std::string(62, 'a') + "\xC3\xA9" + "zz");  // a two-byte character across byte 63
  // true applies the text, as Return does.
  gui->GetCarbon()->EndUserInput(true);
  EXPECT_EQ(panel->entered, std::string(62, 'a'));
}

TEST_F(CarbonFixture, TextEntryLengthCountsCharactersNotBytes) {
  OpenCarbon();
  panel->mTextEntryLength = 3;
  gui->CreateTextEntry(panel, &panel->mText, panel->GetRECT(), "", nullptr);
  platform::CarbonEditText* edit = gui->GetCarbon()->GetTextEntry();
  edit->TypeText("x");  // ends the initial selection
  // The limit of 3 counts characters: "é" and "a" are two characters in three bytes, so of "bc"
  // only "b" fits.
  edit->SetText("\xC3\xA9" "a");  // two characters in three bytes
  edit->TypeText("bc");
  EXPECT_EQ(edit->Text(), "\xC3\xA9" "ab");
  gui->ForceEndUserEdit();
}

TEST_F(CarbonFixture, NonCompositedWindowHasNoTextEntryAndRedrawsWholeOnUpdate) {
  // Without compositing there is no parent, CreateTextEntry opens nothing, and one timer tick
  // redraws the whole GUI as a single control update.
  OpenCarbon(false);
  EXPECT_STREQ(gui->GetGUIAPIName(), "Carbon Non-Composited gui");
  EXPECT_EQ(pane->Parent(), window->RootControl()) << "a root control was made";
  gui->CreateTextEntry(panel, &panel->mText, panel->GetRECT(), "", nullptr);
  EXPECT_EQ(gui->GetCarbon()->GetTextEntry(), nullptr);
  EXPECT_EQ(user.textFieldsOpened, 0);

  panel->SetDirty(false);
  gui->GetCarbon()->OnTimer(gui->GetCarbon()->mTimer);
  EXPECT_EQ(window->ControlUpdates(), 1);
  // (600, 500) lies far outside the panel's dirty area yet has the background colour, which shows
  // that the whole GUI was drawn.
  EXPECT_EQ(window->GetSurface().At(600, 500), KitRGBA(10, 20, 30, 255)) << "the whole GUI was drawn";
}

TEST_F(CarbonFixture, CompositedTickInvalidatesAndTheDrawEventDrawsItsShape) {
  OpenCarbon();
  // Composited mode invalidates only the dirty rect: IRECT(10, 20, 30, 40) becomes x 10, y 20,
  // width 20, height 20 in pane coordinates.
  panel->mRECT = IRECT(10, 20, 30, 40);
  panel->SetDirty(false);
  gui->GetCarbon()->OnTimer(gui->GetCarbon()->mTimer);
  EXPECT_EQ(pane->InvalidArea(), (platform::Rect{10, 20, 20, 20}));
  int draws = panel->draws;
  pane->Draw();
  EXPECT_EQ(panel->draws, draws + 1);
  EXPECT_EQ(window->GetSurface().At(15, 25), KitRGBA(10, 20, 30, 255));
  // Drawing the pane paints only that area, so (600, 500) stays 0.
  EXPECT_EQ(window->GetSurface().At(600, 500), 0u);
}

TEST_F(CarbonFixture, PopupBelowTheRectangleOnTheScreenWithChosenIndex) {
  OpenCarbon();
  IPopupMenu top, sub;
  // kPrefix003 numbers items with three digits from 001, titles included.
  top.SetPrefix(IPopupMenu::kPrefix003);
  top.AddItem("Init");
  top.AddItem("Header", -1, IPopupMenuItem::kTitle);
  top.AddItem("More", &sub);
  sub.AddItem("x");
  sub.AddItem("y");
  IRECT r(100, 200, 150, 220);
  // The scripted user picks item 2 ("More"), then item 1 of the submenu ("y"); the menu returned
  // is the one that held the choice.
  user.PushMenuChoice({2, 1});
  EXPECT_EQ(gui->CreateIPopupMenu(&top, &r), &sub);
  EXPECT_EQ(sub.GetChosenItemIdx(), 1);
  EXPECT_EQ(user.shownMenus[0], (std::vector<std::string>{"001: Init", "002: Header", "003: More"}));
  // Screen x = rect left 100 + parent x 30 + window x 100; screen y = rect bottom 220 + 5 below it
  // + parent y 40 + window y 50.
  EXPECT_EQ(user.lastMenuPoint.x, 100 + 30 + 100);
  EXPECT_EQ(user.lastMenuPoint.y, 220 + 5 + 40 + 50);
  user.PushMenuCancel();
  EXPECT_EQ(gui->CreateIPopupMenu(&top, &r), nullptr);
}

// ---- The view component entry

class ViewEntryPlug : public IKitAU {
 public:
  // The same instance info and settings go to both the base constructor and initialize; a 300 x
  // 200 GUI with one recording control is attached only when withGUI is set.
  explicit ViewEntryPlug(bool withGUI)
      : IKitAU(IKitInstanceInfo{"com.test.view", "Ravazed_View"}, 2, "2-2", 0, "Test", "", "Maker", 0x10000, 1, 2, 0,
               true, true, true, 0) {
    initialize(IKitInstanceInfo{"com.test.view", "Ravazed_View"}, 0, 2, "2-2", 0, "Test", "", "Maker", 0x10000, 1, 2,
               0, true, true, true, 0);
    if (withGUI) {
      IGraphicsMac* g = new IGraphicsMac(this, 300, 200, 0);
      g->AttachControl(new ViewRecControl(IRECT(0, 0, 300, 200)));
      AttachGraphics(g);
    }
  }
};

// Read by MakeEntryPlug each time the component opens a plug-in instance, so the test sets it
// before every OpenAComponent.
bool gWithGUI = true;
IKitAU* MakeEntryPlug() { return new ViewEntryPlug(gWithGUI); }
OSStatus PlugEntry(ComponentParameters* p, void* storage) { return IKitAU::IKitAUEntry(p, storage, MakeEntryPlug); }

// Registers a music device and its Carbon view under the same subtype, then for each GUI setting
// opens both components, creates the view's pane and closes everything again.
TEST(CarbonViewEntry, CreatesThePaneOfAPlugInWithAGUIAndRefusesOtherwise) {
  ComponentDescription plugDesc{kAudioUnitType_MusicDevice, FourCC("tvw1"), FourCC("Test"), 0, 0};
  ComponentDescription viewDesc{kAudioUnitCarbonViewComponentType, FourCC("tvw1"), FourCC("Test"), 0, 0};
  Component plugComp = RegisterComponentEntry(&plugDesc, PlugEntry, "Test");
  Component viewComp = RegisterComponentEntry(&viewDesc, IKitAUCarbonViewEntry, "Test View");

  for (bool withGUI : {true, false}) {
    SCOPED_TRACE(withGUI);
    gWithGUI = withGUI;
    ComponentInstance unit = nullptr, view = nullptr;
    ASSERT_EQ(OpenAComponent(plugComp, &unit), noErr);
    ASSERT_EQ(OpenAComponent(viewComp, &view), noErr);
    platform::CarbonWindow* window = new platform::CarbonWindow(400, 300, true);
    void* control = nullptr;
    // Without a GUI, the create select answers badComponentSelector and leaves control null.
    OSStatus r = CallComponentDispatch(view, kAudioUnitCarbonViewCreateSelect, unit, static_cast<void*>(window),
                                       static_cast<void*>(nullptr), static_cast<void*>(nullptr),
                                       static_cast<void*>(nullptr), &control);
    auto* plug = static_cast<IKitAU*>(GetComponentInstanceStorage(unit));
    if (withGUI) {
      EXPECT_EQ(r, noErr);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(static_cast<platform::CarbonControl*>(control)->Parent(), window->ContentView());
      EXPECT_TRUE(plug->GetGUI()->WindowIsOpen());
    } else {
      EXPECT_EQ(r, badComponentSelector);
      EXPECT_EQ(control, nullptr);
    }
    EXPECT_EQ(CallComponentDispatch(view, kAudioUnitInitializeSelect), badComponentSelector);

    // The view factory of embedding hosts answers the same way: a view only for a GUI.
    platform::ViewFactory* factory = platform::MakeViewFactory("Ravazed_View");
    ASSERT_NE(factory, nullptr);
    platform::View* cocoa = factory->UiViewForAudioUnit(unit, platform::Size{10, 10});
    EXPECT_EQ(static_cast<Ravazed_View*>(factory)->mPlug, plug);
    if (withGUI) {
      ASSERT_NE(cocoa, nullptr);
      // 300 is the GUI's own width; the requested 10 x 10 is not used.
      EXPECT_EQ(cocoa->Frame().width, 300) << "the GUI's size, not the preferred one";
      EXPECT_STREQ(static_cast<IGraphicsMac*>(plug->GetGUI())->GetGUIAPIName(), "Cocoa gui") << "it replaced the pane";
    } else {
      EXPECT_EQ(cocoa, nullptr);
    }
    factory->Release();
    // Closing the view component also closes the GUI's window, which the withGUI branch below
    // checks.
    EXPECT_EQ(CloseComponent(view), noErr);
    if (withGUI) {
      EXPECT_FALSE(plug->GetGUI()->WindowIsOpen());
    }
    EXPECT_EQ(CloseComponent(unit), noErr);
    window->Release();
  }
  UnregisterComponent(viewComp);
  UnregisterComponent(plugComp);
}

}  // namespace
