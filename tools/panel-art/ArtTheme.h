#pragma once
// The panel's colours: a dark anodised front, light grey print, orange for what is lit or chosen,
// amber text on black for the displays (drawn by the editor), pink MIDI lights.
#include "ArtCanvas.h"

namespace art {
namespace theme {

constexpr Colour kBgTop = Rgb(31, 34, 39);
constexpr Colour kBgBottom = Rgb(20, 22, 26);
constexpr Colour kBarTop = Rgb(46, 50, 58);
constexpr Colour kBarBottom = Rgb(30, 33, 39);
constexpr Colour kSidebar = Rgb(24, 26, 31);
constexpr Colour kPage = Rgb(25, 28, 32);
constexpr Colour kPageBorder = Rgb(48, 53, 61);
constexpr Colour kSectionTop = Rgb(39, 43, 50);
constexpr Colour kSectionBottom = Rgb(31, 34, 40);
constexpr Colour kSectionBorder = Rgb(63, 69, 79);
constexpr Colour kTitleBand = Rgb(48, 53, 62);
constexpr Colour kEdgeDark = Rgb(9, 10, 12);
constexpr Colour kSheen = Rgb(255, 255, 255, 18);
constexpr Colour kText = Rgb(218, 222, 228);
constexpr Colour kTextDim = Rgb(156, 162, 172);
constexpr Colour kTextFaint = Rgb(108, 114, 124);
constexpr Colour kAccent = Rgb(255, 110, 44);
constexpr Colour kAccentDeep = Rgb(196, 72, 22);
constexpr Colour kWell = Rgb(8, 9, 11);
constexpr Colour kButtonTop = Rgb(58, 63, 72);
constexpr Colour kButtonBottom = Rgb(38, 42, 48);
constexpr Colour kLitTop = Rgb(104, 62, 40);
constexpr Colour kLitBottom = Rgb(70, 42, 30);
constexpr Colour kGreenTop = Rgb(58, 176, 104);
constexpr Colour kGreenBottom = Rgb(30, 116, 64);
constexpr Colour kPink = Rgb(255, 84, 170);
constexpr Colour kPinkDeep = Rgb(214, 36, 128);
constexpr Colour kPinkOff = Rgb(72, 28, 52);
constexpr Colour kCover = Rgb(8, 9, 11, 184);
constexpr Colour kWhite = Rgb(255, 255, 255);
constexpr Colour kBlack = Rgb(0, 0, 0);

}  // namespace theme
}  // namespace art
