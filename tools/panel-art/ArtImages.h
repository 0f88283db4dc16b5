#pragma once
// The looks of the panel's 151 images: for each image name what kind of picture it is, the size of
// one frame (or one button of a radio strip) and its texts, and the painters that draw them.
#include <memory>
#include <string>
#include <vector>

#include "ArtCanvas.h"
#include "ArtCaptions.h"
#include "ArtRegistry.h"

namespace art {

enum class Kind {
  Main,         // the panel's own background, 1124 x 567
  Page,         // the background of a main tab's page
  Section,      // the background of a section
  Zone,         // the body of a zone: a section below its title band, on the page's ground
  Plain,        // a patch of a section's ground, for what a layer shows inside a section
  Ground,       // a patch of the page's ground, for a zone that spans several sections (their bodies
                // are captions)
  Library,      // the two slot grids of the librarian
  Progress,     // the processing overlay, 1124 x 567
  Window,       // a window with a title bar and text
  Cover,        // a translucent cover with a message
  Glass,        // a clear click protector
  Knob,         // a knob strip
  FaderV,       // the handle of a vertical fader
  FaderH,       // the handle of a horizontal fader
  TextSwitch,   // two states, each with its own text and a light
  LedButton,    // an on/off button with a square light
  Push,         // a momentary button with a text
  Blank,        // a translucent button face over a caption
  TabStrip,     // radio strip of the main tabs, a row
  PartStrip,    // radio strip of the 16 parts, a column
  LengthStrip,  // radio strip of the 32 arpeggiator steps' pattern length, a row
  PartButton,   // an on/off button with a part number
  Led,          // a round light
  Arrow,        // up or down step
  Lock,         // open and closed padlock
  Checkbox,
  Speaker,      // muted and sounding
  Chain,        // unlinked and linked
  StepButton,   // arpeggiator step switches
};

// Knob variants.
enum : int { kKnobRing = 0, kKnobPlain = 1, kKnobNotes = 2, kKnobOffFirst = 3 };
// Cover variants: a cover as tall as a row or less is a chip by its height; a taller cover of a
// single control (a knob with its label) is one by its variant.
enum : int { kCoverOfSection = 0, kCoverChip = 1 };

struct ArtLook {
  const char* name;
  Kind kind;
  int w, h;            // one frame, or one button of a radio strip
  const char* a;       // text (of the off state)
  const char* b;       // second text (of the on state), or a cover's second line
  int variant;
};

struct ArtImage {
  const ImageRow* row;
  const ArtLook* look;
  int width, height;   // the whole file
};

// Every registered image with its look, in registration order. False, with the reason, when an
// image has no look or a look has no image, or a strip would pass the image loader's size limit.
bool PlanImages(std::vector<ArtImage>* out, std::string* error);

// The largest side the editor's image loader accepts.
constexpr int kMaxImageSide = 16384;

// What an image is to the panel check: "ground" (a background that hides what lies under it),
// "cover" (a cover over what a model lacks), "glass" (a clear face over a caption) or "control".
const char* ImageClass(const ArtImage& image);

// Draws the image with the captions that belong to it, in their order.
std::unique_ptr<Canvas> PaintImage(const ArtImage& image, const std::vector<const Caption*>& captions);

}  // namespace art
