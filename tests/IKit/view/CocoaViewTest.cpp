/*
 * Tests the Cocoa view of the GUI, which ViewFixture opens with Open. Mouse, wheel and key events
 * are delivered to the view, and the events the panel records are compared with the flipped,
 * truncated points and modifiers expected. Other tests cover popup menus and their flags, per-type
 * text entry filtering and how an entry ends, file and alert dialogs driven by a scripted user,
 * the timer and display pass, and the view's lifetime across closing, removal and reopening. The
 * last two tests place the view in a window, and in a centred child window over a Carbon host.
 */
#include <gtest/gtest.h>

#include "IGraphicsCocoa.h"
#include "IPopupMenu.h"
#include "KitBitmap.h"
#include "CarbonKit.h"
#include "ViewDialogs.h"
#include "ViewTestSupport.h"

namespace {

using platform::MouseEvent;

// Builds a mouse event at a view point with modifiers and click count; every other field keeps its
// default, so deltaY is 0 unless set.
MouseEvent At(double x, double y, unsigned mods = 0, int clicks = 1) {
  MouseEvent e;
  e.location = {x, y};
  e.modifiers = mods;
  e.clickCount = clicks;
  return e;
}

// y is flipped against the view height of 567 and fractions are dropped: (10, 10) gives (8, 554),
// (100.9, 466.7) gives (98, 98), and (100, 500) gives (98, 64).
TEST_F(ViewFixture, MouseEventsReachThePanelAtTheMappedPointWithTheirModifiers) {
  auto* view = Open();
  view->MouseDown(At(10, 10));
  view->MouseUp(At(10, 10));
  view->RightMouseDown(At(100.9, 466.7, platform::kShiftKeyMask));
  view->RightMouseUp(At(100, 500));
  view->MouseDown(At(20, 30, platform::kCommandKeyMask | platform::kOptionKeyMask | platform::kControlKeyMask, 2));
  view->MouseDragged(At(21, 30));
  MouseEvent wheel = At(50, 50);
  // Wheel deltas are truncated toward zero: 0.6 gives 0 and -2.9 gives -2, both at (50, 50), which
  // arrives as (48, 514).
  wheel.deltaY = 0.6;
  view->ScrollWheel(wheel);
  wheel.deltaY = -2.9;
  view->ScrollWheel(wheel);

  struct Want {
    const char* what;
    int x, y, d;
    bool L, R, S, C, A;
  } want[] = {
      {"down", 8, 554, 0, true, false, false, false, false},
      {"up", 8, 554, 0, true, false, false, false, false},
      {"down", 98, 98, 0, false, true, true, false, false},  // right click: R set, L clear
      {"up", 98, 64, 0, false, true, false, false, false},
      {"dbl", 18, 534, 0, true, true, false, true, true},  // Command counts as R
      {"wheel", 48, 514, 0, true, false, false, false, false},
      {"wheel", 48, 514, -2, true, false, false, false, false},
  };
  // The drag went to the captured control only if a mouse-down captured it; the double click
  // released the capture, so no drag arrives.
  ASSERT_EQ(panel->events.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    const auto& e = panel->events[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(e.what, want[i].what);
    EXPECT_EQ(e.x, want[i].x);
    EXPECT_EQ(e.y, want[i].y);
    EXPECT_EQ(e.d, want[i].d);
    EXPECT_EQ(e.mod.L, want[i].L);
    EXPECT_EQ(e.mod.R, want[i].R);
    EXPECT_EQ(e.mod.S, want[i].S);
    EXPECT_EQ(e.mod.C, want[i].C);
    EXPECT_EQ(e.mod.A, want[i].A);
  }
}

// Once the entry is open, the second drag is dropped; only the down and the drag to (12, 10),
// arriving at x 10, remain.
TEST_F(ViewFixture, DragIsDeliveredOnlyWhileNoTextEntryIsOpen) {
  auto* view = Open();
  view->MouseDown(At(10, 10));
  view->MouseDragged(At(12, 10));
  gui->CreateTextEntry(panel, &panel->mText, panel->GetRECT(), "x", nullptr);
  view->MouseDragged(At(14, 10));
  ASSERT_EQ(panel->events.size(), 2u);
  EXPECT_EQ(panel->events[1].what, "drag");
  EXPECT_EQ(panel->events[1].x, 10);
}

// Space is 0, the four arrow keys are 1 to 4, digits are 5 to 14 and letters are 15 to 40
// regardless of case ('b' = 15 + 1 = 16); every other character, Return included, gives -1.
TEST(GUIKeyCode, SpaceArrowsDigitsAndLettersOnly) {
  struct {
    int vk;
    unsigned ch;
    int code;
  } cases[] = {
      {49, ' ', 0}, {126, 0xF700, 1}, {125, 0xF701, 2}, {123, 0xF702, 3}, {124, 0xF703, 4}, {29, '0', 5},
      {25, '9', 14}, {0, 'A', 15}, {0, 'a', 15}, {11, 'b', 16}, {6, 'Z', 40}, {6, 'z', 40}, {23, '%', -1},
      {36, '\r', -1}, {50, '`', -1},
  };
  for (const auto& c : cases) EXPECT_EQ(IGraphicsMac::GUIKeyCode(c.vk, c.ch), c.code) << c.vk << " " << c.ch;
}

// A key goes out at the last moved position, (10, 10) arriving as (8, 554); a handled key is not
// passed on, which UnhandledEventCount shows.
TEST_F(ViewFixture, KeysGoToTheGUIAtTheLastMousePositionAndOthersArePassedOn) {
  auto* view = Open();
  view->MouseMoved(At(10, 10));
  platform::ResetUnhandledEventCount();
  view->KeyDown(platform::KeyEvent{11, "b", 0});
  ASSERT_EQ(panel->events.size(), 1u);
  EXPECT_EQ(panel->events[0].what, "key");
  EXPECT_EQ(panel->events[0].d, 16);
  EXPECT_EQ(panel->events[0].x, 8);
  EXPECT_EQ(panel->events[0].y, 554);
  EXPECT_EQ(platform::UnhandledEventCount(), 0);

  // '%' has no code and "ab" is not exactly one character, so both are passed on without reaching
  // the panel.
  view->KeyDown(platform::KeyEvent{23, "%", 0});
  view->KeyDown(platform::KeyEvent{0, "ab", 0});  // not exactly one character
  EXPECT_EQ(panel->events.size(), 1u);
  EXPECT_EQ(platform::UnhandledEventCount(), 2);

  // A key the panel refuses still reaches it (space with d 0) and is then passed on as well.
  panel->keyResult = false;  // the GUI did not take it
  view->KeyDown(platform::KeyEvent{49, " ", 0});
  EXPECT_EQ(panel->events.back().d, 0);
  EXPECT_EQ(platform::UnhandledEventCount(), 3);
}

TEST_F(ViewFixture, PopupReturnsTheMenuThatHeldTheChoiceWithItsIndex) {
  IPopupMenu top, sub;
  top.SetPrefix(IPopupMenu::kPrefix02);
  for (const char* t : {"one", "two", "three", "four", "five"}) top.AddItem(t);
  top.AddItem("banks", &sub);
  top.AddItem("header", -1, IPopupMenuItem::kTitle);
  top.AddItem("gone", -1, IPopupMenuItem::kDisabled);
  top.AddItem("ticked", -1, IPopupMenuItem::kChecked);
  for (const char* t : {"a", "b", "c"}) sub.AddItem(t);
  IRECT r(100, 200, 180, 220);

  // Before Open there is no view, so no menu is shown and null comes back.
  EXPECT_EQ(gui->CreateIPopupMenu(&top, &r), nullptr) << "no view, no menu";
  Open();
  // Index 5 of the top menu is "banks", the submenu, and 2 in it is "c"; sub is returned and top
  // keeps -1.
  user.PushMenuChoice({5, 2});
  EXPECT_EQ(gui->CreateIPopupMenu(&top, &r), &sub);
  EXPECT_EQ(sub.GetChosenItemIdx(), 2);
  EXPECT_EQ(top.GetChosenItemIdx(), -1);
  ASSERT_EQ(user.shownMenus.size(), 2u);
  // kPrefix02 numbers from 01 with two digits, so index 4 reads "05: five".
  EXPECT_EQ(user.shownMenus[0][4], "05: five");
  EXPECT_EQ(user.shownMenus[0][5], "06: banks");
  EXPECT_EQ(user.shownMenus[1][0], "a");
  // Lower-left corner of {L, 567 - B - 1, ...}, 4 points further down.
  EXPECT_EQ(user.lastMenuPoint.x, 100);
  EXPECT_EQ(user.lastMenuPoint.y, 567 - 220 - 1 - 4);

  user.PushMenuChoice({1});
  EXPECT_EQ(gui->CreateIPopupMenu(&top, &r), &top);
  EXPECT_EQ(top.GetChosenItemIdx(), 1);

  user.PushMenuCancel();
  top.SetChosenItemIdx(-1);
  sub.SetChosenItemIdx(-1);
  EXPECT_EQ(gui->CreateIPopupMenu(&top, &r), nullptr);
  // Index 7 is "gone", which is disabled: choosing it returns null and sets no chosen index
  // anywhere.
  user.PushMenuChoice({7});  // disabled item
  EXPECT_EQ(gui->CreateIPopupMenu(&top, &r), nullptr);
  EXPECT_EQ(top.GetChosenItemIdx(), -1);
  EXPECT_EQ(sub.GetChosenItemIdx(), -1);
}

TEST_F(ViewFixture, PopupShowsFlagsAsTheMenuDoes) {
  IPopupMenu top;
  top.AddItem("title", -1, IPopupMenuItem::kTitle);
  top.AddSeparator();
  top.AddItem("on", -1, IPopupMenuItem::kChecked | IPopupMenuItem::kDisabled);
  // Builds the native menu straight from top: the title is indented one level, the separator stays
  // a separator, and the checked disabled item is on but not enabled; autoenabling is off, so that
  // disabled state stands.
  IGraphicsMenuRcvr_vRavazed_au* rcv = new IGraphicsMenuRcvr_vRavazed_au(platform::Rect{});
  IGraphicsNSMenu_vRavazed_au* ns = new IGraphicsNSMenu_vRavazed_au(&top, rcv);
  ASSERT_EQ(ns->NumberOfItems(), 3);
  EXPECT_EQ(ns->ItemAt(0)->IndentationLevel(), 1);
  EXPECT_TRUE(ns->ItemAt(1)->IsSeparator());
  EXPECT_TRUE(ns->ItemAt(2)->IsOn());
  EXPECT_FALSE(ns->ItemAt(2)->IsEnabled());
  EXPECT_FALSE(ns->AutoenablesItems());
  EXPECT_EQ(ns->Title(), "");
  ns->Release();
  rcv->Release();
}

// Per parameter type: what typing leaves in the field.
TEST_F(ViewFixture, TextEntryFilterPerParameterTypeAndLengthLimit) {
  // Each case opens a field, types and reads back; ForceEndUserEdit must close the field before
  // the next case opens one.
  auto* view = Open();
  struct {
    int type;
    int length;
    const char* typed;
    const char* kept;
  } cases[] = {
      {IParam::kTypeInt, 16, "12.5a-+", "125-+"},
      {IParam::kTypeBool, 16, "1x0", "10"},
      {IParam::kTypeEnum, 16, "-3 ", "-3"},
      {IParam::kTypeDouble, 16, "1.5a", "1.5"},
      {IParam::kTypeText, 16, "My Bank #1 (a)~^", "My Bank #1 (a)"},
      {IParam::kTypeText, 16, "say \"hi\"!/'*[],.;", "say \"hi\"!/'*[],."},
      {IParam::kTypeDouble, 4, "123.45", "123."},
      {IParam::kTypeNone, 3, "~~~~~", "~~~~~"},  // no parameter: no filter at all
  };
  // Int keeps digits and signs but drops '.', Bool and Enum drop everything else including spaces,
  // Text drops '~', '^' and ';', length 4 cuts "123.45" to "123.", and with no parameter neither
  // filter nor length applies.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    IParam param;
    param.mType = c.type;
    panel->mTextEntryLength = c.length;
    gui->CreateTextEntry(panel, &panel->mText, panel->GetRECT(), "", c.type == IParam::kTypeNone ? nullptr : &param);
    ASSERT_TRUE(view->mTextFieldView);
    view->mTextFieldView->TypeText(c.typed);
    EXPECT_EQ(view->mTextFieldView->StringValue(), c.kept);
    gui->ForceEndUserEdit();
    EXPECT_FALSE(view->mTextFieldView);
  }
}

TEST_F(ViewFixture, TextEntryEndsIntoTheControlOrTheParameterOnce) {
  auto* view = Open();
  panel->mText.mSize = 20;
  panel->mText.mAlign = IText::kAlignFar;
  gui->CreateTextEntry(panel, &panel->mText, panel->GetRECT(), "old", nullptr);
  platform::TextField* field = view->mTextFieldView;
  ASSERT_TRUE(field);
  EXPECT_EQ(field->FontName(), "Monaco");
  // The field's font is two points smaller than the style's 20, and kAlignFar becomes right
  // alignment; no formatter is attached without a parameter.
  EXPECT_EQ(field->FontSize(), 18);
  EXPECT_EQ(field->Alignment(), platform::TextAlignment::kRight);
  EXPECT_EQ(field->GetFormatter(), nullptr);
  EXPECT_EQ(field->StringValue(), "old");
  EXPECT_EQ(view->mEdControl, panel);

  // A second entry while one is open does nothing.
  gui->CreateTextEntry(panel, &panel->mText, panel->GetRECT(), "other", nullptr);
  // The second CreateTextEntry left the open field and its text as they were.
  EXPECT_EQ(view->mTextFieldView, field);

  field->SetStringValue("");
  field->TypeText("Pad 7");
  // Ending the edit hands the text to the control once, then clears both the field and mEdControl.
  field->EndEditing();
  EXPECT_EQ(panel->entered, "Pad 7");
  EXPECT_FALSE(view->mTextFieldView);
  EXPECT_EQ(view->mEdControl, nullptr);

  // With a parameter the text goes through the GUI's prompt path: the control takes the value.
  IParam gain;
  gain.InitDouble("Gain", 0.0, 0.0, 10.0, 0.1);
  // The scripted user types "2.5" and presses Return inside CreateTextEntry, so the entry is over
  // when the call returns; 2.5 on 0 to 10 sets the value 0.25, and entered keeps "Pad 7".
  user.PushText("2.5");
  gui->CreateTextEntry(panel, &panel->mText, panel->GetRECT(), "", &gain);
  EXPECT_FALSE(view->mTextFieldView) << "the scripted user typed and pressed Return";
  EXPECT_NEAR(panel->GetValue(), 0.25, 1e-9);
  EXPECT_EQ(panel->entered, "Pad 7");

  // Closing without taking the text.
  gui->CreateTextEntry(panel, &panel->mText, panel->GetRECT(), "keep", nullptr);
  view->mTextFieldView->TypeText("zzz");
  platform::MouseEvent wheel;
  wheel.deltaY = 1;
  // A wheel event closes the open entry and discards "zzz".
  view->ScrollWheel(wheel);
  EXPECT_FALSE(view->mTextFieldView);
  EXPECT_EQ(panel->entered, "Pad 7");
}

// With no view no field is made; with a view but a null control none is made either.
TEST_F(ViewFixture, NoTextEntryWithoutAViewOrAControl) {
  gui->CreateTextEntry(panel, &panel->mText, panel->GetRECT(), "", nullptr);
  EXPECT_EQ(user.textFieldsOpened, 0);
  auto* view = Open();
  gui->CreateTextEntry(nullptr, &panel->mText, panel->GetRECT(), "", nullptr);
  EXPECT_FALSE(view->mTextFieldView);
}

TEST_F(ViewFixture, FileDialogGivesTheFolderWithSlashAndAnEmptyNameOnCancel) {
  std::string file = "Bank.mid", dir = "";
  gui->PromptForFile(file, kFileSave, dir, "mid mvr");
  // Without a view the file name is cleared and no panel is shown.
  EXPECT_EQ(file, "") << "no view: no dialog";
  EXPECT_FALSE(user.sawFilePanel);

  Open();
  user.PushFile("/home/u/Banks/New Bank.mid");
  file = "Bank.mid";
  dir = "";
  // With dir empty the panel starts at "~/Desktop", and "mid mvr" is split at the space into two
  // types; file gets the full chosen path and dir its folder with a trailing slash.
  gui->PromptForFile(file, kFileSave, dir, "mid mvr");
  EXPECT_EQ(file, "/home/u/Banks/New Bank.mid");
  EXPECT_EQ(dir, "/home/u/Banks/");
  EXPECT_EQ(user.lastPanelKind, platform::FilePanel::kSave);
  EXPECT_EQ(user.lastPanelDirectory, "~/Desktop");
  EXPECT_EQ(user.lastPanelName, "Bank.mid");
  EXPECT_EQ(user.lastPanelTypes, (std::vector<std::string>{"mid", "mvr"}));
  EXPECT_FALSE(user.lastPanelAllowsOther);

  // On cancel the file is cleared while dir is still set to the default folder.
  user.PushFileCancel();
  file = "x.syx";
  dir = "";
  gui->PromptForFile(file, kFileOpen, dir, "mid syx");
  EXPECT_EQ(file, "");
  EXPECT_EQ(dir, "~/Desktop");
  EXPECT_TRUE(user.lastPanelFilesOnly);
  EXPECT_TRUE(user.lastPanelResolvesAliases);

  user.PushFile("/data/a.syx");
  dir = "/data/in";
  // A non-empty dir becomes the panel's start folder and is then replaced by the chosen file's
  // folder, "/data/".
  gui->PromptForFile(file, kFileOpen, dir, "syx");
  EXPECT_EQ(user.lastPanelDirectory, "/data/in");
  EXPECT_EQ(dir, "/data/");
}

TEST_F(ViewFixture, TimerTickInvalidatesTheDirtyAreaAndTheDisplayPassCopiesTheBitmap) {
  auto* view = Open();
  ASSERT_TRUE(view->mTimer);
  EXPECT_NEAR(view->mTimer->Interval(), 0.04, 1e-12);
  panel->SetDirty(false);
  panel->mRECT = IRECT(10, 20, 30, 40);
  // The extra reference is held across the tick and display pass and released at the end.
  view->Retain();
  view->OnTimer(view->mTimer);
  // IRECT(10, 20, 30, 40) invalidates x 10, y 567 - 40 - 1 = 526, 21 x 21 in flipped view
  // coordinates, where the Carbon pane gets 20 x 20 at y 20.
  EXPECT_EQ(view->InvalidRect(), (platform::Rect{10, 567 - 40 - 1, 21, 21}));
  platform::DisplayPass();
  EXPECT_GE(panel->draws, 1);
  // The background colour reached the view's pixels where the area was drawn.
  EXPECT_EQ(view->GetSurface().At(15, 30), KitRGBA(10, 20, 30, 255));
  // (500, 300) lies outside the invalidated rect, so it stays 0.
  EXPECT_EQ(view->GetSurface().At(500, 300), 0u) << "outside the drawn area";
  view->Release();
}

TEST_F(ViewFixture, TickAfterTheWindowWasClosedDoesNothing) {
  auto* view = Open();
  platform::Timer* timer = view->mTimer;
  // Retaining view and timer keeps both alive after CloseWindow, so each late path can be driven:
  // a direct tick, a timer fire, a run loop tick, a click and a display pass; none may draw or
  // record events once mGraphics is null.
  view->Retain();
  timer->Retain();
  gui->CloseWindow();
  EXPECT_FALSE(gui->WindowIsOpen());
  EXPECT_EQ(gui->GetWindow(), nullptr);
  EXPECT_EQ(view->mGraphics, nullptr);
  EXPECT_FALSE(timer->IsValid());
  panel->SetDirty(false);
  int draws = panel->draws;
  view->OnTimer(timer);
  timer->Fire();
  platform::RunLoop::Main().Tick();
  view->MouseDown(At(10, 10));
  view->SetNeedsDisplay(true);
  platform::DisplayPass();
  EXPECT_EQ(panel->draws, draws);
  EXPECT_TRUE(panel->events.empty());
  timer->Release();
  view->Release();
}

TEST_F(ViewFixture, HostRemovingTheViewDetachesTheGUIAndReopeningReplacesTheView) {
  platform::View* host = new platform::View(platform::Rect{0, 0, 1200, 700});
  auto* view = static_cast<IGraphicsCocoa_vRavazed_au*>(gui->OpenWindow(host));
  EXPECT_EQ(view->Superview(), host);
  EXPECT_STREQ(gui->GetGUIAPIName(), "Cocoa gui");
  // Removing the view from its host is enough to close the GUI's window.
  view->RemoveFromSuperview();  // the host closes the editor; the view is gone now
  EXPECT_FALSE(gui->WindowIsOpen());
  EXPECT_TRUE(host->Subviews().empty());

  // Opening again while a view is open replaces it: the first view loses its graphics pointer and
  // the GUI points at the second.
  auto* first = Open();
  first->Retain();
  auto* second = Open();
  EXPECT_NE(first, second);
  EXPECT_EQ(first->mGraphics, nullptr);
  EXPECT_EQ(gui->GetWindow(), second);
  first->Release();
  host->Release();
}

TEST_F(ViewFixture, ViewFactoryNeedsAPlugInWithAGUI) {
  platform::ViewFactory* f = platform::MakeViewFactory("Ravazed_View");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Description(), "Ravazed Editor View");
  EXPECT_EQ(f->InterfaceVersion(), 0u);
  // A null unit gives no view.
  EXPECT_EQ(f->UiViewForAudioUnit(nullptr, platform::Size{}), nullptr);
  f->Release();
  // Only the registered view factory name yields a factory.
  EXPECT_EQ(platform::MakeViewFactory("Other_View"), nullptr);
}

