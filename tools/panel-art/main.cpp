// panel-art: draws the panel's 151 images into a folder as PNG files, with the captions of the
// page sources painted onto the backgrounds. The same sources give the same bytes on every run.
//
//   panel-art --out <folder> [--sources <page source folder> --device <device table folder>]
//             [--only <image name>] [--caption-map <file>]
//
// The caption map tells the panel check where the texts, wells and labels lie: one line per image
// ("image", its name, its class: ground, cover, glass or control) and one per caption ("caption",
// image, style, text, its box x,y,w,h in the image, the pixels its text touches l,t,r,b in the
// image or "-", the rectangle x,y,w,h of the control it belongs to in panel coordinates or "-"),
// tab-separated.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "ArtCaptions.h"
#include "ArtImages.h"
#include "KitPNG.h"
#include "PanelDevice.h"
#include "PanelSource.h"

namespace {

namespace fs = std::filesystem;

int Usage() {
  std::fprintf(stderr,
               "usage: panel-art --out <folder> [--sources <page source folder> --device <device table folder>]\n"
               "                 [--only <image name>] [--caption-map <file>]\n"
               "Draws the panel's images into <folder>; captions come from the page sources (panel.xml\n"
               "and the pages it includes) when the folder holds them; the device tables tell the page's\n"
               "sound controls apart.\n");
  return 2;
}

bool WriteCaptionMap(const std::string& path, const std::vector<art::ArtImage>& images,
                     const std::vector<art::Caption>& captions) {
  static const char* const kStyles[] = {"section", "group", "label", "title", "well", "line", "track", "body"};
  std::string text = "# panel-art: the captions it paints, for the panel check (see panel-art's main.cpp)\n";
  char b[160];
  for (const art::ArtImage& im : images)
    text += std::string("image\t") + im.row->name + "\t" + art::ImageClass(im) + "\n";
  for (const art::Caption& c : captions) {
    std::string ink = "-";
    art::CaptionText t;
    int l, top, r, bottom;
    if (art::TextOf(c, &t) && art::Canvas::TextInk(c.text, t.px, t.bold, t.x, t.y, t.w, t.h, t.align, &l, &top, &r, &bottom)) {
      std::snprintf(b, sizeof b, "%d,%d,%d,%d", l, top, r, bottom);
      ink = b;
    }
    std::string owner = "-";
    if (c.owned) {
      std::snprintf(b, sizeof b, "%d,%d,%d,%d", c.ownerX, c.ownerY, c.ownerW, c.ownerH);
      owner = b;
    }
    std::snprintf(b, sizeof b, "%d,%d,%d,%d", c.x, c.y, c.w, c.h);
    text += "caption\t" + c.image + "\t" + kStyles[int(c.style)] + "\t" + c.text + "\t" + b + "\t" + ink + "\t" +
            owner + "\n";
  }
  const fs::path part = path + ".part";
  {
    std::ofstream f(part, std::ios::binary | std::ios::trunc);
    f << text;
    if (!f) return false;
  }
  std::error_code ec;
  fs::rename(part, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir, sourceDir, deviceDir, only, captionMap;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--out" || a == "--sources" || a == "--only" || a == "--device" || a == "--caption-map") &&
        i + 1 < argc) {
      (a == "--out"        ? outDir
       : a == "--sources"  ? sourceDir
       : a == "--device"   ? deviceDir
       : a == "--only"     ? only
                           : captionMap) = argv[++i];
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else {
      return Usage();
    }
  }
  if (outDir.empty()) return Usage();

  std::vector<art::ArtImage> images;
  std::string error;
  if (!art::PlanImages(&images, &error)) {
    std::fprintf(stderr, "panel-art: %s\n", error.c_str());
    return 1;
  }

  // Captions of the page sources, by image.
  std::vector<art::Caption> captions;
  if (!sourceDir.empty()) {
    panelsrc::PanelSources sources;
    std::vector<panelsrc::Message> errors;
    if (!sources.Load(sourceDir)) errors = sources.Errors();
    if (errors.empty() && !deviceDir.empty()) {
      panelsrc::DeviceTables tables;
      if (tables.Load(deviceDir, (fs::path(sourceDir) / "lists.tsv").string(), &errors))
        panelsrc::BindSounds(sources.MutableTree(), tables, &errors);
    }
    const auto size = [&](const std::string& name, int* w, int* h, int* frames) {
      for (const art::ArtImage& im : images)
        if (name == im.row->name) {
          *w = im.width;
          *h = im.height;
          *frames = im.row->frames;
          return true;
        }
      return false;
    };
    art::CollectCaptions(sources, size, &captions, &errors);
    if (!errors.empty()) {
      for (const panelsrc::Message& m : errors)
        std::fprintf(stderr, "%s: error: %s\n", (fs::path(sourceDir) / m.where).string().c_str(), m.text.c_str());
      return 1;
    }
  }
  std::map<std::string, std::vector<const art::Caption*>> byImage;
  for (const art::Caption& c : captions) byImage[c.image].push_back(&c);

  std::error_code ec;
  fs::create_directories(outDir, ec);
  if (ec) {
    std::fprintf(stderr, "panel-art: cannot make the folder %s: %s\n", outDir.c_str(), ec.message().c_str());
    return 1;
  }
  size_t drawn = 0;
  unsigned long long decoded = 0;
  for (const art::ArtImage& im : images) {
    if (!only.empty() && only != im.row->name) continue;
    std::unique_ptr<art::Canvas> canvas = art::PaintImage(im, byImage[im.row->name]);
    const fs::path file = fs::path(outDir) / art::FileName(*im.row);
    const fs::path part = fs::path(outDir) / (art::FileName(*im.row) + ".part");
    if (!KitWritePNG(&canvas->Bitmap(), part.string().c_str())) {
      std::fprintf(stderr, "panel-art: cannot write %s\n", part.string().c_str());
      return 1;
    }
    fs::rename(part, file, ec);
    if (ec) {
      std::fprintf(stderr, "panel-art: cannot write %s: %s\n", file.string().c_str(), ec.message().c_str());
      return 1;
    }
    ++drawn;
    decoded += 4ull * unsigned(im.width) * unsigned(im.height);
  }
  if (!only.empty() && drawn == 0) {
    std::fprintf(stderr, "panel-art: no image is named %s\n", only.c_str());
    return 1;
  }
  if (!captionMap.empty() && !WriteCaptionMap(captionMap, images, captions)) {
    std::fprintf(stderr, "panel-art: cannot write %s\n", captionMap.c_str());
    return 1;
  }
  std::printf("panel-art: %zu images, %zu captions, %.1f MB decoded, in %s\n", drawn, captions.size(),
              decoded / 1e6, outDir.c_str());
  return 0;
}
