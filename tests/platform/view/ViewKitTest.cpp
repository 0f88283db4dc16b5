/*
 * Tests the view toolkit: menus, text fields, dialogs, timers, view drawing and lifetime, and the
 * event-handler controls. Objects are counted: new gives one reference, a container retains what
 * it adds, so each test releases its own reference after adding and the container's release frees
 * the rest. User answers come from a ScriptedResponder installed for one scope, which takes menu
 * picks, file choices and alert buttons from queues in push order and records what was shown.
 */
#include <gtest/gtest.h>

#include "CarbonKit.h"
#include "ViewDialogs.h"
#include "ViewKit.h"
#include "ViewMenu.h"
#include "ViewResponder.h"
#include "ViewTextField.h"

namespace {

using namespace platform;

// Keeps the last item that reached the target, so a test sees whether a pick was delivered.
struct Receiver : MenuTarget {
  MenuItem* chosen = nullptr;
  void MenuItemChosen(MenuItem* item) override { chosen = item; }
};

// Clears the responder in the destructor, so it is cleared even when a failed ASSERT returns
// early.
struct ResponderScope {
  explicit ResponderScope(ViewResponder* r) { SetViewResponder(r); }
  ~ResponderScope() { SetViewResponder(nullptr); }
};

TEST(ViewMenu, ScriptedPickReachesTheTargetAndCancelOrDisabledGiveNone) {
  Receiver rcv;
  Menu* top = new Menu();
  Menu* sub = new Menu();
  MenuItem* a = new MenuItem("a", &rcv);
  MenuItem* s = new MenuItem("sub", &rcv);
  s->SetSubmenu(sub);
  // From here the item holds the submenu; the test's own reference is let go.
  sub->Release();
  MenuItem* s0 = new MenuItem("s0", &rcv);
  MenuItem* s1 = new MenuItem("s1", &rcv);
  s1->SetEnabled(false);
  MenuItem* sep = MenuItem::Separator();
  top->AddItem(a);
  top->AddItem(sep);
  top->AddItem(s);
  sep->Release();
  sub->AddItem(s0);
  sub->AddItem(s1);
  for (MenuItem* i : {a, s, s0, s1}) i->Release();

  ScriptedResponder user;
  ResponderScope scope(&user);
  // A pick lists the item index at each level: {2, 0} is the top menu's third item, sub, then its
  // first item, s0; {1} is the separator.
  user.PushMenuChoice({2, 0});
  user.PushMenuChoice({2, 1});  // disabled
  user.PushMenuChoice({1});     // separator
  user.PushMenuCancel();
  EXPECT_EQ(Menu::PopUpContextMenu(top, Point{5, 6}, nullptr), s0);
  EXPECT_EQ(rcv.chosen, s0);
  EXPECT_EQ(s0->ParentMenu(), sub);
  rcv.chosen = nullptr;
  EXPECT_EQ(Menu::PopUpContextMenu(top, Point{}, nullptr), nullptr);
  EXPECT_EQ(Menu::PopUpContextMenu(top, Point{}, nullptr), nullptr);
  EXPECT_EQ(Menu::PopUpContextMenu(top, Point{}, nullptr), nullptr);
  EXPECT_EQ(rcv.chosen, nullptr);
  ASSERT_EQ(user.shownMenus.size(), 2u);
  // A separator shows as an empty string.
  EXPECT_EQ(user.shownMenus[0], (std::vector<std::string>{"a", "", "sub"}));
  EXPECT_EQ(user.shownMenus[1], (std::vector<std::string>{"s0", "s1"}));
  top->Release();
}

// Checked on each partial string: at most three characters, all digits.
struct DigitsOnly : Formatter {
  bool IsPartialStringValid(const std::string& t) override {
    return t.size() <= 3 && t.find_first_not_of("0123456789") == std::string::npos;
  }
};

struct EndCounter : TextFieldDelegate {
  std::string text;
  void TextDidEndEditing(TextField* f) override { text = f->StringValue(); }
};

TEST(ViewTextField, FormatterRefusesEditsAndEndingTellsTheDelegate) {
  TextField* f = new TextField(Rect{0, 0, 50, 20});
  DigitsOnly* fmt = new DigitsOnly;
  f->SetFormatter(fmt);
  fmt->Release();
  EndCounter d;
  f->SetDelegate(&d);
  // Of "1a2.34", 1, 2 and 3 are kept; a and . are refused, and 4 would make four characters, so
  // three are taken.
  EXPECT_EQ(f->TypeText("1a2.34"), 3);
  EXPECT_EQ(f->StringValue(), "123");
  // Deleting leaves "12", which the delegate reads when editing ends.
  f->DeleteBackward();
  f->EndEditing();
  EXPECT_EQ(d.text, "12");
  f->Release();
}

TEST(ViewDialogs, FilePanelAndAlertAnswers) {
  ScriptedResponder user;
  ResponderScope scope(&user);
  FilePanel save(FilePanel::kSave);
  save.allowedFileTypes = {"mid"};
  user.PushFile("/tmp/x.mid");
  user.PushFileCancel();
  std::string path = "keep";
  EXPECT_TRUE(save.RunModal(&path));
  EXPECT_EQ(path, "/tmp/x.mid");
  // A cancel returns false and leaves the path as it was.
  EXPECT_FALSE(save.RunModal(&path));
  EXPECT_EQ(path, "/tmp/x.mid");
  EXPECT_EQ(user.lastPanelTypes, std::vector<std::string>{"mid"});
  EXPECT_FALSE(save.RunModal(&path)) << "an empty queue cancels";

  Alert a;
  a.buttons = {"OK", "Cancel"};
  user.PushAlertButton(1);
  user.PushAlertButton(7);
  // The second answer, 7, is no button of two, so it gives -1.
  EXPECT_EQ(a.RunModal(), 1);
  EXPECT_EQ(a.RunModal(), -1);
  SetViewResponder(nullptr);
  EXPECT_EQ(a.RunModal(), -1) << "the default user dismisses";
}

TEST(ViewTimer, TicksFireValidTimersOnlyAndInvalidateReleases) {
  int fires = 0;
  // Two Ticks give two fires with no wait for the 0.04 s interval.
  Timer* t = Timer::Schedule(0.04, true, [&](Timer*) { ++fires; });
  size_t before = RunLoop::Main().TimerCount();
  RunLoop::Main().Tick();
  RunLoop::Main().Tick();
  EXPECT_EQ(fires, 2);
  // References now: the caller's from Schedule, this Retain and the run loop's, which Invalidate
  // drops; the two Releases below match the first two.
  t->Retain();
  t->Invalidate();
  EXPECT_EQ(RunLoop::Main().TimerCount(), before - 1);
  // Firing an invalidated timer does not call the callback.
  t->Fire();
  RunLoop::Main().Tick();
  EXPECT_EQ(fires, 2);
  t->Release();
  t->Release();

  int once = 0;
  Timer* oneShot = Timer::Schedule(0, false, [&](Timer*) { ++once; });
  RunLoop::Main().Tick();
  RunLoop::Main().Tick();
  EXPECT_EQ(once, 1);
  EXPECT_FALSE(oneShot->IsValid());
  EXPECT_EQ(oneShot->RetainCount(), 1) << "the run loop let go of it";
  oneShot->Release();
}

struct PaintView : View {
  using View::View;
  Rect drawn;
  void DrawRect(const Rect& r) override {
    drawn = r;
    // Row by row: the first two pixels are the top row, so the surface's (0, 0) gets the first and
    // (1, 1) the last.
    uint32_t px[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
    ContextDrawImage(CurrentContext(), px, 2, 2, 2);
  }
};

TEST(ViewKit, DisplayDrawsTheInvalidAreaTopRowFirstAndParentsOwnSubviews) {
  View* parent = new View(Rect{0, 0, 10, 10});
  PaintView* v = new PaintView(Rect{0, 0, 2, 2});
  parent->AddSubview(v);
  EXPECT_EQ(v->RetainCount(), 2);
  v->Release();
  // Nothing is marked yet, so nothing is drawn.
  EXPECT_FALSE(v->DisplayIfNeeded());
  // The 5 by 5 area is cut to the view's 2 by 2 bounds, as drawn shows.
  v->SetNeedsDisplayInRect(Rect{0, 0, 5, 5});
  EXPECT_EQ(DisplayPass(), 1) << "the system draws what needs display";
  EXPECT_EQ(v->drawn, (Rect{0, 0, 2, 2}));
  EXPECT_EQ(v->GetSurface().At(0, 0), 0xFF0000FFu);
  EXPECT_EQ(v->GetSurface().At(1, 1), 0xFFFFFFFFu);
  // The drawing context is cleared once the pass ends.
  EXPECT_EQ(CurrentContext(), nullptr);
  // Removal drops the parent's reference; without this Retain the view would be freed before its
  // count is checked.
  v->Retain();
  v->RemoveFromSuperview();
  EXPECT_EQ(v->RetainCount(), 1);
  EXPECT_TRUE(parent->Subviews().empty());
  v->Release();
  parent->Release();
}

// A closed editor view is a few MB of surface: waiting for a display pass must not keep it alive.
TEST(ViewKit, AViewLetGoBeforeTheDisplayPassIsFreedAtOnce) {
  // Counts live instances through the shared int, so freeing can be seen.
  struct CountedView : View {
    explicit CountedView(int* alive) : View(Rect{0, 0, 4, 4}), mAlive(alive) { ++*mAlive; }
    ~CountedView() override { --*mAlive; }
    int* mAlive;
  };
  int alive = 0;
  View* parent = new View(Rect{0, 0, 10, 10});
  View* v = new CountedView(&alive);
  parent->AddSubview(v);
  v->Release();
  v->SetNeedsDisplay(true);
  parent->SetNeedsDisplay(true);
  parent->Release();  // the window goes, and its views with it
  EXPECT_EQ(alive, 0) << "the view waited for the next display pass";
  EXPECT_EQ(DisplayPass(), 0);
}

// Handlers run newest first: for c and d the swallowing one runs then the first ("21"); for x it
// returns kCarbonNoErr and nothing after it runs ("2"). Selecting all first makes c replace "ab".
TEST(CarbonKit, HandlersRunNewestFirstAndEditTextTypesWhatTheyLeave) {
  CarbonWindow* w = new CarbonWindow(100, 50, true);
  CarbonEditText* e = new CarbonEditText(Rect{10, 10, 40, 12}, "ab");
  w->ContentView()->AddSubControl(e);
  e->Release();
  std::string order;
  e->InstallHandler([&](CarbonEvent&) { order += "1"; return kEventNotHandledErr; });
  int swallow = e->InstallHandler([&](CarbonEvent& ev) {
    order += "2";
    return ev.charCode == 'x' ? kCarbonNoErr : kEventNotHandledErr;
  });
  e->SelectAll();
  e->TypeText("cxd");
  EXPECT_EQ(e->Text(), "cd") << "typing replaces the selection; x was swallowed";
  EXPECT_EQ(order, "21" "2" "21");
  e->RemoveHandler(swallow);
  e->PressKey(8);
  EXPECT_EQ(e->Text(), "c");
  EXPECT_EQ(e->WindowFrame().x, 10);
  // A window point with y 12 on a control whose frame starts at y 10 becomes 2.
  EXPECT_EQ(e->ConvertFromWindow(Point{15, 12}).y, 2);
  EXPECT_EQ(e->Window(), w);
  w->Release();
}

}  // namespace
