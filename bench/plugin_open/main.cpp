// bench_plugin_open: opens and closes the editor through its component entry and the Audio Unit
// dispatcher, as a host does when it loads a project, on the full panel when the build has staged
// it (else the fixture panel), with an empty library and with a generated library of 1,000 bank
// files. Prints the median open and close times with and without the library scan (the image cache
// already filled: a second instance), the first open of a fresh process with its view's first
// draw, and apart from it the panel's images (decoding, bytes, peak memory) and its description
// (decrypting, parsing, the number of elements); the memory of a process holding one and two
// editors with their views drawn; the median state save and restore; and how long the build takes
// to draw the images and make the descriptions.
//
// Then each figure against its floor, timed in the same run (min, median and max of the figure,
// the floor and their ratio over the runs): the first open of a fresh process with its first draw
// against reading, decrypting and parsing the description, decoding the images that first view
// draws and allocating as many controls and parameters as the editor has; a second open in the
// same process against the same without the images; the open with the 1,000 bank files against
// the open without a library; and the memory of the first and of each further editor against
// their limits.
//
//   bench_plugin_open [runs]              (default 9)
//   bench_plugin_open --second-opens N    only N second opens, for a profiler
//   bench_plugin_open --first-open        only a first open and its first draw, for a profiler
//   bench_plugin_open --library-opens N   only N second opens with the 1,000 bank files, for a profiler
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include <fstream>

#include "AUTestHost.h"
#include "BenchLibrary.h"
#include "IGraphics.h"
#include "KitBitmap.h"
#include "KitPNG.h"
#include "KitPNGImage.h"
#include "ControlLayer.h"
#include "IParam.h"
#include "PlatformLog.h"
#include "Ravazed.h"
#include "UIConfigManager.h"
#include "UIConfigManagerInitParams.h"

namespace {

using Clock = std::chrono::steady_clock;

Component EditorComponent() {
  static Component c = testhost::AUTestHost::Register(
      Ravazed_Entry, ComponentDescription{kAudioUnitType_MusicDevice, IKitFourCC("2iko"), IKitFourCC("Vlq1"), 0, 0},
      "Duzidiri: Ravazed Editor");
  return c;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Times runs of open + close in the given data folder.
void TimeOpenClose(const std::string& dataFolder, int runs, double* open, double* close) {
  ::setenv("RAVAZED_DATA_DIR", dataFolder.c_str(), 1);
  std::vector<double> opens, closes;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    auto host = std::make_unique<testhost::AUTestHost>(EditorComponent());
    const auto t1 = Clock::now();
    if (host->OpenStatus() != noErr) {
      std::fprintf(stderr, "the editor did not open (status %d)\n", int(host->OpenStatus()));
      std::exit(1);
    }
    host.reset();
    const auto t2 = Clock::now();
    opens.push_back(Ms(t1 - t0));
    closes.push_back(Ms(t2 - t1));
  }
  *open = Median(opens);
  *close = Median(closes);
}

// Draws the editor's view in full, as the system does when a host first shows it: the images that
// view shows are decoded here.
void DrawFirstView(testhost::AUTestHost& host) {
  IGraphics* gui = static_cast<Ravazed*>(host.Storage())->GetGUI();
  IRECT all(0, 0, gui->Width(), gui->Height());
  gui->Draw(&all);
}

// Resident memory (kB) of the calling process, and its peak so far.
long ResidentKB(const char* key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  const size_t n = std::strlen(key);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, n) == 0) kb = std::atol(line + n);
  std::fclose(f);
  return kb;
}

