#include "ArtCaptions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <tuple>

#include "ArtTheme.h"

namespace art {

namespace {

using panelsrc::Message;
using panelsrc::Node;

// Comma-separated whole numbers, exactly count of them.
bool Numbers(const std::string& text, size_t count, std::vector<int>* out) {
  out->clear();
  size_t i = 0;
  while (i <= text.size()) {
    const size_t end = std::min(text.find(',', i), text.size());
    std::string piece = text.substr(i, end - i);
    piece.erase(0, piece.find_first_not_of(" \t"));
    piece.erase(piece.find_last_not_of(" \t") + 1);
    if (piece.empty()) return false;
    char* stop = nullptr;
    const long v = std::strtol(piece.c_str(), &stop, 10);
    if (*stop || v < -100000 || v > 100000) return false;
    out->push_back(int(v));
    i = end + 1;
  }
  return out->size() == count;
}

struct Collector {
  const ImageSize& size;
  std::vector<Caption>* out;
  std::vector<Message>* errors;
  std::set<std::tuple<std::string, int, int, int, int, std::string, int, int, int>> seen;

  void Error(const Node& n, const std::string& text) { errors->push_back({n.Where(), text}); }

  // Where an element that holds captions puts its image.
  struct Place {
    std::string image;
    int x = 0, y = 0;
    bool valid = false;
  };

  void Walk(const std::vector<Node>& nodes, const Place* place) {
    for (const Node& n : nodes) {
      if (n.name == "caption") {
        Take(n, place);
        continue;
      }
      if (n.name == "background" || n.name == "patchBrowser") {
        Place p;
        p.image = n.GetOr("imageId", "");
        const bool browser = n.name == "patchBrowser";
        const std::string coords = n.GetOr(browser ? "bounds" : "position", "");
        std::vector<int> v;
        int w = 0, h = 0, frames = 0;
        const bool hasCaptions =
            std::any_of(n.children.begin(), n.children.end(), [](const Node& c) { return c.name == "caption"; });
        if (hasCaptions) {
          if (!Numbers(coords, browser ? 4 : 2, &v)) {
            Error(n, std::string("<") + n.name + "> with captions needs " + (browser ? "bounds=\"x,y,w,h\"" : "position=\"x,y\""));
          } else if (!size(p.image, &w, &h, &frames)) {
            Error(n, "<" + n.name + "> with captions shows the unknown image \"" + p.image + "\"");
          } else {
            p.x = v[0];
            p.y = v[1];
            p.valid = true;
          }
        }
        Walk(n.children, hasCaptions ? &p : nullptr);
        continue;
      }
      Walk(n.children, nullptr);
    }
  }

