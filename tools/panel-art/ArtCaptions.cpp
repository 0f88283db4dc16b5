/*
 * Collects captions from the parsed page tree and paints them onto a canvas. Collector walks the
 * nodes once. A <background>, <patchBrowser> or <canvas> element that paints captions becomes a
 * Place holding its image, its panel offset and its frame size. Explicit <caption> children, and
 * the labels, wells and tracks made from the element's direct child controls, are moved into that
 * image's coordinates; a caption elsewhere names its own image. Each problem is appended to errors
 * with the node's location and that caption is dropped, and identical captions are kept once
 * through a shared set. TextOf decides the text box of each style, and PaintCaption draws the
 * style's shapes and then that text in the same box.
 */
#include "ArtCaptions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <tuple>

#include "ArtRegistry.h"
#include "ArtTheme.h"

namespace art {

namespace {

using panelsrc::Message;
using panelsrc::Node;

// Comma-separated whole numbers, exactly count of them.
bool Numbers(const std::string& text, size_t count, std::vector<int>* out) {
  out->clear();
  size_t i = 0;
  // The loop runs once more than there are commas, so the last piece is parsed too. For "3,4" the
  // pieces are "3" and "4", and then i becomes 4 and the loop stops. An empty text or a trailing
  // comma yields an empty piece and fails.
  while (i <= text.size()) {
    const size_t end = std::min(text.find(',', i), text.size());
    std::string piece = text.substr(i, end - i);
    // A piece made only of blanks is erased to empty here, and the second erase then removes
    // nothing.
    piece.erase(0, piece.find_first_not_of(" \t"));
    piece.erase(piece.find_last_not_of(" \t") + 1);
    if (piece.empty()) return false;
    char* stop = nullptr;
    const long v = std::strtol(piece.c_str(), &stop, 10);
    // The whole trimmed piece must be digits with an optional sign: "1 2" stops at the blank and
    // fails. The bound keeps the later int conversion and coordinate sums small.
    if (*stop || v < -100000 || v > 100000) return false;
    out->push_back(int(v));
    i = end + 1;
  }
  // A correct list of the wrong length still fails. Out keeps the numbers parsed so far.
  return out->size() == count;
}

// Holds the state of one CollectCaptions run. Size is called for image dimensions, out and errors
// are appended to, and seen is shared by Add and Take so that a repeat is dropped whichever path
// made it.
struct Collector {
  const ImageSize& size;
  std::vector<Caption>* out;
  std::vector<Message>* errors;
  // The key is image, box, text, style, align and size. Position and text must both match for a
  // caption to count as a repeat.
  std::set<std::tuple<std::string, int, int, int, int, std::string, int, int, int>> seen;

  void Error(const Node& n, const std::string& text) { errors->push_back({n.Where(), text}); }

  // The size of one frame: captions are painted on every frame of an image whose frames are
  // stacked (a background shows the first). False for an unknown image or frames side by side.
  bool FrameSize(const std::string& image, int* w, int* h) {
    int frames = 0;
    if (!size(image, w, h, &frames)) return false;
    // A single-frame image is its own frame. Stacked frames divide the height: for 100x300 with 3
    // frames the frame is 100x100.
    if (frames <= 1) return true;
    const ImageRow* row = FindImage(image);
    if (!row || row->horizontal) return false;
    *h /= frames;
    return true;
  }

  // Where an element that holds captions puts its image.
  struct Place {
    std::string image;
    int x = 0, y = 0;
    int w = 0, h = 0;  // the image's size
    bool valid = false;
  };