// Resident memory (kB) of a child process, forked while this one is still small, after it has
// opened n editors and drawn their views (their peak during start-up is within the process's
// high-water mark).
long MemoryWithEditors(const std::string& dataFolder, int n, long* peak) {
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFd[0]);
    ::setenv("RAVAZED_DATA_DIR", dataFolder.c_str(), 1);
    std::vector<std::unique_ptr<testhost::AUTestHost>> hosts;
    for (int i = 0; i < n; ++i) {
      hosts.push_back(std::make_unique<testhost::AUTestHost>(EditorComponent()));
      DrawFirstView(*hosts.back());
    }
    const long kb[2] = {ResidentKB("VmRSS:"), ResidentKB("VmHWM:")};
    (void)!write(pipeFd[1], kb, sizeof kb);
    _exit(0);
  }
  close(pipeFd[1]);
  long kb[2] = {-1, -1};
  if (read(pipeFd[0], kb, sizeof kb) != sizeof kb) kb[0] = kb[1] = -1;
  close(pipeFd[0]);
  waitpid(pid, nullptr, 0);
  *peak = kb[1];
  return kb[0];
}

// Runs fn in a fresh child process (nothing cached yet) and returns the two numbers it reports and
// the child's peak resident memory (kB).
struct ChildResult {
  double a = -1, b = -1;
  long peakKB = -1;
};
ChildResult InFreshProcess(const std::function<std::pair<double, double>()>& fn) {
  int pipeFd[2];
  ChildResult r;
  if (pipe(pipeFd) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFd[0]);
    const std::pair<double, double> v = fn();
    const double out[3] = {v.first, v.second, double(ResidentKB("VmHWM:"))};
    (void)!write(pipeFd[1], out, sizeof out);
    _exit(0);
  }
  close(pipeFd[1]);
  double in[3] = {-1, -1, -1};
  if (read(pipeFd[0], in, sizeof in) != sizeof in) in[0] = in[1] = in[2] = -1;
  close(pipeFd[0]);
  waitpid(pid, nullptr, 0);
  r.a = in[0];
  r.b = in[1];
  r.peakKB = long(in[2]);
  return r;
}

std::string ResourceFolder() {
  const char* chosen = std::getenv("RAVAZED_RESOURCES");
  return chosen ? chosen : RAVAZED_BUILD_RESOURCES;
}

// The panel's images alone: decoding every file (ms) and the bytes they take decoded.
std::pair<double, double> DecodeImages() {
  const auto t0 = Clock::now();
  double bytes = 0;
  std::vector<std::unique_ptr<KitMemBitmap>> kept;
  for (const ImageRow& row : kImageRows) {
    const std::string file = ResourceFolder() + "/img/" + std::filesystem::path(row.file).filename().string();
    kept.emplace_back(KitLoadPNG(file.c_str()));
    if (kept.back()) bytes += 4.0 * kept.back()->getWidth() * kept.back()->getHeight();
  }
  return {Ms(Clock::now() - t0), bytes};
}

// The panel's images as start-up opens them: every file read and its header parsed (ms), and the
// bytes held until the images are drawn.
std::pair<double, double> OpenImages() {
  const auto t0 = Clock::now();
  double bytes = 0;
  std::vector<std::unique_ptr<KitBitmap>> kept;
  for (const ImageRow& row : kImageRows) {
    const std::string file = ResourceFolder() + "/img/" + std::filesystem::path(row.file).filename().string();
    kept.emplace_back(KitOpenPNG(file.c_str()));
    std::error_code ec;
    if (kept.back()) bytes += double(std::filesystem::file_size(file, ec));
  }
  return {Ms(Clock::now() - t0), bytes};
}