  void Take(const Node& n, const Place* place) {
    Caption c;
    c.where = n.Where();
    int ox = 0, oy = 0;
    const std::string* image = n.Get("image");
    if (place) {
      if (image) {
        Error(n, "a caption inside <background> or <patchBrowser> paints on that element's image; it takes no image attribute");
        return;
      }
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
      if (a.name == "image" || a.name == "text" || a.name == "bounds") continue;
      if (a.name == "style") {
        static const std::pair<const char*, CaptionStyle> kStyles[] = {
            {"section", CaptionStyle::Section}, {"group", CaptionStyle::Group}, {"label", CaptionStyle::Label},
            {"title", CaptionStyle::Title},     {"well", CaptionStyle::Well},   {"line", CaptionStyle::Line},
            {"track", CaptionStyle::Track}};
        bool found = false;
        for (const auto& s : kStyles)
          if (a.value == s.first) {
            c.style = s.second;
            found = true;
          }
        if (!found) {
          Error(n, "caption style \"" + a.value + "\" is none of section, group, label, title, well, line, track");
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
    if (!Numbers(n.GetOr("bounds", ""), 4, &b) || b[2] <= 0 || b[3] <= 0) {
      Error(n, "caption needs bounds=\"x,y,w,h\" with a positive width and height");
      return;
    }
    c.x = b[0] - ox;
    c.y = b[1] - oy;
    c.w = b[2];
    c.h = b[3];
    int w = 0, h = 0, frames = 0;
    if (!size(c.image, &w, &h, &frames)) {
      Error(n, "caption on the unknown image \"" + c.image + "\"");
      return;
    }
    if (frames != 1) {
      Error(n, "caption on \"" + c.image + "\", an image of " + std::to_string(frames) + " frames");
      return;
    }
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
  const size_t before = errors->size();
  Collector c{size, out, errors, {}};
  c.Walk(sources.Tree(), nullptr);
  return errors->size() == before;
}

void PaintCaption(Canvas& cv, const Caption& c) {
  using namespace theme;
  const double x = c.x, y = c.y, w = c.w, h = c.h;
  switch (c.style) {
    case CaptionStyle::Section: {
      cv.FillRoundRect(x, y, w, h, 5, kSectionTop, kSectionBottom);
      cv.StrokeRoundRect(x, y, w, h, 5, 1, kSectionBorder);
      if (c.text.empty()) {
        cv.Line(x + 5, y + 1.5, x + w - 5, y + 1.5, 1, kSheen);
        break;
      }
      const double band = std::min(18.0, h);
      cv.FillRoundRect(x + 1, y + 1, w - 2, band - 1, 4, kTitleBand);
      cv.FillRoundRect(x + 1, y + band / 2, w - 2, band / 2, 0, kTitleBand);
      cv.Line(x + 1, y + band + 0.5, x + w - 1, y + band + 0.5, 1, kEdgeDark);
      cv.FillRoundRect(x + 6, y + band / 2 - 4, 3, 8, 1, kAccent);
      cv.Text(c.text, TextSize(c, 9), true, kText, x + 13, y + 1, w - 18, band - 1,
              c.alignGiven ? c.align : Align::Left);
      break;
    }
    case CaptionStyle::Group:
      cv.StrokeRoundRect(x, y, w, h, 4, 1, kSectionBorder);
      if (!c.text.empty())
        cv.Text(c.text, TextSize(c, 8), true, kTextDim, x + 6, y + 2, w - 12, 12, c.alignGiven ? c.align : Align::Left);
      break;
    case CaptionStyle::Label:
      cv.Text(c.text, TextSize(c, 9), false, kTextDim, x, y, w, h, c.align);
      break;
    case CaptionStyle::Title:
      cv.Text(c.text, TextSize(c, 13), true, kText, x, y, w, h, c.align);
      break;
    case CaptionStyle::Well:
      cv.FillRoundRect(x, y, w, h, 3, kWell);
      cv.Line(x + 3, y + 1.5, x + w - 3, y + 1.5, 1, Fade(kBlack, 200));
      cv.Line(x + 3, y + h - 0.5, x + w - 3, y + h - 0.5, 1, Fade(kWhite, 26));
      if (!c.text.empty())
        cv.Text(c.text, TextSize(c, 8), false, kTextFaint, x + 5, y, w - 10, h, c.alignGiven ? c.align : Align::Left);
      break;
    case CaptionStyle::Line:
      if (w >= h) {
        cv.Line(x, y + 0.5, x + w, y + 0.5, 1, kEdgeDark);
        cv.Line(x, y + 1.5, x + w, y + 1.5, 1, Fade(kWhite, 22));
      } else {
        cv.Line(x + 0.5, y, x + 0.5, y + h, 1, kEdgeDark);
        cv.Line(x + 1.5, y, x + 1.5, y + h, 1, Fade(kWhite, 22));
      }
      break;
    case CaptionStyle::Track:
      if (h >= w) {
        const double cx = x + w / 2;
        cv.FillRoundRect(cx - 2, y, 4, h, 2, kWell);
        for (int i = 0; i <= 10 && w >= 14; ++i) {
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