  void Walk(const std::vector<Node>& nodes, const Place* place) {
    for (const Node& n : nodes) {
      if (n.name == "caption") {
        Take(n, place);
        continue;
      }
      // These three elements start a new Place. Canvas reads its image from "image" and the others
      // from "imageId". PatchBrowser gives four bounds numbers, of which only x and y are used.
      if (n.name == "background" || n.name == "patchBrowser" || n.name == "canvas") {
        Place p;
        const bool browser = n.name == "patchBrowser";
        const bool canvas = n.name == "canvas";
        p.image = n.GetOr(canvas ? "image" : "imageId", "");
        const std::string coords = n.GetOr(browser ? "bounds" : "position", "");
        std::vector<int> v;
        int w = 0, h = 0;
        // Only the element's direct children are checked. A canvas always counts as painting.
        const bool paints = canvas || std::any_of(n.children.begin(), n.children.end(), [](const Node& c) {
          return c.name == "caption" || c.Get("label") || Menu(c);
        });
        if (paints) {
          // On either error p stays invalid but is still passed down, so Take silently drops the
          // child captions instead of reporting each one.
          if (!Numbers(coords, browser ? 4 : 2, &v)) {
            Error(n, std::string("<") + n.name + "> with captions needs " + (browser ? "bounds=\"x,y,w,h\"" : "position=\"x,y\""));
          } else if (!FrameSize(p.image, &w, &h)) {
            Error(n, "<" + n.name + "> with captions shows the unknown image \"" + p.image + "\", or one whose frames "
                     "lie side by side");
          } else {
            p.x = v[0];
            p.y = v[1];
            p.w = w;
            p.h = h;
            p.valid = true;
          }
        }
        // An element that paints nothing hands its children no place, so a caption below it must
        // name its own image.
        Walk(n.children, paints ? &p : nullptr);
        continue;
      }
      // Only direct children of a painting element get control captions. Their own children, and
      // anything under layer or multilayer, are walked without a place.
      if (place && place->valid && n.name != "layer" && n.name != "multilayer") ControlCaptions(n, *place);
      Walk(n.children, nullptr);
    }
  }

  // Whether a control shows a value text on a well of its own: the menus, name entries and
  // displays.
  static bool Menu(const Node& n) {
    const std::string type = n.GetOr("type", "");
    if (n.name == "display" || n.name == "dropMenu") return true;
    if (n.name == "multiFx") return type == "Menu";
    // For multiFx only the type "Menu" counts; for other element names the se and cc menu types
    // do.
    return type == "seMenu" || type == "ccMenu";
  }

  // The rectangle a control covers, in panel coordinates; false when it cannot be told.
  bool ControlRect(const Node& n, int* x, int* y, int* w, int* h) {
    std::vector<int> v;
    const std::string type = n.GetOr("type", "");
    // Displays and drop menus give their whole rectangle in bounds. MultiFx menus give it in
    // position.
    if (n.name == "display" || n.name == "dropMenu") {
      if (!Numbers(n.GetOr("bounds", ""), 4, &v)) return false;
      *x = v[0], *y = v[1], *w = v[2], *h = v[3];
      return true;
    }
    if (n.name == "multiFx" && type == "Menu") {
      if (!Numbers(n.GetOr("position", ""), 4, &v)) return false;
      *x = v[0], *y = v[1], *w = v[2], *h = v[3];
      return true;
    }
    // These menus give only x, y and width; the height is fixed at 13.
    if (type == "seMenu" || type == "ccMenu") {
      if (!Numbers(n.GetOr("position", ""), 3, &v)) return false;
      *x = v[0], *y = v[1], *w = v[2], *h = 13;
      return true;
    }
    // Any other control gives x and y, and its size is one frame of its image. That frame is a
    // width slice for side-by-side strips and a height slice otherwise.
    if (!Numbers(n.GetOr("position", ""), 2, &v)) return false;
    *x = v[0], *y = v[1];
    const ImageRow* row = FindImage(n.GetOr("imageId", ""));
    int iw = 0, ih = 0, frames = 0;
    if (!row || !size(row->name, &iw, &ih, &frames)) return false;
    const bool sideBySide = row->horizontal && frames > 1;
    // std::max guards against a frame count of 0 reported by size.
    const int fw = sideBySide ? iw / frames : iw, fh = sideBySide ? ih : ih / std::max(frames, 1);
    *w = fw, *h = fh;
    if (n.name == "radio") *h = fh;  // one frame of the whole strip
    // A slider's length replaces its width or height. A missing length gives 0, which makes Add
    // drop the slider's track and label as empty.
    const int length = std::atoi(n.GetOr("length", "0").c_str());
    if (type == "seSliderHor" || type == "ccSliderHor") *w = length;
    if (type == "seSliderVer" || type == "ccSliderVer") *h = length;
    return true;
  }