// The panel's description alone: decrypting and parsing both files (ms), and its element count.
std::pair<double, double> ReadDescription() {
  const auto t0 = Clock::now();
  UIConfigManager manager;
  double elements = 0;
  for (const char* name : {"/uiconfig.tea", "/sysex.tea"}) {
    std::ifstream in(ResourceFolder() + name, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    manager.decrypt(data.data(), int(data.size()), text);
    tinyxml2::XMLDocument doc;
    doc.Parse(text.c_str());
    std::function<void(const tinyxml2::XMLElement*)> count = [&](const tinyxml2::XMLElement* e) {
      for (; e; e = e->NextSiblingElement()) {
        ++elements;
        count(e->FirstChildElement());
      }
    };
    count(doc.RootElement());
  }
  return {Ms(Clock::now() - t0), elements};
}

// The first editor of a fresh process: images loaded and the panel built, and its view drawn for
// the first time (ms).
std::pair<double, double> FirstOpen(const std::string& dataFolder) {
  ::setenv("RAVAZED_DATA_DIR", dataFolder.c_str(), 1);
  const auto t0 = Clock::now();
  auto host = std::make_unique<testhost::AUTestHost>(EditorComponent());
  DrawFirstView(*host);
  const double open = Ms(Clock::now() - t0);
  host.release();  // the child ends here: the process's end frees it
  return {open, 0};
}

// Median time (ms) of a build step run as the build runs it; -1 when it fails.
double TimeCommand(const std::string& command, int runs) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return -1;
    t.push_back(Ms(Clock::now() - t0));
  }
  return Median(t);
}

// ---- Figures against their floors ----

struct Spread {
  double min = 0, median = 0, max = 0;
};
Spread SpreadOf(const std::vector<double>& v) {
  if (v.empty()) return {};
  return {*std::min_element(v.begin(), v.end()), Median(v), *std::max_element(v.begin(), v.end())};
}

// One line: the figure, its floor and their ratio per run, each as min / median / max.
void PrintAgainstFloor(const char* what, const std::vector<double>& figure, const std::vector<double>& floor,
                       const char* unit, double limit) {
  std::vector<double> ratios;
  for (size_t i = 0; i < figure.size() && i < floor.size(); ++i)
    if (floor[i] > 0) ratios.push_back(figure[i] / floor[i]);
  const Spread f = SpreadOf(figure), b = SpreadOf(floor), r = SpreadOf(ratios);
  std::printf("%s (%zu runs):\n  figure %.1f / %.1f / %.1f %s, floor %.1f / %.1f / %.1f %s, ratio %.2f / %.2f / %.2f",
              what, figure.size(), f.min, f.median, f.max, unit, b.min, b.median, b.max, unit, r.min, r.median, r.max);
  if (limit > 0) std::printf(" (at most %.1f: %s)", limit, r.median <= limit ? "met" : "not met");
  std::printf("\n");
}

// What a panel holds: its controls (in every layer), its parameters, and which of the panel's
// images (index into kImageRows) its first view drew.
struct PanelCount {
  int controls = 0;
  int params = 0;
  std::vector<bool> drawn;
};
int CountControls(const ControlLayer* layer) {
  int n = int(layer->mControls.size());
  for (const ControlLayer* l : layer->mSubLayers) n += CountControls(l);
  return n;
}

// Opens the editor in a fresh process, draws its view and reports what it holds.
PanelCount CountPanel(const std::string& dataFolder) {
  PanelCount count;
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return count;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFd[0]);
    ::setenv("RAVAZED_DATA_DIR", dataFolder.c_str(), 1);
    testhost::AUTestHost host(EditorComponent());
    DrawFirstView(host);
    Ravazed* plug = static_cast<Ravazed*>(host.Storage());
    IGraphics* gui = plug->GetGUI();
    int out[2 + kNumImageRows] = {gui->NControls(), plug->NParams()};
    for (const ControlLayer* l : gui->mLayers) out[0] += CountControls(l);
    for (int i = 0; i < kNumImageRows; ++i) {
      const IBitmap image = gui->getImageById(kImageRows[i].id);
      const auto* png = dynamic_cast<const KitPNGImage*>(image.mData);
      out[2 + i] = png && png->decoded();
    }
    (void)!write(pipeFd[1], out, sizeof out);
    _exit(0);
  }
  close(pipeFd[1]);
  int in[2 + kNumImageRows] = {};
  const bool got = read(pipeFd[0], in, sizeof in) == sizeof in;
  close(pipeFd[0]);
  waitpid(pid, nullptr, 0);
  if (!got) return count;
  count.controls = in[0];
  count.params = in[1];
  for (int i = 0; i < kNumImageRows; ++i) count.drawn.push_back(in[2 + i] != 0);
  return count;
}

