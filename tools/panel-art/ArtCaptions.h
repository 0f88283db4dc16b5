#pragma once
// Captions: the texts, section frames and fields that the page sources paint onto the panel's
// background images. A build-only element; the editor never sees it.
//
//   <caption bounds="x,y,w,h" text="OSCILLATOR 1" style="section" align="left" size="10"/>
//
// Inside a <background> or <patchBrowser> element the caption is painted on that element's image,
// and its bounds are panel coordinates like the controls' (the element's position is subtracted).
// Anywhere else it names its image with image="BG_ID_PLAIN", and its bounds are the image's own
// coordinates. Styles:
//   section  a panel with a border and, with a text, a title band (the default)
//   group    a thin border with a small title inside its top left corner
//   label    the text alone, small (align: left, center or right; default center)
//   title    the text alone, large and bold
//   well     a dark recessed field for a display or a menu, with an optional dim text
//   line     a separator groove (horizontal when wider than high)
//   track    the groove of a fader (vertical when higher than wide), with scale marks
//   body     a section's body below its title band (a zone picture that spans several sections)
// size sets the text height in pixels (6 to 40). Captions are painted in document order.
#include <functional>
#include <string>
#include <vector>

#include "ArtCanvas.h"
#include "PanelSource.h"

namespace art {

enum class CaptionStyle { Section, Group, Label, Title, Well, Line, Track, Body };

struct Caption {
  std::string image;        // image name
  int x = 0, y = 0, w = 0, h = 0;  // in the image's coordinates
  std::string text;
  CaptionStyle style = CaptionStyle::Section;
  Align align = Align::Centre;
  bool alignGiven = false;
  int size = 0;             // 0: the style's own size
  std::string where;        // source file and line
  // A label or well made from a control: the control's rectangle in panel coordinates.
  bool owned = false;
  int ownerX = 0, ownerY = 0, ownerW = 0, ownerH = 0;
};

// How a caption's text is painted: the text box within the image, the size, weight and alignment.
struct CaptionText {
  double x = 0, y = 0, w = 0, h = 0;
  int px = 0;
  bool bold = false;
  Align align = Align::Left;
};
// False for a caption that paints no text.
bool TextOf(const Caption& caption, CaptionText* out);

// Size of the whole image file, for the placement checks.
using ImageSize = std::function<bool(const std::string& name, int* w, int* h, int* frames)>;

// Collects the captions of the sources in document order, without repeats of an identical caption
// (a repeated section paints once). Errors name the file and line.
bool CollectCaptions(const panelsrc::PanelSources& sources, const ImageSize& size, std::vector<Caption>* out,
                     std::vector<panelsrc::Message>* errors);

// Paints one caption.
void PaintCaption(Canvas& canvas, const Caption& caption);

}  // namespace art
