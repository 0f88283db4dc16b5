// panel-build: makes the editor's plain panel description (uiconfig.xml) and SysEx description
// (sysex.xml) from the page sources and the list tables, and fails, naming file and line, on
// sources that the editor would read but build wrongly.
//
//   panel-build --sources <page source folder> --device <device table folder> --out <folder>
//
// The lists are the device tables' value-lists.tsv and value-lists-multi-global.tsv, and the
// panel's own lists.tsv beside the page sources. Without page sources the panel tree is empty.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "PanelBuild.h"
#include "PanelSource.h"

namespace {

namespace fs = std::filesystem;

int Usage() {
  std::fprintf(stderr, "usage: panel-build --sources <page source folder> --device <device table folder> --out <folder>\n");
  return 2;
}

bool WriteText(const fs::path& path, const std::string& text) {
  const fs::path part = path.string() + ".part";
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
  std::string sourceDir, deviceDir, outDir;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--sources" || a == "--device" || a == "--out") && i + 1 < argc) {
      (a == "--sources" ? sourceDir : a == "--device" ? deviceDir : outDir) = argv[++i];
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else {
      return Usage();
    }
  }
  if (sourceDir.empty() || deviceDir.empty() || outDir.empty()) return Usage();

  std::vector<panelbuild::Message> errors;
  std::vector<panelbuild::ValueList> lists;
  for (const char* table : {"value-lists.tsv", "value-lists-multi-global.tsv"})
    panelbuild::ReadListTable((fs::path(deviceDir) / table).string(), (fs::path(deviceDir) / table).string(), &lists,
                              &errors);
  const fs::path own = fs::path(sourceDir) / "lists.tsv";
  if (fs::exists(own)) panelbuild::ReadListTable(own.string(), own.string(), &lists, &errors);

  panelsrc::PanelSources sources;
  if (!sources.Load(sourceDir))
    for (const panelsrc::Message& m : sources.Errors())
      errors.push_back({(fs::path(sourceDir) / m.where).string(), m.text});

  panelbuild::Result result;
  if (errors.empty()) {
    std::vector<panelbuild::Message> found;
    panelbuild::Build(sources, lists, &result, &found);
    for (const panelbuild::Message& m : found) errors.push_back({(fs::path(sourceDir) / m.where).string(), m.text});
  }
  if (!errors.empty()) {
    for (const panelbuild::Message& m : errors) std::fprintf(stderr, "%s: error: %s\n", m.where.c_str(), m.text.c_str());
    std::fprintf(stderr, "panel-build: %zu error%s; no description written\n", errors.size(), errors.size() == 1 ? "" : "s");
    return 1;
  }
  std::error_code ec;
  fs::create_directories(outDir, ec);
  if (ec || !WriteText(fs::path(outDir) / "uiconfig.xml", result.uiconfig) ||
      !WriteText(fs::path(outDir) / "sysex.xml", result.sysex)) {
    std::fprintf(stderr, "panel-build: cannot write into %s\n", outDir.c_str());
    return 1;
  }
  std::printf("panel-build: %d lists, %d elements, %d SysEx entries%s, in %s\n", result.lists, result.elements,
              result.sysexEntries, sources.Present() ? "" : " (no page sources)", outDir.c_str());
  return 0;
}
