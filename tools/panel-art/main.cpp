// panel-art: draws the panel's 151 images into a folder as PNG files, with the captions of the
// page sources painted onto the backgrounds. The same sources give the same bytes on every run.
//
//   panel-art --out <folder> [--sources <page source folder>] [--only <image name>]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "ArtCaptions.h"
#include "ArtImages.h"
#include "KitPNG.h"
#include "PanelSource.h"

namespace {

namespace fs = std::filesystem;

int Usage() {
  std::fprintf(stderr,
               "usage: panel-art --out <folder> [--sources <page source folder>] [--only <image name>]\n"
               "Draws the panel's images into <folder>; captions come from the page sources (panel.xml\n"
               "and the pages it includes) when the folder holds them.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir, sourceDir, only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--out" || a == "--sources" || a == "--only") && i + 1 < argc) {
      (a == "--out" ? outDir : a == "--sources" ? sourceDir : only) = argv[++i];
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
  std::printf("panel-art: %zu images, %zu captions, %.1f MB decoded, in %s\n", drawn, captions.size(),
              decoded / 1e6, outDir.c_str());
  return 0;
}
