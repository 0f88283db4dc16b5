/*
 * Paints the editor panel's bitmap art from code, with no image files as input. kLooks gives each
 * image name a Kind, the size of one frame (or of one cell, for strips), up to two texts and a
 * kind-specific variant. PlanImages pairs every row from ImageRows with its look, works out the
 * full image size from the frame size and frame count, and checks that no row lacks a look and no
 * look lacks an image. PaintImage then paints each frame on its own canvas through PaintFrame,
 * which picks a painter by Kind, adds the captions and copies the frame into place. ImageClass
 * sorts a planned image into ground, cover, glass or control.
 */
#include "ArtImages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ArtTheme.h"

#ifndef RAVAZED_VERSION
// Used only when the build does not define the macro; the about window prints it after "Version ".
#define RAVAZED_VERSION "1.5.14"
#endif

namespace art {

using namespace theme;

namespace {

// ---- The looks, by image name ----
//
// Layout the sizes are made for (panel coordinates):
//   header 0..62 (logo, main tabs at the top, model, patch and category displays under them),
//   part column 0..148 x 64..504 (part selector, lights, locks, program steps, small mixer),
//   page area 150..1124 x 64..504 (974 x 440, one page per main tab; the multi settings page
//   covers the top 236 of it, over the mixer page),
//   bottom bar 506..567 (status display, MIDI ports, panel size, sync timer, about).
// Section sizes: oscillator zones 322 x 220, effect sections 322 x 146, multi effects and
// arpeggiator settings 480 x 196.

// The covers' wordings, one per reason a model lacks what lies under them.
constexpr const char* kTIOnly = "TI ONLY";                   // the classic models lack it
constexpr const char* kNotOnThisModel = "NOT ON THIS MODEL";  // an older model of the family lacks it

// Fields in order: name, kind, frame width, frame height, first text, second text, variant. The
// first text is the only label, or the off state's label; the second is the on state's label. The
// variant's meaning depends on the kind: the body to draw in a window, 1 for an accent push button
// or a down arrow, the chip flag for a cover, the style of a knob. FindLook returns the first
// entry with a given name, so a repeated name would hide the later entry. Every entry must belong
// to an image, or PlanImages fails.
const ArtLook kLooks[] = {
    // Backgrounds.
    {"BG_ID_PLAIN", Kind::Main, 1124, 567, nullptr, nullptr, 0},
    {"PROGRESS_INDICATOR_ID", Kind::Progress, 1124, 567, "PROCESSING, PLEASE WAIT...", nullptr, 0},
    {"MANAGER_BG_ID2", Kind::Library, 682, 407, nullptr, nullptr, 0},
    {"BG_ID_MULTIMODE", Kind::Page, 974, 440, nullptr, nullptr, 0},
    {"BG_ID_MULTISETTINGS", Kind::Page, 974, 414, nullptr, nullptr, 0},
    {"BG_ID_BROWSER", Kind::Page, 974, 440, nullptr, nullptr, 0},
    {"BG_ID_OSC", Kind::Page, 974, 440, nullptr, nullptr, 0},
    {"BG_ID_LFO", Kind::Page, 974, 440, nullptr, nullptr, 0},
    {"BG_ID_EFFECTS1", Kind::Page, 974, 440, nullptr, nullptr, 0},
    {"BG_ID_EFFECTS2", Kind::Page, 974, 440, nullptr, nullptr, 0},
    {"BG_ID_ARPEGGIATOR", Kind::Page, 974, 440, nullptr, nullptr, 0},
    {"BG_ID_QUICK", Kind::Section, 50, 414, nullptr, nullptr, 0},
    {"BG_ID_CATEGORY_FILTER", Kind::Section, 214, 52, nullptr, nullptr, 0},
    {"BG_ID_OSC1A", Kind::Zone, 340, 128, nullptr, nullptr, 0},
    {"BG_ID_OSC1B", Kind::Zone, 340, 128, nullptr, nullptr, 0},
    {"BG_ID_OSC1C", Kind::Zone, 340, 128, nullptr, nullptr, 0},
    {"BG_ID_OSC1D", Kind::Zone, 340, 128, nullptr, nullptr, 0},
    {"BG_ID_OSC1S", Kind::Zone, 340, 128, nullptr, nullptr, 0},
    {"BG_ID_OSC1SC", Kind::Zone, 340, 128, nullptr, nullptr, 0},
    {"BG_ID_OSC2A", Kind::Zone, 340, 190, nullptr, nullptr, 0},
    {"BG_ID_OSC2B", Kind::Zone, 340, 190, nullptr, nullptr, 0},
    {"BG_ID_OSC2C", Kind::Zone, 340, 190, nullptr, nullptr, 0},
    {"BG_ID_OSC2D", Kind::Zone, 340, 190, nullptr, nullptr, 0},
    {"BG_ID_OSC2S", Kind::Zone, 340, 190, nullptr, nullptr, 0},
    {"BG_ID_OSC2SC", Kind::Zone, 340, 190, nullptr, nullptr, 0},
    {"ID_OSCC_P1", Kind::Zone, 294, 70, nullptr, nullptr, 0},
    {"ID_OSCC_P2", Kind::Zone, 294, 70, nullptr, nullptr, 0},
    {"BG_DELAY", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_REVERB", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_REVERB2", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_DELAYC", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_DELAYF", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_RVRB1", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_RVRB2", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_ID_CHORUS1", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_ID_CHORUS2", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_ID_CHORUS2A", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_ID_CHORUS3", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_ID_CHORUS4", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_ID_CHORUS5", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_ID_DIST1", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_ID_DIST2", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_ID_DIST3", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    // Pictures the editor registers and its own code never shows, on which the panel puts what
    // comes and goes with a layer (their names are the registry's): the second output's label and
    // well (tab 4), envelopes 3 and 4 (tab 2), the vocoder's body (tab 5).
    {"BG_ID_DIST4", Kind::Plain, 160, 36, nullptr, nullptr, 0},
    {"BG_ID_DIST5", Kind::Plain, 282, 192, nullptr, nullptr, 0},
    {"BG_ID_DIST6", Kind::Plain, 620, 250, nullptr, nullptr, 0},
    {"BG_ID_FLBANK1", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_ID_FLBANK2", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_ID_FLBANK3", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_ID_FLBANK4", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_ID_FLBANK5", Kind::Zone, 314, 124, nullptr, nullptr, 0},
    {"BG_MULTI_DELAY", Kind::Zone, 484, 230, nullptr, nullptr, 0},
    {"BG_MULTI_REVERB", Kind::Zone, 484, 230, nullptr, nullptr, 0},
    {"BG_MULTI_REVERB2", Kind::Zone, 484, 230, nullptr, nullptr, 0},
    // The arpeggiator and patch sections' bodies by family (tab 6).
    {"BG_ID_CLASSIC_ARP", Kind::Ground, 958, 178, nullptr, nullptr, 0},
    {"BG_ID_TI_ARP", Kind::Ground, 958, 178, nullptr, nullptr, 0},

    // Windows.
    {"BG_ABOUT_ID", Kind::Window, 480, 280, "ABOUT", nullptr, 0},
    {"BG_FIRST_RUN_ID", Kind::Window, 520, 300, "WELCOME", nullptr, 1},
    {"BG_ID_MIDI_FILTERS", Kind::Window, 480, 320, "MIDI FILTER SETTINGS", nullptr, 2},
    {"BG_ID_REQUEST_CANCEL", Kind::Window, 320, 120, "DATA REQUEST", nullptr, 3},
    {"BG_RENAME_ID", Kind::Window, 220, 48, "RENAME PATCH", nullptr, 4},

    // Covers over what a model lacks, and over shared effects.
    {"ID_MINI_MXR_OVERLAY", Kind::Cover, 144, 288, kNotOnThisModel, nullptr, 0},
    {"ID_MIXER_OVERLAY", Kind::Cover, 960, 288, kNotOnThisModel, nullptr, 0},
    {"ID_OSC3_CTRL_OVERLAY", Kind::Cover, 294, 88, kNotOnThisModel, nullptr, 0},
    {"ID_OSC3_VOL_OVERLAY", Kind::Cover, 44, 42, kNotOnThisModel, nullptr, kCoverChip},
    {"ID_OSC2_FM_OVERLAY", Kind::Cover, 112, 32, kNotOnThisModel, nullptr, kCoverChip},
    {"ID_FILTERBANK_OVERLAY", Kind::Cover, 314, 142, kTIOnly, nullptr, 0},
    {"ID_REVERB2_OVERLAY", Kind::Cover, 314, 142, kTIOnly, nullptr, 0},
    {"ID_DIST_OVERLAY", Kind::Cover, 314, 142, kNotOnThisModel, nullptr, 0},
    {"ID_ENVFOLLOWER_OVERLAY", Kind::Cover, 314, 132, kNotOnThisModel, nullptr, 0},
    {"ID_SURROUND_OVERLAY", Kind::Cover, 76, 58, kNotOnThisModel, nullptr, kCoverChip},
    {"ID_LFOASSIGN_OVERLAY", Kind::Cover, 296, 50, kNotOnThisModel, nullptr, 0},
    {"ID_S1D_OVERLAY", Kind::Cover, 312, 24, kTIOnly, nullptr, 0},
    {"ID_S2S_OVERLAY", Kind::Cover, 154, 24, kTIOnly, nullptr, 0},
    {"ID_S4TO6_OVERLAY", Kind::Cover, 628, 84, kNotOnThisModel, nullptr, 0},
    {"ID_OSC1_MODE_OVERLAY", Kind::Cover, 106, 16, kTIOnly, nullptr, 0},
    {"ID_OSC2_MODE_OVERLAY", Kind::Cover, 106, 16, kTIOnly, nullptr, 0},
    {"ID_ENV_MODE_OVERLAY", Kind::Cover, 100, 16, kTIOnly, nullptr, 0},
    {"ID_COMMON_PAGE_OVERLAY", Kind::Cover, 64, 18, kTIOnly, nullptr, 0},
    {"ID_CHORUS_OVERLAY", Kind::Cover, 120, 16, kTIOnly, nullptr, 0},
    {"ID_ABOOST_OVERLAY", Kind::Cover, 314, 142, kTIOnly, nullptr, 0},
    {"ID_DIST2_OVERLAY", Kind::Cover, 64, 18, kTIOnly, nullptr, 0},
    // The classic models' shared delay in the TI models' multi settings view (tab 0); the TI delay
    // menu's chip on tab 4 is the chorus menu's.
    {"ID_DELAY_OVERLAY", Kind::Cover, 484, 230, kNotOnThisModel, nullptr, 0},
    {"ID_USERARP_OVERLAY", Kind::Cover, 958, 208, kTIOnly, nullptr, 0},
    {"BG_ID_DELAY_OVERRIDE1", Kind::Cover, 314, 124, "SET ON THE FX MASTER PART", nullptr, 0},
    // The TI's user pattern while another pattern plays (tab 6); the classic effect send's column
    // heading (tab 0). Registered, never shown by the editor's own code.
    {"BG_ID_DELAY_OVERRIDE2", Kind::Cover, 958, 208, "FOR PATTERN 1 (USER)", nullptr, 0},
    {"BTN_MULTIMODE_LED_PROTECT_ID", Kind::Plain, 46, 10, nullptr, nullptr, 0},
    {"BG_ID_INDICATOR_PROTECTOR", Kind::Glass, 12, 384, nullptr, nullptr, 0},

    // Knobs.
    {"IKNOBROTATERCONTROL_ID2", Kind::Knob, 40, 40, nullptr, nullptr, kKnobRing},
    {"IKNOBROTATERCONTROL_ID3", Kind::Knob, 28, 28, nullptr, nullptr, kKnobRing},
    {"IKNOBROTATERCONTROL_ID4", Kind::Knob, 22, 22, nullptr, nullptr, kKnobPlain},
    {"ROTATE_KEYRANGE", Kind::Knob, 40, 40, nullptr, nullptr, kKnobNotes},
    {"ROTATE_OFFTO127", Kind::Knob, 40, 40, "OFF", nullptr, kKnobOffFirst},
    {"SLIDER_PYSTY", Kind::FaderV, 24, 14, nullptr, nullptr, 0},
    {"SLIDER_VAAKA", Kind::FaderH, 14, 24, nullptr, nullptr, 0},

    // Radio strips.
    {"BUTTON_TAB_TOPBAR_ID", Kind::TabStrip, 96, 24, nullptr, nullptr, 0},
    {"BUTTON_TAB_SIDEBAR_ID", Kind::PartStrip, 36, 24, nullptr, nullptr, 0},

    // Two-state switches: the off state's text, then the on state's.
    {"BUTTON_LIB_DATATYPE_ID", Kind::TextSwitch, 90, 20, "SINGLES", "MULTIS", 0},
    {"BUTTON_MAIN_MULTISETT_ID", Kind::TextSwitch, 100, 20, "MIXER", "SETTINGS", 0},
    {"BTN_OFFON_ID", Kind::TextSwitch, 100, 20, "BANKS", "CATEGORIES", 0},
    {"BUTTON_PRIORITY_ID", Kind::TextSwitch, 84, 16, "LOW NOTES", "HIGH NOTES", 0},
    {"BUTTON_ENAB_DIS_ID", Kind::TextSwitch, 76, 16, "DISABLED", "ENABLED", 0},
    // The TI's global arpeggiator and delay switches name themselves (tab 0, TI models only).
    {"BUTTON_LINKSW_ID", Kind::TextSwitch, 110, 16, "ARPEGGIATOR OFF", "ARPEGGIATOR ON", 0},
    {"BUTTON_POLARITY_ID", Kind::TextSwitch, 72, 16, "NEGATIVE", "POSITIVE", 0},
    {"BUTTON_SUBWAVE_ID", Kind::TextSwitch, 76, 16, "SQUARE", "TRIANGLE", 0},
    {"BUTTON_MONOPOLYSW", Kind::TextSwitch, 56, 16, "POLY", "MONO", 0},
    {"BUTTON_ONOFFSW_ID1", Kind::TextSwitch, 48, 16, "OFF", "ON", 0},
    {"BUTTON_GAINSW_ID", Kind::TextSwitch, 84, 16, "GAIN OFF", "GAIN BOOST", 0},
    {"BUTTON_PHONOSW_ID", Kind::TextSwitch, 56, 16, "LINE", "PHONO", 0},
    {"BUTTON_RECEIVESW_ID", Kind::TextSwitch, 72, 16, "IGNORE", "RECEIVE", 0},
    {"BUTTON_PAGESW_ID", Kind::TextSwitch, 60, 16, "PAGE 1", "PAGE 2", 0},
    {"BUTTON_CHORSW_ID", Kind::TextSwitch, 52, 16, "SLOW", "FAST", 0},
    {"BUTTON_ONOFFSW_ID2", Kind::TextSwitch, 84, 16, "DELAY OFF", "DELAY ON", 0},
    {"BUTTON_MIXER_MUTE1_ID", Kind::PartButton, 40, 18, "01", nullptr, 0},
    {"BUTTON_MIXER_MUTE2_ID", Kind::PartButton, 40, 18, "02", nullptr, 0},
    {"BUTTON_MIXER_MUTE3_ID", Kind::PartButton, 40, 18, "03", nullptr, 0},
    {"BUTTON_MIXER_MUTE4_ID", Kind::PartButton, 40, 18, "04", nullptr, 0},
    {"BUTTON_MIXER_MUTE5_ID", Kind::PartButton, 40, 18, "05", nullptr, 0},
    {"BUTTON_MIXER_MUTE6_ID", Kind::PartButton, 40, 18, "06", nullptr, 0},
    {"BUTTON_MIXER_MUTE7_ID", Kind::PartButton, 40, 18, "07", nullptr, 0},
    {"BUTTON_MIXER_MUTE8_ID", Kind::PartButton, 40, 18, "08", nullptr, 0},
    {"BUTTON_MIXER_MUTE9_ID", Kind::PartButton, 40, 18, "09", nullptr, 0},
    {"BUTTON_MIXER_MUTE10_ID", Kind::PartButton, 40, 18, "10", nullptr, 0},
    {"BUTTON_MIXER_MUTE11_ID", Kind::PartButton, 40, 18, "11", nullptr, 0},
    {"BUTTON_MIXER_MUTE12_ID", Kind::PartButton, 40, 18, "12", nullptr, 0},
    {"BUTTON_MIXER_MUTE13_ID", Kind::PartButton, 40, 18, "13", nullptr, 0},
    {"BUTTON_MIXER_MUTE14_ID", Kind::PartButton, 40, 18, "14", nullptr, 0},
    {"BUTTON_MIXER_MUTE15_ID", Kind::PartButton, 40, 18, "15", nullptr, 0},
    {"BUTTON_MIXER_MUTE16_ID", Kind::PartButton, 40, 18, "16", nullptr, 0},
    // Registered with two frames, never shown by the editor's own code: the pictures under the
    // character's settings and the envelope follower's (tab 4), which gray with their zones.
    {"LED_MIXER_MIDI_LARGE_ID", Kind::Plain, 150, 58, nullptr, nullptr, 0},
    {"LED_MIXER_MIDI_ID", Kind::Led, 10, 10, nullptr, nullptr, 0},
    {"BUTTON_PATCHUP_ID", Kind::Arrow, 16, 11, nullptr, nullptr, 0},
    {"BUTTON_PATCHDW_ID", Kind::Arrow, 16, 11, nullptr, nullptr, 1},
    {"BUTTON_LOCK_WHITE_ID", Kind::Lock, 16, 16, nullptr, nullptr, 0},
    {"BTN_CHECKBOX_ID", Kind::Checkbox, 16, 16, nullptr, nullptr, 0},
    {"BUTTON_PART_MUTE", Kind::Speaker, 22, 18, nullptr, nullptr, 0},
    {"BUTTON_LINKSW_ID2", Kind::Chain, 24, 16, nullptr, nullptr, 0},
    {"BUTTON_ARP_POWER1", Kind::StepButton, 24, 16, "OFF", "ON", 0},
    {"BUTTON_ARP_POWER2", Kind::Plain, 152, 58, nullptr, nullptr, 0},
    {"BUTTON_ARP_LENGTH", Kind::LengthStrip, 28, 10, nullptr, nullptr, 0},

    // Momentary buttons.
    {"BUTTON_LIB_DISCARD_ID", Kind::Push, 80, 20, "DISCARD", nullptr, 0},
    {"BUTTON_LIB_CANCEL_ID", Kind::Push, 80, 20, "CANCEL", nullptr, 0},
    // Registered, never shown by the editor's own code: the picture under oscillator 3's settings
    // (tab 2), which grays with its zone.
    {"BUTTON_COPY_BUTTON", Kind::Plain, 166, 62, nullptr, nullptr, 0},
    {"BTN_EXIT_ABOUT_ID", Kind::Push, 70, 20, "CLOSE", nullptr, 0},
    {"BTN_SEE_ABOUT_ID", Kind::Push, 56, 18, "ABOUT", nullptr, 0},
    {"BTN_EXIT_FIRST_RUN_ID", Kind::Push, 90, 22, "GOT IT", nullptr, 1},
    {"ID_RANDOMIZE", Kind::Push, 96, 20, "RANDOMIZE", nullptr, 1},
    {"BTN_ADV_MIDI_SETTINGS_ID", Kind::Push, 96, 20, "MIDI SETTINGS", nullptr, 0},
    {"BTN_98x16_ID", Kind::Blank, 98, 16, nullptr, nullptr, 0},
    {"BTN_14x14_ID", Kind::Blank, 14, 14, nullptr, nullptr, 0},
    {"BTN_18x18_ID", Kind::Blank, 18, 18, nullptr, nullptr, 0},
};

// Linear search by exact name, returning nullptr when no entry matches. PlanImages calls it once
// per image row.
const ArtLook* FindLook(const std::string& name) {
  for (const ArtLook& s : kLooks)
    if (name == s.name) return &s;
  return nullptr;
}

// The main tabs, in the order of their ids.
const char* const kTabs[7] = {"MULTI", "LIBRARY", "OSC / FILTER", "LFO / MOD", "EFFECTS 1", "EFFECTS 2", "ARPEGGIATOR"};
// Sets both how many buttons the part strip stacks and their numbers, 1 to 16.
constexpr int kParts = 16;

// ---- Painters ----

// The body of a button in the rectangle, raised.
void ButtonBody(Canvas& cv, double x, double y, double w, double h, Colour top, Colour bottom) {
  // The corner radius is at most 3, and a quarter of the height on short bodies: h = 10 gives 2.5.
  const double r = std::min(3.0, h / 4);
  cv.FillRoundRect(x, y, w, h, r, top, bottom);
  cv.StrokeRoundRect(x, y, w, h, r, 1, kEdgeDark);
  // The highlight sits one pixel inside the top edge and is inset by the radius so it stays clear
  // of the rounded corners. The half-pixel offsets keep a 1-pixel line on a single pixel row.
  cv.Line(x + r + 0.5, y + 1.5, x + w - r - 0.5, y + 1.5, 1, Fade(kWhite, 30));
}

// Label size by button height: up to 12 gives 7, 13 to 16 gives 8, taller gives 9. A 20-pixel push
// button gets 9; a 16-pixel switch gets 8.
int LabelSize(int h) { return h <= 12 ? 7 : (h <= 16 ? 8 : 9); }

// The page panel: flat, so that a page drawn over a part of another one meets it without a seam.
void PagePanel(Canvas& cv, double x, double y, double w, double h) {
  // PaintPage uses the same fill, radius and border, so a page image laid at 150, 64 matches the
  // panel drawn here.
  cv.FillRoundRect(x, y, w, h, 6, kPage);
  cv.StrokeRoundRect(x, y, w, h, 6, 1, kPageBorder);
}

// Paints the whole 1124 x 567 backdrop to the layout at the top of the file: header, part column,
// page panel and bottom bar.
void PaintMain(Canvas& cv) {
  const int W = cv.W(), H = cv.H();
  cv.FillRoundRect(0, 0, W, H, 0, kBgTop, kBgBottom);
  // Header with the product's name.
  cv.FillRoundRect(0, 0, W, 62, 0, kBarTop, kBarBottom);
  // A dark line with a faint light line one pixel below it forms the seam under the header; the
  // bottom bar repeats the pair above itself.
  cv.Line(0, 62.5, W, 62.5, 1, kEdgeDark);
  cv.Line(0, 63.5, W, 63.5, 1, Fade(kWhite, 14));
  // The logo box is 136 wide so that it stays inside the 148-wide part column below it.
  cv.Text("RAVAZED", 21, true, kText, 12, 6, 136, 30, Align::Left);
  cv.FillRoundRect(12, 37, 30, 3, 1.5, kAccent);
  cv.Text("ZIZADI VIRUS EDITOR", 8, true, kTextDim, 12, 42, 136, 12, Align::Left);
  // Part column and page area.
  cv.FillRoundRect(0, 64, 148, 441, 0, kSidebar);
  cv.Line(148.5, 64, 148.5, 505, 1, kEdgeDark);
  cv.Line(149.5, 64, 149.5, 505, 1, Fade(kWhite, 10));
  PagePanel(cv, 150, 64, 974, 440);
  // Bottom bar.
  cv.FillRoundRect(0, 506, W, H - 506, 0, kBarTop, kBarBottom);
  cv.Line(0, 505.5, W, 505.5, 1, kEdgeDark);
  cv.Line(0, 506.5, W, 506.5, 1, Fade(kWhite, 14));
  // Screws in the corners.
  for (double sx : {5.5, W - 5.5})
    for (double sy : {5.5, H - 5.5}) {
      cv.FillCircle(sx, sy, 3, Rgb(70, 75, 84), Rgb(28, 30, 35));
      cv.Line(sx - 1.8, sy, sx + 1.8, sy, 1, kEdgeDark);
    }
}

void PaintPage(Canvas& cv) { PagePanel(cv, 0, 0, cv.W(), cv.H()); }

void PaintSection(Canvas& cv) {
  cv.FillRoundRect(0, 0, cv.W(), cv.H(), 5, kSectionFill);
  cv.StrokeRoundRect(0, 0, cv.W(), cv.H(), 5, 1, kSectionBorder);
  // The sheen starts and ends 5 pixels in, the section's corner radius, so it stays off the
  // curves.
  cv.Line(5, 1.5, cv.W() - 5, 1.5, 1, kSheen);
}

// The body of a section under its title band: the section's ground and its side and bottom edges,
// so that a zone drawn over a section of the page meets it without a seam.
void PaintZone(Canvas& cv) {
  const double W = cv.W(), H = cv.H();
  // The rounded rectangle starts 6 rows above the canvas and is 6 rows taller, so its top corners
  // and top border fall outside and are clipped. Only the sides, the bottom edge and the bottom
  // corners remain, which lets a zone continue a section from under its title band.
  cv.FillRoundRect(0, -6, W, H + 6, 5, kSectionFill);
  cv.StrokeRoundRect(0, -6, W, H + 6, 5, 1, kSectionBorder);
}

// The pattern-length strip of the arpeggiator: 32 numbered cells in a row, all off or all lit.
void PaintLengthStrip(Canvas& cv, const ArtLook& s, bool on) {
  // Cell i starts at i × s.w; with the 28-pixel cell that is 32 × 28 = 896 wide, the width
  // FrameSize gives this kind.
  for (int i = 0; i < 32; ++i) {
    const double x = i * s.w;
    cv.FillRoundRect(x + 1, 0.5, s.w - 2, s.h - 1, 2, on ? kAccent : Rgb(44, 48, 55), on ? kAccentDeep : Rgb(34, 37, 43));
    // The cells are numbered 1 to 32; the numbers are bold only on the lit frame.
    cv.Text(std::to_string(i + 1), 7, on, on ? kWhite : kTextFaint, x, 0, s.w, s.h);
  }
}

// The slot grids of the librarian: 8 columns of 16 names, the lower grid 215 pixels below the
// upper one, each name cell 62 x 12 with its slot number beside it.
void PaintLibrary(Canvas& cv) {
  // The left edge of each column. Each column holds a 62-wide name cell and a 21-wide number cell,
  // which leaves about 2 pixels before the next column.
  static const int kColumns[8] = {0, 85, 171, 256, 341, 426, 511, 596};
  cv.FillRoundRect(0, 0, cv.W(), cv.H(), 3, Rgb(13, 14, 17));
  for (int grid = 0; grid < 2; ++grid) {
    // 16 rows of 12 make each grid 192 tall, so the upper grid ends at 192 and the lower one spans
    // 215 to 407, the look's full height.
    const int top = grid * 215;
    for (int c = 0; c < 8; ++c)
      for (int r = 0; r < 16; ++r) {
        const int x = kColumns[c], y = top + r * 12;
        // The name cell and, to its right, the slot number on a darker ground.
        cv.FillRoundRect(x, y, 62, 12, 0, r % 2 ? Rgb(22, 25, 29) : Rgb(28, 31, 36));
        cv.FillRoundRect(x + 62, y, 21, 12, 0, r % 2 ? Rgb(17, 19, 22) : Rgb(21, 23, 27));
        char number[8];
        // Slot numbers run down each column and then across: column c, row r gives c × 16 + r + 1.
        // Column 2, row 5 gives 38, printed as "038". The 8-byte buffer holds the three digits and
        // the terminator.
        std::snprintf(number, sizeof number, "%03d", c * 16 + r + 1);
        cv.Text(number, 7, false, kTextFaint, x + 62, y, 20, 12, Align::Centre);
      }
  }
  // The band between the grids carries the lower bank's menu.
  cv.FillRoundRect(0, 194, cv.W(), 19, 3, Rgb(34, 38, 44));
  cv.StrokeRoundRect(0, 194, cv.W(), 19, 3, 1, kSectionBorder);
}

void PaintProgress(Canvas& cv, const ArtLook& s) {
  // A black veil at alpha 150 darkens the panel under the dialog.
  cv.Clear(Rgb(0, 0, 0, 150));
  // The dialog around the cancel button, which the editor puts at 669, 282.
  const double x = 362, y = 222, w = 400, h = 96;
  // A shadow 3 pixels wider on each side is drawn before the box.
  cv.FillRoundRect(x - 3, y - 3, w + 6, h + 6, 10, Rgb(0, 0, 0, 90));
  cv.FillRoundRect(x, y, w, h, 8, kSectionTop, kSectionBottom);
  cv.StrokeRoundRect(x, y, w, h, 8, 1, Rgb(92, 99, 110));
  cv.FillRoundRect(x + 18, y + 18, 3, 14, 1.5, kAccent);
  cv.Text(s.a, 12, true, kText, x + 28, y + 16, w - 44, 18, Align::Left);
  cv.Text("The editor is talking to the Virus.", 9, false, kTextDim, x + 28, y + 36, w - 44, 14, Align::Left);
  // Eight dots, 45 degrees apart, on a circle of radius 9 centred at x + 40, y + 72. They start at
  // the top and go clockwise. Their alpha rises from 60 to 60 + 7 × 24 = 228, so the circle reads
  // as a spinner.
  for (int i = 0; i < 8; ++i) {
    const double a = i * 3.14159265358979 / 4;
    cv.FillCircle(x + 40 + 9 * std::sin(a), y + 72 - 9 * std::cos(a), 2.1, Fade(kAccent, 60 + i * 24));
  }
  cv.Text("Bank requests can be cancelled.", 8, false, kTextFaint, x + 58, y + 62, 240, 20, Align::Left);
}

// Texts of the windows.
void WindowBody(Canvas& cv, int variant) {
  // The variant picks the body. 0 is about, 1 is first run, 3 is data request. Any other variant
  // gets only the frame and the title drawn by PaintWindow.
  const int W = cv.W();
  switch (variant) {
    case 0: {  // about
      cv.Text("RAVAZED EDITOR", 24, true, kText, 0, 48, W, 32);
      cv.FillRoundRect(W / 2.0 - 24, 84, 48, 3, 1.5, kAccent);
      cv.Text("Remote editor and librarian for the Zizadi Virus", 11, false, kTextDim, 0, 100, W, 16);
      cv.Text("classic and TI models", 11, false, kTextDim, 0, 118, W, 16);
      // The version macro is joined to the text at build time.
      cv.Text(std::string("Version ") + RAVAZED_VERSION, 10, true, kText, 0, 156, W, 16);
      cv.Text("Duzidiri", 10, false, kTextDim, 0, 176, W, 16);
      cv.Text("Banks, settings and the log live in Documents/Duzidiri/Zizadi Ravazed Editor.", 9, false, kTextFaint, 0,
              214, W, 14);
      break;
    }
    case 1: {  // first run
      cv.Text("Welcome to the Ravazed Editor", 15, true, kText, 24, 44, W - 48, 22, Align::Left);
      static const char* const kSteps[] = {
          "Choose the MIDI OUT and MIDI IN ports that reach your Virus.",
          "Choose your Virus model.",
          "Request the multi and its parts from the device to fill the panel.",
          "Open the LIBRARY tab to browse, store and send your banks.",
      };
      // Four numbered steps, 34 pixels apart, at y = 84, 118, 152 and 186. Each step's number sits
      // in an accent disc at x 36.
      for (int i = 0; i < 4; ++i) {
        const double y = 84 + i * 34;
        cv.FillCircle(36, y + 9, 9, kAccent, kAccentDeep);
        cv.Text(std::to_string(i + 1), 10, true, kWhite, 27, y, 18, 18);
        cv.Text(kSteps[i], 10, false, kText, 54, y, W - 78, 18, Align::Left);
      }
      cv.Text("Every change on the panel goes to the device at once.", 9, false, kTextFaint, 24, 232, W - 48, 14,
              Align::Left);
      break;
    }
    case 3:  // data request
      cv.Text("Waiting for the device...", 10, false, kTextDim, 20, 50, W - 40, 16, Align::Left);
      break;
    default:
      break;
  }
}

void PaintWindow(Canvas& cv, const ArtLook& s) {
  const double W = cv.W(), H = cv.H();
  // A window under 60 tall is painted as a compact entry box: a 16-pixel title band, radius 4, and
  // a name field in place of a body. In the table this applies only to the 48-tall rename window.
  const bool small = H < 60;
  const double band = small ? 16 : 26;
  const double r = small ? 4 : 8;
  cv.FillRoundRect(0, 0, W, H, r, kSectionTop, kSectionBottom);
  // The band is filled with rounded corners. The next fill squares off its lower half, so only its
  // top corners stay round.
  cv.FillRoundRect(1, 1, W - 2, band, r - 1, kBarTop, kBarBottom);
  cv.FillRoundRect(1, band / 2 + 1, W - 2, band / 2, 0, kBarBottom);
  // The line under the band is dark on compact windows and in the accent colour on full ones.
  cv.Line(1, band + 1.5, W - 1, band + 1.5, 1, small ? kEdgeDark : kAccentDeep);
  cv.StrokeRoundRect(0, 0, W, H, r, 1, Rgb(92, 99, 110));
  // The title is left-aligned, inset 8 on compact windows and 14 on full ones, and as tall as the
  // band.
  cv.Text(s.a, small ? 8 : 11, true, kText, small ? 8 : 14, 1, W - 28, band, Align::Left);
  if (small) {
    // A field for the name entry.
    cv.FillRoundRect(8, band + 6, W - 16, H - band - 12, 3, kWell);
    cv.Line(11, band + 7.5, W - 11, band + 7.5, 1, Fade(kBlack, 200));
    return;
  }
  // Only full-size windows reach the body painter.
  WindowBody(cv, s.variant);
}

// A cover: hatched, with its reason in capitals, in as many lines as its width needs. A chip (a
// title band's menu, a row's cells, or any cover of a single control) is opaque and hides what it
// covers; a larger cover lets the section under it show through.
void PaintCover(Canvas& cv, const ArtLook& s) {
  const int W = cv.W(), H = cv.H();
  // A cover is a chip when it is under 30 tall or its variant is kCoverChip. The 24-tall
  // ID_S1D_OVERLAY is a chip by height; the 42-tall ID_OSC3_VOL_OVERLAY is one only by its
  // variant.
  const bool chip = H < 30 || s.variant == kCoverChip;
  const double r = std::min(5.0, H / 4.0);
  // OR-ing the top byte sets the fill's alpha to 255 for chips; larger covers keep the alpha
  // kCover already has.
  cv.FillRoundRect(0, 0, W, H, r, chip ? (kCover | 0xff000000u) : kCover);
  // Pixels where x + y is a multiple of 8 form diagonal stripes 8 pixels apart. Only pixels
  // already more than about 40 % opaque (alpha above 100) are lightened, so the empty corners
  // outside the rounded body stay transparent.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      if ((x + y) % 8 != 0) continue;
      const uint32_t p = cv.Bitmap().GetPixel(x, y);
      if ((p >> 24) > 100) cv.Blend(x, y, Fade(kWhite, 16), 1.0);
    }
  cv.StrokeRoundRect(0, 0, W, H, r, 1, Fade(kWhite, 34));
  // The words in lines that fit, at the largest size (of the cover's own, down to 7) that lets them.
  std::vector<std::string> words;
  // Splits the reason at each space: "NOT ON THIS MODEL" gives four words. The text is rebuilt as
  // a std::string on every step, and a missing text is not handled.
  for (size_t i = 0, j; i < std::strlen(s.a); i = j + 1) {
    j = std::string(s.a).find(' ', i);
    if (j == std::string::npos) j = std::strlen(s.a);
    words.push_back(std::string(s.a).substr(i, j - i));
  }
  // The starting size depends on height: 100 or more starts at 12, 30 to 99 at 10, below 30 at 8.
  // Each failed layout retries one size smaller, down to 7.
  for (int size = H >= 100 ? 12 : (H >= 30 ? 10 : 8); size >= 7; --size) {
    std::vector<std::string> lines;
    bool fits = true;
    for (const std::string& w : words) {
      // Greedy packing: a word joins the current line if the joined text still fits within W − 8
      // (4 pixels of margin each side); otherwise it starts a new line.
      if (!lines.empty() && Canvas::TextWidth(lines.back() + " " + w, size, true) <= W - 8) lines.back() += " " + w;
      else lines.push_back(w);
      // The flag also catches a single word too wide for the cover by itself.
      fits = fits && Canvas::TextWidth(lines.back(), size, true) <= W - 8;
    }
    const double th = size + 4;
    // The loop retries at a smaller size when a line overflows or the lines, size + 4 each, exceed
    // H − 2. At 7 it draws regardless. For H = 16 at size 8, one line needs 12 ≤ 14 and passes;
    // two lines need 24 and force size 7, where 22 still exceeds 14 but is drawn anyway.
    if ((!fits || th * lines.size() > H - 2) && size > 7) continue;
    // Centres the block of lines vertically; the block can be taller than the cover, which makes
    // top negative.
    const double top = (H - th * lines.size()) / 2.0;
    for (size_t i = 0; i < lines.size(); ++i)
      cv.Text(lines[i], size, true, Fade(kWhite, 230), 0, top + th * i, W, th);
    break;
  }
}

// Only the top half gets a faint white wash; the lower half stays transparent, giving a glass
// sheen over what lies beneath.
void PaintGlass(Canvas& cv) { cv.FillRoundRect(0, 0, cv.W(), cv.H() / 2.0, 2, Rgb(255, 255, 255, 7)); }

// Knob frame for value t (0..1): the pointer sweeps 300 degrees, from 150 degrees left of twelve
// o'clock to 150 degrees right of it.
void PaintKnob(Canvas& cv, const ArtLook& s, int frame, int frames) {
  const double size = s.w;
  const double cx = size / 2, cy = size / 2;
  // The first frame maps to 0 and the last to 1: with 128 frames, frame 64 gives t ≈ 0.504, so the
  // angle is −150 + 300 × 0.504 ≈ 1.2 degrees. A single frame gives t = 0.
  const double t = frames > 1 ? double(frame) / (frames - 1) : 0;
  const double angle = -150 + 300 * t;
  // Every knob style except the plain one draws the value ring.
  const bool ring = s.variant != kKnobPlain;
  // Only frame 0 of an off-first knob counts as off. That frame shows the look's text in accent
  // colour and a grey pointer, with no lit arc.
  const bool off = s.variant == kKnobOffFirst && frame == 0;
  // Worked sizes: a 40 knob has ring radius 17, ring width 3 and body 12.5; a 28 knob has 11.5,
  // 2.4 and 8; the plain 22 knob has a body of 9.
  const double ringR = size / 2 - (size >= 40 ? 3 : 2.5);
  const double ringW = size >= 40 ? 3 : 2.4;
  const double body = ring ? size / 2 - (size >= 40 ? 7.5 : 6) : size / 2 - 2;
  if (ring) {
    // The grey track always covers the full 300 degrees; the accent arc runs from the start to the
    // current angle and is skipped at t = 0.
    cv.StrokeArc(cx, cy, ringR, ringW, -150, 150, Rgb(52, 57, 65));
    if (!off && t > 0) cv.StrokeArc(cx, cy, ringR, ringW, -150, angle, kAccent);
  }
  // A dark disc 1.2 larger and 1.2 lower is drawn first, as the knob's drop shadow.
  cv.FillCircle(cx, cy + 1.2, body + 1.2, Fade(kBlack, 120));
  cv.FillCircle(cx, cy, body, Rgb(96, 102, 112), Rgb(34, 37, 43));
  cv.StrokeCircle(cx, cy, body - 0.5, 1, kEdgeDark);
  // A faint white arc across the top, ±55 degrees, lights the body's rim.
  cv.StrokeArc(cx, cy, body - 1.6, 1, -55, 55, Fade(kWhite, 46));
  // Note knobs get a larger centre cap so the note name fits inside it.
  const double cap = body * (s.variant == kKnobNotes ? 0.74 : 0.62);
  cv.FillCircle(cx, cy, cap, Rgb(64, 69, 78), Rgb(44, 48, 55));
  const double rad = angle * 3.14159265358979323846 / 180;
  // The angle is measured clockwise from twelve o'clock. x follows sin and y follows −cos because
  // canvas y grows downward.
  const double sx = std::sin(rad), cy0 = -std::cos(rad);
  // On note knobs the pointer runs only from 78 % to 90 % of the body, outside the name; on other
  // knobs it runs from 28 % to 90 %.
  const double from = s.variant == kKnobNotes ? body * 0.78 : body * 0.28;
  const double pw = size >= 40 ? 2.4 : 1.9;
  cv.Line(cx + sx * from, cy + cy0 * from, cx + sx * body * 0.9, cy + cy0 * body * 0.9, pw,
          off ? Rgb(120, 126, 136) : Rgb(246, 246, 246));
  if (s.variant == kKnobNotes) {
    static const char* const kNotes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // MIDI note 60 is C3.
    const std::string note = std::string(kNotes[frame % 12]) + std::to_string(frame / 12 - 2);
    cv.Text(note, 7, true, kText, cx - cap, cy - 6, 2 * cap, 12);
  } else if (off) {
    cv.Text(s.a, 8, true, kAccent, cx - cap, cy - 6, 2 * cap, 12);
  }
}

// A fader cap has one look for every frame. The vertical cap gets grip lines across it and a white
// centre line; the horizontal cap gets the same turned 90 degrees.
void PaintFader(Canvas& cv, bool vertical) {
  const double W = cv.W(), H = cv.H();
  cv.FillRoundRect(0.5, 0.5, W - 1, H - 1, 2.5, Rgb(132, 138, 148), Rgb(58, 62, 70));
  cv.StrokeRoundRect(0.5, 0.5, W - 1, H - 1, 2.5, 1, kEdgeDark);
  if (vertical) {
    cv.Line(3, 3.5, W - 3, 3.5, 1, Fade(kBlack, 90));
    cv.Line(3, H - 3.5, W - 3, H - 3.5, 1, Fade(kBlack, 90));
    cv.Line(2.5, H / 2, W - 2.5, H / 2, 1.6, kWhite);
  } else {
    cv.Line(3.5, 3, 3.5, H - 3, 1, Fade(kBlack, 90));
    cv.Line(W - 3.5, 3, W - 3.5, H - 3, 1, Fade(kBlack, 90));
    cv.Line(W / 2, 2.5, W / 2, H - 2.5, 1.6, kWhite);
  }
}

void PaintTextSwitch(Canvas& cv, const ArtLook& s, bool on) {
  const double W = cv.W(), H = cv.H();
  // The on frame uses the lit body and a glowing lamp at x 7.5; the label starts at 13 to clear
  // the lamp.
  ButtonBody(cv, 0.5, 0.5, W - 1, H - 1, on ? kLitTop : kButtonTop, on ? kLitBottom : kButtonBottom);
  const double lx = 7.5, ly = H / 2;
  if (on) {
    cv.FillCircle(lx, ly, 4.2, Fade(kAccent, 80));
    cv.FillCircle(lx, ly, 2.6, Rgb(255, 190, 120), kAccent);
  } else {
    cv.FillCircle(lx, ly, 2.6, Rgb(58, 34, 26), Rgb(40, 26, 22));
  }
  // The off frame shows the first text and the on frame shows the second.
  cv.Text(on ? s.b : s.a, LabelSize(int(H)), true, on ? kWhite : kTextDim, 13, 0, W - 15, H);
}

void PaintLedButton(Canvas& cv, const ArtLook& s, bool on) {
  const double W = cv.W(), H = cv.H();
  ButtonBody(cv, 0.5, 0.5, W - 1, H - 1, kButtonTop, kButtonBottom);
  // The lamp is a square of side H − 10, set 5 pixels in, so it leaves a 5-pixel margin above and
  // below; the label fills the space to its right.
  const double l = H - 10;
  cv.FillRoundRect(5, 5, l, l, 1.5, on ? Rgb(255, 170, 90) : Rgb(52, 30, 24), on ? kAccent : Rgb(36, 24, 20));
  cv.Text(on ? s.b : s.a, LabelSize(int(H)), true, on ? kWhite : kTextDim, 6 + l, 0, W - 8 - l, H);
}

void PaintPush(Canvas& cv, const ArtLook& s) {
  const double W = cv.W(), H = cv.H();
  // Variant 1 gets an orange body and a white label; all other push buttons get the plain body.
  if (s.variant == 1) ButtonBody(cv, 0.5, 0.5, W - 1, H - 1, Rgb(236, 100, 40), kAccentDeep);
  else ButtonBody(cv, 0.5, 0.5, W - 1, H - 1, kButtonTop, kButtonBottom);
  cv.Text(s.a, LabelSize(int(H)), true, s.variant == 1 ? kWhite : kText, 2, 0, W - 4, H);
}

void PaintBlank(Canvas& cv) {
  const double W = cv.W(), H = cv.H();
  const double r = std::min(3.0, H / 4);
  // Only a translucent white fill, outline and top highlight are drawn, so the art underneath
  // shows through.
  cv.FillRoundRect(0.5, 0.5, W - 1, H - 1, r, Rgb(255, 255, 255, 16));
  cv.StrokeRoundRect(0.5, 0.5, W - 1, H - 1, r, 1, Rgb(255, 255, 255, 52));
  cv.Line(0.5 + r, 1.5, W - 0.5 - r, 1.5, 1, Rgb(255, 255, 255, 26));
}

// One button of a radio strip: off, or lit.
void RadioButton(Canvas& cv, double x, double y, double w, double h, const std::string& text, int size, bool on) {
  // Each button is inset 1 pixel, so neighbouring buttons in a strip have a 2-pixel gap.
  ButtonBody(cv, x + 1, y + 1, w - 2, h - 2, on ? kLitTop : kButtonTop, on ? kLitBottom : kButtonBottom);
  // A lit button gets an accent bar 4 pixels above its bottom, and its label moves up one pixel.
  if (on) cv.Line(x + 6, y + h - 4, x + w - 6, y + h - 4, 2.2, kAccent);
  cv.Text(text, size, true, on ? kWhite : kTextDim, x + 2, y + (on ? -1 : 0), w - 4, h);
}

void PaintPartButton(Canvas& cv, const ArtLook& s, bool on) {
  const double W = cv.W(), H = cv.H();
  // Green when on, grey when off; the label is the look's first text on both frames.
  ButtonBody(cv, 0.5, 0.5, W - 1, H - 1, on ? kGreenTop : kButtonTop, on ? kGreenBottom : kButtonBottom);
  cv.Text(s.a, 9, true, on ? kWhite : kTextDim, 0, 0, W, H);
}

void PaintLed(Canvas& cv, bool on) {
  // The diameter comes from the width alone, so the LED look must be square; it is 10 × 10.
  const double s = cv.W(), c = s / 2;
  if (on) {
    // The lit LED stacks three discs: a faint glow at full radius, a pink lens 2 pixels smaller,
    // and a white highlight offset up and left by 35 % of the lens radius (at least 1 pixel).
    cv.FillCircle(c, c, c, Fade(kPink, 80));
    cv.FillCircle(c, c, c - 2, Rgb(255, 150, 205), kPinkDeep);
    cv.FillCircle(c - (c - 2) * 0.35, c - (c - 2) * 0.35, std::max(1.0, (c - 2) * 0.35), Fade(kWhite, 170));
  } else {
    cv.FillCircle(c, c, c - 1.5, kPinkOff, Rgb(40, 18, 30));
    cv.StrokeCircle(c, c, c - 1.5, 1, kEdgeDark);
  }
}

// The look's variant 1 makes the down arrow; the on frame lights the body and the triangle.
void PaintArrow(Canvas& cv, bool down, bool on) {
  const double W = cv.W(), H = cv.H();
  ButtonBody(cv, 0.5, 0.5, W - 1, H - 1, on ? kLitTop : kButtonTop, on ? kLitBottom : kButtonBottom);
  const Colour c = on ? kAccent : kTextDim;
  const double cx = W / 2;
  if (down) cv.FillTriangle(cx - 4.5, H / 2 - 2.5, cx + 4.5, H / 2 - 2.5, cx, H / 2 + 2.8, c);
  else cv.FillTriangle(cx - 4.5, H / 2 + 2.5, cx + 4.5, H / 2 + 2.5, cx, H / 2 - 2.8, c);
}

// Coordinates are fixed for the 16 × 16 look. Locked draws a closed shackle centred over the body;
// unlocked shifts the shackle right with one leg raised.
void PaintLock(Canvas& cv, bool locked) {
  const Colour c = locked ? kWhite : Rgb(128, 134, 144);
  cv.FillRoundRect(3, 7.5, 10, 7.5, 1.5, c);
  cv.FillCircle(8, 10.6, 1.2, locked ? kEdgeDark : Rgb(40, 43, 49));
  if (locked) {
    cv.StrokeArc(8, 6.5, 3, 1.6, -90, 90, c);
    cv.Line(5, 6.5, 5, 8, 1.6, c);
    cv.Line(11, 6.5, 11, 8, 1.6, c);
  } else {
    cv.StrokeArc(10.5, 4.5, 3, 1.6, -90, 90, c);
    cv.Line(13.5, 4.5, 13.5, 6, 1.6, c);
    cv.Line(7.5, 4.5, 7.5, 8, 1.6, c);
  }
}

void PaintCheckbox(Canvas& cv, bool checked) {
  cv.FillRoundRect(1, 1, 14, 14, 2.5, Rgb(16, 18, 21));
  cv.StrokeRoundRect(1, 1, 14, 14, 2.5, 1, Rgb(104, 110, 120));
  if (checked) {
    cv.Line(4.2, 8.2, 7, 11.2, 2, kAccent);
    cv.Line(7, 11.2, 11.8, 4.8, 2, kAccent);
  }
}

// On adds two green arcs to the right as sound waves; off draws a red cross there.
void PaintSpeaker(Canvas& cv, bool on) {
  const double W = cv.W(), H = cv.H();
  ButtonBody(cv, 0.5, 0.5, W - 1, H - 1, kButtonTop, kButtonBottom);
  const Colour c = on ? kWhite : Rgb(120, 126, 136);
  const double cy = H / 2;
  cv.FillRoundRect(5, cy - 2, 3, 4, 0.5, c);
  cv.FillTriangle(7.5, cy - 2, 11.5, cy - 5.5, 11.5, cy + 5.5, c);
  cv.FillTriangle(7.5, cy - 2, 7.5, cy + 2, 11.5, cy + 5.5, c);
  if (on) {
    cv.StrokeArc(12, cy, 3.5, 1.2, 40, 140, kGreenTop);
    cv.StrokeArc(12, cy, 6.5, 1.2, 45, 135, kGreenTop);
  } else {
    cv.Line(14, cy - 3, 19, cy + 3, 1.5, Rgb(230, 70, 60));
    cv.Line(14, cy + 3, 19, cy - 3, 1.5, Rgb(230, 70, 60));
  }
}

// On draws two overlapping links; off draws them apart.
void PaintChain(Canvas& cv, bool on) {
  const double W = cv.W(), H = cv.H();
  ButtonBody(cv, 0.5, 0.5, W - 1, H - 1, kButtonTop, kButtonBottom);
  const Colour c = on ? kAccent : Rgb(120, 126, 136);
  const double cy = H / 2;
  if (on) {
    cv.StrokeRoundRect(4, cy - 3, 10, 6, 3, 1.5, c);
    cv.StrokeRoundRect(10, cy - 3, 10, 6, 3, 1.5, c);
  } else {
    cv.StrokeRoundRect(3, cy - 3, 8, 6, 3, 1.5, c);
    cv.StrokeRoundRect(13, cy - 3, 8, 6, 3, 1.5, c);
  }
}

void PaintStep(Canvas& cv, const ArtLook& s, bool on) {
  const double W = cv.W(), H = cv.H();
  // When lit, variant 0 gets green and any other variant orange; the off state is always the plain
  // button.
  const Colour top = on ? (s.variant == 0 ? kGreenTop : Rgb(236, 100, 40)) : kButtonTop;
  const Colour bottom = on ? (s.variant == 0 ? kGreenBottom : kAccentDeep) : kButtonBottom;
  ButtonBody(cv, 0.5, 0.5, W - 1, H - 1, top, bottom);
  const char* text = on ? s.b : s.a;
  // The label is skipped when the text is null or empty; buttons 10 or less tall use size 6.
  if (text && *text) cv.Text(text, H <= 10 ? 6 : 7, true, on ? kWhite : kTextFaint, 0, 0, W, H);
}

// Paints frame `frame` of image into a canvas of one frame.
void PaintFrame(Canvas& cv, const ArtLook& s, int frame, int frames) {
  // Frame 0 is off and every later frame counts as on. Only knobs use the frame number itself.
  const bool on = frame > 0;
  switch (s.kind) {
    case Kind::Main: PaintMain(cv); break;
    case Kind::Page: PaintPage(cv); break;
    case Kind::Section: PaintSection(cv); break;
    case Kind::Zone: PaintZone(cv); break;
    case Kind::Plain: cv.FillRoundRect(0, 0, cv.W(), cv.H(), 0, kSectionFill); break;
    case Kind::Ground: cv.FillRoundRect(0, 0, cv.W(), cv.H(), 0, kPage); break;
    case Kind::LengthStrip: PaintLengthStrip(cv, s, on); break;
    case Kind::Library: PaintLibrary(cv); break;
    case Kind::Progress: PaintProgress(cv, s); break;
    case Kind::Window: PaintWindow(cv, s); break;
    case Kind::Cover: PaintCover(cv, s); break;
    case Kind::Glass: PaintGlass(cv); break;
    case Kind::Knob: PaintKnob(cv, s, frame, frames); break;
    case Kind::FaderV: PaintFader(cv, true); break;
    case Kind::FaderH: PaintFader(cv, false); break;
    case Kind::TextSwitch: PaintTextSwitch(cv, s, on); break;
    case Kind::LedButton: PaintLedButton(cv, s, on); break;
    case Kind::Push: PaintPush(cv, s); break;
    case Kind::Blank: PaintBlank(cv); break;
    case Kind::PartButton: PaintPartButton(cv, s, on); break;
    case Kind::Led: PaintLed(cv, on); break;
    case Kind::Arrow: PaintArrow(cv, s.variant == 1, on); break;
    case Kind::Lock: PaintLock(cv, on); break;
    case Kind::Checkbox: PaintCheckbox(cv, on); break;
    case Kind::Speaker: PaintSpeaker(cv, on); break;
    case Kind::Chain: PaintChain(cv, on); break;
    case Kind::StepButton: PaintStep(cv, s, on); break;
    // Every cell of a strip frame has the same state: frame 0 draws all seven tabs off, and any
    // later frame draws them all lit.
    case Kind::TabStrip:
      // Tabs sit side by side at i × 96, which makes 672 pixels for the seven.
      for (int i = 0; i < 7; ++i) RadioButton(cv, i * s.w, 0, s.w, s.h, kTabs[i], 9, on);
      break;
    case Kind::PartStrip:
      // The 16 part buttons stack 24 apart, which makes the strip 384 tall.
      for (int i = 0; i < kParts; ++i) RadioButton(cv, 0, i * s.h, s.w, s.h, std::to_string(i + 1), 10, on);
      break;
  }
}

// Size of one frame of the file.
void FrameSize(const ArtLook& s, int* w, int* h) {
  *w = s.w;
  *h = s.h;
  // Strip looks store one cell's size, so the frame is the cell times the cell count: tabs 7 × 96
  // = 672 wide, parts 16 × 24 = 384 tall, length cells 32 × 28 = 896 wide.
  if (s.kind == Kind::TabStrip) *w = 7 * s.w;
  if (s.kind == Kind::PartStrip) *h = kParts * s.h;
  if (s.kind == Kind::LengthStrip) *w = 32 * s.w;
}

}  // namespace

// Builds one ArtImage per row of ImageRows, in row order. It stops at the first problem, returning
// false with a message in *error; out then holds only the rows planned before that row.
bool PlanImages(std::vector<ArtImage>* out, std::string* error) {
  out->clear();
  for (const ImageRow& row : ImageRows()) {
    const ArtLook* look = FindLook(row.name);
    if (!look) {
      *error = std::string("image ") + row.name + " has no look";
      return false;
    }
    int fw = 0, fh = 0;
    FrameSize(*look, &fw, &fh);
    // A row marked horizontal with more than one frame lays its frames left to right; any other
    // row stacks them top to bottom. A 100 × 20 two-frame switch becomes 200 × 20 side by side, or
    // 100 × 40 stacked.
    const bool sideBySide = row.horizontal && row.frames > 1;
    ArtImage image{&row, look, sideBySide ? fw * row.frames : fw, sideBySide ? fh : fh * row.frames};
    // Rejects an image whose width or height exceeds kMaxImageSide.
    if (image.width > kMaxImageSide || image.height > kMaxImageSide) {
      *error = std::string("image ") + row.name + " would be " + std::to_string(image.width) + " x " +
               std::to_string(image.height) + ", more than the loader takes";
      return false;
    }
    out->push_back(image);
  }
  // The reverse check: a look that no image row names is also an error, so the table and the rows
  // stay in step.
  for (const ArtLook& s : kLooks)
    if (!FindImage(s.name)) {
      *error = std::string("look ") + s.name + " belongs to no image";
      return false;
    }
  return true;
}

// Sorts an image by its look's kind. Backgrounds, pages, sections, zones, windows and the progress
// screen are ground; covers are cover; glass and blank looks are glass. Every other kind,
// including knobs, faders, switches, strips and LEDs, falls to control.
const char* ImageClass(const ArtImage& image) {
  switch (image.look->kind) {
    case Kind::Main:
    case Kind::Page:
    case Kind::Section:
    case Kind::Zone:
    case Kind::Plain:
    case Kind::Ground:
    case Kind::Library:
    case Kind::Window:
    case Kind::Progress:
      return "ground";
    case Kind::Cover:
      return "cover";
    case Kind::Glass:
    case Kind::Blank:
      return "glass";
    default:
      return "control";
  }
}

// Returns a canvas the size of the whole planned image; the caller owns it.
std::unique_ptr<Canvas> PaintImage(const ArtImage& image, const std::vector<const Caption*>& captions) {
  std::unique_ptr<Canvas> out(new Canvas(image.width, image.height));
  const int frames = image.row->frames;
  const bool sideBySide = image.row->horizontal && frames > 1;
  // A single frame is painted straight into the result, with no per-frame canvas and no copy.
  if (frames == 1) {
    PaintFrame(*out, *image.look, 0, 1);
    for (const Caption* c : captions) PaintCaption(*out, *c);
    return out;
  }
  // Dividing recovers the frame size exactly, because PlanImages built the image size by
  // multiplying it.
  const int fw = sideBySide ? image.width / frames : image.width;
  const int fh = sideBySide ? image.height : image.height / frames;
  for (int f = 0; f < frames; ++f) {
    // Each frame gets its own canvas, so painters that use W(), H() or Clear cover only that frame
    // and never the neighbouring ones.
    Canvas frame(fw, fh);
    PaintFrame(frame, *image.look, f, frames);
    for (const Caption* c : captions) PaintCaption(frame, *c);  // the same on every frame
    // The frame lands at f × fw across or f × fh down: frame 3 of 20-tall stacked frames goes to y
    // = 60.
    KitBlit(&out->Bitmap(), &frame.Bitmap(), sideBySide ? f * fw : 0, sideBySide ? 0 : f * fh, 0, 0, fw, fh, 1.0f,
            KIT_BLIT_MODE_COPY);
  }
  return out;
}

}  // namespace art