  // The well under a menu and the label beside a control, painted on the image below them.
  void ControlCaptions(const Node& n, const Place& place) {
    const std::string* label = n.Get("label");
    const bool menu = Menu(n);
    const std::string kindType = n.GetOr("type", "");
    // Any type containing "Slider" gets a track, whether it is horizontal or vertical.
    const bool slider = kindType.find("Slider") != std::string::npos;
    if (!label && !menu && !slider) return;
    int x = 0, y = 0, w = 0, h = 0;
    // Only a label is an error here. A well or track that cannot be placed is skipped silently.
    if (!ControlRect(n, &x, &y, &w, &h)) {
      if (label) Error(n, "the label of <" + n.name + "> needs the control's position and image");
      return;
    }
    const int owner[4] = {x, y, w, h};
    // The well extends 3 px beyond each side and 1 px above and below the control. Setting
    // well="no" turns it off, and the same attribute turns off a slider's track.
    if (menu && n.GetOr("well", "yes") != "no")
      Add(n, place, x - 3, y - 1, w + 6, h + 2, "", CaptionStyle::Well, Align::Left, owner);
    if (slider && n.GetOr("well", "yes") != "no") Add(n, place, x, y, w, h, "", CaptionStyle::Track, Align::Left, owner);
    if (!label || label->empty()) return;
    const std::string type = n.GetOr("type", "");
    // Knobs, vertical sliders and multiFx controls other than menus default to a label below;
    // everything else defaults to above.
    const bool knob = !menu && (type.find("Knob") != std::string::npos || type == "seSliderVer" ||
                                type == "ccSliderVer" || n.name == "multiFx");
    std::string at = n.GetOr("labelAt", knob ? "below" : "above");
    // Below gives a centred box 48 px wider than the control. For x=100 and w=40 that box is 76 to
    // 164. Above is 12 px up, or 13 px and 3 px further left for a menu so it lines up with the
    // well. Left and right use 120 px boxes with a 4 px gap from the control.
    if (at == "below") Add(n, place, x - 24, y + h, w + 48, 11, *label, CaptionStyle::Label, Align::Centre, owner);
    else if (at == "above")
      Add(n, place, x - (menu ? 3 : 0), y - (menu ? 13 : 12), w + 40, 11, *label, CaptionStyle::Label, Align::Left, owner);
    else if (at == "left") Add(n, place, x - 124, y, 120, h, *label, CaptionStyle::Label, Align::Right, owner);
    else if (at == "right") Add(n, place, x + w + 4, y, 120, h, *label, CaptionStyle::Label, Align::Left, owner);
    else Error(n, "labelAt \"" + at + "\" is none of below, above, left, right");
  }

  // A caption made from a control, clipped to the image.
  void Add(const Node& n, const Place& place, int x, int y, int w, int h, const std::string& text, CaptionStyle style,
           Align align, const int owner[4]) {
    Caption c;
    c.where = n.Where();
    c.owned = true;
    c.ownerX = owner[0], c.ownerY = owner[1], c.ownerW = owner[2], c.ownerH = owner[3];
    c.image = place.image;
    c.text = text;
    c.style = style;
    c.align = align;
    c.alignGiven = true;
    // Panel coordinates become image coordinates and are clipped to the frame. With place.x=50,
    // x=40 and w=30, c.x is 0 and c.w is min(place.w, 20) minus 0, which is 20.
    c.x = std::max(0, x - place.x);
    c.y = std::max(0, y - place.y);
    c.w = std::min(place.w, x - place.x + w) - c.x;
    c.h = std::min(place.h, y - place.y + h) - c.y;
    // A box lying wholly outside the image is dropped without an error.
    if (c.w <= 0 || c.h <= 0) return;
    // A centred label keeps its box, so that its text stays centred under its control; the
    // painting stops at the picture's edge by itself.
    if (style == CaptionStyle::Label && align == Align::Centre) {
      c.x = x - place.x;
      c.w = w;
    }
    // Control captions always carry size 0 in the key, so a repeated explicit caption only matches
    // when it has no size either.
    if (!seen.insert({c.image, c.x, c.y, c.w, c.h, c.text, int(c.style), int(c.align), c.size}).second) return;
    out->push_back(c);
  }