TEST_F(ViewFixture, MessageBoxButtonsAndAnswers) {
  struct {
    int type;
    int button;
    int result;
    std::vector<std::string> buttons;
  } cases[] = {
      {0, 0, 1, {"OK"}},
      {1, 1, 7, {"OK", "Cancel"}},
      {3, 2, 2, {"Yes", "No", "Cancel"}},
      {4, 1, 7, {"Yes", "No"}},
      {4, -1, 0, {"Yes", "No"}},
  };
  // Each case scripts the pressed button index, then checks the answer and the button set for that
  // type; a button of -1 gives 0. The caption becomes the alert's message and the text its
  // informative text.
  for (const auto& c : cases) {
    user.PushAlertButton(c.button);
    EXPECT_EQ(gui->ShowMessageBox("text", "caption", c.type), c.result);
    EXPECT_EQ(user.lastAlertButtons, c.buttons);
    EXPECT_EQ(user.lastAlertMessage, "caption");
    EXPECT_EQ(user.lastAlertInfo, "text");
  }
}

TEST_F(ViewFixture, CursorHideSavesThePositionAndShowRestoresIt) {
  platform::Display& d = platform::Display::Main();
  d.SetCursorPosition(platform::Point{300, 200});
  // Hide stores the current cursor position; Show moves the cursor back there even after it was
  // moved to (5, 5).
  gui->HideMouseCursor();
  EXPECT_TRUE(gui->mCursorHidden);
  EXPECT_EQ(gui->mCursorSaveX, 300);
  EXPECT_EQ(gui->mCursorSaveY, 200);
  d.SetCursorPosition(platform::Point{5, 5});
  gui->ShowMouseCursor();
  EXPECT_FALSE(gui->mCursorHidden);
  EXPECT_EQ(d.CursorPosition().x, 300);
  d.SetFailCursorCalls(true);
  // When cursor calls fail, Hide leaves mCursorHidden false.
  gui->HideMouseCursor();
  EXPECT_FALSE(gui->mCursorHidden);
  d.SetFailCursorCalls(false);
}

}  // namespace