// The work an open cannot avoid (ms): the description read, decrypted and parsed, as many controls
// and parameters allocated as the panel has, and, for a first open, the images its view draws
// decoded.
double OpenFloor(const PanelCount& panel, bool withImages) {
  const auto t0 = Clock::now();
  ReadDescription();
  std::vector<std::unique_ptr<char[]>> controls;
  controls.reserve(size_t(panel.controls));
  for (int i = 0; i < panel.controls; ++i) controls.emplace_back(new char[sizeof(IControl)]);
  std::unique_ptr<IParam[]> params(new IParam[size_t(panel.params)]);
  std::vector<std::unique_ptr<KitMemBitmap>> images;
  if (withImages)
    for (int i = 0; i < kNumImageRows && size_t(i) < panel.drawn.size(); ++i)
      if (panel.drawn[size_t(i)]) {
        const std::string file =
            ResourceFolder() + "/img/" + std::filesystem::path(kImageRows[i].file).filename().string();
        images.emplace_back(KitLoadPNG(file.c_str()));
      }
  return Ms(Clock::now() - t0);
}

// Opens and closes n editors in dataFolder after a warm-up open, and nothing else: for a profiler.
// Prints the median open as "<what>: median N ms".
int ProfileOpens(const std::string& dataFolder, int n, const char* what) {
  ::setenv("RAVAZED_DATA_DIR", dataFolder.c_str(), 1);
  { testhost::AUTestHost warm(EditorComponent()); }
  std::vector<double> opens;
  for (int i = 0; i < n; ++i) {
    const auto t0 = Clock::now();
    testhost::AUTestHost host(EditorComponent());
    opens.push_back(Ms(Clock::now() - t0));
  }
  std::printf("%s: median %.1f ms\n", what, Median(opens));
  return 0;
}

int ProfileSecondOpens(int n) {
  fixtures::TempDataFolder empty;
  return ProfileOpens(empty.path(), n, "second opens");
}

// With the 1,000 bank files.
int ProfileLibraryOpens(int n) {
  fixtures::TempDataFolder library;
  benchlib::makeLibrary(library.patches());
  return ProfileOpens(library.path(), n, "library opens");
}

// Opens the editor once with its first draw, and nothing else: for a profiler.
int ProfileFirstOpen() {
  fixtures::TempDataFolder empty;
  const double ms = FirstOpen(empty.path()).first;
  std::printf("first open and first draw: %.1f ms\n", ms);
  std::error_code ec;
  std::filesystem::remove_all(empty.path(), ec);
  _exit(0);  // the profile ends with the open: no teardown
}

}  // namespace

