#pragma once
// The panel's 151 images as the editor registers them: id, name, file stem (the file is
// resources/img/<stem>.png), frame count and frame orientation.
#include <string>
#include <vector>

namespace art {

struct ImageRow {
  int id;
  const char* name;
  const char* file;  // file stem
  int frames;
  bool framesHorizontal;
};

// In registration order.
const std::vector<ImageRow>& ImageRows();
// The row of an image name, or null.
const ImageRow* FindImage(const std::string& name);

}  // namespace art