namespace {

TEST_F(ViewFixture, InAWindowAClickElsewhereEndsTheEntryTakingItsTextBeforeTheClick) {
  platform::Window* window = new platform::Window(platform::Rect{0, 0, 1124, 567});
  auto* view = static_cast<IGraphicsCocoa_vRavazed_au*>(gui->OpenWindow(window->ContentView()));
  EXPECT_EQ(window->FirstResponder(), view) << "the view takes the focus when it is put into a window";
  EXPECT_TRUE(window->AcceptsMouseMovedEvents());
  // Opening the field makes it the first responder in a key window.
  gui->CreateTextEntry(panel, &panel->mText, panel->GetRECT(), "", nullptr);
  ASSERT_TRUE(view->mTextFieldView);
  EXPECT_EQ(window->FirstResponder(), view->mTextFieldView);
  EXPECT_TRUE(window->IsKeyWindow());
  view->mTextFieldView->TypeText("Bass");
  // The click ends the entry, applying "Bass" before the down reaches the panel, and focus returns
  // to the view.
  view->MouseDown(At(10, 10));
  EXPECT_EQ(panel->entered, "Bass");
  EXPECT_FALSE(view->mTextFieldView);
  ASSERT_EQ(panel->events.size(), 1u);
  EXPECT_EQ(panel->events[0].what, "down");
  EXPECT_EQ(window->FirstResponder(), view);
  gui->CloseWindow();
  // CloseWindow takes the view out of the window's content view.
  EXPECT_TRUE(window->ContentView()->Subviews().empty());
  window->Release();
}

TEST_F(ViewFixture, SubWindowModeCentresAKeyCapableChildOverTheHostWindow) {
  platform::CarbonWindow* host = new platform::CarbonWindow(1400, 700, true);
  host->SetPosition(platform::Point{50, 60});
  gui->AttachSubWindow(host);
  ASSERT_NE(gui->mHostWindow, nullptr);
  ASSERT_EQ(gui->mHostWindow->ChildWindows().size(), 1u);
  platform::Window* child = gui->mHostWindow->ChildWindows()[0];
  // The child is centred horizontally over the host: 50 + (1400 - 1124) / 2 = 188.
  EXPECT_EQ(child->ContentRect().x, 50 + 138);
  EXPECT_EQ(child->ContentRect().width, 1124);
  EXPECT_TRUE(child->CanBecomeKeyWindow());
  EXPECT_TRUE(gui->WindowIsOpen());
  EXPECT_EQ(static_cast<platform::View*>(gui->GetWindow())->Superview(), child->ContentView());
  platform::RunLoop::Main().Tick();  // the child is ordered front again
  EXPECT_TRUE(child->IsVisible());
  // RemoveSubWindow closes the GUI's window and clears mHostWindow.
  gui->RemoveSubWindow();
  EXPECT_FALSE(gui->WindowIsOpen());
  EXPECT_EQ(gui->mHostWindow, nullptr);
  host->Release();
}

}  // namespace
