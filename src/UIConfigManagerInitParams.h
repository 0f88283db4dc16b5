#pragma once
// The panel's two fixed registries as plain data, readable without a GUI or a manager: the 775
// parameter symbols with the indices they name, and the 151 panel images with their resource ids,
// files and frame layout. UIConfigManager::initParams and UIConfigManager::initImages register
// them at start-up; the panel build tools check descriptions and draw images against them.

// One parameter symbol. count is 16 for a per-part block (entry p is index + p) and 1 for a single
// index. Index 3872 carries two symbols (kNumAutomatedParams and kPatchFileDialog); 10457 has none.
struct ParamSymbolRow {
  const char* name;
  int index;
  int count;
};

constexpr int kNumParamSymbolRows = 775;
// In index order; no name twice.
extern const ParamSymbolRow kParamSymbolRows[kNumParamSymbolRows];

// One panel image: its key in the bitmap cache, its registry name, its resource file
// ("resources/img/<stem>.png"), its frame count and whether the frames lie side by side (only
// recorded: the cache keeps every image with its frames stacked).
struct ImageRow {
  int id;
  const char* name;
  const char* file;
  int frames;
  bool horizontal;
};

constexpr int kNumImageRows = 151;
// In registration order; ids, names and files are each unique.
extern const ImageRow kImageRows[kNumImageRows];

// The row of a symbol or an image name (exact, case-sensitive), or none.
const ParamSymbolRow* FindParamSymbolRow(const char* name);
const ImageRow* FindImageRow(const char* name);
