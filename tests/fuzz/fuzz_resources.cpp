// Resource lookups with names from outside (a description file, a control's image name): whatever
// the name, a lookup finds a file inside the resource folder or nothing, and the file found is
// loaded whole.
#include <cstdlib>
#include <memory>

#include "FuzzSupport.h"
#include "ViewBundle.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Resources() {
  static const fs::path folder = fuzzsupport::ScratchFolder() / "resources";
  return folder;
}

// A resource folder with files at the top and in subfolders, and a file beside it that no lookup
// may reach.
void MakeResources() {
  fs::create_directories(Resources() / "images" / "knobs");
  fs::create_directories(Resources() / "layouts");
  for (const char* f : {"main-bg.png", "images/knob.png", "images/knobs/big knob.png", "layouts/classic.xml",
                        "README", "layouts/.hidden"})
    std::ofstream(Resources() / f) << f;
  std::ofstream(Resources().parent_path() / "outside.png") << "not a resource";
  setenv("RAVAZED_RESOURCES", Resources().c_str(), 1);
}

fuzzsupport::Seeds ResourceSeeds() {
  return {"main-bg.png", "images/knob.png", "big knob.png", "../outside.png", "classic.xml", "..", "README",
          ".hidden", std::string("knob\0.png", 9)};
}

}  // namespace

RAVAZED_FUZZ_SEEDS_AND_INIT(ResourceSeeds, MakeResources)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<platform::Bundle> bundle = platform::Bundle::WithIdentifier("com.duzidiri.fuzz");
  static const std::string root = fs::weakly_canonical(Resources()).string() + "/";
  const std::string request(reinterpret_cast<const char*>(data), size);
  std::string name, type;
  platform::SplitResourceName(request, &name, &type);
  for (const std::string& path : {bundle->PathForResource(name, type), bundle->PathForResource(request, "")}) {
    if (path.empty()) continue;
    const std::string found = fs::path(path).lexically_normal().string();
    if (found.compare(0, root.size(), root) != 0) fuzzsupport::Finding("a lookup left the resource folder");
    size_t bytes = 0;
    std::string error;
    delete[] platform::LoadFileWhole(path, &bytes, &error);
  }
  return 0;
}
