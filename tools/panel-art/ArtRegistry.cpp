/*
 * Wraps the editor's image table for the art tool: a cached copy of its rows, lookup by name, and
 * the bare file name of each image.
 */
#include "ArtRegistry.h"

namespace art {

const std::vector<ImageRow>& ImageRows() {
  static const std::vector<ImageRow> rows(kImageRows, kImageRows + kNumImageRows);
  return rows;
}

const ImageRow* FindImage(const std::string& name) { return FindImageRow(name.c_str()); }

std::string FileName(const ImageRow& row) {
  const std::string file = row.file;
  const size_t slash = file.rfind('/');
  // A file with no slash is returned whole.
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

}  // namespace art
