// panel-check: starts the editor on a built resource folder and checks the panel it builds (see
// PanelCheck.h). Prints what it counted and every problem; exit status 1 when there is one.
//
//   panel-check --resources <folder> --device <device table folder> --lists <the panel's lists.tsv>
//               [--captions <panel-art's caption map>]
#include <cstdio>
#include <string>

#include "PanelCheck.h"

int main(int argc, char** argv) {
  panelcheck::Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--resources" || a == "--device" || a == "--lists" || a == "--captions") && i + 1 < argc) {
      (a == "--resources" ? o.resources : a == "--device" ? o.device : a == "--lists" ? o.panelLists : o.captions) =
          argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: panel-check --resources <folder> --device <device table folder> --lists <lists.tsv>\n"
                   "                   [--captions <caption map>]\n"
                   "Starts the editor on the resource folder and checks the panel it builds.\n");
      return a == "--help" || a == "-h" ? 0 : 2;
    }
  }
  if (o.resources.empty() || o.device.empty()) {
    std::fprintf(stderr, "panel-check: --resources and --device are needed\n");
    return 2;
  }
  const panelcheck::Report r = panelcheck::Check(o);
  for (const auto& [what, n] : r.counts) std::printf("%-56s %lld\n", what.c_str(), n);
  for (const std::string& e : r.errors) std::printf("error: %s\n", e.c_str());
  std::printf("panel-check: %zu problem%s\n", r.errors.size(), r.errors.size() == 1 ? "" : "s");
  return r.errors.empty() ? 0 : 1;
}
