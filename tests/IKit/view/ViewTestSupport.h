/*
 * Provides a view test fixture and two controls. ViewRecControl records every mouse and key event
 * with its coordinates and modifiers, counts its draws, and keeps the text from text entry.
 * ViewFillControl paints its rectangle so the panel has visible pixels. SetUp installs the
 * scripted responder before creating the GUI, then attaches the fill control and the recording
 * control and prepares drawing. TearDown deletes the GUI before it removes the responder.
 */
#pragma once
// A GUI of the product's size with a background and one recording control over the whole panel,
// shown in the view back end with a scripted user.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IControl.h"
#include "IGraphicsCocoa.h"
#include "IGraphicsMac.h"
#include "IParam.h"
#include "ViewResponder.h"

struct ViewRecControl : IControl {
  // No plug-in and parameter index -1, so the control is tied to no parameter.
  explicit ViewRecControl(IRECT r) : IControl(nullptr, r, -1) {}
  struct Event {
    std::string what;
    int x, y, d;
    IMouseMod mod;
  };
  std::vector<Event> events;
  // OnKeyDown returns this value, so a test can make the control decline a key.
  bool keyResult = true;
  int draws = 0;
  std::string entered;
  void OnMouseDown(int x, int y, IMouseMod* m) override { events.push_back({"down", x, y, 0, *m}); }
  void OnMouseUp(int x, int y, IMouseMod* m) override { events.push_back({"up", x, y, 0, *m}); }
  // The drag deltas are dropped and only the position is recorded.
  void OnMouseDrag(int x, int y, int, int, IMouseMod* m) override { events.push_back({"drag", x, y, 0, *m}); }
  void OnMouseDblClick(int x, int y, IMouseMod* m) override { events.push_back({"dbl", x, y, 0, *m}); }
  void OnMouseWheel(int x, int y, IMouseMod* m, int d) override { events.push_back({"wheel", x, y, d, *m}); }
  bool OnKeyDown(int x, int y, int key) override {
    // The key code goes in d and the modifiers are left at their default.
    events.push_back({"key", x, y, key, IMouseMod()});
    return keyResult;
  }
  bool Draw(IGraphics*) override {
    ++draws;
    return true;
  }
  void TextFromTextEntry(const char* text) override { entered = text; }
};

// Paints its rectangle in one colour.
struct ViewFillControl : IControl {
  ViewFillControl(IRECT r, IColor c) : IControl(nullptr, r, -1), colour(c) {}
  IColor colour;
  bool Draw(IGraphics* g) override { return g->FillIRect(&colour, &mRECT); }
};

class ViewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetViewResponder(&user);
    gui = new IGraphicsMac(nullptr, 1124, 567, 0);
    gui->SetBundleID("com.Duzidiri.audiounit.Ravazed Editor");
    // Attached first, so it is drawn underneath the recording control.
    gui->AttachControl(new ViewFillControl(IRECT(0, 0, 1124, 567), IColor(255, 10, 20, 30)));
    panel = new ViewRecControl(IRECT(0, 0, 1124, 567));
    gui->AttachControl(panel);
    gui->PrepDraw();
  }
  void TearDown() override {
    delete gui;
    // Cleared after the GUI is deleted, so the responder stays installed for the whole of the
    // GUI's teardown.
    platform::SetViewResponder(nullptr);
  }
  // The cast assumes OpenWindow returns the Cocoa view of this back end.
  IGraphicsCocoa_vRavazed_au* Open() { return static_cast<IGraphicsCocoa_vRavazed_au*>(gui->OpenWindow(nullptr)); }

  platform::ScriptedResponder user;
  IGraphicsMac* gui = nullptr;
  ViewRecControl* panel = nullptr;
};