int main(int argc, char** argv) {
  platform::SetLogSink([](const std::string&) {});  // the MIDI libraries' complaints without a MIDI system
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // nothing buffered for the forked children to repeat
  if (argc > 2 && std::strcmp(argv[1], "--second-opens") == 0) return ProfileSecondOpens(std::max(1, std::atoi(argv[2])));
  if (argc > 1 && std::strcmp(argv[1], "--first-open") == 0) return ProfileFirstOpen();
  if (argc > 2 && std::strcmp(argv[1], "--library-opens") == 0) return ProfileLibraryOpens(std::max(1, std::atoi(argv[2])));
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  std::string panel = "the staged panel in " RAVAZED_BUILD_RESOURCES;
  if (const char* chosen = std::getenv("RAVAZED_RESOURCES")) {
    panel = std::string("the panel in RAVAZED_RESOURCES = ") + chosen;
  } else {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(RAVAZED_BUILD_RESOURCES) / "uiconfig.tea", ec)) {
#ifdef RAVAZED_FIXTURE_PANEL_DIR
      ::setenv("RAVAZED_RESOURCES", RAVAZED_FIXTURE_PANEL_DIR, 1);
      panel = "fixture panel (the build has not staged the full panel)";
#endif
    }
  }
  fixtures::TempDataFolder empty, library;
  EditorComponent();
  // What the panel holds, for the floors; then the first open, the images and the description, each
  // in fresh processes.
  const PanelCount held = CountPanel(empty.path());
  std::vector<double> firstFloors;
  std::vector<double> firstOpens, firstPeaks, imageTimes, imagePeaks, descriptionTimes, descriptionPeaks, openTimes;
  double imageBytes = 0, elements = 0, fileBytes = 0;
  for (int i = 0; i < std::max(3, runs / 3); ++i) {
    const ChildResult open = InFreshProcess([&] { return FirstOpen(empty.path()); });
    firstOpens.push_back(open.a);
    firstPeaks.push_back(double(open.peakKB));
    firstFloors.push_back(InFreshProcess([&] { return std::make_pair(OpenFloor(held, true), 0.0); }).a);
    const ChildResult images = InFreshProcess(DecodeImages);
    imageTimes.push_back(images.a);
    imageBytes = images.b;
    imagePeaks.push_back(double(images.peakKB));
    const ChildResult opened = InFreshProcess(OpenImages);
    openTimes.push_back(opened.a);
    fileBytes = opened.b;
    const ChildResult description = InFreshProcess(ReadDescription);
    descriptionTimes.push_back(description.a);
    elements = description.b;
    descriptionPeaks.push_back(double(description.peakKB));
  }
  // Memory first, while this process is small (nothing cached that the editors would share).
  long peaks[3] = {0, 0, 0};
  long base = 0, one = 0, two = 0;
  std::vector<double> firstMiB, furtherMiB, firstLimit, furtherLimit;
  for (int i = 0; i < std::max(3, runs / 3); ++i) {
    base = MemoryWithEditors(empty.path(), 0, &peaks[0]);
    one = MemoryWithEditors(empty.path(), 1, &peaks[1]);
    two = MemoryWithEditors(empty.path(), 2, &peaks[2]);
    firstMiB.push_back((one - base) / 1024.0);
    furtherMiB.push_back((two - one) / 1024.0);
    firstLimit.push_back(35.0);
    furtherLimit.push_back(15.0);
  }
  benchlib::makeLibrary(library.patches());

  // One warm-up open: the process-wide image and font caches fill once per process.
  {
    ::setenv("RAVAZED_DATA_DIR", empty.path().c_str(), 1);
    testhost::AUTestHost warm(EditorComponent());
  }
  double openEmpty = 0, closeEmpty = 0, openLibrary = 0, closeLibrary = 0;
  TimeOpenClose(empty.path(), runs, &openEmpty, &closeEmpty);
  TimeOpenClose(library.path(), runs, &openLibrary, &closeLibrary);

  // State save and restore (no output port: no push).
  ::setenv("RAVAZED_DATA_DIR", empty.path().c_str(), 1);
  testhost::AUTestHost host(EditorComponent());
  std::vector<double> saves, restores;
  size_t bytes = 0;
  for (int i = 0; i < runs; ++i) {
    CFPropertyListRef state = nullptr;
    const auto t0 = Clock::now();
    host.GetClassInfo(&state);
    const auto t1 = Clock::now();
    host.SetClassInfo(state);
    const auto t2 = Clock::now();
    ByteChunk data;
    GetDataFromDict(static_cast<CFDictionaryRef>(state), "data", &data);
    bytes = static_cast<size_t>(data.Size());
    CFRelease(state);
    saves.push_back(Ms(t1 - t0));
    restores.push_back(Ms(t2 - t1));
  }

  std::printf("panel: %s\n", panel.c_str());
  std::printf("open  (%d runs): median %.1f ms without a library, %.1f ms with 1,000 bank files to scan\n", runs,
              openEmpty, openLibrary);
  std::printf("open with the 1,000 bank files / open without a library: %.2f\n",
              openEmpty > 0 ? openLibrary / openEmpty : 0.0);
  std::printf("close (%d runs): median %.1f ms without a library, %.1f ms with 1,000 bank files\n", runs, closeEmpty,
              closeLibrary);
  std::printf("state (%d runs, %zu bytes): median save %.2f ms, restore %.2f ms\n", runs, bytes, Median(saves),
              Median(restores));
  std::printf("resident memory, views drawn: %ld kB without an editor, %ld kB with one (+%ld kB), %ld kB with two (+%ld kB)\n",
              base, one, one - base, two, two - base);
  std::printf("peak resident memory: %ld kB without an editor, %ld kB with one, %ld kB with two\n", peaks[0],
              peaks[1], peaks[2]);
  std::printf("first open and first draw in a fresh process (%zu runs): median %.1f ms, peak resident memory %.0f kB\n",
              firstOpens.size(), Median(firstOpens), Median(firstPeaks));
  std::printf("images alone: 151 decoded in median %.1f ms, %.1f MB decoded, peak resident memory %.0f kB\n",
              Median(imageTimes), imageBytes / 1e6, Median(imagePeaks));
  std::printf("images as start-up opens them: 151 files read and their headers parsed in median %.1f ms, %.2f MB "
              "held until drawn\n",
              Median(openTimes), fileBytes / 1e6);
  std::printf("description alone: decrypted and parsed in median %.1f ms, %.0f elements, peak resident memory %.0f kB\n",
              Median(descriptionTimes), elements, Median(descriptionPeaks));

  // Each figure against its floor, both timed in every run.
  int drawn = 0;
  for (bool d : held.drawn) drawn += d;
  std::printf("\nagainst their floors (figure, floor, ratio: min / median / max); the panel holds %d controls, %d "
              "parameters, its first view draws %d images\n",
              held.controls, held.params, drawn);
  PrintAgainstFloor("first open and first draw in a fresh process", firstOpens, firstFloors, "ms", 2.0);
  {
    std::vector<double> seconds, secondFloors, withLibrary, withoutLibrary;
    for (int i = 0; i < runs; ++i) {
      double open = 0, close = 0;
      TimeOpenClose(empty.path(), 1, &open, &close);
      seconds.push_back(open);
      withoutLibrary.push_back(open);
      secondFloors.push_back(OpenFloor(held, false));
      TimeOpenClose(library.path(), 1, &open, &close);
      withLibrary.push_back(open);
    }
    PrintAgainstFloor("second open in the same process", seconds, secondFloors, "ms", 5.0);
    PrintAgainstFloor("open with the 1,000 bank files against the open without a library", withLibrary,
                      withoutLibrary, "ms", 1.5);
  }
  PrintAgainstFloor("resident memory of the first editor, against its limit", firstMiB, firstLimit, "MiB", 1.0);
  PrintAgainstFloor("resident memory of each further editor, against its limit", furtherMiB, furtherLimit, "MiB", 1.0);
#ifdef RAVAZED_PANEL_ART_EXE
  {
    fixtures::TempDataFolder out;
    const std::string src = RAVAZED_SOURCE_DIR;
    const double art = TimeCommand(std::string(RAVAZED_PANEL_ART_EXE) + " --out '" + out.path() + "/img' --sources '" +
                                       src + "/resources/panel' --device '" + src + "/resources/device'",
                                   3);
    const double build = TimeCommand(std::string(RAVAZED_PANEL_BUILD_EXE) + " --sources '" + src +
                                         "/resources/panel' --device '" + src + "/resources/device' --out '" +
                                         out.path() + "/panel'",
                                     3);
    std::printf("build steps (median of 3): images drawn in %.0f ms, descriptions made in %.0f ms\n", art, build);
  }
#endif
  return 0;
}