  void Take(const Node& n, const Place* place) {
    Caption c;
    c.where = n.Where();
    int ox = 0, oy = 0;
    const std::string* image = n.Get("image");
    // Inside a painting element the bounds are panel coordinates, offset by the element's
    // position. Elsewhere they are the image's own coordinates.
    if (place) {
      if (image) {
        Error(n, "a caption inside <background>, <patchBrowser> or <canvas> paints on that element's image; it takes no image attribute");
        return;
      }
      // An invalid place has already produced an error on its element.
      if (!place->valid) return;  // already reported
      c.image = place->image;
      ox = place->x;
      oy = place->y;
    } else {
      if (!image) {
        Error(n, "a caption outside <background> and <patchBrowser> needs image=\"name\"");
        return;
      }
      c.image = *image;
    }
    for (const panelsrc::Attr& a : n.attrs) {
      // These three are read after the loop, so they are only skipped here.
      if (a.name == "image" || a.name == "text" || a.name == "bounds") continue;
      if (a.name == "style") {
        static const std::pair<const char*, CaptionStyle> kStyles[] = {
            {"section", CaptionStyle::Section}, {"group", CaptionStyle::Group}, {"label", CaptionStyle::Label},
            {"title", CaptionStyle::Title},     {"well", CaptionStyle::Well},   {"line", CaptionStyle::Line},
            {"track", CaptionStyle::Track},     {"body", CaptionStyle::Body}};
        bool found = false;
        for (const auto& s : kStyles)
          if (a.value == s.first) {
            c.style = s.second;
            found = true;
          }
        if (!found) {
          Error(n, "caption style \"" + a.value + "\" is none of section, group, label, title, well, line, track, body");
          return;
        }
      } else if (a.name == "align") {
        if (a.value == "left") c.align = Align::Left;
        else if (a.value == "center") c.align = Align::Centre;
        else if (a.value == "right") c.align = Align::Right;
        else {
          Error(n, "caption align \"" + a.value + "\" is none of left, center, right");
          return;
        }
        c.alignGiven = true;
      } else if (a.name == "size") {
        std::vector<int> v;
        // Size must be a single number from 6 to 40.
        if (!Numbers(a.value, 1, &v) || v[0] < 6 || v[0] > 40) {
          Error(n, "caption size \"" + a.value + "\" is not a text height from 6 to 40");
          return;
        }
        c.size = v[0];
      } else {
        Error(n, "<caption> has no attribute " + a.name);
        return;
      }
    }
    if (!n.children.empty()) {
      Error(n, "<caption> holds no elements");
      return;
    }
    c.text = n.GetOr("text", "");
    std::vector<int> b;
    // Bounds are checked only after every attribute has been accepted, so an attribute error is
    // reported first.
    if (!Numbers(n.GetOr("bounds", ""), 4, &b) || b[2] <= 0 || b[3] <= 0) {
      Error(n, "caption needs bounds=\"x,y,w,h\" with a positive width and height");
      return;
    }
    c.x = b[0] - ox;
    c.y = b[1] - oy;
    c.w = b[2];
    c.h = b[3];
    int w = 0, h = 0, frames = 0;
    // This first call supplies the frame count for the side-by-side error message. FrameSize then
    // replaces w and h with one frame.
    if (!size(c.image, &w, &h, &frames)) {
      Error(n, "caption on the unknown image \"" + c.image + "\"");
      return;
    }
    if (!FrameSize(c.image, &w, &h)) {
      Error(n, "caption on \"" + c.image + "\", an image whose " + std::to_string(frames) + " frames lie side by side");
      return;
    }
    // Unlike Add, an explicit caption is not clipped. Any part outside the frame rejects it.
    if (c.x < 0 || c.y < 0 || c.x + c.w > w || c.y + c.h > h) {
      Error(n, "caption at " + std::to_string(c.x) + "," + std::to_string(c.y) + " size " + std::to_string(c.w) + "x" +
                   std::to_string(c.h) + " lies outside \"" + c.image + "\" (" + std::to_string(w) + "x" +
                   std::to_string(h) + ")");
      return;
    }
    if (!seen.insert({c.image, c.x, c.y, c.w, c.h, c.text, int(c.style), int(c.align), c.size}).second) return;
    out->push_back(c);
  }
};

// The text height of a style, or the caption's own.
int TextSize(const Caption& c, int fallback) { return c.size > 0 ? c.size : fallback; }

}  // namespace

bool CollectCaptions(const panelsrc::PanelSources& sources, const ImageSize& size, std::vector<Caption>* out,
                     std::vector<panelsrc::Message>* errors) {
  // Errors is appended to, not cleared. Success means this run added nothing, even if out was
  // filled with some captions before a later error.
  const size_t before = errors->size();
  Collector c{size, out, errors, {}};
  c.Walk(sources.Tree(), nullptr);
  return errors->size() == before;
}

bool TextOf(const Caption& c, CaptionText* out) {
  if (c.text.empty()) return false;
  const double x = c.x, y = c.y, w = c.w, h = c.h;
  // Section, group and well fall back to left when no align is given. Label and title use the
  // Caption default, which is centre.
  const Align given = c.alignGiven ? c.align : Align::Left;
  switch (c.style) {
    case CaptionStyle::Section: {
      // The text sits in the title band, at most 18 px high and 13 px in from the left, clear of
      // the accent bar that PaintCaption draws at x + 6.
      const double band = std::min(18.0, h);
      *out = {x + 13, y + 1, w - 18, band - 1, TextSize(c, 9), true, given};
      return true;
    }
    case CaptionStyle::Group:
      *out = {x + 6, y + 2, w - 12, 12, TextSize(c, 8), true, given};
      return true;
    // A label uses its whole box; a control label's box was already placed beside its control by
    // Add.
    case CaptionStyle::Label:
      *out = {x, y, w, h, TextSize(c, 9), false, c.align};
      return true;
    case CaptionStyle::Title:
      *out = {x, y, w, h, TextSize(c, 13), true, c.align};
      return true;
    case CaptionStyle::Well:
      *out = {x + 5, y, w - 10, h, TextSize(c, 8), false, given};
      return true;
    case CaptionStyle::Line:
    case CaptionStyle::Track:
    case CaptionStyle::Body:
      return false;
  }
  return false;
}

void PaintCaption(Canvas& cv, const Caption& c) {
  using namespace theme;
  const double x = c.x, y = c.y, w = c.w, h = c.h;
  CaptionText t;
  const bool text = TextOf(c, &t);
  switch (c.style) {
    case CaptionStyle::Section: {
      cv.FillRoundRect(x, y, w, h, 5, kSectionFill);
      cv.StrokeRoundRect(x, y, w, h, 5, 1, kSectionBorder);
      // An untitled section gets only a highlight line at its top. A 1 px line centred at y + 1.5
      // spans the pixel row from y + 1 to y + 2.
      if (c.text.empty()) {
        cv.Line(x + 5, y + 1.5, x + w - 5, y + 1.5, 1, kSheen);
        break;
      }
      const double band = std::min(18.0, h);
      // The band is rounded on all four corners. The square rectangle over its lower half then
      // makes only the top corners stay rounded.
      cv.FillRoundRect(x + 1, y + 1, w - 2, band - 1, 4, kTitleBand);
      cv.FillRoundRect(x + 1, y + band / 2, w - 2, band / 2, 0, kTitleBand);
      // A dark rule separates the band from the section body.
      cv.Line(x + 1, y + band + 0.5, x + w - 1, y + band + 0.5, 1, kEdgeDark);
      // A 3x8 accent bar is centred vertically in the band, left of the text, which starts at x +
      // 13.
      cv.FillRoundRect(x + 6, y + band / 2 - 4, 3, 8, 1, kAccent);
      cv.Text(c.text, t.px, t.bold, kText, t.x, t.y, t.w, t.h, t.align);
      break;
    }
    case CaptionStyle::Group:
      cv.StrokeRoundRect(x, y, w, h, 4, 1, kSectionBorder);
      if (text) cv.Text(c.text, t.px, t.bold, kTextDim, t.x, t.y, t.w, t.h, t.align);
      break;
    case CaptionStyle::Label:
      if (text) cv.Text(c.text, t.px, t.bold, kTextDim, t.x, t.y, t.w, t.h, t.align);
      break;
    case CaptionStyle::Title:
      if (text) cv.Text(c.text, t.px, t.bold, kText, t.x, t.y, t.w, t.h, t.align);
      break;
    case CaptionStyle::Well:
      cv.FillRoundRect(x, y, w, h, 3, kWell);
      // A dark line near the top and a faint light line at the bottom give the well its recessed
      // look.
      cv.Line(x + 3, y + 1.5, x + w - 3, y + 1.5, 1, Fade(kBlack, 200));
      cv.Line(x + 3, y + h - 0.5, x + w - 3, y + h - 0.5, 1, Fade(kWhite, 26));
      if (text) cv.Text(c.text, t.px, t.bold, kTextFaint, t.x, t.y, t.w, t.h, t.align);
      break;
    case CaptionStyle::Line:
      // A square box is drawn as a horizontal groove. Two 1 px rows, dark above light, form the
      // groove.
      if (w >= h) {
        cv.Line(x, y + 0.5, x + w, y + 0.5, 1, kEdgeDark);
        cv.Line(x, y + 1.5, x + w, y + 1.5, 1, Fade(kWhite, 22));
      } else {
        cv.Line(x + 0.5, y, x + 0.5, y + h, 1, kEdgeDark);
        cv.Line(x + 1.5, y, x + 1.5, y + h, 1, Fade(kWhite, 22));
      }
      break;
    case CaptionStyle::Body:
      // Its top edge and corners lie above the picture, under the section's title band.
      cv.FillRoundRect(x, y - 6, w, h + 6, 5, kSectionFill);
      cv.StrokeRoundRect(x, y - 6, w, h + 6, 5, 1, kSectionBorder);
      break;
    case CaptionStyle::Track:
      // A square box gets a vertical track. The groove is 4 px wide around the centre.
      if (h >= w) {
        const double cx = x + w / 2;
        cv.FillRoundRect(cx - 2, y, 4, h, 2, kWell);
        // Eleven scale marks appear, only when the track is at least 14 px across. Marks 0, 5 and
        // 10 are 4 px long and the rest 2.5 px. They sit 5 px from the centre on both sides.
        for (int i = 0; i <= 10 && w >= 14; ++i) {
          // The marks run from 2 px inside each end. For h = 104 they fall every 10 px, from y + 2
          // to y + 102.
          const double ty = y + 2 + (h - 4) * i / 10.0;
          const double len = (i % 5 == 0) ? 4 : 2.5;
          cv.Line(cx - 5 - len, ty, cx - 5, ty, 1, kTextFaint);
          cv.Line(cx + 5, ty, cx + 5 + len, ty, 1, kTextFaint);
        }
      } else {
        const double cy = y + h / 2;
        cv.FillRoundRect(x, cy - 2, w, 4, 2, kWell);
        for (int i = 0; i <= 10 && h >= 14; ++i) {
          const double tx = x + 2 + (w - 4) * i / 10.0;
          const double len = (i % 5 == 0) ? 4 : 2.5;
          cv.Line(tx, cy - 5 - len, tx, cy - 5, 1, kTextFaint);
          cv.Line(tx, cy + 5, tx, cy + 5 + len, 1, kTextFaint);
        }
      }
      break;
  }
}

}  // namespace art
